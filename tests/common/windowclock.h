// A window's own timers in a test: held back while the test fires their time-outs by hand, or
// counted while they run.
#pragma once

#include <QObject>
#include <functional>

class QTimer;
#include <memory>

namespace tgx::test {

class TimerFilter;

// Holds timers of the program's windows from firing by themselves while it lives, as the logic
// tests' fake timer host does: each still runs as its window starts and stops it (active, interval),
// but a time-out comes only when the test calls the window's handler. A test that fires a window's
// time-outs by hand holds that window's timers, so that a starved process never adds one of the
// timer's own beside the test's. `which` picks the timers held at each tick, so that a window opened
// later is held as well.
class HeldTimers {
  public:
    explicit HeldTimers(std::function<bool(const QObject* timer)> which);
    ~HeldTimers();
    HeldTimers(const HeldTimers&) = delete;
    HeldTimers& operator=(const HeldTimers&) = delete;
    // The timers fire by themselves again, for a test that goes on with the window's own clock.
    void release();
    // One time-out of a held timer that runs, as its own tick would come: through the window's own
    // handler and its gate. For a test that hands a window its time-out once nothing more can arrive
    // (the line at rest), not when the real clock says so. Whether the timer ran.
    bool fire(QTimer* timer);

  private:
    std::unique_ptr<TimerFilter> filter_;
};

// Counts the times the timers `which` picks come due, for a test that lets a window's own clock run
// and looks at what it did after so many of its ticks rather than after a guess of their time.
class TimerTicks {
  public:
    explicit TimerTicks(std::function<bool(const QObject* timer)> which);
    ~TimerTicks();
    TimerTicks(const TimerTicks&) = delete;
    TimerTicks& operator=(const TimerTicks&) = delete;
    int count() const;

  private:
    std::unique_ptr<TimerFilter> filter_;
};

// Picks the response timer of every window of type `Form`, for HeldTimers.
template <typename Form>
bool ResponseTimerOf(const QObject* timer) {
    const auto* form = dynamic_cast<const Form*>(timer->parent());
    return form && timer == form->timerResponse;
}

// Picks the response and poll timers of every window of type `Form`, for a test that polls by hand
// and counts what the window sends.
template <typename Form>
bool ResponseOrPollTimerOf(const QObject* timer) {
    const auto* form = dynamic_cast<const Form*>(timer->parent());
    return form && (timer == form->timerResponse || timer == form->timerDiagnostics);
}

// Picks every timer a tool window made for itself (its response, poll, tick and start timers), for
// HeldTimers. A test of keys or arrangement holds them: on a starved process a window's own run (the
// settings fetch a diagnostics window starts as it opens, giving up and handing the front back to the
// window that asked for it) would otherwise end between the test's steps and move the front and the
// keyboard. Qt's own timers inside a window are left to run.
bool ToolWindowTimer(const QObject* timer);

}  // namespace tgx::test
