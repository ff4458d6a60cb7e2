// A full read (with the calibration tables) and a full program of a 16-channel modem against the
// simulated modem pacing its line at 9600 baud. Reported: the time taken over the time the bytes
// need on the wire in both directions; near 1 means the program never keeps the line waiting.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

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

struct BenchHost : RdWrHost {
    bool timerRunning = false;
    void startResponseTimer() override { timerRunning = true; }
    void stopResponseTimer() override { timerRunning = false; }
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
    RadioParms r;
    r.RadioInfo.radioRange = 5;
    BuildDefaultParameters(r, true);
    r.VersionInfo.modemType = "Talvora-GX";
    r.VersionInfo.firmwareMajorVersion = 2;
    r.VersionInfo.firmwareMinorVersion = 21;
    r.VersionInfo.shortId = 1;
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

// One operation of the transfer window, with the modem on a paced line; the wire time is counted
// from the bytes that crossed it.
void runMode(benchmark::State& state, int mode) {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static auto* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    InitRadioTables();
    ScriptedMessageBoxes boxes;
    double taken = 0, wire = 0;
    for (auto _ : state) {
        platform::FakeSerialPort fake;
        test::SimModem modem;
        modem.loadRecord(modemRecord());
        modem.attach(fake);
        BenchHost host;
        ParmsRdWrLogic logic(host);
        Forwarder forwarder;
        forwarder.logic = &logic;
        portPrimary().InitCommCtrl(&fake, 0, 1, nullptr);
        portPrimary().RegisterForDmpData(&forwarder, false);
        portPrimary().OverrideDmpSettings();
        currentParms = workingParms = modemRecord();
        if (mode == 7) {
            // Read first (unpaced), then change every channel so the whole deck and the tables go out.
            logic.parmMode = 4;
            logic.autoReset = true;
            logic.ok();
            while (logic.running()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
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
        while (logic.running() && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        taken += clock.nsecsElapsed() / 1e9;
        wire += (modem.bytesIn + modem.bytesOut) * 10.0 / kLineBaud;
        portPrimary().DeRegisterForAll(&forwarder);
        ReleaseCommPorts();
    }
    state.counters["taken_s"] = taken / static_cast<double>(state.iterations());
    state.counters["wire_s"] = wire / static_cast<double>(state.iterations());
    state.counters["ratio"] = wire > 0 ? taken / wire : 0;
}

void BM_FullReadWithTables(benchmark::State& state) {
    runMode(state, 4);
}
void BM_FullProgramWithTables(benchmark::State& state) {
    runMode(state, 7);
}

BENCHMARK(BM_FullReadWithTables)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_FullProgramWithTables)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
