#pragma once

#include <optional>
#include <string>

namespace tallivo {

// What to do with an output file that exists: the setting ExistingFilePolicy.
enum class ExistingFilePolicy {
    Overwrite,  // "0"
    Check,      // "1": ask before overwriting
    Append,     // "2"
};

// Nothing for any other text: the wizard then ticks no option, and polling overwrites, as
// with "0" (PollingPolicy).
std::optional<ExistingFilePolicy> ParseExistingFilePolicy(const std::string& setting);
ExistingFilePolicy PollingPolicy(const std::string& setting);
const char* SettingOf(ExistingFilePolicy policy);

}  // namespace tallivo
