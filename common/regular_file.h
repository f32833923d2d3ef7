#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Small files read or written whole (the configuration, the options). Neither ever waits on
// what stands under the name, as a blocking open of a pipe without a writer or a reader would,
// and neither reads or writes anything but a regular file (not a pipe, a device or a folder).
namespace tallivo {

// The first `limit` bytes of the regular file under the name, or all of a shorter one; nothing
// when it cannot be opened or read, or is no regular file.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, std::size_t limit);

// Creates the file, or empties the regular file under the name, and writes `bytes`: false when
// the open, the write or the close failed, or something else stands there (left as it is).
bool WriteRegularFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tallivo
