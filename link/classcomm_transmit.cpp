#include "link/classcomm.h"

#include <QEventLoop>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <utility>

#include <QApplication>
#include <QMainWindow>

#include "link/classcomm_internal.h"
#include "link/commandsenders.h"
#include "link/opcodemessages.h"
#include "link/portswap.h"
#include "link/requestengine.h"
#include "platform/clock.h"
#include "platform/zmodem.h"

namespace tgx {

using namespace detail;

namespace {

constexpr int kOutputBufferSize = 16384;

}  // namespace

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

int32_t classComm::SendString(const std::string& text, PortTxMode txMode) {
    if (actorRefused(LineAct::Send) || sessionRefused()) return 0;
    if (!onSerial()) return transmitNow(text);
    if (bootLoaderHeld_) return 0;
    if (!GetCommPortOpen()) {
        ++sendFailures_;
        // A device that went away was reported once; what the windows go on sending is dropped. A
        // person's Send is answered each time, once: what runs under its box is no longer theirs.
        if (!deviceLost_ || takePersonAsk())
            reportError("Com Port " + std::to_string(portNumber) + " Not Open!!");
        return 0;
    }
    if (text.empty()) return 0;
    if (!workingIgnoreDCD_ && dcdState_) {
        dcdWaitTicks_ = ticksFor(dcdTimeoutTime);
        appendTxQueue(text);
        pendingTxMode_ = txMode;
        return 0;
    }
    if (!IsKeyedTxMode(txMode)) return transmitNow(text);
    if (!rtsState_ && ctsState_) {
        ctsOffWaitTicks_ = ticksFor(ctsTimeoutTime);
        appendTxQueue(text);
        return 0;
    }
    return keyRtsAndSend(text);
}

classComm::UserSend::UserSend(classComm& port)
    : port_(&port), levelBefore_(port.personAskLevel_), level_(QThread::currentThread()->loopLevel()) {
    port.personAskLevel_ = level_;
}

classComm::UserSend::~UserSend() {
    if (!port_) return;
    // A press told inside a press of the same turn (a key's take of the line within its window's
    // press) was the outer one's word too.
    const bool told = port_->personAskLevel_ < 0 && levelBefore_ == level_;
    port_->personAskLevel_ = told ? -1 : levelBefore_;
}

bool classComm::PersonAsking() const {
    return personAskLevel_ >= 0 && personAskLevel_ == QThread::currentThread()->loopLevel();
}

bool classComm::takePersonAsk() {
    if (!PersonAsking()) return false;
    personAskLevel_ = -1;
    return true;
}

int32_t classComm::SendBuffer(ConstByteSpan buf, int32_t length, PortTxMode txMode) {
    std::string text;
    const auto n = std::min<size_t>(buf.size(), static_cast<size_t>(std::max(length, 0)));
    text.reserve(n);
    for (size_t i = 0; i < n; ++i) text.push_back(static_cast<char>(buf[i] & 0xFF));
    return SendString(text, txMode);
}

void classComm::SendCharacter(int16_t dataChar, PortTxMode txMode) {
    SendString(std::string(1, static_cast<char>(dataChar & 0xFF)), txMode);
}

void classComm::SendBreak(bool action) {
    if (action && (actorRefused(LineAct::Send) || sessionRefused())) return;
    if (serialOpen()) commCtrl()->setBreak(action);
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
    commCtrl()->setRts(true);
    rtsState_ = commCtrl()->rts();
    commCtrl()->setHandshaking(2);
    txKeyed_ = true;
    const bool cts = commCtrl()->cts();
    if (!commCtrl()->isOpen()) {  // the read found the device gone
        deviceWentAway();
        return 0;
    }
    if (cts) {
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
    PortTransport& channel = transport();
    if (!channel.isSerialLine()) return channel.transmit(t);
    if (!serialOpen() || bootLoaderHeld_) return 0;
    const int32_t count = serial_.transmit(t);
    txQueue_ += t;
    addCounter(txBytes_, static_cast<uint32_t>(count));
    if (serial_.writeFailed()) {
        ++sendFailures_;
        // A write that found the device gone closed the control: that is the line lost, told once,
        // not a send that failed on a line still there.
        if (!commCtrl()->isOpen()) {
            deviceWentAway();
            return 0;
        }
        reportControlError(kCouldNotSendData);
        return count;
    }
    if (count > 0 || !txQueue_.empty()) {
        txInFlight_ = true;
        lastOutputCount_ = commCtrl()->outputCount();
        drainDeadline_ = platform::MonotonicSeconds() + kDrainSlackSeconds +
                         serial_.outputSeconds(lastOutputCount_, txQueue_.size());
        if (!outputWatch_.isActive()) outputWatch_.start();
    }
    return count;
}

void classComm::stopOutputWatch() {
    outputWatch_.stop();
    txInFlight_ = false;
}

void classComm::stopKeying() {
    stopOutputWatch();
    if (txKeyed_) {
        txKeyed_ = false;
        commCtrl()->setRts(false);
        rtsState_ = commCtrl()->rts();
        commCtrl()->setHandshaking(0);
    }
}

void classComm::dropHeldOutput() {
    ++sendFailures_;
    clearTxQueue();
    commCtrl()->discardOutput();
    stopKeying();
}

// Stands in for the control's "output low" event: moves the rest of a long text into the output
// as it makes room, and completes the transmission once the output has really drained.
void classComm::watchOutput() {
    if (!txInFlight_ || !serialOpen()) {
        stopOutputWatch();
        return;
    }
    const int queued = commCtrl()->outputCount();
    const double now = platform::MonotonicSeconds();
    const bool waiting = dcdWaitTicks_ != 0 || ctsOnWaitTicks_ != 0 || ctsOffWaitTicks_ != 0;
    // Bytes written before a change of rate still leave at the rate they were written at.
    if (queued < lastOutputCount_)
        drainDeadline_ = now + kDrainSlackSeconds + serial_.outputSeconds(queued, txQueue_.size());
    lastOutputCount_ = queued;
    if (!txQueue_.empty() && !waiting && queued < outputCapacity_) {
        flushTxQueue();
        return;
    }
    if (queued > 0 || (!txQueue_.empty() && !waiting)) {
        if (now <= drainDeadline_) return;
        // The output made no progress for longer than its bytes take on the line: stop keying
        // rather than hold RTS up for ever. The windows get no TxComplete for data that never left.
        stopKeying();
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
            commCtrl()->setRts(false);
            rtsState_ = commCtrl()->rts();
            if (handshakingOff) commCtrl()->setHandshaking(0);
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
bool classComm::GetDSR() {
    return ReadyForRequest() && DsrLine();
}
bool classComm::DsrLine() const {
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

bool classComm::readLineStillOpen(bool (platform::SerialPort::*read)(), bool& stored, List list,
                                  void (CommCallbacks::*member)(bool&)) {
    bool state = (commCtrl()->*read)();
    // The control closes itself when it finds its device gone; its own event is still on its way.
    if (!commCtrl()->isOpen()) {
        deviceWentAway();
        return false;
    }
    if (read == &platform::SerialPort::dsr && !state) {
        bootLoaderHeld_ = false;
        // Only a fall: on a line whose DSR is never wired it stays low, and the modem's session and
        // the unit its banner named go on.
        if (stored) modemLeft(ModemLeft::PowerOff);
    }
    QPointer<classComm> self(this);
    if (state != stored && anyAlive(list)) dispatch(list, [&](CommCallbacks& w) { (w.*member)(state); });
    if (!self) return false;
    stored = state;
    return comPortOpen;
}

int classComm::OwedSaves(double serialNumber) const {
    const auto it = owedSaves_.find(serialNumber);
    return it == owedSaves_.end() ? 0 : it->second;
}

void classComm::SetOwedSaves(double serialNumber, int saves) {
    if (saves == 0)
        owedSaves_.erase(serialNumber);
    else
        owedSaves_[serialNumber] = saves;
}

void classComm::HoldForBootLoader() {
    // A modem already switched off is out of its loader once it powers up again.
    if (serialOpen() && !commCtrl()->dsr()) return;
    bootLoaderHeld_ = true;
    dropQueuedBytes();
}

void classComm::dropQueuedBytes() {
    clearTxQueue();
    dcdWaitTicks_ = 0;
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
        transport().tick();
        return;
    }
    if (!GetCommPortOpen() || !commCtrl()) {
        retryLostLine();
        return;
    }
    {
        // A change of the line's settings waiting for the line looks again; giving it up says so.
        QPointer<classComm> alive(this);
        serial_.tick();
        if (!alive || !GetCommPortOpen() || !commCtrl()) return;
    }
    if (!readLineStillOpen(&platform::SerialPort::cts, ctsState_, CtsChange, &CommCallbacks::RxCtsChange) ||
        !readLineStillOpen(&platform::SerialPort::cd, dcdState_, DcdChange, &CommCallbacks::RxDcdChange) ||
        !readLineStillOpen(&platform::SerialPort::dsr, dsrState_, DsrChange, &CommCallbacks::RxDsrChange))
        return;
    QPointer<classComm> self(this);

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
            commCtrl()->setRts(false);
            rtsState_ = commCtrl()->rts();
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

void classComm::deviceWentAway() {
    // The control has closed itself. The port lets go of the line as a close would, so that the
    // next open (a Read, a port swap, the port settings) opens the device afresh.
    stopOutputWatch();
    settleTimer_.stop();
    txKeyed_ = false;
    clearTxQueue();
    dcdWaitTicks_ = ctsOnWaitTicks_ = ctsOffWaitTicks_ = 0;
    if (zmodem_ && zmodem_->running()) zmodem_->cancel();
    comPortOpen = false;
    modemSessions_.forgetUnit();
    lineInterrupted();
    if (deviceLost_) return;
    deviceLost_ = true;
    ++lineLosses_;
    lostLineTries_ = 0;
    modemLeft(ModemLeft::LineLost);
    QPointer<classComm> self(this);
    recovering_ = true;
    // The runs that held the line have ended with it (the modem that comes back may be another one),
    // before the person is told: under the box their windows already show them ended.
    endHoldsOnLoss();
    if (!self) return;
    // The line opened again under the box and lost again: the box standing tells it, and its end
    // tells the watches.
    if (lostBoxStands_) return;
    lostBoxStands_ = true;
    lostBoxRetry_.start();
    reportError("Lost Com Port " + std::to_string(portNumber) + "\r\n" + serial_.lastError());
    if (!self) return;
    lostBoxStands_ = false;
    lostBoxRetry_.stop();
    recovering_ = false;
    // A watcher may show a box, whose events add or drop watches, or end the port.
    std::erase_if(lineLossWatches_, [](const LineLossWatch& w) { return w.alive.expired(); });
    const std::vector<LineLossWatch> watches = lineLossWatches_;
    for (const LineLossWatch& w : watches) {
        if (!self) return;
        if (!w.alive.expired()) w.onLoss();
    }
}

void classComm::modemLeft(ModemLeft how) {
    modemSessions_.end(how);
    // What comes now answers nothing the port asked of the modem that left.
    unkeyAnswerOwedUntil_ = 0;
}

void classComm::unkeyModemBack() {
    const double unitBefore = addressedUnit_;
    const ForSession forSession(*this, modemSessions_.live());
    const int32_t failures = sendFailures_;
    if (SendDmpCommand(*this, "TXOFF", 0, kTextOpcode) && sendFailures_ == failures)
        unkeyAnswerOwedUntil_ = platform::MonotonicSeconds() + ResponseIntervalMs(*this) / 1000.0;
    // The unkeying is the port's own: what a window's request noted as its addressee stays.
    addressedUnit_ = unitBefore;
}

bool classComm::takeUnkeyAnswer(const DmpMessage& message) {
    if (unkeyAnswerOwedUntil_ == 0 || (message.opCode != kTextOpcode && message.opCode != kOtherTextOpcode))
        return false;
    if (message.unitAddress >= 0 && ModemUnit() >= 0 && message.unitAddress != ModemUnit()) return false;
    const bool owed = platform::MonotonicSeconds() < unkeyAnswerOwedUntil_;
    unkeyAnswerOwedUntil_ = 0;
    return owed;
}

void classComm::WatchLineLoss(std::weak_ptr<const void> alive, std::function<void()> onLoss) {
    std::erase_if(lineLossWatches_, [](const LineLossWatch& w) { return w.alive.expired(); });
    lineLossWatches_.push_back({std::move(alive), std::move(onLoss)});
}

void classComm::OnComm(platform::CommEvent event) {
    if (!comPortOpen || !commCtrl()) return;
    using platform::CommEvent;
    switch (event) {
        case CommEvent::OutputLow:
            if (txInFlight_) watchOutput();
            break;
        case CommEvent::Received: {
            std::string text = commCtrl()->readAll();
            addCounter(rxBytes_, static_cast<uint32_t>(text.size()));
            // While an upload runs the line speaks ZMODEM: what arrives is the receiver's.
            if (zmodem_ && zmodem_->running()) {
                zmodem_->feed(text);
                lineInterrupted();
            } else {
                ProcessRx(text);
            }
            break;
        }
        case CommEvent::CtsChanged:
            if (readLineStillOpen(&platform::SerialPort::cts, ctsState_, CtsChange,
                                  &CommCallbacks::RxCtsChange))
                ctsArrived();
            break;
        case CommEvent::DsrChanged:
            readLineStillOpen(&platform::SerialPort::dsr, dsrState_, DsrChange, &CommCallbacks::RxDsrChange);
            break;
        case CommEvent::CdChanged:
            if (readLineStillOpen(&platform::SerialPort::cd, dcdState_, DcdChange,
                                  &CommCallbacks::RxDcdChange))
                dcdArrived();
            break;
        case CommEvent::Break:
            dispatch(RxBreak, [](CommCallbacks& w) { w.RxBreakSignal(); });
            break;
        case CommEvent::FramingError:
        case CommEvent::ParityError:
            addCounter(framingErrors_, 1);
            break;
        case CommEvent::DeviceLost:
            deviceWentAway();
            break;
    }
}
// ---- modem-control lines and timing ---------------------------------------------------------

void classComm::SetRtsSignal(bool on) {
    if (!onSerial() || !commCtrl() || actorRefused(LineAct::SetLine)) return;
    commCtrl()->setRts(on);
    rtsState_ = commCtrl()->rts();
}

void classComm::SetDtrSignal(bool on) {
    if (!onSerial() || !commCtrl() || actorRefused(LineAct::SetLine)) return;
    commCtrl()->setDtr(on);
    dtrState_ = commCtrl()->dtr();
}

void classComm::pulseLine(bool rts, double seconds) {
    if (!onSerial() || !commCtrl() || actorRefused(LineAct::SetLine)) return;
    const bool level = !(rts ? commCtrl()->rts() : commCtrl()->dtr());
    rts ? SetRtsSignal(level) : SetDtrSignal(level);
    // The pulse lets events run, as a person watching the port test expects the window to stay live.
    QPointer<classComm> self(this);
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(std::lround(std::max(0.0, seconds) * 1000.0)), Qt::PreciseTimer,
                       &loop, &QEventLoop::quit);
    loop.exec();
    if (!self || !commCtrl()) return;
    rts ? SetRtsSignal(!level) : SetDtrSignal(!level);
}

void classComm::ToggleRtsSignal(double seconds) {
    pulseLine(true, seconds);
}
void classComm::ToggleDtrSignal(double seconds) {
    pulseLine(false, seconds);
}

double classComm::GetBytesPerSecond() const {
    if (GetCommPortOpen())
        return bytesPerSecondOf(workingBaudRate_, workingDataBits_, workingStopBits_, workingParityStr_);
    return bytesPerSecondOf(baudRate, dataBits, stopBits, parityStr);
}

int classComm::MsToArrive(size_t bytes) const {
    const double bytesPerSecond = onSerial() ? GetBytesPerSecond() : 0;
    return bytesPerSecond > 0
               ? static_cast<int>(std::ceil(static_cast<double>(bytes) * 1000.0 / bytesPerSecond))
               : 0;
}

int16_t classComm::GetTxTimeInTicks(int16_t bytesSent) const {
    const double bps = GetBytesPerSecond();
    int ticks = bps > 0 ? static_cast<int>(std::floor(static_cast<int32_t>(bytesSent) * 20 / bps)) : 0;
    if (bytesSent < 150)
        ticks += 2;
    else if (bytesSent < 220)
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

// ---- opcode messages ------------------------------------------------------------------------

SyncEscSettings classComm::syncEscSettings() const {
    return SyncEscSettings{workingDataBits_, syncChar, escChar, extendedLengthMode_};
}

void classComm::SendOpcodeOnlyMessage(int16_t opCode, PortTxMode txMode, int32_t dstAddr) {
    SendString(OpcodeOnlyMessage(opCode, dstAddr, syncEscSettings()), txMode);
}

void classComm::SendOpcodeAndByteMessage(int16_t opCode, int16_t value, PortTxMode txMode, int32_t dstAddr) {
    SendString(OpcodeAndByteMessage(opCode, value, dstAddr, syncEscSettings()), txMode);
}

void classComm::SendOpcodeAndIntegerMessage(int16_t opCode, int32_t value, PortTxMode txMode,
                                            int32_t dstAddr) {
    SendString(OpcodeAndIntegerMessage(opCode, value, dstAddr, syncEscSettings()), txMode);
}

void classComm::SendOpcodeAndLongMessage(int16_t opCode, double value, PortTxMode txMode, int32_t dstAddr) {
    SendString(OpcodeAndLongMessage(opCode, value, dstAddr, syncEscSettings()), txMode);
}

int32_t classComm::SendOpcodeAndDataMessage(int16_t opCode, ConstByteSpan data, int16_t dataLen,
                                            PortTxMode txMode, int32_t dstAddr) {
    const auto n = std::min(data.size(), static_cast<size_t>(std::max<int16_t>(dataLen, 0)));
    return SendString(OpcodeAndDataMessage(opCode, data.first(n), dstAddr, syncEscSettings()), txMode);
}

std::string classComm::MessSyncEsc(ConstByteSpan srcBuf, int16_t messLen) const {
    const auto n = std::min(srcBuf.size(), static_cast<size_t>(std::max<int16_t>(messLen, 0)));
    return tgx::MessSyncEsc(srcBuf.first(n), syncEscSettings());
}

std::string classComm::MessSyncEscRS485(int16_t opCode, int32_t dstAddr, ConstByteSpan data) const {
    return tgx::MessSyncEscRS485(opCode, dstAddr, data, syncEscSettings());
}

int16_t classComm::GetCompensatedSyncChar() const {
    return static_cast<int16_t>(tgx::GetCompensatedSyncChar(syncEscSettings()));
}

int16_t classComm::GetCompensatedEscChar() const {
    return static_cast<int16_t>(tgx::GetCompensatedEscChar(syncEscSettings()));
}

// ---- file upload ----------------------------------------------------------------------------

namespace {

QWidget* mainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
    return QApplication::activeWindow();
}

}  // namespace

void classComm::ZmodemUpload(const std::string& uploadFilename) {
    if (!serialOpen()) return;
    if (!zmodem_) {
        zmodem_ = std::make_unique<platform::ZmodemSender>();
        zmodem_->onWrite = [this](std::string_view bytes) {
            // Straight onto the line: the port's queue holds what its output cannot take yet.
            if (serialOpen()) transmitNow(std::string(bytes));
        };
    }
    if (zmodem_->running()) return;
    zmodem_->start(uploadFilename);
    // The dialog tells the outcome too when the upload could not even begin.
    QWidget* main = mainWindow();
    if (!zmodemDialog_) zmodemDialog_ = new platform::ZmodemTransferDialog(main);
    zmodemDialog_->follow(zmodem_.get());
    zmodemDialog_->adjustSize();
    if (main) {
        const QRect m = main->frameGeometry();
        const QSize d = zmodemDialog_->frameGeometry().size();
        zmodemDialog_->move(m.x() + (m.width() - d.width()) / 2, m.y() + (m.height() - d.height()) / 2);
    }
    zmodemDialog_->show();
}

int16_t classComm::GetZmodemStatus() const {
    if (!onSerial() || !zmodem_) return 0;
    return zmodem_->statusCode();
}

}  // namespace tgx
