// The waits a modem window is given (its reply time-out, its poll) never end before their time. Qt's
// default timer moves an end onto a nearby half-second mark of the monotonic clock, up to 5 % early:
// a 1500 ms wait started just past a mark would end on the mark, 20 to 40 ms short.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>
#include <thread>

#include "link/classcomm.h"
#include "link/requestengine.h"
#include "windowbase/modemform.h"
#include "windowbase/shellhost.h"

namespace tgx::test {
namespace {

struct WindowHost : RequestHost {
    virtual void incrementTestNumber(bool advance) = 0;
    virtual void closeWindow() = 0;
    virtual bool isActiveChild() const = 0;
};

struct Window : ModemForm<WindowHost> {
    using ModemForm::ModemForm;
    std::function<void()> onTick;
    void timerTick_Timer() override {
        if (onTick) onTick();
    }
};

struct Shell : ShellHost {
    QWidget* mainWindow() override { return nullptr; }
    QMdiArea* mdiArea() const override { return nullptr; }
    ToolWindow* toolWindow(WindowId) const override { return nullptr; }
    bool showOrFocus(WindowId, const WindowOptions&) override { return false; }
    bool userDataChanged() const override { return false; }
    void setUserDataChanged(bool) override {}
    void IncrementTestNumber(bool) override {}
    void DisplayFilenames() override {}
    bool SaveFileAs() override { return false; }
    void DisplayComPorts() override {}
    void ShowRadioIdentity(const VersionInfo&, const TableParms&, bool) override {}
};

// Starts the wait 20 to 40 ms past a half-second mark of the monotonic clock (the one Qt's timers
// use) and returns how long it took to end.
qint64 waitedNs(const std::function<void()>& start, std::function<void()>& ended) {
    using namespace std::chrono;
    for (;;) {
        const auto past = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() % 500;
        if (past >= 20 && past < 40) break;
        std::this_thread::sleep_for(milliseconds(past < 20 ? 20 - past : 520 - past));
    }
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 took = -1;
    ended = [&] {
        if (took < 0) took = clock.nsecsElapsed();
        loop.quit();
    };
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    clock.start();
    start();
    guard.start(60000);
    loop.exec();
    ended = nullptr;
    return took;
}

TEST(ModemWindowWaits, AReplyTimeOutAndAPollTickNeverEndEarly) {
    Shell shell;
    classComm port;
    Window window(shell, port);
    constexpr int kWaitMs = 1500;
    // Qt counts a timer's end in whole milliseconds.
    constexpr qint64 kLeast = (kWaitMs - 1) * qint64{1000000};

    std::function<void()> ended;
    QObject::connect(window.timerResponse, &QTimer::timeout, &window, [&] {
        window.stopResponseTimer();
        if (ended) ended();
    });
    const qint64 reply = waitedNs([&] { window.startResponseTimer(kWaitMs); }, ended);
    EXPECT_GE(reply, kLeast) << "the reply time-out ended " << (kWaitMs * qint64{1000000} - reply) / 1000
                             << " us early";

    window.onTick = [&] {
        window.stopTickTimer();
        if (ended) ended();
    };
    const qint64 tick = waitedNs([&] { window.startTickTimer(kWaitMs); }, ended);
    EXPECT_GE(tick, kLeast) << "the poll tick ended " << (kWaitMs * qint64{1000000} - tick) / 1000
                            << " us early";
}

}  // namespace
}  // namespace tgx::test
