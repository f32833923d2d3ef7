// Windows: which file a name names.
#include <windows.h>

#include "polling/core/disk.h"
#include "polling/core/disk_platform.h"
#include "polling/core/disk_windows.h"

namespace tallivo {

using disk_windows::kShareAll;
using disk_windows::Name;

namespace disk_platform {

// The output is opened sharing reading alone: while it is open no other program can move or
// delete it, so its name names it until the close.
bool StillUnderItsName(int /*descriptor*/, const std::string& /*path*/) {
    return true;
}

}  // namespace disk_platform

bool SameFile(const std::string& first, const std::string& second) {
    BY_HANDLE_FILE_INFORMATION information[2];
    const std::string* names[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        HANDLE handle = CreateFileW(Name(*names[i]).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return false;
        const bool read = GetFileInformationByHandle(handle, &information[i]);
        CloseHandle(handle);
        if (!read) return false;
        // Some network shares and ReFS report no id (0): that proves nothing. One file under two
        // names has two links.
        if ((information[i].nFileIndexHigh == 0 && information[i].nFileIndexLow == 0) ||
            information[i].nNumberOfLinks < 2)
            return false;
    }
    return information[0].dwVolumeSerialNumber == information[1].dwVolumeSerialNumber &&
           information[0].nFileIndexHigh == information[1].nFileIndexHigh &&
           information[0].nFileIndexLow == information[1].nFileIndexLow;
}

}  // namespace tallivo
