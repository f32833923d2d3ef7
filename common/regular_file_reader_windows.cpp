// Reads only a file on a disk on Windows: a device (CON, COM1) or a pipe may never answer.
#include <windows.h>

#include <algorithm>

#include "common/regular_file_reader.h"

namespace tallivo {

std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, std::size_t limit) {
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder fails to open.
    HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::string> bytes;
    if (GetFileType(handle) == FILE_TYPE_DISK) bytes.emplace();
    char chunk[65536];
    while (bytes && bytes->size() < limit) {
        DWORD got = 0;
        const DWORD wanted = static_cast<DWORD>(std::min(sizeof chunk, limit - bytes->size()));
        if (!ReadFile(handle, chunk, wanted, &got, nullptr))
            bytes.reset();
        else if (got == 0)
            break;
        else
            bytes->append(chunk, got);
    }
    CloseHandle(handle);
    return bytes;
}

}  // namespace tallivo
