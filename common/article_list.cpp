// The articles of a list read, with their barcodes, batches and what they are expected to count.
#include "common/article_list.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "common/list_numbers.h"
#include "common/match_key.h"
#include "common/numbers.h"
#include "common/utf8.h"

namespace tallivo {

namespace {

// The most bytes of a row's content kept for the report of rows not read.
constexpr std::size_t kContentLimit = 200;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "4.00638E+12": a spreadsheet showed a long barcode as a number, and its digits are lost.
bool IsRoundedNumber(std::string_view text) {
    // Accepts digits, an optional point or comma followed by digits, then e or E, an optional '+',
    // and digits to the end: "4.00638E+12" and "4,1e12" pass, while "4006381333931" (no exponent)
    // and "1e-5" (the '-' is not accepted) do not.
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        return i > start;
    };
    if (!digits()) return false;
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        ++i;
        if (!digits()) return false;
    }
    if (i == text.size() || (text[i] != 'e' && text[i] != 'E')) return false;
    ++i;
    if (i < text.size() && text[i] == '+') ++i;
    return digits() && i == text.size();
}

// Clamps at the int64 limits instead of overflowing: the largest value minus 1, plus 5, gives the
// largest value.
Milli SaturatingSum(Milli a, Milli b) {
    constexpr Milli kMost = std::numeric_limits<Milli>::max();
    constexpr Milli kLeast = std::numeric_limits<Milli>::min();
    if (b > 0 && a > kMost - b) return kMost;
    if (b < 0 && a < kLeast - b) return kLeast;
    return a + b;
}

Milli ToMilli(double units) {
    // ListNumber keeps units within a thousand billion, so thousandths fit.
    return static_cast<Milli>(RoundHalfEven(units * 1000));
}

std::string RowContent(const std::vector<std::string>& row, char separator) {
    std::string content;
    // Stops adding cells once the content passes the limit, and takes at most limit+1 bytes of
    // each cell, so a long row never builds a long string; Utf8Prefix then cuts the result to
    // kContentLimit.
    for (std::size_t i = 0; i < row.size() && content.size() <= kContentLimit; ++i) {
        if (i > 0) content.push_back(separator);
        content.append(row[i], 0, kContentLimit + 1);
    }
    return std::string(Utf8Prefix(content, kContentLimit));
}

class ArticleListBuilder {
  public:
    ArticleListBuilder(const ListCells& cells, const ListColumns& columns)
        : cells_(cells), columns_(columns) {}

    // The decimal mark is decided from every data row before any row is read; row 0 is the header
    // and is skipped. The sort puts barcodes in key order at the end, after every index into them
    // has been taken.
    ArticleList build() {
        decideDecimalMark();
        for (std::size_t row = 1; row < cells_.rows.size(); ++row) readRow(row);
        std::sort(list_.barcodes.begin(), list_.barcodes.end(),
                  [](const ListBarcode& a, const ListBarcode& b) { return a.key < b.key; });
        return std::move(list_);
    }

  private:
    struct RowValues {
        std::string_view barcode;
        std::string_view article;
        std::string_view batch;
        Milli expected = 0;
        std::optional<double> unitCost;
        // 1000 thousandths: one scanned unit counts as one unit.
        Milli factor = 1000;
    };

    std::string_view cell(const std::vector<std::string>& row, ListRole role) const {
        const std::optional<std::size_t>& column = columns_[static_cast<std::size_t>(role)];
        // A role with no column, or a row shorter than that column, reads as empty.
        return column && *column < row.size() ? Trimmed(row[*column]) : std::string_view();
    }

    void decideDecimalMark() {
        DecimalMarkVote vote;
        for (std::size_t row = 1; row < cells_.rows.size(); ++row)
            for (const ListRole role : {ListRole::Expected, ListRole::UnitCost, ListRole::Factor})
                vote.add(cell(cells_.rows[row], role));
        // The vote covers every data row's Expected, UnitCost and Factor cells, so the whole list
        // uses one mark.
        mark_ = vote.decided();
    }

    std::optional<ListRowProblem> readValues(const std::vector<std::string>& row, RowValues& values) const {
        values.barcode = cell(row, ListRole::Barcode);
        values.article = cell(row, ListRole::Article);
        values.batch = cell(row, ListRole::Batch);
        // The checks run in order and the first problem found is the one reported; a rounded
        // barcode is caught before the check for a missing barcode.
        if (IsRoundedNumber(values.barcode)) return ListRowProblem::BarcodeAsNumber;
        if (values.barcode.empty() && values.article.empty()) return ListRowProblem::NoBarcode;
        if (const std::string_view expected = cell(row, ListRole::Expected); !expected.empty()) {
            const std::optional<double> units = ListNumber(expected, mark_);
            if (!units) return ListRowProblem::ExpectedNotANumber;
            values.expected = ToMilli(*units);
        }
        if (const std::string_view cost = cell(row, ListRole::UnitCost); !cost.empty()) {
            values.unitCost = ListNumber(cost, mark_);
            if (!values.unitCost) return ListRowProblem::UnitCostNotANumber;
        }
        if (const std::string_view factor = cell(row, ListRole::Factor); !factor.empty()) {
            const std::optional<double> units = ListNumber(factor, mark_);
            // The factor must stay above zero after rounding to thousandths: "0.0004" becomes 0
            // and is rejected.
            if (!units || ToMilli(*units) <= 0) return ListRowProblem::FactorNotANumber;
            values.factor = ToMilli(*units);
        }
        return std::nullopt;
    }

    // The NUL between the parts keeps the pair ("ab", "c") from sharing a key with ("a", "bc").
    static std::string EntryKey(std::string_view article, std::string_view batch) {
        std::string key(article);
        key.push_back('\0');
        key.append(batch);
        return key;
    }

    // Only the article's own entry, the one with an empty batch, is found.
    std::optional<std::uint32_t> findEntry(std::string_view article) const {
        const auto found = entries_.find(EntryKey(article, {}));
        return found == entries_.end() ? std::nullopt : std::optional<std::uint32_t>(found->second);
    }

    // A new key gets the next index into articles and a new article with it; a key seen before
    // returns its existing index unchanged.
    std::uint32_t entry(std::string_view article, std::string_view batch, std::optional<std::uint32_t> own) {
        const auto [found, added] =
            entries_.try_emplace(EntryKey(article, batch), static_cast<std::uint32_t>(list_.articles.size()));
        if (added) {
            ListArticle& made = list_.articles.emplace_back();
            made.article = article;
            made.batch = batch;
            made.batchOf = own;
        }
        return found->second;
    }

    // Expected adds up over the rows; unit cost, description and location keep the first value
    // that is not empty.
    void addRow(const std::vector<std::string>& row, const RowValues& values, std::uint32_t index) {
        ListArticle& article = list_.articles[index];
        article.expected = SaturatingSum(article.expected, values.expected);
        if (!article.unitCost) article.unitCost = values.unitCost;
        if (article.description.empty()) article.description = cell(row, ListRole::Description);
        if (article.location.empty()) article.location = cell(row, ListRole::Location);
    }

    void notRead(std::size_t row, ListRowProblem why) {
        list_.rowsNotRead.push_back({lineOf(row), RowContent(cells_.rows[row], cells_.separator), why});
    }

    std::uint64_t lineOf(std::size_t row) const {
        return row < cells_.lines.size() ? cells_.lines[row] : row + 1;
    }

    void readRow(std::size_t index) {
        const std::vector<std::string>& row = cells_.rows[index];
        // A row whose cells are all blank is skipped without being reported.
        if (std::all_of(row.begin(), row.end(), [](const std::string& c) { return Trimmed(c).empty(); }))
            return;
        RowValues values;
        if (const std::optional<ListRowProblem> problem = readValues(row, values))
            return notRead(index, *problem);

        std::string key;
        bool repaired = false;
        // The repaired GTIN key is tried first; MatchKey is used only when the repair gives
        // nothing.
        if (!values.barcode.empty()) {
            key = RepairedGtinKey(values.barcode);
            repaired = !key.empty();
            if (!repaired) key = MatchKey(values.barcode);
        }
        // A row with no barcode has an empty key and is never looked up.
        const auto known = key.empty() ? barcodes_.end() : barcodes_.find(key);
        std::optional<std::uint32_t> own;
        if (known != barcodes_.end()) {
            // A row without Article joins the article its barcode already has.
            const std::uint32_t holder = list_.barcodes[known->second].article;
            // With an Article cell, the row must name the same article that holds the barcode; an
            // article with no entry yet gives nullopt, which differs from the holder, so the row
            // is not read.
            own = values.article.empty() ? std::optional<std::uint32_t>(holder) : findEntry(values.article);
            if (own != holder) return notRead(index, ListRowProblem::BarcodeOfAnotherArticle);
        } else {
            // A row without Article is filed under its barcode text; a row without barcode adds an
            // article but no barcode.
            own = entry(values.article.empty() ? values.barcode : values.article, {}, std::nullopt);
            if (!key.empty()) {
                barcodes_.emplace(key, static_cast<std::uint32_t>(list_.barcodes.size()));
                list_.barcodes.push_back({std::move(key), *own, values.factor});
            }
        }
        // A batch row adds to the article's own entry as well as its batch entry, so the article's
        // Expected includes its batches.
        addRow(row, values, *own);
        if (!values.batch.empty()) {
            list_.hasBatches = true;
            // A copy: making the batch's entry may move the articles.
            const std::string article = list_.articles[*own].article;
            addRow(row, values, entry(article, values.batch, own));
        }
        // true adds 1 to the count.
        list_.rowsRepaired += repaired;
    }

    const ListCells& cells_;
    const ListColumns& columns_;
    DecimalMark mark_ = DecimalMark::Point;
    ArticleList list_;
    // Needed only while the list is built: Article, NUL, Batch/Lot to the entry; a barcode's key
    // to its place in list_.barcodes.
    std::unordered_map<std::string, std::uint32_t> entries_;
    // Maps a key to its index in list_.barcodes; the indexes are only used while rows are read,
    // before build sorts the barcodes.
    std::unordered_map<std::string, std::uint32_t> barcodes_;
};

}  // namespace

// The builder is a temporary: its references to cells and columns live only for this call.
ArticleList BuildArticleList(const ListCells& cells, const ListColumns& columns) {
    return ArticleListBuilder(cells, columns).build();
}

}  // namespace tallivo
