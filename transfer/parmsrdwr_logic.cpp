#include "transfer/parmsrdwr_logic.h"

#include <algorithm>
#include <cctype>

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
#include "deck/tuneconv.h"
#include "link/classcomm.h"
#include "link/commandsenders.h"
#include "link/dmpframe.h"
#include "link/portfeatures.h"
#include "platform/msgbox.h"

namespace tgx {

namespace {

constexpr int16_t kTextOpcode = 's';
constexpr int16_t kOtherTextOpcode = 't';
constexpr int16_t kRestartOpcode = 'r';
constexpr int kCwidSentChars = 9;
constexpr int kDeckAlwaysWritten = 65535;
// Time-outs allowed for the restart message after a reset, and for the enquiry after it.
constexpr int kXResetRestartLimit = 4;
constexpr int kResetRestartLimit = 10;
constexpr int kEnquiryLimit = 4;
constexpr int kDteCode19200 = 15;

// The write groups in their fixed order.
enum Group { kCwidGroup = 1, kDev0Group, kDev1Group, kDev2Group, kDeckGroup, kTableGroup, kSaveGroup };

const char* writeFailure(int state, int32_t mode) {
    switch (state) {
        case 12:
            return "Unit not responding to Program Comment!";
        case 13:
            return "Unit not responding to Save Comment!";
        case 14:
            return "Unit not responding to Save CWID Information!";
        case 15:
            return "Unit not responding to Program Dev0!";
        case 17:
            return "Unit not responding to Program Dev1!";
        case 19:
            return "Unit not responding to Program Dev2!";
        case 21:
            return "Unit not responding to Program Tune!";
        case 22:
            return "Unit not responding to Program Frequency!";
        case 23:
            return "Unit not responding to Deck Save!";
        case 24:
            return "Unit not responding to Program Table!";
        case 25:
            return "Unit not responding to Table Save!";
        case 26:
            return "Unit not responding to Parameter Save!";
        case 27:
            return "Unit not responding to Factory Defaults Command!";
        case 28:
            return "Unit not responding to Talvora Reset!";
        default:
            return mode == 1 ? "Unit not responding to Talvora Reset!"
                             : "Unit not responding to Program Complete!";
    }
}

bool countingState(int state) {
    return state == 12 || state == 15 || state == 17 || state == 19 || state == 21 || state == 22 ||
           state == 24;
}

bool hasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

bool CommentTextSendable(const std::string& text) {
    return !hasControlCharacter(text);
}

bool CwidTextSendable(const std::string& text) {
    return !hasControlCharacter(text) && text.find('"') == std::string::npos;
}

std::string ParmsRdWrLogic::ModeCaption(int32_t mode) {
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
    if (mode < 1 || mode > 16) return "Read/Write xxxx Parameters";
    return captions[mode - 1];
}

void ParmsRdWrLogic::reset() {
    reader_.stop();
    state_ = 0;
    readSucceeded = modemTypeMismatch = programmingDone = false;
    sixteenChannels_ = false;
    replyText_.clear();
}

int ParmsRdWrLogic::transferState() const {
    if (state_ != 0) return state_;
    return reader_.step() == ReadStep::Idle ? 0 : static_cast<int>(reader_.step()) + 2;
}

void ParmsRdWrLogic::stopAndClose() {
    reader_.stop();
    state_ = 0;
    host_.stopResponseTimer();
    host_.closeWindow();
}

void ParmsRdWrLogic::invalidMode() {
    ShowTransferError("Invalid Mode!!!");
    stopAndClose();
}

void ParmsRdWrLogic::ok() {
    dstID = PrimaryIsNvx() ? -1 : 0;
    if (!portPrimary().GetDSR()) {
        MsgBox("Make sure Modem is Connected to Serial Cable and Power is Applied!", MsgButtons::Ok,
               MsgIcon::None, "");
        return;
    }
    // OK during a sequence starts the operation over.
    reader_.stop();
    state_ = 0;
    host_.stopResponseTimer();
    const char* reading = nullptr;
    switch (parmMode) {
        case 0:
            invalidMode();
            return;
        case 1:
            AskForReset(false);
            return;
        case 2:
            SendFactoryDefaults();
            return;
        case 3:
        case 6:
        case 10:
        case 11:
            reading = "Programmable Parameters...";
            break;
        case 4:
        case 7:
        case 8:
            reading = "All Parameters...";
            break;
        case 5:
        case 9:
            reading = "Production Parameters...";
            break;
        case 12:
            reading = "NVX Parameters...";
            break;
        case 13:
            reading = "Programmable NVX Parameters...";
            break;
        case 14:
        case 15:
        case 16:
            reading = "Current Parameters...";
            break;
        default:
            return;
    }
    host_.setStatus(std::string("Reading\n") + reading);
    switch (parmMode) {
        case 9:
            host_.commitProductionEditor();
            StartReading();
            break;
        case 6:
        case 7:
        case 8:
        case 10:
        case 11:
        case 12:
        case 13:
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
        case 4:
        case 5:
        case 7:
        case 8:
        case 9:
        case 15:
            tables = true;
            break;
        case 3:
        case 6:
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 16:
            break;
        default:
            invalidMode();
            return;
    }
    state_ = 0;
    reader_.start(currentParms, tables, dstID);
}

void ParmsRdWrLogic::RxDmpData(const DmpMessage& message) {
    if (state_ >= 12) {
        onWriteMessage(message);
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
    if (state_ >= 12) {
        onWriteTimeout();
        return;
    }
    if (reader_.onTimeout() == ReadEvent::Failed) FinishTransfer();
}

void ParmsRdWrLogic::cancel() {
    reader_.stop();
    state_ = 0;
    host_.stopResponseTimer();
}

void ParmsRdWrLogic::ReadDone() {
    transferParms_ = reader_.record();
    tableWords_ = reader_.tableWords();
    sixteenChannels_ = reader_.sixteenChannels();
    includeTables_ = reader_.includeTables();
    if (parmMode >= 3 && parmMode <= 5)
        ReadingComplete();
    else if (parmMode >= 6 && parmMode <= 16)
        StartProgramming();
    else
        invalidMode();
}

void ParmsRdWrLogic::ReadingComplete() {
    if (parmMode == 3 || parmMode == 4) {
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
    host_.stopResponseTimer();
    RadioParms& t = transferParms_;
    if (!IsParmsVerSupported(t.VersionInfo, t.ListInfo) || !IsRadioVerSupported(t.VersionInfo, t.ListInfo)) {
        MsgBox("This Version of Programmer is NOT Compatible with the Version of Modem that is attached!",
               MsgButtons::Ok, MsgIcon::Critical, "Error", 1, 120);
        stopAndClose();
        return;
    }
    const RadioParms modem = t;
    const std::string dataName = upper(GetFileNamePart(dataFileName));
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
        case 6:
            host_.setStatus("Copying " + dataName + " to\nParameters...");
            if (!sourceCheck(applyDocument(), production)) return cancelled();
            if (t.Device0Parms.masterMode != modem.Device0Parms.masterMode &&
                MsgBox("You are changing the Unit Type (Master/Remote Status)!\nDo you want to Proceed?",
                       MsgButtons::OkCancel, MsgIcon::None, "Programming Alert!") != MsgResult::Ok)
                return cancelled();
            break;
        case 7:
        case 8: {
            host_.setStatus("Copying " + dataName + " to\nAll Parameters...");
            const std::string all = ApplyLoadedParmsAll(t, workingParms);
            if (parmMode == 7 && !sourceCheck(all, true)) return cancelled();
            const std::string plain = applyDocument();
            if (parmMode == 7 && !sourceCheck(plain, production)) return cancelled();
            EncodeTableRecord(tableWords_, workingParms);
            break;
        }
        case 9:
            host_.setStatus("Copying " + upper(GetFileNamePart(testFileName)) +
                            " to\nProduction Parameters...");
            if (!sourceCheck(ApplyLoadedParmsAll(t, workingParms), production)) return cancelled();
            break;
        case 10:
        case 11:
            host_.setStatus("Programming Current Parameters...");
            if (parmMode == 11) t.Device0Parms.masterMode = host_.masterSelected();
            if (!sourceCheck(ApplyLoadedParmsKeepId(t, workingParms), production)) return cancelled();
            break;
        case 12:
            host_.setStatus("Copying to NVX Parameters...");
            if (!sourceCheck(ApplyLoadedParmsNvx(t, workingParms, false), production)) return cancelled();
            break;
        case 13:
            host_.setStatus("Programming NVX Parameters...");
            t.Device0Parms.masterMode = false;
            if (!sourceCheck(ApplyLoadedParmsNvx(t, workingParms, true), production)) return cancelled();
            break;
        case 14:
        case 15:
            host_.setStatus(parmMode == 14 ? "Copying\nProduction Parameters..."
                                           : "Writing\nProduction Parameters...");
            if (!sourceCheck(ApplyLoadedParmsAll(t, currentParms), production)) return cancelled();
            break;
        case 16:
            host_.setStatus("Writing\nDefault Parameters...");
            if (!sourceCheck(applyDocument(), production)) return cancelled();
            if (!sourceCheck(ApplyLoadedParmsAll(t, currentParms), production)) return cancelled();
            break;
        default:
            invalidMode();
            return;
    }
    PrepareParmsForProgramming(t);

    if (parmMode >= 11 && parmMode <= 13) {
        const int id = parmMode == 11 ? host_.shortIdField() : nvxShortID;
        const int16_t limit = SupportsExtendedShortId(t.VersionInfo) ? 1023 : 254;
        if (!ValidateShortId(static_cast<int16_t>(id), limit, true)) {
            // The user corrects the ID and presses OK again, which reads the modem again.
            reader_.stop();
            state_ = 0;
            return;
        }
        t.VersionInfo.shortId = id;
        t.Device0Parms.originAddress = static_cast<int16_t>(id);
        if (parmMode == 11) t.VersionInfo.comment = host_.commentField();
    }

    dev0ChangeCount_ = BuildDev0ChangeList(dev0List_, t, modem);
    dev1ChangeCount_ = BuildDev1ChangeList(dev1List_, t, modem);
    dev2ChangeCount_ = BuildDev2ChangeList(dev2List_, t, modem);
    std::string unused;
    tuneChangeCount_ = parmMode >= 14 ? kDeckAlwaysWritten : (ListTuneChanges(t, modem, unused) ? 1 : 0);
    includeTables_ = parmMode == 7 || parmMode == 8 || parmMode == 9 || parmMode == 15;
    if (parmMode == 15) EncodeTableRecord(tableWords_, t);
    if (includeTables_) {
        // Tables that are incomplete or failed their check would replace good ones in the modem.
        const TableParms& source = parmMode == 9    ? modem.TableParms
                                   : parmMode == 15 ? t.TableParms
                                                    : workingParms.TableParms;
        if (!CalTablesComplete(source) || !source.tablesValid) {
            includeTables_ = false;
            MsgBox("The calibration tables are not complete and valid.\nThey are not written.",
                   MsgButtons::Ok, MsgIcon::Exclamation, "Programming Alert!");
        }
    }

    writeComment_ = t.VersionInfo.comment != modem.VersionInfo.comment;
    writeCwid_ = PrimarySupportsCwid(t.VersionInfo) && (t.CwidInfo.string != modem.CwidInfo.string ||
                                                        t.CwidInfo.interval != modem.CwidInfo.interval);
    // Checked before anything is sent, so that a refused text leaves the modem untouched.
    if ((writeComment_ && !CommentTextSendable(t.VersionInfo.comment)) ||
        (writeCwid_ && !CwidTextSendable(t.CwidInfo.string))) {
        MsgBox(writeComment_ && !CommentTextSendable(t.VersionInfo.comment)
                   ? "The Comment must not contain control characters."
                   : "The CWID must not contain control characters or double quotes.",
               MsgButtons::Ok, MsgIcon::Exclamation, "Programming Alert!");
        reader_.stop();
        state_ = 0;
        if (parmMode != 11) host_.closeWindow();
        return;
    }

    stepTotal_ =
        (writeComment_ ? 1 : 0) + (writeCwid_ ? 1 : 0) + (dev0ChangeCount_ ? dev0ChangeCount_ + 1 : 0) +
        (dev1ChangeCount_ ? dev1ChangeCount_ + 1 : 0) + (dev2ChangeCount_ ? dev2ChangeCount_ + 1 : 0) +
        (tuneChangeCount_ ? (sixteenChannels_ ? 17 : 2) : 0) + (includeTables_ ? kTableBlockCount : 0);
    extraChannelBlocks_ = tuneChangeCount_ && sixteenChannels_ ? 15 : 0;
    stepCounter_ = 0;
    listIndex_ = 0;
    reader_.stop();

    const bool anything = writeComment_ || writeCwid_ || dev0ChangeCount_ || dev1ChangeCount_ ||
                          dev2ChangeCount_ || tuneChangeCount_ || includeTables_;
    if (!anything) {
        AskForReset(true);
        return;
    }
    if (writeComment_) {
        setState(12);
        sendWrite();
    } else {
        nextGroupFrom(kCwidGroup);
    }
}

void ParmsRdWrLogic::setState(int state) {
    state_ = state;
    retryCount_ = 0;
    replyText_.clear();
    host_.startResponseTimer();
}

std::string ParmsRdWrLogic::cwidCommand() const {
    const CwidInfo& c = transferParms_.CwidInfo;
    return "CWID " + std::to_string(c.interval) + ",\"" + c.string.substr(0, kCwidSentChars) + "\"";
}

void ParmsRdWrLogic::sendWrite() {
    const RadioParms& t = transferParms_;
    auto pair = [this](const ParmList& list, const char* command) {
        const ParmPair p = listIndex_ < static_cast<int>(list.size()) ? list[listIndex_] : ParmPair{255, 0};
        SendDmpParmValue(command, p.parmNumber, p.parmValue, dstID);
    };
    switch (state_) {
        case 12:
            SendDmpCommand("COMMENT:" + t.VersionInfo.comment, dstID, kTextOpcode);
            break;
        case 13:
            SendDmpCommand("DEV00SAVE", dstID, kTextOpcode);
            break;
        case 14:
            SendDmpCommand(cwidCommand(), dstID, kTextOpcode);
            break;
        case 15:
            pair(dev0List_, "DEV00NOVSET ");
            break;
        case 17:
            pair(dev1List_, "DEV01NOVSET ");
            break;
        case 19:
            pair(dev2List_, "DEV02NOVSET ");
            break;
        case 21:
            SendDmpParmsDeckHeader("DECK00NOVSET 00:", t, dstID);
            break;
        case 22:
            SendDmpParmsChannelSynth("DECK00NOVSET ", t, static_cast<int16_t>(listIndex_), dstID, false);
            break;
        case 23:
            SendDmpCommand("DECK00NOVSAVE", dstID, kTextOpcode);
            break;
        case 24:
            SendDmpTableSet("DECK00NOVTABLESET ", tableWords_, static_cast<int16_t>(listIndex_), dstID);
            break;
        case 25:
            SendDmpCommand("DECK00NOVTABLESAVE", dstID, kTextOpcode);
            break;
        case 26:
            SendDmpCommand("NOVSAVE", dstID, kTextOpcode);
            break;
        case 27:
            SendDmpCommand("FACTORYDEFAULTS", dstID, kTextOpcode);
            break;
        case 28: {
            const bool extended = PrimarySupportsXStationReset(t.VersionInfo) && parmMode != 1;
            SendDmpCommand(extended ? "XSTATIONRESET 00" : "STATIONRESET", dstID, kTextOpcode);
            break;
        }
        default:
            break;
    }
}

void ParmsRdWrLogic::nextGroupFrom(int group) {
    listIndex_ = 0;
    int state = 26;
    for (int g = group; g <= kSaveGroup; ++g) {
        if (g == kCwidGroup && writeCwid_)
            state = 14;
        else if (g == kDev0Group && dev0ChangeCount_)
            state = 15;
        else if (g == kDev1Group && dev1ChangeCount_)
            state = 17;
        else if (g == kDev2Group && dev2ChangeCount_)
            state = 19;
        else if (g == kDeckGroup && tuneChangeCount_)
            state = 21;
        else if (g == kTableGroup && includeTables_)
            state = 24;
        else if (g != kSaveGroup)
            continue;
        break;
    }
    setState(state);
    sendWrite();
}

void ParmsRdWrLogic::onWriteMessage(const DmpMessage& message) {
    if (state_ == 28) {
        if (PrimaryIsNvx()) {
            replyText_ += message.data;
            if (replyText_.find("250 OK") != std::string::npos) completion();
        } else if (message.opCode == kAck) {
            setState(29);
        }
        return;
    }
    if (state_ == 29) {
        if (message.opCode == kRestartOpcode) setState(30);
        return;
    }
    if (state_ == 30) {
        if (message.opCode == kEnq) completion();
        return;
    }
    if (message.opCode != kTextOpcode && message.opCode != kOtherTextOpcode) return;

    if (state_ == 14) {
        host_.stopResponseTimer();
        replyText_ += message.data;
        CwidInfo check;
        replyText_ = ParseCwidReply(check, replyText_);
        // The modem holds what was sent: the first characters of the text only.
        const CwidInfo& want = transferParms_.CwidInfo;
        if (replyText_.empty() && check.interval == want.interval &&
            check.string == want.string.substr(0, kCwidSentChars)) {
            nextGroupFrom(kDev0Group);
        } else {
            host_.startResponseTimer();
        }
        return;
    }

    replyText_ += message.data;
    if (replyText_.find(":Ok") == std::string::npos) return;
    host_.stopResponseTimer();
    if (countingState(state_)) host_.setPercent(ProgressPercent(++stepCounter_, stepTotal_));
    auto again = [this](int state) {
        setState(state);
        sendWrite();
    };
    switch (state_) {
        case 12:
            again(13);
            break;
        case 13:
            nextGroupFrom(kCwidGroup);
            break;
        case 15:
        case 17:
        case 19: {
            const int count = state_ == 15   ? dev0ChangeCount_
                              : state_ == 17 ? dev1ChangeCount_
                                             : dev2ChangeCount_;
            if (++listIndex_ <= count)
                again(state_);
            else
                nextGroupFrom(state_ == 15 ? kDev1Group : state_ == 17 ? kDev2Group : kDeckGroup);
            break;
        }
        case 21:
            listIndex_ = 0;
            again(22);
            break;
        case 22:
            if (++listIndex_ > extraChannelBlocks_)
                again(23);
            else
                again(22);
            break;
        case 23:
            listIndex_ = 0;
            again(includeTables_ ? 24 : 26);
            break;
        case 24:
            if (++listIndex_ >= kTableBlockCount) {
                listIndex_ = 0;
                again(25);
            } else {
                again(24);
            }
            break;
        case 25:
            listIndex_ = 0;
            again(26);
            break;
        case 26:
        case 27:
            AskForReset(false);
            break;
        default:
            break;
    }
}

void ParmsRdWrLogic::onWriteTimeout() {
    host_.stopResponseTimer();
    const int state = state_;
    if (state == 28 && PrimaryIsNvx()) {
        // Without "250 OK" nobody knows whether the modem took the reset; say so.
        ShowTransferError(writeFailure(28, parmMode));
        FinishTransfer();
        return;
    }
    if (state == 29 || state == 30) {
        if (retryCount_ >= (state == 29 ? retryLimit_ : kEnquiryLimit)) {
            ShowTransferError(writeFailure(state, parmMode));
            FinishTransfer();
        } else {
            ++retryCount_;
            host_.startResponseTimer();
        }
        return;
    }
    if (retryCount_ >= kMaxResends) {
        if ((state == 27 || state == 28) && portPrimary().FindNextDmpBaud() != 0) {
            state == 27 ? SendFactoryDefaults() : ResetModem();
            return;
        }
        ShowTransferError(writeFailure(state, parmMode));
        FinishTransfer();
        return;
    }
    const int resends = retryCount_ + 1;
    if (state == 27) {
        SendFactoryDefaults();
    } else if (state == 28) {
        ResetModem();
    } else {
        replyText_.clear();
        host_.startResponseTimer();
        sendWrite();
    }
    retryCount_ = resends;
    host_.incrementTestNumber(true);
}

void ParmsRdWrLogic::SendFactoryDefaults() {
    host_.setPercent(50);
    host_.setStatus("Sending Factory Defaults Command\n...Please Wait...");
    setState(27);
    sendWrite();
}

void ParmsRdWrLogic::AskForReset(bool skipPrompt) {
    host_.setPercent(100);
    host_.stopResponseTimer();
    state_ = 0;
    MsgResult answer = MsgResult::Cancel;
    if (!skipPrompt) {
        answer = autoReset
                     ? MsgResult::Ok
                     : MsgBox(
                           "Programming of Parameters is Complete.\nFor the Parameters to take Effect, a "
                           "Talvora Reset must be Applied.\nDo you want to Apply a Talvora Reset now?",
                           MsgButtons::OkCancel, MsgIcon::None, "Talvora Reset");
    }
    if (answer == MsgResult::Ok) {
        ResetModem();
    } else {
        programmingDone = true;
        FinishTransfer();
    }
}

void ParmsRdWrLogic::ResetModem() {
    host_.setStatus("Resetting Modem\n...Please Wait...");
    const bool extended = PrimarySupportsXStationReset(transferParms_.VersionInfo) && parmMode != 1;
    retryLimit_ = extended ? kXResetRestartLimit : kResetRestartLimit;
    setState(28);
    sendWrite();
    const bool movesPort = (parmMode >= 6 && parmMode <= 11) || (parmMode >= 14 && parmMode <= 16);
    if (movesPort) {
        const int32_t rate = transferParms_.Device2Parms.port.dteBaudRate == kDteCode19200 ? 19200 : 9600;
        classComm& port = portPrimary();
        if (port.dmpBaudRate != rate) {
            port.dmpBaudRate = rate;
            port.OverrideDmpSettings();
        }
    }
}

void ParmsRdWrLogic::completion() {
    host_.stopResponseTimer();
    if (parmMode != 1) {
        if (!autoStart && !autoReset)
            MsgBox("Programming Parameters Complete.", MsgButtons::Ok, MsgIcon::Information, "Complete");
        if (promptProgChans)
            MsgBox("Remember to save the Channel Table in order for changes to take effect.", MsgButtons::Ok,
                   MsgIcon::Information, "Complete");
        programmingDone = true;
    }
    FinishTransfer();
}

void ParmsRdWrLogic::FinishTransfer() {
    reader_.stop();
    state_ = 0;
    host_.stopResponseTimer();
    if (parmMode != 11) {
        host_.closeWindow();
        return;
    }
    // Mode 11 stays open for the next modem, with the next Short ID.
    host_.setStatus("");
    programmingDone = false;
    readSucceeded = false;
    host_.setPercent(0);
    const int mask = SupportsExtendedShortId(transferParms_.VersionInfo) ? 1023 : 255;
    host_.setShortIdField((host_.shortIdField() + 1) & mask);
}

}  // namespace tgx
