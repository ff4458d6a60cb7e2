// The port's opcode-message senders at the line's working width, and a serial device that goes away
// while the port holds it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "port_fixture.h"
#include "testsupport.h"

namespace tgx::test {
namespace {

std::string hexOf(const std::string& bytes) {
    std::string out;
    char buf[4];
    for (const char c : bytes) {
        std::snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", static_cast<unsigned char>(c));
        out += buf;
    }
    return out;
}

std::string bytesOf(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 3)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

class OpcodeSenderTest : public PortTest {
  protected:
    RecordingWindow w;
    void SetUp() override {
        PortTest::SetUp();
        port->RegisterForDecodedData(&w);
        ASSERT_TRUE(port->GetCommPortOpen());
    }
    std::string sent() {
        std::string all = allWrites();
        fake.writes.clear();
        return hexOf(all);
    }
};

TEST_F(OpcodeSenderTest, EachSenderFramesItsPayloadPlainOrToAStation) {
    const int16_t data[] = {1, 2, 3};
    port->SendOpcodeOnlyMessage(0x41, PortTxMode::BufferedNoHandshake, -1);
    EXPECT_EQ(sent(), "BA 03 41 00 BC") << "the opcode alone still carries a 0";
    port->SendOpcodeAndDataMessage(0x10, data, 2, PortTxMode::BufferedNoHandshake, -1);
    EXPECT_EQ(sent(), "BA 04 10 01 02 E9") << "only dataLen values";
    port->SendOpcodeAndIntegerMessage(0x10, 0x1234, PortTxMode::BufferedNoHandshake, -1);
    EXPECT_EQ(sent(), "BA 04 10 12 34 A6");
    port->SendOpcodeAndLongMessage(0x10, 4294967295.0, PortTxMode::BufferedNoHandshake, -1);
    EXPECT_EQ(sent(), "BA 06 10 FF FF FF FF EE");
    port->SendOpcodeAndByteMessage(0x10, 0x33, PortTxMode::BufferedNoHandshake, 258);
    EXPECT_EQ(sent(), "BA 07 10 01 02 FF FE 33 B6");
    port->SendOpcodeOnlyMessage(0x10, PortTxMode::BufferedNoHandshake, 258);
    EXPECT_EQ(sent(), "BA 06 10 01 02 FF FE EA");
    port->SendOpcodeOnlyMessage(0x10, PortTxMode::BufferedNoHandshake, 47802);
    EXPECT_EQ(sent(), "BA 06 10 DA BA DA BA FF FE 79");
    EXPECT_EQ(port->SendOpcodeAndDataMessage(0x10, data, -4, PortTxMode::BufferedNoHandshake, -1), 4)
        << "a negative length sends no data";
    EXPECT_EQ(sent(), "BA 02 10 EE");
}

TEST_F(OpcodeSenderTest, FramesFollowTheWorkingWidthAndLengthMode) {
    const int16_t data[] = {1, 2};
    port->SetExtendedLengthMode(true);
    EXPECT_TRUE(port->GetExtendedLengthMode());
    port->SendOpcodeAndDataMessage(0x10, data, 2, PortTxMode::BufferedNoHandshake, -1);
    EXPECT_EQ(sent(), "BA 00 04 10 01 02 E9");
    port->SetExtendedLengthMode(false);

    // An override of the line to 7 bits frames at 7 bits, with the characters compensated.
    port->OverrideSettings(9600, false, 7, 1, "e");
    EXPECT_EQ(port->GetCompensatedSyncChar(), 58);
    EXPECT_EQ(port->GetCompensatedEscChar(), 90);
    port->SendOpcodeOnlyMessage(0x41, PortTxMode::BufferedNoHandshake, -1);
    EXPECT_EQ(sent(), "3A 03 41 00 3C");
    port->RestoreSettings(false);
    EXPECT_EQ(port->GetCompensatedSyncChar(), 186);
    const int16_t payload[] = {0xBA};
    EXPECT_EQ(hexOf(port->MessSyncEsc(payload, 1)), "BA 02 DA BA 44");

    // What the senders frame, the port's own decoder reads back.
    fake.receive(bytesOf("BA 04 10 01 02 E9"));
    EXPECT_EQ(w.log, std::vector<std::string>{"Decoded:16/2"});
}

// ---- a device that goes away -------------------------------------------------------------------

TEST_F(PortTest, AVanishedDeviceIsReportedOnceAndTheNextOpenOpensItAfresh) {
    RecordingWindow w;
    port->RegisterForDmpData(&w);
    ASSERT_EQ(fake.openCount, 1);
    fake.hangUp();
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, 1000));
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text.rfind("Lost Com Port 1\r\n", 0), 0u) << boxes.shown()[0].text;
    EXPECT_FALSE(port->GetCommPortOpen());

    // What the window goes on doing (its resends, the baud search) adds no box.
    EXPECT_EQ(port->SendString("GETRev", PortTxMode::Dmp), 0);
    EXPECT_EQ(boxes.shown().size(), 1u);
    // A Send a person pressed is answered, once for the Send.
    {
        const classComm::UserSend asked(*port);
        EXPECT_EQ(port->SendString("GETRev", PortTxMode::Dmp), 0);
        EXPECT_EQ(port->SendString("GETRev", PortTxMode::Dmp), 0);
    }
    ASSERT_EQ(boxes.shown().size(), 2u) << shownTexts();
    EXPECT_EQ(boxes.shown()[1].text, "Com Port 1 Not Open!!");
    port->FindNextDmpBaud();
    port->OverrideSettings(19200, false, 8, 1, "n");
    ticks(40);
    EXPECT_EQ(boxes.shown().size(), 2u) << shownTexts();
    EXPECT_TRUE(fake.writes.empty());

    // The next registration (a Read) opens the device again, and the port works as before.
    RecordingWindow again;
    EXPECT_TRUE(port->RegisterForDmpData(&again));
    EXPECT_EQ(fake.openCount, 2);
    EXPECT_TRUE(port->GetCommPortOpen());
    EXPECT_EQ(port->SendString("GETRev", PortTxMode::Dmp), 6);
    EXPECT_EQ(allWrites(), "GETRev");

    // Lost again later: told again, once.
    fake.hangUp();
    ASSERT_TRUE(runEventsUntil([&] { return boxes.shown().size() == 3; }, 1000));
    port->SendString("x", PortTxMode::Dmp);
    EXPECT_EQ(boxes.shown().size(), 3u);
}

}  // namespace
}  // namespace tgx::test
