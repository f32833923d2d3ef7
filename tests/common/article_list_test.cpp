/*
 * Tests the article-list pipeline in three steps. ParseTextList turns raw bytes into cells tagged
 * with their source line numbers. FindListColumns maps a header row to roles. BuildArticleList
 * turns the cells and columns into articles, barcodes and rows not read. Each Described overload
 * flattens one of these results into a single string, so a case compares one expected text.
 * ArticlesOf chains the three steps and always takes the first row as the header.
 */
#include "common/article_list.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/list_cells.h"

namespace tallivo {
namespace {

// Described(ListColumns) indexes this array by role number, so its entries must follow the order
// of the role enumeration and number at least kListRoleCount.
constexpr const char* kRoleNames[] = {"Barcode",  "Article", "Description", "Expected",
                                      "UnitCost", "Factor",  "Location",    "Batch"};
// Rows not read index this array by the numeric value of their problem, so the order must match
// that enumeration entry for entry.
constexpr const char* kProblemNames[] = {"NoBarcode",          "BarcodeAsNumber",  "ExpectedNotANumber",
                                         "UnitCostNotANumber", "FactorNotANumber", "BarcodeOfAnotherArticle"};

// Rows as "line:cell|cell", so a case states the lines with the cells.
std::string Described(const ListCells& cells) {
    std::string text;
    for (std::size_t row = 0; row < cells.rows.size(); ++row) {
        // lines.at() throws if there are fewer line numbers than rows, so a mismatch fails the
        // test instead of reading past the end.
        text += (row > 0 ? " " : "") + std::to_string(cells.lines.at(row)) + ":";
        for (std::size_t cell = 0; cell < cells.rows[row].size(); ++cell)
            text += (cell > 0 ? "|" : "") + cells.rows[row][cell];
    }
    return text;
}

// Only roles that found a column are printed, as Role=index in role order, for example "Barcode=1
// Article=4 Factor=3". An empty result means no role was matched.
std::string Described(const ListColumns& columns) {
    std::string text;
    for (std::size_t role = 0; role < kListRoleCount; ++role)
        if (columns[role])
            text += std::string(text.empty() ? "" : " ") + kRoleNames[role] + "=" +
                    std::to_string(*columns[role]);
    return text;
}

// Articles "name[/batch]=thousandths[@cost]", barcodes "key>article[*factor]", rows not read
// "!line:why".
std::string Described(const ArticleList& list) {
    // Articles come first, each followed by a blank. Then comes "|", and then barcodes, each
    // preceded by a blank. An expected text therefore reads like "A=5000 B=1000 | 12345>1".
    std::ostringstream text;
    for (const ListArticle& article : list.articles) {
        // An article-wide entry has an empty batch and prints bare. A batch entry prints as
        // "A/L1".
        text << article.article << (article.batch.empty() ? "" : "/" + article.batch) << "="
             << article.expected;
        if (article.unitCost) text << "@" << *article.unitCost;
        text << " ";
    }
    text << "|";
    for (const ListBarcode& barcode : list.barcodes) {
        // barcode.article is an index into list.articles, so ">0" points at the first article
        // printed.
        text << " " << barcode.key << ">" << barcode.article;
        // 1000 is left out because it is the value an empty factor column gives. A pack of 12
        // prints as "*12000" and a factor of 0,5 as "*500".
        if (barcode.factor != 1000) text << "*" << barcode.factor;
    }
    for (const ListRowNotRead& row : list.rowsNotRead)
        text << " !" << row.line << ":" << kProblemNames[static_cast<int>(row.why)];
    // The repaired count is shown only when some barcode was repaired, so most expected texts end
    // without it.
    if (list.rowsRepaired > 0) text << " repaired " << list.rowsRepaired;
    return text.str();
}

// A count of zero or less gives an empty string.
std::string Repeated(std::string_view text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) repeated += text;
    return repeated;
}

// Uses no stored column choices and ignores reading.fault, so it suits only texts that parse
// cleanly. rows.at(0) throws when nothing was read.
ArticleList ArticlesOf(std::string_view text) {
    const ListReading reading = ParseTextList(text);
    return BuildArticleList(reading.cells, FindListColumns(reading.cells.rows.at(0), {}));
}

TEST(ArticleListTest, AnExportedListBecomesArticlesWithTheirBarcodes) {
    const std::string bytes =
        "\xEF\xBB\xBFsep=;\r\nEAN;Art.-Nr.;Bezeichnung;Menge;EK;VPE\r\n"
        "4006381333931;A-1;\"Stift; blau\";1.234,5;2,50;\r\n"
        "\r\n"
        "14006381333938;A-1;Karton;;;12\r\n"
        "4.00638E+12;B-2;Block;3;;\r\n"
        "4,1E+12;CC;" +
        Repeated("\xC3\xA9", 100) + ";1;;\r\n";
    // The sep= line chooses ';' as the delimiter and is not itself a row, so the header is the
    // second line.
    const ListReading reading = ParseTextList(bytes);
    ASSERT_EQ(reading.fault, ListFault::None);
    const ListColumns columns = FindListColumns(reading.cells.rows.at(0), {});
    const ArticleList list = BuildArticleList(reading.cells, columns);
    // The two A-1 rows merge. "1.234,5" is 1234.5, stored as 1234500 thousandths. The Karton row
    // with an empty quantity adds nothing, but its VPE of 12 becomes factor 12000. Both barcodes
    // are keyed as 14 digits.
    EXPECT_EQ(
        Described(list),
        "A-1=1234500@2.5 | 04006381333931>0 14006381333938>0*12000 !6:BarcodeAsNumber !7:BarcodeAsNumber");
    // The quoted field keeps its semicolon, and its quotes are removed.
    EXPECT_EQ(list.articles.at(0).description, "Stift; blau");
    // A row not read keeps its raw text, without the line end.
    EXPECT_EQ(list.rowsNotRead.at(0).content, "4.00638E+12;B-2;Block;3;;");
    // Cut short of the character the limit would split.
    EXPECT_EQ(list.rowsNotRead.at(1).content, "4,1E+12;CC;" + Repeated("\xC3\xA9", 94));
}

TEST(ArticleListTest, ParseTextList) {
    struct Case {
        std::string bytes;
        ListFault fault;
        std::string rows;
    };
    // One byte longer than kListLineLimit, so this line alone must give LineTooLong.
    const std::string longLine(kListLineLimit + 1, 'x');
    const Case cases[] = {
        {"A;B\n1;2\n", ListFault::None, "1:A|B 2:1|2"},
        {"A,B\r\n1,2\r\n", ListFault::None, "1:A|B 2:1|2"},
        {"A\tB\n 1\t2 \n", ListFault::None, "1:A|B 2:1|2"},
        // The header decides: its commas are inside quotes, its semicolon is not.
        {"\"A,x\";B\n\"1;2\";\"say \"\"hi\"\"\"\n", ListFault::None, "1:A,x|B 2:1;2|say \"hi\""},
        {"A;B\n\"two\nlines\";2\n3;4", ListFault::None, "1:A|B 2:two\nlines|2 4:3|4"},
        {"A;B\r\r\n;;\n\n1;2\r", ListFault::None, "1:A|B 5:1|2"},
        {"sep=,\nA;B,C\n", ListFault::None, "2:A;B|C"},
        {"\xEF\xBB\xBF"
         "Caf\xC3\xA9;B\n",
         ListFault::None, "1:Caf\xC3\xA9|B"},
        {"Caf\xC3\xA9;B\n", ListFault::None, "1:Caf\xC3\xA9|B"},
        // Not UTF-8 throughout (an overlong form, a surrogate): the code page's bytes.
        {"\xC0\xAF;B\n", ListFault::None, "1:\xC3\x80\xC2\xAF|B"},
        // "Unicode Text": UTF-16, little or big end first.
        {std::string("\xFF\xFE"
                     "A\0\t\0B\0\n\0"
                     "1\0\t\0\xE9\0",
                     16),
         ListFault::None, "1:A|B 2:1|\xC3\xA9"},
        {std::string("\xFE\xFF"
                     "\0A\0;\0B\0\n\x20\xAC",
                     12),
         ListFault::None, "1:A|B 2:\xE2\x82\xAC"},
        // A surrogate's bytes are no UTF-8: the code page's, the same in Latin-1 and Windows-1252.
        {"\xED\xA0\xA0;B\n", ListFault::None, "1:\xC3\xAD\xC2\xA0\xC2\xA0|B"},
        {"Caf\xE9;Stra\xDF"
         "e\n",
         ListFault::None,
         "1:Caf\xC3\xA9|Stra\xC3\x9F"
         "e"},
        {"", ListFault::Empty, ""},
        {"\xEF\xBB\xBF\r\n  \r\n", ListFault::Empty, ""},
        {std::string("PK\x03\x04\x14\0\0\0", 8), ListFault::Damaged, ""},
        {"A;B\n" + longLine + "\n", ListFault::LineTooLong, ""},
        {"A;B\n\"" + std::string(kListLineLimit / 2, 'x') + "\n" + std::string(kListLineLimit / 2, 'x') +
             "\n",
         ListFault::LineTooLong, ""},
    };
    for (const Case& c : cases) {
        const ListReading reading = ParseTextList(c.bytes);
        EXPECT_EQ(reading.fault, c.fault) << c.bytes.substr(0, 40);
        // The first 40 bytes label a failing case, because the full bytes can be long or binary.
        EXPECT_EQ(Described(reading.cells), c.rows) << c.bytes.substr(0, 40);
    }
}

TEST(ArticleListTest, NormalizedHeader) {
    // Normalizing lower-cases the text and drops blanks and punctuation, so "Art.-Nr." becomes
    // "artnr" and "Batch / Lot" becomes "batchlot". Marked letters fold to plain ASCII, one of
    // them to two letters. A script with no such folding is only lower-cased.
    const std::pair<std::string, std::string> cases[] = {
        {" Art.-Nr. ", "artnr"},
        {"Article No", "articleno"},
        {"Batch / Lot", "batchlot"},
        {"Quantit\xC3\xA0", "quantita"},
        {"STRA\xC3\x9F"
         "E",
         "strasse"},
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "lodz"},
        {"\xC3\x86gir", "aegir"},
        {"Codice\xC2\xA0\xE2\x80\x93 articolo", "codicearticolo"},
        {"\xD0\xA8\xD1\x82\xD1\x80\xD0\xB8\xD1\x85", "\xD1\x88\xD1\x82\xD1\x80\xD0\xB8\xD1\x85"},
    };
    for (const auto& [cell, normalized] : cases) EXPECT_EQ(NormalizedHeader(cell), normalized) << cell;
}

TEST(ArticleListTest, FindListColumns) {
    struct Case {
        std::vector<std::string> header;
        std::vector<std::pair<ListRole, std::string>> choices;
        std::string columns;
    };
    // In the third case, both "Code" (index 1) and "EAN" (index 2) could be the barcode, and the
    // earlier header takes the role. "Notes" matches nothing and is left out. In the fourth case,
    // the stored "code" matches the header "Code" after normalizing. The empty Description choice
    // keeps "Name" from being picked. The lost "Menge" falls back to finding "Qty". Barcode then
    // skips the taken Code column and lands on EAN.
    const Case cases[] = {
        {{"EAN", "Art.-Nr.", "Bezeichnung", "Menge", "EK", "VPE", "Lagerort", "Charge"},
         {},
         "Barcode=0 Article=1 Description=2 Expected=3 UnitCost=4 Factor=5 Location=6 Batch=7"},
        {{"C\xC3\xB3"
          "digo",
          "Descripci\xC3\xB3n", "Existencias", "Co\xC3\xBBt", "Ubicaci\xC3\xB3n", "Batch / Lot"},
         {},
         "Barcode=0 Description=1 Expected=2 UnitCost=3 Location=4 Batch=5"},
        {{"Notes", "Code", "EAN", "Units per pack", "Item code"}, {}, "Barcode=1 Article=4 Factor=3"},
        // The stored choices: a name, none, a name the list lost; a column chosen is not taken again.
        {{"Code", "EAN", "Qty", "Name"},
         {{ListRole::Article, "code"}, {ListRole::Description, ""}, {ListRole::Expected, "Menge"}},
         "Barcode=1 Article=0 Expected=2"},
        {{"Code", "Ref"}, {{ListRole::Barcode, "REF."}}, "Barcode=1"},
    };
    for (const Case& c : cases) {
        ListColumnChoices choices;
        // Choices are indexed by role number. A role with no pair stays unset, and the automatic
        // search then fills it.
        for (const auto& [role, name] : c.choices) choices[static_cast<std::size_t>(role)] = name;
        EXPECT_EQ(Described(FindListColumns(c.header, choices)), c.columns) << c.header.at(0);
    }
}

TEST(ArticleListTest, BuildArticleList) {
    const std::pair<std::string, std::string> cases[] = {
        // Aliases: one article, Expected summed, each barcode a way to it.
        {"Barcode;Article;Qty\n4006381333931;A;2\n40063813;A;3\n12345;B;1\n",
         "A=5000 B=1000 | 00000040063813>0 04006381333931>0 12345>1"},
        // No Article column: a barcode's spellings are one article.
        {"EAN;Qty\n4006381333931;2\n04006381333931;1\n", "4006381333931=3000 | 04006381333931>0"},
        {"EAN;Factor\n1;12\n2;0,5\n3;0\n4;x\n5;\n",
         "1=0 2=0 5=0 | 1>0*12000 2>1*500 5>2 !4:FactorNotANumber !5:FactorNotANumber"},
        // Decimal comma, point and grouping decided from all the numbers together.
        {"EAN;Qty;Price\n1;1.234,5;2\n2;2,5;1.000\n", "1=1234500@2 2=2500@1000 | 1>0 2>1"},
        {"EAN;Qty;Price\n1;1,234.5;2\n2;1,000;0.5\n", "1=1234500@2 2=1000000@0.5 | 1>0 2>1"},
        // "1,234" tells nothing; the other commas decide, and "1.5" is then no number.
        {"EAN;Qty\n1;1,234\n2;2,5\n3;0,5\n4;1.5\n",
         "1=1234 2=2500 3=500 | 1>0 2>1 3>2 !5:ExpectedNotANumber"},
        {"EAN;Qty;Cost\n1;-2;\xE2\x82\xAC 1'299.50\n2;;abc\n", "1=-2000@1299.5 | 1>0 !3:UnitCostNotANumber"},
        // Batch rows: each its own entry under the article, whose entry sums them all.
        {"EAN;Article;Qty;Lot\n1;A;5;\n1;A;2;L1\n;A;3;L2\n1;A;1;L1\n", "A=11000 A/L1=3000 A/L2=3000 | 1>0"},
        // 7 and 11 digits whose check digit holds with the lost zero put back.
        {"EAN;Qty\n4006381;1\n12345678905;1\n4006382;1\n",
         "4006381=1000 12345678905=1000 4006382=1000 | 00000004006381>0 00012345678905>1 4006382>2 repaired "
         "2"},
        {"EAN;Article;Description;Qty\n4,00638E+12;A;x;1\n;;only words;1\n1;A;;1\n1;B;;1\n;;;\n",
         "A=1000 | 1>0 !2:BarcodeAsNumber !3:NoBarcode !5:BarcodeOfAnotherArticle"},
    };
    for (const auto& [text, expected] : cases) {
        const ArticleList list = ArticlesOf(text);
        EXPECT_EQ(Described(list), expected) << text;
        // Only the batch case has a "Lot" header, so hasBatches must be true for it alone.
        EXPECT_EQ(list.hasBatches, text.find("Lot") != std::string::npos) << text;
    }
}

}  // namespace
}  // namespace tallivo
