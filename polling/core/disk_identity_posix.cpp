// Which file a name names, on Linux and other POSIX systems: its device and inode.
#include <sys/stat.h>

#include <cerrno>

#include "polling/core/disk_platform.h"

namespace tallivo {

namespace {

FileIdentity IdentityFrom(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

namespace disk_platform {

// Another program may move or delete the output while it is open (an import program that takes
// the file as soon as it appears): what was written after that is in no file under the name.
bool StillUnderItsName(int descriptor, const std::string& path) {
    struct stat open {};
    struct stat named {};
    if (::fstat(descriptor, &open) != 0 || open.st_nlink == 0) return false;
    return ::stat(path.c_str(), &named) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

FileIdentity IdentityOf(int descriptor) {
    struct stat status;
    return ::fstat(descriptor, &status) == 0 ? IdentityFrom(status) : FileIdentity{};
}

bool StillNames(const std::string& path, const FileIdentity& identity, std::error_code& error) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        error = std::error_code(errno, std::generic_category());
    else if (S_ISLNK(status.st_mode))
        error = LinkRefused();
    else if (identity.known() && IdentityFrom(status) != identity)
        error = std::make_error_code(std::errc::resource_unavailable_try_again);
    return !error;
}

}  // namespace disk_platform

bool SameFile(const std::string& first, const std::string& second) {
    struct stat one, other;
    return !first.empty() && !second.empty() && ::lstat(first.c_str(), &one) == 0 &&
           ::lstat(second.c_str(), &other) == 0 && one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

}  // namespace tallivo
