/*
 * Prepares the names a run hands over before it touches them. It stops at the first link or
 * unusable marker, deletes a work file a finished journal vouches for, and renames left-over work
 * and data files aside under a shared timestamp. Each step tells the window what it found and
 * returns an Ending or a failure text for the caller to stop on. An empty result means carry on.
 */
#include "polling/core/hand_over_files.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/code_page.h"
#include "polling/core/disk.h"
#include "polling/core/leftover_files.h"
#include "polling/core/run_journal.h"
#include "polling/core/stamped_output_name.h"

namespace tallivo {

std::optional<Ending> RefuseLinks(RunWindow& window, const RunPaths& runPaths,
                                  std::initializer_list<const std::string*> paths) {
    for (const std::string* path : paths) {
        // The marker test is chosen by address, so it applies only when the pointer is RunPaths'
        // own MarkerPath member; an equal string held elsewhere is checked for links alone.
        const std::error_code refusal =
            path == &runPaths.MarkerPath ? MarkerRefusal(*path) : std::error_code();
        Fact fact;
        if (IsLink(*path) || refusal == std::errc::too_many_symbolic_link_levels)
            fact = Fact::LinkUnderRunName;
        else if (refusal == std::errc::too_many_links)
            fact = Fact::HardLinkUnderRunName;
        else if (refusal)
            fact = Fact::NotAFile;
        else
            continue;
        window.tell({.fact = fact, .path = *path});
        return Ending::LinkRefused;
    }
    return std::nullopt;
}

std::optional<Ending> RemoveConvertedWorkFile(RunWindow& window, const RunPaths& paths) {
    const std::string journalPath = JournalPath(paths.WorkPath);
    const std::optional<RunJournal> journal = ReadJournal(journalPath);
    // Without a journal, or with one not marked complete, the work file may still hold unconverted
    // records and is left alone.
    if (!journal || !journal->complete) return std::nullopt;
    std::error_code error;
    const std::optional<std::uintmax_t> size = RegularFileSize(paths.WorkPath, error);
    // The file is removed only while its size still equals the recorded one. When the removal
    // fails, the journal stays so that the next start tries again.
    if (size && *size == journal->workFileSize && !RemoveFile(paths.WorkPath, error)) {
        window.tell({.fact = Fact::ConvertedWorkFileStays,
                     .path = paths.WorkPath,
                     .output = journal->outputPath,
                     .error = error});
        return Ending::LeftoverInTheWay;
    }
    // Gone, or another file than the one converted: the journal tells nothing more.
    RemoveIfPresent(journalPath);
    return std::nullopt;
}

std::optional<std::string> KeepLeftovers(RunWindow& window, const RunPaths& paths, bool workFileOnly) {
    const std::string folder = FolderOf(paths.WorkPath, kWorkFileName);
    // One stamp for every file set aside, so the kept work and data files carry the same time.
    const std::string stamp = StampOf(std::chrono::system_clock::now());
    std::vector<std::string> kept;
    std::optional<std::string> failure;
    for (const std::string* path : {&paths.WorkPath, &paths.DataPath}) {
        // The data file is the second in the list, so breaking here skips only it.
        if (workFileOnly && path == &paths.DataPath) break;
        if (!PathExists(*path)) continue;
        std::error_code error;
        // A failure does not stop the loop: later files are still set aside, and only the first
        // failure is returned.
        if (std::optional<std::string> name = KeepAsInterrupted(*path, folder, stamp, error))
            kept.push_back(*name);
        else if (!failure)
            failure = *path + ": " + error.message();
    }
    if (!kept.empty()) window.tell({.fact = Fact::LeftoversKept, .names = kept});
    return failure;
}

void RemoveIfPresent(const std::string& path) {
    std::error_code ignored;
    if (!path.empty()) RemoveFile(path, ignored);
}

std::string FolderShownOf(const std::string& path, const std::string& name) {
    std::string folder = FolderOf(path, name);
    std::error_code ignored;
    // A bare name gives an empty folder; if the current folder cannot be read either, the result
    // stays empty.
    if (folder.empty()) folder = BytesFromPath(std::filesystem::current_path(ignored));
    return folder;
}

}  // namespace tallivo
