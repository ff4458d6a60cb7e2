/*
 * Turns received data into pane text and typed text into bytes or lines to send. A fixed table
 * ties each form type and window id to its channel and to ASCII or hex; the display functions each
 * return a PaneText, and the entry functions check, space and convert what is typed. Nearly
 * everything works on its arguments alone: line counters belong to the caller and are advanced
 * through int references, text numbers wrapping at 1000 and hex block numbers at 256.
 */
#include "terminals/terminal_logic.h"

#include <array>
#include <cctype>
#include <cstdio>

#include "link/srecord.h"
#include "util/bytes.h"
#include "util/radioid.h"

namespace tgx {

namespace {

using W = WindowId;
using C = TerminalChannel;

// Each row must sit at the index equal to its first value, because TerminalKindOf(int) indexes
// directly. The window order is a separate list: type 7 comes fourth there.
constexpr std::array<TerminalKind, 8> kKinds = {{
    {0, W::terminalTextPrimary, "Primary ASCII Terminal", false, C::Serial, true, "Primary"},
    {1, W::terminalTextSecondary, "Secondary ASCII Terminal", true, C::Serial, true, "Secondary"},
    {2, W::terminalTextTcp, "TCP ASCII Terminal", false, C::Tcp, true, "Tcp"},
    {3, W::terminalHexUdp, "UDP Hex Terminal", false, C::Udp, false, "Udp"},
    {4, W::terminalHexPrimary, "Primary Hex Terminal", false, C::Serial, false, "Primary"},
    {5, W::terminalHexSecondary, "Secondary Hex Terminal", true, C::Serial, false, "Secondary"},
    {6, W::terminalHexTcp, "TCP Hex Terminal", false, C::Tcp, false, "Tcp"},
    {7, W::terminalTextUdp, "UDP ASCII Terminal", false, C::Udp, true, "Udp"},
}};

std::string threeDigits(int n, const char* tail) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d%s", n, tail);
    return text;
}

// A negative address gives eight blanks, which keeps the columns aligned. Shorter names are padded
// on the left, longer ones kept whole.
std::string alphaPadded(double unitAddress) {
    std::string alpha = unitAddress < 0 ? std::string() : IdToAlpha(unitAddress);
    if (alpha.size() < 8) alpha.insert(0, 8 - alpha.size(), ' ');
    return alpha;
}

// Each result is one character and a blank; a code without a letter of its own shows as its low
// byte.
std::string answerCode(int opCode) {
    switch (opCode) {
        case 6:
            return "A ";
        case 21:
            return "N ";
        case 19:
            return "W ";
        case 5:
            return "E ";
        default:
            return std::string(1, static_cast<char>(opCode & 0xFF)) + " ";
    }
}

// Reading through unsigned char keeps high bytes positive: the bytes 01 and C8 in hex give "001
// 200 " and a line break.
std::string decimalBytes(std::string_view data) {
    std::string out;
    for (unsigned char c : data) out += threeDigits(c, " ");
    return out + "\r\n";
}

bool isBlank(char c) {
    return c == ' ';
}

}  // namespace

// The mask folds any number into the eight rows, so 8 reads row 0.
const TerminalKind& TerminalKindOf(int formType) {
    return kKinds[static_cast<size_t>(formType & 7)];
}

// Returns null for a window that is not a terminal. The pointer refers to the constant table and
// stays valid for the whole run.
const TerminalKind* TerminalKindOf(WindowId id) {
    for (const TerminalKind& k : kKinds)
        if (k.id == id) return &k;
    return nullptr;
}

const std::vector<WindowId>& TerminalWindowOrder() {
    static const std::vector<WindowId> order = {
        W::terminalTextPrimary, W::terminalTextSecondary, W::terminalTextTcp, W::terminalTextUdp,
        W::terminalHexPrimary,  W::terminalHexSecondary,  W::terminalHexTcp,  W::terminalHexUdp};
    return order;
}

TerminalCounters& terminalCounters() {
    static TerminalCounters counters;
    return counters;
}

PaneText RawDisplay(std::string_view received, bool ascii) {
    if (ascii) return {std::string(received), true, false};
    return {StringToHexText(received), false, false};
}

PaneText CrLfLineDisplay(std::string_view line, bool ascii) {
    if (ascii) return {"\r\n" + std::string(line), true, false};
    return {StringToHexText(line), false, false};
}

PaneText DecodedDisplay(int opCode, const std::vector<int16_t>& data, int length, bool ascii) {
    std::string bytes;
    // Bounded by both `length` and the vector, so a length beyond the data reads no further, and
    // zero or less gives no bytes. The op code appears only in the hex form.
    for (int i = 0; i < length && i < static_cast<int>(data.size()); ++i)
        bytes += static_cast<char>(data[static_cast<size_t>(i)] & 0xFF);
    if (ascii) return {"\r\n" + bytes, true, false};
    return {StringToHexText(std::string(1, static_cast<char>(opCode & 0xFF)) + bytes) + "\r\n", false, false};
}

std::optional<PaneText> DmpDisplay(const DmpMessage& m, bool ascii, bool numbered, int& rxLine) {
    if (!ascii) {
        // Without data there is nothing to show in hex, and the line counter is left as it is.
        if (m.data.empty()) return std::nullopt;
        return PaneText{StringToHexText(m.data), false, false};
    }
    std::string line;
    const bool diags = m.opCode == 'g';
    if (numbered) {
        line = threeDigits(rxLine, " -> ");
        // The number is used before it is advanced, so 999 is followed by 000. Only numbered ASCII
        // lines reach this step.
        rxLine = (rxLine + 1) % 1000;
        line += alphaPadded(m.unitAddress) + " ";
        // Two blanks stand in for a missing subaddress, as wide as a single digit and its blank.
        line += m.subAddress >= 0 ? std::to_string(m.subAddress) + " " : "  ";
        line += diags ? "G " : m.opCode == 'r' ? "!ReStart! " : answerCode(m.opCode);
        if (m.data.empty()) {
            line += "\r\n";
        } else if (diags) {
            line += decimalBytes(m.data);
        } else if (m.transparent) {
            // Transparent data may hold control bytes; only printable ASCII is kept, and the line
            // break is added here. Other data goes in unchanged, with no break added.
            for (unsigned char c : m.data)
                if (c >= ' ' && c <= '~') line += static_cast<char>(c);
            line += "\r\n";
        } else {
            line += m.data;
        }
    } else {
        if (diags) line = alphaPadded(m.unitAddress) + " Online Diags = ";
        if (m.opCode == 'r') line = "!ReStart! ";
        line += m.data.empty() ? std::string("\r\n") : diags ? decimalBytes(m.data) : m.data;
    }
    return PaneText{line, true, true};
}

PaneText SRecordDisplay(const SRecordMessage& r) {
    std::string line(1, static_cast<char>(r.recordChar & 0xFF));
    line += std::to_string(r.recordType) + " ";
    line += ByteToHex(static_cast<int16_t>(r.dataCount & 0xFF)) + " ";
    // The record type sets the address width: 24 bits for type 2, one byte for type 8, 16 bits for
    // the rest.
    line += r.recordType == 2   ? Int24ToHex(r.address & 0xFFFFFF)
            : r.recordType == 8 ? ByteToHex(static_cast<int16_t>(r.address & 0xFF))
                                : WordToHex(r.address & 0xFFFF);
    line += " ";
    // The vector's size is checked as well as the count, so a record that claims more bytes than
    // it carries is not read past its end.
    for (int i = 0; i < r.dataCount && i <= 256 && i < static_cast<int>(r.data.size()); ++i)
        line += " " + ByteToHex(static_cast<int16_t>(r.data[static_cast<size_t>(i)] & 0xFF));
    return {line + "\r\n", true, false};
}

std::string PeerHeader(std::string_view peer, bool paneEmpty) {
    return (paneEmpty ? "[" : "\r\n[") + std::string(peer) + "] - \r\n";
}

// Swallows the first kDropped characters while the timer runs, counted across pieces. With 3 still
// to drop, a piece of 5 returns its last 2. Once the count is full, or with the timer stopped,
// pieces pass whole.
std::string ConnectDelay::take(std::string piece, bool timerRunning) {
    if (!timerRunning || count_ >= kDropped) return piece;
    const int n = static_cast<int>(piece.size());
    if (count_ + n <= kDropped) {
        count_ += n;
        return {};
    }
    piece.erase(0, static_cast<size_t>(kDropped - count_));
    count_ = kDropped;
    return piece;
}

// Every result maps to itself, so applying this twice changes nothing. Modes not listed, the
// buffered ones among them, come back as they are.
PortTxMode TextLineMode(PortTxMode configured) {
    using M = PortTxMode;
    switch (configured) {
        case M::SyncEscNoHandshake:
            return M::BufferedNoHandshake;
        case M::SyncEscRtsCts:
            return M::BufferedRtsCts;
        case M::SyncEscFlowControl:
            return M::BufferedFlowControl;
        case M::DtrOn:
        case M::KeyedDtrOn:
        case M::FlowControlDtrOn:
            return M::DtrOn;
        case M::Dmp:
        case M::KeyedRtsOn:
        case M::FlowControlIgnoreDcd:
            return M::Dmp;
        default:
            return configured;
    }
}

// The counter moves only when numbering is on: at 999 the line gets "999 " in front and the next
// one "000 ".
std::string NumberedTextLine(const std::string& line, bool numbered, int& txLine) {
    if (!numbered) return line;
    std::string out = threeDigits(txLine % 1000, " ") + line;
    txLine = (txLine + 1) % 1000;
    return out;
}

std::vector<uint8_t> HexLineBytes(std::string_view text, size_t limit) {
    std::vector<int16_t> buffer(limit);
    const int n = HexTextToIntArray(ByteSpan(buffer), text, 0);
    std::vector<uint8_t> bytes;
    // The count is held between 0 and `limit`, so a negative or larger result cannot index outside
    // the buffer.
    const size_t count = std::min(static_cast<size_t>(std::max(n, 0)), limit);
    bytes.reserve(count);
    for (size_t i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(buffer[i] & 0xFF));
    return bytes;
}

// Overwrites the first byte of every 16, inserting nothing: 40 bytes have positions 0, 16 and 32
// replaced, and a short last block is numbered too.
void NumberHexBlocks(std::vector<uint8_t>& bytes, int& txLine) {
    for (size_t i = 0; i < bytes.size(); i += 16) {
        bytes[i] = static_cast<uint8_t>(txLine & 0xFF);
        txLine = (txLine + 1) & 0xFF;
    }
}

// Returns the key in upper case; the blank is accepted as the separator between bytes.
std::optional<char> HexKey(char key) {
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    if ((up >= '0' && up <= '9') || (up >= 'A' && up <= 'F') || up == ' ') return up;
    return std::nullopt;
}

std::optional<HexEntry> HexBackspace(const HexEntry& e) {
    const int n = static_cast<int>(e.text.size());
    // At the end, the closing blank and the digit before it go together: "A1 2F " becomes "A1 2".
    // Removing the blank alone would achieve nothing, since SpaceHexEntry puts it back after two
    // digits.
    if (n > 0 && isBlank(e.text.back()) && e.caret == n) {
        HexEntry out{e.text.substr(0, static_cast<size_t>(std::max(n - 2, 0))), 0};
        out.caret = static_cast<int>(out.text.size());
        return out;
    }
    // Inside the text the digit before the blank goes and the blank stays: "A1 2F" with the caret
    // at 3 becomes "A 2F" with the caret at 1.
    if (e.caret >= 2 && e.caret <= n && isBlank(e.text[static_cast<size_t>(e.caret - 1)])) {
        HexEntry out = e;
        out.text.erase(static_cast<size_t>(e.caret - 2), 1);
        out.caret = e.caret - 2;
        return out;
    }
    return std::nullopt;
}

// Repeats the spacing pass until neither text nor caret changes, with 64 passes as the limit.
// "A12F" with the caret at the end becomes "A1 2F " in the first pass, and the second confirms it.
HexEntry SpaceHexEntry(HexEntry e) {
    for (int pass = 0; pass < 64; ++pass) {
        std::string s = e.text;
        if (s.empty()) return e;
        const int before = static_cast<int>(s.size());
        int caret = std::min(e.caret, before);
        const bool atEnd = caret == before;
        for (size_t i = 0; i + 2 < s.size(); ++i) {
            if (isBlank(s[i]) && isBlank(s[i + 1])) {
                s.erase(i + 1, 1);
                --caret;
            } else if (!isBlank(s[i]) && !isBlank(s[i + 1]) && !isBlank(s[i + 2])) {
                s.insert(i + 2, 1, ' ');
                ++caret;
            }
        }
        if (s.size() > 1 && !isBlank(s[s.size() - 1]) && !isBlank(s[s.size() - 2])) {
            s += ' ';
            ++caret;
        }
        // A caret that began at the end stays there, so typing goes on after an added blank.
        if (atEnd) caret = static_cast<int>(s.size());
        HexEntry next{s, std::max(caret, 0)};
        if (next == e) return e;
        e = next;
    }
    return e;
}

std::string DmpEchoLine(double station, int device, int function, const std::string& line) {
    std::string echo = alphaPadded(station) + " " + std::to_string(device) + " " + answerCode(function);
    return echo + line;
}

// An empty result means the line can be sent. The order matters: length and digits are checked
// before the address is converted.
std::string SRecordRefusal(std::string_view line) {
    if (line.size() < 4) return "Not Sent: the line begins with the address in four hex digits";
    for (char c : line)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return "Not Sent: hex digits only";
    if (line.size() % 2 != 0) return "Not Sent: each data byte takes two hex digits";
    const int32_t address = HexToWord(line.substr(0, 4));
    const int count = static_cast<int>(line.size() - 4) / 2;
    // The limit depends on where the data would end. At FFF0 (65520), 12 bytes reach exactly 65535
    // and keep the 16-bit limit; 13 bytes take the 24-bit one.
    const int most = address + count + 3 > 65535 ? kMaxSRecordData24 : kMaxSRecordData16;
    if (count > most) return "Not Sent: one record holds " + std::to_string(most) + " data bytes at most";
    return {};
}

std::optional<std::string> SRecordTestLine(std::string_view line) {
    // After this check the line has an address and whole digit pairs, so the conversions below
    // need no checks. "100001FF" gives address 1000 hex and the bytes 01 and FF.
    if (!SRecordRefusal(line).empty()) return std::nullopt;
    const int32_t address = HexToWord(line.substr(0, 4));
    std::vector<int16_t> data;
    for (size_t i = 4; i + 1 < line.size(); i += 2)
        data.push_back(static_cast<int16_t>(HexToByte(line.substr(i, 2))));
    return MessSRecord(address, ConstByteSpan(data)).line();
}

std::string TestRows(bool debug) {
    std::string rows;
    // Integer division keeps whole rows only, so the debug text stays within kHexLineLimit.
    const int copies = debug ? kHexLineLimit / static_cast<int>(kTestRow.size()) : 1;
    rows.reserve(static_cast<size_t>(copies) * kTestRow.size());
    for (int i = 0; i < copies; ++i) rows += kTestRow;
    return rows;
}

}  // namespace tgx
