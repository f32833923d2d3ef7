/*
 * Feeds arbitrary bytes to ParseTextList, then to BuildArticleList with the columns found in the
 * first row, and traps on any broken invariant of either.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/article_list.h"
#include "common/list_cells.h"
#include "common/utf8.h"

// Any file a user picks as the list must read cleanly into rows of UTF-8 on rising lines, and
// the articles built from them must point only at each other.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const tallivo::ListReading reading = tallivo::ParseTextList(bytes);
    const tallivo::ListCells& cells = reading.cells;
    // A reading without a fault must have rows and a faulted one none, so equal truth values mean
    // one rule broke.
    if ((reading.fault == tallivo::ListFault::None) == cells.rows.empty()) __builtin_trap();
    if (cells.rows.size() != cells.lines.size()) __builtin_trap();
    // Line numbers must rise strictly: sorted, with no two neighbours equal.
    if (!std::is_sorted(cells.lines.begin(), cells.lines.end()) ||
        std::adjacent_find(cells.lines.begin(), cells.lines.end()) != cells.lines.end())
        __builtin_trap();
    for (const auto& row : cells.rows)
        for (const auto& cell : row)
            if (!tallivo::IsValidUtf8(cell)) __builtin_trap();
    if (cells.rows.empty()) return 0;

    const tallivo::ArticleList list =
        tallivo::BuildArticleList(cells, tallivo::FindListColumns(cells.rows[0], {}));
    for (std::size_t i = 0; i < list.barcodes.size(); ++i) {
        if (list.barcodes[i].article >= list.articles.size() || list.barcodes[i].factor <= 0)
            __builtin_trap();
        // Barcode keys must rise strictly, so no key appears twice.
        if (i > 0 && !(list.barcodes[i - 1].key < list.barcodes[i].key)) __builtin_trap();
    }
    for (std::size_t i = 0; i < list.articles.size(); ++i)
        if (list.articles[i].batchOf && *list.articles[i].batchOf >= i) __builtin_trap();
    for (const auto& row : list.rowsNotRead)
        if (row.content.size() > 200 || !tallivo::IsValidUtf8(row.content)) __builtin_trap();
    return 0;
}
