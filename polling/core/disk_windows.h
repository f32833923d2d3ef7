#pragma once

#include <windows.h>

#include <string>
#include <system_error>

#include "common/code_page.h"

// What the Windows disk files share. Not for use outside them.
namespace tallivo::disk_windows {

inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Every name reaches the system through here, and only W calls take it.
inline std::wstring Name(const std::string& path) {
    return PathFromBytes(path).native();
}

// The portable conditions for the failures callers tell apart; the system's own code otherwise.
inline std::error_code ErrorFrom(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return std::make_error_code(std::errc::no_such_file_or_directory);
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return std::make_error_code(std::errc::file_exists);
        case ERROR_ACCESS_DENIED:
            return std::make_error_code(std::errc::permission_denied);
        default:
            return std::error_code(static_cast<int>(code), std::system_category());
    }
}

inline std::error_code LastError() {
    return ErrorFrom(GetLastError());
}

}  // namespace tallivo::disk_windows
