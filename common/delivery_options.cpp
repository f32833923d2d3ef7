/*
 * Reads and writes the delivery options file, a short run of "Key=value" lines.
 * FormatDeliveryOptions builds the lines, and AppendArticleList adds the list's lines only when
 * the list has a storable path. ParseDeliveryOptions cuts lines off with TakeLine and matches each
 * key against the four switches and, through ReadArticleListLine, against the list keys. One
 * damaged line gives default-constructed options, as does a missing, unreadable or oversized file
 * in ReadDeliveryOptions. The same path and column-name checks are applied both when writing and
 * when reading.
 */
#include "common/delivery_options.h"

#include <array>
#include <filesystem>
#include <optional>
#include <utility>

#include "common/code_page.h"
#include "common/regular_file.h"

namespace tallivo {

namespace {

constexpr std::string_view kStayOnlineKey = "StayOnline=";
constexpr std::string_view kNewFileKey = "NewFileEachDelivery=";
constexpr std::string_view kSpreadsheetKey = "Spreadsheet=";
constexpr std::string_view kSkipRepeatedKey = "SkipRepeated=";
constexpr std::string_view kArticleListKey = "ArticleList=";
constexpr std::string_view kPartialCountKey = "PartialCount=";
// In the order of ListRole.
constexpr std::array<std::string_view, kListRoleCount> kListColumnKeys = {
    "ListColumnBarcode=",  "ListColumnArticle=", "ListColumnDescription=", "ListColumnExpected=",
    "ListColumnUnitCost=", "ListColumnFactor=",  "ListColumnLocation=",    "ListColumnBatch=",
};
// Some sixty bytes without a list; with one, its longest path and a long header name per role.
constexpr std::size_t kMaxBytes = 256 + kArticleListPathLimit + kListRoleCount * (32 + kListColumnNameLimit);

// Takes one line off the front of `bytes`, without its line end; false when none ends.
bool TakeLine(std::string_view& bytes, std::string_view& line) {
    // Only LF ends a line, and a CR just before it is stripped, so CR LF and lone LF both work; a
    // last line with no LF returns false, which the caller treats as a damaged file.
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) return false;
    line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    bytes.remove_prefix(end + 1);
    return true;
}

// Either byte inside a value would split it over two lines once written, and the reader would then
// misread the rest.
bool OnOneLine(std::string_view value) {
    return value.find_first_of("\r\n") == std::string_view::npos;
}

bool StorableColumnName(std::string_view name) {
    return name.size() <= kListColumnNameLimit && OnOneLine(name);
}

// A path the reader would refuse is not written: it would switch every other option off.
void AppendArticleList(std::string& bytes, const ArticleListChoice& list) {
    // With no storable path none of the list's lines are written, not even PartialCount or the
    // column names.
    if (!StorableListPath(list.path)) return;
    bytes.append(kArticleListKey).append(list.path).append("\r\n");
    if (list.partialCount) bytes.append(kPartialCountKey).append("1\r\n");
    // A role with no chosen name, or with a name too long or spread over lines, gets no line and
    // so reads back empty.
    for (std::size_t role = 0; role < kListRoleCount; ++role) {
        const std::optional<std::string>& name = list.columns[role];
        if (name && StorableColumnName(*name))
            bytes.append(kListColumnKeys[role]).append(*name).append("\r\n");
    }
}

// False when `key` is a list's key and its value is damaged.
bool ReadArticleListLine(std::string_view key, std::string_view value, ArticleListChoice& list) {
    // Lines may come in any order, so the path, partial count and names are stored as they come;
    // ParseDeliveryOptions drops count and names afterwards when no path was found.
    if (key == kArticleListKey) {
        if (!StorableListPath(value)) return false;
        list.path = value;
    } else if (key == kPartialCountKey) {
        if (value != "0" && value != "1") return false;
        list.partialCount = value == "1";
    } else {
        // A key matching none of the list keys falls through to return true, which is how unknown
        // keys are passed over.
        for (std::size_t role = 0; role < kListRoleCount; ++role) {
            if (key != kListColumnKeys[role]) continue;
            if (!StorableColumnName(value)) return false;
            list.columns[role] = std::string(value);
        }
    }
    return true;
}

}  // namespace

bool StorableListPath(std::string_view path) {
    // The name as written, not the long form Windows' calls take ("\\?\C:\..."), which the
    // library does not take for absolute.
    return !path.empty() && path.size() <= kArticleListPathLimit && OnOneLine(path) &&
           std::filesystem::path(TextFromBytes(path)).is_absolute();
}

bool SkipRepeatedAllowed(ExistingFilePolicy policy, bool newFileEachDelivery) {
    return policy == ExistingFilePolicy::Append || newFileEachDelivery;
}

// For a bare "orvwizard.cfg" the parent path is empty, giving "orvwizard.opt" in the current
// folder; "/etc/tallivo/orvwizard.cfg" gives "/etc/tallivo/orvwizard.opt".
std::filesystem::path DeliveryOptionsPlace(const std::filesystem::path& configPlace) {
    return configPlace.parent_path() / kDeliveryOptionsFileName;
}

std::string FormatDeliveryOptions(const DeliveryOptions& options) {
    std::string bytes;
    // The first two switches are always written, even when off; the later ones only when on.
    bytes.append(kStayOnlineKey).append(options.stayOnline ? "1" : "0").append("\r\n");
    bytes.append(kNewFileKey).append(options.newFileEachDelivery ? "1" : "0").append("\r\n");
    if (options.spreadsheet) bytes.append(kSpreadsheetKey).append("1\r\n");
    if (options.skipRepeated) bytes.append(kSkipRepeatedKey).append("1\r\n");
    AppendArticleList(bytes, options.articleList);
    return bytes;
}

DeliveryOptions ParseDeliveryOptions(std::string_view bytes) {
    // Pointers to members let one loop read any of the four switches from its key.
    const std::pair<std::string_view, bool DeliveryOptions::*> keys[] = {
        {kStayOnlineKey, &DeliveryOptions::stayOnline},
        {kNewFileKey, &DeliveryOptions::newFileEachDelivery},
        {kSpreadsheetKey, &DeliveryOptions::spreadsheet},
        {kSkipRepeatedKey, &DeliveryOptions::skipRepeated},
    };
    DeliveryOptions options;
    std::string_view line;
    while (!bytes.empty()) {
        // A last line without an LF, like any damaged line, discards the options read so far and
        // returns all off.
        if (!TakeLine(bytes, line)) return {};
        const std::size_t equals = line.find('=');
        // An empty line, a line starting with "=", or a CR left inside the line after TakeLine
        // removed a trailing one, all count as damage.
        if (equals == 0 || equals == std::string_view::npos || line.find('\r') != std::string_view::npos)
            return {};
        // The key keeps its "=" so it compares directly with the constants; only the first "="
        // splits, so a path value may hold more of them.
        const std::string_view key = line.substr(0, equals + 1);
        const std::string_view value = line.substr(equals + 1);
        for (const auto& [known, member] : keys) {
            if (key != known) continue;
            // Only "0" and "1" are values; "2" or "on" under a known key is damage.
            if (value != "0" && value != "1") return {};
            options.*member = value == "1";
        }
        if (!ReadArticleListLine(key, value, options.articleList)) return {};
    }
    // A partial count or column names read without a path are dropped, so no list setting outlives
    // a missing path.
    if (!options.articleList.chosen()) options.articleList = {};
    return options;
}

DeliveryOptions ReadDeliveryOptions(const std::filesystem::path& path) {
    // Asking for one byte more than the limit tells an oversized file from one exactly at it: the
    // limit is 256 + 32767 + 8 × (32 + 1024) = 41471 bytes, so a 41472-byte file reads as all off.
    const std::optional<std::string> bytes = ReadRegularFile(path, kMaxBytes + 1);
    if (!bytes || bytes->size() > kMaxBytes) return {};
    return ParseDeliveryOptions(*bytes);
}

WriteOutcome WriteDeliveryOptions(const std::filesystem::path& path, const DeliveryOptions& options) {
    return WriteWholeFile(path, FormatDeliveryOptions(options));
}

}  // namespace tallivo
