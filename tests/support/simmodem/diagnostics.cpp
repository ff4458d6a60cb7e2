// The diagnostics commands: "DIAG" of the modem and of the remote units it reaches over the radio
// (a remote unit may be silent, not know the command, or answer as another unit), the level
// readings, transmitter keying, the external outputs and "LOCKSTATE"; and the online reports a unit
// sends by itself, as "g" frames, text lines or (from an NVX modem) UDP datagrams.
#include "simmodem/diagnostics.h"

#include <cstdio>
#include <cstdlib>

#include "group.h"

namespace tgx::test {

namespace {

std::string Tenths(int v) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%d", v / 10, std::abs(v % 10));
    return text;
}

std::string Signed3(int v) {
    char text[16];
    std::snprintf(text, sizeof text, "%c%03d", v < 0 ? '-' : '+', std::abs(v));
    return text;
}

std::string Prefix(int unit) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d:", unit);
    return text;
}

}  // namespace

std::string SimDiagReply(int unit, const SimDiagUnit& u) {
    char counts[64];
    std::snprintf(counts, sizeof counts, ",Good=%03d,Total=%03d", u.good, u.total);
    std::string rssi = Signed3(u.rssi);
    if (rssi[0] == '+') rssi.erase(0, 1);
    std::string remote = Signed3(u.remoteRssi);
    if (remote[0] == '+') remote.erase(0, 1);
    char id[16];
    std::snprintf(id, sizeof id, "%03d", unit);
    return Prefix(unit) + "Unit ID=" + id + ",FPWR=" + Tenths(u.fwdPower) + ",RPWR=" + Tenths(u.revPower) +
           ",RSSI=" + rssi + ",Remote RSSI=" + remote + ",TEMP=" + Signed3(u.temperature) +
           ",SWB+=" + Tenths(u.supply) + ",PEAK=" + Tenths(u.peak) + ",EXT1=" + Tenths(u.ext1) +
           ",EXT2=" + Tenths(u.ext2) + counts;
}

SimDiagUnit& SimDiagnostics::unit(int id) {
    return units[id];
}

bool SimDiagnostics::isLocal(int unitAddress) const {
    return unitAddress == 0 || unitAddress == modem().unitId;
}

void SimDiagnostics::install(SimCommandTable& table) {
    table.exact("DIAG", [this](const SimRequest& r) { diag(r.unit); });
    table.exact("GETRSSI", [this](const SimRequest&) {
        modem().answer(modem().unitPrefix() + "RSSI: " + std::to_string(localUnit().rssi) + " Dbm");
    });
    table.exact("GETPEAK", [this](const SimRequest&) {
        modem().answer(modem().unitPrefix() + "Peak: " + Tenths(localUnit().peak) + " Volts");
    });
    table.exact("GETFWPOWER", [this](const SimRequest&) {
        modem().answer(modem().unitPrefix() + "Forward Power: " + Tenths(localUnit().fwdPower) + " Watts");
    });
    table.exact("GETRVPOWER", [this](const SimRequest&) {
        modem().answer(modem().unitPrefix() + "Reverse Power: " + Tenths(localUnit().revPower) + " Watts");
    });
    table.exact("GETRawFWPOWER", [this](const SimRequest&) {
        char raw[8];
        std::snprintf(raw, sizeof raw, "%02X", localUnit().fwdPower & 0xFF);
        modem().answer(modem().unitPrefix() + "Raw_Forward Power: " + raw);
    });
    table.prefix("TXON ", [this](const SimRequest& r) { key(r.unit, "TXON " + r.args, true); });
    table.exact("TXOFF", [this](const SimRequest& r) { key(r.unit, "TXOFF", false); });
    for (const char* line : {"EXT1", "EXT2"})
        for (const char* how : {"S", "C"})
            table.exact(std::string(line) + how, [this, line, how](const SimRequest& r) {
                output(r.unit, line[3] - '0', how[0] == 'S');
            });
    table.exact("LOCKSTATE", [this](const SimRequest&) {
        ++lockStates;
        if (lockStateSilent) return;
        modem().answer(modem().unitPrefix() + "Lock State: Locked");
    });
}

SimDiagUnit& SimDiagnostics::localUnit() {
    return units[modem().unitId];
}

void SimDiagnostics::diag(int unitAddress) {
    const int id = isLocal(unitAddress) ? modem().unitId : unitAddress;
    SimDiagUnit& u = units[id];
    if (!isLocal(unitAddress)) modem().acknowledge();  // the local modem took the message for the radio
    if (u.silent) return;
    if (u.invalidCommand > 0) {
        --u.invalidCommand;
        modem().answer(Prefix(id) + "Invalid command");
        return;
    }
    const int as = u.answerAs >= 0 ? u.answerAs : id;
    modem().answer(SimDiagReply(as, u.answerAs >= 0 ? units[as] : u));
}

void SimDiagnostics::key(int unitAddress, const std::string& command, bool on) {
    const int id = isLocal(unitAddress) ? modem().unitId : unitAddress;
    SimDiagUnit& u = units[id];
    keyings.push_back(std::to_string(id) + ":" + command);
    if (u.silent || keyingSilent) return;
    u.keyed = on;
    if (isLocal(unitAddress)) {
        modem().answerOk();
    } else {
        modem().acknowledge();
    }
}

void SimDiagnostics::output(int unitAddress, int line, bool set) {
    const int id = isLocal(unitAddress) ? modem().unitId : unitAddress;
    SimDiagUnit& u = units[id];
    if (u.silent) return;
    const int flag = line == 1 ? 16 : 32;
    if (!(u.outputs & flag)) {
        modem().answer(Prefix(id) + "Not an output");
        return;
    }
    (line == 1 ? u.ext1 : u.ext2) = static_cast<int16_t>(set ? 0 : 120);
    modem().answer(Prefix(id) + "Ok");
}

void SimDiagnostics::sendOnlinePacket(const std::string& packet) {
    modem().sendFrame('g', packet);
}

void SimDiagnostics::sendOnlineLine(const std::string& line) {
    modem().sendBytes(line + "\r\n");
}

std::string SimDiagnostics::udpRequest(const std::string& datagram) {
    udpRequests.push_back(datagram);
    if (datagram == "start") {
        udpStreaming = true;
        return {};
    }
    if (datagram == "stop") {
        udpStreaming = false;
        return udpStopSilent ? std::string() : std::string("ok stop", 7) + '\0';
    }
    return {};
}

void SimDiagnostics::onRestart() {
    for (auto& [id, u] : units) u.keyed = false;
}

namespace {
const SimModemGroupRegistration registration{"diagnostics",
                                             [](SimModem& m) { return std::make_unique<SimDiagnostics>(m); }};
}  // namespace

}  // namespace tgx::test
