// The serial-number window: the serial number as alpha letters and in decimal, the short ID, and the
// initialisation command built from them at every change; Init sends it, resets the modem and waits
// for it to come back.
#pragma once

#include <QCheckBox>

#include "programming/formprogcommentid.h"
#include "programming/progsn_logic.h"

namespace tgx {

class formProgSN : public IdentityForm<ProgSnLogic> {
  public:
    static constexpr const char* kCaption = "Program Serial Number";
    formProgSN(ShellHost& shell, IdentityMemory& memory);

    Spinval* textDmpAlphaID = nullptr;
    Spinval* textDecimalID = nullptr;
    Spinval* textShortID = nullptr;
    QLineEdit* textInitStr = nullptr;
    QPushButton* buttonInitTalvora = nullptr;
    QLabel* labelProgram = nullptr;
    QCheckBox* checkTest = nullptr;
    QLabel* labelHelp = nullptr;
    QPushButton* buttonClose = nullptr;

    void buttonInitTalvora_Click();
    void checkTest_Click();
    void showProgress(const std::string& text) override;

  protected:
    void ShowFields() override;

  private:
    bool BuildInitCommand();
    void textDecimalID_Change();
};

using ProgSnWindow = IdentityWindow<formProgSN>;

}  // namespace tgx
