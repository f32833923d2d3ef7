// Which file a name names, on Windows: the volume's serial number and the file's index on it.
#include <io.h>
#include <windows.h>

#include "polling/core/disk.h"
#include "polling/core/disk_platform.h"
#include "polling/core/disk_windows.h"

namespace tallivo {

using disk_windows::kShareAll;
using disk_windows::LastError;
using disk_windows::Name;

namespace {

FileIdentity IdentityFrom(const BY_HANDLE_FILE_INFORMATION& information) {
    return {information.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

// The name itself, not what a link under it points at, opened for nothing but its attributes:
// another program holding the file stands in no one's way.
HANDLE OpenNameItself(const std::string& path) {
    return CreateFileW(Name(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

namespace disk_platform {

// The output is opened sharing reading alone: while it is open no other program can move or
// delete it, so its name names it until the close.
bool StillUnderItsName(int /*descriptor*/, const std::string& /*path*/) {
    return true;
}

FileIdentity IdentityOf(int descriptor) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)), &information))
        return {};
    return IdentityFrom(information);
}

bool StillNames(const std::string& path, const FileIdentity& identity, std::error_code& error) {
    HANDLE handle = OpenNameItself(path);
    if (handle == INVALID_HANDLE_VALUE) {
        error = LastError();
        return false;
    }
    FILE_ATTRIBUTE_TAG_INFO tag;
    BY_HANDLE_FILE_INFORMATION information;
    const bool read = GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
                      GetFileInformationByHandle(handle, &information);
    if (!read) error = LastError();
    CloseHandle(handle);
    if (!read) return false;
    if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        ReparseTagNamesAnotherFile(tag.ReparseTag))
        error = LinkRefused();
    else if (identity.known() && IdentityFrom(information) != identity)
        error = std::make_error_code(std::errc::resource_unavailable_try_again);
    return !error;
}

}  // namespace disk_platform

bool SameFile(const std::string& first, const std::string& second) {
    BY_HANDLE_FILE_INFORMATION information[2];
    const std::string* names[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        HANDLE handle = OpenNameItself(*names[i]);
        if (handle == INVALID_HANDLE_VALUE) return false;
        const bool read = GetFileInformationByHandle(handle, &information[i]);
        CloseHandle(handle);
        if (!read) return false;
        // Some network shares and ReFS report no id (0): that proves nothing. One file under two
        // names has two links.
        if (!IdentityFrom(information[i]).known() || information[i].nNumberOfLinks < 2) return false;
    }
    return IdentityFrom(information[0]) == IdentityFrom(information[1]);
}

}  // namespace tallivo
