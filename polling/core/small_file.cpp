#include "polling/core/small_file.h"

#include <system_error>

#include "common/run_paths.h"
#include "polling/core/disk.h"

namespace tallivo {

bool ReplaceSmallFile(const std::string& path, std::string_view bytes, const std::string& folder) {
    const std::string newPath = path + kNewCopySuffix;
    std::error_code ignored;
    RemoveName(newPath, ignored);  // left by a run that ended before its rename
    if (WriteBytes(newPath, bytes, OpenMode::CreateNew, true) == WriteStatus::Ok) {
        std::error_code error;
        if (RenameReplacing(newPath, path, error) && FlushFolder(folder)) return true;
    }
    RemoveName(newPath, ignored);
    return false;
}

std::optional<std::string> ReadSmallFile(const std::string& path, std::uintmax_t limit) {
    std::error_code error;
    const std::optional<std::uintmax_t> size = RegularFileSize(path, error);
    if (!size || *size > limit) return std::nullopt;
    DiskReader in(path, Links::Refuse);
    if (!in.isOpen()) return std::nullopt;
    // One byte more than the size read, to see the end of a file grown meanwhile.
    std::string bytes(static_cast<std::size_t>(*size) + 1, '\0');
    bytes.resize(in.read(bytes.data(), bytes.size()));
    if (in.failed()) return std::nullopt;
    return bytes;
}

}  // namespace tallivo
