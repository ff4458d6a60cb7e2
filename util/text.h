// Character classes, line ends, the scrollback trimming of received text and the columns of
// report lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tgx {

// Each looks at the first character; an empty text gives false.
bool IsPrintableChar(std::string_view text);  // " ".."~", CR or LF
bool IsLowerChar(std::string_view text);
bool IsUpperChar(std::string_view text);
bool IsDigitChar(std::string_view text);
bool IsHexChar(std::string_view text);

// The text right-aligned in `width` with spaces before it; a wider text is kept whole, so a report's
// columns never lose a digit.
std::string RightAligned(const std::string& text, std::size_t width);

// Bytes, each the character of the same value (Latin-1), as UTF-8: how a modem's words or a file's
// value go into a text that is the system's own, such as one that names a file.
std::string Latin1AsUtf8(std::string_view bytes);

// Drops NULs and turns every lone CR or LF into CR LF.
std::string NormalizeLineEnds(std::string_view text);

// How many characters to drop from the front of a receive box before appending `newLength`
// characters: 0 while the box is not nearly full, and always 0 for a box without a MaxLength, whose
// scrollback limit the caller holds by itself. `lines` selects the line-oriented form
// (AppendReceivedLines), which keeps fewer characters per line and drops half as many lines.
struct ReceiveBox {
    std::size_t textLength = 0;
    int maxLength = 0;   // 0: no MaxLength
    int widthTwips = 0;  // the box's width
};
std::size_t ReceivedTextTrimCount(const ReceiveBox& box, std::size_t newLength, bool lines);

}  // namespace tgx
