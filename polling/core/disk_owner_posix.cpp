// Which owners the disk trusts on Linux and other POSIX systems; disk_owner_windows.cpp says it
// for Windows. A link may be followed when the user running the program or root made it, the
// rule Linux applies in shared folders. A private folder is ours when the user owns it; one
// made here lets in the user alone.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "polling/core/disk.h"
#include "polling/core/disk_platform.h"

namespace tallivo {

namespace disk_platform {

bool OwnsPrivateFolder(OpenFolder folder) {
    struct stat status;
    return ::fstat(folder, &status) == 0 && status.st_uid == ::geteuid();
}

bool MakeOwnerOnlyFolder(const std::string& path, std::error_code& error) {
    error.clear();
    // mkdir() makes the name new or fails: it never reaches anything that stands there.
    if (::mkdir(path.c_str(), 0700) != 0) {
        error = std::error_code(errno, std::generic_category());
        return false;
    }
    return true;
}

}  // namespace disk_platform

bool IsStrangersLink(const std::string& path) {
    struct stat status;
    if (path.empty() || ::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return false;
    return status.st_uid != ::geteuid() && status.st_uid != 0;
}

}  // namespace tallivo
