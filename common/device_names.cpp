#include "common/device_names.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tallivo {

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameWithoutCase(std::string_view first, std::string_view second) {
    return first.size() == second.size() && std::equal(first.begin(), first.end(), second.begin(),
                                                       [](char a, char b) { return Lower(a) == Lower(b); });
}

bool IsOneOf(std::string_view stem) {
    constexpr std::array<std::string_view, 6> kDevices{"con", "prn", "aux", "nul", "conin$", "conout$"};
    if (std::any_of(kDevices.begin(), kDevices.end(),
                    [stem](std::string_view device) { return SameWithoutCase(stem, device); }))
        return true;
    // COM1 to COM9 and LPT1 to LPT9; COM0 and COM10 are ordinary names.
    return stem.size() == 4 &&
           (SameWithoutCase(stem.substr(0, 3), "com") || SameWithoutCase(stem.substr(0, 3), "lpt")) &&
           stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

bool IsDeviceName(const std::string& outputFileName) {
    std::string_view name = outputFileName;
#ifdef _WIN32
    name = name.substr(std::min(name.size(), name.find_last_of("\\/") + 1));
    if (name.size() >= 2 && name[1] == ':' && name.size() == outputFileName.size()) name.remove_prefix(2);
    name = name.substr(0, name.find(':'));  // "CON:" and "NUL:stream" are the device too
#else
    name = name.substr(std::min(name.size(), name.find_last_of('/') + 1));
#endif
    // Windows drops an extension and the spaces before it: "nul .txt" is NUL.
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    return IsOneOf(stem);
}

}  // namespace tallivo
