#include "link/rs485frame.h"

#include <algorithm>

#include "link/syncescwriter.h"

namespace tgx {

namespace {

// Opcode and the two addresses come before the data in the payload.
constexpr int kHeaderValues = 5;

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

void SyncEscRS485Decoder::startFrame(bool extendedLength) {
    state_ = 1;
    escapePending_ = false;
    sum_ = 0;
    count_ = 0;
    expected_ = extendedLength ? 2 : 1;
    oversized_ = false;
    frameChars_ = 1;
}

DecodeResult SyncEscRS485Decoder::feed(std::string_view chunk, const SyncEscSettings& settings) {
    const SyncEscChars chars = CompensatedChars(settings);
    DecodeResult result{ring_.index(), 0, 0};
    for (const char c : chunk) {
        const int v = static_cast<unsigned char>(c);
        if (state_ != 0) {
            ++frameChars_;
            if (!escapePending_) {
                if (v == chars.esc) {
                    escapePending_ = true;
                    continue;
                }
                if (v == chars.sync) {
                    ++result.dribble;
                    startFrame(settings.extendedLength);
                    continue;
                }
            } else if (v != chars.sync && v != chars.esc) {
                ++result.dribble;
                escapePending_ = false;
                state_ = 0;
                continue;
            }
            escapePending_ = false;
            sum_ = (sum_ + v) & chars.mask;
        }

        DecodedMessageRS485& slot = ring_.assembling();
        switch (state_) {
            case 0:
                if (v == chars.sync)
                    startFrame(settings.extendedLength);
                else
                    ++result.dribble;
                break;
            case 1:
                if (--expected_ > 0) {
                    count_ += chars.range * v;
                    break;
                }
                count_ += v - 4;
                if (count_ < 2) {
                    ++result.dribble;
                    state_ = 0;
                    break;
                }
                // Followed to its checksum to stay in step with the line, then dropped whole.
                oversized_ = count_ - 2 > kMaxDecodedData;
                slot.dataCount = oversized_ ? 0 : count_ - 2;
                --count_;
                state_ = 2;
                break;
            case 2:
                slot.opCode = v;
                slot.data.clear();
                expected_ = 2;
                address_ = 0;
                state_ = 3;
                break;
            case 3:
            case 4:
                if (--expected_ > 0) {
                    address_ += 256 * v;
                    break;
                }
                address_ += v;
                (state_ == 3 ? slot.dstAddr : slot.srcAddr) = address_;
                expected_ = 2;
                address_ = 0;
                ++state_;
                break;
            default:
                if (--count_ > 0) {
                    if (!oversized_) slot.data.push_back(static_cast<int16_t>(v));
                    break;
                }
                state_ = 0;
                if (oversized_) {
                    result.dribble += frameChars_;
                } else if (sum_ == 0) {
                    ring_.advance();
                    if (++result.count == kMaxMessagesPerChunk) return result;
                }
                break;
        }
    }
    return result;
}

}  // namespace tgx
