/*
 * Checks three pieces of the workbook writing: WorkbookSheetsWhole on a written workbook whose zip
 * is copied further into a file, WriteWorkbook's progress reports against the number of records,
 * and SheetTally fed a sheet's XML in pieces of every size. WriteFurtherOn and AddTo shift the
 * zip's stored offsets by the same gap, so the moved copy still points at its own entries, even
 * past 2 GB.
 */
#include "polling/core/workbook_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/record_layout.h"
#include "polling/core/sheet_tally.h"
#include "polling/core/workbook_writer.h"
#include "support/test_files.h"

namespace tallivo {
namespace {

using tallivo::testing::ReadFile;
using tallivo::testing::TempFolder;
using tallivo::testing::WriteFile;

// Reads the four little-endian bytes at `at`, adds gap cut to 32 bits and writes the sum back in
// the same order.
void AddTo(std::string& zip, std::size_t at, std::uint64_t gap) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(zip[at + i]);
    value += static_cast<std::uint32_t>(gap);
    for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>(value >> (8 * i));
}

// The zip `gap` bytes further on in its file (a hole before it), its offsets moved with it.
void WriteFurtherOn(const std::filesystem::path& path, std::string zip, std::uint64_t gap) {
    // Takes the end-of-central-directory record to be the last 22 bytes, i.e. an archive with no
    // comment; its field at 16 is the central directory's offset and its field at 10 the total
    // entry count.
    const std::size_t end = zip.size() - 22;
    const auto little = [&zip](std::size_t at, int bytes) {
        std::uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(zip[at + i]);
        return value;
    };
    std::size_t entry = little(end + 16, 4);
    // Each central directory entry is 46 fixed bytes holding its local header's offset at 42, and
    // the next entry follows after the name, extra and comment lengths stored at 28, 30 and 32.
    // With gap 0 the loop is skipped and the bytes go out unchanged, as the cut-short row needs.
    for (std::uint32_t i = 0; gap > 0 && i < little(end + 10, 2); ++i) {
        AddTo(zip, entry + 42, gap);
        entry += 46 + little(entry + 28, 2) + little(entry + 30, 2) + little(entry + 32, 2);
    }
    // The central directory moves with everything else, so its own offset gets the same gap.
    AddTo(zip, end + 16, gap);
    // Empties the file; resize_file then fills gap zero bytes ahead of the appended zip.
    std::ofstream(path, std::ios::binary).close();
    std::filesystem::resize_file(path, gap);
    std::ofstream(path, std::ios::binary | std::ios::app)
        .write(zip.data(), static_cast<std::streamsize>(zip.size()));
}

// The sheets are read back from the workbook itself: rows counted, each sheet closed.
TEST(WorkbookSheetsWhole, CountsEachSheetsRowsToItsEnd) {
    TempFolder folder;
    // Three work lines, the last holding only a code and a quantity.
    WriteFile(folder / "~~dati.txt", "1;2;a;b;01/01/2001;08:00\r\n3;4;a;b;01/01/2001;08:00\r\n1;5\r\n");
    WorkbookJob job;
    job.workPath = folder.file("~~dati.txt");
    job.workbookPath = folder.file("OUTPUT_20261208-091502.xlsx");
    job.layout = MakeRecordLayout(WizardDefaults()).layout;
    job.stamp = "20261208-091502";
    ASSERT_TRUE(WriteWorkbook(job).ok());
    const std::string zip = ReadFile(job.workbookPath);
    // Captions and 3 lines; captions and 2 barcodes; captions alone (no barcode is a GTIN).
    const std::vector<std::uint64_t> written{4, 3, 1};

    struct Row {
        const char* name;
        std::string bytes;
        std::uint64_t gap;  // where the zip begins in its file
        std::vector<std::uint64_t> rows;
        bool whole;
    };
    // The 2 GB row writes a file of more than 2^31 bytes, almost all of it the zero-filled hole
    // from resize_file.
    const std::vector<Row> rows{
        {"as written", zip, 0, written, true},
        {"a row more written than found", zip, 0, {5, 3, 1}, false},
        {"a sheet more written than found", zip, 0, {4, 3, 1, 1}, false},
        {"cut short", zip.substr(0, zip.size() - 1), 0, written, false},
        // Past 2 GB, where a long (32 bits on Windows) would no longer hold the offsets.
        {"beyond 2 GB in its file", zip, (std::uint64_t{1} << 31) + 4096, written, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path path = folder / "check.xlsx";
        WriteFurtherOn(path, row.bytes, row.gap);
        EXPECT_EQ(WorkbookSheetsWhole(path.string(), row.rows), row.whole);
    }
}

// The progress comes at each hundredth of the records, never at each row, up to all of them.
TEST(WriteWorkbook, TellsItsProgressAtEachHundredthOfTheRecords) {
    struct Row {
        std::uint64_t lines;
        std::uint64_t recordsInAll;
        std::size_t told;
    };
    // Each row gives lines, recordsInAll and the reports expected: 1000 and 250 records both give
    // 100 reports, 3 records give one each, and recordsInAll 0 gives none although five lines are
    // written.
    const std::vector<Row> rows{{1000, 1000, 100}, {250, 250, 100}, {3, 3, 3}, {5, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.lines) + " lines");
        TempFolder folder;
        std::string lines;
        for (std::uint64_t line = 0; line < row.lines; ++line) lines += std::to_string(line) + ";1\r\n";
        WriteFile(folder / "~~dati.txt", lines);
        WorkbookJob job;
        job.workPath = folder.file("~~dati.txt");
        job.workbookPath = folder.file("OUTPUT_20261208-091502.xlsx");
        job.layout = MakeRecordLayout(WizardDefaults()).layout;
        job.stamp = "20261208-091502";
        job.recordsInAll = row.recordsInAll;
        std::vector<std::uint64_t> told;
        job.progress = [&told, &row](std::uint64_t written, std::uint64_t inAll) {
            EXPECT_EQ(inAll, row.recordsInAll);
            told.push_back(written);
        };
        ASSERT_TRUE(WriteWorkbook(job).ok());
        EXPECT_EQ(told.size(), row.told);
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        // When any report comes, the last one equals the number of lines, so the final report
        // reaches all records.
        EXPECT_EQ(told.empty() ? 0 : told.back(), row.told == 0 ? 0 : row.lines);
    }
}

// A sheet's XML comes in pieces of any size: a row's end or the sheet's end split between
// pieces counts all the same.
TEST(SheetTally, CountsRowsAcrossPiecesOfAnySize) {
    struct Row {
        const char* name;
        std::string xml;
        std::uint64_t rows;
        bool ended;
    };
    // rows counts each "</row>"; ended is true only when "</worksheet>" closes the input, so
    // trailing text or a cut end leaves it false.
    const std::vector<Row> rows{
        {"whole", "<sheetData><row r=\"1\"><c/></row><row r=\"2\"></row></sheetData></worksheet>", 2, true},
        {"rows back to back", "</row></row></row></worksheet>", 3, true},
        {"cut short", "<row r=\"1\"></row></sheetData></workshe", 1, false},
        {"an end that is not the last", "</worksheet></row>", 1, false},
        {"nothing", "", 0, false},
    };
    for (const Row& row : rows) {
        // Piece sizes run to one past the length, so the last pass hands over the whole XML in one
        // call; for the empty XML take is never called.
        for (std::size_t piece = 1; piece <= row.xml.size() + 1; ++piece) {
            SCOPED_TRACE(std::string(row.name) + " in pieces of " + std::to_string(piece));
            SheetTally tally;
            const auto* bytes = reinterpret_cast<const unsigned char*>(row.xml.data());
            for (std::size_t at = 0; at < row.xml.size(); at += piece)
                tally.take(bytes + at, std::min(piece, row.xml.size() - at));
            EXPECT_EQ(tally.rows(), row.rows);
            EXPECT_EQ(tally.ended(), row.ended);
            // bytes() must total the input however it was split.
            EXPECT_EQ(tally.bytes(), row.xml.size());
        }
    }
}

}  // namespace
}  // namespace tallivo
