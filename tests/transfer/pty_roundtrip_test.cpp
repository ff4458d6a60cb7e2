// Read, edit, program and read again through the termios layer, on a real pseudo-terminal pair
// with the simulated modem on its master side.
#include <algorithm>
#include <chrono>
#include <sstream>

#include "core/datafile.h"
#include "platform/clock.h"
#include "ptylink.h"
#include "testsupport.h"
#include "transfer_fixture.h"

namespace tgx::test {

class PtyTransferTest : public TransferTest {
  protected:
    void SetUp() override {
        TransferTest::SetUp();
        if (!ptyModem.openPty()) GTEST_SKIP() << "no pseudo-terminal available";
        ptyModem.loadRecord(ModemRecord());
        portPrimary().DeRegisterForAll(&forwarder);
        ASSERT_TRUE(ptyModem.connect(portPrimary(), forwarder));
    }
    void TearDown() override {
        ptyModem.disconnect(fake);
        TransferTest::TearDown();
    }
    int runPty(ParmsRdWrMode mode) {
        startRdWr(mode);
        return ptyModem.run([this] { return rdwr.running(); }, [this] { return host.timerRunning; },
                            [this] { rdwr.onResponseTimeout(); });
    }

    PtyModem ptyModem;
};

TEST_F(PtyTransferTest, ReadEditProgramReadComparesRegisterByRegister) {
    EXPECT_EQ(runPty(ParmsRdWrMode::ReadAll), 0);
    ASSERT_TRUE(rdwr.readSucceeded) << boxTexts();
    const SimModem::Memory before = ptyModem.saved;
    workingParms.Device1Parms.port.dataForwardTimer =
        static_cast<int16_t>(workingParms.Device1Parms.port.dataForwardTimer + 3);
    workingParms.RadioInfo.channels[2].txFrequency += 25000;
    const RadioParms edited = workingParms;

    EXPECT_EQ(runPty(ParmsRdWrMode::Copy), 0);
    EXPECT_EQ(boxTexts(), "");
    EXPECT_TRUE(rdwr.programmingDone);
    EXPECT_EQ(ptyModem.resets, 1);

    workingParms = RadioParms{};
    EXPECT_EQ(runPty(ParmsRdWrMode::ReadAll), 0);
    ASSERT_TRUE(rdwr.readSucceeded);
    // Exactly one register moved, and the deck blocks of one channel; everything else is as it was.
    int changed = 0;
    for (int d = 0; d < 3; ++d) {
        ASSERT_EQ(ptyModem.saved.registers[d].size(), before.registers[d].size());
        for (const auto& [reg, value] : before.registers[d])
            changed += ptyModem.saved.registers[d].at(reg) != value;
    }
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(ptyModem.saved.tableBytes, before.tableBytes);
    EXPECT_NE(ptyModem.saved.channelBlocks[2], before.channelBlocks[2]);
    EXPECT_EQ(ptyModem.saved.channelBlocks[3], before.channelBlocks[3]);
    EXPECT_EQ(workingParms.Device0Parms, edited.Device0Parms);
    EXPECT_EQ(workingParms.Device1Parms, edited.Device1Parms);
    EXPECT_EQ(workingParms.Device2Parms, edited.Device2Parms);
    EXPECT_EQ(workingParms.RadioInfo.channels[2].txFrequency, edited.RadioInfo.channels[2].txFrequency);
}

namespace {

// The file's text with one key of one section set to `value`.
std::string withValue(const std::string& text, const std::string& section, const std::string& key,
                      const std::string& value) {
    std::istringstream in(text);
    std::string out, line, current;
    bool found = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with('[')) current = line;
        if (current == "[" + section + "]" && line.starts_with(key + "=")) {
            line = key + "=" + value;
            found = true;
        }
        out += line + "\r\n";
    }
    EXPECT_TRUE(found) << section << " / " << key;
    return out;
}

}  // namespace

// Values of a data file that the modem cannot take are refused before the first write, whichever
// field holds them.
TEST_F(PtyTransferTest, ValuesTheModemCannotTakeAreRefusedBeforeTheFirstWrite) {
    const struct {
        const char* section;
        const char* key;
        const char* value;
        const char* refusal;
    } cases[] = {
        {"CWID Parameters", "Interval", "300",
         "The CWID \"Interval\" is 300; the modem holds 0 to 255 there."},
        {"CWID Parameters", "Interval", "-1", "The CWID \"Interval\" is -1; the modem holds 0 to 255 there."},
        {"Device 0 Parameters", "Tx Timeout", "999",
         "Device 0 \"Tx Timeout\" is 999; the modem holds 0 to 255 there."},
    };
    ASSERT_EQ(runPty(ParmsRdWrMode::Read), 0);
    ASSERT_TRUE(rdwr.readSucceeded) << boxTexts();
    ScratchDir dir;
    const std::string file = dir.path("site.dat");
    ASSERT_TRUE(SaveDataFile(file, workingParms));
    const std::string asRead = readFile(file);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        writeFile(file, withValue(asRead, c.section, c.key, c.value));
        ASSERT_TRUE(LoadDataFile(workingParms, file));
        const SimModem::Memory before = ptyModem.saved;
        boxes.clear();
        ptyModem.commands.clear();
        EXPECT_EQ(runPty(ParmsRdWrMode::Copy), 0);
        EXPECT_EQ(boxTexts(), std::string(c.refusal) + "\nNothing was programmed.|");
        EXPECT_EQ(ptyModem.commands.size(), 8u) << "only the read went out";
        EXPECT_EQ(ptyModem.live, before);
        EXPECT_EQ(ptyModem.saved, before);
        EXPECT_FALSE(rdwr.programmingDone);
    }
}

// A modem that listens at 1200 baud, programmed from the window: its setup port is programmed to
// 9600 baud, and the port moves there behind the reset, but only once the reset has crossed the
// line at 1200, where the modem still reads it. A strict modem drops whatever arrives at another
// rate than its own. The port's clock stands for the wire: it stands still while the modem has
// bytes on the terminal it has not read, however long a busy machine keeps it from them.
TEST_F(PtyTransferTest, ProgramAt1200ResetsTheModemAt1200) {
    const auto steady = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    double clock = steady();
    platform::SetMonotonicSource([&] {
        if (ptyModem.unreadOnPty() == 0) clock = std::max(clock, steady());
        return clock;
    });
    struct RealClockAfter {
        ~RealClockAfter() { platform::SetMonotonicSource({}); }
    } realClockAfter;
    ptyModem.baud = 1200;
    ptyModem.checkPtyBaud = true;
    portPrimary().dmpBaudRate = 1200;
    portPrimary().OverrideDmpSettings();
    ASSERT_EQ(runPty(ParmsRdWrMode::Read), 0);
    ASSERT_TRUE(rdwr.readSucceeded) << boxTexts();
    host.comment = "Pump 5";
    ptyModem.commands.clear();
    EXPECT_EQ(runPty(ParmsRdWrMode::Program), 0);
    EXPECT_EQ(boxTexts(), "");
    EXPECT_EQ(host.shortId, 6) << "the run ended as a success: the field moved on";
    EXPECT_EQ(ptyModem.resets, 1);
    EXPECT_EQ(ptyModem.saved.comment, "Pump 5");
    EXPECT_EQ(ptyModem.garbledBytes, 0u) << ::testing::PrintToString(ptyModem.commands);
    EXPECT_EQ(ptyModem.baud, 9600) << "the modem restarted at the rate programmed";
    EXPECT_EQ(portPrimary().dmpBaudRate, 9600);
}

}  // namespace tgx::test
