// The RS485 decoder on arbitrary bytes under every line setting, cut into arbitrary chunks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "link/rs485frame.h"

using namespace tgx;

// The first three bytes choose the settings and chunk size; the rest is the stream. One decoder
// takes it chunk by chunk, and each result's messages are checked through the ring before the next
// feed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const SyncEscSettings settings{5 + (data[0] & 3), data[1], data[2], (data[0] & 4) != 0};
    // The added 1 keeps the loop advancing. A first byte of 0x1B gives a width of 8, a false flag
    // and 4-byte chunks.
    const size_t chunkSize = 1 + (data[0] >> 3);
    std::string_view input(reinterpret_cast<const char*>(data) + 3, size - 3);

    static MessageStore<DecodedMessageRS485> store;
    SyncEscRS485Decoder decoder(store, kPrimarySlotBase);
    for (size_t at = 0; at < input.size(); at += chunkSize) {
        const DecodeResult r = decoder.feed(input.substr(at, chunkSize), settings);
        if (r.count < 0 || r.count > kMaxMessagesPerChunk) abort();
        for (int k = 0; k < r.count; ++k) {
            const DecodedMessageRS485& m = decoder.ring().at(r.ringIndex(k));
            if (m.dataCount != static_cast<int>(m.data.size()) || m.dataCount > kMaxDecodedData) abort();
            if (m.dstAddr < 0 || m.dstAddr > 65535 || m.srcAddr < 0 || m.srcAddr > 65535) abort();
        }
    }
    return 0;
}
