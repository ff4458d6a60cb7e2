/*
 * Turns text commands into framed bytes, and runs received bytes through a state machine that puts
 * finished messages into ring slots. MessDmp and feed() depend on each other: both XOR the same
 * characters and both leave the DLEs of transparency out, so the two must change together. The
 * decoder keeps its state between calls, so a frame may arrive split over several chunks. State 0
 * is between frames, 1 reads the address, 2 the sub-address, 3 the opcode after it, 4 what follows
 * the opcode, 5 data, 6 the character after a DLE and 7 the check character.
 */
#include "link/dmpframe.h"

#include <algorithm>

#include "util/radioid.h"

namespace tgx {

namespace {

// Data characters that a transparent frame escapes with DLE.
bool needsEscape(unsigned char c) {
    // EOT (4) is not in the list: in a transparent frame a bare EOT is data and DLE EOT is the
    // end, so escaping it would cut the frame short.
    return c == 0 || c == 1 || c == 2 || c == 5 || c == 6 || c == 16 || c == 19 || c == 21;
}

bool isOneCharAnswer(int v) {
    return v == kAck || v == kNak || v == kDc3 || v == kEnq;
}

}  // namespace

std::string MessDmp(std::string_view srcStr, double srcID, int srcFunc, int srcPort, bool nvxMode) {
    if (nvxMode) return std::string(srcStr) + "\r\n";

    const bool transparent = srcStr.find(kEot) != std::string_view::npos;
    const char opcode = static_cast<char>(srcFunc & 0xFF);
    std::string frame;
    frame.reserve(2 * srcStr.size() + 20);
    int check = 0;
    // Characters that count in the check; the DLEs of transparency never do.
    auto counted = [&](char c) {
        frame.push_back(c);
        check ^= static_cast<unsigned char>(c);
    };

    counted(kSoh);
    for (const char letter : IdToAlpha(srcID)) counted(letter);
    if (srcPort >= 0 && srcPort <= 9) {
        counted('.');
        counted(static_cast<char>('0' + srcPort));
        counted(opcode);
        // Bypasses counted(), as the decoder's state 4 also leaves this DLE out of its check.
        if (transparent) frame.push_back(kDle);
        counted(kStx);
    } else {
        counted(opcode);
    }
    for (const char c : srcStr) {
        if (transparent && needsEscape(static_cast<unsigned char>(c))) frame.push_back(kDle);
        counted(c);
    }
    if (transparent)
        frame.push_back(kDle);
    else if (srcFunc != 'r')
        counted(kCr);
    counted(kEot);
    // Brings the XOR over the counted characters and this one to 0, which is what feed() tests.
    frame.push_back(static_cast<char>(check));
    return frame;
}

void DmpDecoder::store(double unitAddress, int subAddress, int opCode, bool transparent) {
    DmpMessage& slot = ring_.assembling();
    slot.unitAddress = unitAddress;
    slot.subAddress = subAddress;
    slot.opCode = opCode;
    slot.transparent = transparent;
    // Swapping hands the frame's buffer to the slot and keeps the slot's for the next frame.
    slot.data.swap(data_);
    data_.clear();
    ring_.advance();
}

size_t DmpDecoder::mostStillToCome() const {
    // After the data: the DLE that ends a transparent frame's data, EOT and the check character.
    constexpr size_t kTail = 3;
    switch (state_) {
        case 0:
            return 0;
        case 5:
        case 6:
            // With 1000 characters held, a transparent frame can still bring 25 * 2 + 3 = 53 bytes
            // and a plain one 25 + 3 = 28.
            return (kMaxDmpData - std::min(data_.size(), kMaxDmpData)) * (transparent_ ? 2 : 1) + kTail;
        case 7:
            return 1;
        default:
            // In the head: the rest of the address, ".", the sub-address, the opcode, DLE and STX,
            // then the most data there can be, every character escaped.
            return kMostDmpFrameBytes - 1 - std::min(letters_.size(), kMaxDmpAddressLetters);
    }
}

DmpSenderSoFar DmpDecoder::senderSoFar() const {
    // A dropped frame leaves its letters in letters_, so between frames they must not be reported.
    if (state_ == 0) return {};
    return {letters_, state_ != 1};
}

bool MayBeFrom(const DmpSenderSoFar& sender, double unit) {
    // One-character answers are stored with address -1, and converting a negative double to an
    // unsigned type is undefined.
    if (unit < 0) return false;
    const uint64_t id = static_cast<uint64_t>(unit);
    const uint64_t sofar = AlphaToId(sender.letters);
    if (sender.whole) return id == sofar;
    // Each letter still to come shifts the digits so far one place up.
    uint64_t head = id;
    // Drops one trailing digit per round, up to the number of letters that may still come. Unit
    // 0x1234 against two letters reading 0x12 goes 0x1234, 0x123, 0x12 and matches in the third
    // round.
    for (size_t letters = sender.letters.size(); letters <= kMaxDmpAddressLetters; ++letters) {
        if (head == sofar) return true;
        head /= 16;
    }
    return false;
}

DecodeResult DmpDecoder::feedSimulated(std::string_view chunk, int function) {
    DecodeResult result{ring_.index(), 1, 0};
    // Fills the slot directly, because store() would swap away and clear the data_ of a frame in
    // progress.
    DmpMessage& slot = ring_.assembling();
    slot.unitAddress = 1;
    slot.subAddress = 1;
    slot.opCode = function;
    slot.transparent = false;
    slot.data.assign(chunk);
    ring_.advance();
    result.consumed = chunk.size();
    return result;
}

DecodeResult DmpDecoder::feed(std::string_view chunk) {
    // The ring index is taken before anything is stored, so it marks the first message of this
    // chunk.
    DecodeResult result{ring_.index(), 0, 0};
    for (const char ch : chunk) {
        ++result.consumed;
        const int v = static_cast<unsigned char>(ch);
        bool abandon = false;
        switch (state_) {
            case 0:
                if (v == kSoh) {
                    ++framesBegun_;
                    // SOH has the value 1, so the check starts with SOH already counted.
                    check_ = 1;
                    subAddress_ = -1;
                    opCode_ = -1;
                    letters_.clear();
                    data_.clear();
                    transparent_ = false;
                    state_ = 1;
                } else if (isOneCharAnswer(v)) {
                    // A dropped frame may have left characters in data_, which would otherwise go
                    // out with the answer.
                    data_.clear();
                    store(-1, -1, v, false);
                    // At the limit the rest of the chunk stays unread; consumed says where to go
                    // on, and state_ is 0, so no frame is cut.
                    if (++result.count == kMaxMessagesPerChunk) return result;
                }
                break;
            case 1:
                check_ ^= v;
                if (v >= 'A' && v <= 'P') {
                    letters_.push_back(ch);
                    abandon = letters_.size() > kMaxDmpAddressLetters;
                } else if (v >= 'a' && v <= 'z') {
                    opCode_ = v;
                    state_ = 4;
                } else if (v == '.') {
                    state_ = 2;
                } else {
                    abandon = true;
                }
                break;
            case 2:
                check_ ^= v;
                subAddress_ = v - '0';
                abandon = subAddress_ < 0 || subAddress_ > 9;
                // Set even for a bad digit: the abandon test after the switch puts the state back
                // to 0.
                state_ = 3;
                break;
            case 3:
                check_ ^= v;
                opCode_ = v;
                abandon = v < 'a' || v > 'z';
                state_ = 4;
                break;
            case 4:
                if (v == kStx) {
                    check_ ^= v;
                    state_ = 5;
                } else if (v == kEot) {
                    check_ ^= v;
                    state_ = 7;
                } else if (v == kDle) {
                    // The DLE stays out of the check, and the state stays 4 to wait for STX.
                    transparent_ = true;
                } else {
                    abandon = true;
                }
                break;
            case 5:
                if (v == kDle) {
                    if (transparent_)
                        state_ = 6;
                    else
                        abandon = true;
                    break;
                }
                check_ ^= v;
                if (v == kEot && !transparent_) {
                    state_ = 7;
                    break;
                }
                // The CR that MessDmp puts before EOT is kept as data and counts here: 1024
                // characters of text plus the CR just fill the 1025.
                if (data_.size() >= kMaxDmpData)
                    abandon = true;
                else
                    data_.push_back(ch);
                break;
            case 6:
                // The DLE before it was not counted, only this character is. DLE DLE yields one
                // DLE as data.
                check_ ^= v;
                if (v == kEot) {
                    state_ = 7;
                } else if (data_.size() >= kMaxDmpData) {
                    abandon = true;
                } else {
                    data_.push_back(ch);
                    state_ = 5;
                }
                break;
            default:
                // SOH, "A", "c", EOT gives 0x01, 0x40, 0x23, 0x27, so a check character of 0x27
                // brings the XOR to 0 and stores a message with empty data. Any other value drops
                // the frame without a message.
                check_ ^= v;
                state_ = 0;
                if (check_ == 0) {
                    store(AlphaToId(letters_), subAddress_, opCode_, transparent_);
                    if (++result.count == kMaxMessagesPerChunk) return result;
                }
                break;
        }
        if (abandon) state_ = 0;
    }
    return result;
}

}  // namespace tgx
