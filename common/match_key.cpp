/*
 * Turns a scanned or listed barcode into the text articles are matched by: the GTIN when
 * ArticleOfBarcode finds one, otherwise the trimmed code. RepairedGtinKey offers a second key for
 * list codes that lost a leading zero.
 */
#include "common/match_key.h"

#include <algorithm>

#include "common/gs1_check_digit.h"
#include "common/spreadsheet_rows.h"

namespace tallivo {

namespace {

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Gtin14(std::string_view digits) {
    // Pads with leading zeros to 14 digits; the only caller here passes 8 or 12.
    std::string key(14 - digits.size(), '0');
    key.append(digits);
    return key;
}

}  // namespace

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string MatchKey(std::string_view barcode) {
    const std::string_view code = Trimmed(barcode);
    // The expiry's year plays no part in the key.
    SheetArticle article = ArticleOfBarcode(code, 2000);
    return article.gtin.empty() ? std::string(code) : std::move(article.gtin);
}

std::string RepairedGtinKey(std::string_view listBarcode) {
    const std::string_view code = Trimmed(listBarcode);
    // Seven or eleven digits only: the zero put back in front must make the check digit hold, else
    // no key is given.
    if (!AllDigits(code) || (code.size() != 7 && code.size() != 11)) return {};
    const std::string repaired = "0" + std::string(code);
    if (!Gs1CheckDigitHolds(repaired)) return {};
    return Gtin14(repaired);
}

}  // namespace tallivo
