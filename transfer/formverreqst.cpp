/*
 * Drives the version query window: the constructor prepares an auto-start timer, and loading may
 * arm it. Timer ticks and received messages are handed to the request logic, which holds the state
 * of the query.
 */
#include "transfer/formverreqst.h"

#include <QTimer>

#include "transfer/parmsread.h"

namespace tgx {

formVerReqst::formVerReqst(ShellHost& shell, const WindowOptions& options)
    : ReadoutForm(
          shell, kCaption,
          "Connect Serial Cable to Setup Port.\r\nMake Sure Power is Connected.\r\nHit OK when Ready.") {
    autoStart = options.autoStart;
    timerAutoStart = new QTimer(this);
    timerAutoStart->setTimerType(Qt::PreciseTimer);
    timerAutoStart->setInterval(kAutoStartIntervalMs);
    connect(timerAutoStart, &QTimer::timeout, this, [this] { timerAutoStart_Timer(); });
    connect(timerResponse, &QTimer::timeout, this, [this] { timerResponse_Timer(); });
}

void formVerReqst::Form_Load(QMdiSubWindow* sub) {
    loadReadout(sub);
    logic.reset();
    // Returning here leaves the auto-start timer unarmed, so no tick follows for a window that is
    // closing.
    if (portRefusedAtLoad()) {
        Unload();
        return;
    }
    if (autoStart) {
        timerAutoStart->stop();
        timerAutoStart->start();
    }
}

void formVerReqst::timerAutoStart_Timer() {
    onTime([this] {
        // The timer repeats, so it is stopped on the first tick that gets through; a callback that
        // does not run leaves it ticking for another try.
        timerAutoStart->stop();
        // Only the person's menu choice opens the window to read at once: the read is theirs, and a
        // run holding the line is named to them.
        if (logic.requestState() == 0) asPersonAsked([this] { logic.ok(); });
    });
}

void formVerReqst::timerResponse_Timer() {
    onTime([this] { logic.onResponseTimeout(); });
}

void formVerReqst::RxDmpData(int rxDmpIndex) {
    if (auto message = StoredDmpMessage(rxDmpIndex)) logic.RxDmpData(*message);
}

void formVerReqst::unloading() {
    timerAutoStart->stop();
    // Resetting the logic also cancels a request still waiting for its reply.
    autoStart = false;
    logic.reset();
}

}  // namespace tgx
