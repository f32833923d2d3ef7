/*
 * Compares what a stock-take delivered with an article list, with quantities in thousandths of a
 * unit (Milli). CompareCount passes each delivered code to a Comparer. The Comparer turns the code
 * into an Attribution, finds its key among the list's barcodes and adds the scaled units to the
 * tally of that barcode's own article, and also to a batch row when the list has batches. A key
 * the list lacks joins an unknown-code group instead. finish then turns the tallies into sorted
 * rows and totals, lists unscanned articles by location and gives each unknown group a hint;
 * tallies and groups point into the delivered codes and the maps view the list, so both must
 * outlive the Comparer, as they do inside CompareCount.
 */
#include "common/stock_take_comparison.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "common/gs1_check_digit.h"
#include "common/gs1_element_string.h"
#include "common/match_key.h"
#include "common/spreadsheet_rows.h"

namespace tallivo {

namespace {

// One unit in thousandths: a quantity of 2.5 is held as 2500.
constexpr Milli kOne = 1000;

// "2", "2.5", "-0.125": thousandths as the shortest decimal.
std::string MilliText(Milli value) {
    std::string text = value < 0 ? "-" : "";
    // The magnitude is taken in unsigned arithmetic, so the most negative Milli has one as well.
    const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : value;
    text += std::to_string(magnitude / kOne);
    std::uint64_t thousandths = magnitude % kOne;
    if (thousandths == 0) return text;
    // Adding kOne pads the fraction to three digits before the leading 1 is cut: 5 thousandths
    // give "1005", then "005"; trailing zeros then go, so 2500 gives "2" and "5", read "2.5".
    std::string fraction = std::to_string(thousandths + kOne).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    return text + "." + fraction;
}

// What a scanned unit of a delivered code counts, and for which list barcode.
struct Attribution {
    std::string key;           // the list barcode's key to look for
    std::string batch;         // (10), for a list with batches
    Milli multiplier = kOne;   // a case label's (37)
    std::string unknownGroup;  // the Unknown codes row it joins when the list lacks the key
    std::string gtin;          // of that row, for its hint
};

// The reference year only serves ArticleOfBarcode's expiry, which the attribution does not keep. A
// code with a GTIN is keyed by its 14 digits. A label with both a content GTIN and a count is
// keyed by the content GTIN and counts that many units per scan. Anything else is keyed by the
// trimmed code.
Attribution AttributionOf(std::string_view delivered) {
    const std::string_view code = Trimmed(delivered);
    Attribution attribution;
    SheetArticle article = ArticleOfBarcode(code, 2000);
    if (article.gtin.empty()) {
        const std::optional<Gs1ElementString> label = ParseGs1ElementString(code);
        if (label && !label->contentGtin.empty() && !label->contentCount.empty()) {
            attribution.key = label->contentGtin;
            // Example: a count of "12" gives a multiplier of 12000.
            attribution.multiplier = std::strtoll(label->contentCount.c_str(), nullptr, 10) * kOne;
            attribution.batch = label->batch;
            attribution.gtin = label->contentGtin;
        } else {
            attribution.key = std::string(code);
        }
    } else {
        attribution.key = article.gtin;
        attribution.batch = std::move(article.batch);
        attribution.gtin = std::move(article.gtin);
    }
    // Deliveries that resolve to the same key share one unknown row.
    attribution.unknownGroup = attribution.key;
    return attribution;
}

// Quantity times case multiplier times the barcode's factor, each in thousandths, worked in 128
// bits and then clamped to Milli's range. Example: 2 scanned (2000) of a case of 12 (12000) at
// factor 1 (1000): 2000 × 12000 / 1000 = 24000, × 1000 / 1000 = 24000, i.e. 24 units. Each
// division truncates toward zero.
Milli Units(Milli quantity, Milli multiplier, Milli factor) {
    const __int128 units = static_cast<__int128>(quantity) * multiplier / kOne * factor / kOne;
    const __int128 limit = std::numeric_limits<Milli>::max();
    return static_cast<Milli>(std::clamp<__int128>(units, -limit, limit));
}

// What one list row has received: counted units, scans, the earliest and latest delivered code by
// order, and each contributing code with its quantity as text.
struct Tally {
    bool seen = false;
    Milli counted = 0;
    std::uint64_t scans = 0;
    std::uint64_t firstOrder = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t lastOrder = 0;
    const DeliveredCode* first = nullptr;
    const DeliveredCode* last = nullptr;
    std::string barcodesSeen;

    void add(const DeliveredCode& code, Milli units) {
        seen = true;
        counted += units;
        scans += code.scans;
        // On equal orders the code added earlier stays first, while the code added later becomes
        // last.
        if (code.firstOrder < firstOrder) firstOrder = code.firstOrder, first = &code;
        if (code.lastOrder >= lastOrder) lastOrder = code.lastOrder, last = &code;
        if (!barcodesSeen.empty()) barcodesSeen += ", ";
        barcodesSeen += code.code + " \xC3\x97" + MilliText(code.quantity);
    }
};

UnknownCodeHint HintOf(std::string_view gtin) {
    // Tested in this order, so a wrong check digit outranks an in-store prefix.
    if (gtin.empty()) return UnknownCodeHint::None;
    if (!Gs1CheckDigitHolds(gtin)) return UnknownCodeHint::CheckDigitWrong;
    // A GTIN-13 from 20 to 29, a UPC-A or a GTIN-8 beginning with 2, in their 14-digit form.
    if (gtin[0] == '0' && gtin[1] == '2') return UnknownCodeHint::InStoreCode;
    if (gtin.substr(0, 2) == "00" && gtin[2] == '2') return UnknownCodeHint::InStoreCode;
    if (gtin.substr(0, 6) == "000000" && gtin[6] == '2') return UnknownCodeHint::InStoreCode;
    return UnknownCodeHint::None;
}

class Comparer {
  public:
    // Where the list repeats a key, the first barcode wins; where an article has two batch rows
    // with one batch, the first row wins. Barcode keys are views into the list.
    Comparer(const ArticleList& list, bool partialCount)
        : list_(list), partial_(partialCount), tallies_(list.articles.size()) {
        for (std::uint32_t i = 0; i < list.barcodes.size(); ++i)
            barcodes_.try_emplace(list.barcodes[i].key, i);
        for (std::uint32_t i = 0; i < list.articles.size(); ++i)
            if (const ListArticle& row = list.articles[i]; row.batchOf)
                batchRows_.try_emplace(BatchKey(*row.batchOf, row.batch), i);
    }

    void add(const DeliveredCode& code) {
        Attribution attribution = AttributionOf(code.code);
        const auto found = barcodes_.find(attribution.key);
        if (found == barcodes_.end()) return addUnknown(code, std::move(attribution));
        const ListBarcode& barcode = list_.barcodes[found->second];
        // A barcode on a batch row counts for the article that row belongs to, so the parent's
        // tally holds every batch.
        const std::uint32_t own = list_.articles[barcode.article].batchOf.value_or(barcode.article);
        const Milli units = Units(code.quantity, attribution.multiplier, barcode.factor);
        tallies_[own].add(code, units);
        // The batch row gets the same units again; rowOf keeps batch rows out of the totals, so
        // nothing is summed twice.
        if (!list_.hasBatches || attribution.batch.empty()) return;
        if (const auto batchRow = batchRows_.find(BatchKey(own, attribution.batch));
            batchRow != batchRows_.end())
            tallies_[batchRow->second].add(code, units);
    }

    StockTakeComparison finish() {
        StockTakeComparison result;
        for (std::uint32_t i = 0; i < list_.articles.size(); ++i)
            result.rows.push_back(rowOf(i, result.totals));
        // Rows with a non-zero difference come first (a row without one counts as zero), then
        // those with the larger absolute value difference, then the larger absolute quantity
        // difference; the sort is stable, so ties keep list order.
        std::stable_sort(
            result.rows.begin(), result.rows.end(), [](const ComparisonRow& a, const ComparisonRow& b) {
                const bool aDiffers = a.difference.value_or(0) != 0;
                const bool bDiffers = b.difference.value_or(0) != 0;
                if (aDiffers != bDiffers) return aDiffers;
                const double aValue = std::abs(a.valueDifference.value_or(0));
                const double bValue = std::abs(b.valueDifference.value_or(0));
                if (aValue != bValue) return aValue > bValue;
                return std::llabs(a.difference.value_or(0)) > std::llabs(b.difference.value_or(0));
            });
        // Only top-level articles that were expected and received no delivered code at all.
        for (std::uint32_t i = 0; i < list_.articles.size(); ++i)
            if (!list_.articles[i].batchOf && list_.articles[i].expected > 0 && !tallies_[i].seen)
                result.notScanned.push_back(i);
        std::stable_sort(result.notScanned.begin(), result.notScanned.end(),
                         [this](std::uint32_t a, std::uint32_t b) {
                             return list_.articles[a].location < list_.articles[b].location;
                         });
        for (Unknown& unknown : unknown_) {
            unknown.code.hint = HintOf(unknown.gtin);
            // caseOf is tried only when no other hint applies, so a wrong check digit or an
            // in-store code is never reported as a case.
            if (unknown.code.hint == UnknownCodeHint::None) unknown.code.caseOfArticle = caseOf(unknown.gtin);
            if (!unknown.code.caseOfArticle.empty()) unknown.code.hint = UnknownCodeHint::CaseOfArticle;
            // first and last are set when a group is created, so they are never null here.
            unknown.code.firstScan = unknown.first->firstScan;
            unknown.code.lastScan = unknown.last->lastScan;
            unknown.code.barcode = unknown.first->code;
            result.unknownCodes.push_back(std::move(unknown.code));
        }
        return result;
    }

  private:
    struct Unknown {
        UnknownCode code;
        std::string gtin;
        const DeliveredCode* first = nullptr;
        const DeliveredCode* last = nullptr;
    };

    // An article's number never contains the separator byte, so the first one marks where the
    // batch starts and no two pairs share a key.
    static std::string BatchKey(std::uint32_t article, std::string_view batch) {
        return std::to_string(article) + '\x1d' + std::string(batch);
    }

    // The first code of a group sets both first and last. Every code adds its delivered quantity
    // as it is, without the case multiplier, and its scans.
    void addUnknown(const DeliveredCode& code, Attribution attribution) {
        const auto [at, added] =
            unknownGroups_.try_emplace(std::move(attribution.unknownGroup), unknown_.size());
        if (added)
            unknown_.push_back(
                {.code = {}, .gtin = std::move(attribution.gtin), .first = &code, .last = &code});
        Unknown& unknown = unknown_[at->second];
        unknown.code.quantity += code.quantity;
        unknown.code.scans += code.scans;
        if (code.firstOrder < unknown.first->firstOrder) unknown.first = &code;
        if (code.lastOrder >= unknown.last->lastOrder) unknown.last = &code;
    }

    // A GTIN-14 with an indicator 1 to 8 over an article's own GTIN.
    std::string caseOf(std::string_view gtin) const {
        // Example: indicator 1 and the next 12 digits become "0" plus those digits; with its check
        // digit recomputed this is the 14-digit form of the unit inside, and a list barcode with
        // that key names the case's article (the parent, when it is a batch row).
        if (gtin.size() != 14 || gtin[0] < '1' || gtin[0] > '8') return {};
        std::string inner = "0" + std::string(gtin.substr(1, 12));
        const std::optional<char> check = Gs1CheckDigit(inner);
        if (!check) return {};
        inner.push_back(*check);
        const auto found = barcodes_.find(inner);
        if (found == barcodes_.end()) return {};
        const ListBarcode& barcode = list_.barcodes[found->second];
        return list_.articles[list_.articles[barcode.article].batchOf.value_or(barcode.article)].article;
    }

    ComparisonRow rowOf(std::uint32_t index, ComparisonTotals& totals) const {
        const ListArticle& article = list_.articles[index];
        const Tally& tally = tallies_[index];
        ComparisonRow row;
        row.article = index;
        row.scans = tally.scans;
        row.barcodesSeen = tally.barcodesSeen;
        if (tally.first != nullptr) row.firstScan = tally.first->firstScan;
        if (tally.last != nullptr) row.lastScan = tally.last->lastScan;
        // In a partial count an expected article nobody scanned gets neither a count nor a
        // difference; in a full count it counts as zero.
        if (tally.seen || article.expected == 0 || !partial_) {
            row.counted = tally.counted;
            row.difference = tally.counted - article.expected;
        }
        // Past this test a difference is always set: an unseen row with expected 0 passed the test
        // above. A zero difference leaves the status as the row begins.
        if (!tally.seen && article.expected != 0)
            row.status = ComparisonStatus::NotCounted;
        else if (*row.difference < 0)
            row.status = ComparisonStatus::Short;
        else if (*row.difference > 0)
            row.status = ComparisonStatus::Over;
        // Example: a difference of -1500 at a unit cost of 4 gives -6.
        if (row.difference && article.unitCost)
            row.valueDifference = static_cast<double>(*row.difference) / kOne * *article.unitCost;
        // Batch rows stay out of the totals, as their units are already in their parent's.
        if (article.batchOf) return row;
        ++totals.articles;
        if (tally.seen) ++totals.counted;
        switch (row.status) {
            case ComparisonStatus::Exact:
                ++totals.exact;
                break;
            case ComparisonStatus::Short:
                ++totals.shortOnes;
                break;
            case ComparisonStatus::Over:
                ++totals.over;
                break;
            case ComparisonStatus::NotCounted:
                ++totals.notCounted;
                break;
        }
        // Shortfalls add to valueShort; anything else, zero included, goes to valueOver.
        const double value = row.valueDifference.value_or(0);
        (value < 0 ? totals.valueShort : totals.valueOver) += value;
        return row;
    }

    const ArticleList& list_;
    const bool partial_;
    std::vector<Tally> tallies_;
    // Each list barcode's key, viewed in the list, to that barcode's index.
    std::unordered_map<std::string_view, std::uint32_t> barcodes_;
    std::unordered_map<std::string, std::uint32_t> batchRows_;
    // Each unknown group's key to its place in unknown_, which keeps the order in which the groups
    // first arrived.
    std::unordered_map<std::string, std::size_t> unknownGroups_;
    std::vector<Unknown> unknown_;
};

}  // namespace

// Codes are added in delivered order, which settles the ties in first and last and the order of
// the unknown rows.
StockTakeComparison CompareCount(const ArticleList& list, const std::vector<DeliveredCode>& delivered,
                                 bool partialCount) {
    Comparer comparer(list, partialCount);
    for (const DeliveredCode& code : delivered) comparer.add(code);
    return comparer.finish();
}

}  // namespace tallivo
