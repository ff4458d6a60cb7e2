// The user test's request cycle: one request at a time on the window's request engine to the modem
// on the primary port: the channel switch and its storing (with the save and the reset), the
// transmitter on and off, the periodic diagnostics and level polls, the end of test by a reset, the
// fetch of the current settings, the modem restarting on its own and DSR lost and back. Actions that
// arrive while a request is outstanding wait as pending flags, served in a fixed order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/radioparms.h"
#include "diagnostics/diagreplies.h"
#include "link/classcomm.h"
#include "link/messagestores.h"
#include "link/recordsession.h"
#include "link/requestengine.h"

namespace tgx {

enum class UserTestState : int32_t {
    Idle = 0,
    FetchingParms = 1,
    ParmsReceived = 2,
    SelectingChannel = 3,
    TxOffSent = 4,
    TxOnSent = 5,
    RawPowerSent = 6,
    PollingPower = 7,
    PollingRssi = 8,
    PollingPeak = 9,
    PollingDiag = 10,
    ModemOff = 11,
    ModemPoweredUp = 12,
    StoringChannel = 13,
    SavingChannel = 14,
    Resetting = 15,
    AwaitingRestart = 16,
    AwaitingReady = 17,
    EndResetting = 18,
    EndAwaitingRestart = 19,
    EndAwaitingReady = 20,
};

// The parameter that holds the modem's selected channel index.
inline constexpr int16_t kSelectedChannelParm = 221;

class UserTestHost : public RequestHost {
  public:
    virtual bool isActiveChild() const = 0;
    virtual void incrementTestNumber(bool advance) = 0;
    void requestResent() override { incrementTestNumber(true); }
    virtual void closeWindow() = 0;
    virtual void fetchCurrentParms() = 0;
    // The controls the cycle reads.
    virtual int selectedChannel() const = 0;  // the list index 0..15
    virtual int transmitMode() const = 0;     // the item value of the test mode: 1, 3, 4 or 5
    virtual bool peakAndRevPwr() const = 0;
    virtual bool dbmPwr() const = 0;
    // What it shows.
    virtual void showChannel(int index, const RadioParms& parms, bool sixteenChannels) = 0;
    virtual void resetLevelDisplay(bool transmitting) = 0;
    virtual void showLevel(const std::string& reading, int16_t percent) = 0;
    virtual void showDiagValues(const DiagValues& values) = 0;
    // The modem's keying ended by itself (a lost line, its restart, a key it never took): the power
    // readings shown were a keyed modem's, and go until the modem gives new ones.
    virtual void forgetPowerReadings() {}
    // The window has no record of the modem on the line (opened, or its modem left): nothing of a
    // modem is shown, neither channel nor frequencies, keying nor readings, until the next read.
    virtual void showNoRecord() = 0;
};

class UserTestLogic {
  public:
    // `lastPortNumber` outlives the window: the primary port's number at the last activation.
    UserTestLogic(UserTestHost& host, classComm& port, int16_t& lastPortNumber)
        : host_(host), engine_(host, port), lastPortNumber_(lastPortNumber) {
        port.WatchLineLoss(alive_, [this] { lineLost(); });
    }

    RadioParms modemParms;
    DiagValues lastDiag;
    bool parmsRequested = false;
    bool sixteenChannels = false;
    bool txKeyed = false;
    bool pollingEnabled = true;
    bool pollLevelNext = false;
    bool pendingEnd = false, pendingSelect = false, pendingSave = false, pendingTxOn = false,
         pendingTxOff = false;

    UserTestState requestState() const { return state_; }
    int retryCount() const { return engine_.retryCount(); }
    int resetWaitLimit() const { return resetWaitLimit_; }
    bool requestInFlight() const { return engine_.busy(); }
    // `modemParms` came from this window's own finished read of the modem on the line in the port's
    // live session (the modem has not restarted, lost its power or its line, nor the port closed
    // since): only such a record selects a channel, keys the transmitter or tells which reset the
    // modem takes, and every command carries its session.
    bool hasRecord() const { return engine_.hasPort() && record_.current(engine_.port()); }
    // A settings read this window asked for has not answered yet.
    bool fetchUnderWay() const { return fetchesOut_ > 0; }

    void load();
    // The activation, after the port settings. The window may have closed on return (DSR off).
    void activate();
    void requestCurrentParms();
    // The end of the fetch: true when the parameters were taken (the window then runs its
    // activation when it is in front).
    bool UpdateParms(bool parmsWereFound);
    void RxDmpData(const DmpMessage& message);
    void RxDsrChange(bool dsrOn);
    // A time-out, and a tick of the poll timer, that passed the window's gate.
    void onResponseTimeout();
    void poll();

    void selectChannel();
    void saveSelectedChannel();
    void transmitOn();
    void transmitOff();
    void endTest();
    void runPendingRequests();
    // The window closes for a reason other than the end of test while the transmitter may be
    // keyed: it is turned off at once, without waiting for the answer.
    void unkeyBeforeClosing();
    // The program quits under the window: the test ends at once, a transmitter that may be keyed is
    // turned off ("TXOFF", which nobody waits for), and nothing else is sent.
    void endTestOnQuit();

  private:
    // Whether the request went out (or waits): false when it ended at once, refused or unsent, and
    // the cycle went back to idle.
    bool start(UserTestState state, Request request);
    Request command(std::string text);
    Request resetRequest(bool endOfTest);
    Request pollRequest(std::function<bool(const std::string& collected)> complete);
    void sendChannel(bool& pending, UserTestState state, const char* command, const char* failure);
    void sendTxOn();
    bool holdForKeying();
    void endKeyingHoldUnlessKeyed();
    void unkeyedByModem();
    // The modem restarted, lost its power or its line: what it was told and what was read of it are
    // gone with it.
    void modemLeft();
    void lineLost();
    // Whether the run holding the line refuses this window's requests: another run's, not its own.
    bool lineHeldByAnotherRun() const;
    bool keyingMayBeOn() const;
    bool nvx() const;
    void unload();

    UserTestHost& host_;
    RequestEngine engine_;
    int16_t& lastPortNumber_;
    UserTestState state_ = UserTestState::FetchingParms;
    int resetWaitLimit_ = 10;
    int txOnTries_ = 0;  // resends of TXON with its power reading
    // Settings reads asked and not answered: a read asked again replaces the one before, whose end
    // comes first and is passed over.
    int fetchesOut_ = 0;
    // The session `modemParms` was read in, and how the window's last read ended.
    RecordSession record_;
    // The one question before the window acts on its modem (RecordSession::readFirst).
    bool readFirst(RecordSession::Asker asker);
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    // The keying's hold on the line, from the key press until the transmitter is off again.
    LineHold keyHold_;
};

}  // namespace tgx
