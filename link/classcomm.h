// The port object: one channel from the program to one modem, over a serial line, TCP or UDP,
// plus the TCP, UDP and ICMP channels that windows use directly. Windows register for what they want and are
// called back; the port opens with its first registration and closes with its last unless it was forced open.
// Two exist for the whole run, portPrimary() and portSecondary().
// The channels' internals live in their transports (link/transport.h); the members are spread over
// classcomm.cpp (binding, open and close, overrides), classcomm_settings.cpp, classcomm_registration.cpp
// (lists, dispatch, receive), classcomm_transmit.cpp (transmit path, lines, tick, timing, opcode
// messages, file upload) and classcomm_ip.cpp (the TCP, UDP and ICMP members).
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/callbacks.h"
#include "link/datagramtransport.h"
#include "link/framing.h"
#include "link/modemsession.h"
#include "link/portswap.h"
#include "link/serialtransport.h"
#include "link/tcptransport.h"
#include "link/txmodes.h"
#include "platform/msgbox.h"
#include "platform/serial.h"
#include "platform/socket.h"
#include "util/bytes.h"

namespace tgx {

namespace platform {
class ZmodemSender;
class ZmodemTransferDialog;
}  // namespace platform

// The Tx modes in which RTS is raised for each transmission and dropped after it.
bool IsKeyedTxMode(PortTxMode mode);

struct TxModeLines {
    int handshaking = 0;
    bool rts = false;
    bool dtr = false;
    bool ignoreDcd = false;
};
TxModeLines TxModeTableEntry(PortTxMode mode, bool dtrEnabled, bool ignoreDcd);

class classComm;
struct DmpMessage;

// The DMP baud search's cycle: the configured DMP rate and two of the standard rates.
inline constexpr int kDmpBaudRateCount = 3;

// A run's hold on a port's line (`classComm::TakeHold`, `TakeLineForRun`, `HoldForSequence`): the
// run owns it, and it is given back when released, destroyed or moved over, or when the line is lost
// (all but a line taken for a run and a request sequence, which end by themselves). Empty where the
// take was refused.
class LineHold {
  public:
    LineHold() = default;
    LineHold(LineHold&& other) noexcept;
    LineHold& operator=(LineHold&& other) noexcept;
    LineHold(const LineHold&) = delete;
    LineHold& operator=(const LineHold&) = delete;
    ~LineHold() { release(); }
    // Granted, and not given back since (nor ended by a lost line or the port's end).
    bool held() const;
    void release();
    // While set (and the hold holds the line), nothing goes out but what its run sends inside a
    // RunSend: the modem may be in its boot loader, which takes any byte for one of its commands.
    // Setting it drops the bytes the port still holds back for the line.
    void setExclusive(bool exclusive);
    // While set, a lost line does not end a run's hold (its `lost` is still called): the run goes on
    // across the loss, and from the moment the line is back it is refused to others as before.
    void setKeptThroughLoss(bool kept);
    // A line taken for a run: the run begins an attempt afresh (a retry the person accepted). Nothing
    // of an attempt under way when the line was lost goes out after the loss, whatever the line does
    // meanwhile; an attempt begun since sends as any.
    void beginAttempt();

  private:
    friend class classComm;
    LineHold(classComm& port, uint64_t id);
    QPointer<classComm> port_;
    uint64_t id_ = 0;
};

class classComm : public QObject {
  public:
    // The callback lists, in the order DeRegisterForAll visits the serial ones. The first eight keep
    // the port open.
    enum List {
        DecodedData,
        DecodedDataRS485,
        DmpData,
        RawData,
        TxCompleteList,
        RxBreak,
        SRecord,
        RxCrLf,
        CtsChange,
        DcdChange,
        DsrChange,
        CtsTimeout,
        TcpData,
        TcpConnectList,
        UdpData,
        IcmpData,
        ListCount
    };

    classComm();
    ~classComm() override;
    classComm(const classComm&) = delete;
    classComm& operator=(const classComm&) = delete;

    // Configured settings (persisted); writing one never touches an open port.
    bool comPortOpen = false;
    int16_t portNumber = 1;
    int16_t syncChar = 186;
    int16_t escChar = 218;
    bool dtrEnabled = false;
    int32_t baudRate = 9600;
    int16_t dataBits = 8;
    int16_t stopBits = 1;
    std::string parityStr = "n";
    PortTxMode txModeValue = PortTxMode::BufferedNoHandshake;
    bool ignoreDCD = true;
    int32_t ipResponseInterval = 1500;  // milliseconds; the settings dialog takes up to 600 s
    int32_t dmpBaudRate = 9600;
    double dcdTimeoutTime = 1.5;
    double ctsTimeoutTime = 1.0;
    bool tcpUseIpPort = false;
    bool tcpUseNvxPort = false;
    std::string tcpRemoteHost = "127.0.0.1";
    int32_t tcpRemotePort = 23;
    int32_t tcpLocalPort = 23;
    bool udpUseIpPort = false;
    std::string udpRemoteHost = "127.0.0.1";
    int32_t udpRemotePort = 23;
    int32_t udpLocalPort = 23;

    // Binding and settings. The port neither owns the serial control nor the timer; a null timer
    // leaves the ticks to the caller (tests call timerCtrl_Timer themselves).
    void InitCommCtrl(platform::SerialPort* newCommCtrl, int16_t portId, int16_t comNumber,
                      QTimer* newTimerCtrl);
    void RestoreClassParameters(const std::string& fileName, const std::string& sectionName);
    void SaveClassParameters(const std::string& fileName, const std::string& sectionName) const;

    bool OpenCommPort(bool doIpPreparation);
    void CloseCommPort();
    bool GetCommPortOpen() const;
    // A request's first step. A serial line that is closed because its device went away or would
    // not open is tried once more (a failure says why in its box), so that a technician who plugs
    // the cable back in finds the next request working. False when the port is a serial line that
    // stays closed; the IP channels open by themselves when they send.
    bool ReadyForRequest();
    // After ReadyForRequest (or GetDSR) said no: it tried the failed line again and told in its own
    // box why the line stays closed, or the port's box telling the line's loss or failure still
    // stands. A window then adds no box of its own: one failure, one box.
    bool RetryFailureTold() const { return retryFailureTold_; }
    // While a change of the ports refreshes its windows: its reopen was the line's try, and a line it
    // could not open has said so once. ReadyForRequest then tries it no more and reports the failure
    // as told.
    void SetRetryHeld(bool held) { retryHeld_ = held; }
    void ResetPort();

    // Overrides, Tx modes and the DMP baud search.
    void OverrideSettings(int32_t newBaudRate, bool extendedLength, int16_t newDataBits, int16_t newStopBits,
                          const std::string& newParityStr);
    void RestoreSettings(bool extendedLength);
    int32_t GetWorkingBaudRate() const { return workingBaudRate_; }
    void OverrideHandshaking(PortTxMode newTxMode, bool simulateDmp, int16_t simulatedOpcode);
    void RestoreHandshaking();
    PortTxMode GetWorkingTxMode() const { return workingTxMode_; }
    int32_t FindNextDmpBaud();
    // The rate the DMP baud search tries after `rate`: the next in the port's cycle (after the one
    // the search is at, where `rate` is none of the cycle's); 0 where no search is made (a network
    // link, simulated DMP).
    int32_t DmpBaudAfter(int32_t rate) const;
    void SetDmpBaudRate(int32_t rate);
    // `dmpBaudRate` was set among the port's settings (the port settings window): the port's cycle of
    // DMP rates starts there, and a port forced open at the DMP rate takes it for what it applies
    // while no window holds it, as SetDmpBaudRate has it do; the line changes at its next opening.
    void FollowDmpBaudRate();
    void OverrideDmpSettings();
    bool GetExtendedLengthMode() const { return extendedLengthMode_; }
    bool GetSimulatedDmpProtocol() const { return simulatedDmpProtocol_; }
    // The most bytes a device-management frame now arriving can still take before it is whole; 0
    // when none is under way (nor can be: the NVX text link's lines are whole messages).
    size_t DmpFrameStillToCome() const;
    // How many device-management frames have begun arriving: a frame under way is the one seen
    // under way before only while this stays.
    uint64_t DmpFramesBegun() const;
    // The sender of the device-management frame now arriving, as far as its head has shown it.
    DmpSenderSoFar DmpFrameSender() const;
    // When bytes last arrived on the link the port works on (monotonic seconds; 0 before any).
    double LastReceivedAt() const { return lastReceivedAt_; }
    // How long `bytes` take to arrive over the link the port works on: at the serial line's rate;
    // no time on a TCP/IP, NVX or UDP link, whose network carries them as a whole.
    int MsToArrive(size_t bytes) const;
    // The unit the last command a sender wrote was addressed to: -1 for a bare line or none noted,
    // 0 for the modem on the line, whose replies carry its own address. Replies of other units are
    // no part of the answer awaited.
    double AddressedUnit() const { return addressedUnit_; }
    void NoteAddressedUnit(double unit) { addressedUnit_ = unit; }
    // The unit the modem on the line answers as, from the banner it gave to a request to it (unit
    // 0): -1 before any, and again once the line closed or went away, its DSR fell or the modem
    // restarted, as the modem there may then be another, or answer as another. The modem's session
    // keeps it (link/modemsession.h).
    double ModemUnit() const { return modemSessions_.unit(); }
    void NoteModemUnit(double unit) { modemSessions_.noteUnit(unit); }
    // Whether a message from `unit` may be the modem on the line's own: the port knows no unit for
    // that modem, it is that unit, or a reset went to the modem, which restarts as the Short ID it
    // saved. Another unit's words and its restart never touch the modem's session.
    bool MayBeModemOnLine(double unit) const {
        return unit < 0 || ModemUnit() < 0 || unit == ModemUnit() || modemSessions_.resetPending();
    }

    // Transmit path and line state.
    int32_t SendString(const std::string& text, PortTxMode txMode);
    // How many sends found the serial port closed or had their write refused (a datagram's too);
    // SendString's count cannot tell such a send from one that was queued, so a caller compares
    // this across it.
    int32_t GetSendFailures() const { return sendFailures_; }
    // How many times the serial line's device went away. The modem on a line that came back may have
    // restarted meanwhile, out of any state a window had put it in (test mode, a keyed transmitter):
    // such a window compares this across its work.
    int32_t GetLineLosses() const { return lineLosses_; }
    // Calls `onLoss` each time the serial line's device goes away, once the port has told the loss in
    // its box, for as long as `alive` lives: what a run waits for on the line cannot come any more,
    // and the run ends then rather than at its next time-out.
    void WatchLineLoss(std::weak_ptr<const void> alive, std::function<void()> onLoss);
    // The sessions of the modems read on the line (link/modemsession.h): a lost line, DSR dropping,
    // the modem's restart message, the port closed and a new connection end the live one.
    ModemSessions& ModemSessionsOnLine() { return modemSessions_; }
    const ModemSessions& ModemSessionsOnLine() const { return modemSessions_; }
    // While one lives, what is sent acts on the modem read in `session` (a key, an output, a deck or
    // table write, a reset, a test's step), and goes out only while that session is live. Otherwise
    // nothing goes out and the send counts as failed (SessionRefusals): the modem it was built for
    // has left (the loss that ended the session was told in the port's box, or its window finds its
    // record stale and reads the modem again). Only the read that identifies a modem sends outside a
    // session.
    class ForSession {
      public:
        ForSession(classComm& port, ModemSessionId session);
        ~ForSession();
        ForSession(const ForSession&) = delete;
        ForSession& operator=(const ForSession&) = delete;

      private:
        QPointer<classComm> port_;
        std::optional<ModemSessionId> before_;
    };
    // How many sends were refused because the session they were built for had ended.
    int32_t SessionRefusals() const { return sessionRefusals_; }
    // A serial line tells each send it could not make in a box of its own (a device gone, once when it
    // went); an IP channel may fail a send without a word (a host name that does not resolve).
    bool SendFailuresAreTold() const { return onSerial(); }
    // The modem on the serial line was left in its boot loader (a flash run given up, or ended,
    // before its reset): the loader takes whatever arrives, at any rate, for its own commands, so
    // nothing more is written to the line until the modem's power goes off (DSR drops) or a flash
    // run takes the line again (ReleaseBootLoaderHold). What the windows send meanwhile goes
    // nowhere and their requests end on their time-outs.
    void HoldForBootLoader();
    void ReleaseBootLoaderHold() { bootLoaderHeld_ = false; }
    bool BootLoaderHeld() const { return bootLoaderHeld_; }
    // Whose run the line is in, and the one question every send and every change of the line asks
    // (`Refuses`), whatever road it came by (an opening, an activation, a late registration, a
    // press, a timer). A run (a flash, a request sequence, a keyed transmitter, a calibration in
    // test mode, a sweep) holds its line by the identity of the window that runs it, never by a
    // caption or a window's kind, and admits only itself and the windows it opened for itself
    // (`OpenedForRun`: a calibration's settings fetch, the flash's step windows), never a window of
    // the same kind the user opened; `worksThrough` narrows those further (the flash's step windows
    // act only at their step). What any other window would send or set does not reach the line;
    // where a person's press asked it (UserSend) they are told in one place (`SetLineRunHooks`), in
    // one box naming the run that holds the line, which comes forward. A window that only listens
    // hears what passes. While the modem may be in its boot loader (exclusive) nothing goes out but
    // what the run sends inside a RunSend: the loader takes any byte for one of its commands, and a
    // stray "R" or "I" restarts it halfway through a bank. A run holds nothing once its window is freed, and
    // ends its hold as it ends. A run that takes its line for itself (a flash, from its OK to its end): its
    // hold comes before every other, refuses the opening of another window on the line, and lasts through a
    // lost line (a retry the run's person accepts begins a new attempt on it) until the run gives it back.
    // Granted whoever holds the line: the run asked its change of the ports first (LineAct::Reopen), which
    // any run refuses. `lost` is called as the line is lost, before the person is told: the run's attempt
    // ends there (its sends are refused from then on, in silence, until it begins another: beginAttempt).
    [[nodiscard]] LineHold TakeLineForRun(const QObject* owner,
                                          std::function<bool(const QObject*)> worksThrough = {},
                                          std::function<void()> lost = {});
    // A run takes the line before it changes any state or sends anything (test mode, a key, an LED
    // sweep): granted while no run holds the line, or where the run holding it opened `run` for
    // itself, which then holds the line over it until it gives its hold back (a calibration keyed
    // under the production test's keyed transmitter: the later keying is the one on the air).
    // Holds are granted in the order asked and kept, never inferred from a window's state. A take
    // that is refused comes back empty, told where `person` (a key or a press of the person's, told
    // each time) or a press of the person's is under way, and in silence otherwise. A lost line
    // ends every hold on it, and `lost` is called for each. Once a hold granted over this one is
    // given back, `regained` is called (after the call that gave it back): the window the run
    // opened may have left the modem otherwise than the run had it.
    LineHold TakeHold(const QObject* run, bool person, std::function<void()> lost = {},
                      std::function<void()> regained = {});
    // Gives back whatever `owner` holds: its taken line, its holds (a window unloading).
    void ReleaseLineForRun(const QObject* owner);
    // The window whose run holds the line; null while none does.
    const QObject* LineOwner() const;
    // What a window would do on the line, as the question is asked of it.
    enum class LineAct {
        Send,   // bytes out (a send, a break, a TCP or UDP send)
        Start,  // a request sequence's start: as a send, but its own sends are asked as they go out
        // A window's own change of the line's settings (rate, handshake, RTS, DTR, the UDP target), as
        // it loads, comes forward or ticks: refused in silence, even inside a person's command (a
        // terminal opened to listen sets its line and sends nothing).
        SetLine,
        // A person's press whose work is a change of the line itself (the port test's RTS, DTR and
        // handshake): refused as SetLine is, and told.
        PersonSetsLine,
        Open,    // a window's opening on the line: refused only by a run that took the line for itself
        Reopen,  // a close and reopen of the port: any run on its line refuses it, told each time
        Swap,    // an exchange of both ports: any run of the ports' refuses it, also one on no modem's
                 // line (a ping, whose channel closes with the port), told each time
    };
    // The answer: the run whose line it is (null: none), and whether it refuses what `who` would do.
    struct LineAnswer {
        const QObject* holder = nullptr;
        bool refused = false;
        // Refused only as the modem may be in its boot loader: the run's own bytes go out in a RunSend.
        bool loaderOnly = false;
        // Refused as the run's attempt was under way when the line was lost: nobody to tell, the run
        // has ended that attempt at the loss.
        bool attemptLost = false;
        // A run holds the line and `who` acts under its hold: `who` is the holder itself, or a window
        // the holder opened for its run. Its time goes on wherever its window stands.
        bool actsUnderHold() const { return holder && !refused; }
    };
    LineAnswer AskLine(const QObject* who, LineAct act) const;
    // The one question: true when the run holding the line refuses what `who` would do; the refusal
    // is told here (`SetLineRunHooks`) where a person asked (UserSend). `front` says where the front
    // goes after a refused change of the ports.
    bool Refuses(const QObject* who, LineAct act, RefusalFront front = RefusalFront::RunningWindow);
    // A window's request sequence takes the line as it starts (LineAct::Start): granted while no
    // other run holds the line, and then held by the sequence until its engine gives it back (its
    // request answered, failed, timed out or cancelled, the line lost and the request ended with it,
    // the engine gone): the replies of two sequences would cross. Under a run that holds the line a
    // sequence of the run's own windows acts under that run's hold and holds the line only once
    // that hold is given back. Empty while another run holds the line, told where a person's press
    // started the sequence (UserSend).
    [[nodiscard]] LineHold HoldForSequence(const QObject* who);
    // The window acting on the port: the one in a ActingFor, the window a callback of the port is
    // delivered to, or else the window in front (a press, an activation, a timer of a window in
    // front); null where none is known.
    const QObject* Actor() const;
    // The window whose own call on the port is under way now: the one in an ActingFor (a send of
    // its engine, a callback the port hands it), or the run holding the line inside a RunSend. Never
    // the window in front by default: null where no window's call is known.
    const QObject* CallUnderWay() const;
    // While one lives, what reaches the port is `who`'s doing (a window's request engine).
    class ActingFor {
      public:
        ActingFor(classComm& port, const QObject* who);
        ~ActingFor();
        ActingFor(const ActingFor&) = delete;
        ActingFor& operator=(const ActingFor&) = delete;

      private:
        QPointer<classComm> port_;
        const QObject* before_ = nullptr;
    };
    // While one lives, `run` acts on the port, and what it sends goes out even while its hold is
    // exclusive; it is refused as any window's while another run holds the line.
    class RunSend {
      public:
        RunSend(classComm& port, const QObject* run);
        ~RunSend();
        RunSend(const RunSend&) = delete;
        RunSend& operator=(const RunSend&) = delete;

      private:
        ActingFor acting_;
        QPointer<classComm> port_;
        bool runSendingBefore_ = false;  // what the port held as this one began
    };
    // The saves a modem on this line still owes, by its serial number, in bits the writing windows
    // define: a write run cut short leaves its writes in the modem's working values, which the next
    // read shows as they are, so the next run's change check finds nothing to send for them and
    // sends these saves all the same. 0 once nothing is owed.
    int OwedSaves(double serialNumber) const;
    void SetOwedSaves(double serialNumber, int saves);
    int32_t SendBuffer(ConstByteSpan buf, int32_t length, PortTxMode txMode);
    void SendCharacter(int16_t dataChar, PortTxMode txMode);
    void SendBreak(bool action);
    bool GetDCD() const;
    bool GetCTS() const;
    // The check every window makes before a request: ReadyForRequest, then the line.
    bool GetDSR();
    // DSR as last read, trying nothing (for displays that poll it).
    bool DsrLine() const;
    bool GetRTS() const;
    bool GetDTR() const;
    double GetTxBytes() const;
    double GetRxBytes() const;
    // Bytes a send handed the port that it holds back for the line (behind a change of its rate, or
    // waiting for room in the output): on their way, though not yet written.
    size_t HeldOutputBytes() const { return txQueue_.size(); }
    double GetFramingErrors() const;
    double GetDribbleBytes() const;
    bool ClearCommStats();

    // Opcode messages: sync/escape frames at the port's working width, or RS485 frames to station
    // `dstAddr` when it is 0 or more, sent with SendBuffer in `txMode`.
    void SendOpcodeOnlyMessage(int16_t opCode, PortTxMode txMode, int32_t dstAddr);
    void SendOpcodeAndByteMessage(int16_t opCode, int16_t value, PortTxMode txMode, int32_t dstAddr);
    void SendOpcodeAndIntegerMessage(int16_t opCode, int32_t value, PortTxMode txMode, int32_t dstAddr);
    // An unsigned 32-bit value held in a double.
    void SendOpcodeAndLongMessage(int16_t opCode, double value, PortTxMode txMode, int32_t dstAddr);
    // The first `dataLen` values of `data`; the result is SendBuffer's.
    int32_t SendOpcodeAndDataMessage(int16_t opCode, ConstByteSpan data, int16_t dataLen, PortTxMode txMode,
                                     int32_t dstAddr);
    // The frame of a payload (opcode first) at the port's settings, to send as it is.
    std::string MessSyncEsc(ConstByteSpan srcBuf, int16_t messLen) const;
    std::string MessSyncEscRS485(int16_t opCode, int32_t dstAddr, ConstByteSpan data) const;
    int16_t GetCompensatedSyncChar() const;
    int16_t GetCompensatedEscChar() const;
    void SetExtendedLengthMode(bool extendedLength) { extendedLengthMode_ = extendedLength; }

    // The 50 ms tick and the serial control's events.
    void timerCtrl_Timer();
    void OnComm(platform::CommEvent event);

    // Registration. A window that is also a QObject is held weakly: once destroyed it is skipped.
    bool Register(List list, CommCallbacks* frm, bool closeFirst = false);
    bool DeRegister(List list, CommCallbacks* frm);
    bool RegisterForDecodedData(CommCallbacks* frm, bool closeFirst = false) {
        return Register(DecodedData, frm, closeFirst);
    }
    bool RegisterForDecodedDataRS485(CommCallbacks* frm, bool closeFirst = false) {
        return Register(DecodedDataRS485, frm, closeFirst);
    }
    bool RegisterForDmpData(CommCallbacks* frm, bool closeFirst = false) {
        return Register(DmpData, frm, closeFirst);
    }
    bool RegisterForRawData(CommCallbacks* frm, bool closeFirst = false) {
        return Register(RawData, frm, closeFirst);
    }
    bool RegisterForTxComplete(CommCallbacks* frm, bool closeFirst = false) {
        return Register(TxCompleteList, frm, closeFirst);
    }
    bool RegisterForRxBreak(CommCallbacks* frm, bool closeFirst = false) {
        return Register(RxBreak, frm, closeFirst);
    }
    bool RegisterForSRecord(CommCallbacks* frm, bool closeFirst = false) {
        return Register(SRecord, frm, closeFirst);
    }
    bool RegisterForRxCrLf(CommCallbacks* frm, bool closeFirst = false) {
        return Register(RxCrLf, frm, closeFirst);
    }
    bool RegisterForCtsChange(CommCallbacks* frm, bool closeFirst = false) {
        return Register(CtsChange, frm, closeFirst);
    }
    bool RegisterForDcdChange(CommCallbacks* frm, bool closeFirst = false) {
        return Register(DcdChange, frm, closeFirst);
    }
    bool RegisterForDsrChange(CommCallbacks* frm, bool closeFirst = false) {
        return Register(DsrChange, frm, closeFirst);
    }
    bool RegisterForCtsTimeout(CommCallbacks* frm, bool closeFirst = false) {
        return Register(CtsTimeout, frm, closeFirst);
    }
    bool DeRegisterForDecodedData(CommCallbacks* frm) { return DeRegister(DecodedData, frm); }
    bool DeRegisterForDecodedDataRS485(CommCallbacks* frm) { return DeRegister(DecodedDataRS485, frm); }
    bool DeRegisterForDmpData(CommCallbacks* frm) { return DeRegister(DmpData, frm); }
    bool DeRegisterForRawData(CommCallbacks* frm) { return DeRegister(RawData, frm); }
    bool DeRegisterForTxComplete(CommCallbacks* frm) { return DeRegister(TxCompleteList, frm); }
    bool DeRegisterForRxBreak(CommCallbacks* frm) { return DeRegister(RxBreak, frm); }
    bool DeRegisterForSRecord(CommCallbacks* frm) { return DeRegister(SRecord, frm); }
    bool DeRegisterForRxCrLf(CommCallbacks* frm) { return DeRegister(RxCrLf, frm); }
    bool DeRegisterForCtsChange(CommCallbacks* frm) { return DeRegister(CtsChange, frm); }
    bool DeRegisterForDcdChange(CommCallbacks* frm) { return DeRegister(DcdChange, frm); }
    bool DeRegisterForDsrChange(CommCallbacks* frm) { return DeRegister(DsrChange, frm); }
    bool DeRegisterForCtsTimeout(CommCallbacks* frm) { return DeRegister(CtsTimeout, frm); }
    void DeRegisterForAll(CommCallbacks* frm);
    // Whether the window is registered for what the port's own line carries (data, completions,
    // line changes), not only for the port object's sockets.
    bool RegisteredOnLine(const CommCallbacks* frm) const;
    bool AnyCommFormRegistered();
    void ForceCommPortOpen(PortTxMode txMode, int32_t rate, int16_t dataBitCount, int16_t stopBitCount,
                           const std::string& parity);
    int listCount(List list) const { return static_cast<int>(lists_[list].size()); }

    // Receive dispatch of one chunk (serial reads, and the TCP channel's reads).
    void ProcessRx(std::string& rxStr);
    const std::string& crLfLine(int ringIndex) const;

    // Modem-control lines and timing.
    void SetRtsSignal(bool on);
    void SetDtrSignal(bool on);
    void ToggleRtsSignal(double seconds);
    void ToggleDtrSignal(double seconds);
    double GetBytesPerSecond() const;
    int16_t GetTxTimeInTicks(int16_t bytesSent) const;
    int32_t GetMaxBytes2Tx() const;
    double settleDelay() const;
    int32_t calcOutputCapacity() const;
    int32_t GetOutputCapacity() const { return outputCapacity_; }

    // ZMODEM upload of a file over the open serial line: the lrzsz sender relays through the port,
    // the line's input goes to it while it runs, and the transfer dialog follows it, centred over
    // the main window. Nothing happens off the serial line or on a closed port.
    void ZmodemUpload(const std::string& uploadFilename);
    // The upload's status (platform::ZmodemStatus); 0 off the serial line.
    int16_t GetZmodemStatus() const;

    // ---- TCP channel. The port runs over it while a working TCP/IP or NVX flag is on; windows
    // also use it directly. The socket control is not owned; a null one fails every open.
    void InitTcpCtrl(platform::Socket* newTcpCtrl);
    void SetupTcpConnection(bool makingConnection);
    // False when the connection could not even be started.
    bool MakeTcpConnection(bool blocking);
    bool OpenTcp(const std::string& remoteHost, int32_t remotePort, int32_t localPort, bool showErrors);
    bool ConnectTcp(const std::string& remoteHost, int32_t remotePort, int32_t localPort, bool blocking,
                    bool showErrors);
    void DisconnectTcp();
    bool GetTcpConnected() const;
    bool GetTcpWasConnected() const { return tcp_.wasConnected(); }
    bool GetTcpListening() const { return tcp_.listening(); }
    std::string GetTcpLocalName() const;
    std::string GetTcpLocalAddr() const;
    int32_t GetTcpLocalPort() const;
    int32_t GetTcpRemotePort() const;
    int32_t GetTcpPeerPort() const;
    std::string GetTcpPeerName() const;
    std::string GetTcpPeerAddr() const;
    std::string GetTcpHostName() const;
    std::string GetTcpHostAddr() const;
    int32_t GetWorkingTcpLocalPort() const { return tcp_.workingLocalPort(); }
    int32_t GetWorkingTcpRemotePort() const { return tcp_.workingRemotePort(); }
    const std::string& GetWorkingTcpRemoteHost() const { return tcp_.workingHost(); }
    bool GetWorkingTcpUseIpPort() const { return workingTcpUseIpPort_; }
    bool GetWorkingTcpUseNvxPort() const { return workingTcpUseNvxPort_; }
    void SetWorkingTcpUseNvxPort(bool on) { workingTcpUseNvxPort_ = on; }
    void SetTcpHostName(const std::string& hostName);
    void SetTcpHostAddr(const std::string& address);
    void SetTcpRemotePort(int32_t port);
    void SetTcpLocalPort(int32_t port);
    void ResetTcpWorkingHostAndPorts();
    void OverrideTcpUseIpPort(const std::string& newRemoteHost, int32_t newRemotePort, int32_t newLocalPort,
                              bool newTcpUseIpPort, bool overriding);
    void OverrideTcpUseNvxPort(const std::string& newRemoteHost, int32_t newRemotePort, int32_t newLocalPort,
                               bool newTcpUseNvxPort, bool overriding);
    void RestoreTcpUseIpPort();
    void RestoreTcpUseNvxPort();
    bool RegisterForTcpData(CommCallbacks* frm, bool closeFirst, bool connectNow);
    bool RegisterForTcpConnect(CommCallbacks* frm, bool closeFirst, bool connectNow);
    bool DeRegisterForTcpData(CommCallbacks* frm, bool disconnectTcpIfZeroRegistered);
    bool DeRegisterForTcpConnect(CommCallbacks* frm, bool disconnectTcpIfZeroRegistered);
    void DeRegisterForAllTcp(CommCallbacks* frm, bool disconnectTcpIfZeroRegistered);
    // Sends all of the text (an empty one becomes a CR, in the caller's variable too; a length of 0
    // means the whole text) and returns how many bytes the socket took.
    int32_t SendStrTcp(std::string& text, int32_t length);
    int32_t SendBufTcp(const std::vector<int16_t>& values, int32_t length);

    // ---- UDP channel. The port sends over it while the working UDP flag is on; what arrives goes
    // to the UDP data windows only.
    void InitUdpCtrl(platform::Socket* newUdpCtrl);
    void SetupUdpConnection();
    bool OpenUdp(const std::string& remoteHost, int32_t remotePort, int32_t localPort);
    void CloseUdp();
    bool GetUdpOpened() const { return udp_.opened(); }
    std::string GetUdpLocalName() const;
    std::string GetUdpLocalAddr() const;
    int32_t GetUdpLocalPort() const;
    int32_t GetUdpPeerPort() const;
    std::string GetUdpPeerName() const;
    std::string GetUdpPeerAddr() const;
    std::string GetUdpHostName() const;
    std::string GetUdpHostAddr() const;
    int32_t GetUdpRemotePort() const;
    int32_t GetWorkingUdpLocalPort() const { return udp_.workingLocalPort(); }
    int32_t GetWorkingUdpRemotePort() const { return udp_.workingRemotePort(); }
    const std::string& GetWorkingUdpRemoteHost() const { return udp_.workingHost(); }
    bool GetWorkingUdpUseIpPort() const { return workingUdpUseIpPort_; }
    void SetUdpLocalPort(int32_t port);
    void SetUdpHostName(const std::string& hostName);
    void SetUdpHostAddr(const std::string& address);
    void SetUdpRemotePort(int32_t port);
    void ResetUdpWorkingHostAndPorts();
    void OverrideUdpUseIpPort(const std::string& newRemoteHost, int32_t newRemotePort, int32_t newLocalPort,
                              bool newUdpUseIpPort, bool overriding);
    void RestoreUdpUseIpPort();
    bool RegisterForUdpData(CommCallbacks* frm, bool closeFirst, bool connectNow);
    bool DeRegisterForUdpData(CommCallbacks* frm, bool disconnectTcpIfZeroRegistered);
    void DeRegisterForAllUdp(CommCallbacks* frm, bool disconnectTcpIfZeroRegistered);
    void SendStrUdp(const std::string& text, int32_t length);
    void SendBufUdp(const std::vector<int16_t>& values, int32_t length);

    // ---- ICMP channel: whole ICMP messages out, whole packets (IPv4 header first) in.
    std::string icmpRemoteHost = "127.0.0.1";
    int32_t icmpRemotePort = 0;
    int32_t icmpLocalPort = 0;
    bool icmpIsOpen = false;
    bool icmpWasOpen = false;
    void InitIcmpCtrl(platform::Socket* newIcmpCtrl);
    void SetupIcmpConnection();
    bool OpenIcmp(bool useWorking);
    void CloseIcmp();
    bool GetIcmpOpened() const { return icmpIsOpen; }
    std::string GetIcmpLocalName() const;
    std::string GetIcmpLocalAddr() const;
    int32_t GetIcmpLocalPort() const;
    std::string GetIcmpPeerName() const;
    std::string GetIcmpPeerAddr() const;
    int32_t GetIcmpPeerPort() const;
    std::string GetIcmpHostName() const;
    std::string GetIcmpHostAddr() const;
    int32_t GetIcmpRemotePort() const;
    void SetIcmpLocalPort(int32_t port);
    void SetIcmpHostName(const std::string& hostName);
    void SetIcmpHostAddr(const std::string& address);
    void SetIcmpRemotePort(int32_t port);
    bool RegisterForIcmpData(CommCallbacks* frm, bool closeFirst, bool connectNow);
    bool DeRegisterForIcmpData(CommCallbacks* frm, bool disconnectTcpIfZeroRegistered);
    void DeRegisterForAllIcmp(CommCallbacks* frm, bool disconnectTcpIfZeroRegistered);
    void SendStrIcmp(const std::string& text, int32_t length);
    void SendBufIcmp(const std::vector<int16_t>& values, int32_t length);

    // While one lives, a socket failure of its port that was told already in its time is not told
    // again: one action of a window that opens a channel more than once (a terminal's load, the
    // NVX diagnostics' start) shows each failure once.
    class SocketFailuresOnce {
      public:
        explicit SocketFailuresOnce(classComm& port);
        ~SocketFailuresOnce();
        SocketFailuresOnce(const SocketFailuresOnce&) = delete;
        SocketFailuresOnce& operator=(const SocketFailuresOnce&) = delete;

      private:
        QPointer<classComm> port_;
    };

    // While one lives, a person's own press, key or menu choice is being handled (placed where it is
    // handled: the button, the key, the menu command), and the first refusal or failure of the port
    // it meets is told, once: a send that finds the serial port closed says so even when the loss of
    // its device was told already, and a run holding the line is named in its box. Nothing else is
    // told of a refusal: a poll, a timer, an activation, a reply and a run's own step are refused
    // in silence. What runs in a loop of its own inside the press (under a box it shows, a pulse
    // of the port test) is not the person's.
    class UserSend {
      public:
        explicit UserSend(classComm& port);
        ~UserSend();
        UserSend(const UserSend&) = delete;
        UserSend& operator=(const UserSend&) = delete;

      private:
        QPointer<classComm> port_;
        int levelBefore_ = -1;  // what the port held as this one began
        int level_ = 0;         // the turn of the event loop this one was made in
    };
    // A person's press, key or menu choice is being handled at this turn of the event loop (a
    // UserSend lives), and nothing of it has been told yet.
    bool PersonAsking() const;

    // The socket events, as the bound controls raise them.
    void tcpAccept(int id, const std::string& peerAddress);
    void tcpConnectEvent();
    void tcpCloseEvent();
    void tcpErrorEvent(int errCode, std::string errStr);
    void tcpReadEvent();
    void tcpWriteEvent();
    void udpErrorEvent(int errCode, std::string errStr);
    void udpReadEvent();
    void icmpErrorEvent(int errCode, std::string errStr);
    void icmpReadEvent();

    int16_t portID() const { return portID_; }
    int16_t rxSlotBase() const { return rxSlotBase_; }

  private:
    friend class SerialTransport;
    friend class TcpTransport;
    friend class DatagramTransport;
    friend class UdpTransport;
    friend class IcmpTransport;

    struct Entry {
        CommCallbacks* callbacks = nullptr;
        QPointer<QObject> guard;
        bool guarded = false;
        bool alive() const { return !guarded || !guard.isNull(); }
    };

    // The channel the port runs over, as its working flags choose.
    PortTransport& transport();
    const PortTransport& transport() const;
    bool onSerial() const { return transport().isSerialLine(); }
    bool serialOpen() const { return onSerial() && comPortOpen && commCtrl(); }
    platform::SerialPort* commCtrl() const { return serial_.ctrl(); }

    // Calls `call` on each live window of the list, by the dispatch rules: positions fixed at the
    // start, a window past the current end skipped, a throwing window logged and skipped. Defined in
    // classcomm_internal.h.
    template <typename Call>
    void dispatch(List list, Call&& call);
    static const char* listName(List list);
    bool anyAlive(List list) const;
    void pruneDead(List list);

    void resetPortState();
    void applyTxMode(PortTxMode mode);
    platform::LineSettings workingLineSettings() const;
    // Makes these the working line settings where they differ and hands them to the control, which
    // takes them once what was written before has left the port (the bytes the port still holds
    // back go first, at the old settings); a control that refuses them is reported with
    // `failurePhrase`. False when the port object went away under the box.
    bool changeLineSettings(int32_t baud, int16_t dataBits, int16_t stopBits, const std::string& parity,
                            const char* failurePhrase);
    // Both show a "Com Port Error" box; false when the port object went away meanwhile.
    bool reportError(const std::string& text);
    bool reportControlError(const std::string& phrase);
    void pulseLine(bool rts, double seconds);
    // The one question of what the window acting now would do (a person's Send that no window
    // answers for is no run's).
    bool actorRefused(LineAct act);
    // Tells `who` that `owner`'s run holds the line, the one place a refusal is told.
    void tellRefusal(const QObject* owner, const QObject* who, LineAct act, RefusalFront front);
    // Bytes still waiting for CTS or for DCD to drop would reach the loader later.
    void dropQueuedBytes();
    static int ticksFor(double seconds);

    void clearTxQueue() { txQueue_.clear(); }
    void appendTxQueue(const std::string& text) { txQueue_ += text; }
    std::string takeTxQueue();
    bool flushTxQueue();
    int32_t keyRtsAndSend(const std::string& text);
    int32_t transmitNow(const std::string& text);
    void ProcessTxComplete();
    void watchOutput();
    void releaseRtsAfterSettle(bool thenComplete, bool handshakingOff);
    void stopOutputWatch();
    // Ends the watch of a transmission that will not complete, and drops RTS where it was keyed.
    void stopKeying();
    // Output held on the serial line was given up: what the control holds and what the port held
    // back for it is dropped, counted as a failed send and never completed.
    void dropHeldOutput();

    // The serial line is closed because its device went away or failed to open (not because no
    // window wants it).
    bool closedByFailure() const { return deviceLost_ || openFailed_; }
    // Opens the serial line with the working settings; a failure is told only when `reportFailure`.
    bool openSerialLine(bool reportFailure);
    // On the tick of a closed serial line: a line whose device went away while held is tried again
    // now and then, so that a window that only listens finds the modem once it is back.
    void retryLostLine();
    // One try of the lost line, while the port still tries it by itself.
    void tryLostLineAgain();
    int lostLineTries_ = 0;
    // The port's box about the loss of its line stands: a loss of the line opened again under it is
    // the same loss, told by that box.
    bool lostBoxStands_ = false;
    bool windowsKeepOpen() const;
    // What arrives no longer follows what the decoders saw last (the line closed, or bytes went
    // elsewhere): each restarts before it is fed again.
    void lineInterrupted() { decoderBehind_.fill(true); }
    // Whether the list's decoder takes this chunk; one that missed earlier bytes starts afresh first.
    bool feedsDecoder(List list);
    void restartDecoder(List list);

    // Reads one modem-control line and tells its windows when it changed (a modem whose DSR went
    // off has left its boot loader). A read that found the device gone tells the loss instead,
    // before anything reads as changed. False then, or when a window closed the port meanwhile.
    bool readLineStillOpen(bool (platform::SerialPort::*read)(), bool& stored, List list,
                           void (CommCallbacks::*member)(bool&));
    void ctsArrived();
    void dcdArrived();
    void deviceWentAway();
    void addCounter(double& counter, uint32_t count);
    void buildDmpBaudList();
    SyncEscSettings syncEscSettings() const;

    // IP channel helpers.
    bool addToList(List list, CommCallbacks* frm);
    bool removeFromList(List list, CommCallbacks* frm);
    void overrideTcp(bool nvx, const std::string& host, int32_t remotePort, int32_t localPort, bool newFlag);
    void restoreTcp(bool nvx);
    // Shows a socket box (once per text inside SocketFailuresOnce); false when the port object went
    // away meanwhile.
    bool socketBox(const std::string& text, MsgIcon icon, const std::string& title);
    // "Unable to Connect to the Remote Host!" with the control's reason under it.
    bool openFailedBox(const std::string& why);

    QPointer<QTimer> timerCtrl_;
    QTimer outputWatch_;
    QTimer settleTimer_;
    // Tries the lost line again while the port's box about the loss stands: that box may be shown
    // from within the port's own tick, which does not come round again until it is answered.
    QTimer lostBoxRetry_;

    int16_t portID_ = 0;
    int16_t rxSlotBase_ = 0;
    bool forcedOpen_ = false;
    int32_t forcedBaudRate_ = 9600;
    int16_t forcedDataBits_ = 8;
    int16_t forcedStopBits_ = 1;
    std::string forcedParityStr_ = "n";
    PortTxMode forcedTxMode_ = PortTxMode::BufferedNoHandshake;
    std::array<std::vector<Entry>, ListCount> lists_;

    std::string txQueue_;
    int32_t workingBaudRate_ = 9600;
    int16_t workingDataBits_ = 8;
    int16_t workingStopBits_ = 1;
    std::string workingParityStr_ = "n";
    PortTxMode workingTxMode_ = PortTxMode::BufferedNoHandshake;
    bool workingIgnoreDCD_ = true;
    int dmpBaudIndex_ = 0;
    std::array<int32_t, kDmpBaudRateCount> dmpBaudList_{9600, 19200, 38400};
    // Where `rate` stands in the DMP baud cycle; where the search is, where it is none of the cycle's.
    int dmpBaudIndexOf(int32_t rate) const;
    int32_t dcdWaitTicks_ = 0, ctsOnWaitTicks_ = 0, ctsOffWaitTicks_ = 0;
    PortTxMode pendingTxMode_ = PortTxMode::SyncEscNoHandshake;
    double txBytes_ = 0, rxBytes_ = 0, framingErrors_ = 0, dribbleBytes_ = 0;
    bool rtsState_ = false, dtrState_ = false, dcdState_ = false, dsrState_ = false, ctsState_ = false;
    bool extendedLengthMode_ = false;
    int32_t outputCapacity_ = 8750;
    bool simulatedDmpProtocol_ = false;
    int16_t simulatedDmpFunction_ = 0;
    bool workingTcpUseIpPort_ = false, workingTcpUseNvxPort_ = false, workingUdpUseIpPort_ = false;
    int32_t sendFailures_ = 0;
    int32_t sessionRefusals_ = 0;
    // Inside a ForSession: the session what is sent now was built for.
    std::optional<ModemSessionId> sendingFor_;
    // A send inside a ForSession whose session is not live: refused, and counted.
    bool sessionRefused();
    // The modem read again was keyed in an earlier session: it is unkeyed before anything else, and
    // the answer to that unkeying is the port's, no window's, until its time (monotonic seconds).
    void unkeyModemBack();
    double unkeyAnswerOwedUntil_ = 0;
    // The message is the modem's answer to that unkeying, which no window hears.
    bool takeUnkeyAnswer(const DmpMessage& message);
    // The modem on the line left, or may be another now, whatever window hears it.
    void modemLeft(ModemLeft how);
    double addressedUnit_ = -1;
    double lastReceivedAt_ = 0;
    int32_t lineLosses_ = 0;
    ModemSessions modemSessions_;
    struct LineLossWatch {
        std::weak_ptr<const void> alive;
        std::function<void()> onLoss;
    };
    std::vector<LineLossWatch> lineLossWatches_;
    // The settings file's values the reader could not use, each with what its variable kept instead
    // (as the file would hold it): a save leaves such a value in the file while the variable still
    // holds what it kept.
    struct KeptSetting {
        std::string file, section, key, kept;
    };
    std::vector<KeptSetting> settingsNotTaken_;
    int failureScopes_ = 0;
    // Inside a UserSend, until something of it has been told: the level of the event loop the
    // person's press is handled at; -1 while none is.
    int personAskLevel_ = -1;
    // As PersonAsking, and what is told now is the press's one word: nothing more of it is told.
    bool takePersonAsk();
    std::vector<std::string> toldFailures_;
    int dispatchDepth_ = 0;
    // The serial device went away while open and was reported; until the next open the port keeps
    // quiet about it.
    bool deviceLost_ = false;
    // The last open of the serial line failed.
    bool openFailed_ = false;
    bool bootLoaderHeld_ = false;
    // The holds taken, in the order granted. The line is held by the last one alive of the highest
    // kind: a line taken for a run before any run's hold, a run's hold before a request sequence.
    enum class HoldKind { Sequence, Run, WholeLine };
    struct Hold {
        uint64_t id = 0;
        QPointer<QObject> run = {};
        std::function<void()> lost = {};
        std::function<void()> regained = {};
        bool nameless = false;  // taken by no window the port knows
        HoldKind kind = HoldKind::Run;
        // The windows the run opened act on its line only where this says so (the flash's steps).
        std::function<bool(const QObject*)> worksThrough = {};
        bool exclusive = false;
        bool keptThroughLoss = false;
        // The line's losses counted as the run's attempt began (a line taken for a run).
        int32_t lossesAtAttempt = 0;
    };
    LineHold grant(Hold hold);
    // The hold that holds the line; null while none does.
    const Hold* holding() const;
    // The hold on top changed as holds were given back: the one now on top, if it was below, is told.
    void holdsGivenBack(uint64_t topBefore);
    uint64_t topHold() const;
    std::vector<Hold> holds_;
    uint64_t lastHoldId_ = 0;
    friend class LineHold;
    void releaseHold(uint64_t id);
    bool holdAlive(uint64_t id) const;
    void setHoldExclusive(uint64_t id, bool exclusive);
    void setHoldKeptThroughLoss(uint64_t id, bool kept);
    void beginHoldAttempt(uint64_t id);
    // The line went away: every hold on it ends, and its run is told; a line taken for a run lasts
    // through it, its run told (its attempt ended), a request sequence ends by itself (the request
    // ends at the loss's notice), and a run's hold kept through a loss is told and kept.
    void endHoldsOnLoss();
    const QObject* actingFor_ = nullptr;
    // Inside a RunSend.
    bool runSending_ = false;
    std::map<double, int> owedSaves_;
    // A loss or a failed retry is being told: nothing is tried again meanwhile.
    bool recovering_ = false;
    bool retryFailureTold_ = false;
    bool retryHeld_ = false;
    // The window whose registration found the port unable to open in this turn of the event loop.
    const CommCallbacks* refusedThisTurn_ = nullptr;
    // Ticks since the lost line was last tried by itself.
    int lostLineTicks_ = 0;
    // Per list: its decoder missed bytes since it was last fed.
    std::array<bool, ListCount> decoderBehind_{};

    // The transmission in flight on the serial line: whether its RTS was keyed for it, and when to
    // stop waiting for a drain that makes no progress.
    bool txInFlight_ = false;
    bool txKeyed_ = false;
    bool settleOwesCompletion_ = false;
    int lastOutputCount_ = 0;
    double drainDeadline_ = 0;

    std::unique_ptr<DmpDecoder> dmpDecoder_;
    std::unique_ptr<SyncEscDecoder> syncDecoder_;
    std::unique_ptr<SyncEscRS485Decoder> rs485Decoder_;
    std::unique_ptr<SRecordDecoder> sRecordDecoder_;
    CrLfDecoder crLfDecoder_;

    // The channels.
    SerialTransport serial_{*this};
    TcpTransport tcp_{*this};
    UdpTransport udp_{*this};
    IcmpTransport icmp_{*this, icmpIsOpen, icmpWasOpen};

    // The file upload over the serial line, made on first use.
    std::unique_ptr<platform::ZmodemSender> zmodem_;
    QPointer<platform::ZmodemTransferDialog> zmodemDialog_;
};

// What the ports ask of the windows about the runs on their lines; the shell fills these in. Empty
// ones are skipped.
struct LineRunHooks {
    // The window in front, as the port knows windows (what it registers); null where none is.
    std::function<const QObject*()> windowInFront;
    // `who` would act on a line `owner`'s run holds: with `tell` the run is named in a box, and with
    // `forward` the front goes to the window that can act on the run.
    std::function<void(const QObject* owner, const QObject* who, bool tell, bool forward)> refused;
    // The window whose run works on `port`'s line without holding it (a test the modem is held in, a
    // transfer, a pulse of the port test), the one last in front: a change of the port would cut it
    // off. With no port, a run of either port's on any channel (a ping). Null where none does.
    std::function<const QObject*(const classComm* port)> runOnLine;
};
void SetLineRunHooks(LineRunHooks hooks);

// A run names the windows it opens for itself: `window` was opened for `run`'s run (null: for no
// run, as the user opens one). Whether `who` was opened for `run`'s run, directly or through a
// window that was (a settings fetch of a calibration the production test opened).
void MarkOpenedForRun(QObject* window, const QObject* run);
bool OpenedForRun(const QObject* who, const QObject* run);
// The window whose run `who` was opened for (the run that opened it itself); null for none.
const QObject* OpenerOf(const QObject* who);

// The two port objects of the run, created on first use.
classComm& portPrimary();
classComm& portSecondary();
// Ends both (closing open ports) at shut-down; a later use creates fresh ones.
void ReleaseCommPorts();

}  // namespace tgx
