// The CR/LF line decoder on arbitrary bytes cut into arbitrary chunks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "link/crlflines.h"

using namespace tgx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the chunk length, from 1 for byte 0 to 256 for byte 255; it is never
    // zero, so the loop always advances.
    const size_t chunkSize = 1 + data[0];
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    // Being static, the decoder carries its state from one input into the next.
    static CrLfDecoder decoder;
    for (size_t at = 0; at < input.size(); at += chunkSize) {
        const DecodeResult r = decoder.feed(input.substr(at, chunkSize));
        if (r.count < 0 || r.count > kMaxMessagesPerChunk) abort();
        for (int k = 0; k < r.count; ++k) {
            const std::string& line = decoder.line(r.ringIndex(k));
            // Each line handed out must be non-empty, within the limit and printable ASCII.
            if (line.empty() || line.size() > kMaxCrLfLine) abort();
            for (char c : line)
                if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) abort();
        }
    }
    return 0;
}
