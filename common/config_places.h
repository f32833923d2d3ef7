#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "common/settings.h"

namespace tallivo {

inline constexpr const char* kConfigFileName = "orvwizard.cfg";

// The four places of the configuration file, in order, the current folder first.
// Windows: the literal places. Elsewhere: current folder, the user's configuration
// folder, then two system-wide folders.
std::vector<std::filesystem::path> DefaultConfigPlaces();

}  // namespace tallivo
