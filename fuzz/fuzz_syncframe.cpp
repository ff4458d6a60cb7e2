// The sync/escape decoder on arbitrary bytes under every line setting, cut into arbitrary chunks;
// and every payload the encoder frames must decode back unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "link/syncframe.h"

using namespace tgx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const SyncEscSettings settings{5 + (data[0] & 3), data[1], data[2], (data[0] & 4) != 0};
    const size_t chunkSize = 1 + (data[0] >> 3);
    std::string_view input(reinterpret_cast<const char*>(data) + 3, size - 3);

    static MessageStore<DecodedMessage> store;
    SyncEscDecoder decoder(store, kSecondarySlotBase);
    for (size_t at = 0; at < input.size(); at += chunkSize) {
        const DecodeResult r = decoder.feed(input.substr(at, chunkSize), settings);
        if (r.count < 0 || r.count > kMaxMessagesPerChunk) abort();
        for (int k = 0; k < r.count; ++k) {
            const DecodedMessage& m = decoder.ring().at(r.ringIndex(k));
            if (m.dataCount != static_cast<int>(m.data.size()) || m.dataCount > kMaxDecodedData) abort();
        }
    }

    const std::vector<int16_t> payload(data + 3, data + size);
    const SyncEscChars chars = CompensatedChars(settings);
    for (int16_t v : payload)
        if (v > chars.mask) return 0;  // callers keep values within the character width
    if (payload.empty() || payload.size() > static_cast<size_t>(MaxSyncEscPayload(settings)) ||
        payload.size() - 1 > static_cast<size_t>(kMaxDecodedData))
        return 0;
    // Equal sync and escape at the top or bottom of the range push one of them out of it.
    if (chars.sync > chars.mask || chars.esc < 0) return 0;
    SyncEscDecoder roundTrip(store, kPrimarySlotBase);
    const DecodeResult r = roundTrip.feed(MessSyncEsc(payload, settings), settings);
    if (r.count != 1 || r.dribble != 0) abort();
    const DecodedMessage& m = roundTrip.ring().at(r.first);
    if (m.opCode != payload[0] || !std::equal(m.data.begin(), m.data.end(), payload.begin() + 1)) abort();
    return 0;
}
