// Sync/escape framing of opcode messages: a sync character, a length, the payload (opcode first)
// and an additive checksum, with an escape in front of every value equal to the sync or escape
// character. The values are as wide as the line's data bits.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/messagestores.h"
#include "util/bytes.h"

namespace tgx {

// The port settings the framing reads afresh on every call.
struct SyncEscSettings {
    int dataBits = 8;  // 5 to 8; other values are taken as the nearest of these
    int syncChar = 186;
    int escChar = 218;
    bool extendedLength = false;  // two-value length field, high part first
};

// The characters and value range actually used at a given width.
struct SyncEscChars {
    int sync;
    int esc;
    int mask;   // 2^w - 1
    int range;  // 2^w
};

SyncEscChars CompensatedChars(const SyncEscSettings& settings);
inline int GetCompensatedSyncChar(const SyncEscSettings& settings) {
    return CompensatedChars(settings).sync;
}
inline int GetCompensatedEscChar(const SyncEscSettings& settings) {
    return CompensatedChars(settings).esc;
}

// The most payload values (opcode included) one frame carries; longer payloads are cut to this.
int MaxSyncEscPayload(const SyncEscSettings& settings);

// The frame for a payload of opcode followed by data values, as bytes on the wire.
std::string MessSyncEsc(ConstByteSpan payload, const SyncEscSettings& settings);

// Turns received text back into DecodedMessage records in one port's ring of the store. Frames may
// be split anywhere across chunks. Characters it has to discard come back as dribble.
namespace detail {

// The part of a decoder's state that both framings share.
struct SyncEscFrame {
    // Between frames, then the length, the opcode, the values an addressed frame carries between the
    // opcode and the data, and the data up to the checksum.
    enum State { Idle, Length, Opcode, Header, Payload };
    State state = Idle;
    bool escapePending = false;
    int sum = 0;
    int expected = 0;  // length (or header) values still expected
    int32_t count = 0;

    void start(bool extendedLength) {
        state = Length;
        escapePending = false;
        sum = 0;
        count = 0;
        expected = extendedLength ? 2 : 1;
    }

    // Takes one received character. Returns true when it is a value for the frame's state machine
    // (already added to the checksum); false when it was an escape, a sync that starts a new frame,
    // or a character between frames, with the dribble counted.
    bool accept(int v, const SyncEscChars& chars, bool extendedLength, uint32_t& dribble) {
        if (state == Idle) {
            if (v == chars.sync)
                start(extendedLength);
            else
                ++dribble;
            return false;
        }
        if (!escapePending) {
            if (v == chars.esc) {
                escapePending = true;
                return false;
            }
            if (v == chars.sync) {
                ++dribble;
                start(extendedLength);
                return false;
            }
        } else if (v != chars.sync && v != chars.esc) {
            ++dribble;
            escapePending = false;
            state = Idle;
            return false;
        }
        escapePending = false;
        sum = (sum + v) & chars.mask;
        return true;
    }

    // Takes a length value; `headerValues` are the values it counts beyond the opcode, the data and
    // the checksum (the addresses of an RS-485 frame). Once the length is whole the frame goes on to its
    // opcode with the slot's data count set, or, too short to hold an opcode and checksum, ends as dribble. A
    // frame longer than a slot holds keeps its first kMaxDecodedData values, and its count says no more
    // than it keeps.
    void takeLength(int v, const SyncEscChars& chars, int headerValues, int& dataCount, uint32_t& dribble) {
        if (--expected > 0) {
            count += chars.range * v;
            return;
        }
        count += v - headerValues;
        if (count < 2) {
            ++dribble;
            state = Idle;
            return;
        }
        dataCount = std::min(count - 2, kMaxDecodedData);
        --count;
        state = Opcode;
    }

    // Takes a payload value, or the checksum that ends the frame. True when a whole, good frame
    // has just ended.
    bool takePayload(int v, std::vector<int16_t>& data) {
        if (--count > 0) {
            if (data.size() < static_cast<size_t>(kMaxDecodedData)) data.push_back(static_cast<int16_t>(v));
            return false;
        }
        state = Idle;
        return sum == 0;
    }
};

// The receive loop of both framings. `headerValues` are the values a frame carries between its
// opcode and its data; `takeHeader(v, slot, position)` takes each of them, position 0 first.
template <typename Message, typename TakeHeader>
DecodeResult FeedSyncEsc(std::string_view chunk, const SyncEscSettings& settings, SyncEscFrame& frame,
                         MessageRing<Message>& ring, int headerValues, TakeHeader&& takeHeader) {
    const SyncEscChars chars = CompensatedChars(settings);
    DecodeResult result{ring.index(), 0, 0};
    for (const char c : chunk) {
        ++result.consumed;
        const int v = static_cast<unsigned char>(c);
        if (!frame.accept(v, chars, settings.extendedLength, result.dribble)) continue;

        Message& slot = ring.assembling();
        switch (frame.state) {
            case SyncEscFrame::Length:
                frame.takeLength(v, chars, headerValues, slot.dataCount, result.dribble);
                break;
            case SyncEscFrame::Opcode:
                slot.opCode = v;
                slot.data.clear();
                frame.expected = headerValues;
                frame.state = headerValues > 0 ? SyncEscFrame::Header : SyncEscFrame::Payload;
                break;
            case SyncEscFrame::Header:
                if (--frame.expected == 0) frame.state = SyncEscFrame::Payload;
                takeHeader(v, slot, headerValues - frame.expected - 1);
                break;
            default:
                if (frame.takePayload(v, slot.data)) {
                    ring.advance();
                    if (++result.count == kMaxMessagesPerChunk) return result;
                }
                break;
        }
    }
    return result;
}

}  // namespace detail

class SyncEscDecoder {
  public:
    SyncEscDecoder(MessageStore<DecodedMessage>& store, int slotBase) : ring_(store, slotBase) {}

    DecodeResult feed(std::string_view chunk, const SyncEscSettings& settings);
    // Drops the frame in progress; the ring goes on where it was.
    void restart() { frame_ = {}; }

    const MessageRing<DecodedMessage>& ring() const { return ring_; }

  private:
    MessageRing<DecodedMessage> ring_;
    detail::SyncEscFrame frame_;
};

}  // namespace tgx
