#include "polling/core/leftover_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/config_file.h"
#include "polling/core/output_writer.h"
#include "polling/core/run_journal.h"
#include "polling/core/stamped_output_name.h"
#include "polling/core/unfinished_delivery.h"
#include "support/test_files.h"

namespace tallivo {
namespace {

using tallivo::testing::ReadFile;
using tallivo::testing::TempFolder;
using tallivo::testing::WriteFile;

// What the disk was asked to change, step by step.
struct DiskSteps : DiskWatcher {
    void changed(const DiskChange& change) override { steps.push_back(change.step); }
    std::vector<DiskStep> steps;
};

// Setting aside never writes over a file already holding a name, and is one step: a power
// cut leaves the old name or the new one, never both.
TEST(KeepAsInterrupted, TakesTheNextFreeNameAndNeverReplaces) {
    TempFolder folder;
    const std::string prefix =
        folder.path().string() + static_cast<char>(std::filesystem::path::preferred_separator);
    const std::string first = prefix + "~dati interrupted 20240102-030405.txt";
    const std::string second = prefix + "~dati interrupted 20240102-030405 (2).txt";
    struct Row {
        std::string bytes;
        std::string expectedName;
    };
    const std::vector<Row> rows{{"one\r\n", first},
                                {"two\r\n", second},
                                {"three\r\n", prefix + "~dati interrupted 20240102-030405 (3).txt"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        WriteFile(folder / "~~dati.txt", row.bytes);
        std::error_code error;
        DiskSteps watcher;
        WatchDisk(&watcher);
        const std::optional<std::string> kept =
            KeepAsInterrupted((folder / "~~dati.txt").string(), prefix, "20240102-030405", error);
        WatchDisk(nullptr);
        ASSERT_TRUE(kept.has_value()) << error.message();
        EXPECT_EQ(watcher.steps, std::vector<DiskStep>{DiskStep::Rename});
        EXPECT_EQ(*kept, row.expectedName);
        EXPECT_EQ(ReadFile(*kept), row.bytes);
        EXPECT_FALSE(PathExists((folder / "~~dati.txt").string()));
    }
    EXPECT_EQ(ReadFile(first), "one\r\n");
    EXPECT_EQ(ReadFile(second), "two\r\n");

    // A missing source fails with its own reason, not as a taken name.
    std::error_code error;
    EXPECT_FALSE(KeepAsInterrupted((folder / "~~dati.txt").string(), prefix, "20240102-030405", error));
    EXPECT_TRUE(error);
    EXPECT_NE(error, std::errc::file_exists);
}

// Only something readable as a file counts: some systems open a folder for reading.
TEST(ProbeFile, AnswersOnlyForARegularFile) {
    TempFolder folder;
    WriteFile(folder / "file", "x");
    std::filesystem::create_directory(folder / "folder");
    std::error_code linkError;
    std::filesystem::create_symlink(folder / "file", folder / "link", linkError);
    struct Row {
        std::string path;
        Links links;
        bool expected;
    };
    std::vector<Row> rows{
        {folder.file("file"), Links::Refuse, true},
        {folder.file("folder"), Links::Follow, false},
        {folder.file("missing"), Links::Follow, false},
        {"", Links::Follow, false},
    };
    if (!linkError) {
        rows.push_back({folder.file("link"), Links::Follow, true});
        rows.push_back({folder.file("link"), Links::Refuse, false});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path + (row.links == Links::Refuse ? " (links refused)" : ""));
        EXPECT_EQ(ProbeFile(row.path, row.links), row.expected);
    }
}

// Only a reparse point that names another file is a link; a synced cloud file is a file. And
// two names are one file only when the system says so by a real id and a second link.
TEST(NoFollowFiles, WhatCountsAsALinkAndAsOneFile) {
    const std::vector<std::pair<std::uint32_t, bool>> tags{
        {0xA000000C, true},   // symbolic link
        {0xA0000003, true},   // junction, mount point
        {0x9000001A, false},  // cloud file (OneDrive), data on the device or not
        {0x80000013, false},  // deduplicated file
    };
    for (const auto& [tag, link] : tags) EXPECT_EQ(ReparseTagNamesAnotherFile(tag), link) << std::hex << tag;

    TempFolder folder;
    WriteFile(folder / "~dati.txt", "delivery");
    WriteFile(folder / "other.txt", "delivery");
    std::error_code made;
    std::filesystem::create_hard_link(folder / "~dati.txt", folder / "~~dati.txt", made);
    ASSERT_FALSE(made) << made.message();
    const std::vector<std::tuple<std::string, std::string, bool>> pairs{
        {"~dati.txt", "~~dati.txt", true},
        {"~dati.txt", "other.txt", false},
        {"~dati.txt", "missing.txt", false},
    };
    for (const auto& [first, second, same] : pairs)
        EXPECT_EQ(SameFile(folder.file(first), folder.file(second)), same) << first << " " << second;
}

// Whatever a hand-over call does, a link under the name is refused as a link, the file it
// points at keeps its bytes, and a dangling link's target is not created.
TEST(NoFollowFiles, ALinkUnderTheNameIsRefusedAndItsTargetUntouched) {
    TempFolder folder;
    WriteFile(folder / "precious.txt", "precious");
    std::error_code made;
    std::filesystem::create_symlink(folder / "precious.txt", folder / "~1~", made);
    std::filesystem::create_symlink(folder / "nowhere.txt", folder / "~dati.txt", made);
    if (made) GTEST_SKIP() << "this system does not let us make a symbolic link: " << made.message();
    const std::string prefix =
        folder.path().string() + static_cast<char>(std::filesystem::path::preferred_separator);

    using Call = std::function<bool(const std::string& path, std::error_code& error)>;
    const auto open = [](FileAccess access) -> Call {
        return [access](const std::string& path, std::error_code& error) {
            std::FILE* file = OpenRegularFile(path, access, Links::Refuse, error);
            if (file != nullptr) std::fclose(file);
            return file != nullptr;
        };
    };
    const std::vector<std::pair<const char*, Call>> calls{
        {"open for reading", open(FileAccess::Read)},
        {"create", open(FileAccess::Create)},
        {"append", open(FileAccess::Append)},
        {"size", [](const std::string& path,
                    std::error_code& error) { return RegularFileSize(path, error).has_value(); }},
        {"remove", RemoveFile},
        {"rename",
         [&](const std::string& path, std::error_code& error) {
             return RenameNoReplace(path, prefix + "renamed.txt", error);
         }},
        {"rename once taken over",
         [&](const std::string& path, std::error_code& error) {
             return TakenOverFile(path).renameNoReplace(prefix + "renamed.txt", error);
         }},
        {"keep as interrupted",
         [&](const std::string& path, std::error_code& error) {
             return KeepAsInterrupted(path, prefix, "20240102-030405", error).has_value();
         }},
    };
    for (const char* name : {"~1~", "~dati.txt"}) {
        for (const auto& [description, call] : calls) {
            SCOPED_TRACE(std::string(description) + " " + name);
            EXPECT_TRUE(IsLink(folder.file(name)));
            std::error_code error;
            EXPECT_FALSE(call(folder.file(name), error));
            EXPECT_EQ(error, std::errc::too_many_symbolic_link_levels) << error.message();
            EXPECT_TRUE(IsLink(folder.file(name))) << "the link stays where it is";
            EXPECT_EQ(ReadFile(folder / "precious.txt"), "precious");
            EXPECT_FALSE(PathExists(folder.file("nowhere.txt")));
            EXPECT_FALSE(PathExists(folder.file("renamed.txt")));
        }
    }
    EXPECT_FALSE(IsLink(folder.file("precious.txt")));
    EXPECT_FALSE(IsStrangersLink(folder.file("~1~"))) << "made by this very user";

    // The journal is neither written nor read through a link, even to a whole journal.
    RunJournal journal;
    journal.outputPath = folder.file("OUTPUT.TXT");
    journal.settings = WizardDefaults();
    const std::string journalPath = folder.file("~~dati.journal");
    ASSERT_TRUE(WriteJournal(folder.file("elsewhere.journal"), journal));
    std::filesystem::create_symlink(folder / "precious.txt", journalPath + ".new");
    EXPECT_TRUE(WriteJournal(journalPath, journal));
    EXPECT_EQ(ReadFile(folder / "precious.txt"), "precious");
    EXPECT_FALSE(IsLink(journalPath));
    EXPECT_TRUE(ReadJournal(journalPath) == journal);
    std::filesystem::remove(journalPath);
    std::filesystem::create_symlink(folder / "elsewhere.journal", journalPath);
    EXPECT_TRUE(ReadJournal(folder.file("elsewhere.journal")) == journal);
    EXPECT_FALSE(ReadJournal(journalPath).has_value());
}

// Create empties a file only once it proved to be a regular file, and the calls work on one.
TEST(NoFollowFiles, RegularFilesAreOpenedSizedAndRemoved) {
    TempFolder folder;
    WriteFile(folder / "~1~", "old marker");
    std::error_code error;
    std::FILE* marker = OpenRegularFile(folder.file("~1~"), FileAccess::Create, Links::Refuse, error);
    ASSERT_NE(marker, nullptr) << error.message();
    std::fclose(marker);
    EXPECT_EQ(ReadFile(folder / "~1~"), "");

    std::FILE* journal = OpenRegularFile(folder.file("journal"), FileAccess::Append, Links::Refuse, error);
    ASSERT_NE(journal, nullptr) << error.message();
    std::fputs("one\n", journal);
    std::fclose(journal);
    journal = OpenRegularFile(folder.file("journal"), FileAccess::Append, Links::Refuse, error);
    ASSERT_NE(journal, nullptr) << error.message();
    std::fputs("two\n", journal);
    std::fclose(journal);
    EXPECT_EQ(ReadFile(folder / "journal"), "one\ntwo\n");
    EXPECT_EQ(RegularFileSize(folder.file("journal"), error), std::optional<std::uintmax_t>(8));

    std::filesystem::create_directory(folder / "folder");
    EXPECT_EQ(OpenRegularFile(folder.file("folder"), FileAccess::Read, Links::Refuse, error), nullptr);
    EXPECT_EQ(error, std::errc::is_a_directory);
    EXPECT_FALSE(RegularFileSize(folder.file("folder"), error));

    EXPECT_TRUE(RemoveFile(folder.file("journal"), error)) << error.message();
    EXPECT_FALSE(PathExists(folder.file("journal")));
    EXPECT_FALSE(RemoveFile(folder.file("journal"), error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);

    // A delivery taken over is renamed only while its name still names the file flushed: one
    // put in its place meanwhile waits for a takeover of its own.
    WriteFile(folder / "~dati.txt", "delivered");
    TakenOverFile delivery(folder.file("~dati.txt"));
    std::uint64_t size = 0;
    EXPECT_TRUE(delivery.readSize(size, error));
    EXPECT_EQ(size, 9u);
    EXPECT_TRUE(delivery.makeOwnAndFlush());
    WriteFile(folder / "later.txt", "delivered later");
    std::filesystem::rename(folder / "later.txt", folder / "~dati.txt");
    EXPECT_FALSE(delivery.renameNoReplace(folder.file("~~dati.txt"), error));
    EXPECT_EQ(error, std::errc::resource_unavailable_try_again);
    TakenOverFile later(folder.file("~dati.txt"));
    EXPECT_TRUE(later.makeOwnAndFlush());
    EXPECT_TRUE(later.renameNoReplace(folder.file("~~dati.txt"), error)) << error.message();
    EXPECT_EQ(ReadFile(folder / "~~dati.txt"), "delivered later");
    EXPECT_FALSE(TakenOverFile(folder.file("~dati.txt")).readSize(size, error));
}

// The work file is the older delivery and comes first; a data file is offered only when no
// marker stands next to it, since the terminal side may still be writing it.
TEST(UnfinishedDelivery, WorkFileFirstThenADataFileWithoutMarker) {
    struct Row {
        const char* name;
        bool work, data, marker;
        const char* offered;  // nullptr: nothing
        std::optional<std::uint64_t> inOutput;
        // A journal of a run that had created this file and written nothing to it yet.
        const char* journalFor = nullptr;
        bool newFiles = false;
        bool journalFileIsLink = false;
        std::uint64_t repeatedLines = 0;  // left out by the journal's run: in the output already
    };
    const char* stamped = "OUTPUT_20261208-134212.TXT";
    const std::vector<Row> rows{
        {"nothing left", false, false, false, nullptr, std::nullopt},
        {"work file, no journal", true, false, false, "~~dati.txt", std::nullopt},
        {"work and data file", true, true, false, "~~dati.txt", std::nullopt},
        {"work file and a marker", true, false, true, "~~dati.txt", std::nullopt},
        {"data file", false, true, false, "~dati.txt", 0},
        {"data file next to a marker", false, true, true, nullptr, std::nullopt},
        {"marker only", false, false, true, nullptr, std::nullopt},
        {"journal for the output file", true, false, false, "~~dati.txt", 0, "OUTPUT.TXT"},
        {"journal for its stamped file", true, false, false, "~~dati.txt", 0, stamped, true},
        {"journal for a stamped file, one file for all", true, false, false, "~~dati.txt", std::nullopt,
         stamped},
        {"journal for another name", true, false, false, "~~dati.txt", std::nullopt,
         "OTHER_20261208-134212.TXT", true},
        {"journal for a stamped name that is a link", true, false, false, "~~dati.txt", std::nullopt, stamped,
         true, true},
        {"journal of a run that left its first line out as delivered before", true, false, false,
         "~~dati.txt", 1, "OUTPUT.TXT", false, false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        RunPaths paths{folder.file("OUTPUT.TXT"), folder.file("~1~"), folder.file("~dati.txt"),
                       folder.file("~~dati.txt")};
        if (row.work) WriteFile(paths.WorkPath, "1;1\r\n2;2\r\n");
        if (row.data) WriteFile(paths.DataPath, "3;3\r\n");
        if (row.marker) WriteFile(paths.MarkerPath, "");
        if (row.journalFor != nullptr) {
            const std::string begun = folder.file(row.journalFor);
            if (row.journalFileIsLink) {
                WriteFile(folder / "elsewhere.txt", "");
                std::error_code made;
                std::filesystem::create_symlink(folder / "elsewhere.txt", begun, made);
                if (made) continue;  // this system makes no symbolic links
            } else {
                WriteFile(begun, "");
            }
            RunJournal journal;
            journal.outputPath = begun;
            journal.outputCreated = true;
            journal.workFileSize = 10;
            journal.settings = WizardDefaults();
            journal.repeatedLines = row.repeatedLines;
            ASSERT_TRUE(WriteJournal(JournalPath(paths.WorkPath), journal));
        }
        const std::optional<UnfinishedDelivery> found = FindUnfinishedDelivery(paths, row.newFiles);
        ASSERT_EQ(found.has_value(), row.offered != nullptr);
        if (!found) continue;
        EXPECT_EQ(found->path, folder.file(row.offered));
        EXPECT_EQ(found->records, row.work ? 2u : 1u);
        EXPECT_EQ(found->bytes, row.work ? 10u : 5u);
        EXPECT_EQ(found->recordsInOutput(), row.inOutput);
        EXPECT_EQ(found->resumeOutputPath, row.inOutput && row.work ? folder.file(row.journalFor) : "");
    }
}

TEST(StampedOutputPath, StampGoesBeforeTheExtension) {
    struct Row {
        std::string path;
        int counter;
        std::string expected;
    };
    const std::vector<Row> rows{
        {"OUTPUT.TXT", 1, "OUTPUT_20261208-134212.TXT"},
        {"OUTPUT.TXT", 2, "OUTPUT_20261208-134212_2.TXT"},
        {"OUTPUT", 1, "OUTPUT_20261208-134212"},
        {"OUTPUT", 3, "OUTPUT_20261208-134212_3"},
        {"stock.take.csv", 1, "stock.take_20261208-134212.csv"},
        {".hidden", 1, ".hidden_20261208-134212"},
        {"out.d/OUTPUT", 1, "out.d/OUTPUT_20261208-134212"},
        {"/data/out.d/OUTPUT.TXT", 12, "/data/out.d/OUTPUT_20261208-134212_12.TXT"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(StampedOutputPath(row.path, "20261208-134212", row.counter), row.expected) << row.path;
        EXPECT_TRUE(IsStampedOutputPath(row.path, row.expected)) << row.expected;
    }
    // Names that only look alike belong to no run of this output file.
    const std::vector<std::pair<std::string, std::string>> strangers{
        {"OUTPUT.TXT", "OUTPUT.TXT"},
        {"OUTPUT.TXT", "OUTPUT_20261208-134212.CSV"},
        {"OUTPUT.TXT", "OUTPUT_20261208-134212_1.TXT"},
        {"OUTPUT.TXT", "OUTPUT_20261208-134212_02.TXT"},
        {"OUTPUT.TXT", "OUTPUT_20261208-134212_1000.TXT"},
        {"OUTPUT.TXT", "OUTPUT_2026120-8134212.TXT"},
        {"OUTPUT.TXT", "OUTPUT_2026120x-134212.TXT"},
        {"OUTPUT.TXT", "OUTPUT_20261208-134212"},
        {"OUTPUT.TXT", "OTHER_20261208-134212.TXT"},
        {"/data/OUTPUT.TXT", "/elsewhere/OUTPUT_20261208-134212.TXT"},
        {"OUTPUT", "OUTPUT_20261208-134212.TXT"},
        {"OUTPUT", "OUTPUT_"},
        {"", ""},
    };
    for (const auto& [path, candidate] : strangers) {
        EXPECT_FALSE(IsStampedOutputPath(path, candidate)) << path << " / " << candidate;
    }
    // A workbook's name gives its delivery's stamp back; the output file's own name gives none.
    EXPECT_EQ(WorkbookStamp("/data/OUTPUT.TXT", "/data/OUTPUT_20261208-134212_2.xlsx"), "20261208-134212");
    EXPECT_EQ(WorkbookStamp("OUTPUT", "OUTPUT_20261208-134212.xlsx"), "20261208-134212");
    EXPECT_EQ(WorkbookStamp("OUTPUT.TXT", "OUTPUT_20261208-134212.TXT"), std::nullopt);
}

// A taken stamped name is never written over: the next counter is used, and creating a new
// file refuses a name that appeared meanwhile.
TEST(StampedOutputPath, TakenNamesAreSkippedAndNeverReplaced) {
    TempFolder folder;
    const std::string output = (folder / "OUTPUT.TXT").string();
    WriteFile(folder / "OUTPUT_20261208-134212.TXT", "first\r\n");
    WriteFile(folder / "OUTPUT_20261208-134212_2.TXT", "second\r\n");
    const std::optional<std::string> free = FreeStampedOutputPath(output, "20261208-134212");
    ASSERT_TRUE(free.has_value());
    EXPECT_EQ(*free, (folder / "OUTPUT_20261208-134212_3.TXT").string());

    Settings settings = WizardDefaults();
    settings.FileHeaderMode = "2";
    settings.FileHeaderValue = "HEADER";
    EXPECT_EQ(CreateOutputFile((folder / "OUTPUT_20261208-134212_2.TXT").string(), settings, true),
              WriteStatus::Failed);
    EXPECT_EQ(ReadFile(folder / "OUTPUT_20261208-134212_2.TXT"), "second\r\n");
    EXPECT_EQ(CreateOutputFile(*free, settings, true), WriteStatus::Ok);
    EXPECT_EQ(ReadFile(*free), "HEADER\r\n");
    EXPECT_EQ(ReadFile(folder / "OUTPUT_20261208-134212.TXT"), "first\r\n");
}

}  // namespace
}  // namespace tallivo
