// The modem emulator on a real port object bound to the fake serial control. What it writes is
// read back through the program's own frame decoder, message by message, so each test sees the
// replies as a master at the far end would.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/radioparms.h"
#include "deck/radiotables.h"
#include "diagnostics/emulator.h"
#include "link/classcomm.h"
#include "link/dmpframe.h"
#include "link/messagestores.h"
#include "platform/serial.h"
#include "simmodem.h"

namespace tgx::test {

struct FakeEmulatorLink : EmulatorLink {
    classComm* port = nullptr;
    ModemEmulator* emulator = nullptr;
    bool secondary = false;
    bool pause = false;
    bool active = true;
    int stops = 0;
    double shown = -1;
    bool box[3] = {false, false, false};
    bool activeTimer = false;

    classComm* emulatorPort() override { return port; }
    bool onSecondaryPort() const override { return secondary; }
    bool paused() const override { return pause; }
    bool timeRuns() const override { return active; }
    void stopTest() override {
        ++stops;
        if (emulator) emulator->emuState = EmuTest::Stopped;
    }
    void showPacketsTxed(double count) override { shown = count; }
    void setOutputBox(int line, bool on) override { box[line] = on; }
    void startActiveTimer() override { activeTimer = true; }
    void stopActiveTimer() override { activeTimer = false; }
};

// A unit whose identity replies differ field by field.
inline RadioParms EmulatedUnit() {
    RadioParms r = SimModem::DefaultRecord();
    r.VersionInfo.boardRev = 3;
    r.VersionInfo.serialNumber = 0x1234;
    r.VersionInfo.comment = "Pump 4";
    r.VersionInfo.firmwareRevisionFound = true;
    r.CwidInfo = {5, "KX1ABC"};
    ListInfo& l = r.ListInfo;
    l.majorVersion = 2;
    l.minorVersion = 4;
    l.packetsSent = 0x1A2B;
    l.packetsAccepted = 0x0102;
    l.retriesSent = 3;
    l.noAcknowledges = 4;
    l.runningTime = 0x12345678;
    l.maxTries = 5;
    l.stationMode = 1;
    l.txTurnOn = 0x10;
    l.txMultiplier = 2;
    l.txTurnOff = 0x20;
    l.parmsVer = 0x0A;
    l.radioVer = 0x0B;
    l.diagsVer = 0x0C;
    l.buffersFree = 0x40;
    l.buffersFreeDelta = 2;
    l.buffersFreeDeltaFound = true;
    l.buffersTotal = 0x80;
    l.subBandMask = 0x0F;
    l.subBandMaskFound = true;
    return r;
}

class EmulatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitRadioTables();  // the unit's channels come from the radio tables
        port().InitCommCtrl(&fake, 0, 1, nullptr);
        port().RegisterForDmpData(&listener, false);
        port().OverrideDmpSettings();
        link.port = &port();
        link.emulator = &emu;
        emu.masterId = 1;
        emu.ranges[kRemoteIdRange] = {5, 9, 5};
        emu.ranges[kRssiRange] = {85, 86, 85};
        emu.ranges[kRemoteRssiRange] = {90, 90, 90};
        emu.ranges[kTempRange] = {25, 26, 25};
        emu.ranges[kSupplyRange] = {138, 139, 138};
        emu.ranges[kPeakRange] = {12, 12, 12};
        emu.ranges[kExt1Range] = {125, 125, 125};
        emu.ranges[kExt2Range] = {10, 10, 10};
        emu.ranges[kFwdPowerRange] = {45, 46, 45};
        emu.ranges[kRevPowerRange] = {2, 3, 2};
        emu.emuUnit = EmulatedUnit();
        emu.emuUnit.VersionInfo.shortId = 1;
        emu.emuState = EmuTest::Offline;
    }
    void TearDown() override {
        port().DeRegisterForAll(&listener);
        ReleaseCommPorts();
    }
    virtual classComm& port() { return portPrimary(); }

    // A command as the port hands it over.
    void command(const std::string& text, double unit = 0, int opcode = 's', int sub = 0) {
        DmpMessage m;
        m.unitAddress = unit;
        m.opCode = opcode;
        m.subAddress = sub;
        m.data = text;
        emu.RxDmpData(m);
    }
    // What was written since the last call, decoded: one-character answers have address -1.
    std::vector<DmpMessage> replies() {
        std::vector<DmpMessage> out;
        for (; seen_ < fake.writes.size(); ++seen_) {
            const DecodeResult r = decoder_.feed(fake.writes[seen_]);
            for (int k = 0; k < r.count; ++k) out.push_back(decoder_.ring().at(r.ringIndex(k)));
        }
        return out;
    }
    // The data of the one framed reply after its acknowledgement; fails the test otherwise.
    std::string reply() {
        const auto all = replies();
        if (all.size() != 2 || all[0].opCode != kAck || all[0].unitAddress != -1) {
            ADD_FAILURE() << "expected ACK and one frame, got " << all.size() << " messages";
            return {};
        }
        lastOpcode = all[1].opCode;
        lastUnit = all[1].unitAddress;
        lastSub = all[1].subAddress;
        return all[1].data;
    }
    std::string wire() {
        std::string all;
        for (const auto& w : fake.writes) all += w;
        return all;
    }

    platform::FakeSerialPort fake;
    CommCallbacks listener;
    FakeEmulatorLink link;
    ModemEmulator emu{link};
    int lastOpcode = 0;
    double lastUnit = -2;
    int lastSub = -2;

  private:
    MessageStore<DmpMessage> store_;
    DmpDecoder decoder_{store_, 0};
    size_t seen_ = 0;
};

}  // namespace tgx::test
