// Windows-1252, the code page of the program's files: each byte as the character it stands for,
// and back. The five bytes the code page leaves undefined map to the control characters of the same
// value, as Windows does, so that every byte survives a round trip.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tgx {

char16_t Cp1252ToUnicode(unsigned char byte);
// The byte of a character; nothing for a character the code page does not hold.
std::optional<unsigned char> UnicodeToCp1252(char16_t ch);

std::u16string Cp1252ToUtf16(std::string_view bytes);
// Characters the code page does not hold become `replacement`; `replaced` (when given) tells
// whether any did.
std::string Utf16ToCp1252(std::u16string_view text, char replacement = '?', bool* replaced = nullptr);

}  // namespace tgx
