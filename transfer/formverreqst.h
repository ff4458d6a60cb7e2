// The Version Request window: reads the banner and board revision of the modem on the primary port
// and shows them; it stores nothing.
#pragma once

#include "transfer/querywindow.h"
#include "transfer/verreqst_logic.h"

namespace tgx {

class formVerReqst : public ReadoutForm {
  public:
    static constexpr const char* kCaption = "Version Request";
    formVerReqst(ShellHost& shell, const WindowOptions& options);

    VerReqstLogic logic{*this, port()};
    bool autoStart = false;

    QTimer* timerAutoStart = nullptr;

    void Form_Load(QMdiSubWindow* sub);
    void timerAutoStart_Timer();
    void timerResponse_Timer();

    void RxDmpData(int rxDmpIndex) override;

  private:
    void startRequest() override { logic.ok(); }
    bool requestRunning() const override { return logic.requestState() != 0; }
    void unloading() override;
};

using VerReqstWindow = QueryWindow<formVerReqst>;

}  // namespace tgx
