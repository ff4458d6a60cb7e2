/*
 * Builds the frame bytes for an opcode payload and hands received text to the shared receive loop.
 * Encoder, size limit and decoder derive their characters from the same settings through
 * CompensatedChars, so both ends agree on them.
 */
#include "link/syncframe.h"

#include <algorithm>

#include "link/syncescwriter.h"

namespace tgx {

SyncEscChars CompensatedChars(const SyncEscSettings& settings) {
    // A serial line carries 5 to 8 data bits; clamping keeps the shifts below defined.
    const int width = std::clamp(settings.dataBits, 5, 8);
    SyncEscChars chars{};
    chars.range = 1 << width;
    chars.mask = chars.range - 1;
    chars.sync = settings.syncChar & chars.mask;
    chars.esc = settings.escChar & chars.mask;
    // The defaults 186 and 218 both mask to 26 at 5 data bits; they become sync 27 and escape 25.
    if (chars.sync == chars.esc) {
        ++chars.sync;
        --chars.esc;
    }
    return chars;
}

int MaxSyncEscPayload(const SyncEscSettings& settings) {
    const SyncEscChars chars = CompensatedChars(settings);
    const int maxLength = settings.extendedLength ? std::min(chars.range * chars.range, 16384) : chars.range;
    // The length sent is the payload plus one for the checksum, so 8 bits allow 254 values with
    // length 255.
    return maxLength - 2;
}

std::string MessSyncEsc(ConstByteSpan payload, const SyncEscSettings& settings) {
    const SyncEscChars chars = CompensatedChars(settings);
    const size_t count = std::min(payload.size(), static_cast<size_t>(MaxSyncEscPayload(settings)));
    // Worst case every value after the sync is escaped.
    detail::SyncEscWriter writer(chars, 2 * (count + 3) + 1);
    writer.putLength(static_cast<int>(count) + 1, settings.extendedLength);
    for (size_t i = 0; i < count; ++i) writer.put(payload[i]);
    return writer.finish();
}

DecodeResult SyncEscDecoder::feed(std::string_view chunk, const SyncEscSettings& settings) {
    return detail::FeedSyncEsc(chunk, settings, frame_, ring_, 0, [](int, DecodedMessage&, int) {});
}

}  // namespace tgx
