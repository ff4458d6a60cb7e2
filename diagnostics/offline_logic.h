// The offline diagnostics request cycle: polls the local modem, one remote unit or every unit of the
// diagnostics ID list with "DIAG", reads a remote unit's version and device 0 settings before its
// first request, keys and unkeys a transmitter, reads the local level display, switches a unit's
// external outputs and resets the local modem at the end of the test. Each request goes out on the
// window's request engine, one at a time (`requestState` names it); requests asked for meanwhile
// wait in their pending flags and the dispatcher starts them in order of priority once the one in
// flight ends. offline_logic.cpp holds the requests, their replies and time-outs, the dispatcher,
// the outputs and the end of the test; offline_poll.cpp the poll of a unit or of the list;
// offline_keying.cpp the keyed-transmitter test and the level reading.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/parmlists.h"
#include "core/radioparms.h"
#include "diagnostics/diagreplies.h"
#include "link/classcomm.h"
#include "link/messagestores.h"
#include "link/modemsession.h"
#include "link/recordsession.h"
#include "link/requestengine.h"

namespace tgx {

// What the window keeps of one unit: its last complete diagnostics reply and what its settings say.
struct OfflineUnitRecord {
    DiagValues diag;
    bool configKnown = false;  // version and device 0 settings read (always for the local modem)
    bool autoUnkey = false;    // ends a transmission by itself even with its Tx time-out 0
    int16_t ioConfig = 0;      // 16: external I/O 1 is an output, 32: I/O 2
    int32_t txTimeout = 0;     // seconds, 0: disabled; the register is read as unsigned
    bool operator==(const OfflineUnitRecord&) const = default;
};

inline constexpr int16_t kExt1IsOutput = 16;
inline constexpr int16_t kExt2IsOutput = 32;

// The window's states: idle, the settings read by the current-settings window, the DSR line, and the
// request in flight on the engine (an acknowledged command's reply is a state of its own).
enum OfflineState : int32_t {
    kOffIdle,
    kOffReadingSettings,
    kOffSettingsArrived,
    kOffVersion,
    kOffDevice0,
    kOffTxOffAck,
    kOffTxOffReply,
    kOffTxOnAck,
    kOffTxOnReply,
    kOffRawPower,
    kOffLevelPower,
    kOffLevelRssi,
    kOffLevelPeak,
    kOffDiagAck,
    kOffDiagReply,
    kOffExt1Ack,
    kOffExt1Reply,
    kOffExt2Ack,
    kOffExt2Reply,
    kOffDsrOff,
    kOffDsrOn,
    kOffResetSent,
    kOffResetAcked,
    kOffRestarted,
};

// What the diagnostics poll is doing: nothing, asking the unit it started with (the local modem or
// the selected remote), asking the next unit of the list, or reading a unit's information first.
enum OfflinePoll : int32_t { kPollNone, kPollFirstUnit, kPollListUnit, kPollUnitInfo };

// Resends of a request, and time-out ticks after a DSR return, before giving up.
inline constexpr int kOfflineResends = 3;
// The response time-out (milliseconds); an IP link's longer response interval takes its place.
inline constexpr int kOfflineResponseMs = 2000;
inline constexpr int kDsrReturnTicks = 5;
// Ticks allowed for the restart message after "XSTATIONRESET 00" and after "STATIONRESET", and for
// the enquiry after the restart message.
inline constexpr int kXResetWaitTicks = 4;
inline constexpr int kResetWaitTicks = 10;
inline constexpr int kEnquiryWaitTicks = 4;
// Transmit display: a Tx time-out above this is shown in two ticks of half its length; a unit that
// unkeys by itself with its time-out disabled is taken to do so after the second value.
inline constexpr int32_t kTxDisplaySplitSeconds = 60;
inline constexpr int32_t kAutoUnkeySeconds = 30;
// The transceiver's status after a keying that went out unanswered: the unit may take it late.
inline constexpr const char* kTxMayBeKeyedText = "Tx Failed: May Be Keyed (F6 Unkeys)";

// The engine's response timer runs at the interval the logic chose at its activation.
class OfflineHost : public RequestHost {
  public:
    virtual void startTxDisplayTimer(int64_t intervalMs) = 0;
    virtual void stopTxDisplayTimer() = 0;
    virtual bool isActiveChild() const = 0;
    virtual void incrementTestNumber(bool advance) = 0;
    void requestResent() override { incrementTestNumber(true); }
    virtual void closeWindow() = 0;
    // Opens the current-settings window for the local modem with this window registered.
    virtual void fetchCurrentParms() = 0;
    virtual void showUnit(const OfflineUnitRecord& record) = 0;
    virtual void clearUnitDisplay() = 0;
    virtual void setProgress(int percent) = 0;
    virtual void setBusy(bool busy) = 0;
    virtual void setXcvrStatus(const std::string& text) = 0;
    virtual void resetLevelDisplay(bool transmitting) = 0;
    virtual void showLevel(const std::string& reading, int percent) = 0;
    // The remote list was rebuilt (remoteIds) or another of its items selected.
    virtual void remoteListChanged() = 0;
    virtual void selectRemote(int index) = 0;
};

class OfflineLogic {
  public:
    OfflineLogic(OfflineHost& host, classComm& port) : host_(host), engine_(host, port) {}

    // What the window's controls say; the window keeps them up to date.
    bool localSelected = true;   // optionLocal, else optionRemote
    bool listAll = false;        // optionRemoteList, else optionRemoteSelected
    int selectedIndex = -1;      // comboRemoteIDs
    int16_t localId = 1;         // textLocalId
    int txMode = 1;              // the selected item's data of comboTransmitMode
    bool dbmPwr = false;         // checkDbmPwr
    bool peakAndRevPwr = false;  // checkPeakAndRevPwr
    bool ext1On = false, ext2On = false;
    bool diagEn = true;

    // Load, activation, deactivation (the window lost the front) and the current settings' arrival.
    void load();
    // False when the window closed itself (no DSR).
    bool activate();
    void deactivate();
    void updateParms(bool parmsWereFound);
    void dsrChanged(bool on);
    void rxDmpData(const DmpMessage& message);
    void responseTimeout();
    void diagnosticsTick();
    void txDisplayTick();

    // The buttons and keys. Get Diags first has the port try a device that failed once more; a port
    // that stays closed could send nothing, and the user is told.
    void getDiags();
    void startDiagsPoll(bool clearFirst);
    void stopPoll();
    void endTestAndClose();
    void keyTransmitter();
    void unkeyTransmitter();
    void ext1Clicked();
    void ext2Clicked();
    // The window is going, for whatever reason: a keyed transmitter is unkeyed first.
    void unloading();

    // The remote list of the diagnostics ID list, without the local ID; rebuilt when either changed.
    void refreshRemoteIdList();
    const std::vector<int16_t>& remoteIds() const { return remoteIds_; }
    // Record 0 is the local modem, record k the remote unit of list item k - 1.
    const std::vector<OfflineUnitRecord>& records() const { return records_; }
    const OfflineUnitRecord* currentRecord() const;
    void showCurrentUnit();

    OfflineState requestState() const { return requestState_; }
    OfflinePoll pollMode() const { return pollMode_; }
    bool parmsRequested() const { return parmsRequested_; }
    bool txDisplayOn() const { return txDisplayOn_; }
    int retryCount() const { return engine_.retryCount(); }
    int remoteWaitTicks() const { return remoteWaitTicks_; }
    int16_t testListLast() const { return testListLast_; }
    const RadioParms& offlineParms() const { return offlineParms_; }
    // The unit last keyed and not unkeyed since (its address), if any.
    std::optional<int32_t> keyedUnit() const { return keyedUnit_; }
    bool nvxLink() const;
    // The session the settings record was read in, which every command of the window carries (the
    // port sends none of a session that ended: a lost line, the power going off, the modem's restart,
    // the port closed and opened again), and the one question asked before the window acts on the
    // record (`readFirst`). The remote units' records were read through that session's modem too.
    const RecordSession& record() const { return record_; }
    // The window's run works with its modem: a request awaits its answer, a diagnostics poll is under
    // way or waits to start, or a transmitter it keyed is on. (Its level poll is the window's to tell.)
    bool runUnderWay() const {
        return engine_.busy() || pollMode_ != kPollNone || diagPending_ || keyedUnit_.has_value();
    }

  private:
    // How the resend of a time-out goes out: its operation starts again and begins its request as
    // a resend of the one in flight, counted in the main window's resend counter or not.
    enum class Resend { None, Counted, Quiet };

    bool idle() const { return requestState_ == kOffIdle; }
    classComm* port() const { return engine_.hasPort() ? &engine_.port() : nullptr; }
    // A state with no request of the engine's: whatever was in flight is dropped.
    void enterState(OfflineState state);
    bool send(classComm& port, const std::string& command, double address);
    Request request(OfflineState state);
    Request sending(OfflineState state, const std::string& command, double address);
    void begin(OfflineState state, Request request);
    void waitForReply(OfflineState state);
    void unsent(OfflineState state);
    void sendToUnit(const std::string& command, OfflineState state, OfflineState nvxState);
    void abandonPollIfUnsent();
    void answered(OfflineState state);
    void timedOut(OfflineState state);
    void resendBy(Resend resend, const std::function<void()>& restart);
    RequestEvent restartOrFail(Resend resend, const std::function<void()>& restart);
    void diagRefused();
    void runPendingRequests();
    void takeLocalSettings();
    void addressLocal();
    void addressSelected();
    bool connectNvxUnit(int32_t id);
    double findNvxAddress(int32_t id) const;
    void fetchCurrentParms();
    void setupTestMode();
    // The one question before the window acts on its modem (`RecordSession::readFirst`): true where
    // the record is the live session's, or the window's own settings read is under way (what waits
    // for it goes with the record it brings); otherwise the window in front starts reading the modem
    // and does nothing more.
    bool readFirst(RecordSession::Asker asker);
    // `ownReadAside`: the window's own settings read holding the line is no other run.
    bool lineHeldByAnotherRun(bool ownReadAside = false) const;
    void dropWaitingKeying();
    void requestUnitVersion();
    void requestUnitDevice0();
    void sendDiag();
    void askUnit(bool& waiting, OfflinePoll diagMode, bool askAgain = false);
    void pollNextRemote(bool sameUnit);
    void endPoll();
    // The list selects the item, and the labels show its unit as they do when the person picks it.
    void selectListItem(int index);
    void abandonPoll();
    void setPollProgress();
    void unitInfoFailed();
    void sendExtOutput(int line);
    void extHandled(int line);
    ReplyVerdict levelReply(const DmpMessage& message, std::string& collected);
    ReplyVerdict diagReply(const DmpMessage& message, std::string& collected);
    void takeNewSession(ModemSessionId before);
    void localKeyingEnded();
    bool holdForKeying();
    void endKeyingHoldUnlessKeyed();
    void keyingLost();
    void keyingFailed(bool keying, OfflineState state);
    void unkeyed();
    void showTxFailed(bool mayBeKeyed);
    void sendReset();

    OfflineHost& host_;
    RequestEngine engine_;

    OfflineState requestState_ = kOffIdle;
    Resend resend_ = Resend::None;
    // The DIAG reply said "Invalid command": the request stays in flight for its resend.
    bool diagRefused_ = false;
    int intervalMs_ = kOfflineResponseMs;
    int resetWaitTicks_ = kResetWaitTicks;
    int remoteWaitTicks_ = 3;
    OfflinePoll pollMode_ = kPollNone;
    bool listPollActive_ = false;
    int savedListIndex_ = -1;
    int pollUnitCount_ = 1;
    int pollProgressCount_ = 0;
    int recordIndex_ = 0;
    int32_t unitAddress_ = 0;
    double nvxUnitAddress_ = 0;
    std::string nvxHost_;
    bool txDisplayOn_ = false;
    int txDisplayExtraTicks_ = 0;
    bool parmsRequested_ = false;
    int16_t lastPortNumber_ = 0;
    int16_t lastLocalId_ = 0;
    bool diagPending_ = false, ext1Pending_ = false, ext2Pending_ = false, txOnPending_ = false,
         txOffPending_ = false, nextRemotePending_ = false, stopPending_ = false, closePending_ = false;
    // The port could not send the last request (it counted the send as failed).
    bool sendRefused_ = false;
    RadioParms offlineParms_{};
    // The session `offlineParms_` and the remote units' records were read in, and how the last read
    // of the settings ended.
    RecordSession record_;
    VersionInfo remoteVersion_{};
    ParmList device0List_;
    int16_t testListLast_ = 0;
    std::string levelReading_;
    int levelPercent_ = 0;
    std::vector<int16_t> remoteIds_;
    std::vector<OfflineUnitRecord> records_{1};
    std::optional<int32_t> keyedUnit_;
    // The unit whose keying went unanswered: it may have keyed late, and is sent TXOFF as it closes.
    std::optional<int32_t> unansweredKeying_;
    // The keying's hold on the line, from the key press until no unit is keyed and none waits.
    LineHold keyHold_;
};

// What the unit panel of the window shows for a record; `dbm` shows powers in dBm.
struct OfflineUnitTexts {
    std::string unitId, rssi, battery, temperature, fwdPower, revPower, good, total, txTimeout, ext1, ext2;
    bool ext1Checked = false, ext1Enabled = false, ext2Checked = false, ext2Enabled = false;
    bool empty = false;  // nothing read yet: the "----" form
};
OfflineUnitTexts OfflineUnitDisplay(const OfflineUnitRecord& record, bool dbm);
OfflineUnitTexts OfflineClearedDisplay(bool dbm);

// The interval of the transmit display timer and the extra ticks for a Tx time-out of `seconds`
// (a unit that unkeys by itself with 0 counts as kAutoUnkeySeconds); interval 0: no end.
struct TxDisplayTiming {
    int64_t intervalMs = 0;
    int extraTicks = 0;
};
TxDisplayTiming TxDisplayTimer(int32_t seconds, bool autoUnkey);

}  // namespace tgx
