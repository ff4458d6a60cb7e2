/*
 * Sends commands through the primary port into a fake serial port and compares the bytes written
 * with literal lines or with what MessDmp builds. The unit argument picks the form: -1 gives a
 * plain line ended by CR LF, 0 and above a frame for that unit. A sender returns false and writes
 * nothing when its command can't be built whole. The fixture opens the port before each test, and
 * reading the sent text also empties the fake.
 */
#include <gtest/gtest.h>

#include <vector>

#include "link/classcomm.h"
#include "link/commandsenders.h"
#include "link/dmpframe.h"
#include "platform/msgbox.h"

namespace tgx::test {
namespace {

class SendersTest : public ::testing::Test {
  protected:
    ScriptedMessageBoxes boxes;
    platform::FakeSerialPort fake;
    void SetUp() override {
        portPrimary().InitCommCtrl(&fake, 0, 1, nullptr);
        portPrimary().ForceCommPortOpen(PortTxMode::Dmp, 9600, 8, 1, "n");
    }
    void TearDown() override { ReleaseCommPorts(); }
    std::string sent() {
        std::string all;
        for (const auto& w : fake.writes) all += w;
        fake.writes.clear();
        return all;
    }
};

TEST_F(SendersTest, PlainLinesCarryTheExactTexts) {
    struct Case {
        // Held as a function so the send runs inside the loop, where its output is collected
        // before the next case sends.
        std::function<bool()> send;
        std::string text;
    };
    std::vector<int16_t> table(800, 0);
    // Entries repeat after 256, so entry 768, where block 24 starts, is 0 again.
    for (int i = 0; i < 800; ++i) table[i] = static_cast<int16_t>(i & 255);
    const Case cases[] = {
        {[] { return SendDmpParmValue(portPrimary(), "DEV00NOVSET ", 5, 12, -1); },
         "DEV00NOVSET 005:012\r\n"},
        {[] { return SendDmpParmValue(portPrimary(), "DEV00SET ", 7, -5, -1); }, "DEV00SET 007:-005\r\n"},
        {[] { return SendDmpParmValue(portPrimary(), "DEV00SET ", 1234, 1500, -1); },
         "DEV00SET 1234:1500\r\n"},
        {[] { return SendDmpTableGet(portPrimary(), "DECK00NOVTABLEGET ", 3, -1); },
         "DECK00NOVTABLEGET 0060\r\n"},
        {[] { return SendDmpHexByte(portPrimary(), "LED ", 255, -1, 's'); }, "LED FF\r\n"},
        {[] { return SendDmpHexByte(portPrimary(), "LED ", 10, -1, 's'); }, "LED 0A\r\n"},
        {[] { return SendDmpCommand(portPrimary(), "", -1, 's'); }, "\r\n"},
        {[&] { return SendDmpTableSet(portPrimary(), "DECK00NOVTABLESET ", table, 24, -1); },
         "DECK00NOVTABLESET 0300000102030405060708090A\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.send()) << c.text;
        EXPECT_EQ(sent(), c.text);
    }
    EXPECT_TRUE(SendDmpTableSet(portPrimary(), "S ", table, 1, -1));
    // A table block is 32 entries behind a four-digit hex start: block 1 starts at 32, hex 0020,
    // and runs to 3F. Block 24 above starts at 768, hex 0300, and has just 11 entries.
    EXPECT_EQ(sent(), "S 0020202122232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3F\r\n");
}

TEST_F(SendersTest, FramedCommandsGoToTheUnit) {
    EXPECT_TRUE(SendDmpCommand(portPrimary(), "GETRev", 0, 's'));
    EXPECT_EQ(sent(), MessDmp("GETRev", 0, 's', 0));
    EXPECT_TRUE(SendDmpCommand(portPrimary(), "", 0, 's'));
    EXPECT_EQ(sent(), MessDmp("", 0, 's', 0));
    EXPECT_TRUE(SendDmpCommand(portPrimary(), "DIAG", 4660, 't'));
    EXPECT_EQ(sent(), MessDmp("DIAG", 4660, 't', 0));
}

TEST_F(SendersTest, CommandsThatCannotBeBuiltWholeSendNothing) {
    std::vector<int16_t> table(800, 0);
    std::vector<int16_t> shortTable(700, 0);
    // Table blocks run from 0 to 24, for reading and for setting.
    EXPECT_FALSE(SendDmpTableGet(portPrimary(), "DECK00NOVTABLEGET ", 25, -1));
    EXPECT_FALSE(SendDmpTableGet(portPrimary(), "DECK00NOVTABLEGET ", -1, 0));
    EXPECT_FALSE(SendDmpTableSet(portPrimary(), "DECK00NOVTABLESET ", table, 25, 0));
    // 700 entries would cover block 0, yet the send is refused because the table as a whole is too
    // short.
    EXPECT_FALSE(SendDmpTableSet(portPrimary(), "DECK00NOVTABLESET ", shortTable, 0, 0));
    // A line break would split a plain line into two commands; in a frame it is only data.
    EXPECT_FALSE(SendDmpCommand(portPrimary(), "NOVSAVE\r\nFACTORYDEFAULTS", -1, 's'));
    EXPECT_FALSE(SendDmpCommand(portPrimary(), "COMMENT:a\nb", -1, 's'));
    EXPECT_TRUE(fake.writes.empty());
    EXPECT_TRUE(SendDmpCommand(portPrimary(), "COMMENT:a\nb", 0, 's'));
    EXPECT_EQ(sent(), MessDmp("COMMENT:a\nb", 0, 's', 0));
}

TEST_F(SendersTest, ClosedPortShowsOnlyThePortsBox) {
    ReleaseCommPorts();
    portPrimary().InitCommCtrl(&fake, 0, 1, nullptr);
    // The result is true although the port was never reopened: it tells that the command could be
    // built, not that it went out. The port itself reports the failure, once.
    EXPECT_TRUE(SendDmpCommand(portPrimary(), "LIST", 0, 's'));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Com Port 1 Not Open!!");
}

}  // namespace
}  // namespace tgx::test
