#include "transfer/formlistrequest.h"

#include <QTimer>

namespace tgx {

formListRequest::formListRequest(ShellHost& shell, const WindowOptions&)
    : ReadoutForm(shell, kCaption,
                  "Connect Serial Cable to Setup Port.\r\n\r\nMake Sure Power is Connected.\r\n\r\nHit OK "
                  "when Ready.") {
    connect(timerResponse, &QTimer::timeout, this, [this] { timerResponse_Timer(); });
}

void formListRequest::Form_Load(QMdiSubWindow* sub) {
    loadReadout(sub);
    logic.reset();
}

// Unlike the other query windows, this timer does not wait for the connect-wait dialog. Its request
// holds the line: it counts wherever the window stands, so that a silent modem ends it.
void formListRequest::timerResponse_Timer() {
    onTime([this] { logic.onResponseTimeout(); }, false);
}

void formListRequest::RxDmpData(int rxDmpIndex) {
    if (auto message = StoredDmpMessage(rxDmpIndex)) logic.RxDmpData(*message);
}

}  // namespace tgx
