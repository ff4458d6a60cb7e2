// The flash programming run as a plain state machine: the power cycle seen on DSR, the boot
// loader's dialogue (wake-up, statistics, one "W" block at a time, erase, reset), the restart of
// the modem, and the modem's parameters read before, restored after and verified. It is fed the
// loader's text, DSR changes, the restart message, the Parms windows' callbacks, response-timer
// ticks and activations; everything it asks of its window goes through FlashHost. The loader's
// requests and the wait for the restart run one at a time on its RequestEngine; the parameters go
// through the Parms windows and their own engines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/radioparms.h"
#include "link/messagestores.h"
#include "link/requestengine.h"
#include "programming/bootloader.h"
#include "programming/flashimage.h"
#include "programming/flashquestions.h"
#include "windowbase/toolwindow.h"

namespace tgx {

inline constexpr int kFlashResponseMs = 1500;  // the response timer's interval
inline constexpr int kFlashStatsMs = 5000;     // the wait for a statistics reply
inline constexpr int kFlashRetries = 3;        // resends before a step fails
inline constexpr int kRestartTicks = 13;       // ticks before the fourteenth ends a restart wait
inline constexpr int kResetSettleMs = 100;     // after "R", before the port goes back to the modem
inline constexpr size_t kFlashRxLimit = 4096;  // loader text kept while a reply is awaited
inline constexpr int kVerifyLimit = 4;         // failed read-backs allowed before the run ends
// Follows the step's own words on the window while the run waits on the modem.
inline constexpr char kFlashPleaseWait[] = "\r\n...Please Wait...";

// The steps of a flash run, numbered in the order a run takes them.
enum class FlashState : int32_t {
    Idle = 0,                // OK awaited
    ReadingParms = 1,        // the modem's parameters read before the run
    ParmsKept = 2,           // continues on activation
    PowerOffAwaited = 3,     // DSR to drop
    PowerOnAwaited = 4,      // DSR to rise
    WakeUpDue = 5,           // "BOOT-ME!" at the next tick
    BannerAwaited = 6,       // the loader's banner
    StatsDue = 7,            // "I" at the next tick
    StatsAwaited = 8,        // the statistics before writing
    FormatDue = 9,           // the sectors prepared at the next tick
    BlockAckAwaited = 10,    // "0>" for the block in flight
    FinalStatsAwaited = 11,  // the statistics after the last block
    ResetSent = 13,          // boot code: ticks until the next power cycle; else the settle delay
    RestartAwaited = 14,     // the modem's restart message on the device-management line
    DefaultsRunning = 15,    // the factory defaults through the Parms Read/Write window
    DefaultsDone = 16,       // continues on activation
    ParmsRestoring = 17,     // the kept parameters programmed back
    ParmsRestored = 18,      // continues on activation
    ParmsReadingBack = 19,   // the modem's parameters read to verify them
    ParmsCompared = 20,      // continues on activation
    EraseDue = 21,           // "EnVR" once the window is in front
    EraseAwaited = 22,       // the loader's banner after "EnVR"
};

// The loader is writing or restarting: a run the window should not give up on a whim.
constexpr bool IsWriting(FlashState s) {
    return s >= FlashState::FormatDue && s <= FlashState::ResetSent;
}
// What a run stopped now leaves the modem holding: the loader's reset goes out as soon as its last
// statistics are in, and from then on the image is whole, whatever the run has still to do.
enum class StopLeaves {
    Nothing,      // no image under way, or one written whole and the modem reset
    HalfWritten,  // blocks being written: the image is incomplete and the modem in its boot loader
};
constexpr StopLeaves WhatStopLeaves(FlashState s) {
    if (s >= FlashState::FormatDue && s <= FlashState::FinalStatsAwaited) return StopLeaves::HalfWritten;
    return StopLeaves::Nothing;
}
// The line a step of the run talks on. The boot loader's steps talk at its rate; the wait for the
// restart on the modem's device-management line. The steps a Parms window takes for the run talk on
// the line that window set as it opened, and a step that starts between two of them sets its own
// line as it starts (the power prompt the loader's): the run's window, coming forward, leaves the
// line alone there, and the loader's rate never outlives the loader's steps.
enum class FlashLine { Loader, DeviceManagement, StepsOwn };
constexpr FlashLine LineOf(FlashState s) {
    if (s >= FlashState::PowerOffAwaited && s <= FlashState::ResetSent) return FlashLine::Loader;
    if (s == FlashState::EraseDue || s == FlashState::EraseAwaited) return FlashLine::Loader;
    if (s == FlashState::RestartAwaited) return FlashLine::DeviceManagement;
    return FlashLine::StepsOwn;
}
// Cancel does nothing from the first block until the kept parameters are read back: the modem
// would be left half written or without its parameters.
constexpr bool CancelRefused(FlashState s) {
    return s >= FlashState::BlockAckAwaited && s <= FlashState::ParmsCompared;
}

// What a run is doing: writing an image, or one of the steps around the images.
enum class FlashOperation {
    None,
    ReadParms,    // the modem's parameters read before the run
    WriteBoot,    // the boot code, then the firmware
    UpgradeBoot,  // the boot code where the file's is newer than the modem's, then the firmware
    WriteFirmware,
    WriteTable,
    FactoryDefaults,
    RestoreParms,
    VerifyParms,
    EraseParms,
    ReadBootVersion,
};

// The window of a run; its response timer is the RequestHost's.
class FlashHost : public RequestHost {
  public:
    // The boot loader's line.
    virtual void sendToLoader(const std::string& bytes) = 0;
    virtual bool dsr() const = 0;
    // Closes and reopens the port for the run, on its serial line even where the port is set for TCP
    // or NVX, and holds the line for the run; false, with the port untouched, while another window's
    // run works with the modem (it has been named in a box).
    virtual bool openPortForRun() = 0;
    virtual void setLoaderLine() = 0;   // 38400 baud, 8N1, transmit mode 1
    virtual void setDmpLine() = 0;      // the device-management settings
    virtual void listenToLoader() = 0;  // raw text and DSR changes, no device-management messages
    virtual void stopDsr() = 0;
    virtual void listenToModem() = 0;  // device-management messages, no raw text
    virtual void deRegisterAll() = 0;
    // The window.
    virtual bool isActiveChild() const = 0;
    // The person works in the run: its window, or a window it opened for itself, is in front.
    virtual bool personWithRun() const { return isActiveChild(); }
    // A question of the run waits for the person to bring its window forward: the window and the
    // main window say so while it does.
    virtual void showQuestionWaiting(bool /*waiting*/) {}
    // The run's line was lost since its attempt began (its OK, or the retry the person accepted):
    // the attempt ended at the loss (lineLost). What comes from the line meanwhile (a step window
    // failing, a reply cut short) is the loss, not the modem's answer.
    virtual bool lineLostInRun() const { return false; }
    // The person accepted a retry: an attempt begins afresh, which a loss before it does not end.
    virtual void beginAttempt() {}
    // The run stopped: the windows it reads or programs the modem through end now, with nothing more
    // of theirs sent.
    virtual void endRunSteps() {}
    // The run goes on by itself: it holds its line (from OK to its end), or its window is in front.
    // Where its window stands never holds the run up: the modem may be waiting in its boot loader.
    virtual bool runGoesOn() const = 0;
    // Calls continueAfterStep once the event under way has run its course (a step window closing).
    virtual void continueSoon() = 0;
    virtual void startSettleDelay(int ms) = 0;  // calls onSettled once
    // The labels' texts are the system's text (UTF-8), as they name the image files as the status bar
    // does; the loader's bytes they quote (its banner) go in through Latin1AsUtf8 (util/text.h).
    virtual void setLabelProgram(const std::string& text) = 0;
    virtual void setLabelBootInfo(const std::string& text) = 0;
    virtual void setPercent(int percent) = 0;
    virtual void setOkEnabled(bool enabled) = 0;
    virtual void closeWindow() = 0;
    // The main window and the Parms windows.
    virtual void incrementTestNumber(bool advance) = 0;
    virtual void readCurrentParameters(CurrentParmsSet parmSet) = 0;
    virtual void openParmsRdWr(ParmsRdWrMode mode) = 0;
    // The document saved under a name the user picks; false when nothing was saved.
    virtual bool saveFileAs() = 0;
    virtual void displayFilenames() = 0;
    // The toolbar's identity of the modem just read, as after any read of its parameters.
    virtual void showRadioIdentity(const RadioParms& /*parms*/, bool /*tablesRead*/) {}
    // Engineering with debug: the primary ASCII and hex terminals start empty at the loader's reset.
    virtual void emptyPrimaryTerminals() {}
};

class ProgFlashLogic {
  public:
    static constexpr const char* kProgramCaption =
        "Make sure Serial Cable is Connected to SETUP Port of Modem and Power is Available...";
    static constexpr const char* kBootInfoCaption =
        "Disconnect Any Cable From the Modem's COM Port and Disconnect the Antenna!!!";

    explicit ProgFlashLogic(FlashHost& host, classComm& port = portPrimary())
        : host_(host), engine_(host, port) {}

    // Events.
    void load(const FlashJob& job);
    void ok();
    void activate();
    // Cancel stops the run at once, then offers to save what it left the modem without, and closes
    // the window. False: Cancel does nothing in this state.
    bool cancel();
    void windowClosing();  // the run is given up whatever its state
    // The program quits under the run, whose end no question settled: it stops now.
    void quitting();
    // The program's end was cancelled: a question of the run that waited, its window in front, is
    // asked now.
    void endCancelled();
    // The port lost the run's line, as it happens (before the person is told): whether a box of the
    // run's own, or a question of the person's about it, was open at the loss.
    void lossNoticed();
    // The run's line went away (its device gone): nothing of the attempt under way goes out any more.
    // In a step that waits on the loader's reply the loss fails the step as its time-outs would, with
    // the retry; in any other, or under a box of the run's own or a question of the person's, the run
    // ends, and the save of the parameters it put at risk is offered once the boxes are answered.
    void lineLost();
    // Before the close box stops a run that is writing the flash: asks the user in a box, telling
    // what the modem would be left holding (WhatStopLeaves), and true when the user stops it all the
    // same or nothing is at stake: the run stops at that answer. The run goes on while the question is
    // open.
    bool askToStopMidWrite(bool askWhateverItLeaves = false);
    // The program is about to quit under the run: asks what stopping the run now would leave (as
    // askToStopMidWrite, with the window brought forward by `comeForward` where something is) and,
    // while the modem's parameters are at risk, whether to save them, unless the quit offered the
    // document already (the document is what that question would save). Each question can be
    // cancelled; false keeps the program, and the run where no Yes stopped it. The run stops at the
    // answer that lets the quit go on (Yes to stopping, or the save's Yes or No); one no question
    // settled stops as the program quits. The window then closes without asking again.
    bool askWhetherToQuit(bool documentOffered, const std::function<void()>& comeForward = {});
    // Another run is asked for while this one goes on: with the window brought forward (`comeForward`),
    // whether to stop it, saying what stopping leaves (askToStopMidWrite, or that the run is not
    // finished), then, while the modem's parameters are at risk, whether to save them. A Yes stops the
    // run at once; No keeps it going, and Cancel to the save keeps the window.
    bool askWhetherToStopRun(const std::function<void()>& comeForward = {});
    void onTimer();
    void onSettled();
    void rxRawData(const std::string& text);
    void rxDsrChange(bool dsr);
    void rxDmpData(const DmpMessage& message);
    void updateParms(bool parmsWereFound, bool typeMismatch);
    void programmingComplete(bool programCompleted);

    // What the window and the tests read.
    FlashState flashState() const { return flashState_; }
    bool writing() const { return IsWriting(flashState_); }
    // A question of the run waits for its window to come to the front.
    bool questionWaiting() const { return questions_.waiting(); }
    // The Parms window that reads or programs the modem for the run in this step, the one whose
    // requests are the run's own.
    bool worksThrough(WindowId id) const;
    // The modem was woken into its boot loader and has not been reset or switched off since: a run
    // that ends now leaves it there.
    bool loaderAwake() const { return loaderAwake_; }
    // The loader's text collected for the reply awaited.
    const std::string& rxBuffer() const { return engine_.collected(); }
    int16_t verifyFailCount() const { return verifyFailCount_; }
    int32_t connectedModemType() const { return connectedModemType_; }
    int32_t fileModemType() const { return fileModemType_; }

  private:
    void promptPowerCycle(FlashOperation operation);
    // The person is asked to switch the modem off or on, whichever comes first from where DSR stands.
    void askForPowerCycle();
    bool loadImagesForOperation(FlashOperation operation);
    bool loadImage(ImageKind kind);
    void loadAndPrompt();
    // The firmware file is for another modem than the one read (outside production): says so and
    // ends the run.
    bool modelRefused();
    void prepareAndStartSending();
    void sendBlock();
    void sendReset();
    void sendErase();
    // Starts a loader request; one that fails at once (its send refused) fails its step.
    void startRequest(Request request);
    // A request to the loader, resent on its time-out and ending silently: the run shows its own
    // failure (requestFailed).
    Request loaderRequest(const std::string& bytes, RawReplyTest reply);
    Request statsRequest();
    void bannerAnswered();
    void statsAnswered();
    // Debug mode: the loader's statistics appended to the dump of the image being written.
    void appendStatsDebug(bool beginning);
    void blockAcknowledged();
    void requestFailed();
    void restartTimeout();
    void finishFlashProgramming();
    // Asks to save the document (the kept parameters) where the modem may have lost its own.
    void offerToSaveParms(bool parametersAtRisk);
    // Asks whether to save the parameters the modem may have lost (once a run); `offerCancel` adds
    // Cancel, which the answer returns.
    MsgResult askToSaveParms(bool offerCancel = false);
    void reportFlashError(const std::string& message, bool parametersAtRisk);
    // The failure told and the retry asked (reportFlashError), with the person in front.
    void tellFlashError(const std::string& message, bool parametersAtRisk);
    // The run ends in one of the loader's steps (given up, or the parameters erased): the line goes
    // back to the modem's device-management settings, which the windows after it talk on; a modem
    // left in its boot loader is kept from them by the port (HoldForBootLoader).
    void leaveLoaderLine();
    // The quit's questions about the run (askWhetherToQuit): true lets the quit go on.
    bool askQuitsQuestions(bool documentOffered);
    // The run stops where it stands: no block, step or reset of it goes out after this, its step
    // windows end, and what it leaves the modem without is noted (leftAtRisk_).
    void halt();
    void resetAndClose();
    // The loss ended the run: once no box is open, the save of what it put at risk is offered, then the
    // window closes.
    void endAfterLoss();
    // What stopping the run now puts at risk: the parameters its factory defaults cleared, or a
    // half-written image (the run ended: what it left).
    bool atRisk() const;
    bool runEnded() const { return flashState_ == FlashState::Idle; }
    // The run ended, or its line went, while its box was open: what the answer would start is past.
    bool endedUnderBox() const { return runEnded() || host_.lineLostInRun(); }
    void continueIfActive();

  public:
    // A step window closed with the run holding the line: the run goes on to its next step, wherever
    // its window stands.
    void continueAfterStep();

  private:
    void startFactoryDefaults();
    void startParameterRestore();
    // Programs the kept parameters back, first asking (`recommendPreamble`) whether to lengthen the
    // extended preamble.
    void programKeptParms(bool recommendPreamble);
    // The modem's parameters could not be read before the run: the person says how it goes on.
    void askHowToGoOnUnread(bool typeMismatch);
    // The parameters read back after the restore, compared with those kept.
    void verifyReadBack(bool parmsWereFound);
    FlashOperation chosenOperation(bool withVersionRead) const;
    // An image, its header and the name its messages and debug file give it.
    FlashImage& imageOf(ImageKind kind);
    const ImageHeader& headerOf(ImageKind kind) const;
    std::string nameOf(ImageKind kind) const;

    FlashHost& host_;
    RequestEngine engine_;
    FlashJob job_;
    FlashState flashState_ = FlashState::Idle;
    FlashOperation flashOperation_ = FlashOperation::None;
    int intervalMs_ = kFlashResponseMs;  // the wait of each request and of each step's delay
    bool settlePending_ = false;
    bool activating_ = false;
    int16_t errorCount_ = 0;
    int16_t powerPromptCount_ = 0;
    int32_t fileModemType_ = 0;
    int32_t connectedModemType_ = 0;

    BootBanner fileBootBanner_, modemBootBanner_;
    FlashStats flashStats_;
    BankStatsList bankStats_{};
    FlashImage bootImage_, appImage_, tableImage_;
    ImageHeader bootHeader_, appHeader_, tableHeader_;
    std::vector<SectorRecord> sectorRecords_;
    int32_t sendSector_ = -1, lastSendSector_ = 0, sendSectorCount_ = 0, sectorsAcked_ = 0;
    bool blockInFlight_ = false;
    bool loaderAwake_ = false;
    // When the run may ask the person, and what a late answer means.
    FlashQuestions questions_{host_, flashState_};

    RadioParms keptParms_;
    bool doFactoryDefaults_ = false;
    bool restoreParameters_ = false;
    // The run's factory defaults cleared the modem's parameters and they are not programmed back
    // yet: a run given up now leaves the modem without them.
    bool parmsCleared_ = false;
    // The save question was asked: the window closes next, and whatever fails meanwhile (a restore
    // the modem refuses while the quit's question is open) does not ask it again.
    bool saveAsked_ = false;
    bool tableOnly_ = false;
    bool defaultsBeforeRestore_ = false;
    bool parmsVerified_ = false;
    int16_t verifyFailCount_ = 0;
    // What the halted run left the modem without: its parameters, or its image half-written.
    bool leftAtRisk_ = false;
    // The attempt under way was lost with the line, and the loss has been acted on.
    bool attemptLost_ = false;
    // The loss came while a box of the run's or a question of the person's was open.
    bool lostUnderBox_ = false;
};

}  // namespace tgx
