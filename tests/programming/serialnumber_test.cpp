// The serial-number initialisation: the record and command for the worked examples, its CRC from
// the shared record start value, and the sequence against the simulated modem.
#include <cstdio>

#include "core/inifile.h"
#include "identity_fixture.h"

namespace tgx::test {

namespace {

// The published CRC-32, bit by bit, from another start value.
uint32_t crcFrom(uint32_t start, const SerialInitRecord& r) {
    uint32_t c = start;
    for (int i = 0; i < 9; ++i) {
        c ^= static_cast<uint8_t>(r[static_cast<size_t>(i)]);
        for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ ((c & 1u) ? 0xEDB88320u : 0u);
    }
    return ~c;
}

std::string hexLsbFirst(uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", v & 255u, (v >> 8) & 255u, (v >> 16) & 255u,
                  v >> 24);
    return text;
}

}  // namespace

class SerialInitRecordTest : public ::testing::Test {
  protected:
    void SetUp() override { BuildCrc32Table(kCrc32Polynomial); }
    void TearDown() override { SetRecordCrcStart(kDefaultRecordCrcStart); }
};

TEST_F(SerialInitRecordTest, WorkedExamples) {
    struct Case {
        uint32_t serial;
        int shortId;
        bool extended;
        const char* firstNine;  // hex of bytes 0 to 8
    };
    const Case cases[] = {
        {0x0A0B0C0Du, 5, false, "0D0C0B0A0500000000"},
        {0u, 1, false, "000000000100000000"},
        {4294967295u, 254, false, "FFFFFFFFFE00000000"},
        {77u, 300, true,
         "4D000000"
         "2C01000000"},
        {77u, 300, false,
         "4D000000"
         "2C00000000"},
        {77u, 1023, true,
         "4D000000"
         "FF03000000"},
    };
    for (const Case& c : cases) {
        const SerialInitRecord r = BuildSerialInitRecord(c.serial, c.shortId, c.extended);
        const std::string command = SerialInitCommand(r);
        ASSERT_EQ(command.size(), 38u);
        EXPECT_EQ(command.substr(0, 12), "INITTALVORA ");
        EXPECT_EQ(command.substr(12, std::string(c.firstNine).size()), c.firstNine) << c.serial;
        EXPECT_EQ(command.substr(30), hexLsbFirst(crcFrom(kDefaultRecordCrcStart, r))) << c.serial;
    }
}

// The start value is the calibration tables' setting, not a constant of its own.
TEST_F(SerialInitRecordTest, CrcStartsFromTheRecordCrcSetting) {
    ScratchDir dir;
    const std::string ini = dir.path("talvoragx.ini");
    ASSERT_TRUE(WriteIniValue(ini, "Checksums", "Record CRC Start", "0x12345678"));
    ASSERT_TRUE(LoadRecordCrcStart(ini));
    const SerialInitRecord r = BuildSerialInitRecord(0x0A0B0C0Du, 5, false);
    EXPECT_EQ(SerialInitCommand(r).substr(30), hexLsbFirst(crcFrom(0x12345678u, r)));
    EXPECT_NE(crcFrom(0x12345678u, r), crcFrom(kDefaultRecordCrcStart, r));
}

class SerialNumberTest : public IdentityTest {
  protected:
    void SetUp() override {
        IdentityTest::SetUp();
        open(logic);
    }
    ProgSnLogic logic{host, portPrimary(), lastPortNumber};
};

TEST_F(SerialNumberTest, InitProgramsTheModemThenResetsItUntilReady) {
    ASSERT_TRUE(logic.Init(0x0A0B0C0D, 12));
    EXPECT_EQ(run(logic), 0) << boxTexts();
    // The banner first: the command goes only to the modem the window shows, built for it.
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"", logic.initCommand, "XSTATIONRESET 00"}));
    EXPECT_EQ(modem.saved.serialNumber, 0x0A0B0C0Du);
    EXPECT_EQ(modem.unitId, 12);
    EXPECT_EQ(host.progress,
              (std::vector<std::string>{
                  "Programming Serial Number.  Please Wait....", "Resetting Modem.  Please Wait....",
                  "Waiting for Restart.  Please Wait....", "Restart Received.  Please Wait....", ""}));
    EXPECT_EQ(logic.requestState(), IdState::Idle);
}

// A record whose CRC the firmware does not accept gets no answer: four sends, then the message.
TEST_F(SerialNumberTest, RecordTheModemRefusesEndsWithInitMessage) {
    SetRecordCrcStart(0x01020304u);
    ASSERT_TRUE(logic.Init(1234, 12));
    EXPECT_EQ(run(logic), 4);
    std::vector<std::string> sent(5, logic.initCommand);
    sent[0] = "";  // the banner
    EXPECT_EQ(modem.commands, sent);
    // Silence does not say the record was not taken.
    EXPECT_EQ(boxTexts(), "Unit not responding to Init Command!\n" + std::string(kHalfWrittenText) + "|");
    EXPECT_EQ(host.testNumber, 3);
    EXPECT_EQ(logic.requestState(), IdState::Idle);
    EXPECT_EQ(modem.saved.serialNumber, ModemRecord().VersionInfo.serialNumber);
}

TEST_F(SerialNumberTest, InvalidShortIdKeepsTheLastCommandAndSendsNothing) {
    ASSERT_TRUE(logic.BuildInitCommand(99, 5));
    const std::string last = logic.initCommand;
    for (double id : {0.0, 255.0, 1024.0}) {
        boxes.clear();
        EXPECT_FALSE(logic.Init(100, id));
        EXPECT_EQ(boxes.shown().size(), 1u);
    }
    EXPECT_EQ(logic.initCommand, last);
    settle(modem);
    EXPECT_TRUE(modem.commands.empty());
}

// Editing a field during a request rebuilds the command but leaves the request and its time-out:
// a resend repeats what was sent, and the modem's late answer still moves it on.
TEST_F(SerialNumberTest, EditingAFieldKeepsTheRequestsTimeout) {
    modem.faultWhen = [](const std::string& command) { return command.starts_with("INITTALVORA "); };
    modem.faultFrom = SimModem::Fault::Silent;
    ASSERT_TRUE(logic.Init(1000, 12));
    runEventsUntil([&] { return logic.requestState() == IdState::InitSent; });
    settle(modem);
    const std::string sent = logic.initCommand;
    modem.faultWhen = nullptr;
    ASSERT_TRUE(logic.BuildInitCommand(2000, 13));
    EXPECT_NE(logic.initCommand, sent);
    EXPECT_TRUE(host.timerRunning);
    EXPECT_EQ(logic.requestState(), IdState::InitSent);
    logic.onResponseTimeout();
    settle(modem);
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"", sent, sent}));
    modem.fault = SimModem::Fault::None;
    logic.onResponseTimeout();
    EXPECT_EQ(run(logic), 0);
    EXPECT_EQ(modem.saved.serialNumber, 1000u);
    EXPECT_TRUE(boxes.shown().empty());
}

// Init replaces a request under way: the late acknowledgement of the reset is not taken for the
// initialisation's answer.
TEST_F(SerialNumberTest, InitDuringTheResetStartsAfresh) {
    modem.answerReset = false;
    ASSERT_TRUE(logic.Init(1000, 12));
    runEventsUntil([&] { return logic.requestState() == IdState::AwaitingRestart; });
    ASSERT_EQ(logic.requestState(), IdState::AwaitingRestart);
    modem.fault = SimModem::Fault::Silent;
    ASSERT_TRUE(logic.Init(1001, 12));
    // The banner of the modem on the line comes first.
    EXPECT_EQ(logic.requestState(), IdState::ReadingBanner);
    DmpMessage ack;
    ack.opCode = 6;
    logic.RxDmpData(ack);
    EXPECT_EQ(logic.requestState(), IdState::ReadingBanner);
}

// Silent from the press on, its banner never answered: told in the words of the window's command.
TEST_F(SerialNumberTest, ASilentModemIsToldItsInitCommandWentUnanswered) {
    modem.fault = SimModem::Fault::Silent;
    ASSERT_TRUE(logic.Init(1000, 12));
    run(logic);
    EXPECT_EQ(boxTexts(), "Unit not responding to Init Command!|");
    EXPECT_EQ(logic.requestState(), IdState::Idle);
}

TEST_F(SerialNumberTest, SilentResetEndsWithTalvoraResetMessage) {
    modem.faultFromCommand = "XSTATIONRESET 00";
    modem.faultFrom = SimModem::Fault::Silent;
    ASSERT_TRUE(logic.Init(1000, 12));
    EXPECT_EQ(run(logic), 4);
    EXPECT_EQ(boxTexts(), "Unit not responding to Talvora Reset!|");
    EXPECT_EQ(logic.requestState(), IdState::Idle);
}

}  // namespace tgx::test
