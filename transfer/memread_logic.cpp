/*
 * Reads one byte of modem memory in up to two waits. readMemory() sends the command and picks the
 * first state, and RxDmpData() moves from the acknowledgement to the data and returns the byte.
 * The address asked for is kept between the two, so that the data reply can be matched against it.
 */
#include "transfer/memread_logic.h"

#include <cctype>

#include "link/classcomm.h"
#include "link/commandsenders.h"
#include "link/dmpframe.h"
#include "platform/msgbox.h"
#include "util/bytes.h"

namespace tgx {

namespace {

std::string upper(std::string_view text) {
    std::string out(text);
    // The cast matters because toupper is undefined for negative char values.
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
        // Letters must be capitals, which upper() sees to: "1F" gives 1, then 16 + 15 = 31, while
        // a small "a" would count as 42.
        value = (value << 4) | static_cast<uint32_t>(std::isdigit(u) ? u - '0' : u - 'A' + 10);
        // Tested at each digit, so a long text cannot overflow the value; leading zeros do no
        // harm.
        if (value > 0xFFFF) return false;
    }
    return true;
}

}  // namespace

// For "001:1a2b 7f " the address becomes "1A2B" and the result is 127.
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
    // The address is already set here, so a reply without a byte can still be matched to its
    // request.
    if (end >= work.size() || work[end] != ' ') return 0;
    at = end + 1;
    end = at;
    while (end < work.size() && !isEnd(work[end])) ++end;
    uint32_t byte = 0;
    if (!hexValue(std::string_view(work).substr(at, end - at), byte) || byte > 255) return 0;
    return static_cast<int16_t>(byte);
}

void MemReadLogic::reset() {
    requestState_ = Idle;
    engine_.cancel();
}

// Leaves `send` unset: readMemory() adds it for the first wait, and the wait for data after an
// acknowledgement sends nothing.
Request MemReadLogic::request(State state) {
    Request r;
    if (state == AwaitData) {
        r.reply = [this](const DmpMessage& message, std::string&) {
            if (!IsTextReply(message)) return ReplyVerdict::Ignored;
            std::string address;
            const int16_t byte = ParseMemReadReply(address, message.data);
            uint32_t reported = 0;
            // A late answer to an earlier read must not be shown as this address's byte.
            if (!hexValue(address, reported) || static_cast<int32_t>(reported) != askedAddress_)
                return ReplyVerdict::Ignored;
            byte_ = byte;
            return ReplyVerdict::Complete;
        };
    } else {
        r.reply = OpcodeReply(kAck);
    }
    r.retries = 0;
    r.failureText = "Unable to Complete Reading of Memory!";
    r.failureBox = FailureBox::Plain;
    return r;
}

bool MemReadLogic::readMemory(int32_t address) {
    if (requestState_ != Idle) return false;
    // Replies hold 16-bit addresses, so the request is cut to the same range to compare equal:
    // 0x12345 is asked for as 0x2345.
    askedAddress_ = address & 0xFFFF;
    // No acknowledgement comes over an NVX link: the data reply itself answers.
    requestState_ = IsNvxLink(engine_.port()) ? AwaitData : AwaitAck;
    Request r = request(requestState_);
    r.send = [this](classComm& port) {
        // To unit 0 on every link: a port in NVX mode sends it as a line.
        return SendDmpCommand(port, "MEM " + WordToHex(askedAddress_), 0, kTextOpcode);
    };
    engine_.cancel();
    if (engine_.start(std::move(r)) == RequestEvent::Failed) requestState_ = Idle;
    // True even when the start failed; the state is then Idle again.
    return true;
}

int MemReadLogic::RxDmpData(const DmpMessage& message) {
    if (requestState_ == Idle || engine_.onMessage(message) != RequestEvent::Answered) return -1;
    if (requestState_ == AwaitAck) {
        // The data reply gets a fresh time-out of its own.
        requestState_ = AwaitData;
        if (engine_.start(request(AwaitData)) == RequestEvent::Failed) requestState_ = Idle;
        return -1;
    }
    requestState_ = Idle;
    // The reply check stored this byte, from 0 to 255, so it never collides with -1.
    return byte_;
}

void MemReadLogic::onResponseTimeout() {
    if (requestState_ == Idle) return;
    if (engine_.onTimeout() == RequestEvent::Failed) requestState_ = Idle;
}

}  // namespace tgx
