// The offline link test: "LISTX " blocks to a remote unit over the radio, acknowledged by the local
// modem and answered by the remote's diagnostics packet and its list-style reply; the counts, the
// three link qualities, the pauses, the restart and reset waits. The report line and the settings
// section are here too. The logic knows its window through LinkHost.
#pragma once

#include <cstdint>
#include <string>

#include "core/radioparms.h"
#include "windowbase/windowplace.h"

namespace tgx {

inline constexpr const char* kLinkTestPattern =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890abcdefghijklmnopqrstuvwxyz!@#$%^&*()-=}{[].,><?/;:`@!#$%^&12345";
inline constexpr int kLinkPatternLength = 99;

// "LISTX " and the pattern rotated left by `offset`.
std::string LinkTestCommand(int offset);

struct LinkQualities {
    double toRemote = 0, fromRemote = 0, overall = 0;
};
// No quality is above 1. Where the remote's good count is above its total the to-remote quality is
// the share of blocks the remote answered; where its total is 0 it is 0.
LinkQualities ComputeLinkQualities(double remoteGood, double remoteTotal, double blocksRxed,
                                   double blocksTxed, double responsesRxed);
std::string QualityText(double fraction);  // "0.000 %"

std::string LinkReportHeader();
std::string FormatLinkReportLine(const std::string& localId, const std::string& remoteId,
                                 const std::string& txed, const std::string& responses,
                                 const std::string& rxed, const std::string& toRemote,
                                 const std::string& fromRemote, const std::string& overall,
                                 const std::string& timeAndDate);

struct LinkSettings {
    WindowPlace place;
    double blocks = 0;
    int16_t blockDelay = 0;
    std::string linkTestFile;  // empty: the program folder's "LinkTst.txt"
};
void RestoreLinkSettings(LinkSettings& s, const std::string& fileName, const std::string& section);
void SaveLinkSettings(const LinkSettings& s, const std::string& fileName, const std::string& section);

// The steps of a test. A block's answer comes in three parts: the local modem's acknowledgement, the
// remote's diagnostics packet and its list-style reply; the last block (Stop, or the count reached)
// is awaited the same way and then ends the test. Ending the test resets the modem unless the test
// changed nothing.
enum class LinkState : int32_t {
    Idle,
    FetchingSettings,  // the modem's settings are being read (on load, after a restart)
    SettingsFetched,   // continues on activation
    BlockDue,          // the next block goes at the next tick of the window's time
    AckAwaited,
    DiagAwaited,
    ReplyAwaited,
    LastAckAwaited,
    LastDiagAwaited,
    LastReplyAwaited,
    PoweredOff,       // DSR dropped
    PoweredOn,        // DSR back: the settings are read again on the restart or after a few ticks
    ResetAckAwaited,  // the reset sent at the end, its acknowledgement awaited ("250 OK" on NVX)
    RestartAwaited,   // the modem's restart message after the reset
    EnquiryAwaited,   // the enquiry that follows the restart
};

class LinkHost {
  public:
    virtual ~LinkHost() = default;
    // The window's time runs (`WindowTimeRuns`): it is in front or its run holds the line, and no
    // dialog holds it back. Blocks go out, and time-outs and retries count, only then.
    virtual bool timeRuns() const = 0;
    virtual void startResponseTimer(int intervalMs) = 0;
    virtual void stopResponseTimer() = 0;
    virtual void startTxTimer(int intervalMs) = 0;
    virtual void stopTxTimer() = 0;
    // False when the port could not take the command.
    virtual bool sendCommand(const std::string& command, double unit, int16_t opcode) = 0;
    virtual bool nvxPort() const = 0;
    virtual void fetchSettings() = 0;
    virtual void closeWindow() = 0;
    virtual void showCounts(double txed, double responses, double rxed) = 0;
    virtual void showQualities(const LinkQualities& q) = 0;
    // What the window's buttons and fields show, drawn from the test's state as it now stands, on
    // every road (a start, a pause, a refusal, a start that waited, a run ending under the window):
    // while blocks go Pause is live and Start, Save, the count and the delay are locked; otherwise
    // the reverse.
    virtual void showRunState(bool blocksGoing) = 0;
    virtual void incrementTestNumber() = 0;
    // The run takes its line before it shows or sends anything (the person's Start, the reset at the
    // end) and gives it back as it ends. False when another run holds the line: the person has been
    // told who does, and nothing may change.
    virtual bool holdLine() { return true; }
    virtual void releaseLine() {}
};

class LinkTestLogic {
  public:
    explicit LinkTestLogic(LinkHost& host) : host_(host) {}
    // A new load of the window.
    void reopen() { closed_ = false; }

    bool engineering = false;

    // Window actions.
    // The remote ID is the number in the combo's text; Start refuses a number that is no valid short
    // ID, and a text that is no number starts the test with the remote ID as it was.
    void StartLinkTest(const std::string& remoteText, double blocksField, int32_t blockDelayMs);
    void StopSendingBlocks();
    void Clear();
    void EndLinkTest();
    void EnterIdleState();
    // Blocks go: one is due or its answer awaited, and more follow.
    bool SendingBlocks() const;
    // The settings fetch ended: whether it found them, and the record it read.
    bool UpdateParms(bool parmsWereFound, const RadioParms& parms);
    void PrepareTestRegisters();

    // Port and timer events.
    void RxDmpData(int opcode, double sender, const std::string& data);
    void RxDsrChange(bool dsrFlag);
    // The line went away under the run and its hold with it: the blocks stop, and a reset at the end
    // cannot go out.
    void LineLost();
    void onResponseTimer();
    void onTxTimer();

    LinkState testState = LinkState::FetchingSettings;
    bool startPending = false, endPending = false;
    bool settingsFetched = false;
    bool replyReceived = false;
    double blocksTxed = 0, responsesRxed = 0, blocksRxed = 0;
    double remoteGoodCount = 0, remoteTotalCount = 0;
    double blocksToSend = 0;
    double remoteId = 0;
    int32_t responseTimeout = 6000, txInterval = 250;
    int32_t responseInterval = 4000;  // the response timer's interval when not given anew
    int retryCount = 0, retryLimit = 10;
    int regLastIndex = 0;
    int patternOffset = 0;
    double roundTripSeconds = 0;
    std::string rxText;
    RadioParms modemParms{};
    int prevGoodNibble = 0, prevTotalNibble = 0;

  private:
    void showRunState() { host_.showRunState(SendingBlocks()); }
    void SendTestBlock();
    void CountDiagPacket(int good, int total);
    void CountResponse();
    void CountReceivedBlock(bool sendNext);
    void UpdateLinkQuality();
    bool takeReply(const std::string& data);
    void failReset();
    void close();

    LinkHost& host_;
    bool closed_ = false;
    std::string pendingRemote_;
    double pendingBlocks_ = 0;
    int32_t pendingDelayMs_ = 0;
    double sendTime_ = 0;
    std::string resetCommand_;
};

}  // namespace tgx
