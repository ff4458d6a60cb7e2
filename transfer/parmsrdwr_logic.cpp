#include "transfer/parmsrdwr_logic.h"

#include <algorithm>
#include <utility>

#include "core/applyparms.h"
#include "core/caltable.h"
#include "core/features.h"
#include "core/filenames.h"
#include "core/inifile.h"
#include "core/modes.h"
#include "core/replies.h"
#include "core/shortid.h"
#include "core/transceiver.h"
#include "core/writeplans.h"
#include "deck/caltables.h"
#include "deck/changelists.h"
#include "deck/deckimage.h"
#include "deck/tuneconv.h"
#include "link/classcomm.h"
#include "link/commandsenders.h"
#include "link/dmpframe.h"
#include "platform/help.h"
#include "platform/latin1.h"
#include "platform/msgbox.h"

namespace tgx {

namespace {

using S = TransferState;
using Mode = ParmsRdWrMode;

constexpr int kCwidSentChars = 9;
// The CWID interval the modem takes, in minutes (0: no CWID).
constexpr int kCwidIntervalMax = 255;
constexpr int kDeckAlwaysWritten = 65535;
// Time-outs allowed for the restart message after a reset, and for the enquiry after it.
constexpr int kXResetRestartLimit = 4;
constexpr int kResetRestartLimit = 10;
constexpr int kEnquiryLimit = 4;

// The write groups in their fixed order.
enum Group { kCwidGroup = 1, kDev0Group, kDev1Group, kDev2Group, kDeckGroup, kTableGroup, kSaveGroup };

// The step a write state's request takes, as its messages name it.
const char* writeStep(S state, Mode mode) {
    switch (state) {
        case S::Comment:
            return "Program Comment";
        case S::CommentSave:
            return "Save Comment";
        case S::CwidSet:
            return "Save CWID Information";
        case S::Dev0Set:
            return "Program Dev0";
        case S::Dev1Set:
            return "Program Dev1";
        case S::Dev2Set:
            return "Program Dev2";
        case S::DeckHeader:
            return "Program Tune";
        case S::DeckChannel:
            return "Program Frequency";
        case S::DeckSave:
            return "Deck Save";
        case S::TableSet:
            return "Program Table";
        case S::TableSave:
            return "Table Save";
        case S::ParmSave:
            return "Parameter Save";
        case S::FactoryDefaults:
            return "Factory Defaults Command";
        case S::Reset:
            return "Talvora Reset";
        default:
            return mode == Mode::TalvoraReset ? "Talvora Reset" : "Program Complete";
    }
}

// The message that ends the run at a write state's step.
std::string failureText(S state, Mode mode) {
    return "Unit not responding to " + std::string(writeStep(state, mode)) + "!";
}

// The steps whose confirmation moves the progress panel.
bool countingState(S state) {
    return state == S::Comment || state == S::Dev0Set || state == S::Dev1Set || state == S::Dev2Set ||
           state == S::DeckHeader || state == S::DeckChannel || state == S::TableSet;
}

// A deck-image block of one channel (the header for -1) as the program builds it from a record.
std::array<int16_t, kDeckBlockBytes> builtDeckBlock(const RadioParms& parms, int channel) {
    std::array<int16_t, kDeckBlockBytes> block{};
    TuneParms tune;
    ParmsToTune(tune, parms, static_cast<int16_t>(channel < 0 ? 0 : channel));
    if (channel < 0)
        BuildDeckHeader(block, tune);
    else
        BuildDeckSynth(block, tune, true, false, engineeringFlag);
    return block;
}

// The CWID text as it goes out: the modem holds no more than its first nine characters.
std::string sentCwidText(const CwidInfo& cwid) {
    return cwid.string.substr(0, kCwidSentChars);
}

bool hasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

}  // namespace

// Modems without a serial number of their own are kept under the factory's, which no modem that
// has its own gives.
int OwedSavesOf(const classComm& port, std::optional<double> serial) {
    return port.OwedSaves(serial.value_or(kFactorySerialNumber));
}

void FileOwedSaves(classComm& port, std::optional<double> serial, int saves) {
    port.SetOwedSaves(serial.value_or(kFactorySerialNumber), saves);
}

bool CommentTextSendable(const std::string& text) {
    return !hasControlCharacter(text);
}

bool CwidTextSendable(const std::string& text) {
    return !hasControlCharacter(text) && text.find('"') == std::string::npos;
}

std::string ParmsRdWrLogic::ModeCaption(ParmsRdWrMode mode) {
    static const char* const captions[] = {"Apply Talvora Reset",
                                           "Apply Factory Defaults Command",
                                           "Read Parameters",
                                           "Read All Parameters",
                                           "Read Production Parameters",
                                           "Copy Parameters",
                                           "Copy All Parameters",
                                           "Copy All Parameters",
                                           "Copy Production Parameters",
                                           "Program Parameters",
                                           "Program Parameters",
                                           "Copy NVX Parameters",
                                           "Program NVX Parameters",
                                           "Copy Production Parameters",
                                           "Copy Production Parameters",
                                           "Copy Default Parameters"};
    // The captions run in the modes' order, from the first after None.
    if (mode <= Mode::None || mode > Mode::Last) return "Read/Write xxxx Parameters";
    return captions[static_cast<int32_t>(mode) - 1];
}

void ParmsRdWrLogic::reset() {
    stopSequence();
    readSucceeded = modemTypeMismatch = programmingDone = false;
    sixteenChannels_ = false;
}

TransferState ParmsRdWrLogic::state() const {
    if (state_ != S::Idle) return state_;
    return reader_.step() == ReadStep::Idle ? S::Idle : static_cast<S>(static_cast<int>(reader_.step()) + 2);
}

void ParmsRdWrLogic::stopSequence() {
    keepOwedSaves();
    reader_.stop();
    engine_.cancel();
    state_ = S::Idle;
}

// However the run ends (a failure, Cancel, the window closing), writes that went out without their
// saves are owed to the modem; its next run sends those saves whatever its change check finds.
void ParmsRdWrLogic::keepOwedSaves() {
    if (engine_.mayHoldWrites() && engine_.hasPort()) FileOwedSaves(port(), modemSerial_, owedSaves_);
}

// A save the modem confirmed. The run passes the save of every group it wrote or owed before the
// last one, "NOVSAVE", after which the modem keeps everything the run programmed.
void ParmsRdWrLogic::settle(int saves) {
    owedSaves_ &= ~saves;
    if (saves != kOwesParmSave || owedSaves_ != 0) return;
    engine_.forgetWrites();
    modemSaved_ = true;
    FileOwedSaves(port(), modemSerial_, 0);
}

bool ParmsRdWrLogic::lineCut() const {
    return engine_.hasPort() && port().GetLineLosses() != runLineLosses_;
}

// The port has told the loss in its box: the run's own word comes once that box is answered, never
// over it, and says what the line's loss left the modem holding. The unit never failed to answer.
bool ParmsRdWrLogic::endCutRun(bool waitForLossTold) {
    if (waitForLossTold && lossesTold_ != port().GetLineLosses()) return false;
    const S step = state_;
    const bool sent = engine_.busy();
    const std::string text = cutLineText(step, sent);
    stopSequence();
    ShowTransferError(text);
    FinishTransfer();
    return true;
}

std::string ParmsRdWrLogic::cutLineText(TransferState step, bool stepSent) const {
    std::string text = "The line to the modem was lost";
    if (step == S::RestartWait || step == S::EnquiryWait)
        text += " as it restarted from its reset.";
    else
        text += std::string(stepSent ? " during " : " before ") + writeStep(step, parmMode) + ".";
    if (engine_.mayHoldWrites()) {
        text += "\n" + std::string(kHalfWrittenText);
    } else if (step == S::Reset) {
        const char* reset = stepSent ? "may not have been reset" : "was not reset";
        text += modemSaved_ ? "\nThe modem keeps what it saved, and " + std::string(reset) +
                                  ": apply a Talvora Reset."
                            : "\nThe modem " + std::string(reset) + ".";
    }
    return text + savedIdNote();
}

// The modem restarted under the writes: what it had not saved is gone, and a resend would only go into
// its power-up. The run ends saying so.
bool ParmsRdWrLogic::restartCutsRun(const DmpMessage& message) {
    if (message.opCode != kRestartOpcode || state_ < S::Comment || state_ > S::ParmSave ||
        !port().MayBeModemOnLine(message.unitAddress))
        return false;
    const std::string step = writeStep(state_, parmMode);
    stopSequence();
    ShowTransferError("The modem restarted during " + step +
                      ".\nIt holds only what it had saved: Program it Again.");
    FinishTransfer();
    return true;
}

void ParmsRdWrLogic::stopAndClose() {
    stopSequence();
    host_.closeWindow();
}

void ParmsRdWrLogic::invalidMode() {
    ShowTransferError("Invalid Mode!!!");
    stopAndClose();
}

void ParmsRdWrLogic::ok() {
    dstID = IsNvxLink(port()) ? -1 : 0;
    if (!port().GetDSR()) {
        if (!port().RetryFailureTold())
            MsgBox("Make sure Modem is Connected to Serial Cable and Power is Applied!", MsgButtons::Ok,
                   MsgIcon::None, "");
        return;
    }
    // OK during a sequence starts the operation over.
    stopSequence();
    runLineLosses_ = port().GetLineLosses();
    engine_.forgetWrites();
    modemSerial_.reset();
    modemUnit_ = -1;
    owedSaves_ = 0;
    modemSaved_ = false;
    const char* reading = nullptr;
    switch (parmMode) {
        case Mode::None:
            invalidMode();
            return;
        case Mode::TalvoraReset:
            AskForReset(false);
            return;
        case Mode::FactoryDefaults:
            SendFactoryDefaults();
            return;
        case Mode::Read:
        case Mode::Copy:
        case Mode::ProgramKeepingId:
        case Mode::Program:
            reading = "Programmable Parameters...";
            break;
        case Mode::ReadAll:
        case Mode::CopyAll:
        case Mode::CopyAllUnattended:
            reading = "All Parameters...";
            break;
        case Mode::ReadProduction:
        case Mode::CopyProduction:
            reading = "Production Parameters...";
            break;
        case Mode::CopyNvx:
            reading = "NVX Parameters...";
            break;
        case Mode::ProgramNvx:
            reading = "Programmable NVX Parameters...";
            break;
        case Mode::CopyCurrentProduction:
        case Mode::WriteCurrentProduction:
        case Mode::WriteDefaults:
            reading = "Current Parameters...";
            break;
        default:
            return;
    }
    host_.setStatus(std::string("Reading\n") + reading);
    switch (parmMode) {
        case Mode::CopyProduction:
            host_.commitProductionEditor();
            StartReading();
            break;
        case Mode::Copy:
        case Mode::CopyAll:
        case Mode::CopyAllUnattended:
        case Mode::ProgramKeepingId:
        case Mode::Program:
        case Mode::CopyNvx:
        case Mode::ProgramNvx:
            ValidateAndStartReading();
            break;
        default:
            StartReading();
    }
}

void ParmsRdWrLogic::ValidateAndStartReading() {
    if (check4ParmChanges && !host_.validateDocument()) return;
    StartReading();
}

void ParmsRdWrLogic::StartReading() {
    bool tables = false;
    switch (parmMode) {
        case Mode::ReadAll:
        case Mode::ReadProduction:
        case Mode::CopyAll:
        case Mode::CopyAllUnattended:
        case Mode::CopyProduction:
        case Mode::WriteCurrentProduction:
            tables = true;
            break;
        case Mode::Read:
        case Mode::Copy:
        case Mode::ProgramKeepingId:
        case Mode::Program:
        case Mode::CopyNvx:
        case Mode::ProgramNvx:
        case Mode::CopyCurrentProduction:
        case Mode::WriteDefaults:
            break;
        default:
            invalidMode();
            return;
    }
    state_ = S::Idle;
    if (reader_.start(currentParms, tables, dstID) == ReadEvent::Failed) FinishTransfer();
}

void ParmsRdWrLogic::RxDmpData(const DmpMessage& message) {
    if (state_ != S::Idle) {
        if (lineCut()) {
            endCutRun(true);
            return;
        }
        if (restartCutsRun(message)) return;
        const RequestEvent event = engine_.onMessage(message);
        if (event == RequestEvent::Answered)
            confirmed();
        else if (event == RequestEvent::Failed)
            FinishTransfer();
        return;
    }
    switch (reader_.onMessage(message)) {
        case ReadEvent::Done:
            ReadDone();
            break;
        case ReadEvent::TypeRefused:
            modemTypeMismatch = true;
            stopAndClose();
            break;
        default:
            break;
    }
}

void ParmsRdWrLogic::onResponseTimeout() {
    if (state_ != S::Idle) {
        if (lineCut()) {
            endCutRun(true);
            return;
        }
        if (engine_.onTimeout() == RequestEvent::Failed) FinishTransfer();
        return;
    }
    if (reader_.onTimeout() == ReadEvent::Failed) FinishTransfer();
}

void ParmsRdWrLogic::cancel() {
    stopSequence();
}

void ParmsRdWrLogic::ReadDone() {
    transferParms_ = reader_.record();
    modemSerial_ = BannerSerialNumber(transferParms_.VersionInfo);
    tableWords_ = reader_.tableWords();
    heldDeck_ = reader_.deckImage();
    sixteenChannels_ = reader_.sixteenChannels();
    includeTables_ = reader_.includeTables();
    // The read modes end here; the copy and program modes that follow them go on to program.
    if (parmMode >= Mode::Read && parmMode <= Mode::ReadProduction)
        ReadingComplete();
    else if (parmMode >= Mode::Copy && parmMode <= Mode::Last)
        StartProgramming();
    else
        invalidMode();
}

void ParmsRdWrLogic::ReadingComplete() {
    if (parmMode == Mode::Read || parmMode == Mode::ReadAll) {
        currentParms = transferParms_;
        workingParms = transferParms_;
        dataFileName = GetFolderPart(dataFileName) + "/upload.dat";
        host_.documentReplaced(false);
    } else {
        ParmsToTestRecord(testParms, transferParms_);
        testFileName = GetFolderPart(testFileName) + "/upload.tst";
        host_.documentReplaced(true);
    }
    if (!autoStart && !autoReset)
        MsgBox("Reading Parameters Complete.", MsgButtons::Ok, MsgIcon::Information, "Complete");
    readSucceeded = true;
    stopAndClose();
}

// A misfit of the document ends the programming after the message, unless the box offers to go on.
bool ParmsRdWrLogic::sourceCheck(const std::string& misfits, bool offerCancel) {
    if (misfits.empty()) return true;
    if (offerCancel)
        return MsgBox(misfits + "Do you want to Proceed?", MsgButtons::OkCancel, MsgIcon::None,
                      "Programming Alert!") == MsgResult::Ok;
    MsgBox(misfits, MsgButtons::Ok, MsgIcon::None, "Programming Alert!");
    return false;
}

void ParmsRdWrLogic::StartProgramming() {
    host_.setPercent(0);
    modemUnit_ = engine_.answeredFrom();
    engine_.cancel();
    RadioParms& t = transferParms_;
    if (!IsParmsVerSupported(t.VersionInfo, t.ListInfo) || !IsRadioVerSupported(t.VersionInfo, t.ListInfo)) {
        MsgBox("This Version of Programmer is NOT Compatible with the Version of Modem that is attached!",
               MsgButtons::Ok, MsgIcon::Critical, "Error", 1, kHelpUpgrade);
        stopAndClose();
        return;
    }
    // The production writes take a modem's own record whole (its Short ID, comment, deck and tables):
    // read from one modem, it is written to that modem only.
    const RadioParms* ownRecord =
        parmMode == Mode::CopyProduction                                                      ? &workingParms
        : parmMode == Mode::CopyCurrentProduction || parmMode == Mode::WriteCurrentProduction ? &currentParms
                                                                                              : nullptr;
    if (ownRecord && NamesAnotherModem(ownRecord->VersionInfo, t.VersionInfo)) {
        MsgBox(kAnotherModemText, MsgButtons::Ok, MsgIcon::Exclamation, "Programming Alert!");
        stopAndClose();
        return;
    }
    const RadioParms modem = t;
    const std::string dataName = PathInCapitals(GetFileNamePart(dataFileName));
    const bool production = productionFlag;
    auto cancelled = [this] {
        stopAndClose();
        return;
    };
    auto applyDocument = [&] {
        return modem.VersionInfo.modemTypeCode == 4 ? ApplyLoadedParmsNvx(t, workingParms, false)
                                                    : ApplyLoadedParms(t, workingParms);
    };
    switch (parmMode) {
        case Mode::Copy:
            host_.setStatus("Copying " + dataName + " to\nParameters...");
            if (!sourceCheck(applyDocument(), production)) return cancelled();
            if (t.Device0Parms.masterMode != modem.Device0Parms.masterMode &&
                MsgBox("You are changing the Unit Type (Master/Remote Status)!\nDo you want to Proceed?",
                       MsgButtons::OkCancel, MsgIcon::None, "Programming Alert!") != MsgResult::Ok)
                return cancelled();
            break;
        case Mode::CopyAll:
        case Mode::CopyAllUnattended: {
            host_.setStatus("Copying " + dataName + " to\nAll Parameters...");
            const std::string all = ApplyLoadedParmsAll(t, workingParms);
            if (parmMode == Mode::CopyAll && !sourceCheck(all, true)) return cancelled();
            const std::string plain = applyDocument();
            if (parmMode == Mode::CopyAll && !sourceCheck(plain, production)) return cancelled();
            EncodeTableRecord(tableWords_, workingParms);
            break;
        }
        case Mode::CopyProduction:
            host_.setStatus("Copying " + PathInCapitals(GetFileNamePart(testFileName)) +
                            " to\nProduction Parameters...");
            if (!sourceCheck(ApplyLoadedParmsAll(t, workingParms), production)) return cancelled();
            break;
        case Mode::ProgramKeepingId:
        case Mode::Program:
            host_.setStatus("Programming Current Parameters...");
            if (parmMode == Mode::Program) t.Device0Parms.masterMode = host_.masterSelected();
            if (!sourceCheck(ApplyLoadedParmsKeepId(t, workingParms), production)) return cancelled();
            break;
        case Mode::CopyNvx:
            host_.setStatus("Copying to NVX Parameters...");
            if (!sourceCheck(ApplyLoadedParmsNvx(t, workingParms, false), production)) return cancelled();
            break;
        case Mode::ProgramNvx:
            host_.setStatus("Programming NVX Parameters...");
            t.Device0Parms.masterMode = false;
            if (!sourceCheck(ApplyLoadedParmsNvx(t, workingParms, true), production)) return cancelled();
            break;
        case Mode::CopyCurrentProduction:
        case Mode::WriteCurrentProduction:
            host_.setStatus(parmMode == Mode::CopyCurrentProduction ? "Copying\nProduction Parameters..."
                                                                    : "Writing\nProduction Parameters...");
            if (!sourceCheck(ApplyLoadedParmsAll(t, currentParms), production)) return cancelled();
            break;
        case Mode::WriteDefaults:
            host_.setStatus("Writing\nDefault Parameters...");
            if (!sourceCheck(applyDocument(), production)) return cancelled();
            if (!sourceCheck(ApplyLoadedParmsAll(t, currentParms), production)) return cancelled();
            break;
        default:
            invalidMode();
            return;
    }
    PrepareParmsForProgramming(t);

    if (parmMode == Mode::Program || parmMode == Mode::CopyNvx || parmMode == Mode::ProgramNvx) {
        const int id = parmMode == Mode::Program ? host_.shortIdField() : nvxShortID;
        const int16_t limit = SupportsExtendedShortId(t.VersionInfo) ? 1023 : 254;
        if (!ValidateShortId(static_cast<int16_t>(id), limit, true)) {
            // The user corrects the ID and presses OK again, which reads the modem again.
            stopSequence();
            return;
        }
        t.VersionInfo.shortId = id;
        t.Device0Parms.originAddress = static_cast<int16_t>(id);
        if (parmMode == Mode::Program) t.VersionInfo.comment = host_.commentField();
    }

    dev0ChangeCount_ = BuildDev0ChangeList(dev0List_, t, modem);
    dev1ChangeCount_ = BuildDev1ChangeList(dev1List_, t, modem);
    dev2ChangeCount_ = BuildDev2ChangeList(dev2List_, t, modem);
    planDeck(modem);
    includeTables_ = parmMode == Mode::CopyAll || parmMode == Mode::CopyAllUnattended ||
                     parmMode == Mode::CopyProduction || parmMode == Mode::WriteCurrentProduction;
    if (parmMode == Mode::WriteCurrentProduction) EncodeTableRecord(tableWords_, t);
    writeComment_ = t.VersionInfo.comment != modem.VersionInfo.comment;
    // What the modem would be sent, against what it holds: a text longer than it keeps is no change
    // once the modem holds its first characters.
    writeCwid_ =
        SupportsCwid(t.VersionInfo, port().tcpUseNvxPort) &&
        (sentCwidText(t.CwidInfo) != modem.CwidInfo.string || t.CwidInfo.interval != modem.CwidInfo.interval);
    if (refuseUnsendable()) return;

    if (includeTables_ && parmMode != Mode::CopyProduction) {
        // Tables that failed their check (a modem read whose CRC did not match empties them) would
        // replace good ones in the modem with nothing. The production copy writes back the words it
        // read from this same modem, as they came; the unattended copy, the restore after a flash,
        // runs without boxes. Tables that are only incomplete (a modem whose temperature
        // compensation was never calibrated) are written as they are.
        const TableParms& source =
            parmMode == Mode::WriteCurrentProduction ? t.TableParms : workingParms.TableParms;
        if (!source.tablesValid) {
            includeTables_ = false;
            if (parmMode != Mode::CopyAllUnattended)
                MsgBox("The calibration tables are not valid.\nThey are not written.", MsgButtons::Ok,
                       MsgIcon::Exclamation, "Programming Alert!");
        }
    }
    // Incomplete tables add no steps to the progress.
    tableStepsCounted_ = includeTables_ && CalTablesComplete(t.TableParms);

    stepTotal_ =
        (writeComment_ ? 1 : 0) + (writeCwid_ ? 1 : 0) + (dev0ChangeCount_ ? dev0ChangeCount_ + 1 : 0) +
        (dev1ChangeCount_ ? dev1ChangeCount_ + 1 : 0) + (dev2ChangeCount_ ? dev2ChangeCount_ + 1 : 0) +
        (tuneChangeCount_ ? (sixteenChannels_ ? 17 : 2) : 0) + (tableStepsCounted_ ? kTableBlockCount : 0);
    extraChannelBlocks_ = tuneChangeCount_ && sixteenChannels_ ? 15 : 0;
    stepCounter_ = 0;
    listIndex_ = 0;
    reader_.stop();

    // A run to a modem that an earlier run left half-written sends the saves it owes even when
    // nothing differs: the modem's working values already hold the writes, unsaved.
    owedSaves_ = OwedSavesOf(port(), modemSerial_);
    // Nothing tells a modem without a serial number of its own from the one a write was cut short on:
    // it may be that modem, and is sent the saves that one owes.
    if (owedSaves_ != 0 && !modemSerial_ && parmMode != Mode::CopyAllUnattended)
        MsgBox(kSavesOfAModemWithoutIdentityText, MsgButtons::Ok, MsgIcon::Information, "Programming Alert!");
    const bool anything = writeComment_ || writeCwid_ || dev0ChangeCount_ || dev1ChangeCount_ ||
                          dev2ChangeCount_ || tuneChangeCount_ || includeTables_ || owedSaves_ != 0;
    if (!anything) {
        modemSaved_ = true;
        AskForReset(true);
        return;
    }
    if (writeComment_)
        setState(S::Comment);
    else if (owedSaves_ & kOwesCommentSave)
        setState(S::CommentSave);
    else
        nextGroupFrom(kCwidGroup);
}

// The deck image goes out whole (header, every channel block, the save) once anything in it changed,
// and always in the modes that write the current record (CopyCurrentProduction and after). The
// modem record is compared as the programmed one is: with the values derived for programming, which
// the image the modem holds was built with. A block the
// programmed record leaves as it is goes back exactly as it was read, so that values the program
// would compute differently (another tool's rounding) stay as the modem has them.
void ParmsRdWrLogic::planDeck(const RadioParms& modem) {
    const RadioParms& t = transferParms_;
    RadioParms modemPrepared = modem;
    PrepareParmsForProgramming(modemPrepared);
    std::string unused;
    tuneChangeCount_ = parmMode >= Mode::CopyCurrentProduction
                           ? kDeckAlwaysWritten
                           : (ListTuneChanges(t, modemPrepared, unused) ? 1 : 0);
    for (int block = 0; block <= kChannelCount; ++block)
        deckBlockHeld_[block] = builtDeckBlock(t, block - 1) == builtDeckBlock(modemPrepared, block - 1);
}

// Checked before anything is sent, so that a refused text or deck leaves the modem untouched. The
// box names every value the modem cannot take, so that one correction of the file is the last.
bool ParmsRdWrLogic::refuseUnsendable() {
    const RadioParms& t = transferParms_;
    std::vector<std::string> refusals;
    if (writeComment_ && !CommentTextSendable(t.VersionInfo.comment))
        refusals.emplace_back("The Comment must not contain control characters.");
    if (writeCwid_ && !CwidTextSendable(t.CwidInfo.string))
        refusals.emplace_back("The CWID must not contain control characters or double quotes.");
    if (writeCwid_ && (t.CwidInfo.interval < 0 || t.CwidInfo.interval > kCwidIntervalMax))
        refusals.push_back("The CWID \"Interval\" is " + std::to_string(t.CwidInfo.interval) +
                           "; the modem holds 0 to " + std::to_string(kCwidIntervalMax) + " there.");
    if (tuneChangeCount_ && !DeckImageBuildable(t.RadioInfo.radioType, t.RadioInfo.radioRange))
        refusals.emplace_back(
            "The Radio Type and Range have no frequency plan; the deck cannot be programmed.");
    for (const RegisterMisfit& misfit : registerMisfits())
        refusals.push_back("Device " + std::to_string(misfit.device) + " \"" + misfit.field + "\" is " +
                           std::to_string(misfit.value) + "; the modem holds " +
                           std::to_string(misfit.lowest) + " to " + std::to_string(misfit.highest) +
                           " there.");
    if (refusals.empty()) return false;
    std::string text;
    for (const std::string& refusal : refusals) text += refusal + "\n";
    MsgBox(text + "Nothing was programmed.", MsgButtons::Ok, MsgIcon::Exclamation, "Programming Alert!");
    stopSequence();
    if (parmMode != Mode::Program) host_.closeWindow();
    return true;
}

// The lists hold only the registers that change: only what would be sent is checked.
std::vector<RegisterMisfit> ParmsRdWrLogic::registerMisfits() const {
    const ParmList* lists[] = {&dev0List_, &dev1List_, &dev2List_};
    const int counts[] = {dev0ChangeCount_, dev1ChangeCount_, dev2ChangeCount_};
    std::vector<RegisterMisfit> misfits;
    for (int device = 0; device < 3; ++device)
        if (counts[device])
            for (RegisterMisfit& misfit : FindRegisterMisfits(transferParms_, device, *lists[device]))
                misfits.push_back(std::move(misfit));
    return misfits;
}

void ParmsRdWrLogic::setState(TransferState state) {
    state_ = state;
    // The line went away since the run began (under a question, say): nothing more of it goes to the
    // modem that comes back. The port told the loss, and has been answered: the run is here again.
    if (lineCut()) {
        endCutRun(false);
        return;
    }
    switch (state) {
        case S::Comment:
            owedSaves_ |= kOwesCommentSave | kOwesParmSave;
            break;
        case S::CwidSet:
        case S::Dev0Set:
        case S::Dev1Set:
        case S::Dev2Set:
            owedSaves_ |= kOwesParmSave;
            break;
        case S::DeckHeader:
        case S::DeckChannel:
            owedSaves_ |= kOwesDeckSave | kOwesParmSave;
            break;
        case S::TableSet:
            owedSaves_ |= kOwesTableSave | kOwesParmSave;
            break;
        default:
            break;
    }
    engine_.cancel();
    if (engine_.start(writeRequest(state)) == RequestEvent::Failed) FinishTransfer();
}

std::string ParmsRdWrLogic::cwidCommand() const {
    const CwidInfo& c = transferParms_.CwidInfo;
    return "CWID " + std::to_string(c.interval) + ",\"" + sentCwidText(c) + "\"";
}

bool ParmsRdWrLogic::sendWrite(classComm& port, TransferState state) {
    const RadioParms& t = transferParms_;
    auto pair = [&](const ParmList& list, const char* command) {
        const ParmPair p = listIndex_ < static_cast<int>(list.size()) ? list[listIndex_] : ParmPair{255, 0};
        return SendDmpParmValue(port, command, p.parmNumber, p.parmValue, dstID);
    };
    auto deckBlock = [&](int block) {
        if (deckBlockHeld_[block])
            return SendDmpDeckBlock(
                port, "DECK00NOVSET ", static_cast<int16_t>(block),
                ConstByteSpan(heldDeck_).subspan(block * kHeldDeckBlockBytes, kHeldDeckBlockBytes), dstID);
        return block == 0 ? SendDmpParmsDeckHeader(port, "DECK00NOVSET 00:", t, dstID)
                          : SendDmpParmsChannelSynth(port, "DECK00NOVSET ", t,
                                                     static_cast<int16_t>(block - 1), dstID, false);
    };
    switch (state) {
        case S::Comment:
            return SendDmpCommand(port, "COMMENT:" + t.VersionInfo.comment, dstID, kTextOpcode);
        case S::CommentSave:
            return SendDmpCommand(port, "DEV00SAVE", dstID, kTextOpcode);
        case S::CwidSet:
            return SendDmpCommand(port, cwidCommand(), dstID, kTextOpcode);
        case S::Dev0Set:
            return pair(dev0List_, "DEV00NOVSET ");
        case S::Dev1Set:
            return pair(dev1List_, "DEV01NOVSET ");
        case S::Dev2Set:
            return pair(dev2List_, "DEV02NOVSET ");
        case S::DeckHeader:
            return deckBlock(0);
        case S::DeckChannel:
            return deckBlock(listIndex_ + 1);
        case S::DeckSave:
            return SendDmpCommand(port, "DECK00NOVSAVE", dstID, kTextOpcode);
        case S::TableSet:
            return SendDmpTableSet(port, "DECK00NOVTABLESET ", tableWords_, static_cast<int16_t>(listIndex_),
                                   dstID);
        case S::TableSave:
            return SendDmpCommand(port, "DECK00NOVTABLESAVE", dstID, kTextOpcode);
        case S::ParmSave:
            return SendDmpCommand(port, "NOVSAVE", dstID, kTextOpcode);
        case S::FactoryDefaults:
            host_.setPercent(50);
            host_.setStatus("Sending Factory Defaults Command\n...Please Wait...");
            return SendDmpCommand(port, "FACTORYDEFAULTS", dstID, kTextOpcode);
        case S::Reset: {
            host_.setStatus("Resetting Modem\n...Please Wait...");
            const bool extended =
                SupportsXStationReset(t.VersionInfo, IsNvxLink(port)) && parmMode != Mode::TalvoraReset;
            retryLimit_ = extended ? kXResetRestartLimit : kResetRestartLimit;
            // At the rate the modem listens at: it moves to the rate just programmed once it has
            // taken the reset, and a resend goes where it may then listen (the request's
            // alternate rate).
            return SendDmpCommand(port, extended ? "XSTATIONRESET 00" : "STATIONRESET", dstID, kTextOpcode);
        }
        default:
            return true;
    }
}

Request ParmsRdWrLogic::writeRequest(TransferState state) {
    Request r;
    r.send = [this, state](classComm& port) { return sendWrite(port, state); };
    r.reply = ConfirmedOrRefusedTextReply(":Ok");
    const std::string step = writeStep(state, parmMode);
    r.failureText = failureText(state, parmMode);
    if (state >= S::Reset) r.failureText += savedIdNote();
    r.refusalText = "The modem refused " + step + ":";
    r.writes = state >= S::Comment && state <= S::ParmSave;
    if (modemUnit_ >= 0) r.answeringUnits = {modemUnit_, static_cast<double>(heldShortId())};
    switch (state) {
        case S::CwidSet:
            // The modem answers with its CWID readout, which must hold what was sent.
            r.reply = [this](const DmpMessage& message, std::string& collected) {
                if (!IsTextReply(message)) return ReplyVerdict::Ignored;
                collected += message.data;
                CwidInfo check;
                collected = ParseCwidReply(check, collected);
                const CwidInfo& want = transferParms_.CwidInfo;
                const bool same = check.interval == want.interval && check.string == sentCwidText(want);
                return collected.empty() && same ? ReplyVerdict::Complete : ReplyVerdict::Collecting;
            };
            break;
        case S::FactoryDefaults:
            r.baudSearch = true;
            break;
        case S::Reset:
            if (IsNvxLink(port())) {
                // Without "250 OK" the run ends at the first time-out, without a word and not done:
                // the modem saved what it was given, and a resend would reset it twice.
                r.reply = TokenInAnyReply("250 OK");
                r.retries = 0;
                r.failureText.clear();
            } else {
                r.reply = OpcodeReply(kAck);
                r.baudSearch = true;
                // Unanswered at the rate the modem listened at, the reset may have been taken and its
                // acknowledgement lost: the modem then listens at the rate just programmed.
                r.alternateRate = programmedRate();
            }
            // A reset the line went away under is no reset: the modem keeps what it saved, unreset.
            r.lossIsFailure = true;
            break;
        case S::RestartWait:
        case S::EnquiryWait:
            r.send = nullptr;
            r.reply = OpcodeReply(state == S::RestartWait ? kRestartOpcode : kEnq);
            r.resend = false;
            r.retries = state == S::RestartWait ? retryLimit_ : kEnquiryLimit;
            break;
        default:
            break;
    }
    return r;
}

void ParmsRdWrLogic::nextGroupFrom(int group) {
    listIndex_ = 0;
    S state = S::ParmSave;
    for (int g = group; g <= kSaveGroup; ++g) {
        if (g == kCwidGroup && writeCwid_)
            state = S::CwidSet;
        else if (g == kDev0Group && dev0ChangeCount_)
            state = S::Dev0Set;
        else if (g == kDev1Group && dev1ChangeCount_)
            state = S::Dev1Set;
        else if (g == kDev2Group && dev2ChangeCount_)
            state = S::Dev2Set;
        else if (g == kDeckGroup && tuneChangeCount_)
            state = S::DeckHeader;
        else if (g == kDeckGroup && (owedSaves_ & kOwesDeckSave))
            state = S::DeckSave;
        else if (g == kTableGroup && includeTables_)
            state = S::TableSet;
        else if (g == kTableGroup && (owedSaves_ & kOwesTableSave))
            state = S::TableSave;
        else if (g != kSaveGroup)
            continue;
        break;
    }
    setState(state);
}

// The request of the current state was answered: its work, and the next request.
void ParmsRdWrLogic::confirmed() {
    if (countingState(state_) && (state_ != S::TableSet || tableStepsCounted_))
        host_.setPercent(ProgressPercent(++stepCounter_, stepTotal_));
    switch (state_) {
        case S::Comment:
            setState(S::CommentSave);
            break;
        case S::CommentSave:
            settle(kOwesCommentSave);
            nextGroupFrom(kCwidGroup);
            break;
        case S::CwidSet:
            nextGroupFrom(kDev0Group);
            break;
        case S::Dev0Set:
        case S::Dev1Set:
        case S::Dev2Set: {
            const int count = state_ == S::Dev0Set   ? dev0ChangeCount_
                              : state_ == S::Dev1Set ? dev1ChangeCount_
                                                     : dev2ChangeCount_;
            if (++listIndex_ <= count)
                setState(state_);
            else
                nextGroupFrom(state_ == S::Dev0Set   ? kDev1Group
                              : state_ == S::Dev1Set ? kDev2Group
                                                     : kDeckGroup);
            break;
        }
        case S::DeckHeader:
            listIndex_ = 0;
            setState(S::DeckChannel);
            break;
        case S::DeckChannel:
            setState(++listIndex_ > extraChannelBlocks_ ? S::DeckSave : S::DeckChannel);
            break;
        case S::DeckSave:
            settle(kOwesDeckSave);
            nextGroupFrom(kTableGroup);
            break;
        case S::TableSet:
            if (++listIndex_ >= kTableBlockCount) {
                listIndex_ = 0;
                setState(S::TableSave);
            } else {
                setState(S::TableSet);
            }
            break;
        case S::TableSave:
            settle(kOwesTableSave);
            listIndex_ = 0;
            setState(S::ParmSave);
            break;
        case S::ParmSave:
            settle(kOwesParmSave);
            AskForReset(false);
            break;
        case S::FactoryDefaults:
            AskForReset(false);
            break;
        case S::Reset:
            followProgrammedRate();
            // On NVX "250 OK" ends it; no restart messages are awaited there.
            if (IsNvxLink(port()))
                completion();
            else
                setState(S::RestartWait);
            break;
        case S::RestartWait:
            setState(S::EnquiryWait);
            break;
        case S::EnquiryWait:
            completion();
            break;
        default:
            break;
    }
}

// Program moves its Short ID field on once the modem saved the one it was given, reset or not: a
// reset that did not come says which ID the modem now holds, as the field no longer shows it.
std::string ParmsRdWrLogic::savedIdNote() const {
    if (parmMode != Mode::Program || !modemSaved_) return {};
    return "\nThe modem now holds Short ID " + std::to_string(heldShortId()) + ".";
}

int ParmsRdWrLogic::heldShortId() const {
    const int mask = SupportsExtendedShortId(transferParms_.VersionInfo) ? 1023 : 255;
    return transferParms_.Device0Parms.originAddress & mask;
}

void ParmsRdWrLogic::FinishTransfer() {
    stopSequence();
    if (parmMode != Mode::Program || std::exchange(closeWhenDone_, false)) {
        host_.closeWindow();
        return;
    }
    // Program stays open for the next modem, with the next Short ID.
    host_.setStatus("");
    programmingDone = false;
    readSucceeded = false;
    host_.setPercent(0);
    // The next modem takes the next Short ID only once this one keeps the one it was given.
    if (!modemSaved_) return;
    const int mask = SupportsExtendedShortId(transferParms_.VersionInfo) ? 1023 : 255;
    host_.setShortIdField((host_.shortIdField() + 1) & mask);
}

}  // namespace tgx
