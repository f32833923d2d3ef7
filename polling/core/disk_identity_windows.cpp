#include "polling/core/disk_platform.h"

namespace tallivo::disk_platform {

// The output is opened sharing reading alone: while it is open no other program can move or
// delete it, so its name names it until the close.
bool StillUnderItsName(int /*descriptor*/, const std::string& /*path*/) {
    return true;
}

}  // namespace tallivo::disk_platform
