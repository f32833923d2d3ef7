#pragma once

#include <string>

namespace tallivo {

// Whether the file's name (its last part, after any folder) is one Windows keeps for a device:
// CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, CONIN$, CONOUT$, in any case and with or
// without an extension. Written there the records reach a device, or nothing, and never a file.
// Refused on every system: a shared folder may be read from Windows.
bool IsDeviceName(const std::string& outputFileName);

}  // namespace tallivo
