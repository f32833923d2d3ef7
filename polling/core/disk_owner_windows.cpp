// Which owners the disk trusts on Windows; disk_owner_posix.cpp says it for the other systems.
// A link may be followed when the user running the program, the administrators or the system
// made it. A private folder is ours when the user or the administrators own it (an elevated
// program's files are the administrators'); one made here lets in the user alone.
#include <aclapi.h>
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <filesystem>
#include <vector>

#include "polling/core/disk.h"
#include "polling/core/disk_platform.h"
#include "polling/core/disk_windows.h"

namespace tallivo {

using disk_windows::kShareAll;
using disk_windows::LastError;
using disk_windows::Name;

namespace {

// The TOKEN_USER of the program's own user; empty when it cannot be read.
std::vector<unsigned char> CurrentUser() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    const bool read = size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    if (!read) buffer.clear();
    return buffer;
}

bool IsCurrentUser(PSID owner) {
    const std::vector<unsigned char> user = CurrentUser();
    return !user.empty() && EqualSid(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid, owner);
}

// Whether the owner of what the handle names passes `trusted`; false when it cannot be read.
template <typename Trusted>
bool OwnerTrusted(HANDLE handle, Trusted trusted) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return false;
    const bool ours = trusted(owner);
    LocalFree(descriptor);
    return ours;
}

}  // namespace

namespace disk_platform {

bool OwnsPrivateFolder(OpenFolder folder) {
    return OwnerTrusted(folder, [](PSID owner) {
        return IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsCurrentUser(owner);
    });
}

bool MakeOwnerOnlyFolder(const std::string& path, std::error_code& error) {
    error.clear();
    const std::vector<unsigned char> user = CurrentUser();
    LPWSTR sid = nullptr;
    if (user.empty() ||
        !ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid, &sid)) {
        error = LastError();
        return false;
    }
    // Protected, so nothing is inherited from the output folder; the one entry is inherited by
    // what is made inside.
    const std::wstring rights = L"D:P(A;OICI;FA;;;" + std::wstring(sid) + L")";
    LocalFree(sid);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(rights.c_str(), SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
        error = LastError();
        return false;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    // Fails on any name that stands already, a link among them.
    const bool made = CreateDirectoryW(Name(path).c_str(), &attributes);
    if (!made) error = LastError();
    LocalFree(descriptor);
    return made;
}

// Here beside the owner check it rests on.
bool RemoveFolderWithFiles(const std::string& path, std::error_code& error) {
    std::wstring folder = Name(path);
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    // Held without delete sharing while its files go, so it cannot be renamed or replaced by
    // a link meanwhile; opened as itself, so a link under the name is seen and left.
    HANDLE handle = CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | READ_CONTROL,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = LastError();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information)) {
        error = LastError();
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        error = LinkRefused();
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        error = std::make_error_code(std::errc::not_a_directory);
    } else if (!OwnsPrivateFolder(handle)) {
        error = std::make_error_code(std::errc::permission_denied);
    }
    if (!error) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") continue;
                // A folder in it is none of ours and stays; DeleteFileW takes a link as a name.
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                    DeleteFileW((folder + L"\\" + name).c_str())) {
                    Tell(DiskStep::Unlink, path + BytesFromPath(std::filesystem::path(name)));
                } else if (!error) {
                    error = LastError();
                    if (!error) error = std::make_error_code(std::errc::directory_not_empty);
                }
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
    }
    CloseHandle(handle);
    if (error) return false;
    if (!RemoveDirectoryW(folder.c_str())) {
        error = LastError();
        return false;
    }
    return true;
}

}  // namespace disk_platform

bool IsStrangersLink(const std::string& path) {
    if (!IsLink(path)) return false;
    // The link itself, not what it points at.
    HANDLE handle = CreateFileW(Name(path).c_str(), READ_CONTROL, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return true;  // an owner that cannot be told is no one's
    const bool trusted = OwnerTrusted(handle, [](PSID owner) {
        return IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
               IsWellKnownSid(owner, WinLocalSystemSid) || IsCurrentUser(owner);
    });
    CloseHandle(handle);
    return !trusted;
}

}  // namespace tallivo
