#include "common/hand_over_names.h"

#include <algorithm>
#include <string_view>

#include "common/run_paths.h"

namespace tallivo {

namespace {

#ifdef _WIN32
constexpr bool kIgnoresCase = true;
#else
constexpr bool kIgnoresCase = false;
#endif

// ASCII only: the hand-over names are ASCII, and a byte of another code page is never one of
// their letters.
char Folded(char c, bool ignoreCase) {
    return ignoreCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameText(std::string_view first, std::string_view second, bool ignoreCase) {
    return first.size() == second.size() &&
           std::equal(first.begin(), first.end(), second.begin(), [ignoreCase](char a, char b) {
               return Folded(a, ignoreCase) == Folded(b, ignoreCase);
           });
}

// The name as the system resolves it.
std::string_view ResolvedName(std::string_view path) {
    std::string_view name =
        path.substr(std::min(path.size(), path.find_last_of(kIgnoresCase ? "\\/" : "/") + 1));
#ifdef _WIN32
    // "C:~1~" is "~1~" in drive C's current folder; "~1~:stream" and "~1~::$DATA" are in the file "~1~".
    if (name.size() >= 2 && name[1] == ':' && name.size() == path.size()) name.remove_prefix(2);
    name = name.substr(0, name.find(':'));
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
#endif
    return name;
}

}  // namespace

std::vector<std::string> PollingFolderNames() {
    return {kMarkerFileName,
            kDataFileName,
            kWorkFileName,
            kJournalFileName,
            std::string(kJournalFileName) + kNewCopySuffix,
            kHistoryFileName,
            std::string(kHistoryFileName) + kNewCopySuffix,
            kStockTakeCountsFileName,
            std::string(kStockTakeCountsFileName) + kNewCopySuffix};
}

bool IsHandOverName(const std::string& outputFileName) {
    // Without case on every system: a Windows share or a memory card folds it, and
    // "~~DATI.TXT" there is the work file.
    const std::string_view name = ResolvedName(outputFileName);
    for (const std::string& written : PollingFolderNames()) {
        if (SameText(name, written, true)) return true;
    }
    const std::string_view prefix = kWorkbookFolderPrefix;
    return name.size() >= prefix.size() && SameText(name.substr(0, prefix.size()), prefix, true);
}

bool SameFileName(const std::string& first, const std::string& second) {
    return SameText(first, second, kIgnoresCase);
}

}  // namespace tallivo
