/*
 * Reads the numbers of an article list whose spreadsheet may use either mark as decimal.
 * DecimalMarkVote::add counts, cell by cell, which mark the list's numbers point to, and
 * ListNumber then reads a cell under the mark decided. Both pass the cell through Compacted first,
 * so blanks, apostrophes and a currency sign never reach the digit checks. ListNumber rebuilds the
 * cell as a plain dot-decimal text for std::from_chars and refuses anything left over.
 */
#include "common/list_numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tallivo {

namespace {

// The bound on the absolute value in ListNumber; 1e15 itself is still accepted.
constexpr double kLargest = 1e15;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool StripPrefix(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

bool StripSuffix(std::string_view& text, std::string_view suffix) {
    if (!text.ends_with(suffix)) return false;
    text.remove_suffix(suffix.size());
    return true;
}

void TrimBlanks(std::string_view& text) {
    while (StripPrefix(text, " ") || StripPrefix(text, "\t") || StripPrefix(text, "\xC2\xA0")) {
    }
    while (StripSuffix(text, " ") || StripSuffix(text, "\t") || StripSuffix(text, "\xC2\xA0")) {
    }
}

// The cell without blanks, currency sign and the grouping blanks and apostrophes: what is left
// of a number is digits, marks, a sign and an exponent.
std::string Compacted(std::string_view cell) {
    constexpr std::string_view kCurrencies[] = {"\xE2\x82\xAC", "$", "\xC2\xA3"};
    TrimBlanks(cell);
    // Only the first sign found at either end is removed, once; a second sign, or one in the
    // middle, stays and later makes the cell no number.
    for (const std::string_view sign : kCurrencies) {
        if (StripPrefix(cell, sign) || StripSuffix(cell, sign)) break;
    }
    std::string compact;
    compact.reserve(cell.size());
    for (std::size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] == ' ' || cell[i] == '\'') continue;
        // A no-break space, and the narrow one French exports use.
        if (cell.substr(i).starts_with("\xC2\xA0")) {
            // The second byte is skipped here; the narrow space below skips its other two.
            ++i;
            continue;
        }
        if (cell.substr(i).starts_with("\xE2\x80\xAF")) {
            i += 2;
            continue;
        }
        compact.push_back(cell[i]);
    }
    return compact;
}

// At least one digit and nothing but digits, marks, signs and exponent letters, so a text such as
// ABC-1 casts no vote.
bool LooksNumeric(std::string_view text) {
    return !text.empty() && std::any_of(text.begin(), text.end(), IsDigit) &&
           std::all_of(text.begin(), text.end(), [](char c) {
               return IsDigit(c) || c == '.' || c == ',' || c == '-' || c == '+' || c == 'e' || c == 'E';
           });
}

// The digits of `text` from `position` on, with grouping marks between threes after the first
// one to three digits; `position` moves past them. False when a group is cut short.
bool TakeWholePart(std::string_view text, std::size_t& position, char grouping, std::string& plain) {
    // With grouping '.', 1.234.567 gives 1234567 and true; 12.34 ends on a two-digit group and
    // 1234.567 hits the mark after four digits, both false. Any other character, such as the
    // decimal mark, ends the part.
    std::size_t digitsInGroup = 0;
    bool grouped = false;
    for (; position < text.size(); ++position) {
        const char c = text[position];
        if (IsDigit(c)) {
            plain.push_back(c);
            ++digitsInGroup;
        } else if (c == grouping) {
            if (digitsInGroup == 0 || digitsInGroup > 3 || (grouped && digitsInGroup != 3)) return false;
            grouped = true;
            digitsInGroup = 0;
        } else {
            break;
        }
    }
    return !grouped || digitsInGroup == 3;
}

}  // namespace

void DecimalMarkVote::add(std::string_view cell) {
    const std::string text = Compacted(cell);
    if (!LooksNumeric(text)) return;
    const std::size_t commas = std::count(text.begin(), text.end(), ',');
    const std::size_t points = std::count(text.begin(), text.end(), '.');
    // Both marks present: the later one is decimal, so 1.234,5 votes comma and 1,234.5 votes
    // point.
    if (commas > 0 && points > 0) {
        (text.rfind(',') > text.rfind('.') ? comma_ : point_) += 1;
    } else if (commas + points > 1) {
        // Only one kind, more than once: it groups thousands.
        (commas > 0 ? point_ : comma_) += 1;
    } else if (commas + points == 1) {
        // One mark once: decimal unless the cell could be a grouped thousand, 1 to 3 digits
        // without a leading zero and then exactly three digits. So 2,5 and 0,125 vote comma, while
        // 1,234 casts no vote.
        const char mark = commas > 0 ? ',' : '.';
        const std::size_t at = text.find(mark);
        std::string_view whole = std::string_view(text).substr(0, at);
        if (!whole.empty() && (whole.front() == '-' || whole.front() == '+')) whole.remove_prefix(1);
        const std::size_t after = text.size() - at - 1;
        const bool couldGroup =
            after == 3 && !whole.empty() && whole.size() <= 3 && whole.front() != '0' &&
            std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at) + 1, text.end(), IsDigit);
        if (!couldGroup) (commas > 0 ? comma_ : point_) += 1;
    }
}

std::optional<double> ListNumber(std::string_view cell, DecimalMark mark) {
    const std::string text = Compacted(cell);
    const char decimal = mark == DecimalMark::Comma ? ',' : '.';
    const char grouping = mark == DecimalMark::Comma ? '.' : ',';
    std::string plain;
    std::size_t position = 0;
    // A leading plus is dropped and a minus kept; a sign anywhere else is left over and refuses
    // the cell.
    if (position < text.size() && (text[position] == '-' || text[position] == '+')) {
        if (text[position] == '-') plain.push_back('-');
        ++position;
    }
    const std::size_t wholeStart = plain.size();
    if (!TakeWholePart(text, position, grouping, plain)) return std::nullopt;
    // A lone sign or mark has no digit and gives nothing.
    bool digits = plain.size() > wholeStart;
    if (position < text.size() && text[position] == decimal) {
        plain.push_back('.');
        for (++position; position < text.size() && IsDigit(text[position]); ++position) {
            plain.push_back(text[position]);
            digits = true;
        }
    }
    if (!digits) return std::nullopt;
    if (position < text.size() && (text[position] == 'e' || text[position] == 'E')) {
        plain.push_back('e');
        ++position;
        if (position < text.size() && (text[position] == '-' || text[position] == '+'))
            plain.push_back(text[position++]);
        // 2e and 2e- end here with no exponent digits and give nothing.
        if (position == text.size()) return std::nullopt;
        for (; position < text.size() && IsDigit(text[position]); ++position) plain.push_back(text[position]);
    }
    // Anything the steps above did not take, such as a second decimal mark or a letter, refuses
    // the whole cell.
    if (position != text.size()) return std::nullopt;
    double value = 0;
    // from_chars reads the dot form whatever the locale; an exponent past double's range fails
    // here.
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error != std::errc() || end != plain.data() + plain.size() || !(std::fabs(value) <= kLargest))
        return std::nullopt;
    return value;
}

}  // namespace tallivo
