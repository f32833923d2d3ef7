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

// The bytes up to the last line end, so that no character is split. Of a UTF-16 text the cut
// may fall in a character of the last line, which the rows asked for never reach.
std::size_t WholeLinesLength(std::string_view bytes) {
    const std::size_t end = bytes.rfind('\n');
    return end == std::string_view::npos ? 0 : end + 1;
}

}  // namespace

ListReading ReadListFile(const std::filesystem::path& path, std::size_t rowLimit) {
    ListReading reading;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        reading.fault = ListFault::Missing;
        return reading;
    }
    if (IsWorkbookName(path)) return ReadXlsxList(path, rowLimit);
    // Refused before a gigabyte is read for nothing; the read's own bound catches a file that grows.
    if (status.type() == std::filesystem::file_type::regular &&
        std::filesystem::file_size(path, error) > kListBytesLimit && !error) {
        reading.fault = ListFault::TooLarge;
        return reading;
    }
    // Enough for the rows asked for at their longest, with a blank or "sep=" line before them.
    const bool start = rowLimit < kListBytesLimit / (kListLineLimit + 2) - 2;
    const std::size_t readLimit = start ? (rowLimit + 2) * (kListLineLimit + 2) : kListBytesLimit + 1;
    std::optional<std::string> bytes = ReadRegularFile(path, readLimit);
    if (!bytes) {
        reading.fault = ListFault::Unreadable;
        return reading;
    }
    const bool cut = start && bytes->size() == readLimit;
    if (cut) {
        bytes->resize(WholeLinesLength(*bytes));
        if (bytes->empty()) {
            reading.fault = ListFault::LineTooLong;
            return reading;
        }
    }
    reading = ParseTextList(*bytes, rowLimit);
    reading.more = reading.more || (cut && reading.fault == ListFault::None);
    return reading;
}

}  // namespace tallivo
