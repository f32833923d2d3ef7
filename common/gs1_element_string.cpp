/*
 * Reads a scanned barcode into the GS1 fields an article needs: GTIN, batch, expiry, serial,
 * content GTIN and content count. ParseGs1ElementString picks one of three readers by how the text
 * begins: bracketed "(AI)value" text, a Digital Link web address, or raw data after a symbology
 * prefix. Every field any reader finds goes through Take, which checks it with Gs1ValueFits and
 * keeps the six wanted ones. One refused field fails the whole barcode, so a result comes back
 * only when every field parsed.
 */
#include "common/gs1_element_string.h"

#include <array>

#include "common/gs1_application_identifiers.h"

namespace tallivo {

namespace {

constexpr char kGroupSeparator = '\x1d';
// Raw data is read only after one of these prefixes, which is dropped first; raw data without one
// is not recognised.
constexpr std::array<std::string_view, 4> kSymbologyIdentifiers{"]C1", "]d2", "]Q3", "]e0"};

bool StartsWith(std::string_view text, std::string_view start) {
    // substr stops at the text's end, so a text shorter than `start` simply compares unequal.
    return text.substr(0, start.size()) == start;
}

// Byte by byte, so that no locale folds a byte above 127.
bool StartsWithIgnoringCase(std::string_view text, std::string_view lowerStart) {
    if (text.size() < lowerStart.size()) return false;
    for (std::size_t i = 0; i < lowerStart.size(); ++i) {
        // Only A to Z are folded, so `lowerStart` must already be lower case.
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lowerStart[i]) return false;
    }
    return true;
}

// One field, checked and kept when the article needs it. The same identifier twice must say
// the same thing.
bool Take(Gs1ElementString& result, const Gs1ApplicationIdentifier& identifier, std::string_view value) {
    if (!Gs1ValueFits(identifier, value)) return false;
    // Identifiers other than these six are still checked, but their values are not kept.
    std::string* kept = nullptr;
    if (identifier.code == "01") kept = &result.gtin;
    if (identifier.code == "10") kept = &result.batch;
    if (identifier.code == "17") kept = &result.expiry;
    if (identifier.code == "21") kept = &result.serial;
    if (identifier.code == "02") kept = &result.contentGtin;
    if (identifier.code == "37") kept = &result.contentCount;
    if (kept == nullptr) return true;
    // Repeats: "(10)AB(10)AB" keeps AB, while "(10)AB(10)CD" fails the barcode.
    if (!kept->empty() && *kept != value) return false;
    kept->assign(value);
    return true;
}

// The exact identifier `text` is, not one it starts with.
const Gs1ApplicationIdentifier* IdentifierNamed(std::string_view text) {
    const Gs1ApplicationIdentifier* identifier = FindGs1ApplicationIdentifier(text);
    // For the name "011", a lookup that finds "01" has length 2, not 3, so nothing is returned.
    return identifier != nullptr && identifier->length() == text.size() ? identifier : nullptr;
}

bool ParseRaw(std::string_view data, Gs1ElementString& result) {
    // A prefix with nothing after it is no barcode.
    if (data.empty()) return false;
    while (!data.empty()) {
        // Raw data has no brackets, so the table lookup alone decides how many leading bytes form
        // the identifier.
        const Gs1ApplicationIdentifier* identifier = FindGs1ApplicationIdentifier(data);
        if (identifier == nullptr) return false;
        data.remove_prefix(identifier->length());
        std::string_view value;
        if (identifier->fixedLength) {
            // A fixed-length field takes exactly maxLength bytes; fewer left means the scan was
            // cut short.
            if (data.size() < identifier->maxLength) return false;
            value = data.substr(0, identifier->maxLength);
            data.remove_prefix(identifier->maxLength);
            // Some printers end fixed-length fields with a separator too.
            if (!data.empty() && data[0] == kGroupSeparator) data.remove_prefix(1);
        } else {
            // A variable-length field runs to the next group separator, which is consumed, or to
            // the end of the data.
            const std::size_t end = data.find(kGroupSeparator);
            value = data.substr(0, end);
            data.remove_prefix(end == std::string_view::npos ? data.size() : end + 1);
        }
        if (!Take(result, *identifier, value)) return false;
    }
    return true;
}

bool ParseBracketed(std::string_view data, Gs1ElementString& result) {
    if (data.empty()) return false;
    while (!data.empty()) {
        // Each field must open with "(", so the text has to start with one.
        if (data[0] != '(') return false;
        const std::size_t close = data.find(')');
        if (close == std::string_view::npos) return false;
        const Gs1ApplicationIdentifier* identifier = IdentifierNamed(data.substr(1, close - 1));
        if (identifier == nullptr) return false;
        data.remove_prefix(close + 1);
        // The value runs to the next "(", so a value cannot itself hold one.
        const std::size_t next = data.find('(');
        if (!Take(result, *identifier, data.substr(0, next))) return false;
        data.remove_prefix(next == std::string_view::npos ? data.size() : next);
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Turns each "%XY" into the byte with hex value XY, in either case, e.g. "%2F" into "/"; other
// bytes pass unchanged.
std::optional<std::string> PercentDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded.push_back(text[i]);
            continue;
        }
        // Fewer than two characters after the "%" fail, e.g. a value ending in "%4".
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return decoded;
}

bool TakeEncoded(Gs1ElementString& result, std::string_view name, std::string_view encodedValue) {
    const Gs1ApplicationIdentifier* identifier = IdentifierNamed(name);
    if (identifier == nullptr) return false;
    std::optional<std::string> value = PercentDecoded(encodedValue);
    if (!value) return false;
    // The address may shorten a GTIN-8, -12 or -13 to its own digits.
    if (identifier->code == "01" && (value->size() == 8 || value->size() == 12 || value->size() == 13))
        value->insert(0, 14 - value->size(), '0');
    // A shortened GTIN has by now been padded at the front with zeros to 14 digits, e.g. 8 digits
    // gain six, and goes through the same check as in the other readers.
    return Take(result, *identifier, *value);
}

// The path's identifier and value pairs from the first "01" on (what comes before is the
// site's own), and the query's attributes whose names are identifiers.
bool ParseDigitalLink(std::string_view address, Gs1ElementString& result) {
    const std::string_view scheme = StartsWithIgnoringCase(address, "https://") ? "https://" : "http://";
    if (!StartsWithIgnoringCase(address, scheme)) return false;
    address.remove_prefix(scheme.size());
    // The fragment is dropped first, so a "?" inside it never starts a query.
    address = address.substr(0, address.find('#'));
    const std::size_t queryAt = address.find('?');
    const std::string_view query = queryAt == std::string_view::npos ? "" : address.substr(queryAt + 1);
    std::string_view path = address.substr(0, queryAt);
    // The path begins at the first "/" after the host; an address with only a host has no fields.
    const std::size_t pathAt = path.find('/');
    if (pathAt == std::string_view::npos) return false;
    path.remove_prefix(pathAt);

    // Each "/01/" in the path is tried in turn as the start of the fields, with a fresh result,
    // and the first that parses completely wins.
    for (std::size_t start = path.find("/01/"); start != std::string_view::npos;
         start = path.find("/01/", start + 1)) {
        Gs1ElementString parsed;
        std::string_view rest = path.substr(start + 1);
        bool whole = true;
        while (whole && !rest.empty()) {
            const std::size_t nameEnd = rest.find('/');
            // A name with no value after it, such as a trailing "/10", makes this start
            // incomplete.
            if (nameEnd == std::string_view::npos) {
                whole = false;
                break;
            }
            const std::size_t valueEnd = rest.find('/', nameEnd + 1);
            // Splits "01/12345678/10/AB" into the pairs 01 with 12345678 and 10 with AB, each
            // value running to the next "/".
            whole = TakeEncoded(parsed, rest.substr(0, nameEnd),
                                rest.substr(nameEnd + 1, valueEnd - nameEnd - 1));
            rest.remove_prefix(valueEnd == std::string_view::npos ? rest.size() : valueEnd + 1);
        }
        if (!whole) continue;
        for (std::string_view attributes = query; whole && !attributes.empty();) {
            const std::size_t end = attributes.find('&');
            const std::string_view attribute = attributes.substr(0, end);
            attributes.remove_prefix(end == std::string_view::npos ? attributes.size() : end + 1);
            const std::size_t equals = attribute.find('=');
            const std::string_view name = attribute.substr(0, equals);
            // Other attributes (linkType ...) are the resolver's, not the article's.
            if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos) continue;
            // A numeric attribute with no "=" or with a refused value fails this start, just like
            // a bad path pair.
            whole =
                equals != std::string_view::npos && TakeEncoded(parsed, name, attribute.substr(equals + 1));
        }
        if (whole) {
            // Only a fully parsed start reaches `result`, so a failed one leaves no partial fields
            // behind.
            result = std::move(parsed);
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<Gs1ElementString> ParseGs1ElementString(std::string_view barcode) {
    Gs1ElementString result;
    bool parsed = false;
    if (StartsWith(barcode, "(")) {
        parsed = ParseBracketed(barcode, result);
    } else if (StartsWithIgnoringCase(barcode, "http")) {
        parsed = ParseDigitalLink(barcode, result);
    } else {
        // The prefixes differ within their three bytes, so at most one matches; any other start
        // leaves `parsed` false and returns nothing.
        for (const std::string_view identifier : kSymbologyIdentifiers)
            if (StartsWith(barcode, identifier)) parsed = ParseRaw(barcode.substr(identifier.size()), result);
    }
    if (!parsed) return std::nullopt;
    return result;
}

}  // namespace tallivo
