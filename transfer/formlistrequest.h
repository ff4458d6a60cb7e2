// The List Request window: sends "LIST" to the modem on the primary port and shows its counters,
// timing and versions; it stores nothing.
#pragma once

#include "transfer/listrequest_logic.h"
#include "transfer/querywindow.h"

class QLabel;
class QPushButton;

namespace tgx {

class formListRequest : public QueryForm {
  public:
    formListRequest(MDIMain& main, const WindowOptions& options);

    ListRequestLogic logic{*this};

    QLabel* labelRead = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonClose = nullptr;

    void Form_Load(QMdiSubWindow* sub);
    void buttonOk_Click();
    void buttonClose_Click();
    void timerResponse_Timer();

    void RxDmpData(int rxDmpIndex) override;
    void showText(const std::string& text, bool centred) override;

  private:
    void unloading() override { logic.reset(); }

    int32_t savedDmpBaudRate_ = 0;
};

using ListRequestWindow = QueryWindow<formListRequest>;

}  // namespace tgx
