#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tallivo {

// UTF-8, the form text takes in a workbook's cells and in an article list once read.

// Every byte belongs to a well-formed sequence (no overlong form, no surrogate, nothing past
// U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// The character starting at `position`, which moves past it; a byte that starts no well-formed
// sequence is U+FFFD and moves one byte.
char32_t NextCharacter(std::string_view utf8, std::size_t& position);

void AppendUtf8(char32_t character, std::string& utf8);

// An unpaired surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);

// The longest start of `utf8` within `limit` bytes that cuts no character in two.
std::string_view Utf8Prefix(std::string_view utf8, std::size_t limit);

}  // namespace tallivo
