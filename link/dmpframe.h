// The device-management frame that carries a text command to one modem and its answer back:
// SOH, the unit's address letters, an optional sub-address, an opcode letter, the data, EOT and an
// XOR check character. Data holding an EOT travels in a transparent frame with DLE escapes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/messagestores.h"

namespace tgx {

inline constexpr char kSoh = 1;
inline constexpr char kStx = 2;
inline constexpr char kEot = 4;
inline constexpr char kEnq = 5;
inline constexpr char kAck = 6;
inline constexpr char kCr = 13;
inline constexpr char kDle = 16;
inline constexpr char kDc3 = 19;
inline constexpr char kNak = 21;

// Limits of a received frame: a longer address or more data drops the frame.
inline constexpr size_t kMaxDmpAddressLetters = 8;
inline constexpr size_t kMaxDmpData = 1025;
// The most bytes one frame can take on the line: SOH, the longest address, ".", the sub-address,
// the opcode, DLE and STX, every data character escaped, then DLE, EOT and the check character.
inline constexpr size_t kMostDmpFrameBytes = 1 + kMaxDmpAddressLetters + 5 + 2 * kMaxDmpData + 3;

// The frame for `srcStr` to unit `srcID` with opcode character `srcFunc` and sub-address `srcPort`
// (0..9; any other value means none). In NVX mode the port carries plain lines: the text and CR LF.
std::string MessDmp(std::string_view srcStr, double srcID, int srcFunc, int srcPort, bool nvxMode = false);

// The sender's address letters of a frame under way, as far as they have arrived; `whole` once its
// head has gone on past them (a "." or the opcode came).
struct DmpSenderSoFar {
    std::string letters;
    bool whole = false;
};
// Whether the frame can still be from `unit` by what its head has shown of its sender: the unit's
// hexadecimal digits, at most eight letters in all, begin with those of the letters so far.
bool MayBeFrom(const DmpSenderSoFar& sender, double unit);

// Rebuilds frames and one-character answers (ACK, NAK, DC3, ENQ) from received text into one
// port's ring of DmpMessage slots. Counts no dribble: stray characters are simply ignored.
class DmpDecoder {
  public:
    DmpDecoder(MessageStore<DmpMessage>& store, int slotBase) : ring_(store, slotBase) {}

    DecodeResult feed(std::string_view chunk);

    // Simulated-DMP mode: the whole chunk, as received, is one message with opcode `function`.
    // A frame in progress waits untouched for the mode to end.
    DecodeResult feedSimulated(std::string_view chunk, int function);

    // Drops the frame in progress; the ring goes on where it was.
    void restart() { state_ = 0; }
    // The most bytes the frame in progress can still take before it ends (all of its data yet to
    // come escaped where that is still possible); 0 between frames.
    size_t mostStillToCome() const;
    // How many frames have begun (an SOH between frames): a frame under way at one moment is the
    // same frame at another only while this stays.
    uint64_t framesBegun() const { return framesBegun_; }
    // The sender of the frame in progress as far as its head has shown it; nothing between frames.
    DmpSenderSoFar senderSoFar() const;

    const MessageRing<DmpMessage>& ring() const { return ring_; }

  private:
    void store(double unitAddress, int subAddress, int opCode, bool transparent);

    MessageRing<DmpMessage> ring_;
    int state_ = 0;
    uint64_t framesBegun_ = 0;
    int check_ = 0;
    bool transparent_ = false;
    int subAddress_ = 0;
    int opCode_ = 0;
    std::string letters_;
    std::string data_;
};

}  // namespace tgx
