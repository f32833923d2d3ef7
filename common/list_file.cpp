// An article list by its name: a workbook or text.
#include <algorithm>
#include <system_error>

#include "common/list_cells.h"
#include "common/regular_file.h"

namespace tallivo {

namespace {

bool IsWorkbookName(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension == ".xlsx";
}

}  // namespace

ListReading ReadListFile(const std::filesystem::path& path) {
    ListReading reading;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        reading.fault = ListFault::Missing;
        return reading;
    }
    if (IsWorkbookName(path)) return ReadXlsxList(path);
    // Refused before a gigabyte is read for nothing; the read's own bound catches a file that grows.
    if (status.type() == std::filesystem::file_type::regular &&
        std::filesystem::file_size(path, error) > kListBytesLimit && !error) {
        reading.fault = ListFault::TooLarge;
        return reading;
    }
    const std::optional<std::string> bytes = ReadRegularFile(path, kListBytesLimit + 1);
    if (!bytes) {
        reading.fault = ListFault::Unreadable;
        return reading;
    }
    return ParseTextList(*bytes);
}

}  // namespace tallivo
