#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/list_cells.h"

namespace tallivo {

// What a column of an article list is for.
enum class ListRole { Barcode, Article, Description, Expected, UnitCost, Factor, Location, Batch };
inline constexpr std::size_t kListRoleCount = 8;

// The column of each role, by index into the header; nothing where the list has none.
using ListColumns = std::array<std::optional<std::size_t>, kListRoleCount>;

// A choice the user made in the wizard, by header name: a name picks that column, an empty
// name picks none for the role, no choice leaves the role to the recognised names.
using ListColumnChoices = std::array<std::optional<std::string>, kListRoleCount>;

// A header cell as it is compared: trimmed, lower case, accents and punctuation gone
// ("Art.-Nr." is "artnr").
std::string NormalizedHeader(std::string_view cell);

// Each role's column: the stored choice where there is one, else the leftmost header cell among
// the role's recognised names.
ListColumns FindListColumns(const std::vector<std::string>& header, const ListColumnChoices& choices);

// Why a row of the list was not read.
enum class ListRowProblem {
    NoBarcode,           // neither a barcode nor an article
    BarcodeAsNumber,     // 4.00638E+12: a spreadsheet made the barcode a rounded number
    ExpectedNotANumber,  // the Expected cell holds no number
    UnitCostNotANumber,
    FactorNotANumber,         // or not above 0
    BarcodeOfAnotherArticle,  // an earlier row gave the barcode to another Article
};

struct ListRowNotRead {
    std::uint64_t line = 0;
    std::string content;  // the row's cells joined by the file's separator, cut to a few hundred bytes
    ListRowProblem why = ListRowProblem::NoBarcode;
};

// Quantities in thousandths: they compare to three decimals.
using Milli = std::int64_t;

struct ListArticle {
    std::string article;  // as the list spells it; the first barcode where the list has no Article
    std::string description;
    std::string location;
    std::string batch;   // empty for the article's own row
    Milli expected = 0;  // the sum of its rows'
    std::optional<double> unitCost;
    std::optional<std::uint32_t> batchOf;  // a batch row: the index of its article's own row
};

// One barcode of the list, under the key scans are matched by (MatchKey).
struct ListBarcode {
    std::string key;
    std::uint32_t article = 0;  // index into ArticleList::articles
    Milli factor = 1000;        // units one scanned unit of this barcode counts, in thousandths
};

struct ArticleList {
    std::vector<ListArticle> articles;
    std::vector<ListBarcode> barcodes;  // in the order of their keys, each key once
    std::vector<ListRowNotRead> rowsNotRead;
    std::uint64_t rowsRepaired = 0;  // a barcode of 7 or 11 digits whose leading zero was put back
    bool hasBatches = false;
};

// The articles of a list read: rows with one Article are aliases of it, Expected summed; a
// decimal comma or point decided once for the whole list from its numbers.
ArticleList BuildArticleList(const ListCells& cells, const ListColumns& columns);

}  // namespace tallivo
