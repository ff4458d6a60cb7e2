#include "link/classcomm.h"

#include <QEventLoop>
#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/inifile.h"
#include "core/modes.h"
#include "link/formsocketdialog.h"
#include "platform/clock.h"
#include "platform/msgbox.h"

namespace tgx {

namespace {

constexpr int kTickMs = 50;
constexpr int kOutputBufferSize = 16384;
// How often the output is checked while a transmission drains.
constexpr int kOutputWatchMs = 10;
// Slack on top of the line time of the bytes still queued before a drain counts as stalled.
constexpr double kDrainSlackSeconds = 1.0;
constexpr double kMaxCounter = 4294967295.0;
constexpr int32_t kNvxCommandPort = 6666;
const char* const kComPortError = "Com Port Error";

bool textEqualsNoCase(const std::string& a, const char* b) {
    return a.size() == 1 && std::tolower(static_cast<unsigned char>(a[0])) == b[0];
}

double bytesPerSecondOf(int32_t baud, int16_t data, int16_t stop, const std::string& parity) {
    const int parityBits = textEqualsNoCase(parity, "n") ? 0 : 1;
    const double frame = 1.0 + data + parityBits + stop;
    return frame > 0 ? baud / frame : 0.0;
}

}  // namespace

bool IsKeyedTxMode(int32_t mode) {
    return mode == 2 || mode == 3 || mode == 9 || mode == 10;
}

TxModeLines TxModeTableEntry(int32_t mode, bool dtrEnabled, bool ignoreDcd) {
    switch (mode) {
        case 0:
        case 1:
        case 2:
        case 3:
            return {0, false, dtrEnabled, ignoreDcd};
        case 4:
        case 5:
            return {2, true, dtrEnabled, ignoreDcd};
        case 6:
            return {0, true, true, true};
        case 7:
            return {0, false, true, true};
        case 8:
            return {0, true, dtrEnabled, true};
        case 9:
            return {0, false, true, true};
        case 10:
            return {0, true, dtrEnabled, true};
        case 11:
            return {2, true, true, true};
        case 12:
            return {2, true, dtrEnabled, true};
        default:
            return {0, false, false, false};
    }
}

classComm::classComm() {
    outputWatch_.setInterval(kOutputWatchMs);
    connect(&outputWatch_, &QTimer::timeout, this, [this] { watchOutput(); });
    settleTimer_.setSingleShot(true);
    resetPortState();
}

classComm::~classComm() {
    resetPortState();
    if (commCtrl_) commCtrl_->onEvent = nullptr;
    // The controls outlive the port object; they must not call into it afterwards.
    resetTcpSocket();
    closeDatagram(udpCtrl_);
    closeDatagram(icmpCtrl_);
    for (platform::Socket* c : {tcpCtrl_, udpCtrl_, icmpCtrl_}) {
        if (!c) continue;
        c->onAccept = nullptr;
        c->onConnect = nullptr;
        c->onClose = nullptr;
        c->onError = nullptr;
        c->onRead = nullptr;
        c->onWrite = nullptr;
    }
}

void classComm::resetPortState() {
    clearTxQueue();
    for (auto& l : lists_) l.clear();
    ClearCommStats();
    if (GetCommPortOpen()) CloseCommPort();
    comPortOpen = false;
    tcpConnected_ = false;
    tcpListening_ = false;
    tcpWasConnected_ = false;
    forcedOpen_ = false;
    forcedTxMode_ = 1;
    forcedBaudRate_ = 9600;
    forcedDataBits_ = 8;
    forcedStopBits_ = 1;
    forcedParityStr_ = "n";
}

// ---- binding and settings -------------------------------------------------------------------

void classComm::InitCommCtrl(platform::SerialPort* newCommCtrl, int16_t tmpID, int16_t tmpPortNumber,
                             QTimer* newTimerCtrl) {
    if (commCtrl_ && commCtrl_ != newCommCtrl) commCtrl_->onEvent = nullptr;
    if (timerCtrl_) disconnect(timerCtrl_, nullptr, this, nullptr);
    timerCtrl_ = newTimerCtrl;
    if (timerCtrl_) {
        timerCtrl_->setInterval(kTickMs);
        connect(timerCtrl_, &QTimer::timeout, this, [this] { timerCtrl_Timer(); });
        timerCtrl_->start();
    }
    if (GetCommPortOpen()) CloseCommPort();
    commCtrl_ = newCommCtrl;
    if (commCtrl_) commCtrl_->onEvent = [this](platform::CommEvent e) { OnComm(e); };

    portID_ = tmpID;
    rxSlotBase_ = tmpID != 0 ? kSecondarySlotBase : kPrimarySlotBase;
    portNumber = tmpPortNumber;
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
    txModeValue = 1;
    ignoreDCD = true;
    dcdTimeoutTime = 1.5;
    syncChar = 186;
    escChar = 218;
    ctsTimeoutTime = 1.0;
    ipResponseInterval = 1500;
    dmpBaudRate = 9600;
    ClearCommStats();
}

void classComm::RestoreClassParameters(const std::string& fileName, const std::string& sectionName) {
    const auto& f = fileName;
    const auto& s = sectionName;
    ReadIniField(f, s, "Comm Port", portNumber);
    ReadIniField(f, s, "Baud Rate", baudRate);
    ReadIniField(f, s, "Data Bits", dataBits);
    ReadIniField(f, s, "Stop Bits", stopBits);
    std::string parity = parityStr;
    ReadIniField(f, s, "Parity", parity);
    if (!parity.empty())
        parityStr = std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(parity[0]))));
    ReadIniField(f, s, "DTR Enabled", dtrEnabled);
    ReadIniField(f, s, "Mode Value", txModeValue);
    if (engineeringFlag) {
        ReadIniField(f, s, "Ignore DCD", ignoreDCD);
        ReadIniField(f, s, "DCD Timeout", dcdTimeoutTime);
        ReadIniField(f, s, "Sync Char", syncChar);
        ReadIniField(f, s, "Esc Char", escChar);
        ReadIniField(f, s, "CTS Timeout", ctsTimeoutTime);
    }
    ReadIniField(f, s, "IP Response Interval", ipResponseInterval);
    if (ipResponseInterval < 1500) ipResponseInterval = 1500;
    ReadIniField(f, s, "DMP Baud Rate", dmpBaudRate);
    ReadIniField(f, s, "Remote Host", tcpRemoteHost);
    workingTcpRemoteHost_ = tcpRemoteHost;
    udpRemoteHost = tcpRemoteHost;
    ReadIniField(f, s, "Remote Port", tcpRemotePort);
    workingTcpRemotePort_ = tcpRemotePort;
    ReadIniField(f, s, "Use TCP/IP Port", tcpUseIpPort);
    workingTcpUseIpPort_ = tcpUseIpPort;
    ReadIniField(f, s, "Use NVX Port", tcpUseNvxPort);
    workingTcpUseNvxPort_ = tcpUseNvxPort;
}

void classComm::SaveClassParameters(const std::string& fileName, const std::string& sectionName) const {
    const auto& f = fileName;
    const auto& s = sectionName;
    WriteIniValue(f, s, "Comm Port", portNumber);
    WriteIniValue(f, s, "Baud Rate", baudRate);
    WriteIniValue(f, s, "Data Bits", dataBits);
    WriteIniValue(f, s, "Stop Bits", stopBits);
    WriteIniValue(f, s, "Parity", std::string_view(parityStr));
    WriteIniValue(f, s, "DTR Enabled", dtrEnabled);
    WriteIniValue(f, s, "Mode Value", txModeValue);
    if (engineeringFlag) {
        WriteIniValue(f, s, "Ignore DCD", ignoreDCD);
        WriteIniValue(f, s, "DCD Timeout", dcdTimeoutTime);
        WriteIniValue(f, s, "Sync Char", syncChar);
        WriteIniValue(f, s, "Esc Char", escChar);
        WriteIniValue(f, s, "CTS Timeout", ctsTimeoutTime);
    }
    WriteIniValue(f, s, "IP Response Interval", ipResponseInterval);
    WriteIniValue(f, s, "DMP Baud Rate", dmpBaudRate);
    WriteIniValue(f, s, "Remote Host", std::string_view(tcpRemoteHost));
    WriteIniValue(f, s, "Remote Port", tcpRemotePort);
    WriteIniValue(f, s, "Use TCP/IP Port", tcpUseIpPort);
    WriteIniValue(f, s, "Use NVX Port", tcpUseNvxPort);
}

// ---- open and close -------------------------------------------------------------------------

classComm::Transport classComm::transport() const {
    if (workingTcpUseIpPort_ || workingTcpUseNvxPort_) return Transport::Tcp;
    if (workingUdpUseIpPort_) return Transport::Udp;
    return Transport::Serial;
}

bool classComm::reportError(const std::string& text) {
    QPointer<classComm> self(this);
    MsgBox(text, MsgButtons::Ok, MsgIcon::Exclamation, kComPortError);
    return !self.isNull();
}

bool classComm::reportControlError(const std::string& phrase) {
    const std::string detail = commCtrl_ ? commCtrl_->lastError() : std::string("No serial control");
    return reportError(phrase + std::to_string(portNumber) + "\r\n" + detail);
}

bool classComm::applyLineSettings() {
    platform::LineSettings s;
    s.baud = workingBaudRate_;
    s.parity = workingParityStr_.empty() ? 'n' : workingParityStr_[0];
    s.dataBits = workingDataBits_;
    s.stopBits = workingStopBits_;
    return commCtrl_->setSettings(s);
}

bool classComm::OpenCommPort(bool doIpPreparation) {
    if (doIpPreparation && workingTcpUseNvxPort_ &&
        !(workingTcpRemoteHost_ == tcpRemoteHost && workingTcpRemotePort_ == kNvxCommandPort &&
          tcpLocalPort == workingTcpLocalPort_)) {
        workingTcpRemoteHost_ = tcpRemoteHost;
        workingTcpRemotePort_ = kNvxCommandPort;
        resetTcpSocket();
        tcpListening_ = false;
        tcpConnected_ = false;
    }
    switch (transport()) {
        case Transport::Tcp:
            ConnectTcp(workingTcpRemoteHost_, workingTcpRemotePort_, workingTcpLocalPort_, true, false);
            comPortOpen = GetTcpConnected();
            return true;
        case Transport::Udp:
            OpenUdp(workingUdpRemoteHost_, workingUdpRemotePort_, workingUdpLocalPort_);
            comPortOpen = GetUdpOpened();
            return true;
        case Transport::Serial:
            break;
    }

    bool failed = commCtrl_ == nullptr;
    if (!failed && !comPortOpen) {
        commCtrl_->setPortNumber(portNumber);
        failed = !commCtrl_->open();
    }
    ClearCommStats();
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
    if (!failed) failed = !applyLineSettings();
    if (!failed) {
        commCtrl_->setRts(false);
        commCtrl_->setDtr(false);
        commCtrl_->setHandshaking(0);
        rtsState_ = commCtrl_->rts();
        dtrState_ = commCtrl_->dtr();
    }
    // From the settings just loaded, whether or not the port was open before.
    bytesPerSecond_ =
        bytesPerSecondOf(workingBaudRate_, workingDataBits_, workingStopBits_, workingParityStr_);
    if (failed) {
        comPortOpen = false;
        if (commCtrl_ && commCtrl_->isOpen()) commCtrl_->close();
        reportControlError("Could Not Open Com Port ");
        return false;
    }
    comPortOpen = true;
    applyTxMode(workingTxMode_);
    ctsState_ = commCtrl_->cts();
    dcdState_ = commCtrl_->cd();
    dsrState_ = commCtrl_->dsr();
    outputCapacity_ = calcOutputCapacity();
    return comPortOpen;
}

void classComm::CloseCommPort() {
    switch (transport()) {
        case Transport::Tcp:
            DisconnectTcp();
            comPortOpen = GetTcpConnected();
            return;
        case Transport::Udp:
            CloseUdp();
            comPortOpen = GetUdpOpened();
            return;
        case Transport::Serial:
            break;
    }
    if (!comPortOpen) return;
    stopOutputWatch();
    settleTimer_.stop();
    txKeyed_ = false;
    if (commCtrl_) {
        commCtrl_->setRts(false);
        commCtrl_->setDtr(false);
        commCtrl_->setHandshaking(0);
        rtsState_ = commCtrl_->rts();
        dtrState_ = commCtrl_->dtr();
        if (commCtrl_->isOpen()) commCtrl_->close();
    }
    comPortOpen = false;
}

bool classComm::GetCommPortOpen() const {
    switch (transport()) {
        case Transport::Tcp:
            return GetTcpConnected();
        case Transport::Udp:
            return GetUdpOpened();
        case Transport::Serial:
            break;
    }
    return comPortOpen;
}

void classComm::ResetPort() {
    if (GetCommPortOpen()) CloseCommPort();
    OpenCommPort(true);
}

// ---- overrides, Tx modes, DMP baud search -----------------------------------------------------

void classComm::applyTxMode(int32_t mode) {
    if (!commCtrl_) return;
    const TxModeLines m = TxModeTableEntry(mode, dtrEnabled, ignoreDCD);
    commCtrl_->setRts(m.rts);
    commCtrl_->setDtr(m.dtr);
    commCtrl_->setHandshaking(m.handshaking);
    rtsState_ = commCtrl_->rts();
    dtrState_ = commCtrl_->dtr();
    workingIgnoreDCD_ = m.ignoreDcd;
}

void classComm::OverrideSettings(int32_t newBaudRate, bool tmpExtendedLengthMode, int16_t newDataBits,
                                 int16_t newStopBits, const std::string& newParityStr) {
    if (!onSerial()) {
        extendedLengthMode_ = tmpExtendedLengthMode;
        return;
    }
    if (!GetCommPortOpen()) return;
    if (newBaudRate != workingBaudRate_ || newDataBits != workingDataBits_ ||
        newStopBits != workingStopBits_ || newParityStr != workingParityStr_) {
        workingBaudRate_ = newBaudRate;
        workingDataBits_ = newDataBits;
        workingStopBits_ = newStopBits;
        workingParityStr_ = newParityStr;
        const bool ok = applyLineSettings();
        bytesPerSecond_ = GetBytesPerSecond();
        if (!ok) {
            if (!reportControlError("Could Not Set Baud Rate For Com Port ")) return;
        } else {
            outputCapacity_ = calcOutputCapacity();
        }
    }
    extendedLengthMode_ = tmpExtendedLengthMode;
}

void classComm::RestoreSettings(bool tmpExtendedLengthMode) {
    RestoreTcpUseIpPort();
    RestoreTcpUseNvxPort();
    RestoreUdpUseIpPort();
    if (!onSerial()) {
        extendedLengthMode_ = tmpExtendedLengthMode;
        return;
    }
    if (!GetCommPortOpen()) return;
    if (parityStr != workingParityStr_ || baudRate != workingBaudRate_ || dataBits != workingDataBits_ ||
        stopBits != workingStopBits_) {
        workingBaudRate_ = baudRate;
        workingDataBits_ = dataBits;
        workingStopBits_ = stopBits;
        workingParityStr_ = parityStr;
        const bool ok = applyLineSettings();
        bytesPerSecond_ = GetBytesPerSecond();
        if (!ok) {
            if (!reportControlError("Could Not Restore Baud Rate For Com Port ")) return;
        } else {
            outputCapacity_ = calcOutputCapacity();
        }
    }
    extendedLengthMode_ = tmpExtendedLengthMode;
}

void classComm::OverrideHandshaking(int32_t newTxMode, bool tmpSimulatedDmpProtocol,
                                    int16_t tmpSimulatedDmpFunction) {
    if (onSerial() && GetCommPortOpen() && newTxMode != workingTxMode_) {
        workingTxMode_ = newTxMode;
        applyTxMode(newTxMode);
    }
    simulatedDmpProtocol_ = tmpSimulatedDmpProtocol;
    simulatedDmpFunction_ = tmpSimulatedDmpFunction;
}

void classComm::RestoreHandshaking() {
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

int32_t classComm::FindNextDmpBaud() {
    if (simulatedDmpProtocol_ || !onSerial()) return 0;
    dmpBaudIndex_ = (dmpBaudIndex_ + 1) % 3;
    SetDmpBaudRate(dmpBaudList_[dmpBaudIndex_]);
    return dmpBaudIndex_ != 0 ? dmpBaudRate : 0;
}

void classComm::SetDmpBaudRate(int32_t tmpBaudRate) {
    dmpBaudRate = tmpBaudRate;
    OverrideSettings(dmpBaudRate, false, 8, 1, "n");
    if (forcedOpen_ && forcedTxMode_ == 8)
        ForceCommPortOpen(8, dmpBaudRate, forcedDataBits_, forcedStopBits_, forcedParityStr_);
}

void classComm::OverrideDmpSettings() {
    if (!workingTcpUseNvxPort_) {
        OverrideHandshaking(8, false, 0);
        OverrideSettings(dmpBaudRate, false, 8, 1, "n");
    } else {
        OverrideHandshaking(1, true, 115);
        OverrideSettings(9600, false, 8, 1, "n");
    }
}

// ---- transmit path ----------------------------------------------------------------------------

int classComm::ticksFor(double seconds) {
    return static_cast<int>(std::nearbyint(seconds * 20.0));
}

std::string classComm::takeTxQueue() {
    std::string out;
    out.swap(txQueue_);
    return out;
}

bool classComm::flushTxQueue() {
    ctsOnWaitTicks_ = 0;
    ctsOffWaitTicks_ = 0;
    if (txQueue_.empty()) return true;
    transmitNow(std::string());
    return false;
}

int32_t classComm::SendString(const std::string& tmpStr, int32_t tmpTxMode) {
    if (!onSerial()) return transmitNow(tmpStr);
    if (!GetCommPortOpen()) {
        ++sendFailures_;
        reportError("Com Port " + std::to_string(portNumber) + " Not Open!!");
        return 0;
    }
    if (tmpStr.empty()) return 0;
    if (!workingIgnoreDCD_ && dcdState_) {
        dcdWaitTicks_ = ticksFor(dcdTimeoutTime);
        appendTxQueue(tmpStr);
        pendingTxMode_ = tmpTxMode;
        return 0;
    }
    if (!IsKeyedTxMode(tmpTxMode)) return transmitNow(tmpStr);
    if (!rtsState_ && ctsState_) {
        ctsOffWaitTicks_ = ticksFor(ctsTimeoutTime);
        appendTxQueue(tmpStr);
        return 0;
    }
    return keyRtsAndSend(tmpStr);
}

int32_t classComm::SendBuffer(ConstByteSpan buf, int32_t length, int32_t tmpTxMode) {
    std::string text;
    const auto n = std::min<size_t>(buf.size(), static_cast<size_t>(std::max(length, 0)));
    text.reserve(n);
    for (size_t i = 0; i < n; ++i) text.push_back(static_cast<char>(buf[i] & 0xFF));
    return SendString(text, tmpTxMode);
}

void classComm::SendCharacter(int16_t dataChar, int32_t tmpTxMode) {
    SendString(std::string(1, static_cast<char>(dataChar & 0xFF)), tmpTxMode);
}

void classComm::SendBreak(bool action) {
    if (serialOpen()) commCtrl_->setBreak(action);
}

int32_t classComm::keyRtsAndSend(const std::string& text) {
    ctsOffWaitTicks_ = 0;
    if (!onSerial()) return transmitNow(text);
    if (!serialOpen()) return 0;
    // A new transmission keys RTS again: a release still settling must not drop it under the new
    // data, but the completion it owed is still due.
    if (settleTimer_.isActive()) {
        settleTimer_.stop();
        if (settleOwesCompletion_) {
            settleOwesCompletion_ = false;
            QPointer<classComm> self(this);
            ProcessTxComplete();
            if (!self) return 0;
        }
    }
    commCtrl_->setRts(true);
    rtsState_ = commCtrl_->rts();
    commCtrl_->setHandshaking(2);
    txKeyed_ = true;
    if (commCtrl_->cts()) {
        ctsOnWaitTicks_ = 0;
        ctsOffWaitTicks_ = 0;
        return transmitNow(text);
    }
    ctsOnWaitTicks_ = ticksFor(ctsTimeoutTime);
    appendTxQueue(text);
    return 0;
}

int32_t classComm::transmitNow(const std::string& text) {
    std::string t = takeTxQueue();
    t += text;
    const auto n = static_cast<int32_t>(t.size());
    switch (transport()) {
        case Transport::Tcp: {
            // What the socket really took is what counts; TxComplete is owed only for that.
            const int32_t sent = SendStrTcp(t, n);
            if (sent > 0 && anyAlive(TxCompleteList)) txCompletePending_ = true;
            return sent;
        }
        case Transport::Udp:
            SendStrUdp(t, n);
            return 0;
        case Transport::Serial:
            break;
    }
    if (!serialOpen()) return 0;
    const int32_t room = std::max(0, outputCapacity_ - commCtrl_->outputCount());
    const int32_t count = std::min(n, room);
    bool written = true;
    if (count > 0) written = commCtrl_->write(std::string_view(t).substr(0, static_cast<size_t>(count)));
    txQueue_ += t.substr(static_cast<size_t>(count));
    addCounter(txBytes_, static_cast<uint32_t>(count));
    if (!written) {
        ++sendFailures_;
        reportControlError("Could Not Send Data For Com Port ");
        return count;
    }
    if (count > 0 || !txQueue_.empty()) {
        txInFlight_ = true;
        lastOutputCount_ = commCtrl_->outputCount();
        const double outstanding = lastOutputCount_ + static_cast<double>(txQueue_.size());
        drainDeadline_ = platform::MonotonicSeconds() + kDrainSlackSeconds +
                         (bytesPerSecond_ > 0 ? outstanding / bytesPerSecond_ : 0.0);
        if (!outputWatch_.isActive()) outputWatch_.start();
    }
    return count;
}

void classComm::stopOutputWatch() {
    outputWatch_.stop();
    txInFlight_ = false;
}

// Stands in for the control's "output low" event: moves the rest of a long text into the output
// as it makes room, and completes the transmission once the output has really drained.
void classComm::watchOutput() {
    if (!txInFlight_ || !serialOpen()) {
        stopOutputWatch();
        return;
    }
    const int queued = commCtrl_->outputCount();
    const double now = platform::MonotonicSeconds();
    const bool waiting = dcdWaitTicks_ != 0 || ctsOnWaitTicks_ != 0 || ctsOffWaitTicks_ != 0;
    if (queued < lastOutputCount_) {
        const double outstanding = queued + static_cast<double>(txQueue_.size());
        drainDeadline_ =
            now + kDrainSlackSeconds + (bytesPerSecond_ > 0 ? outstanding / bytesPerSecond_ : 0.0);
    }
    lastOutputCount_ = queued;
    if (!txQueue_.empty() && !waiting && queued < outputCapacity_) {
        flushTxQueue();
        return;
    }
    if (queued > 0 || (!txQueue_.empty() && !waiting)) {
        if (now <= drainDeadline_) return;
        // The output made no progress for longer than its bytes take on the line: stop keying
        // rather than hold RTS up for ever. The windows get no TxComplete for data that never left.
        stopOutputWatch();
        if (txKeyed_) {
            txKeyed_ = false;
            commCtrl_->setRts(false);
            rtsState_ = commCtrl_->rts();
            commCtrl_->setHandshaking(0);
        }
        return;
    }
    stopOutputWatch();
    if (txKeyed_)
        releaseRtsAfterSettle(true, true);
    else
        ProcessTxComplete();
}

void classComm::releaseRtsAfterSettle(bool thenComplete, bool handshakingOff) {
    settleOwesCompletion_ = thenComplete;
    settleTimer_.disconnect();
    connect(&settleTimer_, &QTimer::timeout, this, [this, handshakingOff] {
        const bool complete = settleOwesCompletion_;
        settleOwesCompletion_ = false;
        txKeyed_ = false;
        if (serialOpen()) {
            commCtrl_->setRts(false);
            rtsState_ = commCtrl_->rts();
            if (handshakingOff) commCtrl_->setHandshaking(0);
        }
        if (complete) ProcessTxComplete();
    });
    settleTimer_.start(static_cast<int>(std::lround(settleDelay() * 1000.0)));
}

void classComm::ProcessTxComplete() {
    dispatch(TxCompleteList, [](CommCallbacks& w) { w.TxComplete(); });
}

// ---- line state and the tick ----------------------------------------------------------------

bool classComm::GetDCD() const {
    return onSerial() ? comPortOpen && dcdState_ : true;
}
bool classComm::GetCTS() const {
    return onSerial() ? comPortOpen && ctsState_ : true;
}
bool classComm::GetDSR() const {
    return onSerial() ? comPortOpen && dsrState_ : true;
}
bool classComm::GetRTS() const {
    return onSerial() ? comPortOpen && rtsState_ : true;
}
bool classComm::GetDTR() const {
    return onSerial() ? comPortOpen && dtrState_ : true;
}
double classComm::GetTxBytes() const {
    return GetCommPortOpen() ? txBytes_ : 0;
}
double classComm::GetRxBytes() const {
    return GetCommPortOpen() ? rxBytes_ : 0;
}
double classComm::GetFramingErrors() const {
    return GetCommPortOpen() ? framingErrors_ : 0;
}
double classComm::GetDribbleBytes() const {
    return GetCommPortOpen() ? dribbleBytes_ : 0;
}

bool classComm::ClearCommStats() {
    txBytes_ = rxBytes_ = framingErrors_ = dribbleBytes_ = 0;
    return GetCommPortOpen();
}

void classComm::addCounter(double& counter, uint32_t count) {
    counter = std::min(kMaxCounter, counter + count);
}

void classComm::lineChanged(bool now, bool& stored, List list, void (CommCallbacks::*member)(bool&)) {
    bool state = now;
    if (state != stored && anyAlive(list)) dispatch(list, [&](CommCallbacks& w) { (w.*member)(state); });
    stored = state;
}

void classComm::ctsArrived() {
    if (ctsOnWaitTicks_ > 0 && ctsState_) {
        if (flushTxQueue()) releaseRtsAfterSettle(false, true);
    } else if (ctsOffWaitTicks_ >= 1 && !ctsState_) {
        keyRtsAndSend(takeTxQueue());
    }
}

void classComm::dcdArrived() {
    if (dcdWaitTicks_ != 0 && !dcdState_) {
        dcdWaitTicks_ = 0;
        SendString(takeTxQueue(), pendingTxMode_);
    }
}

void classComm::timerCtrl_Timer() {
    if (!onSerial()) {
        if (transport() == Transport::Tcp && txCompletePending_) {
            txCompletePending_ = false;
            ProcessTxComplete();
        }
        return;
    }
    if (!GetCommPortOpen() || !commCtrl_) return;
    QPointer<classComm> self(this);

    lineChanged(commCtrl_->cts(), ctsState_, CtsChange, &CommCallbacks::RxCtsChange);
    if (!self || !comPortOpen) return;
    lineChanged(commCtrl_->cd(), dcdState_, DcdChange, &CommCallbacks::RxDcdChange);
    if (!self || !comPortOpen) return;
    lineChanged(commCtrl_->dsr(), dsrState_, DsrChange, &CommCallbacks::RxDsrChange);
    if (!self || !comPortOpen) return;

    if (dcdWaitTicks_ != 0) {
        if (dcdState_) {
            if (--dcdWaitTicks_ < 1) {
                dcdWaitTicks_ = 0;
                clearTxQueue();
                if (!reportError("DCD Timeout.  Can Not Transmit Data while Receiving Data (DCD is active)."))
                    return;
            }
        } else {
            dcdWaitTicks_ = 0;
            SendString(takeTxQueue(), pendingTxMode_);
            if (!self) return;
        }
    }

    if (ctsOnWaitTicks_ != 0) {
        if (ctsState_) {
            if (flushTxQueue()) releaseRtsAfterSettle(false, false);
        } else if (--ctsOnWaitTicks_ < 1) {
            ctsOnWaitTicks_ = 0;
            txKeyed_ = false;
            commCtrl_->setRts(false);
            rtsState_ = commCtrl_->rts();
            clearTxQueue();
            if (!reportError("CTS Timeout.  Make sure RTS and CTS are connected.")) return;
            ResetPort();
            dispatch(CtsTimeout, [](CommCallbacks& w) { w.TxCtsTimeout(); });
            return;
        }
    }

    if (ctsOffWaitTicks_ != 0) {
        if (ctsState_) {
            if (--ctsOffWaitTicks_ < 1) {
                ctsOffWaitTicks_ = 0;
                clearTxQueue();
                ResetPort();
                if (!reportError("CTS Timeout.  Make sure RTS and CTS are connected.")) return;
                // The windows waiting on this transmission learn of it as for the CTS-on wait.
                dispatch(CtsTimeout, [](CommCallbacks& w) { w.TxCtsTimeout(); });
            }
        } else {
            keyRtsAndSend(takeTxQueue());
        }
    }
}

void classComm::OnComm(platform::CommEvent event) {
    if (!comPortOpen || !commCtrl_) return;
    using platform::CommEvent;
    switch (event) {
        case CommEvent::OutputLow:
            if (txInFlight_) watchOutput();
            break;
        case CommEvent::Received: {
            std::string text = commCtrl_->readAll();
            addCounter(rxBytes_, static_cast<uint32_t>(text.size()));
            ProcessRx(text);
            break;
        }
        case CommEvent::CtsChanged: {
            QPointer<classComm> self(this);
            lineChanged(commCtrl_->cts(), ctsState_, CtsChange, &CommCallbacks::RxCtsChange);
            if (self && comPortOpen) ctsArrived();
            break;
        }
        case CommEvent::DsrChanged:
            lineChanged(commCtrl_->dsr(), dsrState_, DsrChange, &CommCallbacks::RxDsrChange);
            break;
        case CommEvent::CdChanged: {
            QPointer<classComm> self(this);
            lineChanged(commCtrl_->cd(), dcdState_, DcdChange, &CommCallbacks::RxDcdChange);
            if (self && comPortOpen) dcdArrived();
            break;
        }
        case CommEvent::Break:
            dispatch(RxBreak, [](CommCallbacks& w) { w.RxBreakSignal(); });
            break;
        case CommEvent::FramingError:
        case CommEvent::ParityError:
            addCounter(framingErrors_, 1);
            break;
        case CommEvent::DeviceLost:  // the control has closed itself; not acted on here yet
            break;
    }
}

// ---- registration ---------------------------------------------------------------------------

template <typename Call>
void classComm::dispatch(List list, Call&& call) {
    auto& entries = lists_[list];
    const size_t countAtStart = entries.size();
    QPointer<classComm> self(this);
    ++dispatchDepth_;
    for (size_t i = 0; i < countAtStart; ++i) {
        if (i >= entries.size()) break;
        const Entry entry = entries[i];
        if (!entry.alive()) continue;
        try {
            call(*entry.callbacks);
        } catch (...) {
            // A failing window must not stop the others or reach the event loop.
        }
        if (!self) return;
    }
    --dispatchDepth_;
}

bool classComm::anyAlive(List list) const {
    const auto& l = lists_[list];
    return std::any_of(l.begin(), l.end(), [](const Entry& e) { return e.alive(); });
}

void classComm::pruneDead(List list) {
    // Inside a dispatch loop the positions must stay as they are.
    if (dispatchDepth_ > 0) return;
    auto& l = lists_[list];
    l.erase(std::remove_if(l.begin(), l.end(), [](const Entry& e) { return !e.alive(); }), l.end());
}

bool classComm::Register(List list, CommCallbacks* frm, bool tmpClosePort1st) {
    if (list == DmpData) buildDmpBaudList();
    bool accepted = frm != nullptr;
    if (tmpClosePort1st) CloseCommPort();
    if (!GetCommPortOpen()) {
        QPointer<classComm> self(this);
        if (!OpenCommPort(true)) accepted = false;
        if (!self) return false;
    }
    pruneDead(list);
    auto& l = lists_[list];
    if (std::any_of(l.begin(), l.end(), [frm](const Entry& e) { return e.callbacks == frm; }))
        accepted = false;
    if (accepted) {
        Entry e;
        e.callbacks = frm;
        if (auto* object = dynamic_cast<QObject*>(frm)) {
            e.guard = object;
            e.guarded = true;
        }
        l.push_back(e);
    }
    return !l.empty();
}

bool classComm::DeRegister(List list, CommCallbacks* frm) {
    auto& l = lists_[list];
    const auto it = std::find_if(l.begin(), l.end(), [frm](const Entry& e) { return e.callbacks == frm; });
    const bool found = it != l.end();
    if (found) l.erase(it);
    pruneDead(list);
    if (!AnyCommFormRegistered()) CloseCommPort();
    return found;
}

void classComm::DeRegisterForAll(CommCallbacks* frm) {
    for (int list = DecodedData; list <= CtsTimeout; ++list) DeRegister(static_cast<List>(list), frm);
}

bool classComm::AnyCommFormRegistered() {
    for (int list = DecodedData; list <= RxCrLf; ++list)
        if (anyAlive(static_cast<List>(list))) return true;
    if (forcedOpen_) {
        OverrideHandshaking(forcedTxMode_, false, 0);
        OverrideSettings(forcedBaudRate_, false, forcedDataBits_, forcedStopBits_, forcedParityStr_);
        return true;
    }
    return false;
}

void classComm::ForceCommPortOpen(int32_t tmpTxModeVal, int32_t tmpBaudRate, int16_t tmpDataBits,
                                  int16_t tmpStopBits, const std::string& tmpParityStr) {
    forcedOpen_ = true;
    forcedTxMode_ = tmpTxModeVal;
    forcedBaudRate_ = tmpBaudRate;
    forcedDataBits_ = tmpDataBits;
    forcedStopBits_ = tmpStopBits;
    forcedParityStr_ = tmpParityStr;
    if (!GetCommPortOpen()) OpenCommPort(true);
}

// ---- receive dispatch -----------------------------------------------------------------------

const std::string& classComm::crLfLine(int ringIndex) const {
    return crLfDecoder_.line(ringIndex);
}

void classComm::ProcessRx(std::string& rxStr) {
    if (rxStr.empty() || !dmpDecoder_) return;
    QPointer<classComm> self(this);
    auto& stores = receivedMessageStores();
    const SyncEscSettings sync{workingDataBits_, syncChar, escChar, extendedLengthMode_};

    if (anyAlive(RawData)) {
        dispatch(RawData, [&](CommCallbacks& w) { w.RxRawData(rxStr); });
        if (!self) return;
    }
    if (anyAlive(DecodedData)) {
        const DecodeResult r = syncDecoder_->feed(rxStr, sync);
        addCounter(dribbleBytes_, r.dribble);
        for (int k = 0; k < r.count; ++k) {
            auto& m = stores.decodedMessages[syncDecoder_->ring().slotIndex(r.ringIndex(k))];
            dispatch(DecodedData, [&](CommCallbacks& w) { w.RxDecodedData(m.opCode, m.dataCount, m.data); });
            if (!self) return;
        }
    }
    if (anyAlive(DecodedDataRS485)) {
        const DecodeResult r = rs485Decoder_->feed(rxStr, sync);
        addCounter(dribbleBytes_, r.dribble);
        for (int k = 0; k < r.count; ++k) {
            auto& m = stores.decodedMessagesRS485[rs485Decoder_->ring().slotIndex(r.ringIndex(k))];
            if (m.srcAddr == kOwnStationAddress ||
                (m.dstAddr != kOwnStationAddress && m.dstAddr != kBroadcastStationAddress))
                continue;
            dispatch(DecodedDataRS485, [&](CommCallbacks& w) {
                w.RxDecodedDataRS485(m.opCode, m.dataCount, m.data, m.srcAddr);
            });
            if (!self) return;
        }
    }
    if (anyAlive(DmpData)) {
        const DecodeResult r = simulatedDmpProtocol_
                                   ? dmpDecoder_->feedSimulated(rxStr, simulatedDmpFunction_)
                                   : dmpDecoder_->feed(rxStr);
        for (int k = 0; k < r.count; ++k) {
            const int slot = dmpDecoder_->ring().slotIndex(r.ringIndex(k));
            const int op = stores.dmpMessages[slot].opCode;
            if ((op == 'q' || op == 's' || op == 't' || op == kEnq || op == 'g') && !simulatedDmpProtocol_ &&
                !workingTcpUseNvxPort_) {
                SendCharacter(kAck, workingTxMode_);
                if (!self) return;
            }
            dispatch(DmpData, [slot](CommCallbacks& w) { w.RxDmpData(slot); });
            if (!self) return;
        }
    }
    if (anyAlive(RxCrLf)) {
        const DecodeResult r = crLfDecoder_.feed(rxStr);
        for (int k = 0; k < r.count; ++k) {
            const std::string line = crLfDecoder_.line(r.ringIndex(k)) + "\r\n";
            dispatch(RxCrLf, [&](CommCallbacks& w) { w.RxCrLfData(line); });
            if (!self) return;
        }
    }
    if (anyAlive(SRecord)) {
        const DecodeResult r = sRecordDecoder_->feed(rxStr);
        for (int k = 0; k < r.count; ++k) {
            const int slot = sRecordDecoder_->ring().slotIndex(r.ringIndex(k));
            dispatch(SRecord, [slot](CommCallbacks& w) { w.RxSRecordData(slot); });
            if (!self) return;
        }
    }
}

// ---- modem-control lines and timing ---------------------------------------------------------

void classComm::SetRtsSignal(bool tmpFlag) {
    if (!onSerial() || !commCtrl_) return;
    commCtrl_->setRts(tmpFlag);
    rtsState_ = commCtrl_->rts();
}

void classComm::SetDtrSignal(bool tmpFlag) {
    if (!onSerial() || !commCtrl_) return;
    commCtrl_->setDtr(tmpFlag);
    dtrState_ = commCtrl_->dtr();
}

void classComm::pulseLine(bool rts, double tmpDelay) {
    if (!onSerial() || !commCtrl_) return;
    const bool level = !(rts ? commCtrl_->rts() : commCtrl_->dtr());
    rts ? SetRtsSignal(level) : SetDtrSignal(level);
    // The pulse lets events run, as a person watching the port test expects the window to stay live.
    QPointer<classComm> self(this);
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(std::lround(std::max(0.0, tmpDelay) * 1000.0)), &loop,
                       &QEventLoop::quit);
    loop.exec();
    if (!self || !commCtrl_) return;
    rts ? SetRtsSignal(!level) : SetDtrSignal(!level);
}

void classComm::ToggleRtsSignal(double tmpDelay) {
    pulseLine(true, tmpDelay);
}
void classComm::ToggleDtrSignal(double tmpDelay) {
    pulseLine(false, tmpDelay);
}

double classComm::GetBytesPerSecond() const {
    if (GetCommPortOpen())
        return bytesPerSecondOf(workingBaudRate_, workingDataBits_, workingStopBits_, workingParityStr_);
    return bytesPerSecondOf(baudRate, dataBits, stopBits, parityStr);
}

int16_t classComm::GetTxTimeInTicks(int16_t tmpBytesSent) const {
    const double bps = GetBytesPerSecond();
    int ticks = bps > 0 ? static_cast<int>(std::floor(static_cast<int32_t>(tmpBytesSent) * 20 / bps)) : 0;
    if (tmpBytesSent < 150)
        ticks += 2;
    else if (tmpBytesSent < 220)
        ticks += 1;
    return static_cast<int16_t>(std::clamp(ticks, -32768, 32767));
}

int32_t classComm::GetMaxBytes2Tx() const {
    const auto n = static_cast<int32_t>(std::nearbyint(0.92 * 10 * GetBytesPerSecond()));
    return std::min(n, kOutputBufferSize);
}

double classComm::settleDelay() const {
    if (workingBaudRate_ <= 110) return 0.2;
    if (workingBaudRate_ <= 4800) return 0.1;
    return 0.075;
}

int32_t classComm::calcOutputCapacity() const {
    auto n = static_cast<int32_t>(std::nearbyint(0.92 * 10 * GetBytesPerSecond()));
    const int32_t step = n < 100 ? 5 : n < 1000 ? 25 : n < 2500 ? 50 : 250;
    n -= n % step;
    if (n > kOutputBufferSize) {
        n = kOutputBufferSize - kOutputBufferSize % 250;
        if (n == 0) n = kOutputBufferSize;
    }
    return n;
}

// ---- IP channels: shared helpers --------------------------------------------------------------

namespace {

constexpr int kSocketReadMax = 20480;
// The datagram channels hand the control a 16-bit length; a longer text is not sent.
constexpr int32_t kMaxDatagramLength = 32767;
const char* const kSocketError = "Socket Error";
const char* const kAppTitle = "TalvoraGX";
const char* const kUnableToConnect = "Unable to Connect to the Remote Host!";
const char* const kCouldNotListen = "Could Not Open Socket for Listening!";

void unbindSocket(platform::Socket* c) {
    if (!c) return;
    c->onAccept = nullptr;
    c->onConnect = nullptr;
    c->onClose = nullptr;
    c->onError = nullptr;
    c->onRead = nullptr;
    c->onWrite = nullptr;
}

std::string textOf(const std::vector<int16_t>& buf, int32_t len) {
    const size_t n = std::min(buf.size(), static_cast<size_t>(std::max(len, 0)));
    std::string text;
    text.reserve(n);
    for (size_t i = 0; i < n; ++i) text.push_back(static_cast<char>(buf[i] & 0xFF));
    return text;
}

// A length of 0 stands for the whole text, as the control takes it.
size_t lengthToSend(const std::string& text, int32_t len) {
    if (len <= 0) return text.size();
    return std::min(text.size(), static_cast<size_t>(len));
}

}  // namespace

bool classComm::socketBox(const std::string& text, MsgIcon icon, const std::string& title) {
    QPointer<classComm> self(this);
    MsgBox(text, MsgButtons::Ok, icon, title);
    return !self.isNull();
}

bool classComm::addToList(List list, CommCallbacks* frm) {
    pruneDead(list);
    auto& l = lists_[list];
    if (frm && std::none_of(l.begin(), l.end(), [frm](const Entry& e) { return e.callbacks == frm; })) {
        Entry e;
        e.callbacks = frm;
        if (auto* object = dynamic_cast<QObject*>(frm)) {
            e.guard = object;
            e.guarded = true;
        }
        l.push_back(e);
    }
    return !l.empty();
}

bool classComm::removeFromList(List list, CommCallbacks* frm) {
    auto& l = lists_[list];
    const auto it = std::find_if(l.begin(), l.end(), [frm](const Entry& e) { return e.callbacks == frm; });
    const bool found = it != l.end();
    if (found) l.erase(it);
    pruneDead(list);
    return found;
}

void classComm::closeDatagram(platform::Socket* ctrl) {
    if (!ctrl) return;
    ctrl->abort();
    ctrl->release();
    ctrl->disconnect();
}

bool classComm::relistenDatagram(platform::Socket* ctrl, bool& openFlag) {
    const int result = ctrl ? ctrl->openDatagram() : -1;
    if (result == 0) {
        openFlag = true;
        return true;
    }
    openFlag = false;
    const std::string detail = ctrl ? ctrl->lastError() : std::string();
    return socketBox(std::string(kCouldNotListen) + "\r\n" + detail, MsgIcon::Exclamation, kSocketError);
}

// ---- the TCP channel --------------------------------------------------------------------------

void classComm::InitTcpCtrl(platform::Socket* newTcpCtrl) {
    if (tcpCtrl_ && tcpCtrl_ != newTcpCtrl) unbindSocket(tcpCtrl_);
    tcpCtrl_ = newTcpCtrl;
    if (tcpCtrl_) {
        tcpCtrl_->setAddressFamily(platform::kAddressFamilyInet);
        tcpCtrl_->setProtocol(platform::kProtocolDefault);
        tcpCtrl_->setSocketType(platform::kSocketTypeStream);
        tcpCtrl_->onAccept = [this](int id, const std::string& peer) { tcpAccept(id, peer); };
        tcpCtrl_->onConnect = [this] { tcpConnectEvent(); };
        tcpCtrl_->onClose = [this] { tcpCloseEvent(); };
        tcpCtrl_->onError = [this](int code, const std::string& text) { tcpErrorEvent(code, text); };
        tcpCtrl_->onRead = [this] { tcpReadEvent(); };
        tcpCtrl_->onWrite = [this] { tcpWriteEvent(); };
    }
    tcpRemoteHost = "127.0.0.1";
    tcpRemotePort = 23;
    tcpLocalPort = 23;
}

void classComm::SetupTcpConnection(bool makingConnection) {
    SetTcpHostName(workingTcpRemoteHost_);
    if (makingConnection) {
        SetTcpRemotePort(workingTcpRemotePort_);
        if (tcpCtrl_) tcpCtrl_->setLocalPort(0);
    } else {
        if (tcpCtrl_) tcpCtrl_->setRemotePort(0);
        SetTcpLocalPort(workingTcpLocalPort_);
    }
}

bool classComm::MakeTcpConnection(bool tmpBlocking) {
    SetupTcpConnection(true);
    int result = -1;
    if (tcpCtrl_) {
        tcpCtrl_->setBlocking(tmpBlocking);
        result = tcpCtrl_->connect();
        if (tmpBlocking) tcpCtrl_->setBlocking(false);
    }
    tcpListening_ = false;
    tcpConnected_ = true;
    tcpWasConnected_ = true;
    return result == 0;
}

void classComm::resetTcpSocket() {
    if (!tcpCtrl_) return;
    tcpCtrl_->abort();
    tcpCtrl_->release();
    tcpCtrl_->disconnect();
}

bool classComm::sameTcpTarget(const std::string& host, int32_t remotePort, int32_t localPort) const {
    if (workingTcpUseNvxPort_)
        return host == workingTcpRemoteHost_ && workingTcpRemotePort_ == kNvxCommandPort &&
               localPort == workingTcpLocalPort_;
    return host == workingTcpRemoteHost_ && remotePort == workingTcpRemotePort_ &&
           localPort == workingTcpLocalPort_;
}

bool classComm::OpenTcp(const std::string& tmpRemoteHost, int32_t tmpRemotePort, int32_t tmpLocalPort,
                        bool showErrors) {
    QPointer<classComm> self(this);
    bool failed = tcpCtrl_ == nullptr;
    bool reset = tcpConnected_;
    if (!sameTcpTarget(tmpRemoteHost, tmpRemotePort, tmpLocalPort)) {
        tcpListening_ = false;
        reset = true;
    }
    if (reset) {
        resetTcpSocket();
        tcpListening_ = false;
        tcpConnected_ = false;
    }
    if (!tcpListening_ && !failed) {
        SetTcpHostName(tmpRemoteHost);
        SetTcpRemotePort(tmpRemotePort);
        SetTcpLocalPort(tmpLocalPort);
        formSocketDialog::Show(formSocketDialog::kSocketTcp, false, portID_, false,
                               formSocketDialog::ConnectText(workingTcpRemoteHost_, workingTcpRemotePort_),
                               this);
        if (!self) return false;
        failed = tcpCtrl_ == nullptr || tcpCtrl_->listen() != 0;
        tcpListening_ = true;
    }
    if (failed) {
        resetTcpSocket();
        if (showErrors && !socketBox(kUnableToConnect, MsgIcon::None, kSocketError)) return false;
        tcpListening_ = false;
    }
    return tcpListening_;
}

bool classComm::ConnectTcp(const std::string& tmpRemoteHost, int32_t tmpRemotePort, int32_t tmpLocalPort,
                           bool tmpBlocking, bool showErrors) {
    QPointer<classComm> self(this);
    bool failed = tcpCtrl_ == nullptr;
    bool reset = tcpListening_;
    if (!sameTcpTarget(tmpRemoteHost, tmpRemotePort, tmpLocalPort)) {
        tcpConnected_ = false;
        tcpWasConnected_ = false;
        reset = true;
    }
    if (reset) {
        resetTcpSocket();
        tcpListening_ = false;
        tcpConnected_ = false;
    }
    if (!tcpConnected_ && !failed) {
        SetTcpHostName(tmpRemoteHost);
        SetTcpRemotePort(tmpRemotePort);
        SetTcpLocalPort(tmpLocalPort);
        formSocketDialog::Show(formSocketDialog::kSocketTcp, tmpBlocking, portID_, true,
                               formSocketDialog::ConnectText(workingTcpRemoteHost_, workingTcpRemotePort_),
                               this);
        if (!self) return false;
    }
    if (failed || !GetTcpConnected()) {
        resetTcpSocket();
        if (showErrors && !socketBox(kUnableToConnect, MsgIcon::None, kSocketError)) return false;
        tcpConnected_ = false;
    }
    return tcpConnected_;
}

void classComm::DisconnectTcp() {
    if (!tcpConnected_) return;
    if (tcpCtrl_) tcpCtrl_->disconnect();
    tcpConnected_ = false;
}

bool classComm::GetTcpConnected() const {
    return tcpCtrl_ && tcpCtrl_->isConnected() && tcpConnected_;
}

std::string classComm::GetTcpLocalName() const {
    return tcpCtrl_ ? tcpCtrl_->localName() : std::string();
}
std::string classComm::GetTcpLocalAddr() const {
    return tcpCtrl_ ? tcpCtrl_->localAddress() : std::string();
}
int32_t classComm::GetTcpLocalPort() const {
    return tcpCtrl_ ? platform::FromControlPort(tcpCtrl_->localPort()) : 0;
}
int32_t classComm::GetTcpRemotePort() const {
    return tcpCtrl_ ? platform::FromControlPort(tcpCtrl_->remotePort()) : 0;
}
int32_t classComm::GetTcpPeerPort() const {
    return tcpCtrl_ ? platform::FromControlPort(tcpCtrl_->peerPort()) : 0;
}
std::string classComm::GetTcpPeerName() const {
    return tcpCtrl_ ? tcpCtrl_->peerName() : std::string();
}
std::string classComm::GetTcpPeerAddr() const {
    return tcpCtrl_ ? tcpCtrl_->peerAddress() : std::string();
}
std::string classComm::GetTcpHostName() const {
    return tcpCtrl_ ? tcpCtrl_->hostName() : std::string();
}
std::string classComm::GetTcpHostAddr() const {
    return tcpCtrl_ ? tcpCtrl_->hostAddress() : std::string();
}

void classComm::SetTcpHostName(const std::string& tmpHost) {
    workingTcpRemoteHost_ = tmpHost;
    if (tcpCtrl_ && tcpCtrl_->hostName() != tmpHost) tcpCtrl_->setHostName(tmpHost);
}
void classComm::SetTcpHostAddr(const std::string& tmpHost) {
    workingTcpRemoteHost_ = tmpHost;
    if (tcpCtrl_ && tcpCtrl_->hostAddress() != tmpHost) tcpCtrl_->setHostAddress(tmpHost);
}
void classComm::SetTcpRemotePort(int32_t tmpPort) {
    workingTcpRemotePort_ = tmpPort;
    if (tcpCtrl_) tcpCtrl_->setRemotePort(platform::ToControlPort(tmpPort));
}
void classComm::SetTcpLocalPort(int32_t tmpPort) {
    workingTcpLocalPort_ = tmpPort;
    if (tcpCtrl_) tcpCtrl_->setLocalPort(platform::ToControlPort(tmpPort));
}

void classComm::ResetTcpWorkingHostAndPorts() {
    SetTcpHostName(tcpRemoteHost);
    SetTcpRemotePort(workingTcpUseNvxPort_ ? kNvxCommandPort : tcpRemotePort);
    SetTcpLocalPort(tcpLocalPort);
}

void classComm::overrideTcp(bool nvx, const std::string& host, int32_t remotePort, int32_t localPort,
                            bool newFlag) {
    const bool wasOpen = GetCommPortOpen();
    bool& working = nvx ? workingTcpUseNvxPort_ : workingTcpUseIpPort_;
    if (!newFlag && !working) return;
    if (newFlag == working && host == workingTcpRemoteHost_ && remotePort == workingTcpRemotePort_ &&
        localPort == workingTcpLocalPort_ && wasOpen)
        return;
    SetTcpHostName(host);
    SetTcpRemotePort(remotePort);
    SetTcpLocalPort(localPort);
    if (wasOpen) CloseCommPort();
    working = newFlag;
    OpenCommPort(false);
}

void classComm::OverrideTcpUseIpPort(const std::string& newRemoteHost, int32_t newRemotePort,
                                     int32_t newLocalPort, bool newTcpUseIpPort, bool) {
    overrideTcp(false, newRemoteHost, newRemotePort, newLocalPort, newTcpUseIpPort);
}

void classComm::OverrideTcpUseNvxPort(const std::string& newRemoteHost, int32_t newRemotePort,
                                      int32_t newLocalPort, bool newTcpUseNvxPort, bool) {
    overrideTcp(true, newRemoteHost, newRemotePort, newLocalPort, newTcpUseNvxPort);
}

void classComm::restoreTcp(bool nvx) {
    const bool wasOpen = GetCommPortOpen();
    bool& working = nvx ? workingTcpUseNvxPort_ : workingTcpUseIpPort_;
    const bool configured = nvx ? tcpUseNvxPort : tcpUseIpPort;
    if (!configured && !working) return;
    // Leaving NVX mode goes back to the configured remote port; only NVX mode itself uses 6666.
    const int32_t remotePort = nvx ? (configured ? kNvxCommandPort : tcpRemotePort) : tcpRemotePort;
    if (workingTcpRemoteHost_ == tcpRemoteHost && configured == working &&
        workingTcpRemotePort_ == remotePort && workingTcpLocalPort_ == tcpLocalPort)
        return;
    if (nvx) {
        SetTcpHostName(tcpRemoteHost);
        SetTcpRemotePort(remotePort);
        SetTcpLocalPort(tcpLocalPort);
    } else {
        ResetTcpWorkingHostAndPorts();
    }
    if (wasOpen) CloseCommPort();
    working = configured;
    if (wasOpen) OpenCommPort(true);
}

void classComm::RestoreTcpUseIpPort() {
    restoreTcp(false);
}
void classComm::RestoreTcpUseNvxPort() {
    restoreTcp(true);
}

bool classComm::RegisterForTcpData(CommCallbacks* frm, bool tmpClosePort1st, bool tmpMakeConnection) {
    QPointer<classComm> self(this);
    if (tmpClosePort1st) DisconnectTcp();
    if (tmpMakeConnection && !tcpConnected_) {
        OpenTcp(tcpRemoteHost, tcpRemotePort, tcpLocalPort, true);
        if (!self) return false;
    }
    return addToList(TcpData, frm);
}

bool classComm::RegisterForTcpConnect(CommCallbacks* frm, bool tmpClosePort1st, bool tmpMakeConnection) {
    QPointer<classComm> self(this);
    if (tmpClosePort1st) DisconnectTcp();
    if (tmpMakeConnection && !tcpConnected_) {
        OpenTcp(tcpRemoteHost, tcpRemotePort, tcpLocalPort, true);
        if (!self) return false;
    }
    return addToList(TcpConnectList, frm);
}

bool classComm::DeRegisterForTcpData(CommCallbacks* frm, bool disconnectTcpIfZeroRegistered) {
    const bool found = removeFromList(TcpData, frm);
    if (disconnectTcpIfZeroRegistered && !anyAlive(TcpData) && !anyAlive(TcpConnectList)) DisconnectTcp();
    return found;
}

bool classComm::DeRegisterForTcpConnect(CommCallbacks* frm, bool disconnectTcpIfZeroRegistered) {
    const bool found = removeFromList(TcpConnectList, frm);
    if (disconnectTcpIfZeroRegistered && !anyAlive(TcpData) && !anyAlive(TcpConnectList)) DisconnectTcp();
    return found;
}

void classComm::DeRegisterForAllTcp(CommCallbacks* frm, bool disconnectTcpIfZeroRegistered) {
    DeRegisterForTcpData(frm, disconnectTcpIfZeroRegistered);
    DeRegisterForTcpConnect(frm, disconnectTcpIfZeroRegistered);
}

int32_t classComm::SendStrTcp(std::string& tmpStr, int32_t tmpLen) {
    QPointer<classComm> self(this);
    if (workingTcpUseIpPort_ || workingTcpUseNvxPort_ || anyAlive(TcpData) || anyAlive(TcpConnectList)) {
        if (!GetTcpConnected()) {
            ConnectTcp(workingTcpRemoteHost_, workingTcpRemotePort_, workingTcpLocalPort_, true, false);
            if (!self || !GetTcpConnected()) return 0;
        }
    }
    if (tmpStr.empty()) tmpStr = "\r";
    if (!GetTcpConnected()) return 0;
    const size_t wanted = lengthToSend(tmpStr, tmpLen);
    size_t sent = 0;
    // The socket may take a long text in parts; the rest follows until it takes no more.
    while (sent < wanted) {
        const int n = tcpCtrl_->write(std::string_view(tmpStr).substr(sent, wanted - sent));
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    addCounter(txBytes_, static_cast<uint32_t>(sent));
    return static_cast<int32_t>(sent);
}

int32_t classComm::SendBufTcp(const std::vector<int16_t>& tmpBuf, int32_t tmpLen) {
    std::string text = textOf(tmpBuf, tmpLen);
    return SendStrTcp(text, static_cast<int32_t>(text.size()));
}

bool classComm::peerIsTcpHost(const std::string& peerAddress) const {
    if (platform::SameHostAddress(peerAddress, workingTcpRemoteHost_)) return true;
    return tcpCtrl_ && !platform::IsHostAddress(workingTcpRemoteHost_) &&
           platform::SameHostAddress(peerAddress, tcpCtrl_->hostAddress());
}

void classComm::tcpAccept(int id, const std::string& peerAddress) {
    if (!tcpCtrl_) return;
    // A listening modem channel takes its modem, not whoever reaches the port first.
    if (tcpListening_ && peerIsTcpHost(peerAddress))
        tcpCtrl_->accept(id);
    else
        tcpCtrl_->refuse(id);
}

void classComm::tcpConnectEvent() {
    tcpListening_ = false;
    tcpConnected_ = true;
    tcpWasConnected_ = true;
    dispatch(TcpConnectList, [](CommCallbacks& w) { w.TcpConnect(true); });
}

void classComm::tcpCloseEvent() {
    QPointer<classComm> self(this);
    if (tcpCtrl_) tcpCtrl_->disconnect();
    dispatch(TcpConnectList, [](CommCallbacks& w) { w.TcpConnect(false); });
    if (!self) return;
    tcpConnected_ = false;
}

void classComm::tcpErrorEvent(int errCode, std::string errStr) {
    if (!socketBox(std::to_string(errCode) + " - " + errStr, MsgIcon::Exclamation, kAppTitle)) return;
    QPointer<classComm> self(this);
    dispatch(TcpData, [&](CommCallbacks& w) { w.TcpLastError(errCode, errStr); });
    if (!self) return;
    // The socket stays closed: listening again on whatever target it held would take connections
    // nobody asked for. The next open or send sets it up afresh.
    tcpConnected_ = false;
    tcpListening_ = false;
    resetTcpSocket();
}

void classComm::tcpReadEvent() {
    if (!tcpCtrl_) return;
    QPointer<classComm> self(this);
    std::string rxStr = tcpCtrl_->read(kSocketReadMax);
    addCounter(rxBytes_, static_cast<uint32_t>(rxStr.size()));
    if (workingTcpUseIpPort_ || workingTcpUseNvxPort_) {
        ProcessRx(rxStr);
        if (!self) return;
    }
    dispatch(TcpData, [&](CommCallbacks& w) {
        const std::string peer = tcpCtrl_ ? tcpCtrl_->peerAddress() : std::string();
        const int peerPort = tcpCtrl_ ? tcpCtrl_->peerPort() : 0;
        w.RxTcpData(rxStr, peer, peerPort);
    });
}

void classComm::tcpWriteEvent() {
    if ((workingTcpUseIpPort_ || workingTcpUseNvxPort_) && txCompletePending_) {
        txCompletePending_ = false;
        ProcessTxComplete();
    }
}

// ---- the UDP channel --------------------------------------------------------------------------

void classComm::InitUdpCtrl(platform::Socket* newUdpCtrl) {
    if (udpCtrl_ && udpCtrl_ != newUdpCtrl) unbindSocket(udpCtrl_);
    udpCtrl_ = newUdpCtrl;
    if (udpCtrl_) {
        udpCtrl_->setAddressFamily(platform::kAddressFamilyInet);
        udpCtrl_->setProtocol(platform::kProtocolDefault);
        udpCtrl_->setSocketType(platform::kSocketTypeDatagram);
        udpCtrl_->onAccept = [this](int id, const std::string&) {
            if (udpCtrl_) udpCtrl_->refuse(id);
        };
        udpCtrl_->onError = [this](int code, const std::string& text) { udpErrorEvent(code, text); };
        udpCtrl_->onRead = [this] { udpReadEvent(); };
        udpCtrl_->onClose = [this] {
            if (udpCtrl_) udpCtrl_->disconnect();
            udpOpened_ = false;
        };
    }
    udpRemoteHost = "127.0.0.1";
    udpRemotePort = 23;
    udpLocalPort = 23;
}

void classComm::SetupUdpConnection() {
    SetUdpHostName(workingUdpRemoteHost_);
    SetUdpRemotePort(workingUdpRemotePort_);
    SetUdpLocalPort(workingUdpLocalPort_);
}

bool classComm::OpenUdp(const std::string& tmpRemoteHost, int32_t tmpRemotePort, int32_t tmpLocalPort) {
    QPointer<classComm> self(this);
    closeDatagram(udpCtrl_);
    SetUdpLocalPort(tmpLocalPort);
    SetUdpHostName(tmpRemoteHost);
    SetUdpRemotePort(tmpRemotePort);
    bool failed = udpCtrl_ == nullptr;
    if (!failed) {
        formSocketDialog::Show(formSocketDialog::kSocketUdp, false, portID_, false,
                               formSocketDialog::ConnectText(workingUdpRemoteHost_, workingUdpRemotePort_),
                               this);
        if (!self) return false;
        failed = udpCtrl_ == nullptr || udpCtrl_->openDatagram() != 0;
    }
    if (failed) {
        closeDatagram(udpCtrl_);
        udpOpened_ = false;
        if (!socketBox(kUnableToConnect, MsgIcon::None, kSocketError)) return false;
        udpOpened_ = false;
    } else {
        udpOpened_ = true;
    }
    return udpOpened_;
}

void classComm::CloseUdp() {
    closeDatagram(udpCtrl_);
    udpOpened_ = false;
}

std::string classComm::GetUdpLocalName() const {
    return udpCtrl_ ? udpCtrl_->localName() : std::string();
}
std::string classComm::GetUdpLocalAddr() const {
    return udpCtrl_ ? udpCtrl_->localAddress() : std::string();
}
int32_t classComm::GetUdpLocalPort() const {
    return udpCtrl_ ? platform::FromControlPort(udpCtrl_->localPort()) : 0;
}
int32_t classComm::GetUdpPeerPort() const {
    return udpCtrl_ ? platform::FromControlPort(udpCtrl_->peerPort()) : 0;
}
std::string classComm::GetUdpPeerName() const {
    return udpCtrl_ ? udpCtrl_->peerName() : std::string();
}
std::string classComm::GetUdpPeerAddr() const {
    return udpCtrl_ ? udpCtrl_->peerAddress() : std::string();
}
std::string classComm::GetUdpHostName() const {
    return udpCtrl_ ? udpCtrl_->hostName() : std::string();
}
std::string classComm::GetUdpHostAddr() const {
    return udpCtrl_ ? udpCtrl_->hostAddress() : std::string();
}
int32_t classComm::GetUdpRemotePort() const {
    return udpCtrl_ ? platform::FromControlPort(udpCtrl_->remotePort()) : 0;
}

void classComm::SetUdpLocalPort(int32_t tmpPort) {
    workingUdpLocalPort_ = tmpPort;
    if (udpCtrl_) udpCtrl_->setLocalPort(platform::ToControlPort(tmpPort));
}
void classComm::SetUdpHostName(const std::string& tmpHost) {
    workingUdpRemoteHost_ = tmpHost;
    if (udpCtrl_ && udpCtrl_->hostName() != tmpHost) udpCtrl_->setHostName(tmpHost);
}
void classComm::SetUdpHostAddr(const std::string& tmpHost) {
    workingUdpRemoteHost_ = tmpHost;
    if (udpCtrl_ && udpCtrl_->hostAddress() != tmpHost) udpCtrl_->setHostAddress(tmpHost);
}
void classComm::SetUdpRemotePort(int32_t tmpPort) {
    workingUdpRemotePort_ = tmpPort;
    if (udpCtrl_) udpCtrl_->setRemotePort(platform::ToControlPort(tmpPort));
}

void classComm::ResetUdpWorkingHostAndPorts() {
    SetUdpHostName(udpRemoteHost);
    SetUdpRemotePort(udpRemotePort);
    SetUdpLocalPort(udpLocalPort);
}

void classComm::OverrideUdpUseIpPort(const std::string& newRemoteHost, int32_t newRemotePort,
                                     int32_t newLocalPort, bool newUdpUseIpPort, bool) {
    QPointer<classComm> self(this);
    const bool wasOpen = GetCommPortOpen();
    if (!newUdpUseIpPort && !workingUdpUseIpPort_) return;
    if (newUdpUseIpPort == workingUdpUseIpPort_ && newRemoteHost == workingUdpRemoteHost_ &&
        newRemotePort == workingUdpRemotePort_ && newLocalPort == workingUdpLocalPort_ && wasOpen)
        return;
    SetUdpHostName(newRemoteHost);
    SetUdpRemotePort(newRemotePort);
    SetUdpLocalPort(newLocalPort);
    if (wasOpen) CloseCommPort();
    workingUdpUseIpPort_ = newUdpUseIpPort;
    OpenCommPort(true);
    if (!self) return;
    OpenUdp(newRemoteHost, newRemotePort, newLocalPort);
}

void classComm::RestoreUdpUseIpPort() {
    const bool wasOpen = GetCommPortOpen();
    if (!udpUseIpPort && !workingUdpUseIpPort_) return;
    if (workingUdpRemoteHost_ == udpRemoteHost && udpUseIpPort == workingUdpUseIpPort_ &&
        udpRemotePort == workingUdpRemotePort_ && udpLocalPort == workingUdpLocalPort_)
        return;
    ResetUdpWorkingHostAndPorts();
    if (wasOpen) CloseCommPort();
    workingUdpUseIpPort_ = udpUseIpPort;
    if (wasOpen) OpenCommPort(true);
}

bool classComm::RegisterForUdpData(CommCallbacks* frm, bool tmpClosePort1st, bool tmpMakeConnection) {
    QPointer<classComm> self(this);
    if (tmpClosePort1st) CloseUdp();
    if (tmpMakeConnection && !udpOpened_) {
        OpenUdp(udpRemoteHost, udpRemotePort, udpLocalPort);
        if (!self) return false;
    }
    return addToList(UdpData, frm);
}

bool classComm::DeRegisterForUdpData(CommCallbacks* frm, bool disconnectTcpIfZeroRegistered) {
    const bool found = removeFromList(UdpData, frm);
    if (!anyAlive(UdpData) && disconnectTcpIfZeroRegistered) CloseUdp();
    return found;
}

void classComm::DeRegisterForAllUdp(CommCallbacks* frm, bool disconnectTcpIfZeroRegistered) {
    DeRegisterForUdpData(frm, disconnectTcpIfZeroRegistered);
}

void classComm::SendStrUdp(const std::string& tmpStr, int32_t tmpLen) {
    if (!GetUdpOpened() || !udpCtrl_) return;
    if (udpCtrl_->hostName() != workingUdpRemoteHost_) udpCtrl_->setHostName(workingUdpRemoteHost_);
    udpCtrl_->setRemotePort(platform::ToControlPort(workingUdpRemotePort_));
    udpCtrl_->setLocalPort(platform::ToControlPort(workingUdpLocalPort_));
    if (tmpLen < 0 || tmpLen > kMaxDatagramLength) return;
    udpCtrl_->write(std::string_view(tmpStr).substr(0, lengthToSend(tmpStr, tmpLen)));
}

void classComm::SendBufUdp(const std::vector<int16_t>& tmpBuf, int32_t tmpLen) {
    SendStrUdp(textOf(tmpBuf, tmpLen), tmpLen);
}

void classComm::udpReadEvent() {
    if (!udpCtrl_) return;
    std::string rxStr = udpCtrl_->read(kSocketReadMax);
    dispatch(UdpData, [&](CommCallbacks& w) {
        const std::string peer = udpCtrl_ ? udpCtrl_->peerAddress() : std::string();
        const int peerPort = udpCtrl_ ? udpCtrl_->peerPort() : 0;
        w.RxUdpData(rxStr, peer, peerPort);
    });
}

void classComm::udpErrorEvent(int errCode, std::string errStr) {
    if (!socketBox(std::to_string(errCode) + " - " + errStr, MsgIcon::Exclamation, kAppTitle)) return;
    QPointer<classComm> self(this);
    dispatch(UdpData, [&](CommCallbacks& w) { w.UdpLastError(errCode, errStr); });
    if (!self) return;
    udpOpened_ = false;
    relistenDatagram(udpCtrl_, udpOpened_);
}

// ---- the ICMP channel -------------------------------------------------------------------------

void classComm::InitIcmpCtrl(platform::Socket* newIcmpCtrl) {
    if (icmpCtrl_ && icmpCtrl_ != newIcmpCtrl) unbindSocket(icmpCtrl_);
    icmpCtrl_ = newIcmpCtrl;
    if (icmpCtrl_) {
        icmpCtrl_->setAddressFamily(platform::kAddressFamilyInet);
        icmpCtrl_->setProtocol(platform::kProtocolIcmp);
        icmpCtrl_->setSocketType(platform::kSocketTypeRaw);
        icmpCtrl_->onAccept = [this](int id, const std::string&) {
            if (icmpCtrl_) icmpCtrl_->refuse(id);
        };
        icmpCtrl_->onError = [this](int code, const std::string& text) { icmpErrorEvent(code, text); };
        icmpCtrl_->onRead = [this] { icmpReadEvent(); };
        icmpCtrl_->onClose = [this] {
            if (icmpCtrl_) icmpCtrl_->disconnect();
            icmpIsOpen = false;
        };
    }
    icmpRemoteHost = "127.0.0.1";
    icmpRemotePort = 0;
    icmpLocalPort = 0;
}

void classComm::SetupIcmpConnection() {
    SetIcmpHostName(workingIcmpRemoteHost_);
    SetIcmpRemotePort(workingIcmpRemotePort_);
    SetIcmpLocalPort(workingIcmpLocalPort_);
}

bool classComm::OpenIcmp(bool useWorking) {
    QPointer<classComm> self(this);
    bool failed = icmpCtrl_ == nullptr;
    if (!icmpIsOpen && !failed) {
        if (!useWorking) {
            workingIcmpRemoteHost_ = icmpRemoteHost;
            workingIcmpRemotePort_ = icmpRemotePort;
            workingIcmpLocalPort_ = icmpLocalPort;
        }
        formSocketDialog::Show(formSocketDialog::kSocketIcmp, false, portID_, false,
                               formSocketDialog::ConnectText(workingIcmpRemoteHost_, workingIcmpRemotePort_),
                               this);
        if (!self) return false;
        failed = icmpCtrl_ == nullptr || icmpCtrl_->openDatagram() != 0;
    }
    if (failed) {
        closeDatagram(icmpCtrl_);
        icmpWasOpen = false;
        icmpIsOpen = false;
        if (!socketBox(kUnableToConnect, MsgIcon::None, kSocketError)) return false;
    } else {
        icmpWasOpen = true;
        icmpIsOpen = true;
    }
    return icmpIsOpen;
}

void classComm::CloseIcmp() {
    closeDatagram(icmpCtrl_);
    icmpIsOpen = false;
}

std::string classComm::GetIcmpLocalName() const {
    return icmpCtrl_ ? icmpCtrl_->localName() : std::string();
}
std::string classComm::GetIcmpLocalAddr() const {
    return icmpCtrl_ ? icmpCtrl_->localAddress() : std::string();
}
int32_t classComm::GetIcmpLocalPort() const {
    return icmpCtrl_ ? platform::FromControlPort(icmpCtrl_->localPort()) : 0;
}
std::string classComm::GetIcmpPeerName() const {
    return icmpCtrl_ ? icmpCtrl_->peerName() : std::string();
}
std::string classComm::GetIcmpPeerAddr() const {
    return icmpCtrl_ ? icmpCtrl_->peerAddress() : std::string();
}
int32_t classComm::GetIcmpPeerPort() const {
    return icmpCtrl_ ? platform::FromControlPort(icmpCtrl_->peerPort()) : 0;
}
std::string classComm::GetIcmpHostName() const {
    return icmpCtrl_ ? icmpCtrl_->hostName() : std::string();
}
std::string classComm::GetIcmpHostAddr() const {
    return icmpCtrl_ ? icmpCtrl_->hostAddress() : std::string();
}
int32_t classComm::GetIcmpRemotePort() const {
    return icmpCtrl_ ? platform::FromControlPort(icmpCtrl_->remotePort()) : 0;
}

void classComm::SetIcmpLocalPort(int32_t tmpPort) {
    workingIcmpLocalPort_ = tmpPort;
    if (icmpCtrl_) icmpCtrl_->setLocalPort(platform::ToControlPort(tmpPort));
}
void classComm::SetIcmpHostName(const std::string& tmpHost) {
    workingIcmpRemoteHost_ = tmpHost;
    if (icmpCtrl_ && icmpCtrl_->hostName() != tmpHost) icmpCtrl_->setHostName(tmpHost);
}
void classComm::SetIcmpHostAddr(const std::string& tmpHost) {
    workingIcmpRemoteHost_ = tmpHost;
    if (icmpCtrl_ && icmpCtrl_->hostAddress() != tmpHost) icmpCtrl_->setHostAddress(tmpHost);
}
void classComm::SetIcmpRemotePort(int32_t tmpPort) {
    workingIcmpRemotePort_ = tmpPort;
    if (icmpCtrl_) icmpCtrl_->setRemotePort(platform::ToControlPort(tmpPort));
}

bool classComm::RegisterForIcmpData(CommCallbacks* frm, bool tmpClosePort1st, bool tmpMakeConnection) {
    QPointer<classComm> self(this);
    if (tmpClosePort1st) CloseIcmp();
    if (tmpMakeConnection && !icmpIsOpen) {
        OpenIcmp(false);
        if (!self) return false;
    }
    return addToList(IcmpData, frm);
}

bool classComm::DeRegisterForIcmpData(CommCallbacks* frm, bool disconnectTcpIfZeroRegistered) {
    const bool found = removeFromList(IcmpData, frm);
    if (!anyAlive(IcmpData) && disconnectTcpIfZeroRegistered) CloseIcmp();
    return found;
}

void classComm::DeRegisterForAllIcmp(CommCallbacks* frm, bool disconnectTcpIfZeroRegistered) {
    DeRegisterForIcmpData(frm, disconnectTcpIfZeroRegistered);
}

void classComm::SendStrIcmp(const std::string& tmpStr, int32_t tmpLen) {
    if (!icmpCtrl_ || tmpLen < 0 || tmpLen > kMaxDatagramLength) return;
    icmpCtrl_->write(std::string_view(tmpStr).substr(0, lengthToSend(tmpStr, tmpLen)));
}

void classComm::SendBufIcmp(const std::vector<int16_t>& tmpBuf, int32_t tmpLen) {
    SendStrIcmp(textOf(tmpBuf, tmpLen), tmpLen);
}

void classComm::icmpReadEvent() {
    if (!icmpCtrl_) return;
    std::string rxStr = icmpCtrl_->read(kSocketReadMax);
    dispatch(IcmpData, [&](CommCallbacks& w) {
        const std::string peer = icmpCtrl_ ? icmpCtrl_->peerAddress() : std::string();
        const int peerPort = icmpCtrl_ ? icmpCtrl_->peerPort() : 0;
        w.RxIcmpData(rxStr, peer, peerPort);
    });
}

void classComm::icmpErrorEvent(int errCode, std::string errStr) {
    if (!socketBox(std::to_string(errCode) + " - " + errStr, MsgIcon::Exclamation, kAppTitle)) return;
    QPointer<classComm> self(this);
    dispatch(IcmpData, [&](CommCallbacks& w) { w.IcmpLastError(errCode, errStr); });
    if (!self) return;
    icmpIsOpen = false;
    relistenDatagram(icmpCtrl_, icmpIsOpen);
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
