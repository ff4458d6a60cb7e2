// The Version Request window: reads the banner and board revision of the modem on the primary port
// and shows them; it stores nothing.
#pragma once

#include "transfer/querywindow.h"
#include "transfer/verreqst_logic.h"

class QLabel;
class QPushButton;

namespace tgx {

class formVerReqst : public QueryForm {
  public:
    formVerReqst(MDIMain& main, const WindowOptions& options);

    VerReqstLogic logic{*this};
    bool autoStart = false;

    QLabel* labelRead = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonClose = nullptr;
    QTimer* timerAutoStart = nullptr;

    void Form_Load(QMdiSubWindow* sub);
    void buttonOk_Click();
    void buttonClose_Click();
    void timerAutoStart_Timer();
    void timerResponse_Timer();

    void RxDmpData(int rxDmpIndex) override;
    void showText(const std::string& text, bool centred) override;

  private:
    bool gateOpen() const;
    void unloading() override;

    int32_t savedDmpBaudRate_ = 0;
};

using VerReqstWindow = QueryWindow<formVerReqst>;

}  // namespace tgx
