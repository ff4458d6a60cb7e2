// The short ID and comment programming of the connected modem: the short ID as parameter 160 then
// "DEV00NOVSAVE", or the comment then "DEV00SAVE", each followed by the reset and the waits for the
// restart and the ready answer. A press while another request is under way waits for its end.
#pragma once

#include <string>

#include "programming/identity_logic.h"

namespace tgx {

// Why the comment cannot be sent as it is; empty when it can. A control character would end the
// command early or start a second one. The comment goes whole, however long: the modem keeps what
// it keeps of it.
std::string CommentRefusal(const std::string& comment);

class ProgCommentIdLogic : public IdentityLogic {
  public:
    using IdentityLogic::IdentityLogic;

    RadioParms idParms;
    bool shortIdPending = false;
    bool commentPending = false;

    void load() override;
    // The field values taken into idParms: the short ID (rounded) only when it passes the check,
    // which shows why not; the comment always. False when the short ID was refused.
    bool ReadFields(double shortIdValue, const std::string& comment);
    void ProgramShortId();
    void ProgramComment();

  protected:
    RadioParms& record() override { return idParms; }
    void answered(IdState state) override;
    std::string stepText(IdState state) const override;
    void FinishRequest() override;
    void showModemOnLine() override;
    void takeModemOnLine() override;
};

}  // namespace tgx
