#pragma once

#include <windows.h>

#include <string>
#include <system_error>

// What the Windows disk files share. Not for use outside them.
namespace tallivo::disk_windows {

inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Every name reaches the system through here, and only W calls take it.
std::wstring Name(const std::string& path);
// The portable conditions for the failures callers tell apart; the system's own code otherwise.
std::error_code ErrorFrom(DWORD code);
std::error_code LastError();

}  // namespace tallivo::disk_windows
