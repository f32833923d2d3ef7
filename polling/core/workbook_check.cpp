#include "polling/core/workbook_check.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string_view>
#include <system_error>

#include "common/zip_archive.h"
#include "polling/core/disk.h"
#include "polling/core/sheet_tally.h"

namespace tallivo {

namespace {

constexpr std::string_view kSheetPrefix = "xl/worksheets/sheet";
// The end of the central directory with no comment: 22 bytes, the last two the comment's size.
constexpr std::string_view kEndWithoutComment = "PK\x05\x06";
constexpr std::size_t kEndSize = 22;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The library writes no comment after the directory: its end record closes the file, and a
// workbook that lacks its last bytes is cut short, however the rest reads.
bool EndsWithItsDirectory(std::FILE* file, std::uint64_t size) {
    char end[kEndSize];
    return size >= kEndSize && SeekFile(file, size - kEndSize) &&
           std::fread(end, 1, kEndSize, file) == kEndSize &&
           std::string_view(end, kEndWithoutComment.size()) == kEndWithoutComment && end[20] == 0 &&
           end[21] == 0;
}

}  // namespace

bool WorkbookSheetsWhole(const std::string& path, const std::vector<std::uint64_t>& rows) {
    std::error_code error;
    const File file(OpenRegularFile(path, FileAccess::Read, Links::Refuse, error));
    const std::uint64_t size = RegularFileSize(path, error).value_or(0);
    if (!file || !EndsWithItsDirectory(file.get(), size)) return false;
    ZipArchive zip(file.get());
    if (!zip.opened() || !zip.first()) return false;

    std::vector<bool> seen(rows.size(), false);
    do {
        const std::string name = zip.name();
        if (name.substr(0, kSheetPrefix.size()) != kSheetPrefix) continue;
        const std::size_t number = std::strtoul(name.c_str() + kSheetPrefix.size(), nullptr, 10);
        if (number < 1 || number > rows.size() || seen[number - 1]) return false;
        seen[number - 1] = true;
        SheetTally sheet;
        const auto take = [&sheet](std::string_view piece) {
            sheet.take(reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
            return true;
        };
        // A sheet cut short or altered fails its CRC; its size and end are checked beside.
        if (zip.read(take, std::numeric_limits<std::uint64_t>::max()) != ZipEntryRead::Whole) return false;
        if (sheet.bytes() != zip.size() || !sheet.ended() || sheet.rows() != rows[number - 1]) return false;
    } while (zip.next());
    for (const bool found : seen)
        if (!found) return false;
    return true;
}

}  // namespace tallivo
