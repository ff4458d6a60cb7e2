// The Parms Read/Write window's sequences as a plain state machine: the read of a modem (shared
// reader), the programming preparation, the write of comment, CWID, registers, deck image and
// tables with their saves, the factory-defaults command and the reset, each request one of the
// window's request engine. The window feeds it replies and time-outs and shows what it says.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/devicelists.h"
#include "core/parmlists.h"
#include "core/radioparms.h"
#include "transfer/parmsread.h"
#include "windowbase/parmmodes.h"

namespace tgx {

// The window's state: idle, the reading steps (the reader's), then the writing and reset steps.
enum class TransferState {
    Idle = 0,
    Banner = 3,
    BoardRev,
    List,
    Cwid,
    Deck,
    Dev0Dump,
    Dev1Dump,
    Dev2Dump,
    TableGet,
    Comment = 12,     // "COMMENT:" and the comment
    CommentSave,      // "DEV00SAVE"
    CwidSet,          // the CWID command, confirmed by the modem's readout
    Dev0Set,          // each "DEV00NOVSET " pair
    Dev1Set = 17,     // each "DEV01NOVSET " pair
    Dev2Set = 19,     // each "DEV02NOVSET " pair
    DeckHeader = 21,  // "DECK00NOVSET 00:" and the header block
    DeckChannel,      // "DECK00NOVSET " and each channel block
    DeckSave,         // "DECK00NOVSAVE"
    TableSet,         // each "DECK00NOVTABLESET " block
    TableSave,        // "DECK00NOVTABLESAVE"
    ParmSave,         // "NOVSAVE"
    FactoryDefaults,  // "FACTORYDEFAULTS"
    Reset,            // the reset command: its acknowledgement, or "250 OK" on NVX
    RestartWait,      // the modem's restart message
    EnquiryWait,      // the modem's enquiry after the restart
};

// The saves a write run owes the modem once its writes went out, as the port object keeps them for
// the modem's serial number while a run cut short leaves them unsent (classComm::OwedSaves).
enum OwedSave : int {
    kOwesCommentSave = 1,  // "DEV00SAVE"
    kOwesDeckSave = 2,     // "DECK00NOVSAVE"
    kOwesTableSave = 4,    // "DECK00NOVTABLESAVE"
    kOwesParmSave = 8,     // "NOVSAVE"
};

// The saves owed to the modem whose banner gave `serial` in this run, and filing them under it. A
// modem whose banner gave none (or the factory's placeholder) is told apart from no other such modem:
// what a run cut short left one of them owing, every one of them owes, until a run saves one.
int OwedSavesOf(const classComm& port, std::optional<double> serial);
void FileOwedSaves(classComm& port, std::optional<double> serial, int saves);
// Told before the saves go out to a modem without a serial number of its own.
inline constexpr char kSavesOfAModemWithoutIdentityText[] =
    "This modem gives no serial number of its own, and a write to a modem without one was cut short "
    "before it was saved.\nThis modem may be that one: it is sent the saves as well.";
// The production writes, where the modem on the line is not the one their record was read from.
inline constexpr char kAnotherModemText[] =
    "The modem on the line is not the one these Production Parameters were read from.\nNothing was "
    "written to it.";

// What the Read/Write sequences need of their window beyond the common host.
class RdWrHost : public TransferHost {
  public:
    // The sequence ended the window's operation and the window unloads.
    virtual void closeWindow() = 0;
    // The change check of the copy and program modes: commits the parameter editor or checks the
    // document's frequencies, with their own messages; false stops the operation before it starts.
    virtual bool validateDocument() { return true; }
    // CopyProduction: the production editor commits its changes into the test record.
    virtual void commitProductionEditor() {}
    // A read mode replaced the document (false) or the production test record (true).
    virtual void documentReplaced(bool /*testRecord*/) {}
    // Program's fields, read when programming starts and advanced after it.
    virtual int shortIdField() const { return 1; }
    virtual void setShortIdField(int /*value*/) {}
    virtual std::string commentField() const { return {}; }
    virtual bool masterSelected() const { return false; }
};

class ParmsRdWrLogic {
  public:
    ParmsRdWrLogic(RdWrHost& host, classComm& port)
        : host_(host), engine_(host, port), reader_(host, engine_), lossesTold_(port.GetLineLosses()) {
        // Called once the port's box telling the loss has been answered.
        port.WatchLineLoss(alive_, [this, &port] { lossesTold_ = port.GetLineLosses(); });
    }

    // Public variables of the window, set by the opener.
    bool autoStart = false;
    bool autoReset = false;
    bool promptProgChans = false;
    bool check4ParmChanges = false;
    ParmsRdWrMode parmMode = ParmsRdWrMode::None;
    double dstID = 0;
    int32_t nvxShortID = 0;

    // Results handed to the registered windows when the window unloads.
    bool readSucceeded = false;
    bool modemTypeMismatch = false;
    bool programmingDone = false;

    // Load: everything cleared for a new operation.
    void reset();
    // OK (or the auto-start tick): starts the mode's operation; false when it could not.
    void ok();
    void RxDmpData(const DmpMessage& message);
    void onResponseTimeout();
    // Cancel while a sequence runs.
    void cancel();

    TransferState state() const;
    bool running() const { return state() != TransferState::Idle; }
    // The writes have begun and the run has not ended: cut short here, the modem keeps half of them
    // and none of the saves.
    // From the first write to the factory defaults: the reset and the waits for the modem's restart
    // come after the last save, and leave nothing half-written.
    bool writing() const { return state() >= TransferState::Comment && state() < TransferState::Reset; }
    // The window was asked to close while writing: it closes once the run has ended, whatever its
    // mode.
    void closeOnceDone() { closeWhenDone_ = true; }
    const RadioParms& transferParms() const { return transferParms_; }
    bool includeTables() const { return includeTables_; }
    int retryCount() const { return engine_.retryCount(); }
    int stepTotal() const { return stepTotal_; }
    classComm& port() const { return engine_.port(); }

    static std::string ModeCaption(ParmsRdWrMode mode);

  private:
    bool closeWhenDone_ = false;

    void ValidateAndStartReading();
    void StartReading();
    void ReadDone();
    void ReadingComplete();
    void StartProgramming();
    bool sourceCheck(const std::string& misfits, bool offerCancel);
    bool refuseUnsendable();
    std::vector<RegisterMisfit> registerMisfits() const;
    void planDeck(const RadioParms& modem);
    void nextGroupFrom(int group);
    bool sendWrite(classComm& port, TransferState state);
    Request writeRequest(TransferState state);
    void setState(TransferState state);
    void confirmed();
    void SendFactoryDefaults();
    void AskForReset(bool skipPrompt);
    void ResetModem();
    void followProgrammedRate();
    // The setup-port rate the run programs, where the run moves the port to it after the reset; 0
    // where it does not.
    int32_t programmedRate() const;
    void moveDmpRate(int32_t rate);
    void completion();
    void FinishTransfer();
    void invalidMode();
    void stopAndClose();
    void stopSequence();
    // The line went away since the run began: the modem that comes back may have restarted, or be
    // another one, and nothing of the run goes on with it.
    bool lineCut() const;
    // A restart of the modem under the writes ends the run, told as such; false for any other
    // message.
    bool restartCutsRun(const DmpMessage& message);
    // Ends the run its line's loss cut short, in one box of its own that says so, once the port's box
    // telling the loss has been answered (`waitForLossTold`); false while that box still stands.
    bool endCutRun(bool waitForLossTold);
    std::string cutLineText(TransferState step, bool stepSent) const;
    void keepOwedSaves();
    void settle(int saves);
    std::string savedIdNote() const;
    int heldShortId() const;
    std::string cwidCommand() const;

    RdWrHost& host_;
    RequestEngine engine_;
    ParmsReader reader_;
    TransferState state_ = TransferState::Idle;  // the writing states; reading ones come from the reader
    int retryLimit_ = 0;
    bool writeCwid_ = false;
    bool writeComment_ = false;
    bool includeTables_ = false;
    bool tableStepsCounted_ = false;
    bool sixteenChannels_ = false;
    int stepTotal_ = 0;
    int stepCounter_ = 0;
    int listIndex_ = 0;
    int dev0ChangeCount_ = 0, dev1ChangeCount_ = 0, dev2ChangeCount_ = 0;
    int tuneChangeCount_ = 0;
    int extraChannelBlocks_ = 0;
    ParmList dev0List_, dev1List_, dev2List_;
    std::array<int16_t, kTableWordCount> tableWords_{};
    // The deck image read from the modem, and which of its blocks go back as they were read: those
    // the programmed record leaves as the modem has them.
    HeldDeckImage heldDeck_{};
    std::array<bool, 1 + kChannelCount> deckBlockHeld_{};
    RadioParms transferParms_;
    // The modem's serial number as its banner gave it in this run's read, the saves this run owes
    // it (with those an earlier run cut short left it owing), and whether it now keeps what this run
    // programmed.
    std::optional<double> modemSerial_;
    // The unit the modem on the line answered this run's read from (-1: not read): its writes are
    // confirmed by that unit, or by the short ID the run gives it, never by another unit's words.
    double modemUnit_ = -1;
    int owedSaves_ = 0;
    bool modemSaved_ = false;
    // The port's line losses when the run began: a loss since then leaves no reset to send.
    int32_t runLineLosses_ = 0;
    // The port's line losses whose box has been answered: what the run says of a loss comes after.
    int32_t lossesTold_ = 0;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

// Text that can go out inside a command: no control characters, and for the CWID no double quote.
bool CommentTextSendable(const std::string& text);
bool CwidTextSendable(const std::string& text);

}  // namespace tgx
