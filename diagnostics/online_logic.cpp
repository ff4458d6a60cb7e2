/*
 * Takes a modem's online diagnostics from a serial, TCP or NVX UDP link, decodes them and keeps
 * them as records and table rows. The rx methods of the logic hand each decoded record, or a
 * failure, to the host; the store puts records into a ring and shows those its filter lets
 * through. requestState_ gates the path: diagnostics are decoded only in kOnReceiving, so a
 * settings read, a lock state request or a stop holds them off. load comes first, activate may run
 * repeatedly, and unload gives the port its earlier settings back.
 */
#include "diagnostics/online_logic.h"

#include <algorithm>
#include <cctype>

#include "core/shortid.h"
#include "diagnostics/diagconv.h"
#include "diagnostics/diagformat.h"
#include "diagnostics/wirenumber.h"
#include "link/commandsenders.h"
#include "link/requestengine.h"
#include "platform/msgbox.h"
#include "util/radioid.h"

namespace tgx {

namespace {

// The low bit is tested first, so "<" wins when both bits are set.
std::string Mark(uint16_t bits, uint16_t low, uint16_t high) {
    if (bits & low) return "<";
    if (bits & high) return ">";
    return "-";
}

std::string RssiCell(int16_t dbm) {
    return dbm == kNoRssi ? "~" : std::to_string(dbm);
}

}  // namespace

OnlineCells OnlineRowCells(const OnlineDiagRecord& r, bool engineering, double rowCounter) {
    OnlineCells c;
    c[0] = std::to_string(r.unitId);
    c[1] = (r.temperature > 0 ? "+" : "") + std::to_string(r.temperature);
    c[2] = Mark(r.alarmBits, kAlarmLowTemperature, kAlarmHighTemperature);
    c[3] = FormatPattern(BatteryVoltsFromRaw(r.supply), "0.0");
    c[4] = Mark(r.alarmBits, kAlarmLowBattery, kAlarmHighBattery);
    c[5] = RssiCell(r.localRssi);
    c[6] = Mark(r.alarmBits, kAlarmLowLocalRssi, kAlarmHighLocalRssi);
    c[7] = FormatPattern(PowerWattsFromRaw(r.fwdPower), "0.0");
    c[8] = Mark(r.alarmBits, kAlarmLowFwdPower, kAlarmHighFwdPower);
    c[9] = (r.alarmBits & (kAlarmReserved | kAlarmReversePower)) ? "Bad" : "Good";
    c[10] = RssiCell(r.remoteRssi);
    c[11] = Mark(r.alarmBits, kAlarmLowRemoteRssi, kAlarmHighRemoteRssi);
    // A total of 0 shows as 100 % and avoids the division; otherwise 45 good of 50 hands 90 to the
    // formatter.
    c[12] =
        r.totalCount == 0 ? std::string("100 %") : FormatPattern(100.0 * r.goodCount / r.totalCount, "0 %");
    c[13] = FormatDiagTimeStamp(r.timeStamp);
    if (engineering) c[14] = FormatPattern(rowCounter, "0");
    return c;
}

// ---- OnlineStore ----

const OnlineDiagRecord& OnlineStore::record(int k) const {
    // k counts from the oldest record and must lie in 0 to recordCount_ - 1, which is not checked
    // here. The modulo wraps it: with the oldest in the last slot, k = 1 gives slot 0.
    return ring_[static_cast<size_t>((oldestRecordIndex_ + k) % kOnlineRingSize)];
}

bool OnlineStore::passesIdFilter(const OnlineDiagRecord& r) const {
    bool pass = false;
    if (filter == OnlineFilter::IdList) {
        // The count is also capped by the array size, so a larger count in the list cannot read
        // past its entries.
        for (int i = 0; i < diagIdList.diagIdCount && i < kDiagIdEntries && !pass; ++i)
            pass = DiagEntryId(diagIdList.entries[static_cast<size_t>(i)]) == r.unitId;
    }
    // The combo's number passes in addition to the list, and text that yields no number sets no
    // limit on the ID.
    const auto id = WireNumber(comboText);
    if (!id || *id == r.unitId) pass = true;
    return pass;
}

// The record enters the ring before the filter is asked, so redisplay can bring it back under
// another filter. The result tells whether a row was shown, not whether the record was kept.
bool OnlineStore::store(const OnlineDiagRecord& r) {
    ring_[static_cast<size_t>(nextRecordIndex_)] = r;
    nextRecordIndex_ = (nextRecordIndex_ + 1) % kOnlineRingSize;
    // In a full ring the write has just replaced the oldest record, so the oldest index moves
    // along. With both indexes at 0, the new record lands in slot 0 and both become 1.
    if (recordCount_ == kOnlineRingSize) {
        oldestRecordIndex_ = (oldestRecordIndex_ + 1) % kOnlineRingSize;
    } else {
        ++recordCount_;
    }
    if (filter != OnlineFilter::Off && !passesIdFilter(r)) return false;
    showRow(r);
    return true;
}

// rows_ and rowUnits_ run in parallel and must change together, since a unit's position in one is
// used as its row in the other. In slotted mode a unit's row is replaced in place and
// kOnlineMaxRows is not applied; otherwise the oldest row makes room and is counted in
// rowsDropped_. The row counter advances for a replaced row too.
void OnlineStore::showRow(const OnlineDiagRecord& r) {
    OnlineCells cells = OnlineRowCells(r, engineering, rowCounter_);
    rowCounter_ += 1;
    if (rowCounter_ >= kOnlineRowCounterWrap) rowCounter_ = 0;
    if (slotted) {
        const auto it = std::find(rowUnits_.begin(), rowUnits_.end(), r.unitId);
        if (it != rowUnits_.end()) {
            rows_[static_cast<size_t>(it - rowUnits_.begin())] = std::move(cells);
            return;
        }
    } else if (rowsInUse() == kOnlineMaxRows) {
        rows_.erase(rows_.begin());
        rowUnits_.erase(rowUnits_.begin());
        ++rowsDropped_;
    }
    rows_.push_back(std::move(cells));
    rowUnits_.push_back(r.unitId);
}

// The ring is left alone, which redisplay relies on to build the rows again.
void OnlineStore::clearRows() {
    rows_.clear();
    rowUnits_.clear();
    rowCounter_ = 0;
    rowsDropped_ = 0;
}

void OnlineStore::clear() {
    clearRows();
    // The old records stay in the ring's memory, but with a count of 0 redisplay no longer reaches
    // them.
    nextRecordIndex_ = oldestRecordIndex_ = recordCount_ = 0;
}

// Replays the ring from oldest to newest through the current filter, so in slotted mode a unit
// ends with its latest record. Row numbers start again from 0.
void OnlineStore::redisplay() {
    clearRows();
    for (int k = 0; k < recordCount_; ++k) {
        const OnlineDiagRecord& r = record(k);
        if (filter == OnlineFilter::Off || passesIdFilter(r)) showRow(r);
    }
}

// ---- OnlineLogic ----

bool OnlineLogic::nvxLink() const {
    return port_ && port_->GetWorkingTcpUseNvxPort();
}

bool OnlineLogic::load(CommCallbacks* window) {
    requestState_ = kOnReadingSettings;
    parmsKnown_ = false;
    if (!port_) return false;
    // Read before the branches below change them; unload writes these values back.
    savedUdpHost_ = port_->GetWorkingUdpRemoteHost();
    savedUdpRemotePort_ = port_->GetWorkingUdpRemotePort();
    savedUdpLocalPort_ = port_->GetWorkingUdpLocalPort();
    if (port_->GetWorkingTcpUseNvxPort()) {
        port_->SetUdpHostName(port_->udpRemoteHost);
        port_->SetUdpRemotePort(kNvxDiagPort);
        port_->SetUdpLocalPort(kNvxDiagPort);
        udpOverridden_ = true;
    } else if (port_->GetWorkingTcpUseIpPort()) {
        port_->RegisterForTcpData(window, false, true);
        port_->RegisterForDmpData(window, false);
        if (!port_ || !port_->GetCommPortOpen()) return false;
    } else {
        port_->RegisterForRxCrLf(window, false);
        port_->RegisterForDmpData(window, false);
    }
    return true;
}

// Sets the link up for the window and then picks one next step: read the settings, ask for the
// lock state, or just receive. It runs again through updateParms once the settings are in. False
// means the window has been told to close.
bool OnlineLogic::activate() {
    if (!port_) return false;
    if (port_->portNumber != lastPortNumber_) {
        lastPortNumber_ = port_->portNumber;
        parmsKnown_ = false;
    }
    host_.showNvxButtons(nvxLink(), nvxLink() && parmsKnown_);
    int interval = kOnlineResponseMs;
    // The IP interval counts only when it is longer than the standard one; a shorter one never
    // speeds up the resends.
    if ((nvxLink() || port_->GetWorkingTcpUseIpPort()) && port_->ipResponseInterval > kOnlineResponseMs)
        interval = port_->ipResponseInterval;
    host_.stopResponseTimer();
    intervalMs_ = interval;
    if (nvxLink()) {
        // The lookup can return -1, and converting a negative double to uint32_t is undefined,
        // hence the floor of 0.
        nvxHost_ = FormatIpAddress(static_cast<uint32_t>(std::max(0.0, lookupNvxAddress())), 4, false);
        // A new host or a different UDP port makes the known settings stale. On the second pass,
        // after the settings arrive, nothing differs and they stay valid.
        if (!(nvxHost_ == lastHostAddress_ && port_->GetUdpRemotePort() == kNvxDiagPort &&
              port_->GetUdpLocalPort() == kNvxDiagPort)) {
            lastHostAddress_ = nvxHost_;
            port_->SetUdpRemotePort(kNvxDiagPort);
            port_->SetUdpLocalPort(kNvxDiagPort);
            udpOverridden_ = true;
            parmsKnown_ = false;
        }
    } else if (port_->GetWorkingTcpUseIpPort()) {
        if (port_->tcpRemoteHost != lastRemoteHost_ || port_->GetTcpHostAddr() != lastHostAddress_) {
            port_->SetTcpHostName(port_->tcpRemoteHost);
            port_->SetTcpRemotePort(port_->tcpRemotePort);
            lastRemoteHost_ = port_->tcpRemoteHost;
            lastHostAddress_ = port_->GetTcpHostAddr();
            parmsKnown_ = false;
        }
    } else if (dmpMode) {
        port_->OverrideDmpSettings();
    } else {
        port_->OverrideHandshaking(PortTxMode::BufferedNoHandshake, false, 0);
        port_->OverrideSettings(port_->dmpBaudRate, false, 8, 1, "n");
    }
    if (!port_ || !port_->GetDSR()) {
        // The box is left out when the port has already told the user of its failure.
        if (!port_ || !port_->RetryFailureTold())
            MsgBox("Make sure Modem is Connected to Serial Cable and Power is Applied!");
        host_.stopResponseTimer();
        requestState_ = kOnReceiving;
        host_.closeWindow();
        return false;
    }
    if (!parmsKnown_) {
        requestCurrentParms();
    } else if (!nvxLink() && !port_->GetWorkingTcpUseIpPort() && dmpMode) {
        sendLockState();
    } else {
        host_.stopResponseTimer();
        requestState_ = kOnReceiving;
        // While receiving over TCP no reply is awaited, so the response timer serves to watch the
        // connection.
        if (watchesTcpLink()) host_.startResponseTimer(intervalMs_);
    }
    host_.fillFilterCombo();
    return true;
}

bool OnlineLogic::watchesTcpLink() const {
    return port_ && requestState_ == kOnReceiving && !nvxLink() && port_->GetWorkingTcpUseIpPort();
}

// Called from a timer tick, with the port already checked by watchesTcpLink. It arms the next tick
// itself, so the watch goes on until the state or the link type changes.
void OnlineLogic::watchLink() {
    // The connect of a send: through the connect-wait dialog, a refusal told once per target.
    if (!port_->GetCommPortOpen()) port_->OpenCommPort(true);
    // The port may have gone with the program while the dialog waited.
    if (watchesTcpLink()) host_.startResponseTimer(intervalMs_);
}

// The list's entry for ID 0 comes first, with -1 meaning none; then the port's own remote host is
// parsed.
double OnlineLogic::lookupNvxAddress() const {
    const double a = FindIpAddressForId(diagIdList, 0);
    if (a != -1) return a;
    return port_ ? static_cast<double>(ParseIpAddress(port_->tcpRemoteHost)) : -1;
}

bool OnlineLogic::connectNvx() {
    if (!port_) return false;
    port_->OverrideDmpSettings();
    nvxHost_ = FormatIpAddress(static_cast<uint32_t>(std::max(0.0, lookupNvxAddress())), 4, false);
    port_->OverrideTcpUseNvxPort(nvxHost_, 6666, 23, true, true);
    nvxOverridden_ = true;
    if (port_ && port_->GetCommPortOpen()) {
        port_->ConnectTcp(nvxHost_, 6666, 23, true, false);
    } else {
        MsgBox("Could NOT Connect to IP Address: " + nvxHost_ + "!");
    }
    // Asked again because the connect above may have failed or the port may be gone.
    return port_ && port_->GetCommPortOpen();
}

void OnlineLogic::requestCurrentParms() {
    if (nvxLink() && !connectNvx()) return;
    requestState_ = kOnReadingSettings;
    // Set before the settings arrive: updateParms calls activate again, which would otherwise
    // start another read. The state is also set before the fetch, as updateParms accepts settings
    // only in kOnReadingSettings.
    parmsKnown_ = true;
    host_.fetchCurrentParms();
}

void OnlineLogic::updateParms(bool parmsWereFound) {
    if (!parmsWereFound || requestState_ != kOnReadingSettings) {
        requestState_ = kOnReceiving;
        return;
    }
    requestState_ = kOnSettingsArrived;
    host_.showLocalId(currentParms.VersionInfo);
    // A window not in front stays in kOnSettingsArrived until its next activation.
    if (host_.isActiveChild()) activate();
}

void OnlineLogic::sendLockState() {
    host_.stopResponseTimer();
    if (port_) SendDmpCommand(*port_, "LOCKSTATE", 0, kTextOpcode);
    requestState_ = kOnLockState;
    // A first request starts at 0; responseTimeout puts its own count back after a resend.
    retryCount_ = 0;
    host_.startResponseTimer(intervalMs_);
}

void OnlineLogic::dmpModeClicked(bool checked) {
    if (!port_ || nvxLink()) return;
    dmpMode = checked;
    if (checked) {
        port_->OverrideHandshaking(PortTxMode::Dmp, false, 0);
        sendLockState();
    } else {
        port_->OverrideHandshaking(PortTxMode::BufferedNoHandshake, false, 0);
        // Without this, lines would be dropped while a lock state reply is still awaited.
        if (requestState_ == kOnLockState) requestState_ = kOnReceiving;
    }
}

void OnlineLogic::startNvx(CommCallbacks* window) {
    if (!port_) return;
    nvxHost_ = FormatIpAddress(static_cast<uint32_t>(std::max(0.0, lookupNvxAddress())), 4, false);
    // The override opens the socket on the diagnostics port; opening it on the port's own UDP
    // target first would only add a box when that target's local port cannot be had.
    port_->RegisterForUdpData(window, false, false);
    if (!port_) return;
    port_->OverrideUdpUseIpPort(nvxHost_, kNvxDiagPort, kNvxDiagPort, true, true);
    udpOverridden_ = true;
    if (port_) port_->SendStrUdp("start", 5);
}

// Leaves state, count and timer to its callers, so that a first stop and a resend can share it. It
// uses the nvxHost_ that stopNvx looked up.
void OnlineLogic::sendStop() {
    if (!port_) return;
    port_->OverrideUdpUseIpPort(nvxHost_, kNvxDiagPort, kNvxDiagPort, true, true);
    udpOverridden_ = true;
    if (port_) port_->SendStrUdp("stop", 4);
}

void OnlineLogic::stopNvx() {
    nvxHost_ = FormatIpAddress(static_cast<uint32_t>(std::max(0.0, lookupNvxAddress())), 4, false);
    sendStop();
    // From here diagnostics packets still coming in are ignored until the modem confirms the stop
    // or the resends run out.
    requestState_ = kOnStopping;
    retryCount_ = 0;
    host_.startResponseTimer(intervalMs_);
}

void OnlineLogic::responseTimeout() {
    host_.stopResponseTimer();
    if (watchesTcpLink()) return watchLink();
    if (requestState_ != kOnLockState && requestState_ != kOnStopping) return;
    if (retryCount_ >= kOnlineResends) {
        requestState_ = kOnReceiving;
        return;
    }
    // Kept aside because sendLockState zeroes retryCount_. At the second time-out the count is 1,
    // r is 2, the send sets 0 and 2 is written back below; otherwise the limit would not be
    // reached.
    const int r = retryCount_ + 1;
    if (requestState_ == kOnLockState) {
        sendLockState();
    } else {
        sendStop();
        host_.startResponseTimer(intervalMs_);
    }
    retryCount_ = r;
    host_.incrementTestNumber(true);
}

void OnlineLogic::decoded(bool ok, const OnlineDiagRecord& record) {
    if (ok) {
        host_.recordDecoded(record);
    } else {
        host_.decodeFailed();
    }
}

void OnlineLogic::rxDmpData(const DmpMessage& m) {
    if (pause) return;
    if (m.opCode == kRestartOpcode) {
        // After a modem restart the settings are read anew, at once if the window is in front,
        // else at its next activation.
        if (host_.isActiveChild()) {
            requestCurrentParms();
        } else {
            parmsKnown_ = false;
        }
        return;
    }
    if (requestState_ == kOnReceiving && m.opCode == 'g') {
        OnlineDiagRecord r;
        const bool ok = DecodeDiagPacket(r, m.data);
        // The reply's text is not looked at: either text opcode ends the wait.
        decoded(ok, r);
    } else if (requestState_ == kOnLockState && (m.opCode == kTextOpcode || m.opCode == kOtherTextOpcode)) {
        host_.stopResponseTimer();
        requestState_ = kOnReceiving;
    }
}

void OnlineLogic::rxCrLfData(const std::string& line) {
    if (pause || requestState_ != kOnReceiving) return;
    OnlineDiagRecord r;
    const bool ok = DecodeDiagLine(r, line);
    decoded(ok, r);
}

void OnlineLogic::rxUdpData(const std::string& data, const std::string&, int peerPort) {
    if (pause) return;
    // A port above 32767 can arrive as a negative 16-bit value; -1000 becomes 64536.
    const int port = peerPort < 0 ? peerPort + 65536 : peerPort;
    // The modem sends from its diagnostics port. Its address is not asked: the address the window
    // sent "start" to need not be the one the modem answers from (a modem with two interfaces, or
    // one behind an address translation), and the window would not hear it.
    if (port != kNvxDiagPort) return;
    if (requestState_ == kOnReceiving) {
        OnlineDiagRecord r;
        const bool ok = DecodeDiagPacket(r, data);
        decoded(ok, r);
    } else if (requestState_ == kOnStopping) {
        std::string lower = data;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The terminating zero is part of the match, so "OK Stop" followed by a zero byte is
        // accepted in any case, while "ok stopped" is not.
        if (lower.find(std::string("ok stop", 7) + '\0') != std::string::npos) {
            host_.stopResponseTimer();
            requestState_ = kOnReceiving;
        }
    }
}

// Callbacks are taken off before the settings change, so the window hears nothing of the restore.
// port_ is tested again between the steps because it may go away during them.
void OnlineLogic::unload(CommCallbacks* window) {
    host_.stopResponseTimer();
    if (!port_) return;
    port_->DeRegisterForAll(window);
    port_->DeRegisterForAllTcp(window, true);
    if (!port_) return;
    port_->DeRegisterForAllUdp(window, true);
    if (!port_) return;
    // The port goes back to the UDP and NVX settings it had before the window.
    if (udpOverridden_) {
        // The override is undone first and the values saved by load are written after it, so they
        // are the ones that remain.
        port_->RestoreUdpUseIpPort();
        if (!port_) return;
        port_->SetUdpHostName(savedUdpHost_);
        port_->SetUdpRemotePort(savedUdpRemotePort_);
        port_->SetUdpLocalPort(savedUdpLocalPort_);
    }
    if (nvxOverridden_) port_->RestoreTcpUseNvxPort();
}

}  // namespace tgx
