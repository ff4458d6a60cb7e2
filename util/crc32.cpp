/*
 * Computes CRC-32 values a byte at a time through a shared table. BuildCrc32Table must run before
 * UpdateCrc32: with a table of zeros the data would have no effect on the result.
 */
#include "util/crc32.h"

namespace tgx {

std::array<uint32_t, 256> crcTable{};

namespace {
uint32_t recordCrcStart = kDefaultRecordCrcStart;

uint32_t reverseBytes(uint32_t r) {
    return (r >> 24) | ((r >> 8) & 0x0000FF00u) | ((r << 8) & 0x00FF0000u) | (r << 24);
}
}  // namespace

uint32_t RecordCrcStart() {
    return recordCrcStart;
}
void SetRecordCrcStart(uint32_t value) {
    recordCrcStart = value;
}

uint32_t XorDouble(double a, double b) {
    return ToUint32(a) ^ ToUint32(b);
}

void BuildCrc32Table(uint32_t polynomial) {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // Bits leave at the low end, so the polynomial is expected in its bit-reversed form.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ polynomial : c >> 1;
        crcTable[i] = c;
    }
}

uint32_t UpdateCrc32(ConstByteSpan data, int32_t count, uint32_t startValue, int32_t startIndex) {
    uint32_t r = startValue;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t at = static_cast<int64_t>(startIndex) + i;
        // A range reaching outside the buffer stops there rather than reading past it.
        if (at < 0 || at >= static_cast<int64_t>(data.size())) break;
        // The mask also drops sign extension: an element of -1 counts as 255.
        const uint32_t k = (r ^ static_cast<uint32_t>(data[static_cast<size_t>(at)])) & 255u;
        r = crcTable[k] ^ (r >> 8);
    }
    if (startValue != 0xFFFFFFFFu) r ^= 0xFFFFFFFFu;
    // 0x12345678 becomes 0x78563412, so a result cannot serve as the start value that continues a
    // run.
    return reverseBytes(r);
}

}  // namespace tgx
