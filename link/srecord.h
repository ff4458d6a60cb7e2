// S-records: the "S" line format with a type digit and hexadecimal count, address, data and
// checksum. The encoder picks the address width; the decoder stores each good record it finds in
// received text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/messagestores.h"
#include "util/bytes.h"

namespace tgx {

// Data bytes one record carries at most; longer data is cut and the byte count says so.
inline constexpr int kMaxSRecordData16 = 252;
inline constexpr int kMaxSRecordData24 = 251;

struct SRecordBody {
    int recordType = 1;  // 1 for a 16-bit address, 2 for a 24-bit one
    std::string body;    // count, address, data and checksum in upper-case hex, no type, no line end

    // The whole record, "S1..." or "S2...", without a line end.
    std::string line() const { return "S" + std::to_string(recordType) + body; }
};

// A 24-bit address is used as soon as the data would reach past 65535.
SRecordBody MessSRecord(int32_t address, ConstByteSpan data);

// Finds records in received text, split across any number of chunks. Letters "A".."Z" start a
// record, any control character other than CR and LF drops one, and a record ends at its checksum.
class SRecordDecoder {
  public:
    SRecordDecoder(MessageStore<SRecordMessage>& store, int slotBase) : ring_(store, slotBase) {}

    DecodeResult feed(std::string_view chunk);
    // Drops the record in progress; the ring goes on where it was.
    void restart() { state_ = 0; }

    const MessageRing<SRecordMessage>& ring() const { return ring_; }

  private:
    MessageRing<SRecordMessage> ring_;
    int state_ = 0;
    int addressBytes_ = 0;  // still to read
    int32_t multiplier_ = 0;
    int headerSize_ = 0;  // address bytes + 1
    int value_ = 0;
    int sum_ = 0;
    int bytesLeft_ = 0;
};

}  // namespace tgx
