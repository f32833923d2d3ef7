#include <sys/stat.h>

#include "polling/core/disk_platform.h"

namespace tallivo::disk_platform {

// Another program may move or delete the output while it is open (an import program that takes
// the file as soon as it appears): what was written after that is in no file under the name.
bool StillUnderItsName(int descriptor, const std::string& path) {
    struct stat open {};
    struct stat named {};
    if (::fstat(descriptor, &open) != 0 || open.st_nlink == 0) return false;
    return ::stat(path.c_str(), &named) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

}  // namespace tallivo::disk_platform
