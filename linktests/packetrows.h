// What surrounds a packet test run: the packet-size list, the report rows and header, and the
// window's settings section.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "linktests/packettest_logic.h"
#include "windowbase/windowplace.h"

namespace tgx {

// A number with that many decimals and the user's decimal separator, as the windows and reports
// show it.
std::string FixedText(double value, int decimals);

// The packet sizes offered for the smaller data width of the two ports.
std::vector<int32_t> DataBytesList(bool engineering, bool singleTest, int dataBits);
// The list position a remembered index selects: the first for a negative one, the last beyond.
int SelectDataBytesIndex(int remembered, int count);

// One report row: 73 characters, or 101 with the percentages in engineering mode.
std::string FormatResultLine(const PacketStats& stats, bool engineering);
std::string PacketReportColumns(bool engineering);

// The six engineering header lines of a report block.
struct PacketPortLine {
    int32_t baudRate = 9600;
    int16_t dataBits = 8;
    std::string parityStr = "n";
    int16_t stopBits = 1;
    int32_t txModeValue = 0;
};
std::vector<std::string> PacketReportHeader(const std::string& time, const std::string& date,
                                            const PacketPortLine& host, const PacketPortLine& remote);

// The section "Packet Test Window".
struct PacketSettings {
    WindowPlace place;
    double packets = 0;
    int16_t mode = 0;
    int16_t dataBytes = 0, dataBytesStart = 0, dataBytesStop = 0;
    int16_t ratioIndex = 0;
    int16_t packetDelay = 0, packetDelayStart = 0, packetDelayStop = 0;
    std::string packetTestFile;  // empty: the program folder's "PacktTst.txt"
    float timeFactor = 1.5f;
};
void RestorePacketSettings(PacketSettings& s, const std::string& fileName, const std::string& section,
                           bool engineering);
void SavePacketSettings(const PacketSettings& s, const std::string& fileName, const std::string& section,
                        bool engineering);

}  // namespace tgx
