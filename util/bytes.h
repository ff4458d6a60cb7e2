// The common utility library: byte buffers, byte order, hexadecimal text and comma lists.
// A byte buffer is an array of 16-bit elements holding one byte value each; routines address it by
// index and skip any element that would fall outside it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tgx {

using ByteSpan = std::span<int16_t>;
using ConstByteSpan = std::span<const int16_t>;

// An unsigned 32-bit value from a double: modulo 2^32, negative values as in two's complement.
uint32_t ToUint32(double value);

// Byte packing, most significant byte first. Each returns the index after what it wrote.
int IntToBytes(ByteSpan buffer, int32_t value, int index);
int32_t BytesToInt(ConstByteSpan buffer, int index);
int DoubleToBytes(ByteSpan buffer, double value, int index);
double BytesToDouble(ConstByteSpan buffer, int index);
int32_t SwapBytes16(int32_t value);
double SwapBytes32(double value);

// Text and byte buffers. Text is Latin-1 bytes.
int StringToIntArray(ByteSpan buffer, std::string_view text, int startIndex);
std::string StringToHexText(std::string_view text);
int HexTextToIntArray(ByteSpan buffer, std::string_view text, int startIndex);
std::string IntArrayToHexText(ConstByteSpan buffer, int count);

// Hex parsing: each normalises the caller's text in place (first N characters, upper case, zero
// padded in front) and reads it; a character that is no hex digit counts as 0.
int HexDigitValue(std::string& text);
int HexToByte(std::string& text);
int32_t HexToWord(std::string& text);
uint32_t HexToDWord(std::string& text);
// The same for callers that keep their text.
int HexToByte(std::string_view text);
int32_t HexToWord(std::string_view text);
uint32_t HexToDWord(std::string_view text);

// Hex formatting, upper-case digits with leading zeros.
std::string ByteToHex(int16_t value);
std::string WordToHex(int32_t value);
std::string Int24ToHex(int32_t value);
std::string DWordToHex(double value);

// Delimited lists. The split routines return the index after the last token taken (so a caller
// can fill one array from several keys); a token that does not convert leaves its element as it is.
int SplitHexToArray(ByteSpan buffer, std::string_view text, int startIndex, char delimiter = ',');
int SplitToIntArray(std::span<int16_t> values, std::string_view text, int startIndex, char delimiter = ',');
int SplitToDoubleArray(std::span<double> values, std::string_view text, int startIndex, char delimiter = ',');
std::string JoinHexArray(ConstByteSpan buffer, int count, int startIndex, char delimiter = ',');
std::string JoinIntArray(std::span<const int16_t> values, int count, int startIndex, char delimiter = ',');
std::string JoinDoubleArray(std::span<const double> values, int count, int startIndex, char delimiter = ',');

}  // namespace tgx
