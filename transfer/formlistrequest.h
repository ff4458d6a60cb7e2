// The List Request window: sends "LIST" to the modem on the primary port and shows its counters,
// timing and versions; it stores nothing.
#pragma once

#include "transfer/listrequest_logic.h"
#include "transfer/querywindow.h"

namespace tgx {

class formListRequest : public ReadoutForm {
  public:
    static constexpr const char* kCaption = "List Request";
    formListRequest(ShellHost& shell, const WindowOptions& options);

    ListRequestLogic logic{*this, port()};

    void Form_Load(QMdiSubWindow* sub);
    void timerResponse_Timer();

    void RxDmpData(int rxDmpIndex) override;

  private:
    void startRequest() override { logic.ok(); }
    bool requestRunning() const override { return logic.requestState() != 0; }
    void unloading() override { logic.reset(); }
};

using ListRequestWindow = QueryWindow<formListRequest>;

}  // namespace tgx
