// The flash run's parameters: the modem's read before the image, the questions where it could not be
// read, its factory defaults and the parameters put back and read back after the image.
#include <string>

#include "core/filenames.h"
#include "core/inifile.h"
#include "core/modes.h"
#include "core/writeplans.h"
#include "deck/caltables.h"
#include "deck/changelists.h"
#include "platform/msgbox.h"
#include "programming/progflash_logic.h"

namespace tgx {

using Op = FlashOperation;

// Takes the outcome of a parameter read for two steps, told apart by state and operation together:
// the read before the image and the read-back after a restore. A callback that matches neither
// pair changes nothing.
void ProgFlashLogic::updateParms(bool parmsWereFound, bool typeMismatch) {
    // A read cut short by the lost line, under the port's box: the loss ends the run once told, and
    // its questions would open over that box and go on with a run that has no line.
    if (host_.lineLostInRun()) return;
    if (flashState_ == FlashState::ReadingParms && flashOperation_ == Op::ReadParms) {
        if (parmsWereFound) {
            // A table-only run skips the factory defaults, so the modem keeps its parameters
            // through it.
            doFactoryDefaults_ = !tableOnly_;
            restoreParameters_ = true;
            workingParms = currentParms;
            // The run's own copy: a later read-back refills currentParms, and verifyReadBack needs
            // the values from before the image to compare with it.
            keptParms_ = currentParms;
            connectedModemType_ = keptParms_.VersionInfo.modemTypeCode;
            dataFileName = GetFolderPart(dataFileName) + "/prgflash.dat";
            host_.displayFilenames();
            host_.showRadioIdentity(currentParms, !tableOnly_);
        } else {
            doFactoryDefaults_ = false;
            restoreParameters_ = false;
            // The question may wait for the window to come forward, so typeMismatch is captured by
            // value and the state stays ReadingParms until the answers are in.
            return questions_.ask([this, typeMismatch] { askHowToGoOnUnread(typeMismatch); });
        }
        flashState_ = FlashState::ParmsKept;
        continueIfActive();
    } else if (flashState_ == FlashState::ParmsReadingBack && flashOperation_ == Op::VerifyParms) {
        verifyReadBack(parmsWereFound);
    }
}

// Settles by questions what a successful read would have settled: whether to run the factory
// defaults and which parameters, if any, to program back. A refusal to go on closes the run.
void ProgFlashLogic::askHowToGoOnUnread(bool typeMismatch) {
    const std::string reason =
        typeMismatch ? "There is a Modem Type Mismatch." : "The Current Parameters could NOT be read.";
    // Without the modem's parameters a table-only run ends here whichever button is pressed; only
    // engineering with debug goes on to the questions.
    if (tableOnly_ && !(engineeringFlag && debugFlag)) {
        MsgBox(reason + "\r\nTherefore, building the Channel Table can NOT be performed.",
               MsgButtons::OkCancel, MsgIcon::None, "Parameter Error");
        if (endedUnderBox()) return;
        return resetAndClose();
    }
    // Each answer counts only for a run still on its line: one lost under a box has ended the run.
    const MsgResult goOn =
        MsgBox(reason +
                   "\r\nTherefore, restoring the Parameters may NOT work.\r\nDo you want to "
                   "continue Flash Programming?",
               MsgButtons::YesNo, MsgIcon::None, "Parameter Error");
    if (endedUnderBox()) return;
    if (goOn != MsgResult::Yes) return resetAndClose();
    if (productionFlag) {
        doFactoryDefaults_ = MsgBox("Do you want to Perform a Factory Defaults Command?", MsgButtons::YesNo,
                                    MsgIcon::None, "Parameter Error") == MsgResult::Yes;
        if (endedUnderBox()) return;
    } else {
        doFactoryDefaults_ = true;
    }
    const MsgResult program =
        MsgBox("Do you want to Program the Current Programmable Parameters into the Attached Modem?",
               MsgButtons::YesNo, MsgIcon::None, "Parameter Error");
    if (endedUnderBox()) return;
    // On No, restoreParameters_ stays false, as updateParms left it.
    if (program == MsgResult::Yes) {
        if (!productionFlag) doFactoryDefaults_ = true;
        restoreParameters_ = true;
        // Nothing was read from the modem, so the document's parameters take the place of the read
        // ones, and the connected modem type comes from them too.
        currentParms = workingParms;
        keptParms_ = currentParms;
        connectedModemType_ = keptParms_.VersionInfo.modemTypeCode;
    }
    flashState_ = FlashState::ParmsKept;
    continueIfActive();
}

// Compares by listing the changes between the kept and the read-back parameters; the restore
// counts as verified only when every list comes out empty.
void ProgFlashLogic::verifyReadBack(bool parmsWereFound) {
    std::string lines;
    parmsVerified_ = false;
    if (parmsWereFound) {
        // The modem now runs the new image: the toolbar shows its version.
        host_.showRadioIdentity(currentParms, true);
        int differences = ListDev0Changes(keptParms_, currentParms, lines);
        differences += ListDev1Changes(keptParms_, currentParms, lines);
        differences += ListDev2Changes(keptParms_, currentParms, lines);
        differences += ListTuneChanges(keptParms_, currentParms, lines) ? 1 : 0;
        differences += ListTableChanges(keptParms_.TableParms, currentParms.TableParms, lines) ? 1 : 0;
        parmsVerified_ = differences == 0;
    } else {
        lines = "The Current Parameters could NOT be read.";
    }
    // A read-back that fails counts as well: restoring ends after the fifth failure either way.
    if (!parmsVerified_ && ++verifyFailCount_ > kVerifyLimit) {
        // The count is now 5; counts 1 to 4 went on to ParmsCompared with parmsVerified_ false.
        // The text is captured by value because the box may open after this method has returned.
        return questions_.ask([this, lines] {
            MsgBox("Parameters Failed to Verify:\r\n" + lines, MsgButtons::OkCancel, MsgIcon::None,
                   "Parameter Error");
            resetAndClose();
        });
    }
    flashState_ = FlashState::ParmsCompared;
    continueIfActive();
}

// Success moves the run to its next step; failure leaves the state as it is and reports the
// parameters as at risk.
void ProgFlashLogic::programmingComplete(bool programCompleted) {
    if (host_.lineLostInRun()) return;
    if (flashState_ == FlashState::DefaultsRunning && flashOperation_ == Op::FactoryDefaults) {
        if (!programCompleted)
            return reportFlashError("Modem not responding to Factory Defaults Command!", true);
        flashState_ = FlashState::DefaultsDone;
        // Set before the run continues: from here until the restore completes, stopping leaves the
        // modem without its parameters.
        parmsCleared_ = true;
        continueIfActive();
    } else if (flashState_ == FlashState::ParmsRestoring && flashOperation_ == Op::RestoreParms) {
        if (!programCompleted)
            return reportFlashError("Modem not responding to Programming of Parameters!", true);
        flashState_ = FlashState::ParmsRestored;
        parmsCleared_ = false;
        continueIfActive();
    } else {
        // A completion that belongs to neither step ends the run, since Idle is what runEnded
        // tests.
        flashState_ = FlashState::Idle;
    }
}

void ProgFlashLogic::startFactoryDefaults() {
    // Operation and state are set before the window opens, because programmingComplete accepts its
    // result only when both match.
    flashOperation_ = Op::FactoryDefaults;
    flashState_ = FlashState::DefaultsRunning;
    host_.openParmsRdWr(ParmsRdWrMode::FactoryDefaults);
}

void ProgFlashLogic::startParameterRestore() {
    flashOperation_ = Op::RestoreParms;
    workingParms = keptParms_;
    // A turn-on of 4 brings the question, while 5 or more goes straight to programming.
    if (job_.checkExtTurnOn && !IsQuarterBandwidth(workingParms) &&
        workingParms.Device0Parms.extendedTxTurnOn < 5)
        return questions_.ask([this] { programKeptParms(true); });
    programKeptParms(false);
}

void ProgFlashLogic::programKeptParms(bool recommendPreamble) {
    // Copied again because the question may have waited since startParameterRestore made its copy.
    workingParms = keptParms_;
    int16_t& turnOn = workingParms.Device0Parms.extendedTxTurnOn;
    if (recommendPreamble &&
        MsgBox("It is Recommended that the Extended Preamble be set to 5 mS for Best Performance.\r\nDo you "
               "want this "
               "to be done automatically?",
               MsgButtons::YesNo, MsgIcon::None, "Extended Preamble") == MsgResult::Yes) {
        turnOn = 5;
        // The kept copy must change too: with 3 kept and 5 programmed, the read-back would differ
        // on every attempt and never verify.
        keptParms_.Device0Parms.extendedTxTurnOn = 5;
    }
    if (recommendPreamble && endedUnderBox()) return;
    flashState_ = FlashState::ParmsRestoring;
    host_.setLabelProgram(std::string("Programming Parameters.") + kFlashPleaseWait);
    host_.openParmsRdWr(ParmsRdWrMode::CopyAllUnattended);
}

}  // namespace tgx
