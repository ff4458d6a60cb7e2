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
    if (chars.sync == chars.esc) {
        ++chars.sync;
        --chars.esc;
    }
    return chars;
}

int MaxSyncEscPayload(const SyncEscSettings& settings) {
    const SyncEscChars chars = CompensatedChars(settings);
    const int maxLength = settings.extendedLength ? std::min(chars.range * chars.range, 16384) : chars.range;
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

void SyncEscDecoder::startFrame(bool extendedLength) {
    state_ = 1;
    escapePending_ = false;
    sum_ = 0;
    count_ = 0;
    expected_ = extendedLength ? 2 : 1;
    oversized_ = false;
    frameChars_ = 1;
}

DecodeResult SyncEscDecoder::feed(std::string_view chunk, const SyncEscSettings& settings) {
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

        DecodedMessage& slot = ring_.assembling();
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
                count_ += v;
                if (count_ < 2) {
                    ++result.dribble;
                    state_ = 0;
                    break;
                }
                // A frame longer than a slot holds is still followed to its checksum, so the
                // decoder stays in step with the line, and then dropped whole.
                oversized_ = count_ - 2 > kMaxDecodedData;
                slot.dataCount = oversized_ ? 0 : count_ - 2;
                --count_;
                state_ = 2;
                break;
            case 2:
                slot.opCode = v;
                slot.data.clear();
                state_ = 3;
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
