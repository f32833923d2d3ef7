#include "common/spreadsheet_rows.h"

#include <algorithm>
#include <cmath>

#include "common/code_page.h"
#include "common/gs1_check_digit.h"
#include "common/gs1_element_string.h"
#include "common/numbers.h"
#include "common/sha256.h"
#include "common/utf8.h"

namespace tallivo {

bool SheetShowsDateTime(const RecordLayout& layout) {
    return layout.HideDateTime == "0";
}

SheetRecord SplitForSheet(std::string_view line, const RecordLayout& layout) {
    constexpr std::size_t npos = std::string_view::npos;
    const std::array<std::size_t, 5> sep = FieldSeparators(line);
    SheetRecord record;
    record.barcode = line;
    if (sep[1] == npos) return record;
    const double quantity = LeadingNumber(line.substr(sep[0] + 1, sep[1] - sep[0] - 1));
    // The text output leaves such a line as it is too.
    if (!std::isfinite(quantity)) return record;
    record.split = true;
    record.barcode = line.substr(0, sep[0]);
    record.quantity = quantity;
    record.dated = SheetShowsDateTime(layout) && sep[3] != npos;
    if (record.dated) {
        // The date field ends at its own ";"; a missing time field is an empty cell, not the line.
        const std::size_t dateEnd = sep[4] == npos ? line.size() : sep[4];
        record.date = line.substr(sep[3] + 1, std::min<std::size_t>(10, dateEnd - sep[3] - 1));
        if (sep[4] != npos) record.time = line.substr(sep[4] + 1);
    }
    return record;
}

namespace {

// "_x" (or "_X"), four hex digits and "_" from `at`: the form a sheet's text escapes a
// character in, so readers would show that character instead of these seven.
bool StartsEscapeForm(const std::u16string& text, std::size_t at) {
    const auto hex = [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    return at + 7 <= text.size() && text[at] == u'_' && (text[at + 1] == u'x' || text[at + 1] == u'X') &&
           hex(text[at + 2]) && hex(text[at + 3]) && hex(text[at + 4]) && hex(text[at + 5]) &&
           text[at + 6] == u'_';
}

// ASCII reads the same in every code page and is its own UTF-8; without a NUL or an
// underscore (which might begin an escape form) and within a cell's length it stays as it is.
bool StaysAsItIs(std::string_view bytes) {
    if (bytes.size() > kCellCharacters) return false;
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == 0 || c >= 0x80 || c == '_') return false;
    }
    return true;
}

}  // namespace

std::string SheetText(std::string_view bytes) {
    std::string utf8;
    SheetTextInto(bytes, utf8);
    return utf8;
}

void SheetTextInto(std::string_view bytes, std::string& utf8) {
    if (StaysAsItIs(bytes)) {
        utf8.assign(bytes);
        return;
    }
    const std::u16string text = TextFromBytes(bytes);
    utf8.clear();
    utf8.reserve(text.size());
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size() && characters < kCellCharacters; ++i, ++characters) {
        char32_t c = text[i];
        // The library takes C strings: a NUL would end the cell there. It shows as a mark.
        if (c == 0) c = 0xFFFD;
        // Its underscore escaped ("_x005F_"), the form shows as delivered. The library escapes
        // only control characters; it leaves such a form as it stands.
        if (characters + 7 <= kCellCharacters && StartsEscapeForm(text, i)) {
            utf8 += "_x005F_";
            continue;
        }
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80)
            utf8.push_back(static_cast<char>(c));
        else
            AppendUtf8(c, utf8);
    }
}

std::size_t SheetTextWidth(std::string_view utf8) {
    std::size_t width = 0;
    for (const char byte : utf8)
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++width;
    return width;
}

void ArticleTotals::add(std::string_view barcode, double quantity) {
    // A cell shows no more than its first kCellCharacters; past them a digest of the whole tells
    // two barcodes apart, so a long one costs no more than a cell holds.
    std::string longKey;
    if (barcode.size() > kCellCharacters) {
        longKey.assign(barcode.substr(0, kCellCharacters)).append(1, '\0').append(Sha256Hex(barcode));
        barcode = longKey;
    }
    const KeyIndex::Found found = barcodes_.insert(barcode);
    if (found.added) sums_.emplace_back();
    Sum& sum = sums_[found.number];
    sum.quantity += quantity;
    ++sum.lines;
}

ArticleTotals::Total ArticleTotals::at(std::size_t number) const {
    const Sum& sum = sums_[number];
    return {barcodes_.key(static_cast<std::uint32_t>(number)), sum.quantity, sum.lines};
}

namespace {

// A terminal with symbology identifiers on puts one before every code: "]", a letter and a
// digit. Past any but the GS1 ones the code reads as it would without one; an EAN-13 or UPC-A
// with its add-on (]E3) keeps the add-on apart from the GTIN.
std::string_view WithoutSymbologyIdentifier(std::string_view barcode) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (barcode.size() < 3 || barcode[0] != ']' || !letter(barcode[1]) || barcode[2] < '0' ||
        barcode[2] > '9')
        return barcode;
    const bool addOn = barcode.substr(0, 3) == "]E3";
    barcode.remove_prefix(3);
    return addOn ? barcode.substr(0, 13) : barcode;
}

}  // namespace

SheetArticle ArticleOfBarcode(std::string_view delivered, int referenceYear) {
    SheetArticle article;
    if (std::optional<Gs1ElementString> parsed = ParseGs1ElementString(delivered)) {
        article.gtin = std::move(parsed->gtin);
        article.batch = std::move(parsed->batch);
        article.serial = std::move(parsed->serial);
        if (!parsed->expiry.empty()) article.expiry = Gs1DateNear(parsed->expiry, referenceYear);
    } else {
        const std::string_view barcode = WithoutSymbologyIdentifier(delivered);
        const bool gtinLength =
            barcode.size() == 8 || barcode.size() == 12 || barcode.size() == 13 || barcode.size() == 14;
        // A loop of its own: find_first_not_of searches the digits once for every byte.
        const bool digitsOnly =
            std::all_of(barcode.begin(), barcode.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (gtinLength && digitsOnly) {
            article.gtin.assign(14 - barcode.size(), '0');
            article.gtin.append(barcode);
        }
    }
    article.checkDigitWrong = !article.gtin.empty() && !Gs1CheckDigitHolds(article.gtin);
    return article;
}

namespace {

constexpr std::size_t kGtinDigits = 14;

std::uint64_t GtinDigits(std::string_view gtin) {
    std::uint64_t digits = 0;
    for (const char digit : gtin) digits = digits * 10 + static_cast<unsigned>(digit - '0');
    return digits;
}

std::string GtinText(std::uint64_t digits) {
    std::string gtin(kGtinDigits, '0');
    for (std::size_t at = kGtinDigits; at > 0 && digits > 0; digits /= 10)
        gtin[--at] = static_cast<char>('0' + digits % 10);
    return gtin;
}

}  // namespace

void GtinTotals::add(const SheetArticle& article, double quantity) {
    if (article.gtin.empty()) return;
    const std::uint64_t digits = GtinDigits(article.gtin);
    const auto fresh = static_cast<std::uint32_t>(gtins_.size());
    const std::uint32_t number = gtinNumbers_.findOrAdd(
        digits, fresh, [this, digits](std::uint32_t known) { return gtins_[known].digits == digits; },
        [this](std::uint32_t known) { return gtins_[known].digits; });
    if (number == fresh) gtins_.push_back({.digits = digits});
    GtinSum& gtin = gtins_[number];
    gtin.quantity += quantity;
    ++gtin.lines;
    if (article.batch.empty()) return;
    batchKey_.assign(reinterpret_cast<const char*>(&number), sizeof number).append(article.batch);
    const KeyIndex::Found found = batches_.insert(batchKey_);
    if (found.added) {
        batchSums_.emplace_back();
        if (gtin.lastBatch == kNoBatch)
            gtin.firstBatch = found.number;
        else
            batchSums_[gtin.lastBatch].nextOfItsGtin = found.number;
        gtin.lastBatch = found.number;
    }
    BatchSum& batch = batchSums_[found.number];
    batch.quantity += quantity;
    ++batch.lines;
}

GtinTotals::Gtin GtinTotals::at(std::size_t number) const {
    const GtinSum& sum = gtins_[number];
    Gtin gtin{GtinText(sum.digits), sum.quantity, sum.lines, {}};
    for (std::uint32_t batch = sum.firstBatch; batch != kNoBatch; batch = batchSums_[batch].nextOfItsGtin) {
        const BatchSum& batchSum = batchSums_[batch];
        gtin.batches.push_back({batches_.key(batch).substr(sizeof batch), batchSum.quantity, batchSum.lines});
    }
    return gtin;
}

}  // namespace tallivo
