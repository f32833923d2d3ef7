/*
 * Tests the reading of an article list from a workbook file and, through ReadListFile, from text
 * as well. WriteZip builds a workbook package entry by entry. Workbook supplies those entries,
 * with the list sheet's rows and the shared strings swapped in for each case, while one test
 * writes a real workbook through libxlsxwriter instead. Each case checks the ListFault given, the
 * rows of cell text and the sheet row numbers they came from. For previews, it also checks whether
 * more rows follow.
 */
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <xlsxwriter.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/list_cells.h"
#include "support/test_files.h"

namespace tallivo {
namespace {

using tallivo::testing::TempFolder;
using tallivo::testing::WriteFile;
using Rows = std::vector<std::vector<std::string>>;
using Entries = std::vector<std::pair<std::string, std::string>>;

// Creates the archive fresh and deflates each entry at the fastest level, with Zip64 turned on by
// the last argument. A failing ASSERT returns only from this helper, so the caller goes on and its
// reading checks fail as well.
void WriteZip(const std::filesystem::path& path, const Entries& entries) {
    zipFile zip = zipOpen64(path.string().c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, bytes] : entries) {
        ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                        Z_DEFLATED, Z_BEST_SPEED, 1),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Two sheets, the first named in workbook.xml stored second in the zip, with an absolute target:
// the list is the sheet the workbook opens on, found as a spreadsheet finds it.
Entries Workbook(const std::string& sheetData, const std::string& shared) {
    const std::string sheet =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    // The list sheet has rId2, and its target is absolute, so it resolves from the package root
    // rather than next to workbook.xml. The relationship attribute carries the prefix rel. sheet1
    // holds a 9 that would appear in the rows if the wrong sheet were read.
    Entries entries{
        {"xl/workbook.xml",
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:rel=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
         "<sheet name=\"List\" sheetId=\"2\" rel:id=\"rId2\"/><sheet name=\"Other\" sheetId=\"1\" "
         "rel:id=\"rId1\"/>"
         "</sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"x/worksheet\" Target=\"/xl/worksheets/sheet2.xml\"/>"
         "<Relationship Id=\"rId3\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         sheet + "<sheetData><row r=\"1\"><c r=\"A1\"><v>9</v></c></row></sheetData>"},
        {"xl/worksheets/sheet2.xml", sheet + "<sheetData>" + sheetData + "</sheetData></worksheet>"},
        {"xl/sharedStrings.xml",
         "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + shared + "</sst>"},
    };
    return entries;
}

// A workbook as a spreadsheet program writes it: the barcode a number, the second sheet left out.
TEST(ReadXlsxList, ReadsTheFirstSheetOfAWrittenWorkbook) {
    TempFolder folder;
    const std::filesystem::path written = folder / "list.xlsx";
    // The reading opens a name in any script; the library is given a plain one.
    const std::filesystem::path path = folder.path() / u8"Артикулы.xlsx";
    // libxlsxwriter counts rows and columns from zero, so (1, 0) is cell A2, and the expected
    // lines come out as 1, 2 and 4.
    lxw_workbook* book = workbook_new(written.string().c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "List");
    worksheet_write_string(sheet, 0, 0, "Barcode", nullptr);
    worksheet_write_string(sheet, 0, 2, "Expected", nullptr);
    // The barcode is stored as a number, yet its reading must keep all 13 digits.
    worksheet_write_number(sheet, 1, 0, 4006381333931, nullptr);
    worksheet_write_number(sheet, 1, 2, 12.5, nullptr);
    worksheet_write_string(sheet, 3, 0, "Größe", nullptr);
    // Row index 2 is never written and is left out. The false boolean reads as FALSE, and this row
    // is not padded out to three cells.
    worksheet_write_boolean(sheet, 3, 1, 0, nullptr);
    worksheet_write_string(workbook_add_worksheet(book, "Other"), 0, 0, "not read", nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    std::filesystem::rename(written, path);

    const ListReading reading = ReadXlsxList(path);
    EXPECT_EQ(reading.fault, ListFault::None);
    // Column B, never written, reads as an empty string between A and C.
    EXPECT_EQ(reading.cells.rows,
              (Rows{{"Barcode", "", "Expected"}, {"4006381333931", "", "12.5"}, {"Größe", "FALSE"}}));
    EXPECT_EQ(reading.cells.lines, (std::vector<std::uint64_t>{1, 2, 4}));
}

TEST(ReadXlsxList, ReadsCellsByTheirKindAndPlace) {
    // This is one character past kListLineLimit, for the two over-limit cases.
    const std::string tooLong(kListLineLimit + 1, 'x');
    struct Row {
        const char* name;
        std::string sheetData;
        std::string shared;
        ListFault fault;
        Rows rows;
        std::vector<std::uint64_t> lines;
    };
    // Shared strings are indexed from zero, so 1 is Art.-Nr., and a rich string joins its runs and
    // drops the phonetic part. Numbers come back as 1.0E+2 to 100, -0 to 0 and 1E+20 to all 21
    // digits. A row or cell without r takes the next position, and row 5, whose only cell holds
    // nothing, is dropped. Each faulty case gives no rows at all.
    const std::vector<Row> rows{
        {"shared strings, a phonetic guide left out",
         "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>0</v></c></row>",
         "<si><t>Art.-Nr.</t></si><si><r><t>Bar</t></r><r><t>code</t></r><rPh><t>ba</t></rPh></si>",
         ListFault::None,
         {{"Barcode", "Art.-Nr."}},
         {1}},
        {"inline strings",
         "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> 0123 </t></is></c></row>",
         "",
         ListFault::None,
         {{" 0123 "}},
         {2}},
        {"numbers in their shortest decimal form",
         "<row><c><v>4006381333931</v></c><c><v>1.0E+2</v></c><c><v>0.1</v></c><c><v>-0</v></c><c><v>1E+20</"
         "v></c></row>",
         "",
         ListFault::None,
         {{"4006381333931", "100", "0.1", "0", "100000000000000000000"}},
         {1}},
        {"gaps between cells and rows, empty rows left out",
         "<row r=\"3\"><c r=\"C3\"><v>7</v></c></row><row r=\"5\"><c r=\"A5\" s=\"1\"/></row>"
         "<row r=\"7\"><c r=\"A7\" t=\"b\"><v>1</v></c><c r=\"B7\" t=\"e\"><v>#N/A</v></c></row>",
         "",
         ListFault::None,
         {{"", "", "7"}, {"TRUE", "#N/A"}},
         {3, 7}},
        {"no rows", "", "", ListFault::Empty, {}, {}},
        {"XML broken off", "<row r=\"1\"><c r=\"A1\"><v>1</v></c>", "", ListFault::Damaged, {}, {}},
        {"a shared string that is not there",
         "<row><c t=\"s\"><v>2</v></c></row>",
         "<si><t>a</t></si>",
         ListFault::Damaged,
         {},
         {}},
        {"a column past the last", "<row><c r=\"XFE1\"><v>1</v></c></row>", "", ListFault::Damaged, {}, {}},
        {"an inline string over the limit",
         "<row><c t=\"inlineStr\"><is><t>" + tooLong + "</t></is></c></row>",
         "",
         ListFault::LineTooLong,
         {},
         {}},
        {"a shared string over the limit",
         "<row><c t=\"s\"><v>0</v></c></row>",
         "<si><t>" + tooLong + "</t></si>",
         ListFault::LineTooLong,
         {},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        WriteZip(folder / "list.xlsx", Workbook(row.sheetData, row.shared));
        const ListReading reading = ReadXlsxList(folder / "list.xlsx");
        // XFE lies one column past XFD, the last column a worksheet may have, and it counts as
        // damage just as broken XML does.
        EXPECT_EQ(reading.fault, row.fault);
        EXPECT_EQ(reading.cells.rows, row.rows);
        EXPECT_EQ(reading.cells.lines, row.lines);
    }
}

TEST(ReadXlsxList, TellsWhyAFileGaveNoList) {
    // This intact package is used only by the cut-short case.
    const Entries whole = Workbook("<row><c><v>1</v></c></row>", "");
    struct Row {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        ListFault fault;
    };
    const std::vector<Row> rows{
        {"no file", [](const std::filesystem::path&) {}, ListFault::Missing},
        {"a folder", [](const std::filesystem::path& path) { std::filesystem::create_directory(path); },
         ListFault::Unreadable},
        {"no zip", [](const std::filesystem::path& path) { WriteFile(path, "Barcode;Expected\r\n"); },
         ListFault::Damaged},
        {"a zip cut short",
         [&whole](const std::filesystem::path& path) {
             WriteZip(path, whole);
             // Cutting off the last 30 bytes removes the end record from which a zip's entries are
             // found.
             std::filesystem::resize_file(path, std::filesystem::file_size(path) - 30);
         },
         ListFault::Damaged},
        {"a zip with no workbook",
         [](const std::filesystem::path& path) {
             WriteZip(path, {{"a.txt", "a"}});
         },
         ListFault::Damaged},
        // A sheet that inflates past any list: the reading stops rather than take it all.
        {"a zip bomb",
         [](const std::filesystem::path& path) {
             zipFile zip = zipOpen64(path.string().c_str(), APPEND_STATUS_CREATE);
             ASSERT_EQ(zipOpenNewFileInZip64(zip, "xl/workbook.xml", nullptr, nullptr, 0, nullptr, 0, nullptr,
                                             Z_DEFLATED, Z_BEST_SPEED, 1),
                       ZIP_OK);
             zipWriteInFileInZip(zip, "<workbook>", 10);
             // Spaces of 1 MiB written 1100 times inflate to about 1100 MiB while deflating to
             // very little. Only the first call's result is checked.
             const std::string spaces(1 << 20, ' ');
             for (int megabyte = 0; megabyte < 1100; ++megabyte)
                 zipWriteInFileInZip(zip, spaces.data(), static_cast<unsigned>(spaces.size()));
             zipCloseFileInZip(zip);
             zipClose(zip, nullptr);
         },
         ListFault::TooLarge},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        row.make(folder / "list.xlsx");
        EXPECT_EQ(ReadXlsxList(folder / "list.xlsx").fault, row.fault);
    }
}

// A preview reads the list's start only, of text as of a workbook, and says when more follows.
TEST(ReadListFile, APreviewReadsTheStartOnly) {
    // Three rows with one numeric cell each serve the workbook previews.
    const std::string threeRows =
        "<row><c><v>1</v></c></row><row><c><v>2</v></c></row><row><c><v>3</v></c></row>";
    // UTF-8 whose characters the bytes read would split but for the cut at a line's end.
    std::string utf8 = "Caf\xC3\xA9\n";
    while (utf8.size() < 5 * kListLineLimit) utf8 += "\xC3\xA9\xC3\xA9\n";
    struct Row {
        const char* name;
        std::string file;
        std::function<void(const std::filesystem::path&)> make;
        std::size_t limit;
        ListFault fault;
        Rows rows;
        bool more;
    };
    // limit counts rows, not lines. The empty line in A\n1\n\n2\n3\n is skipped, so three rows end
    // at 2, and the row 3 left over sets more. Where the limit equals the rows present, more is
    // false. The UTF-8 file runs past five line limits, yet only two whole lines come back. A
    // first line four limits long with no line end gives LineTooLong, no rows and no more.
    const std::vector<Row> rows{
        {"text with more rows",
         "list.csv",
         [](const auto& path) { WriteFile(path, "A\n1\n\n2\n3\n"); },
         3,
         ListFault::None,
         {{"A"}, {"1"}, {"2"}},
         true},
        {"text with no more rows",
         "list.csv",
         [](const auto& path) { WriteFile(path, "A\n1\n2\n"); },
         3,
         ListFault::None,
         {{"A"}, {"1"}, {"2"}},
         false},
        {"UTF-8 of more than is read",
         "list.txt",
         [&utf8](const auto& path) { WriteFile(path, utf8); },
         2,
         ListFault::None,
         {{"Caf\xC3\xA9"}, {"\xC3\xA9\xC3\xA9"}},
         true},
        {"a first line longer than all that is read",
         "list.csv",
         [](const auto& path) { WriteFile(path, std::string(4 * kListLineLimit, 'x')); },
         1,
         ListFault::LineTooLong,
         {},
         false},
        {"a workbook with more rows",
         "list.xlsx",
         [&threeRows](const auto& path) { WriteZip(path, Workbook(threeRows, "")); },
         2,
         ListFault::None,
         {{"1"}, {"2"}},
         true},
        {"a workbook with no more rows",
         "list.xlsx",
         [&threeRows](const auto& path) { WriteZip(path, Workbook(threeRows, "")); },
         3,
         ListFault::None,
         {{"1"}, {"2"}, {"3"}},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        row.make(folder / row.file);
        // The same call previews text and workbook files alike, given each case's row limit.
        const ListReading reading = ReadListFile(folder / row.file, row.limit);
        EXPECT_EQ(reading.fault, row.fault);
        EXPECT_EQ(reading.cells.rows, row.rows);
        EXPECT_EQ(reading.more, row.more);
    }
}

}  // namespace
}  // namespace tallivo
