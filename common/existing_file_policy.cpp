/*
 * Maps the ExistingFilePolicy setting text "0", "1" and "2" to the enum and back. PollingPolicy
 * turns any other text into Overwrite, and SettingOf gives each value its text.
 */
#include "common/existing_file_policy.h"

namespace tallivo {

std::optional<ExistingFilePolicy> ParseExistingFilePolicy(const std::string& setting) {
    if (setting == "0") return ExistingFilePolicy::Overwrite;
    if (setting == "1") return ExistingFilePolicy::Check;
    if (setting == "2") return ExistingFilePolicy::Append;
    return std::nullopt;
}

ExistingFilePolicy PollingPolicy(const std::string& setting) {
    return ParseExistingFilePolicy(setting).value_or(ExistingFilePolicy::Overwrite);
}

const char* SettingOf(ExistingFilePolicy policy) {
    switch (policy) {
        case ExistingFilePolicy::Overwrite:
            return "0";
        case ExistingFilePolicy::Check:
            return "1";
        case ExistingFilePolicy::Append:
            return "2";
    }
    // Reached only for a value outside the three enumerators, which is then written as "0".
    return "0";
}

}  // namespace tallivo
