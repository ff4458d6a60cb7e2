// The ends asked of the program from outside it: SIGTERM (a logout, a service manager, kill),
// SIGHUP (the terminal it was started from closing), SIGINT (Ctrl+C there), and the session manager
// going away. Each is handed to the event loop as a call, never acted on inside the signal, so that
// the program ends by the road its own Exit takes.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace tgx::platform {

enum class EndCause { Terminate, HangUp, Interrupt, SessionManagerGone };

class EndSignals : public QObject {
  public:
    // From now until it is destroyed, when the earlier handling of the signals comes back. One at a
    // time. A signal the program was started with ignored (nohup, a background job's SIGINT) stays
    // ignored.
    explicit EndSignals(std::function<void(EndCause)> onEnd, QObject* parent = nullptr);
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // What the session manager's connection breaking does, its socket being `connectionFd` (tests).
    static void SessionManagerGoneForTests(int connectionFd);

  private:
    void readPending();

    std::function<void(EndCause)> onEnd_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tgx::platform
