#include "programming/progflash_logic.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "core/filenames.h"
#include "core/inifile.h"
#include "core/modes.h"
#include "core/writeplans.h"
#include "deck/caltables.h"
#include "platform/msgbox.h"
#include "programming/flashdebug.h"

namespace tgx {

namespace {

constexpr char kNoRestartText[] =
    "Modem did NOT Respond with Restart.\r\nMake sure Serial Cable is Connected to Correct Port.";

using Op = FlashOperation;

// The image an operation writes (the boot code operations their first), none for the steps around
// the images.
std::optional<ImageKind> ImageOf(FlashOperation operation) {
    switch (operation) {
        case Op::WriteBoot:
        case Op::UpgradeBoot:
            return ImageKind::Boot;
        case Op::WriteFirmware:
            return ImageKind::Firmware;
        case Op::WriteTable:
            return ImageKind::Table;
        default:
            return std::nullopt;
    }
}

// A loader reply read by a parser that hands the text back until the reply is whole. Its pieces
// keep the time left, so that a line that keeps talking without ever giving the reply still ends
// the step at its time-out.
RawReplyTest LoaderTextReply(std::function<std::string(const std::string&)> parser) {
    return [parser = std::move(parser)](const std::string& text, std::string& collected) {
        collected += text;
        // A reply is a few hundred bytes; what is older than this is noise.
        if (collected.size() > kFlashRxLimit) collected.erase(0, collected.size() - kFlashRxLimit);
        collected = parser(collected);
        return collected.empty() ? ReplyVerdict::Complete : ReplyVerdict::Collecting;
    };
}

}  // namespace

// ---- the window's events

void ProgFlashLogic::load(const FlashJob& job) {
    engine_.cancel();
    loaderAwake_ = false;
    job_ = job;
    flashOperation_ = Op::None;
    doFactoryDefaults_ = false;
    restoreParameters_ = false;
    parmsCleared_ = false;
    saveAsked_ = false;
    leftAtRisk_ = attemptLost_ = lostUnderBox_ = false;
    errorCount_ = 0;
    verifyFailCount_ = 0;
    intervalMs_ = kFlashResponseMs;
    keptParms_ = workingParms;
    flashState_ = FlashState::Idle;
    host_.setOkEnabled(true);
}

void ProgFlashLogic::ok() {
    // Another window's run on the modem would go on under the flash's read and through its boot
    // loader: nothing starts, the user is told which run it is, and OK is pressed again once it ended.
    if (!host_.openPortForRun()) return;
    host_.setOkEnabled(false);
    powerPromptCount_ = 0;
    verifyFailCount_ = 0;
    leftAtRisk_ = attemptLost_ = lostUnderBox_ = false;
    // The modem of the last run may not be the one attached now: only this run's read names it.
    connectedModemType_ = 0;
    if (job_.progEraseParms || job_.readBootCodeVerOnly) {
        promptPowerCycle(job_.progEraseParms ? Op::EraseParms : Op::ReadBootVersion);
    } else {
        tableOnly_ = job_.progChanTable && !job_.progBootCode && !job_.progAppCode;
        fileModemType_ = tableOnly_ ? 3 : GetFileModemType(firmwareFileName);
        // The factory defaults go out before the images are needed: a file that will be refused
        // is refused now, before the modem has lost anything.
        if (!loadImagesForOperation(chosenOperation(false))) return;
        host_.setLabelProgram(kProgramCaption);
        flashOperation_ = Op::ReadParms;
        flashState_ = FlashState::ReadingParms;
        host_.readCurrentParameters(tableOnly_ ? CurrentParmsSet::Programmable : CurrentParmsSet::WithTables);
    }
    host_.incrementTestNumber(false);
}

void ProgFlashLogic::activate() {
    // A step that asks a question (the extended preamble before the restore) runs an event loop: the
    // window's activation or the continuation after a step window may come meanwhile, and finds the
    // step already under way.
    if (activating_) return;
    // Idle, the window has no run on the line, which another window may be working on; only the
    // run's last word, waiting for the window to come forward, is still to be said.
    if (flashState_ == FlashState::Idle && !questions_.waiting()) return;
    activating_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{activating_};
    if (questions_.askWaitingAndSetStepLine() == FlashQuestions::AfterFront::RunHeld) return;
    switch (flashState_) {
        case FlashState::ParmsKept:
            if (flashOperation_ == Op::ReadParms &&
                (tableOnly_ || job_.progBootCode || job_.upgradeBootCode || job_.progAppCode)) {
                // Likewise a file for another modem, known once the modem was read.
                if (modelRefused()) break;
                // A No to the factory defaults question stands: the image follows at once.
                if (doFactoryDefaults_)
                    startFactoryDefaults();
                else
                    loadAndPrompt();
            }
            break;
        case FlashState::BlockAckAwaited:
            // A block still on its way is answered in time; sending it again would take its
            // acknowledgement for the next one's.
            if (!blockInFlight_) sendBlock();
            break;
        case FlashState::DefaultsDone:
            if (defaultsBeforeRestore_) {
                defaultsBeforeRestore_ = false;
                startParameterRestore();
            } else {
                loadAndPrompt();
            }
            break;
        case FlashState::ParmsRestored:
            parmsVerified_ = false;
            flashOperation_ = Op::VerifyParms;
            flashState_ = FlashState::ParmsReadingBack;
            host_.setLabelProgram(std::string("Verifying Parameters.") + kFlashPleaseWait);
            host_.readCurrentParameters(CurrentParmsSet::WithTables);
            break;
        case FlashState::ParmsCompared:
            if (parmsVerified_)
                finishFlashProgramming();
            else
                startParameterRestore();
            break;
        case FlashState::EraseAwaited:
            sendErase();
            break;
        default:
            break;
    }
}

bool ProgFlashLogic::worksThrough(WindowId id) const {
    using S = FlashState;
    switch (id) {
        case WindowId::formParmsGetCurrent:
            return flashState_ == S::ReadingParms || flashState_ == S::ParmsReadingBack;
        case WindowId::formParmsRdWr:
            return flashState_ == S::DefaultsRunning || flashState_ == S::ParmsRestoring;
        default:
            return false;
    }
}

bool ProgFlashLogic::cancel() {
    if (CancelRefused(flashState_)) return false;
    halt();
    offerToSaveParms(leftAtRisk_);
    host_.closeWindow();
    return true;
}

bool ProgFlashLogic::askToStopMidWrite(bool askWhateverItLeaves) {
    if (questions_.askStopping(askWhateverItLeaves) != FlashQuestions::StopAnswer::Keep) {
        halt();
        return true;
    }
    questions_.askWaitingInFront();
    return false;
}

bool ProgFlashLogic::askWhetherToStopRun(const std::function<void()>& comeForward) {
    return questions_.askPersons(true, comeForward, [this] {
        if (questions_.askStopping(true) == FlashQuestions::StopAnswer::Keep) return false;
        halt();
        return !(leftAtRisk_ && askToSaveParms(true) == MsgResult::Cancel);
    });
}

void ProgFlashLogic::windowClosing() {
    if (!runEnded()) halt();
    offerToSaveParms(leftAtRisk_);
}

// Asked before anything of the quit, while the windows are all still there. The save it offers is
// the document's (which holds the kept parameters): a quit that asks its own "Save Data" question
// does not ask the same here.
bool ProgFlashLogic::askWhetherToQuit(bool documentOffered, const std::function<void()>& comeForward) {
    return questions_.askPersons(WhatStopLeaves(flashState_) != StopLeaves::Nothing, comeForward,
                                 [this, documentOffered] { return askQuitsQuestions(documentOffered); });
}

bool ProgFlashLogic::askQuitsQuestions(bool documentOffered) {
    using Stop = FlashQuestions::StopAnswer;
    const Stop stop = questions_.askStopping(false);
    if (stop == Stop::Keep) return false;
    if (stop == Stop::Stop) halt();
    if (documentOffered || !atRisk()) return true;
    if (askToSaveParms(true) == MsgResult::Cancel) return false;
    // The run went on under the save's question, which was no question of its image: where it has
    // begun writing meanwhile, stopping it is asked in those words.
    if (!runEnded() && WhatStopLeaves(flashState_) != StopLeaves::Nothing &&
        questions_.askStopping(false) == Stop::Keep)
        return false;
    halt();
    return true;
}

void ProgFlashLogic::quitting() {
    if (!runEnded()) halt();
}

void ProgFlashLogic::endCancelled() {
    questions_.askWaitingInFront();
}

void ProgFlashLogic::lossNoticed() {
    if (!runEnded() && !attemptLost_) lostUnderBox_ = questions_.asking();
}

// Neither the power cycle on DSR nor the loader's answer can come over a line that has gone, and a
// run left waiting for them would hold its window for ever; the port lets nothing of the attempt out
// any more either.
void ProgFlashLogic::lineLost() {
    if (runEnded() || attemptLost_ || !host_.lineLostInRun()) return;
    attemptLost_ = true;
    // What the open box would lead to is past: its answer starts nothing, and the run's end is told
    // once it is answered.
    if (std::exchange(lostUnderBox_, false) || questions_.asking()) {
        halt();
        return questions_.afterAsking([this] { endAfterLoss(); });
    }
    switch (flashState_) {
        case FlashState::BannerAwaited:
        case FlashState::StatsAwaited:
        case FlashState::BlockAckAwaited:
        case FlashState::FinalStatsAwaited:
        case FlashState::EraseAwaited:
            engine_.cancel();
            host_.stopResponseTimer();
            blockInFlight_ = false;
            return requestFailed();
        default:
            halt();
            return endAfterLoss();
    }
}

void ProgFlashLogic::endAfterLoss() {
    if (!leftAtRisk_) return host_.closeWindow();
    questions_.ask([this] {
        offerToSaveParms(true);
        host_.closeWindow();
    });
}

void ProgFlashLogic::onTimer() {
    if (!host_.runGoesOn() || settlePending_ || questions_.waiting()) return;
    host_.stopResponseTimer();
    switch (flashState_) {
        case FlashState::WakeUpDue:
            flashState_ = FlashState::BannerAwaited;
            loaderAwake_ = true;
            startRequest(loaderRequest(kWakeUpRequest, LoaderTextReply([this](const std::string& text) {
                                           BootBanner banner;
                                           std::string rest = ParseBootBanner(banner, text, true);
                                           if (rest.empty()) modemBootBanner_ = banner;
                                           return rest;
                                       })));
            break;
        case FlashState::StatsDue:
            flashState_ = FlashState::StatsAwaited;
            intervalMs_ = kFlashStatsMs;
            host_.setLabelProgram(std::string("Waiting for Statistics.") + kFlashPleaseWait);
            startRequest(statsRequest());
            break;
        case FlashState::FormatDue:
            prepareAndStartSending();
            break;
        case FlashState::EraseDue:
            sendErase();
            break;
        case FlashState::BannerAwaited:
        case FlashState::StatsAwaited:
        case FlashState::BlockAckAwaited:
        case FlashState::FinalStatsAwaited:
        case FlashState::EraseAwaited:
        case FlashState::ResetSent:
        case FlashState::RestartAwaited:
            if (engine_.onTimeout() == RequestEvent::Failed) requestFailed();
            break;
        default:
            break;
    }
}

void ProgFlashLogic::onSettled() {
    if (!settlePending_) return;
    settlePending_ = false;
    host_.listenToModem();
    host_.setDmpLine();
    flashState_ = FlashState::RestartAwaited;
    // No command: the modem's restart message is awaited for a number of response intervals.
    Request restart = AwaitOpcode(kRestartOpcode, kRestartTicks);
    restart.timeoutMs = intervalMs_;
    startRequest(std::move(restart));
}

void ProgFlashLogic::rxRawData(const std::string& text) {
    if (questions_.waiting()) return;
    if (engine_.onRawText(text) != RequestEvent::Answered) return;
    switch (flashState_) {
        case FlashState::BannerAwaited:
            return bannerAnswered();
        case FlashState::StatsAwaited:
            return statsAnswered();
        case FlashState::BlockAckAwaited:
            return blockAcknowledged();
        case FlashState::FinalStatsAwaited:
            appendStatsDebug(false);
            intervalMs_ = kFlashResponseMs;
            return sendReset();
        case FlashState::EraseAwaited:
            return finishFlashProgramming();
        default:
            break;
    }
}

void ProgFlashLogic::bannerAnswered() {
    const std::string line = BootVersionLine(modemBootBanner_);
    host_.setLabelBootInfo(line);
    if (flashOperation_ == Op::ReadBootVersion) {
        host_.setLabelProgram(line + "\r\n...Resetting Modem...");
        intervalMs_ = kFlashResponseMs;
        sendReset();
    } else {
        host_.setLabelProgram(line + "\r\n...Gathering Statistics...");
        flashState_ = FlashState::StatsDue;
        host_.startResponseTimer(intervalMs_);
    }
}

void ProgFlashLogic::appendStatsDebug(bool beginning) {
    if (const std::optional<ImageKind> kind = ImageOf(flashOperation_); debugFlag && kind)
        AppendFlashStatsDebug(*kind, nameOf(*kind), beginning, flashStats_, bankStats_);
}

void ProgFlashLogic::statsAnswered() {
    appendStatsDebug(true);
    if (flashOperation_ == Op::EraseParms) {
        flashState_ = FlashState::EraseDue;
        host_.setLabelProgram(std::string("Erasing Parameters.") + kFlashPleaseWait);
    } else {
        if (job_.upgradeBootCode && powerPromptCount_ == 1 && flashOperation_ == Op::UpgradeBoot)
            flashOperation_ =
                modemBootBanner_.version >= fileBootBanner_.version ? Op::WriteFirmware : Op::WriteBoot;
        // Nothing goes out before the loader's flash is known to hold the image.
        const std::optional<ImageKind> kind = ImageOf(flashOperation_);
        std::string why = kind && !imageOf(*kind).empty()
                              ? GeometryFault(flashStats_, headerOf(*kind), FirstBankOf(*kind))
                              : std::string("No image is loaded.");
        if (!why.empty()) {
            reportFlashError("The Boot Loader reports a Flash this Image does NOT fit:\r\n" + why, true);
            return;
        }
        flashState_ = FlashState::FormatDue;
        host_.setLabelProgram(std::string("Formatting the Flash Data to be Programmed.") + kFlashPleaseWait);
    }
    intervalMs_ = kFlashResponseMs;
    host_.startResponseTimer(intervalMs_);
}

void ProgFlashLogic::blockAcknowledged() {
    blockInFlight_ = false;
    ++sectorsAcked_;
    if (sendSectorCount_ > 0)
        host_.setPercent(
            std::min(100, static_cast<int>(std::nearbyint(sectorsAcked_ * 100.0 / sendSectorCount_))));
    ++sendSector_;
    while (sendSector_ <= lastSendSector_ && !sectorRecords_[static_cast<size_t>(sendSector_)].send)
        ++sendSector_;
    if (sendSector_ <= lastSendSector_) {
        if (host_.runGoesOn()) sendBlock();
        return;
    }
    flashState_ = FlashState::FinalStatsAwaited;
    intervalMs_ = kFlashStatsMs;
    host_.setLabelProgram(std::string("Waiting for Statistics.") + kFlashPleaseWait);
    startRequest(statsRequest());
}

void ProgFlashLogic::rxDsrChange(bool dsr) {
    if (!dsr) loaderAwake_ = false;  // the power went off
    if (questions_.waiting()) return;
    if (flashState_ == FlashState::PowerOffAwaited && !dsr) {
        host_.setLabelProgram("Please Power ON the Modem....");
        flashState_ = FlashState::PowerOnAwaited;
    } else if (flashState_ == FlashState::PowerOnAwaited && dsr) {
        host_.stopResponseTimer();
        host_.stopDsr();
        // Another window may have moved the line since this one was last in front.
        host_.setLoaderLine();
        flashState_ = FlashState::WakeUpDue;
        host_.setLabelProgram(std::string("Gathering Bootloader Info.") + kFlashPleaseWait);
        host_.startResponseTimer(intervalMs_);
    }
}

void ProgFlashLogic::rxDmpData(const DmpMessage& message) {
    if (flashState_ != FlashState::RestartAwaited || questions_.waiting()) return;
    // The version read stays here once its wait ran out: a restart that comes late still ends it.
    const bool restarted = engine_.busy() ? engine_.onMessage(message) == RequestEvent::Answered
                                          : message.opCode == kRestartOpcode;
    if (!restarted) return;
    host_.stopResponseTimer();
    switch (flashOperation_) {
        case Op::WriteFirmware:
            if (job_.progChanTable && restoreParameters_) {
                promptPowerCycle(Op::WriteTable);
            } else if (restoreParameters_) {
                // The parameters are cleared once more before they go back, unless the user said No
                // to the factory defaults.
                if (doFactoryDefaults_) {
                    defaultsBeforeRestore_ = true;
                    startFactoryDefaults();
                } else {
                    startParameterRestore();
                }
            } else {
                finishFlashProgramming();
            }
            break;
        case Op::WriteTable:
            if (doFactoryDefaults_)
                startFactoryDefaults();
            else if (restoreParameters_)
                startParameterRestore();
            else
                finishFlashProgramming();
            break;
        case Op::ReadBootVersion:
            flashState_ = FlashState::Idle;
            flashOperation_ = Op::None;
            host_.setOkEnabled(true);
            host_.setLabelProgram(BootVersionLine(modemBootBanner_));
            break;
        default:
            break;
    }
}

// ---- the loader's steps

void ProgFlashLogic::promptPowerCycle(FlashOperation operation) {
    const bool image = ImageOf(operation).has_value();
    if (!image && operation != Op::EraseParms && operation != Op::ReadBootVersion) return;
    flashOperation_ = operation;
    host_.listenToLoader();
    host_.stopResponseTimer();
    host_.setPercent(0);
    // Only an image can be for the wrong modem; erasing and reading the version send none.
    const bool askCable = image && powerPromptCount_ == 0 && fileModemType_ == 4 && connectedModemType_ == 4;
    if (image && powerPromptCount_ == 0 && modelRefused()) return;
    ++powerPromptCount_;
    if (!askCable) return askForPowerCycle();
    questions_.ask([this] {
        const MsgResult answer =
            MsgBox("Make sure the Serial Cable is Connected to the Setup Port!\r\nHit OK when ready...",
                   MsgButtons::OkCancel);
        if (endedUnderBox()) return;
        // Cancel leaves the run standing where the question found it.
        if (answer == MsgResult::Cancel) return questions_.leaveStanding();
        askForPowerCycle();
    });
}

void ProgFlashLogic::askForPowerCycle() {
    // The loader's steps start here, whatever came before (the modem's own steps on its own line).
    host_.setLoaderLine();
    if (host_.dsr()) {
        host_.setLabelProgram("Please Power OFF the Modem....");
        flashState_ = FlashState::PowerOffAwaited;
    } else {
        host_.setLabelProgram("Please Power ON the Modem....");
        flashState_ = FlashState::PowerOnAwaited;
    }
}

bool ProgFlashLogic::modelRefused() {
    if (productionFlag || fileModemType_ == connectedModemType_) return false;
    engine_.cancel();
    host_.stopResponseTimer();
    questions_.ask([this] {
        MsgBox("Modem Types are incompatible!\r\nMake sure that the File is for the Connected Modem!");
        resetAndClose();
    });
    return true;
}

FlashImage& ProgFlashLogic::imageOf(ImageKind kind) {
    switch (kind) {
        case ImageKind::Boot:
            return bootImage_;
        case ImageKind::Firmware:
            return appImage_;
        case ImageKind::Table:
            break;
    }
    return tableImage_;
}

const ImageHeader& ProgFlashLogic::headerOf(ImageKind kind) const {
    switch (kind) {
        case ImageKind::Boot:
            return bootHeader_;
        case ImageKind::Firmware:
            return appHeader_;
        case ImageKind::Table:
            break;
    }
    return tableHeader_;
}

std::string ProgFlashLogic::nameOf(ImageKind kind) const {
    switch (kind) {
        case ImageKind::Boot:
            return GetFileNamePart(bootFileName);
        case ImageKind::Firmware:
            return GetFileNamePart(firmwareFileName);
        case ImageKind::Table:
            break;
    }
    return "Table Information";
}

bool ProgFlashLogic::loadImage(ImageKind kind) {
    host_.setLabelProgram("Reading: " + nameOf(kind) + kFlashPleaseWait);
    std::string error;
    bool ok = true;
    switch (kind) {
        case ImageKind::Boot:
            ok = LoadBootImage(bootFileName, bootImage_, bootHeader_, fileBootBanner_, error);
            break;
        case ImageKind::Firmware:
            ok = LoadFirmwareImage(firmwareFileName, appImage_, appHeader_, error);
            break;
        case ImageKind::Table:
            LoadTableImage(tableImage_, tableHeader_);
            break;
    }
    if (!ok) {
        imageOf(kind).clear();
        MsgBoxNamingFiles(error, MsgButtons::Ok, MsgIcon::Critical);
        resetAndClose();
        return false;
    }
    if (debugFlag) WriteImageDebug(kind, nameOf(kind), imageOf(kind), headerOf(kind));
    return true;
}

bool ProgFlashLogic::loadImagesForOperation(FlashOperation operation) {
    const std::optional<ImageKind> kind = ImageOf(operation);
    if (!kind) return false;
    host_.stopResponseTimer();
    if (*kind == ImageKind::Boot) {
        if (!loadImage(ImageKind::Boot) || !loadImage(ImageKind::Firmware)) return false;
        return !(job_.progChanTable && restoreParameters_) || loadImage(ImageKind::Table);
    }
    return loadImage(*kind);
}

void ProgFlashLogic::loadAndPrompt() {
    const FlashOperation operation = chosenOperation(false);
    if (operation != Op::None && loadImagesForOperation(operation)) promptPowerCycle(operation);
}

FlashOperation ProgFlashLogic::chosenOperation(bool withVersionRead) const {
    if (withVersionRead && job_.readBootCodeVerOnly) return Op::ReadBootVersion;
    if (tableOnly_) return Op::WriteTable;
    if (job_.progBootCode) return Op::WriteBoot;
    if (job_.upgradeBootCode) return Op::UpgradeBoot;
    if (job_.progAppCode) return Op::WriteFirmware;
    return Op::None;
}

void ProgFlashLogic::prepareAndStartSending() {
    const std::optional<ImageKind> image = ImageOf(flashOperation_);
    if (!image) return;
    const ImageKind kind = *image;
    host_.stopResponseTimer();
    sectorRecords_.assign(static_cast<size_t>(kFlashBanks * flashStats_.sectorsPerBank), SectorRecord{});
    sectorsAcked_ = 0;
    const SectorRange range =
        FormatFlashData(flashStats_, imageOf(kind), headerOf(kind), FirstBankOf(kind), sectorRecords_);
    if (debugFlag) WriteSectorDebug(sectorRecords_);
    host_.setLabelProgram(kind == ImageKind::Table ? std::string("Sending Table Information")
                                                   : "Sending: " + nameOf(kind));
    sendSectorCount_ = range.count;
    lastSendSector_ = range.last;
    sendSector_ = -1;
    for (int32_t s = std::max(0, range.first); s <= range.last; ++s)
        if (sectorRecords_[static_cast<size_t>(s)].send) {
            sendSector_ = s;
            break;
        }
    if (sendSector_ < 0) {
        MsgBoxNamingFiles("No Data to Send!  \r\n" + (kind == ImageKind::Table
                                                          ? std::string("Table Information is InValid!")
                                                          : nameOf(kind) + " is not a Valid File!"));
        resetAndClose();
        return;
    }
    flashState_ = FlashState::BlockAckAwaited;
    sendBlock();
}

void ProgFlashLogic::sendBlock() {
    if (sendSector_ < 0 || static_cast<size_t>(sendSector_) >= sectorRecords_.size()) return;
    const std::string frame =
        FlashBlockFrame(sendSector_, sectorRecords_[static_cast<size_t>(sendSector_)].data);
    Request block = loaderRequest(frame, [this](const std::string& text, std::string&) {
        // The acknowledgement is looked for in each piece as it comes, not across pieces.
        return blockInFlight_ && text.find(kBlockAck) != std::string::npos ? ReplyVerdict::Complete
                                                                           : ReplyVerdict::Ignored;
    });
    block.send = [this, frame](classComm&) {
        host_.sendToLoader(frame);
        blockInFlight_ = true;
        return true;
    };
    startRequest(std::move(block));
}

void ProgFlashLogic::sendReset() {
    if (engineeringFlag && debugFlag) host_.emptyPrimaryTerminals();
    host_.stopResponseTimer();
    const bool bootCode = flashOperation_ == Op::WriteBoot || flashOperation_ == Op::UpgradeBoot;
    flashState_ = FlashState::ResetSent;
    host_.setLabelProgram(std::string("Resetting Modem.") + kFlashPleaseWait);
    bool refused = false;
    if (bootCode) {
        // After the boot code the run waits out its ticks, then asks for the power cycle that
        // writes the firmware.
        Request reset = loaderRequest(kResetRequest, nullptr);
        reset.retries = kRestartTicks;
        reset.resend = false;
        refused = engine_.start(std::move(reset)) == RequestEvent::Failed;
    } else {
        const int32_t failures = engine_.hasPort() ? engine_.port().GetSendFailures() : 0;
        host_.sendToLoader(kResetRequest);
        refused = engine_.hasPort() && engine_.port().GetSendFailures() != failures &&
                  engine_.port().SendFailuresAreTold();
    }
    // The line has said why "R" did not go out: no restart can follow, and waiting for one would
    // only hold the run for its ticks.
    if (refused) return reportFlashError(kNoRestartText, ImageOf(flashOperation_).has_value());
    loaderAwake_ = false;
    if (!bootCode) {
        // The loader needs a moment after "R" before the line goes back to the modem's settings.
        settlePending_ = true;
        host_.startSettleDelay(kResetSettleMs);
    }
}

void ProgFlashLogic::sendErase() {
    // Sent afresh on activation: the erase in flight is dropped.
    engine_.cancel();
    if (!host_.runGoesOn()) {
        flashState_ = FlashState::EraseDue;
        host_.startResponseTimer(intervalMs_);
        return;
    }
    host_.stopResponseTimer();
    flashState_ = FlashState::EraseAwaited;
    startRequest(loaderRequest(kEraseRequest, LoaderTextReply([](const std::string& text) {
                                   BootBanner banner;
                                   return ParseBootBanner(banner, text, false);
                               })));
}

// A request the line refused to send has ended already: the step fails at once, as it would
// once its time-outs were spent, instead of waiting for an answer that cannot come.
void ProgFlashLogic::startRequest(Request request) {
    if (engine_.start(std::move(request)) == RequestEvent::Failed) requestFailed();
}

Request ProgFlashLogic::loaderRequest(const std::string& bytes, RawReplyTest reply) {
    Request r;
    r.send = [this, bytes](classComm&) {
        host_.sendToLoader(bytes);
        return true;
    };
    r.rawReply = std::move(reply);
    r.timeoutMs = intervalMs_;
    r.retries = kFlashRetries;
    // Silent: the run shows its own failure, with the question whether to try again.
    return r;
}

Request ProgFlashLogic::statsRequest() {
    return loaderRequest(kStatsRequest, LoaderTextReply([this](const std::string& text) {
                             return ParseFlashStats(flashStats_, bankStats_, text);
                         }));
}

// A request's time-outs are spent: the step it belongs to ends with its message, or the run goes on
// where the modem was not heard from.
void ProgFlashLogic::requestFailed() {
    switch (flashState_) {
        case FlashState::BannerAwaited:
            return reportFlashError("Modem not responding with Boot Information!", false);
        case FlashState::StatsAwaited:
            return reportFlashError("Modem not responding with Statistics!", false);
        case FlashState::BlockAckAwaited:
            return reportFlashError("Modem not responding to Program!", true);
        case FlashState::FinalStatsAwaited:
            return reportFlashError("Modem not responding with Statistics!", true);
        case FlashState::EraseAwaited:
            return reportFlashError("Modem not responding to Erase Parameters!", false);
        case FlashState::ResetSent:
            return promptPowerCycle(Op::WriteFirmware);
        case FlashState::RestartAwaited:
            return restartTimeout();
        default:
            return;
    }
}

void ProgFlashLogic::restartTimeout() {
    const std::string text = kNoRestartText;
    if (flashOperation_ == Op::WriteFirmware && job_.progChanTable && restoreParameters_) {
        promptPowerCycle(Op::WriteTable);
        return;
    }
    if (flashOperation_ == Op::WriteFirmware || flashOperation_ == Op::WriteTable) {
        if (doFactoryDefaults_ || restoreParameters_) {
            questions_.ask([this, text] {
                MsgBox(text, MsgButtons::Ok, MsgIcon::Information, "Error");
                if (endedUnderBox()) return;
                if (doFactoryDefaults_)
                    startFactoryDefaults();
                else
                    startParameterRestore();
            });
        } else {
            // The new image has not been seen running: that is no success.
            reportFlashError(text, true);
        }
        return;
    }
    questions_.ask([text] { MsgBox(text, MsgButtons::Ok, MsgIcon::Information, "Error"); });
}

void ProgFlashLogic::finishFlashProgramming() {
    if (job_.autoStart) return resetAndClose();
    // The run is over and gives its line back; its word to the person waits for the person.
    leaveLoaderLine();
    engine_.cancel();
    host_.stopResponseTimer();
    flashState_ = FlashState::Idle;
    questions_.ask([this] {
        MsgBox(job_.progEraseParms ? "Erasing Parameters Complete." : "Flash Programming Complete.",
               MsgButtons::Ok, MsgIcon::Information, "Complete");
        resetAndClose();
    });
}

void ProgFlashLogic::offerToSaveParms(bool parametersAtRisk) {
    if (!parametersAtRisk && !parmsCleared_) return;
    parmsCleared_ = false;  // asked once: the window closes next
    askToSaveParms();
}

MsgResult ProgFlashLogic::askToSaveParms(bool offerCancel) {
    if (saveAsked_) return MsgResult::No;
    // Set while the box is open: a failure of the run under it, which offers the same save, asks
    // nothing more.
    saveAsked_ = true;
    MsgResult answer = MsgResult::No;
    {
        const FlashQuestions::PersonAsks asked(questions_);
        answer = MsgBox(
            "The Programmable Parameters may be lost in the Modem.\r\nDo you want to save the Parameters for "
            "a later attempt?",
            offerCancel ? MsgButtons::YesNoCancel : MsgButtons::YesNo, MsgIcon::None, "Error");
    }
    // Asked by a quit or a new run, the question may have stood while the run went on: the parameters
    // it was about, written back meanwhile, are at stake no more, and the question is withdrawn.
    if (offerCancel && !atRisk() && answer != MsgResult::Cancel) {
        saveAsked_ = false;
        return MsgResult::No;
    }
    // A save given up in its dialog is as good as Cancel where Cancel is offered: the parameters are
    // not lost on the way out. A quit cancelled asks again at the next.
    if (answer == MsgResult::Cancel || (answer == MsgResult::Yes && !host_.saveFileAs() && offerCancel)) {
        saveAsked_ = false;
        return MsgResult::Cancel;
    }
    return answer;
}

void ProgFlashLogic::reportFlashError(const std::string& message, bool parametersAtRisk) {
    ++errorCount_;
    intervalMs_ = kFlashResponseMs;
    engine_.cancel();
    host_.stopResponseTimer();
    questions_.ask([this, message, parametersAtRisk] { tellFlashError(message, parametersAtRisk); });
}

void ProgFlashLogic::tellFlashError(const std::string& message, bool parametersAtRisk) {
    MsgBox(message, MsgButtons::Ok, MsgIcon::Information, "Error");
    // The run may have ended under the box (its line lost): the retry it would ask is past, and a Yes
    // to it would start a power prompt in a window that is gone.
    if (runEnded()) return;
    if (job_.progEraseParms) return resetAndClose();
    std::string question = "Do you want to try to Program the Flash Again?";
    if (errorCount_ < 4) question += " (Recommended)?";
    const MsgResult retry = MsgBox(question, MsgButtons::OkCancel, MsgIcon::None, "Error");
    if (runEnded()) return;
    if (retry != MsgResult::Ok) {
        offerToSaveParms(parametersAtRisk);
        return resetAndClose();
    }
    // A new attempt, which a loss the failure came of does not end.
    host_.beginAttempt();
    attemptLost_ = lostUnderBox_ = false;
    host_.deRegisterAll();
    host_.setLabelProgram(kProgramCaption);
    host_.setLabelBootInfo(kBootInfoCaption);
    powerPromptCount_ = 0;
    verifyFailCount_ = 0;
    blockInFlight_ = false;
    settlePending_ = false;
    const FlashOperation operation = chosenOperation(true);
    // A run that failed before its images were read (the factory defaults) reads them now.
    if (const std::optional<ImageKind> kind = ImageOf(operation);
        kind && imageOf(*kind).empty() && !loadImagesForOperation(operation))
        return;
    promptPowerCycle(operation);
}

void ProgFlashLogic::leaveLoaderLine() {
    if (LineOf(flashState_) == FlashLine::Loader) host_.setDmpLine();
}

void ProgFlashLogic::halt() {
    if (!runEnded()) leftAtRisk_ = atRisk();
    leaveLoaderLine();
    questions_.withdraw();
    engine_.cancel();
    flashState_ = FlashState::Idle;
    settlePending_ = false;
    blockInFlight_ = false;
    host_.stopResponseTimer();
    host_.endRunSteps();
}

bool ProgFlashLogic::atRisk() const {
    if (runEnded()) return leftAtRisk_;
    return parmsCleared_ || WhatStopLeaves(flashState_) == StopLeaves::HalfWritten;
}

void ProgFlashLogic::resetAndClose() {
    halt();
    host_.closeWindow();
}

void ProgFlashLogic::continueIfActive() {
    if (host_.isActiveChild()) {
        activate();
    } else if (host_.runGoesOn()) {
        // The step window is still closing: the next step (which may open the same window afresh)
        // follows once it has gone, whichever window then has the front.
        host_.continueSoon();
    }
}

void ProgFlashLogic::continueAfterStep() {
    if (questions_.waiting()) return;
    switch (flashState_) {
        case FlashState::ParmsKept:
        case FlashState::DefaultsDone:
        case FlashState::ParmsRestored:
        case FlashState::ParmsCompared:
            activate();
            break;
        default:
            // The window came to the front meanwhile and its activation went on already.
            break;
    }
}

}  // namespace tgx
