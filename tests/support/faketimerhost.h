// The half every fake window host of a request sequence shares: the response timer as a flag (the
// test fires the time-out by hand), a poll timer that never ticks by itself, the window in front
// unless the test says otherwise, and the main window's counter of resends.
#pragma once

namespace tgx::test {

// `Host` is the window's host interface; the fake of one window derives from FakeTimerHost<Host>
// and adds the rest of that interface.
template <typename Host>
struct FakeTimerHost : Host {
    bool timerRunning = false;
    int intervalMs = 0;
    bool active = true;
    int testNumber = 0;

    void startResponseTimer(int ms) override {
        timerRunning = true;
        intervalMs = ms;
    }
    void stopResponseTimer() override { timerRunning = false; }
    void startTickTimer(int) override {}
    void stopTickTimer() override {}
    bool isActiveChild() const override { return active; }
    void incrementTestNumber(bool advance) override { testNumber = advance ? testNumber + 1 : 0; }
};

}  // namespace tgx::test
