#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/article_list.h"
#include "common/config_file.h"
#include "common/existing_file_policy.h"

namespace tallivo {

// Kept beside each orvwizard.cfg, never inside it: other programs on the PC read that file
// and expect its 27 values only.
inline constexpr const char* kDeliveryOptionsFileName = "orvwizard.opt";

// The article list the count is compared with; no path, no comparison.
struct ArticleListChoice {
    std::string path;  // absolute, the bytes of the system's code page
    bool partialCount = false;
    // Header names as the list reads them (UTF-8), only for the roles the user changed.
    ListColumnChoices columns{};

    bool chosen() const { return !path.empty(); }
    bool operator==(const ArticleListChoice&) const = default;
};

// Longer values make no list: the options file stays within its size limit with all of them.
inline constexpr std::size_t kArticleListPathLimit = 32767;  // Windows' longest path
inline constexpr std::size_t kListColumnNameLimit = 1024;

// A list's path the options file can hold: absolute, on one line, within the limit.
bool StorableListPath(std::string_view path);

// Both off is the behaviour without the file: one delivery, then the program ends.
struct DeliveryOptions {
    bool stayOnline = false;           // "Stay online for the next delivery"
    bool newFileEachDelivery = false;  // "A new file for each delivery"
    bool spreadsheet = false;          // "Also save a spreadsheet (.xlsx)"
    bool skipRepeated = false;         // "Skip records delivered before"
    ArticleListChoice articleList{};   // "Article list..."

    bool anyOn() const {
        return stayOnline || newFileEachDelivery || spreadsheet || skipRepeated || articleList.chosen();
    }
    bool operator==(const DeliveryOptions&) const = default;
};

// Records delivered before may be left out only where they stay: appended to, or in a file of
// their own. Left out of an output that is then replaced, they would be lost.
bool SkipRepeatedAllowed(ExistingFilePolicy policy, bool newFileEachDelivery);

// The options file that goes with a configuration place: same folder.
std::filesystem::path DeliveryOptionsPlace(const std::filesystem::path& configPlace);

// Two lines, "StayOnline=0|1" then "NewFileEachDelivery=0|1", each ending in CR LF; then
// "Spreadsheet=1" and "SkipRepeated=1" only when on, so the file stays as it was without them.
// With a list chosen, "ArticleList=<path>", "PartialCount=1" for a partial count, and a
// "ListColumn<Role>=<header name>" line per role the user changed (an empty name: none), in
// the order of ListRole. A name too long or holding a line end is left out.
std::string FormatDeliveryOptions(const DeliveryOptions& options);

// "<key>=0|1" lines in any order (a lone LF is taken as a line end too); keys it does not know
// are passed over, so a later version's file still reads. A damaged line of a known key, or a
// line that is no "<key>=<value>", means all off: a damaged file never switches an option on.
// A list's path (which may hold "=" and blanks) is damaged when empty, relative or too long;
// without one, a partial count and column lines are passed over.
DeliveryOptions ParseDeliveryOptions(std::string_view bytes);

// Both off when the file is missing, unreadable or damaged.
DeliveryOptions ReadDeliveryOptions(const std::filesystem::path& path);

// Created or emptied, then written (WriteWholeFile).
WriteOutcome WriteDeliveryOptions(const std::filesystem::path& path, const DeliveryOptions& options);

}  // namespace tallivo
