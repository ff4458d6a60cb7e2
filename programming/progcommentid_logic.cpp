#include "programming/progcommentid_logic.h"

#include <cmath>

#include "core/features.h"
#include "core/shortid.h"
#include "link/commandsenders.h"
#include "platform/msgbox.h"
#include "transfer/parmsrdwr_logic.h"

namespace tgx {

std::string CommentRefusal(const std::string& comment) {
    if (!CommentTextSendable(comment)) return "The Comment must not contain control characters.";
    return {};
}

void ProgCommentIdLogic::load() {
    IdentityLogic::load();
    shortIdPending = commentPending = false;
}

bool ProgCommentIdLogic::ReadFields(double shortIdValue, const std::string& comment) {
    const double rounded = std::nearbyint(shortIdValue);
    const int16_t value = rounded < -32768 ? -32768 : rounded > 32767 ? 32767 : static_cast<int16_t>(rounded);
    const bool valid = ValidateShortId(value, ShortIdLimit(idParms.VersionInfo), true);
    if (valid) {
        idParms.Device0Parms.originAddress = value;
        idParms.VersionInfo.shortId = value;
    }
    idParms.VersionInfo.comment = comment;
    return valid;
}

void ProgCommentIdLogic::ProgramShortId() {
    if (state_ == IdState::Idle) {
        shortIdPending = false;
        if (!pressedInFront() || !lineReady()) return;
        writeAfterBanner(IdState::ProgrammingShortId, [this]() -> std::optional<Request> {
            const int16_t id = idParms.Device0Parms.originAddress;
            // The window's record may be of other firmware than the modem's (a document of it):
            // the modem's own limit decides.
            if (!ValidateShortId(id, ShortIdLimit(modemOnLine()), true)) return std::nullopt;
            givenShortId_ = id;
            Request r = textRequest({}, "Program ID");
            r.send = [id](classComm& port) { return SendDmpParmValue(port, "DEV00NOVSET ", 160, id, 0); };
            // "NOVSAVE" keeps the device registers as "DEV00NOVSAVE" does here.
            return writeRequest(std::move(r), kOwesParmSave);
        });
    } else if (state_ != IdState::FetchingParms && state_ != IdState::ParmsReceived) {
        shortIdPending = true;
    }
}

void ProgCommentIdLogic::ProgramComment() {
    if (state_ == IdState::Idle) {
        commentPending = false;
        if (!pressedInFront() || !lineReady()) return;
        // Checked when it goes out: a queued comment may have been replaced by the document's since.
        const std::string refusal = CommentRefusal(idParms.VersionInfo.comment);
        if (!refusal.empty()) {
            MsgBox(refusal, MsgButtons::Ok, MsgIcon::Exclamation, "Programming Alert!");
            return;
        }
        writeAfterBanner(IdState::ProgrammingComment, [this]() -> std::optional<Request> {
            return writeRequest(textRequest("COMMENT:" + idParms.VersionInfo.comment, "Program Comment"),
                                kOwesCommentSave);
        });
    } else if (state_ != IdState::FetchingParms && state_ != IdState::ParmsReceived) {
        commentPending = true;
    }
}

void ProgCommentIdLogic::answered(IdState state) {
    switch (state) {
        case IdState::ProgrammingShortId:
            startRequest(IdState::SavingShortId, writeRequest(textRequest("DEV00NOVSAVE", "Save ID"), 0));
            break;
        case IdState::ProgrammingComment:
            startRequest(IdState::SavingComment, writeRequest(textRequest("DEV00SAVE", "Save Comment"), 0));
            break;
        case IdState::SavingShortId:
        case IdState::SavingComment:
            writesSaved();
            SendStationReset();
            break;
        default:
            break;
    }
}

std::string ProgCommentIdLogic::stepText(IdState state) const {
    switch (state) {
        case IdState::ProgrammingShortId:
            return "Programming Short ID\r\n...Please Wait...";
        case IdState::SavingShortId:
            return "Saving Short ID\r\n...Please Wait...";
        case IdState::ProgrammingComment:
            return "Programming Comment\r\n...Please Wait...";
        case IdState::SavingComment:
            return "Saving Comment\r\n...Please Wait...";
        case IdState::Resetting:
            return "Resetting Modem\r\n...Please Wait...";
        default:
            return {};
    }
}

// The serial number shown is the modem's; the short ID and comment stay as the user entered them.
void ProgCommentIdLogic::takeModemOnLine() {
    IdentityLogic::takeModemOnLine();
    host_.showRecord();
}

// What was pressed was meant for the modem the window showed before.
void ProgCommentIdLogic::showModemOnLine() {
    shortIdPending = commentPending = false;
    IdentityLogic::showModemOnLine();
}

void ProgCommentIdLogic::FinishRequest() {
    IdentityLogic::FinishRequest();
    if (shortIdPending) {
        shortIdPending = false;
        ProgramShortId();
    }
    if (commentPending) {
        commentPending = false;
        ProgramComment();
    }
}

}  // namespace tgx
