// The diagnostics group of the simulated modem, for the tests that set up its units and read what
// it was asked (simmodem/diagnostics.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "group.h"

namespace tgx::test {

// One unit's readings, in the modem's encodings (tenths of a watt or volt, dBm, degrees).
struct SimDiagUnit {
    int16_t fwdPower = 45, revPower = 2, rssi = -85, remoteRssi = -90, temperature = 25, supply = 138,
            peak = 12, ext1 = 4, ext2 = 120, good = 12, total = 15;
    bool silent = false;     // acknowledged by the local modem, never answered
    int invalidCommand = 0;  // answers "Invalid command" this many times first
    int answerAs = -1;       // answers with another unit's reply
    int outputs = 48;        // 16: I/O 1 is an output, 32: I/O 2
    bool keyed = false;
};

std::string SimDiagReply(int unit, const SimDiagUnit& u);
// The online report a unit sends by itself: the eight-byte packet and the text line (no line end).
std::string SimOnlinePacket(int unit, const SimDiagUnit& u);
std::string SimOnlineLine(int unit, const SimDiagUnit& u);

class SimDiagnostics : public SimModemGroup {
  public:
    using SimModemGroup::SimModemGroup;
    void install(SimCommandTable& table) override;
    void onRestart() override;

    // The unit of that short ID (the modem's own ID is the local unit); remote units must also be
    // in the modem's remoteUnits to be heard.
    SimDiagUnit& unit(int id);

    // A "g" frame with an eight-byte online report; a text line with CR LF.
    void sendOnlinePacket(const std::string& packet);
    void sendOnlineLine(const std::string& line);
    // The online report of the modem's own unit and of each remote unit it reaches, from that
    // unit's readings: packets framed from the unit's own address, or text lines.
    void sendOnlineReports(bool asLines);
    // What an NVX modem answers a datagram to its diagnostics port ("start", "stop").
    std::string udpRequest(const std::string& datagram);

    // The group answers once a test switches it on: until then the modem stays silent to these
    // commands, as the tests of other windows that answer them by hand expect.
    bool on = false;
    std::map<int, SimDiagUnit> units;
    std::vector<std::string> keyings;  // "unit:TXON 1", "unit:TXOFF"
    bool keyingSilent = false;
    int lockStates = 0;
    bool lockStateSilent = false;
    std::vector<std::string> udpRequests;
    bool udpStreaming = false;
    bool udpStopSilent = false;

  private:
    bool isLocal(int unitAddress) const;
    SimDiagUnit& localUnit();
    void diag(int unitAddress);
    void key(int unitAddress, const std::string& command, bool on);
    void output(int unitAddress, int line, bool set);
};

}  // namespace tgx::test
