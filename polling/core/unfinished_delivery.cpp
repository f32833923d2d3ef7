/*
 * Finds the data an earlier run left unconverted and words the start-up question about it.
 * FindUnfinishedDelivery looks for the work file first; only when it is absent does it look for a
 * data file with no marker beside it. Describe measures either one by its size and by the lines
 * WorkFileReader yields. For a work file, it reads the journal that run left and keeps that run's
 * resume point and output path when the journal belongs to the current output file or to a stamped
 * file of the run's own. recordsInOutput and continuedFile then decide which outcome the question
 * describes.
 */
#include "polling/core/unfinished_delivery.h"

#include "polling/core/disk.h"
#include "polling/core/run_journal.h"
#include "polling/core/stamped_output_name.h"
#include "polling/core/work_file_reader.h"

namespace tallivo {

namespace {

// The size falls back to 0 when it cannot be had; the error is not looked at.
UnfinishedDelivery Describe(const std::string& path, bool isWorkFile) {
    UnfinishedDelivery delivery;
    delivery.path = path;
    delivery.isWorkFile = isWorkFile;
    std::error_code error;
    delivery.bytes = RegularFileSize(path, error).value_or(0);
    WorkFileReader reader(path);
    std::string line;
    while (reader.nextLine(line)) ++delivery.records;
    return delivery;
}

}  // namespace

std::optional<std::uint64_t> UnfinishedDelivery::recordsInOutput() const {
    // A data file was never taken over, so none of it is in the output: 0, rather than not known.
    if (!isWorkFile) return 0;
    // Those an earlier delivery brought are not written again either.
    if (resume) return resume->repeatedLines + resume->recordsWritten;
    // A work file without a resume point: how much of it reached the output is not known.
    return std::nullopt;
}

std::optional<std::string> UnfinishedDelivery::continuedFile(const std::string& outputPath,
                                                             ExistingFilePolicy policy) const {
    // Going on needs a known point, and either appending or a file other than the current output
    // file (a stamped one). Replacing the same output file starts over instead.
    if (resume && (policy == ExistingFilePolicy::Append || resumeOutputPath != outputPath))
        return resumeOutputPath;
    return std::nullopt;
}

std::optional<UnfinishedDelivery> FindUnfinishedDelivery(const RunPaths& paths, bool newFileEachDelivery) {
    if (PathExists(paths.WorkPath)) {
        UnfinishedDelivery delivery = Describe(paths.WorkPath, true);
        const std::optional<RunJournal> journal = ReadJournal(JournalPath(paths.WorkPath));
        // A journal for another output file (changed in the wizard since) tells nothing here.
        // A stamped file is the run's own, created new: a link under its name is nobody's choice.
        const bool itsOwnFile = journal && newFileEachDelivery &&
                                IsStampedOutputPath(paths.OutputPath, journal->outputPath) &&
                                ProbeFile(journal->outputPath, Links::Refuse);
        if (journal && (journal->outputPath == paths.OutputPath || itsOwnFile)) {
            // resumeOutputPath is set only when FindResumePoint finds a point, so it stays empty
            // whenever resume does.
            delivery.resume = FindResumePoint(*journal, paths.WorkPath);
            if (delivery.resume) delivery.resumeOutputPath = journal->outputPath;
        }
        // The workbook the run named stays this delivery's only one, even when its text file
        // has been moved away since (an import program took it).
        const bool sameOutput = journal && (journal->outputPath == paths.OutputPath ||
                                            IsStampedOutputPath(paths.OutputPath, journal->outputPath));
        // The workbook is kept only while the work file still has the size the journal recorded; a
        // work file changed since names no workbook.
        if (sameOutput && journal->workFileSize == delivery.bytes)
            delivery.workbookPath = journal->workbookPath;
        // The journal is kept even when it matched neither output file.
        delivery.journal = journal;
        return delivery;
    }
    // No journal is read for a data file, so resume stays empty and recordsInOutput gives 0.
    if (PathExists(paths.DataPath) && !RegularFileStands(paths.MarkerPath))
        return Describe(paths.DataPath, false);
    return std::nullopt;
}

std::string UnfinishedDeliveryQuestion(const UnfinishedDelivery& delivery, const std::string& outputPath,
                                       ExistingFilePolicy policy, bool newFileEachDelivery) {
    const std::string records = std::to_string(delivery.records);
    const std::optional<std::uint64_t> inOutput = delivery.recordsInOutput();
    const std::optional<std::string> continued = delivery.continuedFile(outputPath, policy);
    std::string text = "An earlier run did not finish converting its data, kept in\n" + delivery.path + "\n" +
                       "Records in the data: " + records + "\n" + "Already in the output file: " +
                       (inOutput ? std::to_string(*inOutput) : std::string("not known")) + "\n" +
                       "Output file: " + continued.value_or(outputPath) + "\n";
    // A continued file implies a resume point, so inOutput is known here. For example, 500 records
    // with 320 already written gives 180.
    if (continued) {
        text += "Converting them now adds the " + std::to_string(delivery.records - *inOutput) +
                " records not yet there at its end.\n";
    } else if (newFileEachDelivery) {
        text += "Converting them now writes all " + records +
                " records to a new file, named as for a delivery.\n";
    } else if (policy != ExistingFilePolicy::Append) {
        text += "Converting them now replaces the output file, as every run does.\n";
    } else if (inOutput) {
        text += "Converting them now adds the " + std::to_string(delivery.records - *inOutput) +
                " records not yet there at its end.\n";
    } else {
        text += "The output file no longer holds what that run wrote, so converting them now adds all " +
                records + " records at its end, even those already there.\n";
    }
    text += "No keeps them in a file of their own and waits for the terminal.\n";
    text += "Convert them now?";
    return text;
}

}  // namespace tallivo
