/*
 * Turns the counts and settings of a packet test into text. DataBytesList builds the packet-size
 * choices from the data width, and SelectDataBytesIndex fits a remembered position to a list of
 * that kind. FormatResultLine and PacketReportColumns share one set of column widths, so a change
 * to either needs the same change in the other. RestorePacketSettings and SavePacketSettings use
 * the same keys, which is what lets a saved section be read back.
 */
#include "linktests/packetrows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/inifile.h"
#include "platform/locale.h"
#include "platform/progdir.h"
#include "util/text.h"

namespace tgx {

namespace {

std::string whole(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", std::nearbyint(value));
    return buf;
}

// With nothing sent there is no share to give, so a zero whole yields 0 instead of a division by
// zero.
double percent(double part, double whole) {
    return whole != 0 ? part / whole * 100.0 : 0.0;
}

}  // namespace

std::string FixedText(double value, int decimals) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string text = buf;
    const std::string sep = platform::LocaleItem(platform::kLocaleDecimalSeparator);
    // With 0 decimals there is no dot to find, and the text stays as printed.
    if (const auto dot = text.find('.'); dot != std::string::npos && !sep.empty()) text.replace(dot, 1, sep);
    return text;
}

std::vector<int32_t> DataBytesList(bool engineering, bool singleTest, int dataBits) {
    const int bits = std::clamp(dataBits, 5, 8);
    // Engineering mode doubles the bits before the cap: 8 data bits give 65536, cut to 10000,
    // while 5 give 1024.
    int32_t maximum = std::min(1 << (engineering ? 2 * bits : bits), 10000);
    int32_t first = 4, last = 256, threshold = 0;
    if (engineering) {
        first = 8;
        last = singleTest ? 10000 : 8192;
        threshold = singleTest ? 32 : 0;
    }
    // A zero threshold means a list of doublings, so the limit drops to a power of two: 10000
    // becomes 8192.
    if (threshold == 0) {
        int32_t p = 1;
        while (p * 2 <= maximum) p *= 2;
        maximum = p;
    } else if (maximum < 100) {
        maximum -= maximum % 10;
    } else if (maximum < 1000) {
        maximum -= maximum % 50;
    } else {
        maximum -= maximum % 1000;
    }
    last = std::min(last, maximum);
    std::vector<int32_t> list;
    // Sizes double up to the threshold and then move to multiples of 50. A single engineering test
    // at 8 bits runs 8, 16, 32, 50, 100, 150 and on to 10000; the ordinary list at 8 bits runs 4,
    // 8, 16 up to 256.
    for (int32_t v = first; v <= last;) {
        list.push_back(v);
        if (threshold == 0 || v < threshold)
            v *= 2;
        else
            v = (v + 50) / 50 * 50;
    }
    return list;
}

int SelectDataBytesIndex(int remembered, int count) {
    // An empty list also yields 0, so the caller must not take the result as proof of an entry.
    if (count <= 0 || remembered < 0) return 0;
    return std::min(remembered, count - 1);
}

std::string FormatResultLine(const PacketStats& s, bool engineering) {
    // The delay is stored in quarter seconds, so a value of 6 is shown as 1.50.
    std::string row = RightAligned(std::to_string(s.dataBytes), 12) +
                      RightAligned(FixedText(0.25 * s.packetDelay, 2), 13) +
                      RightAligned(whole(s.hostTx), 12) + RightAligned(whole(s.remoteRx), 12) +
                      RightAligned(whole(s.remoteTx), 12) + RightAligned(whole(s.hostRx), 12);
    // The last percentage compares answers received with packets sent, so it covers loss in both
    // directions: 90 back of 100 sent gives 90.000.
    if (engineering)
        row += RightAligned(FixedText(percent(s.remoteRx, s.hostTx), 3), 9) +
               RightAligned(FixedText(percent(s.hostRx, s.remoteTx), 3), 9) +
               RightAligned(FixedText(percent(s.hostRx, s.hostTx), 3), 10);
    return row;
}

std::string PacketReportColumns(bool engineering) {
    std::string header = "Bytes/Packet  PacketDelay      HostTx    RemoteRx    RemoteTx      HostRx";
    if (engineering) header += "    HtoR%    RtoH%  Overall%";
    return header;
}

std::vector<std::string> PacketReportHeader(const std::string& time, const std::string& date,
                                            const PacketPortLine& host, const PacketPortLine& remote) {
    // The default port line comes out as 9600/8n1.
    auto line = [](const PacketPortLine& p) {
        return std::to_string(p.baudRate) + "/" + std::to_string(p.dataBits) + p.parityStr +
               std::to_string(p.stopBits);
    };
    return {"Time       " + time,
            "Date       " + date,
            "HostPort   " + line(host),
            "RemotePort " + line(remote),
            "HostHS     " + std::to_string(host.txModeValue),
            "RemoteHS   " + std::to_string(remote.txModeValue)};
}

void RestorePacketSettings(PacketSettings& s, const std::string& f, const std::string& sec,
                           bool engineering) {
    ReadWindowPlace(f, sec, s.place);
    ReadIniField(f, sec, "Packets", s.packets);
    ReadIniField(f, sec, "Mode", s.mode);
    ReadIniField(f, sec, "Data Bytes", s.dataBytes);
    ReadIniField(f, sec, "Data Bytes Start", s.dataBytesStart);
    ReadIniField(f, sec, "Data Bytes Stop", s.dataBytesStop);
    ReadIniField(f, sec, "ComPort/Network Ratio", s.ratioIndex);
    ReadIniField(f, sec, "Packet Delay", s.packetDelay);
    ReadIniField(f, sec, "Packet Delay Start", s.packetDelayStart);
    ReadIniField(f, sec, "Packet Delay Stop", s.packetDelayStop);
    // The default path goes in before the read, so it stands unless the read replaces it.
    if (s.packetTestFile.empty()) s.packetTestFile = platform::ProgramFolder() + "/PacktTst.txt";
    ReadIniField(f, sec, "Packet Test File", s.packetTestFile);
    // Reset first, so outside engineering mode the factor is 1.5 whatever the structure held
    // before.
    s.timeFactor = 1.5f;
    if (engineering) ReadIniField(f, sec, "Time Factor", s.timeFactor);
}

void SavePacketSettings(const PacketSettings& s, const std::string& f, const std::string& sec,
                        bool engineering) {
    WriteWindowPlace(f, sec, s.place);
    WriteSetting(f, sec, "Packets", s.packets);
    WriteSetting(f, sec, "Mode", s.mode);
    WriteSetting(f, sec, "Data Bytes", s.dataBytes);
    WriteSetting(f, sec, "Data Bytes Start", s.dataBytesStart);
    WriteSetting(f, sec, "Data Bytes Stop", s.dataBytesStop);
    WriteSetting(f, sec, "ComPort/Network Ratio", s.ratioIndex);
    WriteSetting(f, sec, "Packet Delay", s.packetDelay);
    WriteSetting(f, sec, "Packet Delay Start", s.packetDelayStart);
    WriteSetting(f, sec, "Packet Delay Stop", s.packetDelayStop);
    WriteSetting(f, sec, "Packet Test File", s.packetTestFile);
    // Outside engineering mode the key is not written, so a run there does not put its fixed 1.5
    // in place of a stored factor.
    if (engineering) WriteSetting(f, sec, "Time Factor", static_cast<double>(s.timeFactor));
}

}  // namespace tgx
