/*
 * Checks that a run journal survives being written and read back, and that an interrupted run's
 * resume point is found only when the output holds exactly what the run wrote. The first test
 * formats a RunJournal, damages its bytes in table-driven ways and expects ParseJournal to accept
 * only the untouched bytes. It then goes through WriteJournal, ReadJournal and JournalPath on
 * disk. The second test builds a work file and an output file in a temporary folder for each row
 * and calls FindResumePoint. Where a point is found, it calls CutToResumePoint and checks how many
 * bytes remain.
 */
#include "polling/core/resume_point.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/config_file.h"
#include "polling/core/disk.h"
#include "polling/core/run_journal.h"
#include "support/test_files.h"

namespace tallivo {
namespace {

using tallivo::testing::ReadFile;
using tallivo::testing::TempFolder;
using tallivo::testing::WriteFile;

// The settings an interrupted run used: a header, a terminator and a message, so that every
// kind of line it writes can be caught part way.
Settings JournalSettings() {
    Settings settings;
    // kSettingFields holds pointers to members, so every field is set to "0" first and only the
    // fields assigned below differ from it.
    for (const SettingField& field : kSettingFields) settings.*field.member = "0";
    settings.OutputFileName = "OUTPUT.TXT";
    settings.FileHeaderMode = "2";
    settings.FileHeaderValue = "HEAD";
    settings.RecordHeaderChar = "NONE";
    settings.BarcodeSeparator = settings.QuantitySeparator = settings.DateSeparator = "124";
    settings.RecordTerminator = "NONE";
    settings.FileTerminatorMode = "1";
    settings.FileTerminatorValue = "26";
    settings.EndOfFileMessageOn = "1";
    settings.EndOfFileMessage = "<EOT>";
    settings.ExistingFilePolicy = "2";
    settings.BarcodeLength = settings.QuantityLength = "VARIABLE";
    settings.BarcodeFiller = settings.QuantityFiller = "NONE";
    settings.BarcodeJustify = settings.QuantityJustify = "N";
    // The comma and space in the folder exercise quoting in the configuration format the journal
    // embeds.
    settings.OutputFolder = "C:\\inventory, 2024";
    return settings;
}

// A journal read back is the journal written; one that was cut short, run on, hand-edited
// or holds settings that no longer read is no journal at all.
TEST(RunJournal, ReadsBackOnlyAWholeJournal) {
    RunJournal journal;
    // A comma and a CR LF inside the path mean the parser cannot find the path's end by line
    // breaks; the row "path length one less" shows that a stored length decides it.
    journal.outputPath = "C:\\inventory, 2024\\OUTPUT.TXT\r\nsecond line";
    // This value is larger than 2^32 (4294967296), so a 32-bit run start would not read back
    // equal.
    journal.runStart = 123456789012ULL;
    journal.outputCreated = false;
    journal.workFileSize = 42;
    journal.settings = JournalSettings();
    // FormatJournal gives nothing when the settings cannot be formatted, as the quote case near
    // the end shows.
    const std::optional<std::string> bytes = FormatJournal(journal);
    ASSERT_TRUE(bytes.has_value());
    const std::string settingsBytes = FormatConfiguration(journal.settings).bytes;
    // The test relies on the formatted settings being the journal's tail, so their offset is the
    // total size minus their size.
    const std::size_t settingsAt = bytes->size() - settingsBytes.size();

    struct Row {
        const char* name;
        std::function<std::string(std::string)> damage;
        bool reads;
    };
    // If the marker is missing, the row gets a placeholder string instead of the real bytes.
    const auto replaceFirst = [](std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        return at == std::string::npos ? std::string("<not found>") : text.replace(at, from.size(), to);
    };
    // Each row damages a fresh copy of the bytes. The marker "12 0 42" is the end of run start
    // 123456789012, outputCreated as 0 and work file size 42, which gives the field order. "a
    // setting edited by hand" still reads because <EOT> to <EOF> keeps the settings well formed.
    // Dropping the quoted value or unquoting HEAD does not read.
    const std::vector<Row> rows{
        {"whole", [](std::string b) { return b; }, true},
        {"cut short by one byte", [](std::string b) { return b.substr(0, b.size() - 1); }, false},
        {"cut short in the path", [](std::string b) { return b.substr(0, 40); }, false},
        {"empty", [](std::string) { return std::string(); }, false},
        {"one byte more", [](std::string b) { return b + "\n"; }, false},
        {"another first line", [&](std::string b) { return replaceFirst(b, "JOURNAL 1", "JOURNAL 2"); },
         false},
        {"run start negative", [&](std::string b) { return replaceFirst(b, "123456789012 ", "-1 "); }, false},
        {"created neither 0 nor 1", [&](std::string b) { return replaceFirst(b, "12 0 42", "12 2 42"); },
         false},
        {"work file size missing", [&](std::string b) { return replaceFirst(b, "12 0 42 ", "12 0 "); },
         false},
        {"path length one less",
         [&](std::string b) {
             // The path's byte count follows the work file size, so lowering it by one leaves one
             // stray byte of path where the parser expects the next field.
             const std::string size = std::to_string(journal.outputPath.size());
             return replaceFirst(b, " 42 " + size + " ",
                                 " 42 " + std::to_string(journal.outputPath.size() - 1) + " ");
         },
         false},
        {"a setting edited by hand", [&](std::string b) { return replaceFirst(b, "<EOT>", "<EOF>"); }, true},
        {"a value taken out of the settings",
         [&](std::string b) { return replaceFirst(b, "\"<EOT>\"", std::string()); }, false},
        {"settings that no longer read",
         [&](std::string b) { return b.substr(0, settingsAt) + std::string(settingsBytes.size(), ','); },
         false},
        {"settings stored another way", [&](std::string b) { return replaceFirst(b, "\"HEAD\"", "HEAD  "); },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<RunJournal> read = ParseJournal(row.damage(*bytes));
        EXPECT_EQ(read.has_value(), row.reads);
        // Only the untouched row is compared field by field; the hand-edited one reads but holds
        // different settings.
        if (read && std::string(row.name) == "whole") {
            EXPECT_TRUE(*read == journal);
        }
    }

    // Written and read through the file system; a failed write leaves no journal behind.
    TempFolder folder;
    // The ".txt" of the work file's name becomes ".journal", so "~~dati.txt" maps to
    // "~~dati.journal".
    const std::string path = JournalPath(folder.file("~~dati.txt"));
    EXPECT_EQ(path, folder.file("~~dati.journal"));
    ASSERT_TRUE(WriteJournal(path, journal));
    EXPECT_TRUE(ReadJournal(path) == journal);
    // A successful write leaves no ".new" file beside the journal.
    EXPECT_FALSE(PathExists(path + ".new"));
    RunJournal complete = journal;
    complete.complete = true;
    // Writing again replaces the earlier journal at the same path.
    ASSERT_TRUE(WriteJournal(path, complete));
    EXPECT_TRUE(ReadJournal(path) == complete) << "marked as converted in full, and told apart";
    // A workbook's name, when the run makes one, is read back; its line cut short is no journal.
    RunJournal withWorkbook = journal;
    withWorkbook.workbookPath = "C:\\inventory, 2024\\OUTPUT_20261208-091502.xlsx";
    const std::optional<std::string> workbookBytes = FormatJournal(withWorkbook);
    ASSERT_TRUE(workbookBytes.has_value());
    EXPECT_TRUE(ParseJournal(*workbookBytes) == withWorkbook);
    std::string cut = *workbookBytes;
    // Taking one byte out of the workbook name makes the whole journal unreadable.
    cut.erase(cut.find(".xlsx"), 1);
    EXPECT_FALSE(ParseJournal(cut).has_value());
    // Lines a repeat left out, with a workbook or without; a journal without them reads as 0.
    for (RunJournal repeated : {journal, withWorkbook}) {
        // The count appears as " R1234". Writing " R0" or " R-1" explicitly is rejected, so the
        // field is present only for a positive count, and its absence means 0.
        repeated.repeatedLines = 1234;
        const std::optional<std::string> repeatedBytes = FormatJournal(repeated);
        ASSERT_TRUE(repeatedBytes.has_value());
        EXPECT_TRUE(ParseJournal(*repeatedBytes) == repeated);
        std::string zero = *repeatedBytes;
        EXPECT_FALSE(ParseJournal(zero.replace(zero.find(" R1234"), 6, " R0")).has_value());
        std::string sign = *repeatedBytes;
        EXPECT_FALSE(ParseJournal(sign.replace(sign.find(" R1234"), 6, " R-1")).has_value());
    }
    // The delivery's id, after the repeated lines or alone; only 16 hexadecimal digits are one.
    for (RunJournal identified : {journal, withWorkbook}) {
        // With a workbook the id follows a repeated-lines count of 7; without one the count is 0,
        // so the id stands alone.
        identified.repeatedLines = identified.workbookPath.empty() ? 0 : 7;
        identified.deliveryId = "0123456789abcdef";
        const std::optional<std::string> identifiedBytes = FormatJournal(identified);
        ASSERT_TRUE(identifiedBytes.has_value());
        EXPECT_TRUE(ParseJournal(*identifiedBytes) == identified);
        std::string shortId = *identifiedBytes;
        // Erasing the 'a' leaves 15 hexadecimal digits, which is not an id.
        EXPECT_FALSE(ParseJournal(shortId.erase(shortId.find("abcdef"), 1)).has_value());
    }
    RunJournal refused = journal;
    // A quote cannot be formatted, so the write is refused.
    refused.settings.EndOfFileMessage = "say \"hi\"";  // the configuration format has no quote
    EXPECT_FALSE(WriteJournal(path, refused));
    // The refused write also leaves nothing at the path, although a journal was written there
    // above.
    EXPECT_FALSE(PathExists(path));
    // An empty work file path gives an empty journal path.
    EXPECT_EQ(JournalPath(""), "");
}

// How far an interrupted run got, read from the output against the work file formatted
// again with the journal's settings. Anything that is not exactly the run's own bytes
// (with at most its last line cut short) gives no resume point. A line another program appends
// after the output was read (while the question waits) is never cut off with the line cut short.
TEST(ResumePoint, FoundOnlyWhereTheOutputHoldsWhatTheRunWrote) {
    // The third line has no separator, so records[2] passes it through unchanged. The other two
    // lines keep their first two fields and the date and time, and drop "A;B".
    const std::string data = "111;1;A;B;01/01/2001;01:01\r\n222;2;A;B;02/02/2002;02:02\r\nno separator\r\n";
    const std::string header = "HEAD\r\n";
    const std::vector<std::string> records{"111|1|01/01/2001|01:01\r\n", "222|2|02/02/2002|02:02\r\n",
                                           "no separator\r\n"};
    const std::string terminator = "\x1a\r\n";
    const std::string message = "<EOT>\r\n";
    const std::string allRecords = records[0] + records[1] + records[2];
    // Stands for output already present before an appending run; such rows start the run at its
    // size.
    const std::string old = "an earlier run's line\r\n";

    // keep is the expected outputSizeToKeep. headerToWrite says the header is still missing.
    // records and trailerLines count whole records and whole terminator or message lines already
    // written.
    struct Row {
        const char* name;
        bool created;
        std::optional<std::string> output;  // nothing: no output file
        std::optional<std::uint64_t> keep;  // nothing: no resume point
        bool headerToWrite = false;
        std::uint64_t records = 0;
        std::size_t trailerLines = 0;
        std::function<void(RunJournal&)> change = {};
        const char* appendedSince = nullptr;  // by another program, once the point was found
    };
    // For "created, a record cut short", keep is the 6 bytes of the header plus the 24 bytes of
    // records[0], so 30, and the partial "222|2|" is dropped. NUL bytes after whole content are
    // tolerated and fall outside the kept size; NUL bytes followed by more records give no point.
    // A separator of "0" makes the record itself hold a NUL byte, and keep stays header.size() +
    // 24.
    const std::vector<Row> rows{
        {"created, no output file yet", true, std::nullopt, 0, true},
        {"created, emptied", true, "", 0, true},
        {"created, header cut short", true, "HE", 0, true},
        {"created, header only", true, header, header.size()},
        {"created, a record cut short", true, header + records[0] + "222|2|",
         header.size() + records[0].size(), false, 1},
        {"created, all records", true, header + allRecords, header.size() + allRecords.size(), false, 3},
        {"created, a record cut short, then another program's line", true, header + records[0] + "222|2|",
         header.size() + records[0].size(), false, 1, 0, nullptr, "OTHER\r\n"},
        {"created, all records, then another program's line", true, header + allRecords,
         header.size() + allRecords.size(), false, 3, 0, nullptr, "OTHER\r\n"},
        {"created, terminator cut short", true, header + allRecords + "\x1a",
         header.size() + allRecords.size(), false, 3},
        {"created, everything", true, header + allRecords + terminator + message,
         header.size() + allRecords.size() + terminator.size() + message.size(), false, 3, 2},
        {"created, NUL bytes after a record", true, header + records[0] + std::string(30, '\0'),
         header.size() + records[0].size(), false, 1},
        {"created, a record cut short, then NUL bytes", true,
         header + records[0] + "222|2|" + std::string(9, '\0'), header.size() + records[0].size(), false, 1},
        {"created, NUL bytes after everything", true, header + allRecords + terminator + message + '\0',
         header.size() + allRecords.size() + terminator.size() + message.size(), false, 3, 2},
        {"created, NUL bytes before more records", true, header + std::string(5, '\0') + records[1],
         std::nullopt},
        {"appended, nothing but NUL bytes", false, old + std::string(40, '\0'), old.size()},
        {"a NUL byte of the record itself, then NUL bytes", true,
         header + "111" + '\0' + "1|01/01/2001|01:01\r\n222" + std::string(8, '\0'), header.size() + 24,
         false, 1, 0, [](RunJournal& j) { j.settings.BarcodeSeparator = "0"; }},
        {"created, something after everything", true, header + allRecords + terminator + message + "x",
         std::nullopt},
        {"created, a record edited", true, header + records[0] + "222|3|02/02/2002|02:02\r\n", std::nullopt},
        {"created, a record left out", true, header + records[1], std::nullopt},
        {"created, over an older file never emptied", true, old, std::nullopt},
        {"appended, nothing yet", false, old, old.size()},
        {"appended, two records", false, old + records[0] + records[1],
         old.size() + records[0].size() + records[1].size(), false, 2},
        {"appended, a header where none belongs", false, old + header + records[0], std::nullopt},
        {"appended, the older part shortened", false, old.substr(1), std::nullopt},
        {"appended, the output gone", false, std::nullopt, std::nullopt},
        {"another work file", true, header, std::nullopt, false, 0, 0,
         [](RunJournal& j) { j.workFileSize += 1; }},
        {"settings with a code outside 0-255", true, header, std::nullopt, false, 0, 0,
         [](RunJournal& j) { j.settings.BarcodeSeparator = "300"; }},
        {"another layout than the one written", true, header + records[0], std::nullopt, false, 0, 0,
         [](RunJournal& j) { j.settings.BarcodeSeparator = "59"; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        const std::string work = folder.file("~~dati.txt");
        const std::string output = folder.file("OUTPUT.TXT");
        WriteFile(work, data);
        if (row.output) WriteFile(output, *row.output);
        RunJournal journal;
        journal.outputPath = output;
        journal.outputCreated = row.created;
        // Where the run began in the output: 0 when it created the file, otherwise the end of the
        // older content.
        journal.runStart = row.created ? 0 : old.size();
        journal.workFileSize = data.size();
        journal.settings = JournalSettings();
        // Rows that change the journal do so after the defaults, so only the changed field
        // differs.
        if (row.change) row.change(journal);

        // The point is found from the output as it stands, against the work file formatted again
        // with the journal's settings.
        const std::optional<ResumePoint> point = FindResumePoint(journal, work);
        ASSERT_EQ(point.has_value(), row.keep.has_value());
        if (!point) {
            if (row.output) {
                // When no point is found, the output must be left byte for byte as it was.
                EXPECT_EQ(ReadFile(output), *row.output) << "only read, never changed";
            }
            continue;
        }
        EXPECT_EQ(point->outputSizeToKeep, *row.keep);
        EXPECT_EQ(point->headerToWrite, row.headerToWrite);
        EXPECT_EQ(point->recordsWritten, row.records);
        EXPECT_EQ(point->trailerLinesWritten, row.trailerLines);
        // The point carries the journal's settings so the resumed run formats as the interrupted
        // one did.
        EXPECT_TRUE(point->settings == journal.settings);

        // Only a line cut short goes, and only while nothing follows it.
        if (row.appendedSince) {
            // Another program's line now follows what was read when the point was found.
            WriteFile(output, *row.output + row.appendedSince);
            // There is a line cut short only when the output is longer than the size to keep.
            const bool cutShort = row.output->size() > *row.keep;
            // Cutting would also remove the appended line, so it fails and the file stays as it
            // is. With nothing cut short there is nothing to cut, so it reports Ok.
            EXPECT_EQ(CutToResumePoint(output, *point), cutShort ? WriteStatus::Failed : WriteStatus::Ok);
            EXPECT_EQ(ReadFile(output), *row.output + row.appendedSince);
            continue;
        }
        // Also succeeds when no output file exists, as in the first row, whose size to keep is 0.
        EXPECT_EQ(CutToResumePoint(output, *point), WriteStatus::Ok);
        if (row.output) {
            // The output ends exactly at the size to keep, with the cut-short line or trailing NUL
            // bytes gone.
            EXPECT_EQ(ReadFile(output), row.output->substr(0, *row.keep));
        }
    }
}

}  // namespace
}  // namespace tallivo
