// A full read (with the calibration tables) and a full program of a 16-channel modem against the
// simulated modem pacing its line at 9600 baud. Reported: the time taken over the time the bytes
// need on the wire in both directions; near 1 means the program never keeps the line waiting.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "benchapp.h"
#include "core/defaults.h"
#include "deck/radiotables.h"
#include "link/classcomm.h"
#include "link/messagestores.h"
#include "platform/msgbox.h"
#include "platform/serial.h"
#include "shell/settings.h"
#include "simmodem.h"
#include "transfer/parmsrdwr_logic.h"

namespace {

using namespace tgx;

constexpr int kLineBaud = 9600;

// The window's side of a transfer: a real response timer, so that a lost reply ends in the
// window's resend or failure instead of a wait without end.
struct BenchHost : RdWrHost {
    QTimer timer;
    ParmsRdWrLogic* logic = nullptr;
    BenchHost() {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [this] { logic->onResponseTimeout(); });
    }
    void startResponseTimer(int intervalMs) override { timer.start(intervalMs); }
    void stopResponseTimer() override { timer.stop(); }
    void startTickTimer(int) override {}
    void stopTickTimer() override {}
    void setPercent(int) override {}
    bool isActiveChild() const override { return true; }
    void incrementTestNumber(bool) override {}
    void closeWindow() override {}
};

struct Forwarder : CommCallbacks {
    ParmsRdWrLogic* logic = nullptr;
    void RxDmpData(int index) override { logic->RxDmpData(receivedMessageStores().dmpMessages[index]); }
};

RadioParms modemRecord() {
    RadioParms r = test::SimModem::DefaultRecord();
    r.CwidInfo = {5, "KX1ABC"};
    r.TableParms.NumTablesPresent = 3;
    r.TableParms.RssiTableID = 1;
    r.TableParms.RssiTempTableID = 2;
    r.TableParms.PwrTableID = 3;
    r.TableParms.RssiTable.fill(5);
    r.TableParms.PwrTable.fill(7);
    for (auto& row : r.TableParms.RssiTempTable)
        for (auto& v : row) v = 1;
    return r;
}

// Runs the operation to its end, sleeping in the event loop between the modem's bytes and the
// response timer rather than polling; a guard ends a run that somehow never finishes.
void runToEnd(ParmsRdWrLogic& logic) {
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(120000);
    while (logic.running() && guard.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// One operation of the transfer window, with the modem on a paced line; the wire time is counted
// from the bytes that crossed it. The time reported is the operation's alone.
void runMode(benchmark::State& state, ParmsRdWrMode mode) {
    bench::EnsureApplication();
    InitRadioTables();
    ScriptedMessageBoxes boxes;
    double taken = 0, wire = 0;
    int failures = 0;
    for (auto _ : state) {
        platform::FakeSerialPort fake;
        test::SimModem modem;
        modem.loadRecord(modemRecord());
        modem.attach(fake);
        BenchHost host;
        ParmsRdWrLogic logic(host, portPrimary());
        host.logic = &logic;
        Forwarder forwarder;
        forwarder.logic = &logic;
        portPrimary().InitCommCtrl(&fake, 0, 1, nullptr);
        portPrimary().RegisterForDmpData(&forwarder, false);
        portPrimary().OverrideDmpSettings();
        currentParms = workingParms = modemRecord();
        if (mode == ParmsRdWrMode::CopyAll) {
            // Read first (unpaced), then change every channel so the whole deck and the tables go out.
            logic.parmMode = ParmsRdWrMode::ReadAll;
            logic.autoReset = true;
            logic.ok();
            runToEnd(logic);
            for (auto& ch : workingParms.RadioInfo.channels) ch.rxFrequency += 12500;
            workingParms.TableParms.RssiTable.fill(6);
            workingParms.TableParms.tablesValid = true;
            modem.bytesIn = modem.bytesOut = 0;
        }
        modem.paceBaud = kLineBaud;
        modem.restartDelayMs = 0;
        logic.reset();
        logic.parmMode = mode;
        logic.autoReset = true;
        QElapsedTimer clock;
        clock.start();
        logic.ok();
        runToEnd(logic);
        const double seconds = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        taken += seconds;
        wire += (modem.bytesIn + modem.bytesOut) * 10.0 / kLineBaud;
        failures += !boxes.shown().empty();
        boxes.clear();
        portPrimary().DeRegisterForAll(&forwarder);
        ReleaseCommPorts();
    }
    state.counters["wire_s"] = wire / static_cast<double>(state.iterations());
    state.counters["ratio"] = wire > 0 ? taken / wire : 0;
    state.counters["failed"] = failures;
}

void BM_FullReadWithTables(benchmark::State& state) {
    runMode(state, ParmsRdWrMode::ReadAll);
}
void BM_FullProgramWithTables(benchmark::State& state) {
    runMode(state, ParmsRdWrMode::CopyAll);
}

// Each run takes seconds on the paced line, so a case is one operation repeated five times: the
// report gives their mean, median and spread.
BENCHMARK(BM_FullReadWithTables)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5)->UseManualTime();
BENCHMARK(BM_FullProgramWithTables)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5)->UseManualTime();

}  // namespace
