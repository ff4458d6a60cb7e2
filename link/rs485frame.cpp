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
    return detail::FeedSyncEsc(chunk, settings, frame_, ring_, kAddressValues,
                               [this](int v, DecodedMessageRS485& slot, int position) {
                                   // High byte first; the slot takes an address once it is whole.
                                   if (position % 2 == 0) {
                                       address_ = 256 * v;
                                       return;
                                   }
                                   address_ += v;
                                   (position == 1 ? slot.dstAddr : slot.srcAddr) = address_;
                               });
}

}  // namespace tgx
