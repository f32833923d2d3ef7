#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace tallivo {

// The first `limit` bytes of the regular file under the name, or all of a shorter one. Nothing
// when it cannot be opened or read, or is no regular file (a pipe, a device, a folder): the open
// never waits on what stands under the name, as a blocking open of a pipe without a writer would.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, std::size_t limit);

}  // namespace tallivo
