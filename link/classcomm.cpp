#include "link/classcomm.h"

#include <algorithm>

#include <cctype>
#include <cmath>

#include "link/classcomm_internal.h"
#include "platform/msgbox.h"
#include "platform/zmodem.h"

namespace tgx {

using namespace detail;

namespace {

constexpr int kTickMs = 50;
// How often a held line whose device went away is tried again: once a second.
constexpr int kLostLineRetryTicks = 1000 / kTickMs;
// How many times the port tries a lost line by itself, once a second: a device name that comes back
// later may belong to another program's device by then. Past this only a request tries it.
constexpr int kLostLineRetries = 60;
// How often the output is checked while a transmission drains.
constexpr int kOutputWatchMs = 10;

}  // namespace

bool IsKeyedTxMode(PortTxMode mode) {
    using M = PortTxMode;
    return mode == M::SyncEscRtsCts || mode == M::BufferedRtsCts || mode == M::KeyedDtrOn ||
           mode == M::KeyedRtsOn;
}

TxModeLines TxModeTableEntry(PortTxMode mode, bool dtrEnabled, bool ignoreDcd) {
    using M = PortTxMode;
    switch (mode) {
        case M::SyncEscNoHandshake:
        case M::BufferedNoHandshake:
        case M::SyncEscRtsCts:
        case M::BufferedRtsCts:
            return {0, false, dtrEnabled, ignoreDcd};
        case M::SyncEscFlowControl:
        case M::BufferedFlowControl:
            return {2, true, dtrEnabled, ignoreDcd};
        case M::Nvx:
            return {0, true, true, true};
        case M::DtrOn:
            return {0, false, true, true};
        case M::Dmp:
            return {0, true, dtrEnabled, true};
        case M::KeyedDtrOn:
            return {0, false, true, true};
        case M::KeyedRtsOn:
            return {0, true, dtrEnabled, true};
        case M::FlowControlDtrOn:
            return {2, true, true, true};
        case M::FlowControlIgnoreDcd:
            return {2, true, dtrEnabled, true};
    }
    return {0, false, false, false};
}

classComm::classComm() {
    // The port's own timers are its children, as a window's are: what looks for the timers an
    // object runs (a test counting their ticks) finds them by their parent.
    outputWatch_.setParent(this);
    settleTimer_.setParent(this);
    outputWatch_.setInterval(kOutputWatchMs);
    settleTimer_.setTimerType(Qt::PreciseTimer);
    connect(&outputWatch_, &QTimer::timeout, this, [this] { watchOutput(); });
    lostBoxRetry_.setParent(this);
    lostBoxRetry_.setInterval(kLostLineRetryTicks * kTickMs);
    connect(&lostBoxRetry_, &QTimer::timeout, this, [this] { tryLostLineAgain(); });
    modemSessions_.onKeyedModemBack([this] { unkeyModemBack(); });
    settleTimer_.setSingleShot(true);
    resetPortState();
}

classComm::~classComm() {
    resetPortState();
    // A transfer dialog without a main window to own it goes with the port.
    if (zmodemDialog_ && !zmodemDialog_->parent()) delete zmodemDialog_.data();
    // The channels unbind their controls as they go: the controls outlive the port object.
}

void classComm::resetPortState() {
    clearTxQueue();
    for (auto& l : lists_) l.clear();
    ClearCommStats();
    if (GetCommPortOpen()) CloseCommPort();
    comPortOpen = false;
    tcp_.forgetConnection();
    forcedOpen_ = false;
    forcedTxMode_ = PortTxMode::BufferedNoHandshake;
    forcedBaudRate_ = 9600;
    forcedDataBits_ = 8;
    forcedStopBits_ = 1;
    forcedParityStr_ = "n";
}
// ---- binding and settings -------------------------------------------------------------------

void classComm::InitCommCtrl(platform::SerialPort* newCommCtrl, int16_t portId, int16_t comNumber,
                             QTimer* newTimerCtrl) {
    if (timerCtrl_) disconnect(timerCtrl_, nullptr, this, nullptr);
    timerCtrl_ = newTimerCtrl;
    if (timerCtrl_) {
        timerCtrl_->setInterval(kTickMs);
        connect(timerCtrl_, &QTimer::timeout, this, [this] { timerCtrl_Timer(); });
        timerCtrl_->start();
    }
    if (GetCommPortOpen()) CloseCommPort();
    serial_.bind(newCommCtrl);

    portID_ = portId;
    rxSlotBase_ = portId != 0 ? kSecondarySlotBase : kPrimarySlotBase;
    portNumber = comNumber;
    auto& stores = receivedMessageStores();
    dmpDecoder_ = std::make_unique<DmpDecoder>(stores.dmpMessages, rxSlotBase_);
    syncDecoder_ = std::make_unique<SyncEscDecoder>(stores.decodedMessages, rxSlotBase_);
    rs485Decoder_ = std::make_unique<SyncEscRS485Decoder>(stores.decodedMessagesRS485, rxSlotBase_);
    sRecordDecoder_ = std::make_unique<SRecordDecoder>(stores.sRecordMessages, rxSlotBase_);
    crLfDecoder_ = CrLfDecoder{};

    baudRate = 9600;
    dataBits = 8;
    stopBits = 1;
    parityStr = "n";
    dtrEnabled = false;
    txModeValue = PortTxMode::BufferedNoHandshake;
    ignoreDCD = true;
    dcdTimeoutTime = 1.5;
    syncChar = 186;
    escChar = 218;
    ctsTimeoutTime = 1.0;
    ipResponseInterval = 1500;
    dmpBaudRate = 9600;
    ClearCommStats();
}

// ---- open and close -------------------------------------------------------------------------

PortTransport& classComm::transport() {
    if (workingTcpUseIpPort_ || workingTcpUseNvxPort_) return tcp_;
    if (workingUdpUseIpPort_) return udp_;
    return serial_;
}

const PortTransport& classComm::transport() const {
    return const_cast<classComm*>(this)->transport();
}

bool classComm::reportError(const std::string& text) {
    QPointer<classComm> self(this);
    // The serial control's words name the device and the settings file that maps it.
    MsgBoxNamingFiles(text, MsgButtons::Ok, MsgIcon::Exclamation, kComPortError);
    return !self.isNull();
}

bool classComm::reportControlError(const std::string& phrase) {
    return reportError(phrase + std::to_string(portNumber) + "\r\n" + serial_.lastError());
}

bool classComm::changeLineSettings(int32_t baud, int16_t dataBits, int16_t stopBits,
                                   const std::string& parity, const char* failurePhrase) {
    if (baud == workingBaudRate_ && dataBits == workingDataBits_ && stopBits == workingStopBits_ &&
        parity == workingParityStr_)
        return true;
    workingBaudRate_ = baud;
    workingDataBits_ = dataBits;
    workingStopBits_ = stopBits;
    workingParityStr_ = parity;
    const bool ok = serial_.changeSettings(workingLineSettings(), txQueue_.size(), failurePhrase);
    if (!ok) return reportControlError(failurePhrase);
    outputCapacity_ = calcOutputCapacity();
    serial_.setOutputCapacity(outputCapacity_);
    return true;
}

bool classComm::OpenCommPort(bool doIpPreparation) {
    if (doIpPreparation && workingTcpUseNvxPort_ &&
        !(tcp_.workingHost() == tcpRemoteHost && tcp_.workingRemotePort() == kNvxCommandPort &&
          tcpLocalPort == tcp_.workingLocalPort())) {
        tcp_.setWorkingTarget(tcpRemoteHost, kNvxCommandPort);
        tcp_.resetSocket();
        tcp_.forgetConnection();
    }
    PortTransport& channel = transport();
    if (!channel.isSerialLine()) {
        QPointer<classComm> self(this);
        const bool result = channel.openForPort();
        if (self) comPortOpen = channel.isOpen();
        return result;
    }

    if (forcedOpen_) {
        workingBaudRate_ = forcedBaudRate_;
        workingDataBits_ = forcedDataBits_;
        workingStopBits_ = forcedStopBits_;
        workingParityStr_ = forcedParityStr_;
        workingTxMode_ = forcedTxMode_;
    } else {
        workingBaudRate_ = baudRate;
        workingDataBits_ = dataBits;
        workingStopBits_ = stopBits;
        workingParityStr_ = parityStr;
        workingTxMode_ = txModeValue;
    }
    ClearCommStats();
    return openSerialLine(true);
}

platform::LineSettings classComm::workingLineSettings() const {
    platform::LineSettings s;
    s.baud = workingBaudRate_;
    s.parity = workingParityStr_.empty() ? 'n' : workingParityStr_[0];
    s.dataBits = workingDataBits_;
    s.stopBits = workingStopBits_;
    return s;
}

bool classComm::openSerialLine(bool reportFailure) {
    serial_.setLineSettings(workingLineSettings());
    const bool failed = !serial_.openForPort();
    if (!failed) {
        rtsState_ = commCtrl()->rts();
        dtrState_ = commCtrl()->dtr();
    }
    if (failed) {
        comPortOpen = false;
        openFailed_ = true;
        if (reportFailure) reportControlError("Could Not Open Com Port ");
        return false;
    }
    const bool backFromLoss = deviceLost_;
    comPortOpen = true;
    deviceLost_ = false;
    openFailed_ = false;
    applyTxMode(workingTxMode_);
    ctsState_ = commCtrl()->cts();
    dcdState_ = commCtrl()->cd();
    outputCapacity_ = calcOutputCapacity();
    serial_.setOutputCapacity(outputCapacity_);
    if (!backFromLoss) {
        dsrState_ = commCtrl()->dsr();
        return comPortOpen;
    }
    // A window may have heard DSR drop as the device went (the link test then waits for the modem
    // to power up); it hears the line come back, or it would wait for ever.
    return readLineStillOpen(&platform::SerialPort::dsr, dsrState_, DsrChange, &CommCallbacks::RxDsrChange);
}

void classComm::CloseCommPort() {
    PortTransport& channel = transport();
    if (!channel.isSerialLine()) {
        const bool wasOpen = channel.isOpen();
        channel.closeForPort();
        comPortOpen = channel.isOpen();
        if (!comPortOpen) wasOpen ? modemLeft(ModemLeft::Reopened) : modemSessions_.forgetUnit();
        return;
    }
    if (!comPortOpen) return;
    stopOutputWatch();
    settleTimer_.stop();
    txKeyed_ = false;
    if (commCtrl()) {
        serial_.closeForPort();
        rtsState_ = commCtrl()->rts();
        dtrState_ = commCtrl()->dtr();
    }
    comPortOpen = false;
    // Opened again, the line may lead to another modem (another device, another setting), or to this
    // one after anything happened to it meanwhile.
    modemLeft(ModemLeft::Reopened);
    lineInterrupted();
}

bool classComm::ReadyForRequest() {
    retryFailureTold_ = false;
    if (!onSerial()) return true;
    // A change of the ports refreshing its windows has tried the line; the port's own box about the
    // line (its loss, a try that failed) still stands; or a window opening in this turn has tried it
    // as it registered, and said so. Each is the one word of the failure, and a box of a window's on
    // top of it would only hold the line closed longer: the line is tried again by the next request
    // once that box has been answered.
    if (!comPortOpen && (retryHeld_ || recovering_ || refusedThisTurn_) && closedByFailure()) {
        retryFailureTold_ = true;
        return false;
    }
    // Only a line that some window, or the program, holds open is tried; never while a loss or an
    // earlier try is being told.
    if (!comPortOpen && commCtrl() && closedByFailure() && !recovering_ &&
        (forcedOpen_ || windowsKeepOpen())) {
        QPointer<classComm> self(this);
        recovering_ = true;
        OpenCommPort(true);
        if (!self) return false;
        recovering_ = false;
        retryFailureTold_ = !comPortOpen;
    }
    return comPortOpen;
}

void classComm::retryLostLine() {
    // Only a line that lost its device while some window, or the program, holds it; a failed try
    // says nothing, as the loss was told once already. The tries go on while the port's box about
    // the line stands: a person who has not answered it yet (other boxes over it, or its window
    // behind) finds the line open again once the modem is back.
    if (!deviceLost_ || !commCtrl() || !(forcedOpen_ || windowsKeepOpen())) {
        lostLineTicks_ = 0;
        return;
    }
    if (++lostLineTicks_ < kLostLineRetryTicks) return;
    lostLineTicks_ = 0;
    tryLostLineAgain();
}

void classComm::tryLostLineAgain() {
    if (!deviceLost_ || !commCtrl() || !(forcedOpen_ || windowsKeepOpen())) return;
    if (lostLineTries_ >= kLostLineRetries) return;
    ++lostLineTries_;
    openSerialLine(false);
}

bool classComm::GetCommPortOpen() const {
    const PortTransport& channel = transport();
    return channel.isSerialLine() ? comPortOpen : channel.isOpen();
}

void classComm::ResetPort() {
    if (GetCommPortOpen()) CloseCommPort();
    OpenCommPort(true);
}

// ---- overrides, Tx modes, DMP baud search -----------------------------------------------------

void classComm::applyTxMode(PortTxMode mode) {
    platform::SerialPort* ctrl = commCtrl();
    if (!ctrl) return;
    const TxModeLines m = TxModeTableEntry(mode, dtrEnabled, ignoreDCD);
    ctrl->setRts(m.rts);
    ctrl->setDtr(m.dtr);
    ctrl->setHandshaking(m.handshaking);
    rtsState_ = ctrl->rts();
    dtrState_ = ctrl->dtr();
    workingIgnoreDCD_ = m.ignoreDcd;
}

void classComm::OverrideSettings(int32_t newBaudRate, bool extendedLength, int16_t newDataBits,
                                 int16_t newStopBits, const std::string& newParityStr) {
    if (actorRefused(LineAct::SetLine)) return;
    if (!onSerial()) {
        extendedLengthMode_ = extendedLength;
        return;
    }
    if (!GetCommPortOpen()) return;
    if (!changeLineSettings(newBaudRate, newDataBits, newStopBits, newParityStr,
                            "Could Not Set Baud Rate For Com Port "))
        return;
    extendedLengthMode_ = extendedLength;
}

void classComm::RestoreSettings(bool extendedLength) {
    if (actorRefused(LineAct::SetLine)) return;
    RestoreTcpUseIpPort();
    RestoreTcpUseNvxPort();
    RestoreUdpUseIpPort();
    if (!onSerial()) {
        extendedLengthMode_ = extendedLength;
        return;
    }
    if (!GetCommPortOpen()) return;
    if (!changeLineSettings(baudRate, dataBits, stopBits, parityStr,
                            "Could Not Restore Baud Rate For Com Port "))
        return;
    extendedLengthMode_ = extendedLength;
}

void classComm::OverrideHandshaking(PortTxMode newTxMode, bool simulateDmp, int16_t simulatedOpcode) {
    if (actorRefused(LineAct::SetLine)) return;
    if (onSerial() && GetCommPortOpen() && newTxMode != workingTxMode_) {
        workingTxMode_ = newTxMode;
        applyTxMode(newTxMode);
    }
    simulatedDmpProtocol_ = simulateDmp;
    simulatedDmpFunction_ = simulatedOpcode;
}

void classComm::RestoreHandshaking() {
    if (actorRefused(LineAct::SetLine)) return;
    if (!onSerial()) {
        workingTxMode_ = txModeValue;
        return;
    }
    if (GetCommPortOpen() && txModeValue != workingTxMode_) {
        workingTxMode_ = txModeValue;
        applyTxMode(txModeValue);
    }
}

void classComm::buildDmpBaudList() {
    dmpBaudIndex_ = 0;
    dmpBaudList_ = {dmpBaudRate, 0, 0};
    int next = 1;
    for (int32_t rate : {9600, 19200, 38400}) {
        if (rate == dmpBaudRate || next > 2) continue;
        dmpBaudList_[next++] = rate;
    }
}

int classComm::dmpBaudIndexOf(int32_t rate) const {
    const auto at = std::find(dmpBaudList_.begin(), dmpBaudList_.end(), rate);
    return at != dmpBaudList_.end() ? static_cast<int>(at - dmpBaudList_.begin()) : dmpBaudIndex_;
}

int32_t classComm::FindNextDmpBaud() {
    if (simulatedDmpProtocol_ || !onSerial()) return 0;
    // From the rate the port is at: a run may have moved it since the search last stepped (after a
    // modem's reset), and a step from where the search left off would try a rate again, or this one.
    dmpBaudIndex_ = (dmpBaudIndexOf(dmpBaudRate) + 1) % kDmpBaudRateCount;
    SetDmpBaudRate(dmpBaudList_[dmpBaudIndex_]);
    return dmpBaudIndex_ != 0 ? dmpBaudRate : 0;
}

int32_t classComm::DmpBaudAfter(int32_t rate) const {
    if (simulatedDmpProtocol_ || !onSerial()) return 0;
    return dmpBaudList_[(dmpBaudIndexOf(rate) + 1) % kDmpBaudRateCount];
}

void classComm::SetDmpBaudRate(int32_t rate) {
    dmpBaudRate = rate;
    OverrideSettings(dmpBaudRate, false, 8, 1, "n");
    if (forcedOpen_ && forcedTxMode_ == PortTxMode::Dmp)
        ForceCommPortOpen(PortTxMode::Dmp, dmpBaudRate, forcedDataBits_, forcedStopBits_, forcedParityStr_);
}

void classComm::FollowDmpBaudRate() {
    buildDmpBaudList();
    if (forcedOpen_ && forcedTxMode_ == PortTxMode::Dmp) forcedBaudRate_ = dmpBaudRate;
}

void classComm::OverrideDmpSettings() {
    if (!workingTcpUseNvxPort_) {
        OverrideHandshaking(PortTxMode::Dmp, false, 0);
        OverrideSettings(dmpBaudRate, false, 8, 1, "n");
    } else {
        OverrideHandshaking(PortTxMode::BufferedNoHandshake, true, 115);
        OverrideSettings(9600, false, 8, 1, "n");
    }
}
// ---- the two port objects -------------------------------------------------------------------

namespace {
std::unique_ptr<classComm>& primarySlot() {
    static std::unique_ptr<classComm> port;
    return port;
}
std::unique_ptr<classComm>& secondarySlot() {
    static std::unique_ptr<classComm> port;
    return port;
}
}  // namespace

classComm& portPrimary() {
    auto& p = primarySlot();
    if (!p) p = std::make_unique<classComm>();
    return *p;
}

classComm& portSecondary() {
    auto& p = secondarySlot();
    if (!p) p = std::make_unique<classComm>();
    return *p;
}

void ReleaseCommPorts() {
    primarySlot().reset();
    secondarySlot().reset();
}

}  // namespace tgx
