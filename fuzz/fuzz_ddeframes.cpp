// The conversation service's frame decoder on arbitrary bytes cut into arbitrary chunks: it never
// holds more than one frame beyond what it was fed, never hands out a frame above the limit, and
// an encoded frame decodes back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/dde.h"

using namespace tgx::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t chunkSize = 1 + data[0];
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    DdeFrameDecoder decoder;
    for (size_t at = 0; at < input.size(); at += chunkSize) {
        decoder.feed(input.substr(at, chunkSize));
        while (auto frame = decoder.next()) {
            if (frame->payload.size() + 1 > kDdeMaxFrameBytes) abort();
            std::string item, value;
            if (SplitDdeItemPayload(frame->payload, &item, &value) && (item.empty() || item.size() > 255))
                abort();
        }
        if (decoder.broken() && decoder.buffered() != 0) abort();
        if (decoder.buffered() > kDdeMaxFrameBytes + 4 + chunkSize) abort();
    }

    if (input.size() + 1 > kDdeMaxFrameBytes) return 0;
    DdeFrameDecoder roundTrip;
    roundTrip.feed(EncodeDdeFrame(static_cast<DdeMessage>(data[0]), input));
    const auto frame = roundTrip.next();
    if (!frame || frame->type != data[0] || frame->payload != input || roundTrip.buffered() != 0) abort();
    return 0;
}
