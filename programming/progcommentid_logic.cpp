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
    if (comment.size() > kCommentMaxChars) return "The Comment holds at most 24 characters.";
    return {};
}

void ProgCommentIdLogic::load() {
    IdentityLogic::load();
    shortIdPending = commentPending = false;
}

bool ProgCommentIdLogic::ReadFields(double shortIdValue, const std::string& comment) {
    const double rounded = std::nearbyint(shortIdValue);
    const int16_t value = rounded < -32768 ? -32768 : rounded > 32767 ? 32767 : static_cast<int16_t>(rounded);
    const int16_t limit = SupportsExtendedShortId(idParms.VersionInfo) ? 1023 : 254;
    const bool valid = ValidateShortId(value, limit, true);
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
        if (!host_.isActiveChild() || !lineReady()) return;
        const int16_t id = idParms.Device0Parms.originAddress;
        Request r;
        r.send = [id](classComm& port) { return SendDmpParmValue(port, "DEV00NOVSET ", 160, id, 0); };
        r.reply = ConfirmedTextReply(":Ok");
        r.failureText = "Unit not responding to Program ID!";
        // "NOVSAVE" keeps the device registers as "DEV00NOVSAVE" does here.
        writeAfterBanner(IdState::ProgrammingShortId, writeRequest(std::move(r), kOwesParmSave));
    } else if (state_ != IdState::FetchingParms && state_ != IdState::ParmsReceived) {
        shortIdPending = true;
    }
}

void ProgCommentIdLogic::ProgramComment() {
    if (state_ == IdState::Idle) {
        commentPending = false;
        if (!host_.isActiveChild() || !lineReady()) return;
        // Checked when it goes out: a queued comment may have been replaced by the document's since.
        const std::string refusal = CommentRefusal(idParms.VersionInfo.comment);
        if (!refusal.empty()) {
            MsgBox(refusal, MsgButtons::Ok, MsgIcon::Exclamation, "Programming Alert!");
            return;
        }
        writeAfterBanner(IdState::ProgrammingComment,
                         writeRequest(textRequest("COMMENT:" + idParms.VersionInfo.comment,
                                                  "Unit not responding to Program Comment!"),
                                      kOwesCommentSave));
    } else if (state_ != IdState::FetchingParms && state_ != IdState::ParmsReceived) {
        commentPending = true;
    }
}

void ProgCommentIdLogic::answered(IdState state) {
    switch (state) {
        case IdState::ProgrammingShortId:
            startRequest(IdState::SavingShortId,
                         writeRequest(textRequest("DEV00NOVSAVE", "Unit not responding to Save ID!"), 0));
            break;
        case IdState::ProgrammingComment:
            startRequest(IdState::SavingComment,
                         writeRequest(textRequest("DEV00SAVE", "Unit not responding to Save Comment!"), 0));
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
