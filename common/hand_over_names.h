#pragma once

#include <string>
#include <vector>

namespace tallivo {

// Every name the polling program writes in the output folder: the marker, the data and work
// files, the journal and the history with their new copies. A workbook's own folder begins
// with kWorkbookFolderPrefix.
std::vector<std::string> PollingFolderNames();

// Whether the output file's name (its last part, after any folder) is one of the names the
// polling program writes in the output folder, or begins a workbook's own folder. Output
// written under such a name would land on the delivery, or be replaced or removed with it.
// Compared without case on every system (a Windows share or a memory card folds it); on Windows
// also as the system resolves names: trailing dots and spaces dropped, an alternate data stream
// named after a colon.
bool IsHandOverName(const std::string& outputFileName);

// Whether two paths name the same file by their spelling alone: byte for byte, and on
// Windows without case.
bool SameFileName(const std::string& first, const std::string& second);

}  // namespace tallivo
