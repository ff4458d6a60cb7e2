#include "transfer/memread_logic.h"

#include <cctype>

#include "core/util/bytes.h"
#include "link/commandsenders.h"
#include "link/dmpframe.h"
#include "platform/msgbox.h"
#include "transfer/parmsread.h"

namespace tgx {

namespace {

constexpr int16_t kTextOpcode = 's';
constexpr int16_t kOtherTextOpcode = 't';

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The 16-bit number that `text` holds in hex, when it is one.
bool hexValue(std::string_view text, uint32_t& value) {
    value = 0;
    if (text.empty()) return false;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isxdigit(u)) return false;
        value = (value << 4) | static_cast<uint32_t>(std::isdigit(u) ? u - '0' : u - 'A' + 10);
        if (value > 0xFFFF) return false;
    }
    return true;
}

}  // namespace

int16_t ParseMemReadReply(std::string& address, std::string_view text) {
    const std::string work = upper(text);
    const size_t colon = work.find(':');
    address.clear();
    if (colon == std::string::npos) return 0;
    const auto isEnd = [](char c) { return c == ' ' || c == '\r' || c == '\n'; };
    size_t at = colon + 1;
    size_t end = at;
    while (end < work.size() && !isEnd(work[end])) ++end;
    address = work.substr(at, end - at);
    if (end >= work.size() || work[end] != ' ') return 0;
    at = end + 1;
    end = at;
    while (end < work.size() && !isEnd(work[end])) ++end;
    uint32_t byte = 0;
    if (!hexValue(std::string_view(work).substr(at, end - at), byte) || byte > 255) return 0;
    return static_cast<int16_t>(byte);
}

bool MemReadLogic::readMemory(int32_t address) {
    if (requestState_ != Idle) return false;
    host_.stopResponseTimer();
    askedAddress_ = address & 0xFFFF;
    SendDmpCommand("MEM " + WordToHex(askedAddress_), QueryUnitAddress(), kTextOpcode);
    requestState_ = PrimaryIsNvx() ? AwaitData : AwaitAck;
    host_.startResponseTimer();
    return true;
}

int MemReadLogic::RxDmpData(const DmpMessage& message) {
    if (requestState_ == AwaitAck) {
        if (message.opCode != kAck) return -1;
        host_.stopResponseTimer();
        requestState_ = AwaitData;
        host_.startResponseTimer();
        return -1;
    }
    if (requestState_ != AwaitData) return -1;
    if (message.opCode != kTextOpcode && message.opCode != kOtherTextOpcode) return -1;
    std::string address;
    const int16_t byte = ParseMemReadReply(address, message.data);
    uint32_t reported = 0;
    // A late answer to an earlier read must not be shown as this address's byte.
    if (!hexValue(address, reported) || static_cast<int32_t>(reported) != askedAddress_) return -1;
    requestState_ = Idle;
    host_.stopResponseTimer();
    return byte;
}

void MemReadLogic::onResponseTimeout() {
    host_.stopResponseTimer();
    if (requestState_ == Idle) return;
    requestState_ = Idle;
    MsgBox("Unable to Complete Reading of Memory!");
}

}  // namespace tgx
