// The transfer sequences on the real primary port object, bound to the fake serial control with a
// simulated modem at its far end. The response timer is a fake: it fires only once the modem has
// nothing more on its way, so time-outs cost no waiting.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/defaults.h"
#include "core/devicelists.h"
#include "core/filenames.h"
#include "core/startup.h"
#include "deck/radiotables.h"
#include "link/classcomm.h"
#include "link/commandsenders.h"
#include "link/messagestores.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/serial.h"
#include "portforwarder.h"
#include "simmodem.h"
#include "transfer/parmsgetcurrent_logic.h"
#include "transfer/parmsrdwr_logic.h"
#include "util/crc32.h"

namespace tgx::test {

struct FakeHost : RdWrHost, GetCurrentHost {
    bool timerRunning = false;
    int timerStarts = 0;
    int intervalMs = 0;
    int tickMs = 0;
    bool active = true;
    bool closed = false;
    bool documentValid = true;
    int percent = 0;
    int testNumber = 0;
    int shortId = 5;
    std::string comment = "Bench";
    bool master = false;
    std::string status;
    std::vector<int> percents;

    void startResponseTimer(int ms) override {
        timerRunning = true;
        ++timerStarts;
        intervalMs = ms;
    }
    void stopResponseTimer() override { timerRunning = false; }
    void startTickTimer(int ms) override { tickMs = ms; }
    void stopTickTimer() override { tickMs = 0; }
    void setPercent(int p) override {
        percent = p;
        percents.push_back(p);
    }
    void setStatus(const std::string& text) override { status = text; }
    bool isActiveChild() const override { return active; }
    void incrementTestNumber(bool advance) override { testNumber = advance ? testNumber + 1 : 0; }
    void closeWindow() override { closed = true; }
    bool validateDocument() override { return documentValid; }
    int shortIdField() const override { return shortId; }
    void setShortIdField(int value) override { shortId = value; }
    std::string commentField() const override { return comment; }
    bool masterSelected() const override { return master; }
};

// A 16-channel Talvora-GX with CWID, board revision and complete calibration tables.
inline RadioParms ModemRecord() {
    RadioParms r = SimModem::DefaultRecord();  // a Talvora-GX 2.21.03, unit 1
    r.VersionInfo.serialNumber = 0x1234;
    r.VersionInfo.comment = "Pump 4";
    r.CwidInfo = {5, "KX1ABC"};
    r.TableParms.NumTablesPresent = 3;
    r.TableParms.RssiTableID = 101;
    r.TableParms.RssiTempTableID = 102;
    r.TableParms.PwrTableID = 103;
    for (int i = 0; i < 256; ++i) {
        r.TableParms.RssiTable[i] = static_cast<int16_t>(i % 200 + 1);
        r.TableParms.PwrTable[i] = static_cast<int16_t>(255 - i % 100);
    }
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 16; ++col)
            r.TableParms.RssiTempTable[row][col] = static_cast<int16_t>(row + col + 1);
    return r;
}

class TransferTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The waits run on the real clock, moved on by each response time-out the test hands over
        // by itself, as if its interval had passed.
        platform::SetMonotonicSource([this] {
            const auto since = std::chrono::steady_clock::now().time_since_epoch();
            return std::chrono::duration<double>(since).count() + skippedSeconds;
        });
        // The tables' check is real: the start procedure's CRC table, built as the program does.
        BuildCrc32Table(kCrc32Polynomial);
        InitRadioTables();
        portPrimary().InitCommCtrl(&fake, 0, 1, nullptr);
        modem.loadRecord(ModemRecord());
        modem.attach(fake);
        portPrimary().RegisterForDmpData(&forwarder, false);
        portPrimary().OverrideDmpSettings();
        workingParms = currentParms = RadioParms{};
        dataFileName = "/tmp/doc/site.dat";
    }
    void TearDown() override {
        portPrimary().DeRegisterForAll(&forwarder);
        ReleaseCommPorts();
        workingParms = currentParms = RadioParms{};
        platform::SetMonotonicSource({});
    }

    // Runs the event loop until the sequence ends; a quiet modem lets the response timer fire.
    template <typename Running, typename Timeout>
    int run(Running running, Timeout timeout, int maxTimeouts = 100) {
        int timeouts = 0;
        QElapsedTimer guard;
        guard.start();
        while (running() && guard.elapsed() < kEventLimitMs) {
            waitForEvents();
            if (modem.pendingReplies() > 0) continue;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (modem.pendingReplies() > 0 || !running()) continue;
            if (host.timerRunning) {
                if (++timeouts > maxTimeouts) break;
                skippedSeconds += host.intervalMs / 1000.0;
                timeout();
            }
        }
        return timeouts;
    }
    int runRdWr(int maxTimeouts = 100) {
        return run([this] { return rdwr.running(); }, [this] { rdwr.onResponseTimeout(); }, maxTimeouts);
    }
    void startRdWr(ParmsRdWrMode mode) {
        host.closed = false;
        rdwr.reset();
        rdwr.parmMode = mode;
        rdwr.autoReset = true;
        forwarder.to = [this](const DmpMessage& m) { rdwr.RxDmpData(m); };
        rdwr.ok();
    }
    // Reads the modem into the document.
    void readModem(ParmsRdWrMode mode = ParmsRdWrMode::Read) {
        startRdWr(mode);
        runRdWr();
    }
    std::vector<std::string> commandsStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& c : modem.commands)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
    std::string boxTexts() const {
        std::string all;
        for (const auto& b : boxes.shown()) all += b.text + "|";
        return all;
    }

    // The response intervals handed over as time-outs so far.
    double skippedSeconds = 0;
    ScriptedMessageBoxes boxes;
    platform::FakeSerialPort fake;
    SimModem modem;
    FakeHost host;
    PortForwarder forwarder;
    ParmsRdWrLogic rdwr{host, portPrimary()};
};

}  // namespace tgx::test
