// The received-message records and the stores they live in. Each store has 65 slots shared by the
// two port objects: the primary port writes slots 0-31, the secondary port slots 32-63, each
// decoder as a ring of 32, so a slot is reused 32 messages of the same kind later on that port.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tgx {

inline constexpr int kStoreSlots = 65;
inline constexpr int kRingSize = 32;
inline constexpr int kPrimarySlotBase = 0;
inline constexpr int kSecondarySlotBase = 32;

// A decoder completes at most this many messages per feed, so none is overwritten before the
// port has handed it on. It stops there; the port feeds it the rest of the chunk next.
inline constexpr int kMaxMessagesPerChunk = 32;

// The most data values a sync/escape or RS485 message carries; a frame announcing more is dropped.
inline constexpr int kMaxDecodedData = 10241;

struct DmpMessage {
    double unitAddress = 0;  // -1 for a one-character answer
    int subAddress = 0;      // -1 when the frame has none
    int opCode = 0;
    bool transparent = false;
    std::string data;  // Latin-1 bytes, escape DLEs removed
};

// For a delivered message `dataCount` equals `data.size()`.
struct DecodedMessage {
    int dataCount = 0;
    int opCode = 0;
    std::vector<int16_t> data;
};

struct DecodedMessageRS485 {
    int dataCount = 0;
    int opCode = 0;
    int32_t dstAddr = 0;
    int32_t srcAddr = 0;
    std::vector<int16_t> data;
};

struct SRecordMessage {
    int recordChar = 0;  // the letter that started the record, 83 for "S"
    int recordType = 0;
    int dataCount = 0;  // byte count minus address and checksum
    int32_t address = 0;
    std::vector<int16_t> data;
};

template <typename Record>
using MessageStore = std::array<Record, kStoreSlots>;

struct ReceivedMessageStores {
    MessageStore<DmpMessage> dmpMessages;
    MessageStore<DecodedMessage> decodedMessages;
    MessageStore<DecodedMessageRS485> decodedMessagesRS485;
    MessageStore<SRecordMessage> sRecordMessages;
};

// The run's stores, created on first use and shared by both port objects.
ReceivedMessageStores& receivedMessageStores();

// What one feed of a chunk completed. The messages are in ring positions first, first + 1, ...
// (wrapping at 32), in arrival order. `dribble` is the number of discarded characters the port
// adds to its dribble counter.
struct DecodeResult {
    int first = 0;
    int count = 0;
    uint32_t dribble = 0;
    // How many characters of the chunk the feed took; fewer than all once it has completed
    // kMaxMessagesPerChunk messages.
    size_t consumed = 0;

    // The port's traditional packed form: 0, or count * 256 + first.
    int packed() const { return count == 0 ? 0 : count * 256 + first; }
    int ringIndex(int k) const { return (first + k) & (kRingSize - 1); }
};

// One port's 32 slots of a store and the ring index naming the slot being assembled.
template <typename Record>
class MessageRing {
  public:
    // `slotBase` is kPrimarySlotBase or kSecondarySlotBase; anything else is a programming error.
    MessageRing(MessageStore<Record>& store, int slotBase);

    int index() const { return index_; }
    int slotBase() const { return slotBase_; }
    int slotIndex(int ringIndex) const { return slotBase_ + (ringIndex & (kRingSize - 1)); }
    Record& at(int ringIndex) { return store_[slotIndex(ringIndex)]; }
    const Record& at(int ringIndex) const { return store_[slotIndex(ringIndex)]; }
    Record& assembling() { return store_[slotBase_ + index_]; }
    void advance() { index_ = (index_ + 1) & (kRingSize - 1); }

  private:
    std::span<Record, kStoreSlots> store_;
    int slotBase_;
    int index_ = 0;
};

}  // namespace tgx
