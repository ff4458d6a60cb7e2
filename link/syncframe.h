// Sync/escape framing of opcode messages: a sync character, a length, the payload (opcode first)
// and an additive checksum, with an escape in front of every value equal to the sync or escape
// character. The values are as wide as the line's data bits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/util/bytes.h"
#include "link/messagestores.h"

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
class SyncEscDecoder {
  public:
    SyncEscDecoder(MessageStore<DecodedMessage>& store, int slotBase) : ring_(store, slotBase) {}

    DecodeResult feed(std::string_view chunk, const SyncEscSettings& settings);

    const MessageRing<DecodedMessage>& ring() const { return ring_; }

  private:
    void startFrame(bool extendedLength);

    MessageRing<DecodedMessage> ring_;
    int state_ = 0;
    bool escapePending_ = false;
    int sum_ = 0;
    int expected_ = 0;  // length values still expected
    int32_t count_ = 0;
    bool oversized_ = false;
    uint32_t frameChars_ = 0;  // characters of the frame so far, escapes included
};

}  // namespace tgx
