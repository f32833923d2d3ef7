/*
 * Decodes, checks and writes UTF-8, and turns UTF-16 into it. SequenceLength is the one decoder:
 * IsValidUtf8 fails on its 0, while NextCharacter turns that 0 into U+FFFD and a one-byte step, so
 * a damaged byte costs one character rather than the rest of the text. AppendUtf8 is the encoder
 * under Utf8FromUtf16, and Utf8Prefix cuts text back to a character boundary.
 */
#include "common/utf8.h"

namespace tallivo {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed sequence at `position`, 0 when there is none.
std::size_t SequenceLength(std::string_view bytes, std::size_t position, char32_t& character) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[position + i]); };
    // The lead's high bits give the length and its payload bits, and `lowest` is the smallest
    // character that length may carry. A lone continuation byte (10xxxxxx) or a lead from F8 up
    // matches no branch and yields 0.
    const unsigned char lead = byte(0);
    std::size_t length;
    char32_t lowest;
    if (lead < 0x80) {
        character = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        lowest = 0x80;
        character = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        lowest = 0x800;
        character = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        lowest = 0x10000;
        character = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is not well-formed.
    if (bytes.size() - position < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (!IsContinuation(byte(i))) return 0;
        // Each continuation adds six bits: C3 A9 gives 0x03 << 6 | 0x29 = 0xE9.
        character = (character << 6) | (byte(i) & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below the 0x80 a two-byte form needs),
    // surrogates, and anything past U+10FFFF, which F4 90 80 80 and the F5 to F7 leads reach.
    if (character < lowest || character > 0x10FFFF || (character >= 0xD800 && character < 0xE000)) return 0;
    return length;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    std::size_t position = 0;
    char32_t character;
    while (position < bytes.size()) {
        // Plain ASCII, the bulk of a list, a byte at a time without decoding.
        if (static_cast<unsigned char>(bytes[position]) < 0x80) {
            ++position;
            continue;
        }
        const std::size_t length = SequenceLength(bytes, position, character);
        if (length == 0) return false;
        position += length;
    }
    return true;
}

char32_t NextCharacter(std::string_view utf8, std::size_t& position) {
    char32_t character;
    const std::size_t length = SequenceLength(utf8, position, character);
    // Stepping one byte on failure lets the next call start at the following byte, which may
    // itself begin a good sequence.
    position += length == 0 ? 1 : length;
    return length == 0 ? kReplacement : character;
}

void AppendUtf8(char32_t character, std::string& utf8) {
    if (character < 0x80) {
        utf8.push_back(static_cast<char>(character));
    } else if (character < 0x800) {
        utf8.push_back(static_cast<char>(0xC0 | (character >> 6)));
        utf8.push_back(static_cast<char>(0x80 | (character & 0x3F)));
    } else if (character < 0x10000) {
        utf8.push_back(static_cast<char>(0xE0 | (character >> 12)));
        utf8.push_back(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (character & 0x3F)));
    } else {
        utf8.push_back(static_cast<char>(0xF0 | (character >> 18)));
        utf8.push_back(static_cast<char>(0x80 | ((character >> 12) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (character & 0x3F)));
    }
}

std::string Utf8FromUtf16(std::u16string_view text) {
    std::string utf8;
    utf8.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t character = text[i];
        // A high surrogate followed by a low one joins into one character, and the ++i consumes
        // the low half: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (character >= 0xD800 && character < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
            character = 0x10000 + ((character - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (character >= 0xD800 && character < 0xE000)
            character = kReplacement;
        AppendUtf8(character, utf8);
    }
    return utf8;
}

std::string_view Utf8Prefix(std::string_view utf8, std::size_t limit) {
    if (utf8.size() <= limit) return utf8;
    std::size_t end = limit;
    while (end > 0 && IsContinuation(static_cast<unsigned char>(utf8[end]))) --end;
    return utf8.substr(0, end);
}

}  // namespace tallivo
