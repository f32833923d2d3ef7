#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The run's small files, written whole (the journal, the history): replaced in one step and
// read back whole, within a bound.
namespace tallivo {

// Puts `bytes` under `path` (in `folder`, a prefix as FolderOf gives) so that a power cut
// leaves the old file or the new one, never a part of either: written under the new copy's
// name beside it, made new so that nothing planted there (a link) is written through, on the
// disk before it is renamed over `path`, and the rename on the disk too. False, the new copy
// gone again, when any step failed.
bool ReplaceSmallFile(const std::string& path, std::string_view bytes, const std::string& folder);

// The whole file when it is a regular file, not reached through a link, of at most `limit`
// bytes and read without an error; nothing otherwise. A hostile file is never read whole.
std::optional<std::string> ReadSmallFile(const std::string& path, std::uintmax_t limit);

}  // namespace tallivo
