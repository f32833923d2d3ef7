/*
 * Checks the record text layout from settings to bytes. Setting strings go through
 * MakeRecordLayout into a RecordLayout; FormatRecord uses it to rewrite one delivered line in
 * place, and SplitForSheet uses it to cut the same line into spreadsheet fields. Each table row
 * starts from the defaults, applies one change, and compares the rewritten bytes with the success
 * flag; a line that cannot be formatted must come back untouched. The later tests cover
 * ArticleTotals and GtinTotals, which sum quantities per key in first-seen order, and the
 * SheetText helpers that fit text to a cell.
 */
#include "common/record_layout.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/settings.h"
#include "common/spreadsheet_rows.h"

namespace tallivo {
namespace {

using namespace std::string_literals;

// The record settings as the configuration defaults have them.
Settings DefaultRecordSettings() {
    Settings s;
    // Character settings hold a byte number as text, or NONE; 124 gives '|', as the expected
    // records below show.
    s.RecordHeaderChar = "NONE";
    s.BarcodeSeparator = "124";
    s.QuantitySeparator = "124";
    s.DateSeparator = "124";
    s.RecordTerminator = "124";
    // With both fixed-length flags at 0, the length, filler and justify values below are not
    // applied to any field.
    s.BarcodeFixedLength = "0";
    s.QuantityFixedLength = "0";
    s.BarcodeLength = "VARIABLE";
    s.QuantityLength = "VARIABLE";
    s.BarcodeFiller = "NONE";
    s.QuantityFiller = "NONE";
    s.BarcodeJustify = "L";
    s.QuantityJustify = "L";
    s.HideDateTime = "0";
    return s;
}

// Returns a change that turns barcode fitting on. The three strings go into the settings
// unchecked, so a bad value only shows when FormatRecord runs.
std::function<void(Settings&)> FixedBarcode(std::string length, std::string filler, std::string side) {
    return [=](Settings& s) {
        s.BarcodeFixedLength = "1";
        s.BarcodeLength = length;
        s.BarcodeFiller = filler;
        s.BarcodeJustify = side;
    };
}

// Same as FixedBarcode, for the quantity field.
std::function<void(Settings&)> FixedQuantity(std::string length, std::string filler, std::string side) {
    return [=](Settings& s) {
        s.QuantityFixedLength = "1";
        s.QuantityLength = length;
        s.QuantityFiller = filler;
        s.QuantityJustify = side;
    };
}

// One row of the FormatRecord table: change is applied to the defaults, expected is the line after
// the call, and formatted is the value FormatRecord must return.
struct FormatCase {
    const char* name;
    std::string input;
    std::function<void(Settings&)> change;
    std::string expected;
    bool formatted;
};

void NoChange(Settings&) {}

// Clears the header, all three separators and the terminator, so the fields are written back to
// back.
void AllNone(Settings& s) {
    s.RecordHeaderChar = s.BarcodeSeparator = s.QuantitySeparator = s.DateSeparator = s.RecordTerminator =
        "NONE";
}

// A full record: barcode, quantity, two fields the output drops, then date and time.
const std::string kLine = "4006381333931;0005;A;B;01/02/2003;10:20";

TEST(RecordLayoutTest, FormatRecordGivesTheExactBytes) {
    // Worked examples. In '1;1;;;d;t' the date takes up to ten bytes from after the fourth
    // separator, separators included, giving 'd;t', while the time starts after the fifth. Lengths
    // and bytes round half to even: 2.5 gives 2, 13.5 gives 14. With fitting on, L pads on the
    // left and keeps the start (123 to 00000123, 1234567890 to 12345678), R pads on the right and
    // keeps the end, and N pads after the field and fails when it is too long.
    const FormatCase cases[] = {
        {"defaults", kLine, NoChange, "4006381333931|5|01/02/2003|10:20|", true},
        {"hidden date and time", kLine, [](Settings& s) { s.HideDateTime = "1"; }, "4006381333931|5|", true},
        {"HideDateTime other than exactly 0", kLine, [](Settings& s) { s.HideDateTime = " 0"; },
         "4006381333931|5|", true},
        {"exactly four separators: time is the whole line", "123;2;A;B;01/02/2003", NoChange,
         "123|2|01/02/2003|123;2;A;B;01/02/2003|", true},
        {"three separators: short layout", "123;2;A;B", NoChange, "123|2|", true},
        {"two separators: short layout", "123;2;", NoChange, "123|2|", true},
        {"short date field", "123;2;A;B;01/0", NoChange, "123|2|01/0|123;2;A;B;01/0|", true},
        {"date keeps ten characters", "1;1;;;2003-01-02XYZ;t", NoChange, "1|1|2003-01-02|t|", true},
        {"time holds further separators", "1;1;;;01/02/2003;t;u", NoChange, "1|1|01/02/2003|t;u|", true},
        {"a short date reaches into the time", "1;1;;;d;t", NoChange, "1|1|d;t|t|", true},
        {"all NONE", kLine, AllNone, "4006381333931501/02/200310:20", true},
        {"all NONE short", kLine,
         [](Settings& s) {
             // AllNone first, so hiding the date leaves barcode and quantity with nothing between
             // them.
             AllNone(s);
             s.HideDateTime = "1";
         },
         "40063813339315", true},
        {"record header and tab separator", "A;1;x;y;0123456789;t",
         [](Settings& s) {
             // 35 gives '#', 9 a tab and 13.5 rounds to byte 14; the quantity and date separators
             // stay at the default '|'.
             s.RecordHeaderChar = "35";
             s.BarcodeSeparator = "9";
             s.RecordTerminator = "13.5";
         },
         "#A\t1|0123456789|t\x0e", true},
        {"blank line", "", NoChange, "", false},
        {"no separator", "4006381333931", NoChange, "4006381333931", false},
        {"one separator", "4006381333931;5", NoChange, "4006381333931;5", false},
        {"quantity plain form", "B;  -003.50kg;x", NoChange, "B|-3.5|", true},
        {"empty quantity", "B;;x", NoChange, "B|0|", true},
        {"quantity with text", "B;12 PCS;x", NoChange, "B|12|", true},
        {"huge quantity cannot be formatted", "B;" + std::string(400, '9') + ";x", NoChange,
         "B;" + std::string(400, '9') + ";x", false},
        {"bytes 128-255 and NUL pass through",
         "\xe9\x00\xff;1;a;b;\x80\x00"
         "d4567890;\x01\xfe"s,
         NoChange,
         "\xe9\x00\xff|1|\x80\x00"
         "d4567890|\x01\xfe|"s,
         true},
        {"separator byte 200", "A;1;", [](Settings& s) { s.BarcodeSeparator = "200"; },
         "A\xc8"
         "1|",
         true},
        {"separator byte 0", "A;1;", [](Settings& s) { s.BarcodeSeparator = "0"; },
         "A\x00"
         "1|"s,
         true},

        // Fixed length fitting.
        {"barcode 123 L", "123;1;", FixedBarcode("8", "48", "L"), "00000123|1|", true},
        {"barcode 123 R", "123;1;", FixedBarcode("8", "48", "R"), "12300000|1|", true},
        {"barcode 1234567890 L", "1234567890;1;", FixedBarcode("8", "48", "L"), "12345678|1|", true},
        {"barcode 1234567890 R", "1234567890;1;", FixedBarcode("8", "48", "R"), "34567890|1|", true},
        {"barcode exact length", "12345678;1;", FixedBarcode("8", "48", "L"), "12345678|1|", true},
        {"barcode N pads after", "123;1;", FixedBarcode("8", "32", "N"), "123     |1|", true},
        {"barcode N too long", "1234567890;1;", FixedBarcode("8", "48", "N"), "1234567890;1;", false},
        {"VARIABLE with L empties the barcode", "123;1;", FixedBarcode("VARIABLE", "48", "L"), "|1|", true},
        {"VARIABLE with R empties the barcode", "123;1;", FixedBarcode("VARIABLE", "48", "R"), "|1|", true},
        {"filler NONE is byte 0", "12;1;", FixedBarcode("4", "NONE", "L"),
         "\x00\x00"
         "12|1|"s,
         true},
        {"filler out of range", "12;1;", FixedBarcode("4", "256", "L"), "12;1;", false},
        {"filler out of range with nothing to pad", "1234;1;", FixedBarcode("4", "-1", "L"), "1234;1;",
         false},
        {"negative length", "12;1;", FixedBarcode("-3", "48", "L"), "12;1;", false},
        {"absurd length", "12;1;", FixedBarcode("4000000000", "48", "L"), "12;1;", false},
        {"length rounds half to even", "1;1;", FixedBarcode("2.5", "48", "L"), "01|1|", true},
        {"flag other than exactly 1 fits nothing", "123;1;",
         [](Settings& s) {
             // The fitting values are valid; only the flag stops them, since anything but the
             // exact text 1 leaves the barcode as scanned.
             FixedBarcode("8", "48", "L")(s);
             s.BarcodeFixedLength = "yes";
         },
         "123|1|", true},
        {"quantity L", "B;0005;", FixedQuantity("6", "48", "L"), "B|000005|", true},
        {"quantity R cuts the start", "B;-12.75;", FixedQuantity("3", "48", "R"), "B|.75|", true},
        {"quantity N too long", "B;12345;", FixedQuantity("3", "48", "N"), "B;12345;", false},
        {"both fitted, full layout", kLine,
         [](Settings& s) {
             // The barcode keeps its last five digits, 33931; the quantity 5 is padded with spaces
             // (32) on the left to four bytes.
             FixedBarcode("5", "48", "R")(s);
             FixedQuantity("4", "32", "L")(s);
         },
         "33931|   5|01/02/2003|10:20|", true},
    };
    for (const FormatCase& c : cases) {
        // A fresh copy per row, so one row's change never reaches the next.
        Settings settings = DefaultRecordSettings();
        c.change(settings);
        const RecordLayoutResult layout = MakeRecordLayout(settings);
        // Every row must build a layout, even those with a negative length or a filler of 256:
        // fitting values are only checked when a record is formatted, where they make FormatRecord
        // return false.
        ASSERT_TRUE(layout.ok()) << c.name;
        // FormatRecord rewrites its argument, so it works on a copy; where it returns false, the
        // copy must still equal the input.
        std::string line = c.input;
        EXPECT_EQ(FormatRecord(line, layout.layout), c.formatted) << c.name;
        EXPECT_EQ(line, c.expected) << c.name;
    }
}

TEST(RecordLayoutTest, MakeRecordLayoutReadsCharacterSettings) {
    Settings settings = DefaultRecordSettings();
    settings.RecordHeaderChar = "NONE";
    // A leading space is accepted: this reads as 9, a tab.
    settings.BarcodeSeparator = " 9";
    // 12.5 rounds half to even, to 12, byte 0x0c.
    settings.QuantitySeparator = "12.5";
    settings.DateSeparator = "none";  // only the exact word means nothing: reads as 0
    // 255 is the highest byte accepted; 256 fails in the next test.
    settings.RecordTerminator = "255";
    const RecordLayoutResult result = MakeRecordLayout(settings);
    ASSERT_TRUE(result.ok());
    EXPECT_FALSE(result.layout.RecordHeaderChar.has_value());
    EXPECT_EQ(result.layout.BarcodeSeparator, '\t');
    EXPECT_EQ(result.layout.QuantitySeparator, '\x0c');
    EXPECT_EQ(result.layout.DateSeparator, '\0');
    EXPECT_EQ(result.layout.RecordTerminator, '\xff');
}

TEST(RecordLayoutTest, MakeRecordLayoutNamesTheFirstBadSetting) {
    Settings settings = DefaultRecordSettings();
    // Two bad values, one past a byte and one below zero. The quantity separator is read before
    // the terminator, so it is the one named.
    settings.QuantitySeparator = "256";
    settings.RecordTerminator = "-1";
    const RecordLayoutResult result = MakeRecordLayout(settings);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.badSetting, "QuantitySeparator");
    EXPECT_EQ(result.badValue, "256");
    // Settings read before the bad one are still filled into the layout.
    EXPECT_EQ(result.layout.BarcodeSeparator, '|');
}

TEST(RecordLayoutTest, RepeatedCallsDoNotLeakEarlierRecords) {
    const RecordLayout layout = MakeRecordLayout(DefaultRecordSettings()).layout;
    std::string first = kLine;
    // A shorter record after a longer one: no bytes of the first may show up in the second.
    std::string second = "9;2;";
    ASSERT_TRUE(FormatRecord(first, layout));
    ASSERT_TRUE(FormatRecord(second, layout));
    EXPECT_EQ(first, "4006381333931|5|01/02/2003|10:20|");
    EXPECT_EQ(second, "9|2|");
}

// The spreadsheet's split of a line, beside the text output's: the same fields, but a missing
// time is an empty cell and a line the text output leaves alone goes whole into column 1.
TEST(RecordLayoutTest, SplitForSheetKeepsTheDeliveredFields) {
    // split tells whether the line had the fields. When it did not, the barcode must hold the
    // whole line, which the loop checks in place of the barcode column.
    struct Row {
        std::string line;
        const char* hide;
        bool split;
        const char* barcode;
        double quantity;
        bool dated;
        const char* date;
        const char* time;
    };
    // '12 PCS' gives 12 and the short date '01/2' is kept. A hidden date clears date, time and
    // dated. '123;7;x' has no date at all. A 400-digit quantity cannot be split, just as the text
    // output refuses it.
    const std::vector<Row> rows{
        {"0004006381333931;0005;A;B;01/02/2003;10:20", "0", true, "0004006381333931", 5, true, "01/02/2003",
         "10:20"},
        {"123;3.50;x;y;31/12/2004", "0", true, "123", 3.5, true, "31/12/2004", ""},
        {"123;12 PCS;x;y;01/2;10:20", "0", true, "123", 12, true, "01/2", "10:20"},
        {"123;;x;y;01/02/2003;10:20", "1", true, "123", 0, false, "", ""},
        {"123;7;x", "0", true, "123", 7, false, "", ""},
        {"no semicolon here", "0", false, "no semicolon here", 0, false, "", ""},
        {"123;1" + std::string(400, '0') + ";x", "0", false, "", 0, false, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // Starts from WizardDefaults rather than DefaultRecordSettings; only HideDateTime varies
        // per row.
        Settings settings = WizardDefaults();
        settings.HideDateTime = row.hide;
        const RecordLayout layout = MakeRecordLayout(settings).layout;
        const SheetRecord record = SplitForSheet(row.line, layout);
        EXPECT_EQ(record.split, row.split);
        EXPECT_EQ(record.barcode, row.split ? std::string(row.barcode) : row.line);
        EXPECT_EQ(record.quantity, row.quantity);
        EXPECT_EQ(record.dated, row.dated);
        EXPECT_EQ(record.date, row.date);
        EXPECT_EQ(record.time, row.time);
    }
    // '0005' and '5' stay two keys because barcodes are compared as text. 0005 gets 2 + 0.5 = 2.5
    // over 2 lines and is listed first, as it came first.
    ArticleTotals totals;
    totals.add("0005", 2);
    totals.add("5", 1);
    totals.add("0005", 0.5);
    ASSERT_EQ(totals.totals().size(), 2u);
    EXPECT_EQ(totals.totals()[0].barcode, "0005");
    EXPECT_EQ(totals.totals()[0].quantity, 2.5);
    EXPECT_EQ(totals.totals()[0].lines, 2u);
    EXPECT_EQ(totals.totals()[1].barcode, "5");
    // Barcodes longer than a cell: kept to a cell's length, told apart past it by their digest.
    const std::string longBarcode(1 << 20, '7');
    std::string otherEnd = longBarcode;
    otherEnd.back() = '8';
    totals.add(longBarcode, 1);
    totals.add(otherEnd, 1);
    totals.add(longBarcode, 1);
    ASSERT_EQ(totals.totals().size(), 4u);
    EXPECT_EQ(totals.totals()[2].lines, 2u);
    EXPECT_EQ(totals.totals()[3].lines, 1u);
    EXPECT_LT(totals.totals()[2].barcode.size(), kCellCharacters + 100);
    // The clipped key must show in a sheet exactly as the full barcode does.
    EXPECT_EQ(SheetText(totals.totals()[3].barcode), SheetText(otherEnd));
    // The articles: a UPC-A and its EAN-13 are one GTIN; batches under their GTIN, in order.
    GtinTotals gtins;
    // UPC sum: 1 + 2 + 4 + 16 + 32 = 55 over 5 lines. 'no article' adds no GTIN, and 96385074 is
    // zero-filled to fourteen digits. Batches follow first sight: B2 from the first code and the
    // one with serial 8 makes 1 + 32 = 33, then B1 with 4.
    for (const auto& [barcode, quantity] :
         std::vector<std::pair<std::string, double>>{{"(01)00036000291452(10)B2", 1},
                                                     {"036000291452", 2},
                                                     {"(01)00036000291452(10)B1(21)7", 4},
                                                     {"no article", 8},
                                                     {"0036000291452", 16},
                                                     {"(01)00036000291452(10)B2(21)8", 32},
                                                     {"96385074", 64}})
        gtins.add(ArticleOfBarcode(barcode, 2026), quantity);
    ASSERT_EQ(gtins.gtins().size(), 2u);
    const GtinTotals::Gtin& upc = gtins.gtins()[0];
    EXPECT_EQ(upc.gtin, "00036000291452");
    EXPECT_EQ(upc.quantity, 55);
    EXPECT_EQ(upc.lines, 5u);
    ASSERT_EQ(upc.batches.size(), 2u);
    EXPECT_EQ(upc.batches[0].batch, "B2");
    EXPECT_EQ(upc.batches[0].quantity, 33);
    EXPECT_EQ(upc.batches[0].lines, 2u);
    EXPECT_EQ(upc.batches[1].batch, "B1");
    EXPECT_EQ(upc.batches[1].quantity, 4);
    EXPECT_EQ(gtins.gtins()[1].gtin, "00000096385074");
    EXPECT_TRUE(gtins.gtins()[1].batches.empty());
    // A NUL byte is replaced in sheet text by the three bytes shown, not kept.
    EXPECT_EQ(SheetText(std::string("a\0b", 3)),
              "a\xEF\xBF\xBD"
              "b");
    // SheetText clips a text five characters too long to exactly kCellCharacters, by
    // SheetTextWidth's count.
    EXPECT_EQ(SheetTextWidth(SheetText(std::string(kCellCharacters + 5, 'x'))), kCellCharacters);
}

// Many barcodes and GTINs, of lengths about the edges of the keys' storage: each kept once,
// in the order it first came, with its bytes, as the table under them grows.
TEST(RecordLayoutTest, TotalsKeepEachKeyApartInTheOrderItCame) {
    // Lengths either side of 255 and 256, a 9000-byte key, one of exactly a cell's length and the
    // empty key, followed by 20000 numbers.
    std::vector<std::string> barcodes{"",
                                      "1",
                                      "01",
                                      std::string(254, 'a'),
                                      std::string(255, 'a'),
                                      std::string(256, 'a'),
                                      std::string(9000, 'b'),
                                      std::string(kCellCharacters, 'c')};
    // i * 7919 is distinct for each i and stays below 160 million, inside int.
    for (int i = 0; i < 20000; ++i) barcodes.push_back(std::to_string(i * 7919));
    ArticleTotals totals;
    // Two passes with quantities 1 and 2: each key must end with 3 over 2 lines, at its first-pass
    // position.
    for (const double quantity : {1.0, 2.0})
        for (const std::string& barcode : barcodes) totals.add(barcode, quantity);
    ASSERT_EQ(totals.totals().size(), barcodes.size());
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < barcodes.size(); ++i) {
        const ArticleTotals::Total total = totals.totals()[i];
        wrong += total.barcode != barcodes[i] || total.quantity != 3 || total.lines != 2;
    }
    EXPECT_EQ(wrong, 0u);

    GtinTotals gtins;
    const auto gtin = [](int i) {
        // i = 0 gives fourteen nines instead of zeros; every other i gives i * 7 zero-filled to
        // fourteen digits, distinct for each i.
        const std::string digits = i == 0 ? "99999999999999" : std::to_string(i * 7);
        return std::string(14 - digits.size(), '0') + digits;
    };
    // Three rounds over 1000 GTINs. Even ones add batch B0, B1 and B2 in turn; odd ones add an
    // empty batch, which must create no batch entry.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 1000; ++i)
            gtins.add({gtin(i), i % 2 == 0 ? "B" + std::to_string(round) : "", std::nullopt, "", false}, 1);
    ASSERT_EQ(gtins.gtins().size(), 1000u);
    wrong = 0;
    for (int i = 0; i < 1000; ++i) {
        const GtinTotals::Gtin found = gtins.gtins()[static_cast<std::size_t>(i)];
        const std::vector<std::string_view> batches =
            i % 2 == 0 ? std::vector<std::string_view>{"B0", "B1", "B2"} : std::vector<std::string_view>{};
        std::vector<std::string_view> foundBatches;
        for (const GtinTotals::Batch& batch : found.batches) foundBatches.push_back(batch.batch);
        wrong += found.gtin != gtin(i) || found.lines != 3 || foundBatches != batches;
    }
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace tallivo
