/*
 * Takes a snapshot of two port objects for the settings dialog and writes an edited copy back.
 * ReadPortSettings builds the snapshot; it later returns as `shown` beside the `edited` values,
 * and each side is written by difference, so a field left alone keeps whatever the port holds by
 * then. The advanced settings travel differently: read from the primary, written whole to both.
 * All writes run in one callback given to ChangePorts, whose result picks the ApplyResult.
 */
#include "terminals/portsettings_logic.h"

#include <cctype>
#include <cmath>

#include "link/classcomm.h"
#include "link/portswap.h"
#include "platform/msgbox.h"

namespace tgx {

namespace {

// The text of each item is the decimal form of its value, the same form SelectChoice gives an
// added item by default.
ChoiceList numbers(std::initializer_list<int32_t> values) {
    ChoiceList list;
    for (int32_t v : values) list.push_back({std::to_string(v), v});
    return list;
}

// Empty text gives 0, a value that no item of ParityChoices has. The cast matters because
// std::tolower is undefined for a negative char.
int32_t lowerLetter(const std::string& text) {
    return text.empty() ? 0 : std::tolower(static_cast<unsigned char>(text[0]));
}

// IP wins when both flags are set.
PortKind kindOf(bool ip, bool nvx) {
    return ip ? PortKind::Ip : nvx ? PortKind::Nvx : PortKind::Com;
}

// Writes into the port only what the user changed on this side.
void applySide(classComm& port, const PortSide& shown, const PortSide& edited) {
    // The test is against `shown`, not against the port's present value. The number fits the
    // port's 16-bit field after the cast.
    if (edited.portNumber != shown.portNumber) port.portNumber = static_cast<int16_t>(edited.portNumber);
    if (edited.baudRate != shown.baudRate) port.baudRate = edited.baudRate;
    if (edited.dataBits != shown.dataBits) port.dataBits = static_cast<int16_t>(edited.dataBits);
    // The letter code goes back as a single capital: 'e' is stored as "E". A longer text such as
    // "Even" therefore survives only while the parity is not edited.
    if (edited.parity != shown.parity)
        port.parityStr = std::string(1, static_cast<char>(std::toupper(edited.parity & 0xFF)));
    if (edited.stopBits != shown.stopBits) port.stopBits = static_cast<int16_t>(edited.stopBits);
    if (edited.dtrEnabled != shown.dtrEnabled) port.dtrEnabled = edited.dtrEnabled;
    if (edited.txMode != shown.txMode) port.txModeValue = static_cast<PortTxMode>(edited.txMode);
    // One host field serves both protocols. The dialog is filled from the TCP host, so a different
    // UDP host stays until the field is edited.
    if (edited.host != shown.host) {
        port.tcpRemoteHost = edited.host;
        port.udpRemoteHost = edited.host;
    }
    if (edited.remotePort != shown.remotePort) port.tcpRemotePort = edited.remotePort;
    // The dialog names no UDP port: a window that sends over UDP overrides with its own.
    port.udpRemotePort = 0;
}

void applyKind(classComm& port, const PortSide& shown, const PortSide& edited) {
    // A changed kind writes both flags, so at most one ends up set: Com to Nvx stores false for IP
    // and true for NVX. The two Restore calls run even when the kind is unchanged.
    if (edited.kind != shown.kind) port.tcpUseIpPort = edited.kind == PortKind::Ip;
    port.RestoreTcpUseIpPort();
    if (edited.kind != shown.kind) port.tcpUseNvxPort = edited.kind == PortKind::Nvx;
    port.RestoreTcpUseNvxPort();
}

// The advanced settings are one set for both ports: each takes every value the dialog holds, so a
// secondary that kept values of its own has the primary's after OK.
void applyAdvanced(classComm& port, const AdvancedSettings& a) {
    port.ignoreDCD = a.ignoreDcd;
    port.dcdTimeoutTime = a.dcdTimeout;
    port.syncChar = static_cast<int16_t>(a.syncChar);
    port.escChar = static_cast<int16_t>(a.escChar);
    port.ctsTimeoutTime = a.ctsTimeout;
    port.ipResponseInterval = a.ipResponseMs;
    port.dmpBaudRate = a.dmpBaudRate;
    // Between operations the port idles at the new rate, not at the one it was forced open at.
    port.FollowDmpBaudRate();
}

}  // namespace

ChoiceList PortNumberChoices() {
    ChoiceList list;
    for (int32_t n = 1; n <= 32; ++n) list.push_back({"COM" + std::to_string(n), n});
    return list;
}

// A stored rate such as 57600 is missing from the shorter list; SelectChoice then adds it.
ChoiceList BaudRateChoices(bool engineering) {
    if (engineering)
        return numbers({110, 300, 1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 57600, 115200});
    return numbers({1200, 2400, 4800, 9600, 19200, 38400, 115200});
}

ChoiceList DataBitsChoices(bool engineering) {
    return engineering ? numbers({4, 5, 6, 7, 8}) : numbers({7, 8});
}

ChoiceList ParityChoices() {
    return {{"None", 'n'}, {"Odd", 'o'}, {"Even", 'e'}};
}

ChoiceList StopBitsChoices() {
    return numbers({1, 2});
}

ChoiceList DtrChoices() {
    return {{"No", 0}, {"Yes", 1}};
}

ChoiceList TxModeChoices() {
    using M = PortTxMode;
    return {TxModeChoice("Sync/Esc with No HS", M::SyncEscNoHandshake),
            TxModeChoice("Buffered with No HS", M::BufferedNoHandshake),
            TxModeChoice("Sync/Esc with RTS/CTS HS", M::SyncEscRtsCts),
            TxModeChoice("Buffered with RTS/CTS HS", M::BufferedRtsCts),
            TxModeChoice("Sync/Esc with Flow Control HS", M::SyncEscFlowControl),
            TxModeChoice("Buffered with Flow Control HS", M::BufferedFlowControl),
            TxModeChoice("Vantorell NVX", M::Nvx)};
}

ChoiceList DmpBaudRateChoices() {
    return BaudRateChoices(true);
}

// Changes the list in place, so the index fits only the list as it is after the call. Looking up
// 57600 in the seven short baud rates appends "57600" at the end and returns 7, out of ascending
// order. With duplicate values the first match wins.
int SelectChoice(ChoiceList& list, int32_t value, const std::string& extraText) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].value == value) return static_cast<int>(i);
    list.push_back({extraText.empty() ? std::to_string(value) : extraText, value});
    return static_cast<int>(list.size()) - 1;
}

PortSide ReadPortSide(const classComm& port) {
    PortSide s;
    s.portNumber = port.portNumber;
    s.baudRate = port.baudRate;
    s.dataBits = port.dataBits;
    s.parity = lowerLetter(port.parityStr);
    s.stopBits = port.stopBits;
    s.dtrEnabled = port.dtrEnabled;
    s.txMode = static_cast<int32_t>(port.txModeValue);
    s.host = port.tcpRemoteHost;
    s.remotePort = port.tcpRemotePort;
    s.kind = kindOf(port.tcpUseIpPort, port.tcpUseNvxPort);
    return s;
}

AdvancedSettings ReadAdvancedSettings(const classComm& port) {
    AdvancedSettings a;
    a.ignoreDcd = port.ignoreDCD;
    a.dcdTimeout = port.dcdTimeoutTime;
    a.syncChar = port.syncChar;
    a.escChar = port.escChar;
    a.ctsTimeout = port.ctsTimeoutTime;
    a.ipResponseMs = port.ipResponseInterval;
    a.dmpBaudRate = port.dmpBaudRate;
    return a;
}

// The secondary's own advanced values are not part of the snapshot.
PortSettingsValues ReadPortSettings(const classComm& primary, const classComm& secondary) {
    return {ReadPortSide(primary), ReadPortSide(secondary), ReadAdvancedSettings(primary)};
}

int32_t IpResponseMsFromSeconds(double seconds) {
    // nearbyint follows the current rounding mode, by default to the nearest with halves to even.
    // So 1.6 gives 1600, 0.2 is raised to 1500 and 700 is cut to 600000.
    const double ms = std::nearbyint(seconds * 1000.0);
    // Written as a negated test so that NaN, which fails every comparison, also lands on the
    // minimum. Both limits come before the cast, which is undefined for NaN or a value outside
    // int32_t.
    if (!(ms >= kMinIpResponseMs)) return kMinIpResponseMs;
    if (ms > kMaxIpResponseMs) return kMaxIpResponseMs;
    return static_cast<int32_t>(ms);
}

// Port numbers move too, so COM1 and COM2 become COM2 and COM1, and against an unswapped `shown`
// every differing field counts as an edit. The advanced settings stay in place.
void SwapSides(PortSettingsValues& values) {
    std::swap(values.primary, values.secondary);
}

ApplyResult ApplyPortSettings(classComm& primary, classComm& secondary, const PortSettingsValues& shown,
                              const PortSettingsValues& edited, const std::function<void()>& closeDialog) {
    // Comes before ChangePorts, so this refusal leaves both ports untouched. The numbers are
    // compared whatever kind either side is.
    if (edited.primary.portNumber == edited.secondary.portNumber) {
        MsgBox("Primary and Secondary Com Ports must be different!", MsgButtons::Ok, MsgIcon::Exclamation,
               "Port Number Error");
        return ApplyResult::SamePortNumbers;
    }
    // The callback borrows the ports and both value sets by reference, so it must not be kept
    // beyond this call.
    const bool applied = ChangePorts(
        primary, secondary,
        [&] {
            applySide(primary, shown.primary, edited.primary);
            applySide(secondary, shown.secondary, edited.secondary);
            applyKind(primary, shown.primary, edited.primary);
            applyKind(secondary, shown.secondary, edited.secondary);
            applyAdvanced(primary, edited.advanced);
            applyAdvanced(secondary, edited.advanced);
        },
        RefusalFront::AskingWindow, closeDialog);
    return applied ? ApplyResult::Applied : ApplyResult::RefusedForRun;
}

}  // namespace tgx
