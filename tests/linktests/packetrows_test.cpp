// The packet-size lists, the report rows and header, and the settings section.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/inifile.h"
#include "linktests/packetrows.h"
#include "platform/filedialog.h"
#include "platform/locale.h"
#include "platform/msgbox.h"
#include "platform/progdir.h"
#include "testsupport.h"

namespace tgx::test {

// The arguments are engineering mode, single test and data width. Outside engineering mode the
// test type makes no difference, and 7 bits drop the 256. In engineering mode a series gets the
// powers of two, and a single test the fine list.
TEST(PacketSizeList, ByModeTestTypeAndDataWidth) {
    using V = std::vector<int32_t>;
    EXPECT_EQ(DataBytesList(false, true, 8), (V{4, 8, 16, 32, 64, 128, 256}));
    EXPECT_EQ(DataBytesList(false, false, 8), (V{4, 8, 16, 32, 64, 128, 256}));
    EXPECT_EQ(DataBytesList(false, true, 7), (V{4, 8, 16, 32, 64, 128}));
    EXPECT_EQ(DataBytesList(true, false, 8), (V{8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192}));
    EXPECT_EQ(DataBytesList(true, false, 7), (V{8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192}));
    const V single = DataBytesList(true, true, 8);
    // Four sizes up to 50, then 100 to 10000 in steps of 50: (10000 - 100) / 50 + 1 = 199.
    ASSERT_EQ(single.size(), 4u + 199u);
    EXPECT_EQ((V{single.begin(), single.begin() + 6}), (V{8, 16, 32, 50, 100, 150}));
    EXPECT_EQ(single.back(), 10000);
    // 7 bits in engineering mode: at most 2^14, so the same list
    EXPECT_EQ(DataBytesList(true, true, 7), single);
    // 6 bits: 4096 brought down to 4000
    EXPECT_EQ(DataBytesList(true, true, 6).back(), 4000);
}

TEST(PacketSizeList, RememberedIndexSelection) {
    // A remembered index is clamped to the list: below zero gives the first entry, and 6 of 6
    // entries gives the last, 5.
    EXPECT_EQ(SelectDataBytesIndex(-3, 6), 0);
    EXPECT_EQ(SelectDataBytesIndex(2, 6), 2);
    EXPECT_EQ(SelectDataBytesIndex(6, 6), 5);
}

TEST(PacketReportRows, FieldModeAndEngineeringRows) {
    PacketStats s;
    s.dataBytes = 64;
    // The delay is in quarter seconds, so 4 prints as 1.00.
    s.packetDelay = 4;
    s.hostTx = 100;
    s.hostRx = 98;
    const std::string row = FormatResultLine(s, false);
    EXPECT_EQ(row, std::string(10, ' ') + "64" + std::string(9, ' ') + "1.00" + std::string(9, ' ') + "100" +
                       std::string(11, ' ') + "0" + std::string(11, ' ') + "0" + std::string(10, ' ') + "98");
    // The columns are 12, 13 and four times 12 wide, 73 together. Engineering mode adds 9, 9 and
    // 10 for the percentages, which makes 101.
    EXPECT_EQ(row.size(), PacketReportColumns(false).size());
    EXPECT_EQ(PacketReportColumns(false).size(), 73u);
    EXPECT_EQ(PacketReportColumns(true).size(), 101u);

    s.remoteRx = 99;
    s.remoteTx = 99;
    const std::string eng = FormatResultLine(s, true);
    EXPECT_EQ(eng.size(), 101u);
    // 99 of 100 reached the remote, 98 of its 99 answers came back (98.990), and 98 of 100 made
    // the whole trip.
    EXPECT_EQ(eng.substr(73), "   99.000   98.990    98.000");
    // The widest counts and percentages still fit their columns.
    s.hostTx = s.hostRx = s.remoteRx = s.remoteTx = 2147483647;
    // Ten digits still leave two blanks in a 12-wide column, and a delay of 40 prints as 10.00. A
    // field that outgrew its width would push the later ones out of line with the header.
    s.dataBytes = 10000;
    s.packetDelay = 40;
    EXPECT_EQ(FormatResultLine(s, true).size(), 101u);
    // No divisor: 0.000.
    EXPECT_EQ(FormatResultLine(PacketStats{}, true).substr(73), "    0.000    0.000     0.000");
    // Header words end where their fields end.
    const std::string header = PacketReportColumns(true);
    size_t end = 0;
    // Each search starts where the last word ended, so the words must also come in this order.
    for (const char* word : {"Bytes/Packet", "PacketDelay", "HostTx", "RemoteRx", "RemoteTx", "HostRx",
                             "HtoR%", "RtoH%", "Overall%"})
        end = header.find(word, end) + std::string(word).size();
    EXPECT_EQ(end, eng.size());
}

TEST(PacketReportRows, DecimalsUseTheUserSeparator) {
    platform::SetLocaleOverride(",", "-");
    PacketStats s;
    s.packetDelay = 5;
    EXPECT_NE(FormatResultLine(s, false).find("1,25"), std::string::npos);
    // The override holds for the whole process; left in place it would put commas into the rows of
    // later tests.
    platform::SetLocaleOverride(std::nullopt, std::nullopt);
}

TEST(PacketReportRows, EngineeringHeaderLines) {
    // The host line keeps its defaults, which appear as 9600/8n1 and handshake 0. Only the remote
    // is changed, so a mix-up of the two would show.
    PacketPortLine host, remote;
    remote.baudRate = 19200;
    remote.dataBits = 7;
    remote.parityStr = "e";
    remote.txModeValue = 4;
    EXPECT_EQ(PacketReportHeader("10:11:12", "03/04/2026", host, remote),
              (std::vector<std::string>{"Time       10:11:12", "Date       03/04/2026", "HostPort   9600/8n1",
                                        "RemotePort 19200/7e1", "HostHS     0", "RemoteHS   4"}));
}

TEST(PacketSettingsSection, DefaultsRoundTripAndTimeFactorInEngineeringOnly) {
    ScratchDir dir;
    platform::SetProgramFolderForTests(dir.root());
    const std::string ini = dir.path("t.ini");
    PacketSettings s;
    // Nothing has been saved yet, so this gives the defaults, with the report file placed in the
    // program folder.
    RestorePacketSettings(s, ini, "Packet Test Window", false);
    EXPECT_EQ(s.packetTestFile, dir.root() + "/PacktTst.txt");
    EXPECT_EQ(s.packets, 0);
    s.packets = 250;
    s.mode = 7;
    s.dataBytesStop = 4;
    s.packetDelayStart = 3;
    s.timeFactor = 2.5f;
    s.packetTestFile = "/x/r.txt";
    SavePacketSettings(s, ini, "Packet Test Window", false);
    // The first save leaves the key out altogether, so the reader falls back to its default text.
    EXPECT_EQ(ReadIniValue(ini, "Packet Test Window", "Time Factor", "none"), "none");
    SavePacketSettings(s, ini, "Packet Test Window", true);
    PacketSettings back;
    RestorePacketSettings(back, ini, "Packet Test Window", false);
    // The file now holds 2.5, but without engineering mode it is not read and the default of 1.5
    // stands.
    EXPECT_EQ(back.timeFactor, 1.5f);
    RestorePacketSettings(back, ini, "Packet Test Window", true);
    EXPECT_EQ(back.timeFactor, 2.5f);
    EXPECT_EQ(back.packets, 250);
    EXPECT_EQ(back.mode, 7);
    EXPECT_EQ(back.dataBytesStop, 4);
    EXPECT_EQ(back.packetDelayStart, 3);
    EXPECT_EQ(back.packetTestFile, "/x/r.txt");
    // Undoes the override, which would otherwise point later tests to a scratch folder.
    platform::SetProgramFolderForTests("");
}

}  // namespace tgx::test
