/*
 * Writes and reads text records of hex digit pairs: a count, an address, data bytes and a
 * checksum. The encoder builds the body and picks the type, leaving the record's leading
 * characters to its caller. The decoder is a state machine fed one character at a time whose state
 * outlives a chunk, so a record may be split anywhere. It fills the ring's assembling slot in
 * place and advances the ring only when the checksum holds, so a broken record is simply
 * overwritten by the next one.
 */
#include "link/srecord.h"

#include <algorithm>

namespace tgx {

namespace {

int hexDigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool printable(int c) {
    return c >= 32 && c <= 126;
}

}  // namespace

SRecordBody MessSRecord(int32_t address, ConstByteSpan data) {
    SRecordBody record;
    int sum = 255;
    // The sum is taken in 64 bits so that a high address cannot overflow. Address 65530 with 5
    // bytes stays at two address bytes; with 6 it reaches 65536 and takes three.
    const bool wide = static_cast<int64_t>(address) + static_cast<int64_t>(data.size()) > 65535;
    const int addressBytes = wide ? 3 : 2;
    // The count covers address, data and checksum and must fit one byte, so data beyond 252 bytes
    // (251 with a wide address) is cut.
    const int count = static_cast<int>(std::min<size_t>(data.size() + addressBytes + 1, 255));
    const size_t dataBytes = static_cast<size_t>(count - addressBytes - 1);
    record.recordType = wide ? 2 : 1;
    record.body.reserve(2 * (static_cast<size_t>(count) + 1));

    record.body += ByteToHex(static_cast<int16_t>(count));
    sum -= count;
    if (wide) {
        record.body += Int24ToHex(address);
        sum -= (address >> 16) & 255;
    } else {
        record.body += WordToHex(address);
    }
    sum -= (address >> 8) & 255;
    sum -= address & 255;
    for (size_t i = 0; i < dataBytes; ++i) {
        record.body += ByteToHex(data[i]);
        sum -= data[i];
    }
    // Starting at 255 and subtracting gives the ones' complement. Address 4096 with data 1, 2 has
    // count 5: 255 - 5 - 16 - 0 - 1 - 2 = 231.
    record.body += ByteToHex(static_cast<int16_t>(sum & 255));
    return record;
}

DecodeResult SRecordDecoder::feed(std::string_view chunk) {
    DecodeResult result{ring_.index(), 0, 0};
    for (const char ch : chunk) {
        ++result.consumed;
        const int c = static_cast<unsigned char>(ch);
        if (!printable(c) && c != '\r' && c != '\n') {
            state_ = 0;
            continue;
        }
        // Fetched anew for each character, because a finished record moves the ring on in
        // mid-chunk.
        SRecordMessage& slot = ring_.assembling();
        // A character that does not fit the record drops it and is read again as idle input.
        for (bool again = true; again;) {
            again = false;
            const int digit = hexDigit(c);
            if (state_ >= 2 && digit < 0) {
                state_ = 0;
                again = true;
                continue;
            }
            switch (state_) {
                case 0:
                    if (c >= 'A' && c <= 'Z') {
                        slot.recordChar = c;
                        slot.recordType = 0;
                        slot.dataCount = 0;
                        slot.address = 0;
                        slot.data.clear();
                        value_ = 0;
                        // Starting at 1 makes an intact record, checksum included, add up to 0
                        // modulo 256: 1 + 5 + 16 + 0 + 1 + 2 + 231 = 256.
                        sum_ = 1;
                        state_ = 1;
                    }
                    break;
                case 1:
                    if (c < '0' || c > '9') {
                        state_ = 0;
                        // Read again because this character may itself open a record, as the
                        // second S in "SS1" does.
                        again = true;
                        break;
                    }
                    // Type 8 carries a one-byte address here, unlike the published format.
                    addressBytes_ = c == '2' ? 3 : c == '8' ? 1 : 2;
                    multiplier_ = addressBytes_ == 3 ? 65536 : addressBytes_ == 1 ? 1 : 256;
                    headerSize_ = addressBytes_ + 1;
                    slot.recordType = c - '0';
                    state_ = 2;
                    break;
                case 2:
                    value_ = 16 * digit;
                    state_ = 3;
                    break;
                case 3:
                    value_ += digit;
                    // A count too small to hold the address and checksum cannot be a record; taking
                    // it would hand a window a negative length.
                    if (value_ < headerSize_) {
                        state_ = 0;
                        break;
                    }
                    bytesLeft_ = value_;
                    sum_ = (sum_ + value_) & 255;
                    slot.dataCount = value_ - headerSize_;
                    value_ = 0;
                    state_ = 4;
                    break;
                case 4:
                case 6:
                    value_ += 16 * digit;
                    // Goes to the matching low digit state, 4 to 5 or 6 to 7.
                    ++state_;
                    break;
                case 5:
                    value_ += digit;
                    slot.address += multiplier_ * value_;
                    sum_ = (sum_ + value_) & 255;
                    value_ = 0;
                    --bytesLeft_;
                    if (--addressBytes_ > 0) {
                        multiplier_ /= 256;
                        state_ = 4;
                    } else {
                        state_ = 6;
                    }
                    break;
                default:
                    value_ += digit;
                    sum_ = (sum_ + value_) & 255;
                    // The last byte counted is the checksum, which enters the sum but not the
                    // data.
                    if (--bytesLeft_ > 0) {
                        slot.data.push_back(static_cast<int16_t>(value_));
                        value_ = 0;
                        state_ = 6;
                        break;
                    }
                    value_ = 0;
                    state_ = 0;
                    if (sum_ == 0) {
                        ring_.advance();
                        // Stopping here loses nothing: the state is idle again, and `consumed`
                        // tells the caller where the unread rest begins.
                        if (++result.count == kMaxMessagesPerChunk) return result;
                    }
                    break;
            }
        }
    }
    return result;
}

}  // namespace tgx
