// The terminals' text logic: the eight kinds, the shared line counters, what each received item
// shows in the receive pane (ASCII, hex, numbered device-management lines, S-records, peer headers),
// the characters dropped after a TCP connect, and what a line typed in the entry line sends (text
// and hex lines, numbering, hex entry with its key filter and spacing, device-management and
// S-record test lines). Widget-free.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/messagestores.h"
#include "link/txmodes.h"
#include "windowbase/toolwindow.h"

namespace tgx {

enum class TerminalChannel { Serial, Tcp, Udp };

struct TerminalKind {
    int formType;  // thisFormType, 0 to 7
    WindowId id;
    const char* caption;
    bool secondary;  // portSecondary; every other kind works with portPrimary
    TerminalChannel channel;
    bool ascii;
    const char* topicSuffix;  // of the remote-control topic
};

// The kind of thisFormType 0 to 7; the kind of a window id.
const TerminalKind& TerminalKindOf(int formType);
const TerminalKind* TerminalKindOf(WindowId id);
// The start-up order of the eight windows: Text Primary, Secondary, TCP, UDP, then Hex the same.
const std::vector<WindowId>& TerminalWindowOrder();

// The element count of the send buffers: what one line can carry at the most.
inline constexpr size_t kTerminalBufferElements = 32769;
inline constexpr int kAsciiLineLimit = 16384;
inline constexpr int kHexLineLimit = 24576;

// The running numbers shared by all terminals: received device-management lines (0 to 999) and
// sent lines or hex blocks.
struct TerminalCounters {
    int rxLine = 0;
    int txLine = 0;
};
TerminalCounters& terminalCounters();

// ---- The receive pane ----

// One piece of text for the pane, and how it goes in.
struct PaneText {
    std::string text;
    bool lines = false;      // as received lines (the pane's line trimming), else as plain text
    bool normalise = false;  // lone CR or LF made CR LF, NULs dropped
};

PaneText RawDisplay(std::string_view received, bool ascii);
PaneText CrLfLineDisplay(std::string_view line, bool ascii);
PaneText DecodedDisplay(int opCode, const std::vector<int16_t>& data, int length, bool ascii);
// Nothing for a hex pane and an empty message.
std::optional<PaneText> DmpDisplay(const DmpMessage& message, bool ascii, bool numbered, int& rxLine);
PaneText SRecordDisplay(const SRecordMessage& record);
// The line naming the sender of what follows, on a line of its own; the first one into an empty
// pane starts at its top.
std::string PeerHeader(std::string_view peer, bool paneEmpty = false);

// The first nine characters after a connect to a remote port other than 23 are dropped while the
// one-second delay runs.
class ConnectDelay {
  public:
    static constexpr int kDropped = 9;
    static constexpr int kTimerMs = 1000;
    // After a connect: nothing is dropped towards port 23.
    void connected(int32_t remotePort) { count_ = remotePort == 23 ? kDropped : 0; }
    int count() const { return count_; }
    // What is left of a received piece while the timer runs.
    std::string take(std::string piece, bool timerRunning);

  private:
    int count_ = kDropped;
};

// ---- The entry line ----

// The mode a text line goes out in: never sync/escape framed; the window-chosen modes with DTR on
// take the S-record route (DtrOn), the others the device-management route (Dmp).
PortTxMode TextLineMode(PortTxMode configured);
// "007 line" when numbered; the counter runs 000 to 999.
std::string NumberedTextLine(const std::string& line, bool numbered, int& txLine);

// The bytes of a hex line, at most as many as the send buffer holds.
std::vector<uint8_t> HexLineBytes(std::string_view text, size_t limit = kTerminalBufferElements);
// Puts the counter into the first byte of every block of 16; the counter is held in a byte.
void NumberHexBlocks(std::vector<uint8_t>& bytes, int& txLine);

// The entry line of a hex kind.
struct HexEntry {
    std::string text;
    int caret = 0;
    bool operator==(const HexEntry&) const = default;
};
// The key as the hex line takes it: the digits and A to F upper-cased, the blank; nothing for any
// other key.
std::optional<char> HexKey(char key);
// Backspace over a digit pair: the pair and its blank go together; nothing for an ordinary one.
std::optional<HexEntry> HexBackspace(const HexEntry& entry);
// Digit pairs with one blank after each complete pair, the caret kept with its digits.
HexEntry SpaceHexEntry(HexEntry entry);

// The echo of a device-management test line: the station right-aligned in 8, device, function.
std::string DmpEchoLine(double station, int device, int function, const std::string& line);
// The S-record of a test line (four hex digits of address, then pairs of data): "S1", or "S2" for
// an address beyond 16 bits; nothing for a line that is not all hex digit pairs or holds more
// bytes than one record carries.
std::optional<std::string> SRecordTestLine(std::string_view line);
// Why a test line makes no S-record, in words for the transmitted-data pane; empty when it makes one.
std::string SRecordRefusal(std::string_view line);

// The row F12 adds to the entry line in engineering mode: every byte value of one hex digit pair.
inline constexpr std::string_view kTestRow = "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF ";
// One row, or with the debug flag as many as fill the hex line.
std::string TestRows(bool debug);

}  // namespace tgx
