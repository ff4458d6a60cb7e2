/*
 * Pushes received bytes into a port and checks which windows are called, with what, and what the
 * port writes back. Most tests register recording windows, which opens the line, then feed a chunk
 * through the fake control and compare the log and the writes straight after, with no event loop.
 * DMP messages reach a window only as a slot number, and their text is read from the shared
 * receivedMessageStores(). The last test runs the same exchange over a pseudo-terminal, where
 * input arrives only while events are run.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "link/dmpframe.h"
#include "link/srecord.h"
#include "link/syncframe.h"
#include "port_fixture.h"
#include "ptylink.h"
#include "testsupport.h"

namespace tgx::test {
namespace {

class ReceiveTest : public PortTest {
  protected:
    RecordingWindow w;
    void receive(const std::string& bytes) { fake.receive(bytes); }
    std::string ack() const { return std::string(1, '\x06'); }
};

TEST_F(ReceiveTest, DmpReplyIsAcknowledgedBeforeTheWindowsAreCalled) {
    RecordingWindow second;
    port->RegisterForDmpData(&w);
    port->RegisterForDmpData(&second);
    // The check runs inside the callback, so it fails if the acknowledgement is written only after
    // the windows have been called. The same check after receive() shows that two windows still
    // cause a single ACK.
    w.onCall = [&](const std::string&) { EXPECT_EQ(allWrites(), ack()); };
    receive(MessDmp("Rev 1.0:Ok", 0, 's', 0));
    EXPECT_EQ(allWrites(), ack());
    EXPECT_EQ(w.log, std::vector<std::string>{"Dmp:0"});
    EXPECT_EQ(second.log, std::vector<std::string>{"Dmp:0"});
    // rfind with position 0 is a prefix test: the stored data may go on after the text.
    EXPECT_EQ(receivedMessageStores().dmpMessages[0].data.rfind("Rev 1.0:Ok", 0), 0u);
    EXPECT_EQ(port->GetRxBytes(), MessDmp("Rev 1.0:Ok", 0, 's', 0).size());
}

TEST_F(ReceiveTest, AcknowledgementRules) {
    port->RegisterForDmpData(&w);
    struct Case {
        std::string bytes;
        bool acked;
    };
    // The cases run in this order on one port, and each takes the next message slot, so adding or
    // removing one moves the slot number expected at the end of the test.
    const Case cases[] = {{MessDmp("x", 0, 'q', 0), true}, {MessDmp("x", 0, 't', 0), true},
                          {MessDmp("x", 0, 'g', 0), true}, {MessDmp("x", 0, 'r', 0), false},
                          {std::string(1, kEnq), true},    {std::string(1, kAck), false},
                          {std::string(1, kNak), false}};
    for (const Case& c : cases) {
        fake.writes.clear();
        receive(c.bytes);
        // On failure this prints the byte at index 3 of a frame, or the only byte of a lone
        // control character, where index 3 would be out of range.
        EXPECT_EQ(allWrites(), c.acked ? ack() : "") << static_cast<int>(c.bytes[c.bytes.size() > 1 ? 3 : 0]);
    }
    // Acknowledged or not, each case is still handed to the window.
    EXPECT_EQ(w.log.size(), std::size(cases));

    fake.writes.clear();
    port->OverrideHandshaking(PortTxMode::BufferedNoHandshake, true,
                              115);  // simulated DMP: the chunk is the message, no ACK
    receive("250 OK\r\n");
    EXPECT_TRUE(fake.writes.empty());
    // The seven cases above took slots 0 to 6, so this chunk lands in slot 7.
    ASSERT_EQ(w.log.back(), "Dmp:7");
    EXPECT_EQ(receivedMessageStores().dmpMessages[7].data, "250 OK\r\n");
}

TEST_F(ReceiveTest, SecondaryPortUsesTheUpperSlotsAndHandsOnEveryMessagePast32) {
    platform::FakeSerialPort fake2;
    classComm secondary;
    secondary.InitCommCtrl(&fake2, 1, 2, nullptr);
    secondary.RegisterForDmpData(&w);
    // Each NAK is a message of its own. The 40 of them fill slots 32 to 63 and then wrap: the 33rd
    // goes to slot 32 and the 40th to 32 + 7 = 39.
    fake2.receive(std::string(40, kNak));
    ASSERT_EQ(w.log.size(), 40u);
    EXPECT_EQ(w.log.front(), "Dmp:32");
    EXPECT_EQ(w.log[31], "Dmp:63");
    EXPECT_EQ(w.log[32], "Dmp:32") << "the 33rd reuses the first slot";
    EXPECT_EQ(w.log.back(), "Dmp:39");
}

// A decoder stops after 32 messages in one pass; the rest of the chunk waits for the next pass
// rather than being dropped, so a reply behind a burst of acknowledgements still arrives.
TEST_F(ReceiveTest, AReplyBehindFortyAcknowledgementsInOneReadArrives) {
    RecordingWindow lines, sync;
    port->RegisterForDmpData(&w);
    port->RegisterForRxCrLf(&lines);
    port->RegisterForDecodedData(&sync);
    std::vector<std::string> replies;
    // The text is copied inside the callback because 41 messages share 32 slots, and a slot may be
    // reused before receive() returns. Adding 4 skips "Dmp:" to reach the number.
    w.onCall = [&](const std::string& what) {
        const auto& m = receivedMessageStores().dmpMessages[std::atoi(what.c_str() + 4)];
        if (m.opCode == 's') replies.push_back(m.data);
    };
    const SyncEscSettings settings;
    const int16_t payload[] = {7, 1};
    std::string frames;
    for (int i = 0; i < 40; ++i) frames += MessSyncEsc(payload, settings);
    std::string manyLines;
    for (int i = 0; i < 40; ++i) manyLines += "L\r\n";
    // Everything goes in as one chunk, so the DMP, sync and line decoders each have more than 32
    // messages to find in the same bytes.
    receive(std::string(40, kAck) + MessDmp("Rev 3.12:Ok", 0, 's', 0) + frames + manyLines + "last\r\n");
    EXPECT_EQ(w.log.size(), 41u);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].rfind("Rev 3.12:Ok", 0), 0u);
    EXPECT_EQ(sync.log.size(), 40u);
    // Counts exact matches rather than the log's size, so other lines made from the bytes in front
    // do not matter.
    EXPECT_EQ(std::count(lines.log.begin(), lines.log.end(), "Line:L\r\n"), 40);
    ASSERT_FALSE(lines.log.empty());
    EXPECT_EQ(lines.log.back(), "Line:last\r\n");
}

TEST_F(ReceiveTest, EachFramingReachesItsOwnWindows) {
    RecordingWindow sync, rs485, lines, srec, raw;
    port->RegisterForDecodedData(&sync);
    port->RegisterForDecodedDataRS485(&rs485);
    port->RegisterForRxCrLf(&lines);
    port->RegisterForSRecord(&srec);
    port->RegisterForRawData(&raw);
    const SyncEscSettings settings;
    // The first value is the op and the other three are data, hence "Decoded:7/3" below.
    const int16_t payload[] = {7, 1, 2, 3};
    receive(MessSyncEsc(payload, settings));
    const int16_t data[] = {1, 2};
    receive(MessSRecord(0x1000, data).line() + "\r\nOK\r\nREADY\r\n");

    EXPECT_EQ(sync.log, std::vector<std::string>{"Decoded:7/3"});
    // The S-record is also a line of text, so it reaches the line window as well as the S-record
    // window.
    EXPECT_EQ(lines.log, (std::vector<std::string>{"Line:" + MessSRecord(0x1000, data).line() + "\r\n",
                                                   "Line:OK\r\n", "Line:READY\r\n"}));
    EXPECT_EQ(srec.log, std::vector<std::string>{"SRec:0"});
    // One call for each chunk received, however many messages the chunk holds.
    EXPECT_EQ(raw.log.size(), 2u);
    EXPECT_TRUE(fake.writes.empty());
}

TEST_F(ReceiveTest, Rs485MessagesOnlyFromOthersToThisStation) {
    port->RegisterForDecodedDataRS485(&w);
    struct Case {
        int32_t dst, src;
        bool delivered;
    };
    const SyncEscSettings settings;
    // Messages to 65534, this station, and to 65535 are delivered. One to 65533 is not, nor is one
    // whose source is this station itself.
    for (const Case& c :
         {Case{65534, 12, true}, Case{65535, 12, true}, Case{65533, 12, false}, Case{65534, 65534, false}}) {
        w.log.clear();
        // After the op come destination and source, each as a high and a low byte, then the data:
        // 65534 becomes 255, 254 and 12 becomes 0, 12.
        const int16_t payload[] = {9,
                                   static_cast<int16_t>(c.dst >> 8),
                                   static_cast<int16_t>(c.dst & 255),
                                   static_cast<int16_t>(c.src >> 8),
                                   static_cast<int16_t>(c.src & 255),
                                   42};
        receive(MessSyncEsc(payload, settings));
        EXPECT_EQ(w.log.size(), c.delivered ? 1u : 0u) << c.dst << "<" << c.src;
        if (c.delivered) {
            EXPECT_EQ(w.log[0], "RS485:9<" + std::to_string(c.src));
        }
    }
}

TEST_F(ReceiveTest, RawWindowThatEditsTheTextChangesWhatFollowsSee) {
    struct Editor : RecordingWindow {
        void RxRawData(std::string& s) override { s = std::string(1, kEnq); }
    } edit;
    // The order of registration matters: the editor must come before w for w to see the replaced
    // text. The DMP decoder runs on the edited text too, so "zz" turned into an ENQ gives "Dmp:0".
    port->RegisterForRawData(&edit);
    port->RegisterForRawData(&w);
    port->RegisterForDmpData(&w);
    receive("zz");
    EXPECT_EQ(w.log, (std::vector<std::string>{"Raw:\x05", "Dmp:0"}));
}

TEST_F(ReceiveTest, LineEventsBreaksAndErrors) {
    port->RegisterForRxBreak(&w);
    port->RegisterForDsrChange(&w);
    port->RegisterForCtsChange(&w);
    fake.dsrLine = false;
    // The tick finds the changed DSR by itself; the poll and the second tick then find nothing
    // new, so one change gives one call.
    ticks(1);
    fake.poll();  // the control's own event after the tick saw it: no second call
    ticks(1);
    fake.raiseEvent(platform::CommEvent::Break);
    fake.raiseEvent(platform::CommEvent::FramingError);
    fake.raiseEvent(platform::CommEvent::ParityError);
    EXPECT_EQ(w.log, (std::vector<std::string>{"DSR=0", "Break"}));
    // Framing and parity errors both add to this count, and neither calls a window.
    EXPECT_EQ(port->GetFramingErrors(), 2);
    EXPECT_FALSE(port->GetDSR());

    // Removing the last window closes the port.
    port->DeRegisterForAll(&w);
    fake.raiseEvent(platform::CommEvent::Break);  // closed: ignored
    EXPECT_EQ(w.log.size(), 2u);
}

// A pseudo-terminal pair as the cable: the real terminal layer carries a DMP exchange.
TEST(PortOnPty, DmpExchangeEndToEnd) {
    ScriptedMessageBoxes boxes;
    PtyPair pty;
    ASSERT_TRUE(pty.isOpen());
    const int master = pty.master();
    platform::TermiosSerialPort tty;
    // Must come before the registration below, which opens the device.
    tty.setDeviceOverride(pty.slave());
    {
        classComm port;
        port.InitCommCtrl(&tty, 0, 1, nullptr);
        // Set before the line is opened, since the settings are taken from it at that point.
        port.baudRate = 38400;
        RecordingWindow w;
        ASSERT_TRUE(port.RegisterForDmpData(&w));
        EXPECT_EQ(tty.settings().text(), "38400,n,8,1");
        EXPECT_TRUE(port.GetCTS() && port.GetDSR() && port.GetDCD());

        const std::string request = MessDmp("GETRev", 0, 's', 0);
        EXPECT_EQ(port.SendString(request, PortTxMode::Dmp), static_cast<int>(request.size()));
        EXPECT_EQ(pty.read(request.size()), request);

        const std::string reply = MessDmp("Rev 3.12:Ok", 0, 's', 0);
        ASSERT_EQ(::write(master, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
        // The real control delivers input through the event loop, so the log stays empty until
        // events run.
        ASSERT_TRUE(runEventsUntil([&] { return !w.log.empty(); }));
        EXPECT_EQ(
            receivedMessageStores().dmpMessages[std::atoi(w.log[0].c_str() + 4)].data.rfind("Rev 3.12:Ok", 0),
            0u);
        EXPECT_EQ(pty.read(1), "\x06");
        port.DeRegisterForAll(&w);
        EXPECT_FALSE(tty.isOpen());
    }
    // Checked after the inner block, so a box shown while the port is being destroyed would count
    // too.
    EXPECT_TRUE(boxes.shown().empty());
}

}  // namespace
}  // namespace tgx::test
