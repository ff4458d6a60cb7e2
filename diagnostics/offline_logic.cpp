#include "diagnostics/offline_logic.h"

#include <QPointer>
#include <algorithm>
#include <utility>

#include "core/devicelists.h"
#include "core/features.h"
#include "core/replies.h"
#include "core/shortid.h"
#include "core/writeplans.h"
#include "diagnostics/diagconv.h"
#include "diagnostics/diagformat.h"
#include "diagnostics/diagtables.h"
#include "diagnostics/endlessdiag.h"
#include "link/commandsenders.h"
#include "link/requestengine.h"
#include "platform/msgbox.h"
#include "util/radioid.h"

namespace tgx {

namespace {

constexpr char kNoModemText[] = "Make sure Modem is Connected to Serial Cable and Power is Applied!";
// Shown when a unit's version or device 0 settings never came, and when the reset never ended.
constexpr char kNoDevice0Text[] = "Unit not responding with Device 0!";
constexpr char kEndTestText[] = "Unit Not Responding to End Test!";
constexpr int kAckOpcode = 6;
constexpr int kEnqOpcode = 5;

bool Has(const std::string& text, const char* token) {
    return text.find(token) != std::string::npos;
}

// A message that holds `token` in its own text answers (a text reply only, or any message); the
// others leave the wait running.
ReplyTest MessageHolding(const char* token, bool textOnly) {
    return [token, textOnly](const DmpMessage& m, std::string&) {
        if (textOnly && !IsTextReply(m)) return ReplyVerdict::Ignored;
        return Has(m.data, token) ? ReplyVerdict::Complete : ReplyVerdict::Ignored;
    };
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
    return port() && IsNvxLink(*port());
}

void OfflineLogic::enterState(OfflineState state) {
    engine_.cancel();
    requestState_ = state;
}

// The port counts a send it could not make (its device went away, which it has told once); a box it
// shows meanwhile may outlive the port at shut-down.
bool OfflineLogic::send(classComm& port, const std::string& command, double address) {
    const QPointer<classComm> alive(&port);
    const int32_t failures = port.GetSendFailures();
    // Every command goes to the modem the settings were read from, and through it to the remote units:
    // none goes out once that modem's session has ended.
    const classComm::ForSession forSession(port, record_.session());
    const bool built = SendDmpCommand(port, command, address, kTextOpcode);
    sendRefused_ = alive && alive->GetSendFailures() != failures;
    return built;
}

// What each request waits for and how its time-outs end it. Requests whose resend starts their
// operation over (`responseTimeout`) leave the engine the count of their resends and their end.
Request OfflineLogic::request(OfflineState state) {
    Request r;
    r.timeoutMs = intervalMs_;
    r.retries = kOfflineResends;
    switch (state) {
        case kOffVersion:
            r.reply = ParsedTextReply([this](const std::string& collected) {
                return ParseVersionReply(remoteVersion_, collected);
            });
            r.failureText = kNoDevice0Text;
            r.identifiesModem = true;
            break;
        case kOffDevice0:
            r.reply = ParsedTextReply([this](const std::string& collected) {
                return ParseDeviceDump(device0List_, collected, 0, 36);
            });
            r.beforeResend = [this] { device0List_.clear(); };
            r.failureText = kNoDevice0Text;
            break;
        case kOffTxOffAck:
        case kOffTxOnAck:
        case kOffDiagAck:
        case kOffExt1Ack:
        case kOffExt2Ack:
            r.reply = OpcodeReply(kAckOpcode);
            break;
        case kOffTxOffReply:
        case kOffTxOnReply:
            r.reply = MessageHolding(":Ok", true);
            break;
        case kOffRawPower:
            r.reply = [](const DmpMessage& m, std::string&) {
                return IsTextReply(m) ? ReplyVerdict::Complete : ReplyVerdict::Ignored;
            };
            break;
        case kOffLevelPower:
        case kOffLevelRssi:
        case kOffLevelPeak:
            r.reply = [this](const DmpMessage& m, std::string& collected) {
                return levelReply(m, collected);
            };
            r.retries = 0;
            break;
        case kOffDiagReply:
        case kOffExt1Reply:
        case kOffExt2Reply:
            if (state == kOffDiagReply) {
                r.reply = [this](const DmpMessage& m, std::string& collected) {
                    return diagReply(m, collected);
                };
            } else {
                const int16_t output = state == kOffExt1Reply ? kExt1IsOutput : kExt2IsOutput;
                r.reply = [this, output](const DmpMessage& m, std::string&) {
                    if (!IsTextReply(m)) return ReplyVerdict::Ignored;
                    if (Has(m.data, "Not an output")) {
                        records_[static_cast<size_t>(recordIndex_)].ioConfig &= static_cast<int16_t>(~output);
                        return ReplyVerdict::Complete;
                    }
                    return Has(m.data, ":Ok") || Has(m.data, " Ok") ? ReplyVerdict::Complete
                                                                    : ReplyVerdict::Ignored;
                };
            }
            // A remote unit answers over the radio: the local modem's own radio retries are waited
            // out, one tick each, and nothing is sent again.
            if (recordIndex_ != 0) {
                r.retries = remoteWaitTicks_;
                r.resend = false;
            }
            break;
        case kOffDsrOn:
            r.retries = kDsrReturnTicks;
            r.resend = false;
            break;
        case kOffResetSent:
            if (nvxLink()) {
                r.reply = MessageHolding("250 OK", false);
                r.retries = 0;
            } else {
                r.reply = OpcodeReply(kAckOpcode);
                r.failureText = kEndTestText;
            }
            break;
        case kOffResetAcked:
        case kOffRestarted:
            r.reply = OpcodeReply(state == kOffResetAcked ? kRestartOpcode : kEnqOpcode);
            r.retries = state == kOffResetAcked ? resetWaitTicks_ : kEnquiryWaitTicks;
            r.resend = false;
            r.failureText = kEndTestText;
            break;
        default:
            break;
    }
    return r;
}

Request OfflineLogic::sending(OfflineState state, const std::string& command, double address) {
    Request r = request(state);
    r.send = [this, command, address](classComm& port) { return send(port, command, address); };
    return r;
}

// The request goes out afresh, or as the resend of the one in flight while a time-out's operation
// starts over.
void OfflineLogic::begin(OfflineState state, Request r) {
    requestState_ = state;
    RequestEvent event = RequestEvent::None;
    if (resend_ != Resend::None) {
        r.countResends = resend_ == Resend::Counted;
        resend_ = Resend::None;
        event = engine_.resendAs(std::move(r));
    } else {
        engine_.cancel();
        event = engine_.start(std::move(r));
    }
    if (event == RequestEvent::Failed) return unsent(state);
    abandonPollIfUnsent();
}

// The reply that follows an acknowledgement: the same request's wait goes on with its count.
void OfflineLogic::waitForReply(OfflineState state) {
    requestState_ = state;
    if (engine_.continueWith(request(state)) == RequestEvent::Failed) unsent(state);
}

// The request ended as it began: the line refused its send (the port has said why) or its command
// could not be built. No answer can come, so nothing waits for one: the window is idle again, a
// poll ends and what was asked meanwhile is dropped rather than sent over the same line, a
// transmitter that never keyed is shown so, and the end of the test closes the window as its
// time-out would.
void OfflineLogic::unsent(OfflineState state) {
    sendRefused_ = false;
    txOnPending_ = txOffPending_ = false;
    abandonPoll();
    // Acknowledged, the keying was taken; refused at its TXON, it never went out.
    if (state == kOffTxOnAck || state == kOffTxOnReply) showTxFailed(state == kOffTxOnReply);
    endKeyingHoldUnlessKeyed();
    if (std::exchange(closePending_, false) || state == kOffResetSent || state == kOffResetAcked ||
        state == kOffRestarted)
        host_.closeWindow();
}

// The command to the addressed unit: as a frame to its address, acknowledged before its reply, or on
// an NVX link as a line to the unit the link is connected to.
void OfflineLogic::sendToUnit(const std::string& command, OfflineState state, OfflineState nvxState) {
    if (nvxLink()) {
        begin(nvxState, sending(nvxState, command, nvxUnitAddress_));
    } else {
        begin(state, sending(state, command, unitAddress_));
    }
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
    enterState(kOffReadingSettings);
    pollMode_ = kPollNone;
    host_.incrementTestNumber(false);
}

bool OfflineLogic::activate() {
    const QPointer<classComm> port(this->port());
    if (!port) return false;
    port->OverrideDmpSettings();
    if (port->portNumber != lastPortNumber_) {
        lastPortNumber_ = port->portNumber;
        parmsRequested_ = false;
    }
    if (nvxLink() && parmsRequested_) connectNvxUnit(0);
    const bool ip = nvxLink() || port->GetWorkingTcpUseIpPort();
    intervalMs_ =
        ip && port->ipResponseInterval > kOfflineResponseMs ? port->ipResponseInterval : kOfflineResponseMs;
    nvxUnitAddress_ = nvxLink() ? -1 : 0;
    if (!port->GetDSR()) {
        if (!port->RetryFailureTold()) MsgBox(kNoModemText);
        enterState(kOffIdle);
        host_.closeWindow();
        return false;
    }
    // The modem that left since its settings were read, or whose read another run's hold refused, is
    // read as on opening; a read that failed otherwise is asked again only by a press. While the
    // settings are being read their arrival moves on; an activation meanwhile waits.
    if (!parmsRequested_) {
        fetchCurrentParms();
    } else {
        readFirst(RecordSession::Asker::Window);
        if (requestState_ != kOffReadingSettings) setupTestMode();
    }
    refreshRemoteIdList();
    host_.setProgress(0);
    return true;
}

void OfflineLogic::deactivate() {
    if (requestState_ != kOffReadingSettings && nvxLink()) port()->RestoreTcpUseNvxPort();
    if (pollMode_ != kPollNone) {
        pollMode_ = kPollNone;
        // A settings read under way (the modem's restart read while a poll was on its way, its
        // window in front) goes on: its record is the window's.
        if (requestState_ != kOffReadingSettings && requestState_ != kOffDsrOn) enterState(kOffIdle);
        host_.stopResponseTimer();
        host_.setBusy(false);
    }
}

void OfflineLogic::updateParms(bool parmsWereFound) {
    const bool reading = requestState_ == kOffReadingSettings || requestState_ == kOffDsrOn;
    if (!parmsWereFound || !reading) {
        if (reading) {
            // The read found nothing: a keying that waited for it does not go out. Refused under
            // another run's hold, the read is asked again once the line is free.
            record_.readEnded(lineHeldByAnotherRun(true));
            dropWaitingKeying();
        }
        runPendingRequests();
        return;
    }
    offlineParms_ = currentParms;
    const ModemSessionId before = record_.session();
    if (port()) record_.taken(*port());
    if (record_.session() != before) takeNewSession(before);
    localId = static_cast<int16_t>(offlineParms_.VersionInfo.shortId);
    remoteWaitTicks_ = std::clamp(offlineParms_.Device0Parms.maxTxRetries + 1, 3, 6);
    // The local modem's outputs and Tx time-out are its settings as just read, whether or not the
    // remote list is rebuilt.
    takeLocalSettings();
    enterState(kOffSettingsArrived);
    if (host_.isActiveChild()) activate();
}

// The modem may restart once DSR is back: the window waits some ticks for its restart message.
void OfflineLogic::dsrChanged(bool on) {
    if (on) {
        begin(kOffDsrOn, request(kOffDsrOn));
    } else {
        keyingLost();
        enterState(kOffDsrOff);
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

bool OfflineLogic::readFirst(RecordSession::Asker asker) {
    if (requestState_ == kOffReadingSettings) return true;
    if (!port()) return false;
    // A window behind reads the modem as it comes forward.
    return record_.readFirst(*port(), dynamic_cast<const QObject*>(&host_), asker, !host_.isActiveChild(),
                             [this] { fetchCurrentParms(); });
}

// The record was read in another session than the one before: the remote units' records were read
// through the modem of that one, and are read again before a unit is keyed or switched. A keying of
// that modem's has ended: the port unkeys the same modem as it is read again, and another was never
// keyed from here; a remote unit keyed through the same modem keys on.
void OfflineLogic::takeNewSession(ModemSessionId before) {
    for (size_t i = 1; i < records_.size(); ++i) {
        records_[i] = OfflineUnitRecord{};
        records_[i].ioConfig = kExt1IsOutput | kExt2IsOutput;
    }
    if (!before || !port()) return;
    const bool sameModem = port()->ModemSessionsOnLine().sameModem(before);
    const auto ended = [&](const std::optional<int32_t>& unit) { return unit && (*unit == 0 || !sameModem); };
    if (!ended(keyedUnit_) && !ended(unansweredKeying_)) return;
    if (ended(unansweredKeying_)) unansweredKeying_.reset();
    if (ended(keyedUnit_)) localKeyingEnded();
    if (!keyedUnit_ && !unansweredKeying_) host_.setXcvrStatus("Rx'ing");
}

// The keying of the unit keyed has ended by itself (the modem restarted, or another is on the line):
// nothing of it is shown, and the line is free unless another keying waits.
void OfflineLogic::localKeyingEnded() {
    host_.stopTxDisplayTimer();
    if (txDisplayOn_) {
        txDisplayOn_ = false;
        host_.resetLevelDisplay(false);
    }
    keyedUnit_.reset();
    endKeyingHoldUnlessKeyed();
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
    return port() ? static_cast<double>(ParseIpAddress(port()->tcpRemoteHost)) : -1;
}

bool OfflineLogic::connectNvxUnit(int32_t id) {
    const QPointer<classComm> port(this->port());
    if (!port) return false;
    port->OverrideDmpSettings();
    const double address = findNvxAddress(id);
    nvxHost_ = FormatIpAddress(address < 0 ? 0u : static_cast<uint32_t>(address), 4, false);
    port->OverrideTcpUseNvxPort(nvxHost_, 6666, 23, true, true);
    if (port && port->GetCommPortOpen()) {
        port->ConnectTcp(nvxHost_, 6666, 23, true, false);
    } else {
        MsgBox("Could NOT Connect to IP Address: " + nvxHost_ + "!");
    }
    return port && port->GetCommPortOpen();
}

bool OfflineLogic::lineHeldByAnotherRun(bool ownReadAside) const {
    const QObject* self = dynamic_cast<const QObject*>(&host_);
    if (!port() || !port()->AskLine(self, classComm::LineAct::Start).refused) return false;
    return !ownReadAside || !OpenedForRun(port()->LineOwner(), self);
}

void OfflineLogic::fetchCurrentParms() {
    if (nvxLink() && !connectNvxUnit(0)) return;
    enterState(kOffReadingSettings);
    parmsRequested_ = true;
    host_.fetchCurrentParms();
}

void OfflineLogic::setupTestMode() {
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

void OfflineLogic::getDiags() {
    if (port() && !port()->ReadyForRequest()) {
        if (!port()->RetryFailureTold()) MsgBox(kNoModemText);
        return;
    }
    if (!readFirst(RecordSession::Asker::Person)) return;
    startDiagsPoll(true);
}

void OfflineLogic::runPendingRequests() {
    enterState(kOffIdle);
    bool continued = false;
    if (stopPending_) {
        // A stop ends the whole poll, also a unit whose information was still being read.
        stopPending_ = false;
        nextRemotePending_ = false;
        diagPending_ = false;
        endPoll();
    } else if (pollMode_ == kPollFirstUnit || pollMode_ == kPollListUnit) {
        if (listPollActive_) {
            pollNextRemote(false);
            continued = true;
        } else {
            pollMode_ = kPollNone;
        }
    }
    if (pollMode_ == kPollNone) host_.setBusy(false);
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

void OfflineLogic::ext1Clicked() {
    if (!readFirst(RecordSession::Asker::Person)) return;
    if (records_[static_cast<size_t>(recordIndex_)].ioConfig & kExt1IsOutput) {
        sendExtOutput(1);
    } else if (idle()) {
        runPendingRequests();
    }
}

void OfflineLogic::ext2Clicked() {
    if (!readFirst(RecordSession::Asker::Person)) return;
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
    enterState(kOffIdle);
    if (line == 1 && (records_[static_cast<size_t>(recordIndex_)].ioConfig & kExt2IsOutput)) {
        sendExtOutput(2);
    } else {
        startDiagsPoll(false);
    }
}

void OfflineLogic::endTestAndClose() {
    if (testListLast_ < 0) {
        enterState(kOffIdle);
        host_.closeWindow();
        return;
    }
    if (requestState_ == kOffReadingSettings || requestState_ == kOffSettingsArrived ||
        requestState_ == kOffDsrOff || requestState_ == kOffDsrOn) {
        enterState(kOffIdle);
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
    const bool extended = SupportsXStationReset(offlineParms_.VersionInfo, nvxLink());
    resetWaitTicks_ = extended ? kXResetWaitTicks : kResetWaitTicks;
    begin(kOffResetSent,
          sending(kOffResetSent, extended ? "XSTATIONRESET 00" : "STATIONRESET", nvxUnitAddress_));
    txDisplayOn_ = false;
    host_.resetLevelDisplay(false);
}

void OfflineLogic::unloading() {
    engine_.cancel();
    host_.stopResponseTimer();
    host_.stopTxDisplayTimer();
    // A keyed transmitter is not left keyed behind a closed window, nor one that may have keyed late.
    if (const std::optional<int32_t> unit = keyedUnit_ ? keyedUnit_ : unansweredKeying_; unit && port())
        send(*port(), "TXOFF", nvxLink() ? nvxUnitAddress_ : *unit);
    keyedUnit_.reset();
    unansweredKeying_.reset();
    txOnPending_ = false;
    keyHold_.release();
    requestState_ = kOffIdle;
}

void OfflineLogic::rxDmpData(const DmpMessage& m) {
    if (m.opCode == kRestartOpcode && requestState_ != kOffResetAcked) {
        // The modem restarted unkeyed: its own keying is over, whatever the window asked.
        if (keyedUnit_ == 0) {
            localKeyingEnded();
            host_.setXcvrStatus("Rx'ing");
        }
        if (unansweredKeying_ == 0) unansweredKeying_.reset();
        if (host_.isActiveChild()) {
            fetchCurrentParms();
        } else {
            parmsRequested_ = false;
        }
        return;
    }
    // While a time-out's operation starts over the window is idle: the request it replaces hears
    // nothing more.
    if (idle()) return;
    const OfflineState state = requestState_;
    const RequestEvent event = engine_.onMessage(m);
    if (std::exchange(diagRefused_, false)) {
        diagRefused();
    } else if (event == RequestEvent::Answered) {
        answered(state);
    }
}

void OfflineLogic::answered(OfflineState state) {
    switch (state) {
        case kOffVersion:
            records_[static_cast<size_t>(recordIndex_)].autoUnkey = SupportsAutoUnkey(remoteVersion_);
            requestUnitDevice0();
            return;
        case kOffDevice0: {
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
        // A remote unit's acknowledgement ends its keying: the reply is the local modem's alone.
        case kOffTxOffAck:
            if (recordIndex_ != 0) {
                unkeyed();
                runPendingRequests();
            } else {
                waitForReply(kOffTxOffReply);
            }
            return;
        case kOffTxOnAck:
            if (recordIndex_ != 0) {
                runPendingRequests();
            } else {
                waitForReply(kOffTxOnReply);
            }
            return;
        case kOffDiagAck:
            waitForReply(kOffDiagReply);
            return;
        case kOffExt1Ack:
            waitForReply(kOffExt1Reply);
            return;
        case kOffExt2Ack:
            waitForReply(kOffExt2Reply);
            return;
        case kOffTxOffReply:
            unkeyed();
            runPendingRequests();
            return;
        case kOffTxOnReply:
            begin(kOffRawPower, sending(kOffRawPower, "GETRawFWPOWER", nvxUnitAddress_));
            return;
        case kOffLevelPower:
        case kOffLevelRssi:
        case kOffLevelPeak:
            host_.showLevel(levelReading_, levelPercent_);
            runPendingRequests();
            return;
        case kOffDiagReply:
            host_.showUnit(records_[static_cast<size_t>(recordIndex_)]);
            runPendingRequests();
            return;
        case kOffExt1Reply:
        case kOffExt2Reply:
            extHandled(state == kOffExt1Reply ? 1 : 2);
            return;
        case kOffResetSent:
            if (nvxLink()) {
                enterState(kOffIdle);
                host_.closeWindow();
            } else {
                begin(kOffResetAcked, request(kOffResetAcked));
            }
            return;
        case kOffResetAcked:
            begin(kOffRestarted, request(kOffRestarted));
            return;
        case kOffRestarted:
            enterState(kOffIdle);
            host_.closeWindow();
            return;
        default:
            runPendingRequests();
            return;
    }
}

// The operation starts over as it did at first, from an idle window, and what it sends goes out as a
// resend of the request in flight, whose count runs on. An operation that now sends nothing (the
// unit selected meanwhile cannot be asked, or its link not be reached) leaves the window idle, the
// resend counted all the same.
void OfflineLogic::resendBy(Resend resend, const std::function<void()>& restart) {
    requestState_ = kOffIdle;
    resend_ = resend;
    restart();
    if (resend_ == Resend::None) return;
    const bool counted = resend_ == Resend::Counted;
    resend_ = Resend::None;
    engine_.cancel();
    if (counted) host_.incrementTestNumber(true);
}

RequestEvent OfflineLogic::restartOrFail(Resend resend, const std::function<void()>& restart) {
    if (!engine_.resendsLeft()) return engine_.onTimeout();
    resendBy(resend, restart);
    return RequestEvent::Resent;
}

// A time-out resends most requests by running their operation again: the unit and the settings
// selected now, with what that shows. Version, device 0, the level readings and the waits are the
// engine's own to resend, wait on or end.
void OfflineLogic::responseTimeout() {
    const OfflineState state = requestState_;
    if (idle() || !engine_.busy()) {
        host_.stopResponseTimer();
        return;
    }
    // A reply still arriving is waited for before any operation starts over.
    if (!stopPending_ && engine_.waitOnArrivingReply()) return;
    RequestEvent event = RequestEvent::None;
    const bool remote = recordIndex_ != 0;
    switch (state) {
        case kOffDiagAck:
        case kOffDiagReply:
            if (stopPending_) {
                // A stop ends the poll at its next time-out.
                engine_.cancel();
                event = RequestEvent::Failed;
            } else if (state == kOffDiagAck) {
                event = restartOrFail(Resend::Counted, [this] {
                    if (pollMode_ == kPollListUnit) {
                        pollNextRemote(true);
                    } else {
                        startDiagsPoll(false);
                    }
                });
            } else {
                event = remote ? engine_.onTimeout()
                               : restartOrFail(Resend::Quiet, [this] { startDiagsPoll(false); });
            }
            break;
        case kOffTxOnAck:
        case kOffTxOnReply:
        case kOffRawPower:
            event = restartOrFail(Resend::Counted, [this] { keyTransmitter(); });
            break;
        case kOffTxOffAck:
        case kOffTxOffReply:
            event = restartOrFail(Resend::Counted, [this] { unkeyTransmitter(); });
            break;
        case kOffExt1Ack:
        case kOffExt2Ack:
        case kOffExt1Reply:
        case kOffExt2Reply: {
            const int line = state == kOffExt1Ack || state == kOffExt1Reply ? 1 : 2;
            const bool acked = state == kOffExt1Reply || state == kOffExt2Reply;
            if (acked && remote) {
                event = engine_.onTimeout();
            } else {
                event = restartOrFail(acked ? Resend::Quiet : Resend::Counted,
                                      [this, line] { sendExtOutput(line); });
            }
            break;
        }
        case kOffResetSent:
            event = nvxLink() ? engine_.onTimeout() : restartOrFail(Resend::Counted, [this] { sendReset(); });
            break;
        default:
            event = engine_.onTimeout();
            break;
    }
    abandonPollIfUnsent();
    if (event == RequestEvent::Failed) timedOut(state);
}

// The end of a request that got no answer; its failure message, if it has one, was shown.
void OfflineLogic::timedOut(OfflineState state) {
    switch (state) {
        case kOffVersion:
        case kOffDevice0:
            unitInfoFailed();
            return;
        case kOffTxOnAck:
        case kOffTxOnReply:
        case kOffRawPower:
            keyingFailed(true, state);
            return;
        case kOffDiagReply:
            if (recordIndex_ != 0 && listPollActive_ && pollMode_ == kPollListUnit) {
                pollNextRemote(false);
            } else {
                runPendingRequests();
            }
            return;
        case kOffDsrOn:
            if (host_.isActiveChild()) {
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
            [[fallthrough]];
        case kOffResetAcked:
        case kOffRestarted:
            enterState(kOffIdle);
            host_.closeWindow();
            return;
        default:
            runPendingRequests();
            return;
    }
}

}  // namespace tgx
