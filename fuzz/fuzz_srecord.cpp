// The S-record decoder on arbitrary bytes cut into arbitrary chunks, and the encoder's records
// decoding back to their address and data.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "link/srecord.h"

using namespace tgx;

// Byte 0 sets the chunk size, and the bytes from index 4 on serve twice: first as a raw stream,
// then as the data of one record encoded at the address in bytes 1 to 3 and decoded again. The two
// decoders share one store but start from different slot bases.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const size_t chunkSize = 1 + data[0];
    std::string_view input(reinterpret_cast<const char*>(data) + 4, size - 4);

    static MessageStore<SRecordMessage> store;
    SRecordDecoder decoder(store, kPrimarySlotBase);
    for (size_t at = 0; at < input.size(); at += chunkSize) {
        const DecodeResult r = decoder.feed(input.substr(at, chunkSize));
        if (r.count < 0 || r.count > kMaxMessagesPerChunk || r.dribble != 0) abort();
        for (int k = 0; k < r.count; ++k) {
            const SRecordMessage& m = decoder.ring().at(r.ringIndex(k));
            // A negative count is let through; any other must equal the data held.
            if (m.dataCount >= 0 && m.dataCount != static_cast<int>(m.data.size())) abort();
        }
    }

    // Three bytes stay within 24 bits, so the address is never negative: 1, 2, 3 give 0x010203.
    const int32_t address = (data[1] << 16) | (data[2] << 8) | data[3];
    // A four-byte input leaves this empty, and the record must still decode.
    const std::vector<int16_t> values(data + 4, data + 4 + std::min<size_t>(input.size(), kMaxSRecordData24));
    SRecordDecoder roundTrip(store, kSecondarySlotBase);
    const SRecordBody record = MessSRecord(address, values);
    const DecodeResult r = roundTrip.feed(record.line() + "\r\n");
    if (r.count != 1) abort();
    const SRecordMessage& m = roundTrip.ring().at(r.first);
    if (m.recordType != record.recordType || m.address != address || m.data != values) abort();
    return 0;
}
