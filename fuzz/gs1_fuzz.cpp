#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/gs1_check_digit.h"
#include "common/gs1_element_string.h"
#include "common/spreadsheet_rows.h"

// Any barcode a terminal sends must read cleanly; a GTIN read from it is always 14 digits.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view barcode(reinterpret_cast<const char*>(data), size);
    if (const auto parsed = tallivo::ParseGs1ElementString(barcode)) {
        if (!parsed->gtin.empty() && parsed->gtin.size() != 14) __builtin_trap();
    }
    const tallivo::SheetArticle article = tallivo::ArticleOfBarcode(barcode, 2026);
    if (!article.gtin.empty() &&
        (article.gtin.size() != 14 || article.gtin.find_first_not_of("0123456789") != std::string_view::npos))
        __builtin_trap();
    return 0;
}
