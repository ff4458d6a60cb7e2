// The Memory Read window: reads one byte of the modem's memory at a 16-bit address; the stepping
// keys of the address field read the new address at once.
#pragma once

#include "transfer/memread_logic.h"
#include "transfer/querywindow.h"

class QPushButton;

namespace tgx {

class Spinval;

class formMemRead : public QueryForm {
  public:
    static constexpr const char* kCaption = "Memory Read";
    formMemRead(ShellHost& shell, const WindowOptions& options);

    MemReadLogic logic{*this, port()};

    Spinval* textAddress = nullptr;
    Spinval* textValue = nullptr;
    QPushButton* buttonRead = nullptr;
    QPushButton* buttonClose = nullptr;

    void Form_Load(QMdiSubWindow* sub);
    void buttonRead_Click();
    void buttonClose_Click() { Unload(); }
    void timerResponse_Timer();
    void textAddress_KeyDown(int keyCode);
    void textAddress_Change();

    void RxDmpData(int rxDmpIndex) override;
    void showText(const std::string& /*text*/, bool /*centred*/) override {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void unloading() override { logic.reset(); }

    bool addressStepped_ = false;
};

using MemReadWindow = QueryWindow<formMemRead>;

}  // namespace tgx
