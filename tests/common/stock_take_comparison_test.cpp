/*
 * Checks CompareCount, which matches scanned codes against an article list through the list's
 * barcode table. It gives one row per list entry, with counted quantity, difference, status and
 * value, plus totals and a list of codes it could not place. SampleList supplies the list, and
 * Scan builds one delivered code whose order also names the scan, so first-scan fields can be
 * checked. Quantities are Milli, 1000 for one unit, as the case of 12 carrying 12'000 shows.
 */
#include "common/stock_take_comparison.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/match_key.h"

namespace tallivo {
namespace {

// Apples: two barcodes, one a case of 12. Pears: by batch. Plums: expected 0. Figs: never scanned.
ArticleList SampleList() {
    ArticleList list;
    // Batch rows follow their article; batchOf holds that article's index, here 1, the pears.
    list.hasBatches = true;
    const auto Article = [](const char* name, const char* description, const char* location, Milli expected,
                            std::optional<double> unitCost) {
        ListArticle article;
        article.article = name, article.description = description, article.location = location;
        article.expected = expected, article.unitCost = unitCost;
        return article;
    };
    const auto Batch = [](const char* batch, Milli expected, std::uint32_t of) {
        ListArticle row;
        row.article = "P1", row.batch = batch, row.expected = expected, row.unitCost = 1.0, row.batchOf = of;
        return row;
    };
    // Indices used below: 0 apples, 1 pears, 2 and 3 batches L1 and L2, 4 plums, 5 figs.
    list.articles = {Article("A1", "Apples", "B", 30'000, 2.0),
                     Article("P1", "Pears", "A", 10'000, 1.0),
                     Batch("L1", 4'000, 1),
                     Batch("L2", 6'000, 1),
                     Article("Q1", "Plums", "C", 0, std::nullopt),
                     Article("F1", "Figs", "A", 5'000, 3.0)};
    // Each entry holds a key, an article index and the Milli per scanned unit; the second apples
    // code is a case, 12'000 per scan.
    list.barcodes = {{MatchKey("4006381333931"), 0, 1000},
                     {MatchKey("14006381333938"), 0, 12'000},
                     {MatchKey("09506000134352"), 1, 1000},
                     {MatchKey("96385074"), 4, 1000},
                     {MatchKey("FIG-7"), 5, 1000}};
    return list;
}

// order fills two fields and the text d<order> two more; the first-scan text checked later is d1
// for order 1.
DeliveredCode Scan(std::string code, Milli quantity, std::uint64_t order) {
    return {
        std::move(code), quantity, 1, order, order, "d" + std::to_string(order), "d" + std::to_string(order)};
}

// Finds the row of a list index and throws when there is none, so a missing row fails the test
// instead of reading past the end.
const ComparisonRow& RowOf(const StockTakeComparison& comparison, std::uint32_t article) {
    for (const ComparisonRow& row : comparison.rows)
        if (row.article == article) return row;
    throw std::runtime_error("no row");
}

TEST(StockTakeComparisonTest, CountsEachArticleThroughItsBarcodes) {
    struct Row {
        const char* name;
        std::vector<DeliveredCode> scans;
        bool partial;
        std::uint32_t article;
        ComparisonStatus status;
        std::optional<Milli> counted;
        std::optional<Milli> difference;
    };
    // A case scan of 2'000 counts 24'000, and the spaced 13-digit code adds 1'000: 25'000 against
    // 30'000. The (37) count of 12 on a (02) label times 3'000 gives 36'000. An unlisted batch, L9
    // behind a ]C1 prefix, still counts on its article's own row: 4'000 + 1'500.
    const std::vector<Row> rows{
        {"a GTIN-13 meets its 14-digit form",
         {Scan("04006381333931", 30'000, 1)},
         false,
         0,
         ComparisonStatus::Exact,
         30'000,
         0},
        {"a case counts 12 per scanned unit",
         {Scan("14006381333938", 2'000, 1), Scan(" 4006381333931 ", 1'000, 2)},
         false,
         0,
         ComparisonStatus::Short,
         25'000,
         -5'000},
        {"a case label counts (37) of (02)",
         {Scan("(02)04006381333931(37)12", 3'000, 1)},
         false,
         0,
         ComparisonStatus::Over,
         36'000,
         6'000},
        {"a GS1 code through its (01), batch L1",
         {Scan("(01)09506000134352(10)L1", 4'000, 1)},
         false,
         2,
         ComparisonStatus::Exact,
         4'000,
         0},
        {"the article's own row takes all its batches",
         {Scan("(01)09506000134352(10)L1", 4'000, 1), Scan("]C1010950600013435210L9", 1'500, 2)},
         false,
         1,
         ComparisonStatus::Short,
         5'500,
         -4'500},
        {"a full count: not scanned is none", {}, false, 5, ComparisonStatus::NotCounted, 0, -5'000},
        {"a partial count leaves it out",
         {},
         true,
         5,
         ComparisonStatus::NotCounted,
         std::nullopt,
         std::nullopt},
        {"expected none and not scanned is exact", {}, true, 4, ComparisonStatus::Exact, 0, 0},
    };
    const ArticleList list = SampleList();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The last flag marks a partial count: then an unscanned article has no count and no
        // difference, unless it expected none.
        const StockTakeComparison comparison = CompareCount(list, row.scans, row.partial);
        const ComparisonRow& compared = RowOf(comparison, row.article);
        EXPECT_EQ(compared.status, row.status);
        EXPECT_EQ(compared.counted, row.counted);
        EXPECT_EQ(compared.difference, row.difference);
    }
}

TEST(StockTakeComparisonTest, OrdersTotalsAndUnknownCodes) {
    // Figs expect 5 and get 1: -4 times 3.00 is -12. Apples get 29 of 30, which is -2. The case
    // code 24006381333935 is not in the list, so it only shows as unknown. The pears code, scanned
    // without a batch, makes pears exact but leaves both batch rows uncounted.
    const std::vector<DeliveredCode> scans{
        Scan("4006381333931", 29'000, 1),
        Scan("09506000134352", 10'000, 2),
        Scan("FIG-7", 1'000, 3),
        Scan("4006381333932", 1'000, 4),
        Scan("2001234000000", 1'000, 5),
        Scan("24006381333935", 2'000, 6),
        Scan("(01)09780201379624(21)S1", 1'000, 7),
        Scan("(01)09780201379624(21)S2", 1'000, 8),
    };
    const StockTakeComparison comparison = CompareCount(SampleList(), scans, false);

    // By value: figs 4 short at 3.00, batch L2 (scanned without a batch) 6 at 1.00, L1 4, apples 1 at
    // 2.00; then the exact ones, in list order.
    std::vector<std::uint32_t> order;
    for (const ComparisonRow& row : comparison.rows) order.push_back(row.article);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{5, 3, 2, 0, 1, 4}));
    EXPECT_EQ(comparison.rows[0].valueDifference, -12.0);
    // barcodesSeen names each code with the units counted from it, here 29.
    EXPECT_EQ(comparison.rows[3].barcodesSeen,
              "4006381333931 \xC3\x97"
              "29");
    EXPECT_EQ(comparison.rows[3].firstScan, "d1");
    // Totals cover the four articles and not the batch rows: valueShort is figs' -12 plus apples'
    // -2, and counted is 3 because plums were never scanned.
    EXPECT_EQ(comparison.totals.articles, 4u);
    EXPECT_EQ(comparison.totals.counted, 3u);
    EXPECT_EQ(comparison.totals.exact, 2u);
    EXPECT_EQ(comparison.totals.shortOnes, 2u);
    EXPECT_EQ(comparison.totals.valueShort, -14.0);
    EXPECT_TRUE(comparison.notScanned.empty());

    struct Expected {
        const char* barcode;
        std::uint64_t scans;
        UnknownCodeHint hint;
        const char* caseOf;
    };
    // Unknown codes keep first-scan order. The two serials under one (01) form a single entry of
    // two scans, under the first code's text.
    const std::vector<Expected> unknown{
        {"4006381333932", 1, UnknownCodeHint::CheckDigitWrong, ""},
        {"2001234000000", 1, UnknownCodeHint::InStoreCode, ""},
        {"24006381333935", 1, UnknownCodeHint::CaseOfArticle, "A1"},
        {"(01)09780201379624(21)S1", 2, UnknownCodeHint::None, ""},
    };
    ASSERT_EQ(comparison.unknownCodes.size(), unknown.size());
    for (std::size_t i = 0; i < unknown.size(); ++i) {
        SCOPED_TRACE(unknown[i].barcode);
        EXPECT_EQ(comparison.unknownCodes[i].barcode, unknown[i].barcode);
        EXPECT_EQ(comparison.unknownCodes[i].scans, unknown[i].scans);
        EXPECT_EQ(comparison.unknownCodes[i].hint, unknown[i].hint);
        EXPECT_EQ(comparison.unknownCodes[i].caseOfArticle, unknown[i].caseOf);
    }
}

}  // namespace
}  // namespace tallivo
