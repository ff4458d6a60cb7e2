// The offline diagnostics cycle on the real primary port object, bound to the fake serial control
// with the simulated modem (and the remote units it reaches) at its far end. The response timer is a
// flag: the test fires it once the modem has nothing more on its way, so time-outs cost no waiting.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "core/radioparms.h"
#include "deck/radiotables.h"
#include "diagnostics/diagtables.h"
#include "diagnostics/offline_logic.h"
#include "faketimerhost.h"
#include "link/classcomm.h"
#include "link/messagestores.h"
#include "platform/msgbox.h"
#include "platform/serial.h"
#include "portforwarder.h"
#include "simmodem.h"
#include "simmodem/diagnostics.h"
#include "testsupport.h"

namespace tgx::test {

struct FakeOfflineHost : FakeTimerHost<OfflineHost> {
    int64_t txDisplayMs = 0;
    bool closed = false;
    int fetches = 0;
    int progress = 0;
    std::vector<int> progresses;
    bool busy = false;
    std::string xcvr = "Rx'ing";
    bool levelTransmitting = false;
    std::string levelReading;
    int levelPercent = 0;
    std::vector<OfflineUnitRecord> shown;
    int cleared = 0;
    int selected = -1;

    void startTxDisplayTimer(int64_t ms) override { txDisplayMs = ms; }
    void stopTxDisplayTimer() override { txDisplayMs = 0; }
    void closeWindow() override { closed = true; }
    void fetchCurrentParms() override { ++fetches; }
    void showUnit(const OfflineUnitRecord& r) override { shown.push_back(r); }
    void clearUnitDisplay() override { ++cleared; }
    void setProgress(int p) override {
        progress = p;
        progresses.push_back(p);
    }
    void setBusy(bool b) override { busy = b; }
    void setXcvrStatus(const std::string& t) override { xcvr = t; }
    void resetLevelDisplay(bool transmitting) override {
        levelTransmitting = transmitting;
        xcvr = transmitting ? "Tx'ing" : "Rx'ing";
    }
    void showLevel(const std::string& reading, int percent) override {
        levelReading = reading;
        levelPercent = percent;
    }
    void remoteListChanged() override {}
    void selectRemote(int index) override { selected = index; }
};

// The local modem: unit 1, Tx time-out 45 s, Max Tx Retries 2, both I/O lines outputs.
inline RadioParms OfflineModemRecord() {
    RadioParms r = SimModem::DefaultRecord();
    r.Device0Parms.txTimeout = 45;
    r.Device0Parms.maxTxRetries = 2;
    r.Device0Parms.externalIo = 48;
    return r;
}

inline void SetDiagIdList(const std::vector<int>& ids) {
    diagIdList = DiagIdList{};
    for (size_t i = 0; i < ids.size(); ++i) diagIdList.entries[i].id = static_cast<uint16_t>(ids[i]);
    diagIdList.diagIdCount = static_cast<int16_t>(ids.size());
}

class OfflineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitRadioTables();
        portPrimary().InitCommCtrl(&fake, 0, 1, nullptr);
        modem.loadRecord(OfflineModemRecord());
        modem.attach(fake);
        modem.prefer("diagnostics");
        modem.group<SimDiagnostics>()->on = true;
        forwarder.to = [this](const DmpMessage& m) { logic.rxDmpData(m); };
        portPrimary().RegisterForDmpData(&forwarder, false);
        SetDiagIdList({7, 9, 12});
        modem.remoteUnits = {7, 9, 12};
        currentParms = OfflineModemRecord();
    }
    void TearDown() override {
        portPrimary().DeRegisterForAll(&forwarder);
        ReleaseCommPorts();
        diagIdList = DiagIdList{};
        currentParms = RadioParms{};
    }
    SimDiagnostics& diag() { return *modem.group<SimDiagnostics>(); }

    // Load and the first activation, with the current settings read as the current-settings window
    // would; the second activation runs the set-up and leaves the window idle.
    void start() {
        logic.load();
        ASSERT_TRUE(logic.activate());
        ASSERT_EQ(host.fetches, 1);
        portPrimary().ModemSessionsOnLine().read(currentParms);
        logic.updateParms(true);
        ASSERT_EQ(logic.requestState(), kOffIdle);
        ASSERT_EQ(logic.testListLast(), -1);
    }
    // Lets replies arrive; fires the response time-out while the modem is quiet, up to `maxTimeouts`.
    int run(int maxTimeouts = 50) {
        int timeouts = 0;
        QElapsedTimer guard;
        guard.start();
        while (logic.requestState() != kOffIdle && guard.elapsed() < kEventLimitMs && !host.closed) {
            waitForEvents();
            if (modem.pendingReplies() > 0) continue;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (modem.pendingReplies() > 0 || logic.requestState() == kOffIdle) continue;
            if (!host.timerRunning || ++timeouts > maxTimeouts) break;
            logic.responseTimeout();
        }
        return timeouts;
    }
    std::vector<std::string> commandsOf(const std::string& text) const {
        std::vector<std::string> out;
        for (const auto& c : modem.commands)
            if (c == text) out.push_back(c);
        return out;
    }
    std::string boxTexts() const {
        std::string all;
        for (const auto& b : boxes.shown()) all += b.text + "|";
        return all;
    }
    void selectRemote(int index, bool all = false) {
        logic.localSelected = false;
        logic.listAll = all;
        logic.selectedIndex = index;
    }

    ScriptedMessageBoxes boxes;
    platform::FakeSerialPort fake;
    SimModem modem;
    FakeOfflineHost host;
    OfflineLogic logic{host, portPrimary()};
    PortForwarder forwarder;
};

}  // namespace tgx::test
