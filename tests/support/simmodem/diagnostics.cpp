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

// Readings are kept in tenths and printed with at least two whole digits: 138 gives "13.8" and 5
// gives "00.5".
std::string Tenths(int v) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%d", v / 10, std::abs(v % 10));
    return text;
}

// The sign is always printed, zero counting as positive: -7 gives "-007", 0 gives "+000".
std::string Signed3(int v) {
    char text[16];
    std::snprintf(text, sizeof text, "%c%03d", v < 0 ? '-' : '+', std::abs(v));
    return text;
}

// Same form as the modem's unitPrefix(), but for a unit of the caller's choice, so a remote unit
// can answer under its own number.
std::string Prefix(int unit) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d:", unit);
    return text;
}

}  // namespace

// Only the temperature keeps its plus sign; the two RSSI levels lose theirs, so 12 reads "012"
// while -85 stays "-085".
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

// The packet carries the RSSI levels as positive magnitudes and only a flag for the reflected
// power, raised here once it passes a quarter of the forward power.
std::string SimOnlinePacket(int unit, const SimDiagUnit& u) {
    std::string p(8, '\0');
    // The unit number is split over two bytes, high bits first: 300 (0x12C) gives 0x01 and 0x2C.
    p[0] = static_cast<char>((unit >> 8) & 0x03);
    p[1] = static_cast<char>(unit & 0xFF);
    p[2] = static_cast<char>(u.temperature & 0xFF);
    p[3] = static_cast<char>(u.supply & 0xFF);
    p[4] = static_cast<char>(std::abs(u.remoteRssi) & 0xFF);
    p[5] = static_cast<char>(std::abs(u.rssi) & 0xFF);
    // Forward power has the low six bits and the flag sits above them: 50 forward with 13
    // reflected gives 52 > 50, so the byte is 50 + 64 = 114; with 12 reflected it stays 50.
    p[6] = static_cast<char>((u.fwdPower & 63) | (u.revPower * 4 > u.fwdPower ? 64 : 0));
    // Each count keeps only its low four bits, so 16 is sent as 0.
    p[7] = static_cast<char>((u.good & 15) << 4 | (u.total & 15));
    return p;
}

// Unlike the packet, the line keeps the RSSI signs and the full counts. The remote level comes
// before the local one, the reverse of the DIAG reply.
std::string SimOnlineLine(int unit, const SimDiagUnit& u) {
    char text[96];
    std::snprintf(text, sizeof text, "%04d,%s,%s,%s,%s,%s,%d,%03d,%03d", unit, Signed3(u.temperature).c_str(),
                  Tenths(u.supply).c_str(), Signed3(u.remoteRssi).c_str(), Signed3(u.rssi).c_str(),
                  Tenths(u.fwdPower).c_str(), u.revPower * 4 > u.fwdPower ? 64 : 0, u.good, u.total);
    return text;
}

// Asking for an unknown id creates its entry with default readings.
SimDiagUnit& SimDiagnostics::unit(int id) {
    return units[id];
}

bool SimDiagnostics::isLocal(int unitAddress) const {
    return unitAddress == 0 || unitAddress == modem().unitId;
}

// Each handler tests the on switch when the request arrives, not at installation, so the group can
// be silenced or revived while the modem runs.
void SimDiagnostics::install(SimCommandTable& table) {
    table.exact("DIAG", [this](const SimRequest& r) {
        if (!on) return;
        diag(r.unit);
    });
    table.exact("GETRSSI", [this](const SimRequest&) {
        if (!on) return;
        modem().answer(modem().unitPrefix() + "RSSI: " + std::to_string(localUnit().rssi) + " Dbm");
    });
    table.exact("GETPEAK", [this](const SimRequest&) {
        if (!on) return;
        modem().answer(modem().unitPrefix() + "Peak: " + Tenths(localUnit().peak) + " Volts");
    });
    table.exact("GETFWPOWER", [this](const SimRequest&) {
        if (!on) return;
        modem().answer(modem().unitPrefix() + "Forward Power: " + Tenths(localUnit().fwdPower) + " Watts");
    });
    table.exact("GETRVPOWER", [this](const SimRequest&) {
        if (!on) return;
        modem().answer(modem().unitPrefix() + "Reverse Power: " + Tenths(localUnit().revPower) + " Watts");
    });
    table.exact("GETRawFWPOWER", [this](const SimRequest&) {
        if (!on) return;
        char raw[8];
        std::snprintf(raw, sizeof raw, "%02X", localUnit().fwdPower & 0xFF);
        modem().answer(modem().unitPrefix() + "Raw_Forward Power: " + raw);
    });
    // The prefix is stripped by the table's lookup, so it is put back here to record the command
    // as it was received.
    table.prefix("TXON ", [this](const SimRequest& r) {
        if (!on) return;
        key(r.unit, "TXON " + r.args, true);
    });
    table.exact("TXOFF", [this](const SimRequest& r) {
        if (!on) return;
        key(r.unit, "TXOFF", false);
    });
    for (const char* line : {"EXT1", "EXT2"})
        for (const char* how : {"S", "C"})
            table.exact(std::string(line) + how, [this, line, how](const SimRequest& r) {
                if (!on) return;
                output(r.unit, line[3] - '0', how[0] == 'S');
            });
    table.exact("LOCKSTATE", [this](const SimRequest&) {
        if (!on) return;
        // Counted before the silence check, so an unanswered request still shows.
        ++lockStates;
        if (lockStateSilent) return;
        modem().answer(modem().unitPrefix() + "Lock State: Locked");
    });
}

SimDiagUnit& SimDiagnostics::localUnit() {
    return units[modem().unitId];
}

// Address 0 and the modem's own ID share one entry. A silent remote unit still yields the local
// ACK; the later answer() adds no second one, as the modem acknowledges a request once.
void SimDiagnostics::diag(int unitAddress) {
    const int id = isLocal(unitAddress) ? modem().unitId : unitAddress;
    SimDiagUnit& u = units[id];
    if (!isLocal(unitAddress)) modem().acknowledge();  // the local modem took the message for the radio
    if (u.silent) return;
    // Counts down per request: with 2, two requests are refused and the third gets readings.
    if (u.invalidCommand > 0) {
        --u.invalidCommand;
        modem().answer(Prefix(id) + "Invalid command");
        return;
    }
    // Both the number and the readings come from the other unit's entry; a negative answerAs means
    // the unit answers as itself.
    const int as = u.answerAs >= 0 ? u.answerAs : id;
    modem().answer(SimDiagReply(as, u.answerAs >= 0 ? units[as] : u));
}

void SimDiagnostics::key(int unitAddress, const std::string& command, bool on) {
    const int id = isLocal(unitAddress) ? modem().unitId : unitAddress;
    SimDiagUnit& u = units[id];
    // Recorded as "7:TXOFF" even when the unit stays silent; its keyed state changes only if it
    // responds.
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

void SimDiagnostics::sendOnlineReports(bool asLines) {
    SimModem& m = modem();
    const int16_t own = m.unitId;
    std::vector<int> ids{own};
    ids.insert(ids.end(), m.remoteUnits.begin(), m.remoteUnits.end());
    for (const int id : ids) {
        if (asLines) {
            sendOnlineLine(SimOnlineLine(id, units[id]));
            continue;
        }
        // sendFrame() builds the whole frame before it returns, so the ID can be restored at once
        // even if the bytes wait in the queue. Left changed, it would make isLocal() and
        // unitPrefix() take the modem for the remote unit.
        m.unitId = static_cast<int16_t>(id);  // the frame's address is the sender's
        sendOnlinePacket(SimOnlinePacket(id, units[id]));
        m.unitId = own;
    }
}

std::string SimDiagnostics::udpRequest(const std::string& datagram) {
    udpRequests.push_back(datagram);
    if (datagram == "start") {
        udpStreaming = true;
        return {};
    }
    if (datagram == "stop") {
        udpStreaming = false;
        // The reply is eight bytes, ending in a NUL that has to be appended explicitly. Streaming
        // stops even when the reply is withheld.
        return udpStopSilent ? std::string() : std::string("ok stop", 7) + '\0';
    }
    return {};
}

// A restart unkeys every transmitter but leaves readings and configured faults as they were.
void SimDiagnostics::onRestart() {
    for (auto& [id, u] : units) u.keyed = false;
}

namespace {
// Constructed at static initialization, this enters the factory in the registry from which each
// SimModem constructor creates and installs its groups.
const SimModemGroupRegistration registration{"diagnostics",
                                             [](SimModem& m) { return std::make_unique<SimDiagnostics>(m); }};
}  // namespace

}  // namespace tgx::test
