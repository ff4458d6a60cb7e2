// The request pattern the two identity windows share (short ID and comment, serial number): the fetch
// of the modem's current parameters on activation, one request at a time on the window's request
// engine, the reset with its restart and ready waits, the modem restarting on its own, DSR lost and
// back, and time-outs that count only while the window is in front (the window's gate).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/radioparms.h"
#include "core/replies.h"
#include "link/classcomm.h"
#include "link/messagestores.h"
#include "link/requestengine.h"

namespace tgx {

enum class IdState : int32_t {
    Idle,
    FetchingParms,
    ParmsReceived,
    ReadingBanner,  // the banner of the modem about to be written, for its serial number
    ProgrammingShortId,
    SavingShortId,
    ProgrammingComment,
    SavingComment,
    InitSent,
    ModemOff,
    ModemPoweredUp,
    Resetting,
    AwaitingRestart,
    AwaitingReady,
};

// Restart waits after each reset command (time-outs allowed), and the ready answer's.
inline constexpr int kXResetRestartWaits = 4;
inline constexpr int kResetRestartWaits = 10;
inline constexpr int kReadyWaits = 4;

class IdentityHost : public RequestHost {
  public:
    virtual bool isActiveChild() const = 0;
    virtual void incrementTestNumber(bool advance) = 0;
    void requestResent() override { incrementTestNumber(true); }
    virtual void closeWindow() = 0;
    // Shows the current-settings window for this window.
    virtual void fetchCurrentParms() = 0;
    // The status line: the step under way, "" for the window's idle text.
    virtual void showProgress(const std::string& text) = 0;
    // The fields show the window's record again: it now holds the modem on the line.
    virtual void showRecord() {}
};

// The highest short ID the modem whose banner this is takes.
int16_t ShortIdLimit(const VersionInfo& version);

class IdentityLogic {
  public:
    // `lastPortNumber` outlives the window: it is the port number of the previous activation in
    // the run.
    IdentityLogic(IdentityHost& host, classComm& port, int16_t& lastPortNumber)
        : host_(host), engine_(host, port), lastPortNumber_(lastPortNumber) {}
    virtual ~IdentityLogic() = default;
    IdentityLogic(const IdentityLogic&) = delete;
    IdentityLogic& operator=(const IdentityLogic&) = delete;

    IdState requestState() const { return state_; }
    int retryCount() const { return engine_.retryCount(); }
    int restartWaitLimit() const { return restartWaitLimit_; }
    bool parmsFetched() const { return parmsFetched_; }
    bool requestInFlight() const { return engine_.busy(); }

    virtual void load();
    // The activation, after the port settings: a new port number, DSR, then the fetch or the end of
    // one. The window may have closed on return (DSR off).
    void activate();
    void FetchCurrentParms();
    // Whether the modem can be written to now, as a press finds it: a line that went away is tried
    // again, and a line that will not open (told by the port) or a modem without DSR is told, as
    // the transfer window's OK does. False when nothing may be sent.
    bool lineReady();
    // A press acts in Idle only with the window in front; one that finds it behind does nothing, but
    // where a run holding the line took the front from it (its activation refused), the press is told
    // that run's refusal.
    bool pressedInFront();
    // The end of the fetch: true when the modem's parameters were taken into the window's record;
    // the window then shows them and, in front, runs its activation again.
    bool UpdateParms(bool parmsWereFound);
    void RxDmpData(const DmpMessage& message);
    void RxDsrChange(bool dsrOn);
    // A time-out of the response timer that passed the window's gate.
    void onResponseTimeout();

  protected:
    virtual RadioParms& record() = 0;
    // The window's own request answered in one of its states.
    virtual void answered(IdState state) = 0;
    // The status text of a step; "" leaves the status line as it is.
    virtual std::string stepText(IdState state) const = 0;
    virtual void FinishRequest();

    // Drops what is in flight and starts the request in `state`.
    void startRequest(IdState state, Request request);
    // The write of a press, built once the banner is in: none when the modem on the line cannot take
    // it (its check has said why).
    using WriteBuilder = std::function<std::optional<Request>()>;
    // Reads the banner of the modem on the line first. Where that is not the modem the window shows,
    // the window shows it instead and writes nothing; otherwise the write of `state` is built for it
    // and started. The saves a write cut short leaves owing are filed under the serial number that
    // modem gave.
    void writeAfterBanner(IdState state, WriteBuilder write);
    // The modem on the line as its banner gave it in this run: what it is told (the short IDs it
    // takes, the reset it knows) comes from here, never from the record the window shows.
    const VersionInfo& modemOnLine() const { return banner_; }
    // The window's record takes the modem on the line, the fields show it, and the user is told that
    // nothing was written; the window ends the press. A window with presses queued drops them.
    virtual void showModemOnLine();
    // Whether the modem whose banner was just read is the one the window shows.
    virtual bool showsModemOnLine();
    // A window that showed no modem takes the identity of the one on the line (serial number, model,
    // firmware) and keeps the values the user entered for it.
    virtual void takeModemOnLine();
    // A command confirmed by ":Ok"; without it, told as "Unit not responding to <step>!", and a reply
    // line of the modem's without it as the modem refusing the step, with its words.
    static Request textRequest(std::string text, const std::string& step);
    // The request as a write: `saves` (OwedSave bits) are what the modem owes once it went out,
    // until writesSaved.
    Request writeRequest(Request request, int saves);
    // The modem confirmed the save of the writes under way, or lost them with its power: it owes
    // nothing for them any more.
    void writesSaved();
    void SendStationReset();
    bool nvxLink() const;

    IdentityHost& host_;
    RequestEngine engine_;
    IdState state_ = IdState::FetchingParms;
    // The Short ID the press under way wrote to the modem (-1: none). A modem may answer from it as
    // soon as it took it: from then on its answers come from that ID or the one the port knows.
    double givenShortId_ = -1;

  private:
    void requestFailed();
    // The request answered by the modem on the line, from the Short ID this press gave it too.
    Request fromModem(Request request) const;

    int16_t& lastPortNumber_;
    // What the writes under way owe the modem until their save (OwedSave bits).
    int owedSaves_ = 0;
    // The banner read before the writes, the serial number it gave (none: what it owes, every modem
    // without one owes), and the write that follows it.
    VersionInfo banner_;
    std::optional<double> modemSerial_;
    IdState writeState_ = IdState::Idle;
    WriteBuilder write_;
    int restartWaitLimit_ = kResetRestartWaits;
    bool parmsFetched_ = false;
};

}  // namespace tgx
