#include "link/classcomm.h"

#include <QEventLoop>
#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/inifile.h"
#include "core/modes.h"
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
}

void classComm::resetPortState() {
    clearTxQueue();
    for (auto& l : lists_) l.clear();
    ClearCommStats();
    if (GetCommPortOpen()) CloseCommPort();
    comPortOpen = false;
    tcpConnected_ = false;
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
        DisconnectTcp();
    }
    switch (transport()) {
        case Transport::Tcp:
            ConnectTcp(workingTcpRemoteHost_, workingTcpRemotePort_, workingTcpLocalPort_, true, false);
            comPortOpen = GetTcpConnected();
            return true;
        case Transport::Udp:
            OpenUdp(udpRemoteHost, udpRemotePort, udpLocalPort);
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
        case Transport::Tcp:
            SendStrTcp(t, n);
            if (anyAlive(TxCompleteList)) txCompletePending_ = true;
            return n;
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

// ---- IP transports: the TCP, UDP and ICMP channels fill these in ------------------------------

bool classComm::ConnectTcp(const std::string&, int32_t, int32_t, bool, bool) {
    tcpConnected_ = false;
    return false;
}
void classComm::DisconnectTcp() {
    tcpConnected_ = false;
}
bool classComm::OpenUdp(const std::string&, int32_t, int32_t) {
    udpOpened_ = false;
    return false;
}
void classComm::CloseUdp() {
    udpOpened_ = false;
}
void classComm::SendStrTcp(const std::string& text, int32_t length) {
    (void)text;
    addCounter(txBytes_, static_cast<uint32_t>(std::max(length, 0)));
}
void classComm::SendStrUdp(const std::string&, int32_t) {}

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
