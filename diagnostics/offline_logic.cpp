#include "diagnostics/offline_logic.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/devicelists.h"
#include "core/features.h"
#include "core/replies.h"
#include "core/shortid.h"
#include "core/util/radioid.h"
#include "core/writeplans.h"
#include "diagnostics/diagconv.h"
#include "diagnostics/diagformat.h"
#include "diagnostics/diagtables.h"
#include "diagnostics/endlessdiag.h"
#include "link/commandsenders.h"
#include "link/requestengine.h"
#include "platform/msgbox.h"

namespace tgx {

namespace {

constexpr char kNoModemText[] = "Make sure Modem is Connected to Serial Cable and Power is Applied!";
constexpr int kAckOpcode = 6;
constexpr int kEnqOpcode = 5;

bool IsText(const DmpMessage& m) {
    return m.opCode == kTextOpcode || m.opCode == kOtherTextOpcode;
}

bool Has(const std::string& text, const char* token) {
    return text.find(token) != std::string::npos;
}

int Percent(int done, int total) {
    if (total <= 0) return 0;
    return static_cast<int>(std::min(100.0, std::nearbyint(100.0 * done / total)));
}

// IDs as the remote list holds them: valid short IDs, each once, in list order.
std::vector<int16_t> ListedRemoteIds(int16_t localId) {
    std::vector<int16_t> ids;
    for (int i = 0; i < diagIdList.diagIdCount && i < kDiagIdEntries; ++i) {
        const int16_t id = DiagEntryId(diagIdList.entries[static_cast<size_t>(i)]);
        if (id == localId || id <= 0 || id == 255 || id > 1023) continue;
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    return ids;
}

}  // namespace

TxDisplayTiming TxDisplayTimer(int32_t seconds, bool autoUnkey) {
    TxDisplayTiming t;
    int64_t s = seconds;
    if (s > kTxDisplaySplitSeconds) {
        s = static_cast<int64_t>(std::nearbyint(static_cast<double>(s) / 2));
        t.extraTicks = 1;
    }
    if (s == 0 && autoUnkey) s = kAutoUnkeySeconds;
    t.intervalMs = s > 0 ? s * 1000 : 0;
    return t;
}

OfflineUnitTexts OfflineClearedDisplay(bool dbm) {
    OfflineUnitTexts t;
    t.empty = true;
    t.unitId = t.good = t.total = "----";
    t.rssi = "---- dBm";
    t.battery = t.ext1 = t.ext2 = "---- V";
    t.temperature = "---- C";
    t.fwdPower = t.revPower = dbm ? "---- dBm" : "---- W";
    t.txTimeout = "---- S";
    return t;
}

OfflineUnitTexts OfflineUnitDisplay(const OfflineUnitRecord& record, bool dbm) {
    const DiagValues& d = record.diag;
    if (d.rssi == 0 && d.supply == 0 && d.peak == 0 && d.temperature == 0 && d.fwdPower == 0 &&
        d.revPower == 0 && d.goodCount == 0 && d.totalCount == 0) {
        OfflineUnitTexts t = OfflineClearedDisplay(dbm);
        return t;
    }
    OfflineUnitTexts t;
    t.unitId = FormatPattern(d.unitId, "0");
    t.rssi = FormatPattern(d.rssi, "0 dBm");
    t.battery = FormatBatteryVolts(d.supply);
    t.temperature = FormatPattern(d.temperature, "0 C");
    t.fwdPower = dbm ? FormatPowerDbm(d.fwdPower) : FormatPowerWatts(d.fwdPower);
    t.revPower = dbm ? FormatPowerDbm(d.revPower) : FormatPowerWatts(d.revPower);
    t.good = std::to_string(d.goodCount);
    t.total = std::to_string(d.totalCount);
    t.txTimeout = FormatPattern(record.txTimeout, "0 S");
    if (record.ioConfig & kExt1IsOutput) {
        t.ext1 = FormatAnalogInputState(d.ext1);
        t.ext1Checked = IsAnalogInputGrounded(d.ext1);
        t.ext1Enabled = true;
    } else {
        t.ext1 = FormatAnalogVolts(d.ext1);
    }
    if (record.ioConfig & kExt2IsOutput) {
        t.ext2 = FormatAnalogInputState(d.ext2);
        t.ext2Checked = IsAnalogInputGrounded(d.ext2);
        t.ext2Enabled = true;
    } else {
        t.ext2 = FormatAnalogVolts(d.ext2);
    }
    return t;
}

bool OfflineLogic::nvxLink() const {
    return port_ && IsNvxLink(*port_);
}

void OfflineLogic::send(const std::string& command, double address) {
    sendRefused_ = false;
    if (!port_) return;
    const int32_t failures = port_->GetSendFailures();
    SendDmpCommand(*port_, command, address, kTextOpcode);
    sendRefused_ = port_ && port_->GetSendFailures() != failures;
}

void OfflineLogic::arm(int32_t state) {
    // A poll whose request the port could not send (its device went away, which the port has told
    // once) ends here rather than run on over the dead line from unit to unit.
    if (std::exchange(sendRefused_, false) && pollMode_ != 0) {
        abandonPoll();
        return;
    }
    requestState_ = state;
    retryCount_ = 0;
    replyText_.clear();
    host_.startResponseTimer(intervalMs_);
}

// The command to the addressed unit: as a frame to its address, or on an NVX link as a line to the
// unit the link is connected to.
void OfflineLogic::sendToUnit(const std::string& command, int32_t state, int32_t nvxState) {
    host_.stopResponseTimer();
    if (nvxLink()) {
        send(command, nvxUnitAddress_);
        arm(nvxState);
    } else {
        send(command, unitAddress_);
        arm(state);
    }
}

int32_t OfflineLogic::askedUnitId() const {
    return recordIndex_ == 0 ? localId : unitAddress_;
}

const OfflineUnitRecord* OfflineLogic::currentRecord() const {
    const size_t i = localSelected ? 0 : static_cast<size_t>(selectedIndex + 1);
    return selectedIndex < -1 || i >= records_.size() ? nullptr : &records_[i];
}

void OfflineLogic::load() {
    txDisplayOn_ = false;
    host_.resetLevelDisplay(false);
    diagPending_ = ext1Pending_ = ext2Pending_ = txOnPending_ = txOffPending_ = nextRemotePending_ =
        stopPending_ = closePending_ = false;
    parmsRequested_ = false;
    requestState_ = kOffReadingSettings;
    pollMode_ = 0;
    host_.incrementTestNumber(false);
}

bool OfflineLogic::activate() {
    if (!port_) return false;
    port_->OverrideDmpSettings();
    if (port_->portNumber != lastPortNumber_) {
        lastPortNumber_ = port_->portNumber;
        parmsRequested_ = false;
    }
    if (nvxLink() && parmsRequested_) connectNvxUnit(0);
    const bool ip = nvxLink() || port_->GetWorkingTcpUseIpPort();
    intervalMs_ =
        ip && port_->ipResponseInterval > kOfflineResponseMs ? port_->ipResponseInterval : kOfflineResponseMs;
    nvxUnitAddress_ = nvxLink() ? -1 : 0;
    if (!port_->GetDSR()) {
        MsgBox(kNoModemText);
        requestState_ = kOffIdle;
        host_.closeWindow();
        return false;
    }
    if (!parmsRequested_) {
        fetchCurrentParms();
    } else if (requestState_ != kOffReadingSettings) {
        // While the settings are being read their arrival moves on; an activation meanwhile waits.
        setupTestMode();
    }
    refreshRemoteIdList();
    host_.setProgress(0);
    return true;
}

void OfflineLogic::deactivate() {
    if (requestState_ != kOffReadingSettings && nvxLink()) port_->RestoreTcpUseNvxPort();
    if (pollMode_ != 0) {
        pollMode_ = 0;
        requestState_ = kOffIdle;
        host_.stopResponseTimer();
        host_.setBusy(false);
    }
}

void OfflineLogic::updateParms(bool parmsWereFound) {
    if (!parmsWereFound || (requestState_ != kOffReadingSettings && requestState_ != kOffDsrOn)) {
        runPendingRequests();
        return;
    }
    offlineParms_ = currentParms;
    localId = static_cast<int16_t>(offlineParms_.VersionInfo.shortId);
    remoteWaitTicks_ = std::clamp(offlineParms_.Device0Parms.maxTxRetries + 1, 3, 6);
    // The local modem's outputs and Tx time-out are its settings as just read, whether or not the
    // remote list is rebuilt.
    takeLocalSettings();
    requestState_ = kOffSettingsArrived;
    if (host_.isActiveChild()) activate();
}

void OfflineLogic::dsrChanged(bool on) {
    retryCount_ = 0;
    if (on) {
        requestState_ = kOffDsrOn;
        host_.startResponseTimer(intervalMs_);
    } else {
        requestState_ = kOffDsrOff;
        host_.stopResponseTimer();
    }
}

void OfflineLogic::refreshRemoteIdList() {
    std::vector<int16_t> ids = ListedRemoteIds(localId);
    const bool first = records_.size() != remoteIds_.size() + 1 || lastLocalId_ == 0;
    if (!first && localId == lastLocalId_ && ids == remoteIds_) return;
    lastLocalId_ = localId;
    const int remembered = selectedIndex;
    host_.clearUnitDisplay();
    remoteIds_ = std::move(ids);
    const int n = static_cast<int>(remoteIds_.size());
    selectedIndex = n == 0 ? -1 : std::clamp(remembered, 0, n - 1);
    records_.assign(static_cast<size_t>(n + 1), OfflineUnitRecord{});
    for (auto& r : records_) r.ioConfig = kExt1IsOutput | kExt2IsOutput;
    takeLocalSettings();
    host_.remoteListChanged();
}

void OfflineLogic::takeLocalSettings() {
    OfflineUnitRecord& local = records_[0];
    local.configKnown = true;
    local.autoUnkey = SupportsAutoUnkey(offlineParms_.VersionInfo);
    local.ioConfig = offlineParms_.Device0Parms.externalIo;
    local.txTimeout = static_cast<uint16_t>(offlineParms_.Device0Parms.txTimeout);
}

void OfflineLogic::showCurrentUnit() {
    if (!parmsRequested_) return;
    if (const OfflineUnitRecord* r = currentRecord()) host_.showUnit(*r);
}

double OfflineLogic::findNvxAddress(int32_t id) const {
    const double a = FindIpAddressForId(diagIdList, id);
    if (a != -1) return a;
    return port_ ? static_cast<double>(ParseIpAddress(port_->tcpRemoteHost)) : -1;
}

bool OfflineLogic::connectNvxUnit(int32_t id) {
    if (!port_) return false;
    port_->OverrideDmpSettings();
    const double address = findNvxAddress(id);
    nvxHost_ = FormatIpAddress(address < 0 ? 0u : static_cast<uint32_t>(address), 4, false);
    port_->OverrideTcpUseNvxPort(nvxHost_, 6666, 23, true, true);
    if (port_ && port_->GetCommPortOpen()) {
        port_->ConnectTcp(nvxHost_, 6666, 23, true, false);
    } else {
        MsgBox("Could NOT Connect to IP Address: " + nvxHost_ + "!");
    }
    return port_ && port_->GetCommPortOpen();
}

void OfflineLogic::fetchCurrentParms() {
    if (nvxLink() && !connectNvxUnit(0)) return;
    requestState_ = kOffReadingSettings;
    parmsRequested_ = true;
    host_.fetchCurrentParms();
}

void OfflineLogic::setupTestMode() {
    host_.stopResponseTimer();
    // With the settings kept the list is only emptied: this window never changes the test mode.
    RadioParms scratch = offlineParms_;
    const bool keep = true;
    testListLast_ = BuildTestModeDevList(device0List_, scratch, keep);
    runPendingRequests();
}

void OfflineLogic::addressLocal() {
    recordIndex_ = 0;
    unitAddress_ = 0;
    records_[0].diag.unitId = localId;
}

void OfflineLogic::addressSelected() {
    if (localSelected || selectedIndex < 0 || selectedIndex >= static_cast<int>(remoteIds_.size())) {
        addressLocal();
        return;
    }
    recordIndex_ = selectedIndex + 1;
    unitAddress_ = remoteIds_[static_cast<size_t>(selectedIndex)];
    records_[static_cast<size_t>(recordIndex_)].diag.unitId = unitAddress_;
}

void OfflineLogic::requestUnitVersion() {
    host_.stopResponseTimer();
    if (nvxLink()) {
        send("TVR_BANNER", nvxUnitAddress_);
    } else {
        send("", unitAddress_);
    }
    arm(kOffVersion);
}

void OfflineLogic::requestUnitDevice0() {
    host_.stopResponseTimer();
    device0List_.clear();
    send("DEV00NOVPARD", nvxLink() ? nvxUnitAddress_ : unitAddress_);
    arm(kOffDevice0);
}

void OfflineLogic::sendDiag() {
    sendToUnit("DIAG", kOffDiagAck, kOffDiagReply);
}

void OfflineLogic::setPollProgress() {
    host_.setProgress(Percent(pollProgressCount_ + 1, pollUnitCount_));
}

void OfflineLogic::getDiags() {
    if (port_ && !port_->ReadyForRequest()) {
        MsgBox(kNoModemText);
        return;
    }
    startDiagsPoll(true);
}

void OfflineLogic::startDiagsPoll(bool clearFirst) {
    if (!idle()) {
        diagPending_ = true;
        return;
    }
    if (!localSelected && selectedIndex < 0 && !listAll) {
        diagPending_ = false;
        return;
    }
    if (clearFirst && !HoldUnitDisplay(diagPending_)) host_.clearUnitDisplay();
    savedListIndex_ = selectedIndex;
    pollProgressCount_ = 0;
    host_.stopResponseTimer();
    if (localSelected || listAll) {
        addressLocal();
        listPollActive_ = !localSelected;
        pollUnitCount_ = listPollActive_ ? static_cast<int>(remoteIds_.size()) + 1 : 1;
        if (listPollActive_) {
            setPollProgress();
        } else {
            host_.setProgress(0);
        }
    } else {
        addressSelected();
        listPollActive_ = false;
        pollUnitCount_ = 1;
        host_.setProgress(0);
    }
    if (nvxLink() && !connectNvxUnit(unitAddress_)) {
        diagPending_ = false;
        return;
    }
    // The poll is under way before its request goes out: a request the port refuses ends it.
    host_.setBusy(true);
    if (!records_[static_cast<size_t>(recordIndex_)].configKnown) {
        pollMode_ = 3;
        diagPending_ = true;
        requestUnitVersion();
    } else {
        pollMode_ = 1;
        diagPending_ = EndlessDiagPoll();
        sendDiag();
    }
}

void OfflineLogic::endPoll() {
    selectedIndex = savedListIndex_;
    host_.selectRemote(savedListIndex_);
    pollMode_ = 0;
    host_.setProgress(0);
}

void OfflineLogic::pollNextRemote(bool sameUnit) {
    if (stopPending_) {
        runPendingRequests();
        return;
    }
    if (!sameUnit) {
        pollProgressCount_ = recordIndex_ + 1;
        setPollProgress();
        if (recordIndex_ >= static_cast<int>(remoteIds_.size())) {
            endPoll();
            runPendingRequests();
            return;
        }
        selectedIndex = recordIndex_;
        host_.selectRemote(recordIndex_);
        ++recordIndex_;
        if (!HoldUnitDisplay(diagPending_)) host_.clearUnitDisplay();
    }
    host_.stopResponseTimer();
    if (recordIndex_ == 0) {
        addressLocal();
    } else {
        unitAddress_ = remoteIds_[static_cast<size_t>(recordIndex_ - 1)];
        records_[static_cast<size_t>(recordIndex_)].diag.unitId = unitAddress_;
    }
    if (nvxLink() && !connectNvxUnit(unitAddress_)) {
        endPoll();
        runPendingRequests();
        return;
    }
    host_.setBusy(true);
    if (!records_[static_cast<size_t>(recordIndex_)].configKnown) {
        pollMode_ = 3;
        nextRemotePending_ = true;
        requestUnitVersion();
    } else {
        pollMode_ = 2;
        nextRemotePending_ = false;
        sendDiag();
    }
}

void OfflineLogic::abandonPoll() {
    host_.stopResponseTimer();
    requestState_ = kOffIdle;
    diagPending_ = nextRemotePending_ = stopPending_ = ext1Pending_ = ext2Pending_ = false;
    endPoll();
    host_.setBusy(false);
}

void OfflineLogic::stopPoll() {
    if (pollMode_ != 0) {
        stopPending_ = true;
    } else {
        stopPending_ = false;
    }
}

void OfflineLogic::runPendingRequests() {
    requestState_ = kOffIdle;
    bool continued = false;
    if (stopPending_) {
        // A stop ends the whole poll, also a unit whose information was still being read.
        stopPending_ = false;
        nextRemotePending_ = false;
        diagPending_ = false;
        endPoll();
    } else if (pollMode_ == 1 || pollMode_ == 2) {
        if (listPollActive_) {
            pollNextRemote(false);
            continued = true;
        } else {
            pollMode_ = 0;
        }
    }
    if (pollMode_ == 0) host_.setBusy(false);
    if (closePending_) {
        closePending_ = false;
        endTestAndClose();
    }
    if (ext1Pending_) {
        ext1Pending_ = false;
        sendExtOutput(1);
    }
    if (ext2Pending_) {
        ext2Pending_ = false;
        sendExtOutput(2);
    }
    if (diagPending_) {
        diagPending_ = EndlessDiagPoll();
        startDiagsPoll(true);
    }
    // The list poll goes on with its unit only when nothing else went out in this pass.
    if (nextRemotePending_ && !continued && idle()) {
        nextRemotePending_ = false;
        pollNextRemote(true);
    }
    if (txOnPending_) {
        txOnPending_ = false;
        keyTransmitter();
    }
    if (txOffPending_) {
        txOffPending_ = false;
        unkeyTransmitter();
    }
}

void OfflineLogic::unitInfoFailed() {
    MsgBox("Unit not responding with Device 0!", MsgButtons::Ok, MsgIcon::Critical, "Error");
    if (recordIndex_ == 0) {
        requestState_ = kOffIdle;
        host_.closeWindow();
        return;
    }
    host_.setBusy(false);
    diagPending_ = false;
    // The unit is passed over: what waited for its information is dropped, and a list poll goes on
    // with the next unit rather than asking this one again.
    ext1Pending_ = ext2Pending_ = false;
    if (nextRemotePending_ && listPollActive_) {
        nextRemotePending_ = false;
        requestState_ = kOffIdle;
        pollNextRemote(false);
        return;
    }
    nextRemotePending_ = false;
    pollMode_ = 0;
    runPendingRequests();
}

void OfflineLogic::keyTransmitter() {
    if (localSelected && !txDisplayOn_) {
        txDisplayOn_ = true;
        host_.resetLevelDisplay(true);
    }
    if (!idle()) {
        txOnPending_ = true;
        return;
    }
    host_.stopResponseTimer();
    addressSelected();
    const OfflineUnitRecord& record = records_[static_cast<size_t>(recordIndex_)];
    int32_t seconds = record.txTimeout;
    const bool autoUnkey = record.autoUnkey;
    txOnPending_ = false;
    if (recordIndex_ != 0) {
        const std::string id = std::to_string(unitAddress_);
        if (!record.configKnown) {
            MsgBox("You need to Get Diagnostics from Remote Modem " + id +
                   " first,\r\nto determine if the Tx Timeout is Disabled.");
            return;
        }
        if (seconds == 0 && !autoUnkey) {
            MsgBox("Remote Modem " + id +
                   " has Tx Timeout Disabled!\r\nThe Remote Modem will not unkey the Transmitter!");
            return;
        }
        host_.setXcvrStatus("Tx'ing");
    }
    const TxDisplayTiming timing = TxDisplayTimer(seconds, autoUnkey);
    txDisplayExtraTicks_ = timing.extraTicks;
    host_.stopTxDisplayTimer();
    if (timing.intervalMs > 0) host_.startTxDisplayTimer(timing.intervalMs);
    if (nvxLink() && !connectNvxUnit(unitAddress_)) return;
    keyedUnit_ = unitAddress_;
    sendToUnit("TXON " + std::to_string(txMode), kOffTxOnAck, kOffTxOnReply);
}

void OfflineLogic::unkeyTransmitter() {
    if (localSelected && txDisplayOn_) {
        txDisplayOn_ = false;
        host_.resetLevelDisplay(false);
    }
    if (!idle()) {
        txOffPending_ = true;
        return;
    }
    host_.stopResponseTimer();
    addressSelected();
    txOffPending_ = false;
    if (nvxLink() && !connectNvxUnit(unitAddress_)) return;
    sendToUnit("TXOFF", kOffTxOffAck, kOffTxOffReply);
}

void OfflineLogic::resendKeying(bool keying) {
    if (retryCount_ < kOfflineResends) {
        const int r = retryCount_;
        requestState_ = kOffIdle;
        if (keying) {
            keyTransmitter();
        } else {
            unkeyTransmitter();
        }
        retryCount_ = r + 1;
        host_.incrementTestNumber(true);
        return;
    }
    if (keying && requestState_ != kOffRawPower) {
        // The transmitter never said it keyed: the display says so rather than "Tx'ing".
        host_.stopTxDisplayTimer();
        if (txDisplayOn_) {
            txDisplayOn_ = false;
            host_.resetLevelDisplay(false);
        }
        host_.setXcvrStatus("Tx Failed");
    }
    runPendingRequests();
}

void OfflineLogic::txDisplayTick() {
    if (txDisplayExtraTicks_ > 0) {
        --txDisplayExtraTicks_;
        return;
    }
    host_.stopTxDisplayTimer();
    txDisplayOn_ = false;
    keyedUnit_.reset();  // the unit's own time-out has unkeyed it
    host_.setXcvrStatus("Rx'ing");
    host_.resetLevelDisplay(false);
    if (idle()) runPendingRequests();
}

void OfflineLogic::diagnosticsTick() {
    if (nvxLink() || !idle() || !diagEn) return;
    host_.stopResponseTimer();
    std::string command;
    int32_t state;
    if (txDisplayOn_) {
        command = peakAndRevPwr ? "GETRVPOWER" : "GETFWPOWER";
        state = kOffLevelPower;
    } else if (peakAndRevPwr) {
        command = "GETPEAK";
        state = kOffLevelPeak;
    } else {
        command = "GETRSSI";
        state = kOffLevelRssi;
    }
    send(command, nvxUnitAddress_);
    arm(state);
}

void OfflineLogic::levelReply(const std::string& data) {
    replyText_ += data;
    if (requestState_ == kOffLevelPower) {
        const float watts = ParsePowerReply(replyText_);
        if (watts != -1) {
            const auto raw =
                static_cast<int16_t>(std::clamp(std::nearbyint(watts * 10.0), -32768.0, 32767.0));
            host_.showLevel(
                dbmPwr ? FormatPattern(PowerRawToDbm(raw), "0.0 dBm") : FormatPattern(watts, "0.0 W"),
                PowerPercent(watts));
            runPendingRequests();
            return;
        }
    } else if (requestState_ == kOffLevelRssi) {
        const int16_t dbm = ParseRssiReply(replyText_);
        if (dbm != 0) {
            host_.showLevel(FormatPattern(dbm, "0 dBm"), RssiPercent(dbm));
            runPendingRequests();
            return;
        }
    } else {
        const float volts = ParsePeakReply(replyText_);
        if (volts != -1) {
            host_.showLevel(FormatPattern(volts, "0.0 V"), VppPercent(volts));
            runPendingRequests();
            return;
        }
    }
    host_.startResponseTimer(intervalMs_);
}

void OfflineLogic::ext1Clicked() {
    if (records_[static_cast<size_t>(recordIndex_)].ioConfig & kExt1IsOutput) {
        sendExtOutput(1);
    } else if (idle()) {
        runPendingRequests();
    }
}

void OfflineLogic::ext2Clicked() {
    if (records_[static_cast<size_t>(recordIndex_)].ioConfig & kExt2IsOutput) {
        sendExtOutput(2);
    } else if (idle()) {
        runPendingRequests();
    }
}

void OfflineLogic::sendExtOutput(int line) {
    bool& pending = line == 1 ? ext1Pending_ : ext2Pending_;
    if (!idle()) {
        pending = true;
        return;
    }
    host_.stopResponseTimer();
    addressSelected();
    const bool on = line == 1 ? ext1On : ext2On;
    const std::string command = "EXT" + std::to_string(line) + (on ? "S" : "C");
    if (nvxLink() && !connectNvxUnit(unitAddress_)) return;
    if (records_[static_cast<size_t>(recordIndex_)].configKnown) {
        sendToUnit(command, line == 1 ? kOffExt1Ack : kOffExt2Ack, line == 1 ? kOffExt1Reply : kOffExt2Reply);
        pending = false;
    } else {
        pending = true;
        requestUnitVersion();
    }
    host_.setBusy(true);
}

void OfflineLogic::extHandled(int line) {
    requestState_ = kOffIdle;
    if (line == 1 && (records_[static_cast<size_t>(recordIndex_)].ioConfig & kExt2IsOutput)) {
        sendExtOutput(2);
    } else {
        startDiagsPoll(false);
    }
}

void OfflineLogic::endTestAndClose() {
    if (testListLast_ < 0) {
        requestState_ = kOffIdle;
        host_.closeWindow();
        return;
    }
    if (requestState_ == kOffReadingSettings || requestState_ == kOffSettingsArrived ||
        requestState_ == kOffDsrOff || requestState_ == kOffDsrOn) {
        requestState_ = kOffIdle;
        host_.closeWindow();
        return;
    }
    if (!idle()) {
        closePending_ = true;
        return;
    }
    sendReset();
    closePending_ = false;
}

void OfflineLogic::sendReset() {
    host_.stopResponseTimer();
    const bool extended = SupportsXStationReset(offlineParms_.VersionInfo, nvxLink());
    resetWaitTicks_ = extended ? kXResetWaitTicks : kResetWaitTicks;
    send(extended ? "XSTATIONRESET 00" : "STATIONRESET", nvxUnitAddress_);
    arm(kOffResetSent);
    txDisplayOn_ = false;
    host_.resetLevelDisplay(false);
}

void OfflineLogic::unloading() {
    host_.stopResponseTimer();
    host_.stopTxDisplayTimer();
    // A keyed transmitter is not left keyed behind a closed window.
    if (keyedUnit_ && port_) send("TXOFF", nvxLink() ? nvxUnitAddress_ : *keyedUnit_);
    keyedUnit_.reset();
    requestState_ = kOffIdle;
}

void OfflineLogic::rxDmpData(const DmpMessage& m) {
    if (m.opCode == kRestartOpcode && requestState_ != kOffResetAcked) {
        if (host_.isActiveChild()) {
            fetchCurrentParms();
        } else {
            parmsRequested_ = false;
        }
        return;
    }
    const bool text = IsText(m);
    switch (requestState_) {
        case kOffVersion: {
            if (!text) return;
            host_.stopResponseTimer();
            replyText_ = ParseVersionReply(remoteVersion_, replyText_ + m.data);
            if (!replyText_.empty()) {
                host_.startResponseTimer(intervalMs_);
                return;
            }
            records_[static_cast<size_t>(recordIndex_)].autoUnkey = SupportsAutoUnkey(remoteVersion_);
            requestUnitDevice0();
            return;
        }
        case kOffDevice0: {
            if (!text) return;
            host_.stopResponseTimer();
            replyText_ = ParseDeviceDump(device0List_, replyText_ + m.data, 0, 36);
            if (!replyText_.empty()) {
                host_.startResponseTimer(intervalMs_);
                return;
            }
            // A remote unit's settings go into a scratch record: the local modem's copy stays its own.
            RadioParms unit = offlineParms_;
            ApplyDev0List(unit, device0List_);
            OfflineUnitRecord& r = records_[static_cast<size_t>(recordIndex_)];
            r.configKnown = true;
            r.ioConfig = unit.Device0Parms.externalIo;
            r.txTimeout = static_cast<uint16_t>(unit.Device0Parms.txTimeout);
            runPendingRequests();
            return;
        }
        case kOffTxOffAck:
        case kOffTxOnAck:
        case kOffExt1Ack:
        case kOffExt2Ack:
        case kOffDiagAck: {
            if (m.opCode != kAckOpcode) return;
            host_.stopResponseTimer();
            if (requestState_ == kOffTxOffAck && recordIndex_ != 0) {
                keyedUnit_.reset();
                runPendingRequests();
                return;
            }
            if (requestState_ == kOffTxOnAck && recordIndex_ != 0) {
                runPendingRequests();
                return;
            }
            ++requestState_;
            host_.startResponseTimer(intervalMs_);
            return;
        }
        case kOffTxOffReply:
            if (text && Has(m.data, ":Ok")) {
                host_.stopResponseTimer();
                keyedUnit_.reset();
                runPendingRequests();
            }
            return;
        case kOffTxOnReply:
            if (text && Has(m.data, ":Ok")) {
                host_.stopResponseTimer();
                send("GETRawFWPOWER", nvxUnitAddress_);
                arm(kOffRawPower);
            }
            return;
        case kOffRawPower:
            if (text) {
                host_.stopResponseTimer();
                runPendingRequests();
            }
            return;
        case kOffLevelPower:
        case kOffLevelRssi:
        case kOffLevelPeak:
            if (text) {
                host_.stopResponseTimer();
                levelReply(m.data);
            }
            return;
        case kOffDiagReply: {
            if (!text) return;
            host_.stopResponseTimer();
            replyText_ += m.data;
            DiagValues v;
            if (ParseDiagUnitReply(v, replyText_)) {
                // Only the unit asked fills its record; another unit's answer is dropped.
                if (v.unitId != askedUnitId() && m.unitAddress != askedUnitId()) {
                    replyText_.clear();
                    host_.startResponseTimer(intervalMs_);
                    return;
                }
                records_[static_cast<size_t>(recordIndex_)].diag = v;
                host_.showUnit(records_[static_cast<size_t>(recordIndex_)]);
                runPendingRequests();
                return;
            }
            if (Has(replyText_, "Invalid command")) {
                // Counted like a resend after a time-out, so a unit that never knows DIAG is let go.
                if (retryCount_ < kOfflineResends && !stopPending_) {
                    const int r = retryCount_;
                    sendDiag();
                    retryCount_ = r + 1;
                    host_.incrementTestNumber(true);
                } else if (listPollActive_ && pollMode_ == 2) {
                    pollNextRemote(false);
                } else {
                    runPendingRequests();
                }
                return;
            }
            host_.startResponseTimer(intervalMs_);
            return;
        }
        case kOffExt1Reply:
        case kOffExt2Reply: {
            if (!text) return;
            const int line = requestState_ == kOffExt1Reply ? 1 : 2;
            if (Has(m.data, "Not an output")) {
                records_[static_cast<size_t>(recordIndex_)].ioConfig &=
                    static_cast<int16_t>(~(line == 1 ? kExt1IsOutput : kExt2IsOutput));
            } else if (!Has(m.data, ":Ok") && !Has(m.data, " Ok")) {
                return;
            }
            host_.stopResponseTimer();
            extHandled(line);
            return;
        }
        case kOffResetSent:
            if (nvxLink()) {
                if (Has(m.data, "250 OK")) {
                    host_.stopResponseTimer();
                    requestState_ = kOffIdle;
                    host_.closeWindow();
                }
                return;
            }
            if (m.opCode == kAckOpcode) {
                host_.stopResponseTimer();
                arm(kOffResetAcked);
            }
            return;
        case kOffResetAcked:
            if (m.opCode == kRestartOpcode) {
                host_.stopResponseTimer();
                arm(kOffRestarted);
            }
            return;
        case kOffRestarted:
            if (m.opCode == kEnqOpcode) {
                host_.stopResponseTimer();
                requestState_ = kOffIdle;
                host_.closeWindow();
            }
            return;
        default:
            return;
    }
}

void OfflineLogic::responseTimeout() {
    host_.stopResponseTimer();
    switch (requestState_) {
        case kOffVersion:
        case kOffDevice0:
            if (retryCount_ < kOfflineResends) {
                const int r = retryCount_;
                if (requestState_ == kOffVersion) {
                    requestUnitVersion();
                } else {
                    requestUnitDevice0();
                }
                retryCount_ = r + 1;
                host_.incrementTestNumber(true);
            } else {
                unitInfoFailed();
            }
            return;
        case kOffTxOffAck:
        case kOffTxOffReply:
            resendKeying(false);
            return;
        case kOffTxOnAck:
        case kOffTxOnReply:
        case kOffRawPower:
            resendKeying(true);
            return;
        case kOffLevelPower:
        case kOffLevelRssi:
        case kOffLevelPeak:
            runPendingRequests();
            return;
        case kOffDiagAck:
            if (retryCount_ < kOfflineResends && !stopPending_) {
                const int r = retryCount_;
                requestState_ = kOffIdle;
                if (pollMode_ == 2) {
                    pollNextRemote(true);
                } else {
                    startDiagsPoll(false);
                }
                retryCount_ = r + 1;
                host_.incrementTestNumber(true);
            } else {
                runPendingRequests();
            }
            return;
        case kOffDiagReply:
            if (recordIndex_ != 0) {
                if (retryCount_ < remoteWaitTicks_ && !stopPending_) {
                    ++retryCount_;
                    host_.startResponseTimer(intervalMs_);
                } else if (listPollActive_ && pollMode_ == 2) {
                    pollNextRemote(false);
                } else {
                    runPendingRequests();
                }
            } else if (retryCount_ < kOfflineResends && !stopPending_) {
                const int r = retryCount_;
                requestState_ = kOffIdle;
                startDiagsPoll(false);
                retryCount_ = r + 1;
            } else {
                runPendingRequests();
            }
            return;
        case kOffExt1Ack:
        case kOffExt2Ack:
            if (retryCount_ < kOfflineResends) {
                const int r = retryCount_;
                const int line = requestState_ == kOffExt1Ack ? 1 : 2;
                requestState_ = kOffIdle;
                sendExtOutput(line);
                retryCount_ = r + 1;
                host_.incrementTestNumber(true);
            } else {
                runPendingRequests();
            }
            return;
        case kOffExt1Reply:
        case kOffExt2Reply: {
            const int line = requestState_ == kOffExt1Reply ? 1 : 2;
            if (recordIndex_ != 0) {
                if (retryCount_ < remoteWaitTicks_) {
                    ++retryCount_;
                    host_.startResponseTimer(intervalMs_);
                } else {
                    runPendingRequests();
                }
            } else if (retryCount_ < kOfflineResends) {
                const int r = retryCount_;
                requestState_ = kOffIdle;
                sendExtOutput(line);
                retryCount_ = r + 1;
            } else {
                runPendingRequests();
            }
            return;
        }
        case kOffDsrOn:
            if (retryCount_ < kDsrReturnTicks) {
                ++retryCount_;
                host_.startResponseTimer(intervalMs_);
            } else if (host_.isActiveChild()) {
                fetchCurrentParms();
            } else {
                parmsRequested_ = false;
            }
            return;
        case kOffResetSent:
            if (nvxLink()) {
                runPendingRequests();
                host_.closeWindow();
                return;
            }
            if (retryCount_ < kOfflineResends) {
                const int r = retryCount_;
                sendReset();
                retryCount_ = r + 1;
                host_.incrementTestNumber(true);
                return;
            }
            break;
        case kOffResetAcked:
        case kOffRestarted: {
            const int limit = requestState_ == kOffResetAcked ? resetWaitTicks_ : kEnquiryWaitTicks;
            if (retryCount_ < limit) {
                ++retryCount_;
                host_.startResponseTimer(intervalMs_);
                return;
            }
            break;
        }
        default:
            return;
    }
    MsgBox("Unit Not Responding to End Test!", MsgButtons::Ok, MsgIcon::Critical, "Error");
    requestState_ = kOffIdle;
    host_.closeWindow();
}

}  // namespace tgx
