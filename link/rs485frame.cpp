#include "link/rs485frame.h"

#include <algorithm>

#include "link/syncescwriter.h"

namespace tgx {

namespace {

// Opcode and the two addresses come before the data in the payload.
constexpr int kHeaderValues = 5;
constexpr int kAddressValues = kHeaderValues - 1;

}  // namespace

std::string MessSyncEscRS485(int16_t opCode, int32_t dstAddr, ConstByteSpan data,
                             const SyncEscSettings& settings) {
    const SyncEscChars chars = CompensatedChars(settings);
    const size_t count =
        std::min(data.size(), static_cast<size_t>(MaxSyncEscPayload(settings) - kHeaderValues));
    detail::SyncEscWriter writer(chars, 2 * (count + kHeaderValues + 3) + 1);
    writer.putLength(static_cast<int>(count) + kHeaderValues + 1, settings.extendedLength);
    writer.put(opCode);
    // Addresses go out as bytes whatever the character width.
    writer.put((dstAddr >> 8) & 255);
    writer.put(dstAddr & 255);
    writer.put((kOwnStationAddress >> 8) & 255);
    writer.put(kOwnStationAddress & 255);
    for (size_t i = 0; i < count; ++i) writer.put(data[i]);
    return writer.finish();
}

DecodeResult SyncEscRS485Decoder::feed(std::string_view chunk, const SyncEscSettings& settings) {
    const SyncEscChars chars = CompensatedChars(settings);
    DecodeResult result{ring_.index(), 0, 0};
    for (const char c : chunk) {
        ++result.consumed;
        const int v = static_cast<unsigned char>(c);
        if (!frame_.accept(v, chars, settings.extendedLength, result.dribble)) continue;

        DecodedMessageRS485& slot = ring_.assembling();
        switch (frame_.state) {
            case 1:
                frame_.takeLength(v, chars, kAddressValues, slot.dataCount, result.dribble);
                break;
            case 2:
                slot.opCode = v;
                slot.data.clear();
                frame_.expected = 2;
                address_ = 0;
                frame_.state = 3;
                break;
            case 3:
            case 4:
                if (--frame_.expected > 0) {
                    address_ += 256 * v;
                    break;
                }
                address_ += v;
                (frame_.state == 3 ? slot.dstAddr : slot.srcAddr) = address_;
                frame_.expected = 2;
                address_ = 0;
                ++frame_.state;
                break;
            default:
                if (frame_.takePayload(v, slot.data, result.dribble)) {
                    ring_.advance();
                    if (++result.count == kMaxMessagesPerChunk) return result;
                }
                break;
        }
    }
    return result;
}

}  // namespace tgx
