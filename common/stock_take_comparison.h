#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/article_list.h"

namespace tallivo {

// What the stock-take delivered of one code, summed over its deliveries. Kept per code as
// delivered, so a list changed between deliveries is matched afresh.
struct DeliveredCode {
    std::string code;  // UTF-8, as first delivered
    Milli quantity = 0;
    std::uint64_t scans = 0;
    // The stock-take's record numbers of the code's first and last scan, and their delivered
    // date and time text.
    std::uint64_t firstOrder = 0;
    std::uint64_t lastOrder = 0;
    std::string firstScan;
    std::string lastScan;
};

enum class ComparisonStatus { Exact, Short, Over, NotCounted };

struct ComparisonRow {
    std::uint32_t article = 0;  // into ArticleList::articles: an article's own row or a batch row
    ComparisonStatus status = ComparisonStatus::Exact;
    // Empty in a partial count for an article not scanned.
    std::optional<Milli> counted;
    std::optional<Milli> difference;
    std::optional<double> valueDifference;  // with a unit cost only
    std::string barcodesSeen;               // "code ×n, code ×n", n the quantity scanned
    std::uint64_t scans = 0;
    std::string firstScan;
    std::string lastScan;
};

enum class UnknownCodeHint { None, CheckDigitWrong, InStoreCode, CaseOfArticle };

// Delivered codes the list does not know, one per GTIN (batch and serial set aside) or else per
// code.
struct UnknownCode {
    std::string barcode;  // as first delivered
    Milli quantity = 0;
    std::uint64_t scans = 0;
    std::string firstScan;
    std::string lastScan;
    UnknownCodeHint hint = UnknownCodeHint::None;
    std::string caseOfArticle;  // with CaseOfArticle: the article whose case it may be
};

// Of the articles' own rows; batch rows only show in the rows.
struct ComparisonTotals {
    std::uint64_t articles = 0;
    std::uint64_t counted = 0;  // scanned at all
    std::uint64_t exact = 0;
    std::uint64_t shortOnes = 0;
    std::uint64_t over = 0;
    std::uint64_t notCounted = 0;
    double valueShort = 0;  // the sum of the negative value differences
    double valueOver = 0;
    double netValue() const { return valueShort + valueOver; }
};

struct StockTakeComparison {
    // The largest absolute value difference first, then the largest absolute difference, rows
    // without a difference last.
    std::vector<ComparisonRow> rows;
    // Articles expected above 0 and never scanned, in location order.
    std::vector<std::uint32_t> notScanned;
    std::vector<UnknownCode> unknownCodes;
    ComparisonTotals totals;
};

// A full count takes an article not scanned as 0 on the shelf; a partial count leaves it out.
StockTakeComparison CompareCount(const ArticleList& list, const std::vector<DeliveredCode>& delivered,
                                 bool partialCount);

}  // namespace tallivo
