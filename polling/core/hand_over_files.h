#pragma once

#include <initializer_list>
#include <optional>
#include <string>

#include "common/run_paths.h"
#include "polling/core/ending.h"
#include "polling/core/run_window.h"

// What the run does to the names it hands over, before a delivery is taken over as well as
// at start-up: links are refused, and what an earlier run left is set aside or removed.
namespace tallivo {

// A link under a name the run hands over (in a folder others may write to) is never
// followed: the run stops and names it, and the file it points at stays as it is. Under the
// marker's name only a plain file will do: a second name of another file (a hard link), or a
// folder, is refused the same way. `paths` are members of `runPaths`, or any other path.
std::optional<Ending> RefuseLinks(RunWindow& window, const RunPaths& runPaths,
                                  std::initializer_list<const std::string*> paths);

// A run that converted its work file in full but could not remove it left a journal saying
// so: the file goes now, and its records are never offered again.
std::optional<Ending> RemoveConvertedWorkFile(RunWindow& window, const RunPaths& paths);

// A work or data file still on disk holds the data of a run that did not finish; it is set
// aside under a name that says so (and opens as text) rather than deleted or written over.
// The user hears which files now hold it. Returns the first failure, if any: "path: reason".
std::optional<std::string> KeepLeftovers(RunWindow& window, const RunPaths& paths, bool workFileOnly);

// Removes the file, if there is one; a failure changes nothing for the caller.
void RemoveIfPresent(const std::string& path);

// The folder part of `path` before `name`, or the current folder for a bare name.
std::string FolderShownOf(const std::string& path, const std::string& name);

}  // namespace tallivo
