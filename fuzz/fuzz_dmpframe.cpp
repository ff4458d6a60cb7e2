// The device-management frame decoder on arbitrary bytes cut into arbitrary chunks, and the
// encoder's frames decoding back to their text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "link/dmpframe.h"

using namespace tgx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t chunkSize = 1 + data[0];
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    static MessageStore<DmpMessage> store;
    DmpDecoder decoder(store, kPrimarySlotBase);
    for (size_t at = 0; at < input.size(); at += chunkSize) {
        const DecodeResult r = decoder.feed(input.substr(at, chunkSize));
        if (r.count < 0 || r.count > kMaxMessagesPerChunk || r.dribble != 0) abort();
        for (int k = 0; k < r.count; ++k)
            if (decoder.ring().at(r.ringIndex(k)).data.size() > kMaxDmpData) abort();
    }

    // Opcode "r" so that a plain frame carries exactly the text.
    // A plain frame does not escape a DLE, which the decoder then refuses.
    if (input.size() >= kMaxDmpData) return 0;
    if (input.find(kDle) != std::string_view::npos && input.find(kEot) == std::string_view::npos) return 0;
    DmpDecoder roundTrip(store, kSecondarySlotBase);
    const DecodeResult r = roundTrip.feed(MessDmp(input, data[0] * 16777216.0, 'r', data[0] % 10));
    if (r.count != 1) abort();
    const DmpMessage& m = roundTrip.ring().at(r.first);
    if (m.data != input || m.opCode != 'r' || m.unitAddress != data[0] * 16777216.0) abort();
    return 0;
}
