// Small files on Windows: only a file on a disk, as a device (CON, COM1) or a pipe may never answer.
#include <windows.h>

#include <algorithm>

#include "common/regular_file.h"

namespace tallivo {

namespace {

// Without FILE_FLAG_BACKUP_SEMANTICS a folder fails to open.
HANDLE OpenOnDisk(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    HANDLE handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) == FILE_TYPE_DISK) return handle;
    CloseHandle(handle);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, std::size_t limit) {
    HANDLE handle = OpenOnDisk(path, GENERIC_READ, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::string> bytes(std::in_place);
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

bool WriteRegularFile(const std::filesystem::path& path, std::string_view bytes) {
    // Emptied only once it proved to be a file on a disk (CREATE_ALWAYS would empty it at the open).
    HANDLE handle = OpenOnDisk(path, GENERIC_WRITE, OPEN_ALWAYS);
    if (handle == INVALID_HANDLE_VALUE) return false;
    bool written = SetEndOfFile(handle);
    while (written && !bytes.empty()) {
        DWORD put = 0;
        const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        written = WriteFile(handle, bytes.data(), size, &put, nullptr) && put > 0;
        bytes.remove_prefix(put);
    }
    return CloseHandle(handle) && written;
}

}  // namespace tallivo
