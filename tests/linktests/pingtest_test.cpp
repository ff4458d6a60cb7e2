// The ping test: patterns, the echo request and its checksum, reply matching, statistics, pacing,
// the report line, and the window on a fake ICMP control and on the real one to 127.0.0.1.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollBar>

#include "controls/numfield/spinval.h"
#include "linktests/formpingtest.h"
#include "linktests/pingtest_logic.h"
#include "platform/clock.h"
#include "shell/shell_fixture.h"

namespace tgx::test {

namespace {

// The values go in as int and are converted one by one by the vector's range constructor, so byte
// values such as 0xF2 can be listed without casts.
std::vector<int16_t> values(std::initializer_list<int> v) {
    return {v.begin(), v.end()};
}

// An echo reply after an IPv4 header of `headerWords` 32-bit words.
std::string EchoReply(uint16_t id, uint16_t seq, int headerWords = 5, int type = 0) {
    // The zeroed header is 20 bytes for the default five words and 60 for fifteen, the largest
    // count the four-bit length field can hold.
    std::string d(static_cast<size_t>(headerWords * 4), '\0');
    // Version 4 goes in the high half of the byte and the header length in words in the low half:
    // five words give 0x45.
    d[0] = static_cast<char>(0x40 | headerWords);
    d += static_cast<char>(type);
    d += '\0';
    // The checksum stays zero, so the tests that expect this reply to match also expect the
    // matcher not to verify it.
    d += std::string(2, '\0');
    // Identifier and sequence number go high byte first, as they do on the wire.
    d += static_cast<char>(id >> 8);
    d += static_cast<char>(id & 0xFF);
    d += static_cast<char>(seq >> 8);
    d += static_cast<char>(seq & 0xFF);
    // With the default header the datagram is 20 + 8 + 16 = 44 bytes; the truncation cases below
    // cut it from there.
    d += std::string(16, 'x');
    return d;
}

}  // namespace

// Worked through for the first vector: the words 0001, F203, F4F5 and F6F7 add up to 2DDF0, the
// carry folds back to DDF2, and its complement is 220D. Each vector element holds one byte, not
// one word.
TEST(PingPacket, ChecksumAgainstKnownVectors) {
    // RFC 1071's example.
    EXPECT_EQ(IcmpChecksum(values({0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7}), 8), 0x220D);
    // An odd last byte is the high byte of its word.
    EXPECT_EQ(IcmpChecksum(values({0x01}), 1), 0xFEFF);
    // Only the length given counts.
    EXPECT_EQ(IcmpChecksum(values({0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7, 0x12}), 8), 0x220D);
}

TEST(PingPacket, EchoRequestLayout) {
    std::vector<int16_t> data;
    for (char c : std::string("abcdefghijklmnopqrstuvwabcdefghi")) data.push_back(c);
    const std::vector<int16_t> r = BuildEchoRequest(1, 1, data);
    ASSERT_EQ(r.size(), 40u);
    // Type 8, code 0, the checksum 4D5A, then identifier 1 and sequence number 1, high byte first.
    // The checksum is computed over the header with the 32 data bytes.
    EXPECT_EQ((std::vector<int16_t>(r.begin(), r.begin() + 8)), values({8, 0, 0x4D, 0x5A, 0, 1, 0, 1}));
    EXPECT_EQ(IcmpChecksum(r, 40), 0);  // a request with its checksum sums to zero
    // Both numbers are above the signed 16-bit range, so this catches sign extension when they are
    // split into bytes: 0xCD has to come out as 205, not as a negative element.
    const std::vector<int16_t> big = BuildEchoRequest(0xABCD, 65535, std::vector<int16_t>(16384, 255));
    EXPECT_EQ(big.size(), 8u + 16384u);
    EXPECT_EQ((std::vector<int16_t>(big.begin() + 4, big.begin() + 8)), values({0xAB, 0xCD, 0xFF, 0xFF}));
}

TEST(PingPacket, ReplyMatchingReadsTheHeaderLength) {
    EXPECT_TRUE(IsEchoReplyTo(EchoReply(7, 9), 7, 9));
    EXPECT_FALSE(IsEchoReplyTo(EchoReply(7, 8), 7, 9));
    EXPECT_FALSE(IsEchoReplyTo(EchoReply(6, 9), 7, 9));
    EXPECT_FALSE(IsEchoReplyTo(EchoReply(7, 9, 5, 8), 7, 9));  // a request, not a reply
    // These 28 bytes hold the whole IP header and the whole ICMP header with matching numbers, yet
    // the reply is refused because no data follows them.
    EXPECT_FALSE(IsEchoReplyTo(EchoReply(7, 9).substr(0, 28), 7, 9));
    // A header with options moves the message.
    EXPECT_TRUE(IsEchoReplyTo(EchoReply(7, 9, 6), 7, 9));
    // Sixty header bytes leave just type and code in the 62, with the identifier starting at
    // offset 64. A length check that assumed a 20-byte header would let this through and read past
    // the end.
    EXPECT_FALSE(IsEchoReplyTo(EchoReply(7, 9, 15).substr(0, 62), 7, 9));
}

TEST(PingPacket, PatternsAndPacketLimits) {
    // Types outside 0 to 3, here 7 and -1, fall back to the 16-byte size of the first pattern.
    const std::pair<int, int> sizes[] = {{0, 16}, {1, 16}, {2, 52}, {3, 48}, {7, 16}, {-1, 16}};
    for (auto [type, size] : sizes) EXPECT_EQ(PingPacketSize(type), size) << type;
    EXPECT_EQ(PingMaxPackets(0), 1024);
    // The limit is the number of whole packets that fit in 16384 data bytes: 16384 / 52 gives 315
    // and 16384 / 48 gives 341, the remainder dropped.
    EXPECT_EQ(PingMaxPackets(2), 315);
    EXPECT_EQ(PingMaxPackets(3), 341);
    EXPECT_EQ(PingDataType(4), 0);
    std::vector<int16_t> p;
    FillDataPattern(p, 0);
    ASSERT_EQ(p.size(), 16384u);
    // Pattern 0 climbs in steps of 17 and repeats after 16 bytes: index 14 is 238, index 15 is
    // 255, index 16 starts again at 0.
    EXPECT_EQ((std::vector<int16_t>(p.begin() + 14, p.begin() + 18)), values({238, 255, 0, 17}));
    FillDataPattern(p, 2);
    EXPECT_EQ(p[0], 'A');
    EXPECT_EQ(p[26], 'a');
    // Upper case then lower case makes a cycle of 52, which is also this type's packet size, so
    // successive packets carry the same bytes.
    EXPECT_EQ(p[52], 'A');
    FillDataPattern(p, 3);
    EXPECT_EQ((std::vector<int16_t>(p.begin(), p.begin() + 6)), values({'0', '0', ' ', '1', '1', ' '}));
    // Each hex digit takes three places, itself twice and a space, so F starts at 15 * 3 = 45 and
    // the cycle restarts at 48.
    EXPECT_EQ(p[45], 'F');
    EXPECT_EQ(p[48], '0');
}

TEST(PingReport, StatisticsDisplayAndLine) {
    PingStats s;
    // With no reply timed yet, the display shows zero rather than whatever the minimum starts
    // from.
    EXPECT_EQ(FormatPingDisplay(s).minTime, "0.00");
    s.blocksSent = 40;
    for (double t : {0.002, 0.004, 0.003}) AddReplyTime(s, t);
    // Set after the times were added, so the quality comes from 39 of 40 blocks, 97.5 %, and not
    // from the three times. The times themselves are in seconds and shown in milliseconds.
    s.blocksReceived = 39;
    const PingDisplay d = FormatPingDisplay(s);
    EXPECT_EQ(d.minTime, "2.00");
    EXPECT_EQ(d.maxTime, "4.00");
    EXPECT_EQ(d.quality, "97.500 %");
    EXPECT_EQ(PingReportHeader().size(), 132u);
    const std::string line =
        FormatPingReportLine("a-host-name-of-25-chars.x", "16", d, "10:11:12  03/04/2026");
    EXPECT_EQ(line.size(), 132u);
    // The 25-character name is cut to its 18-character column, so the columns after it keep their
    // places.
    EXPECT_EQ(line.substr(0, 18), "a-host-name-of-25-");
    EXPECT_EQ(line.substr(18, 13), std::string(11, ' ') + "16");
    // The number is right-aligned in 13 places and the percent sign of the display text is left
    // out.
    EXPECT_EQ(line.substr(96, 13), std::string(7, ' ') + "97.500");
    EXPECT_EQ(line.substr(109), "   10:11:12  03/04/2026");
}

// ---- the logic on a fake host

class FakePingHost : public PingHost {
  public:
    bool active = true, isLoaded = true;
    // A value of -1 means the timer is stopped; otherwise it is the interval last asked for. These
    // timers do not run out by themselves: a test calls onResponseTimer or onTxTimer.
    int responseMs = -1, txMs = -1;
    PingStats shown;
    bool controls = true;
    std::string host = "10.0.0.9", peer;
    std::vector<std::vector<int16_t>> sent;
    std::function<void()> onSend;
    int refuseFrom = -1;  // the send of this index and those after it do not go out
    int attempts = 0;

    bool timeRuns() const override { return active; }
    bool loaded() const override { return isLoaded; }
    void startResponseTimer(int ms) override { responseMs = ms; }
    void stopResponseTimer() override { responseMs = -1; }
    void startTxTimer(int ms) override { txMs = ms; }
    void stopTxTimer() override { txMs = -1; }
    void showStats(const PingStats& s, bool) override { shown = s; }
    void enableControls(bool enable) override { controls = enable; }
    void setCaption(const std::string&, const std::string&) override {}
    std::string remoteText() const override { return host; }
    void setIcmpHostName(const std::string& name) override { host = name; }
    std::string icmpHostName() const override { return host; }
    std::string icmpHostAddr() const override { return host; }
    std::string icmpPeerAddr() const override { return peer; }
    std::string icmpLocalAddr() const override { return "10.0.0.1"; }
    bool sendIcmp(const std::vector<int16_t>& r) override {
        // Attempts are counted before a refusal, while sent holds just the requests that went out,
        // so the two differ by the refused sends.
        ++attempts;
        // The hook runs while the logic is still inside its send, which lets a test play an error
        // or a timer that arrives before the send has returned.
        if (onSend) onSend();
        // A refused request is not added to sent, so the size stays at refuseFrom and later sends
        // are refused as well.
        if (refuseFrom >= 0 && static_cast<int>(sent.size()) >= refuseFrom) return false;
        sent.push_back(r);
        return true;
    }
};

class PingLogicTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The logic reads its time from this variable, so reply times are exact and no test has to
        // wait.
        platform::SetMonotonicSource([this] { return now; });
    }
    // The source captures the fixture, so it has to be taken out before the fixture is destroyed.
    void TearDown() override { platform::SetMonotonicSource({}); }
    // Moves the clock on, then answers the block sent last. The logic may send its next block
    // within this call, so a following reply() answers that one.
    void reply(double after, const std::string& from = "10.0.0.9") {
        now += after;
        logic.ProcessIcmpReply(EchoReply(kIcmpIdentifier, logic.sequenceNumber), from);
    }
    double now = 50.0;
    // Declared before the logic, which is built on a reference to it and so must be destroyed
    // first.
    FakePingHost host;
    PingTestLogic logic{host};
};

TEST_F(PingLogicTest, RepliesCountWithTimesFromTheMonotonicClockAndTheCountEndsTheTest) {
    logic.blocksField = 3;
    logic.StartPingTest();
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.responseMs, 6000);
    EXPECT_FALSE(host.controls);
    // Each of the first two replies makes the logic send the next block at once; the third reaches
    // the count of 3 and ends the test.
    reply(0.0004);
    reply(0.0012);
    reply(0.0008);
    ASSERT_EQ(host.sent.size(), 3u);
    EXPECT_EQ(logic.testState, PingState::Idle);
    EXPECT_TRUE(host.controls);
    EXPECT_EQ(logic.stats.blocksReceived, 3);
    EXPECT_NEAR(logic.stats.minTime, 0.0004, 1e-9);
    EXPECT_NEAR(logic.stats.maxTime, 0.0012, 1e-9);
    EXPECT_EQ(FormatPingDisplay(logic.stats).avgTime, "0.80");
    // Sequence numbers go on across tests: 1, 2, 3, then 4.
    EXPECT_EQ(host.sent[2][7], 3);
    logic.StartPingTest();
    // Element 7 of a request is the low byte of its sequence number.
    EXPECT_EQ(host.sent.back()[7], 4);
}

TEST_F(PingLogicTest, RepliesFromElsewhereLateOrOfAnotherKindDoNotCount) {
    logic.StartPingTest();
    // The right numbers from the wrong address; the two replies after it have the right address
    // but the previous sequence number, then a foreign identifier.
    reply(0.001, "10.0.0.8");
    now += 0.001;
    logic.ProcessIcmpReply(EchoReply(kIcmpIdentifier, static_cast<uint16_t>(logic.sequenceNumber - 1)),
                           "10.0.0.9");
    logic.ProcessIcmpReply(EchoReply(kIcmpIdentifier + 1, logic.sequenceNumber), "10.0.0.9");
    EXPECT_EQ(logic.stats.blocksReceived, 0);
    EXPECT_EQ(host.sent.size(), 1u);
    // The response time-out gives the block up and sends the next.
    logic.onResponseTimer();
    EXPECT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(logic.stats.blocksSent, 2);
}

TEST_F(PingLogicTest, DelayPacesBlocksAndStopWaitsForTheOutstandingReply) {
    logic.blockDelayMs = 1000;
    logic.StartPingTest();
    EXPECT_EQ(host.txMs, 1000);
    reply(0.02);  // early: the next waits for the transmit timer
    EXPECT_EQ(host.sent.size(), 1u);
    logic.onTxTimer();
    EXPECT_EQ(host.sent.size(), 2u);
    // The transmit timer is not fired here, so this send has to come from the 1.5 s that passed
    // since the last block, more than the 1000 ms delay.
    reply(1.5);  // late: the next goes at once
    EXPECT_EQ(host.sent.size(), 3u);
    logic.StopPingTest(false);
    EXPECT_TRUE(host.controls);
    // The controls are released at once, but the state stays Stopping until the outstanding reply
    // arrives; that reply ends the test without another send.
    EXPECT_EQ(logic.testState, PingState::Stopping);
    reply(0.01);
    EXPECT_EQ(logic.testState, PingState::Idle);
    EXPECT_EQ(host.sent.size(), 3u);
}

TEST_F(PingLogicTest, InactiveWindowHoldsTheBlockAndSequenceWraps) {
    logic.sequenceNumber = 65534;
    logic.StartPingTest();
    // The number is advanced before the send, so the first block carries 65535 and the next one
    // wraps to 0.
    EXPECT_EQ(logic.sequenceNumber, 65535);
    host.active = false;
    logic.onResponseTimer();  // not in front: nothing happens
    EXPECT_EQ(host.sent.size(), 1u);
    host.active = true;
    logic.onResponseTimer();
    EXPECT_EQ(logic.sequenceNumber, 0);
    host.active = false;
    reply(0.001);  // replies still count
    EXPECT_EQ(logic.stats.blocksReceived, 1);
    // The reply is counted but the next block is held as due, with the response timer set to 250
    // ms instead of the usual 6000.
    EXPECT_EQ(logic.testState, PingState::SendDue);
    EXPECT_EQ(host.responseMs, 250);
    EXPECT_EQ(host.sent.size(), 2u);
}

TEST_F(PingLogicTest, SocketErrorEndsTheTestAtOnce) {
    // The error arrives inside sendIcmp, which then still returns true. The logic must notice that
    // the test has ended meanwhile and not count the block.
    host.onSend = [this] { logic.IcmpLastError(); };
    logic.StartPingTest();
    EXPECT_EQ(logic.testState, PingState::Idle);
    EXPECT_EQ(logic.stats.blocksSent, 0);
    EXPECT_TRUE(host.controls);
}

// A block that did not go out is not counted: the test ends there, its timers stopped, the results
// those of the blocks that went; a start asked meanwhile does not run it again, nor does a timer
// that runs out while the box about the failed send is open.
TEST_F(PingLogicTest, ABlockThatDidNotGoOutIsNotCountedAndEndsTheTest) {
    // The index of the first refused send is also the number of blocks that went out before it, so
    // it serves as the expected count below.
    for (int refuseFrom : {0, 1}) {
        SCOPED_TRACE(refuseFrom);
        // Assigning a new value resets the fake in place, so the logic's reference to it stays
        // valid. The logic itself is carried over from the first pass.
        host = FakePingHost{};
        host.refuseFrom = refuseFrom;
        host.onSend = [this] {
            // Plays a response timer running out during the send, if one is still running. Were it
            // to trigger another send, the attempts counted below would exceed refuseFrom + 1.
            if (host.responseMs >= 0) logic.onResponseTimer();
        };
        logic.StartPingTest();
        if (refuseFrom == 1) {
            // Stands for a Start asked while the test runs; the failure has to drop it, or the
            // test would begin again by itself.
            logic.startPending = true;
            reply(0.001);
        }
        EXPECT_EQ(logic.testState, PingState::Idle);
        EXPECT_EQ(logic.stats.blocksSent, refuseFrom);
        EXPECT_EQ(logic.stats.blocksReceived, refuseFrom);
        EXPECT_EQ(host.shown.blocksSent, refuseFrom);
        EXPECT_EQ(host.responseMs, -1);
        EXPECT_EQ(host.txMs, -1);
        EXPECT_TRUE(host.controls);
        EXPECT_FALSE(logic.startPending);
        EXPECT_EQ(host.sent.size(), static_cast<size_t>(refuseFrom));
        EXPECT_EQ(host.attempts, refuseFrom + 1);
    }
}

// ---- the window through the main window

class PingWindowTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The channel chosen here decides which host the tests talk to. With the real socket
        // fakeIcmp stays null, so tests on it must not touch that pointer.
        start("", [this](PortControls& c, const std::string&) {
            if (realIcmp)
                c.icmpPrimary = std::make_unique<platform::NetSocket>();
            else
                c.icmpPrimary = Tracked(fakeIcmp);
        });
        main->show();
    }
    void TearDown() override {
        // The main window goes before the ports its windows use, and both before the base fixture
        // is taken down.
        main.reset();
        ReleaseCommPorts();
        ShellTest::TearDown();
    }
    // The entry exists while its window is closed, so a test can change the stored settings before
    // opening it.
    PingWindow* entry() { return dynamic_cast<PingWindow*>(main->windows().get(WindowId::formPingTest)); }
    formPingTest* open() {
        main->action("menuUtilsPingTest")->trigger();
        return entry() ? entry()->window() : nullptr;
    }
    static std::string text(QLabel* l) { return l->text().toStdString(); }

    bool realIcmp = false;
    platform::FakeSocket* fakeIcmp = nullptr;
};

TEST_F(PingWindowTest, EchoesThroughTheIcmpChannelAndTheReport) {
    ASSERT_TRUE(main->action("menuUtilsPingTest")->isEnabled());
    formPingTest* w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(fakeIcmp, nullptr);
    fakeIcmp->writes.clear();
    w->textRemoteAddr->setText("127.0.0.1");
    w->textNbrOfBlocks->setNumVal(4);
    int answered = 0;
    // The host answers every request but the second.
    auto answer = [this, &answered] {
        // Does nothing when the newest request has been dealt with already, so calling it again
        // cannot answer a request twice.
        if (fakeIcmp->writes.empty() || static_cast<int>(fakeIcmp->writes.size()) == answered) return;
        const std::string& r = fakeIcmp->writes.back();
        // Counts requests dealt with, including the second, which is deliberately left without a
        // reply.
        ++answered;
        if (answered == 2) return;
        const uint16_t id =
            static_cast<uint16_t>(static_cast<uint8_t>(r[4]) << 8 | static_cast<uint8_t>(r[5]));
        const uint16_t seq =
            static_cast<uint16_t>(static_cast<uint8_t>(r[6]) << 8 | static_cast<uint8_t>(r[7]));
        fakeIcmp->playData(EchoReply(id, seq), "127.0.0.1");
    };
    w->buttonStart->click();
    // The bound of 8 passes makes a stalled test fail on the state check below instead of looping
    // forever.
    for (int i = 0; i < 8 && w->logic.testState != PingState::Idle; ++i) {
        answer();
        // Gives up the unanswered second block by hand rather than waiting for the real time-out,
        // and so lets the third go out.
        if (answered == 2 && w->logic.testState == PingState::ReplyAwaited) w->logic.onResponseTimer();
    }
    EXPECT_EQ(w->logic.testState, PingState::Idle);
    EXPECT_EQ(text(w->labelBlocksTxed), "4");
    EXPECT_EQ(text(w->labelBlocksRxed), "3");
    EXPECT_EQ(text(w->labelPingQuality), "75.000 %");
    ASSERT_EQ(fakeIcmp->writes.size(), 4u);
    EXPECT_EQ(fakeIcmp->writes[0].size(), 8u + 16u);
    EXPECT_EQ(static_cast<uint8_t>(fakeIcmp->writes[0][0]), 8);

    const std::string file = dir.path("ping.txt");
    // Answers are queued before the click, since the dialog and the box open while the click is
    // being handled.
    dialogs.queueAnswer(file);
    w->buttonSave->click();
    dialogs.queueAnswer(file);
    // Answering No for the existing file appends: the header and first line are kept and a second
    // line follows, three lines of 132 characters plus a two-character line end.
    boxes.queueAnswer(MsgResult::No);
    w->buttonSave->click();
    const std::string content = readFile(file);
    ASSERT_EQ(content.size(), 3u * 134u);
    EXPECT_EQ(content.substr(0, 132), PingReportHeader());
    EXPECT_EQ(content.substr(134 + 96, 13), std::string(7, ' ') + "75.000");
}

// A block the ICMP channel cannot send (ping sockets refused, so the channel never opened; or a
// request the socket refuses) is not counted: each Start says why in a box, and the test ends.
TEST_F(PingWindowTest, ABlockThatCannotGoOutIsToldAndNotCounted) {
    struct Case {
        bool openRefused;
        const char* told;
    };
    for (const Case c :
         {Case{true, "Could Not Send Data to the Remote Host!\r\nSocket not open"},
          Case{false, "Could Not Send Data to the Remote Host!\r\nwrite failed in the fake"}}) {
        SCOPED_TRACE(c.told);
        // Set before the window opens, because the refusal has to meet the opening of the channel;
        // the other case opens it and fails the write instead.
        fakeIcmp->openResult = c.openRefused ? platform::kSocketErrorAccess : 0;
        fakeIcmp->failWrites = !c.openRefused;
        formPingTest* w = open();
        ASSERT_NE(w, nullptr);
        w->textRemoteAddr->setText("127.0.0.1");
        // The second pass shows that a failed Start leaves the window ready for another one, which
        // is told in a box of its own.
        for (int start = 0; start < 2; ++start) {
            boxes.clear();
            fakeIcmp->writes.clear();
            w->buttonStart->click();
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].text, c.told);
            EXPECT_EQ(w->logic.testState, PingState::Idle);
            EXPECT_EQ(text(w->labelBlocksTxed), "0");
            EXPECT_TRUE(w->buttonStart->isEnabled());
            EXPECT_FALSE(w->timerResponse->isActive());
            EXPECT_TRUE(fakeIcmp->writes.empty());
        }
        // Closing the window lets the next case open it afresh under its own socket result.
        w->buttonClose->click();
        ASSERT_FALSE(entry()->loaded());
    }
}

TEST_F(PingWindowTest, InvalidStoredDataTypeFallsBackToTheFirstPattern) {
    entry()->settings().dataType = 9;
    entry()->settings().packets = 2000;
    formPingTest* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->comboArrayType->currentIndex(), 0);
    EXPECT_EQ(text(w->labelPacketSize), "16");
    // The stored 2000 packets are held to the 1024 that fit at 16 bytes each, giving 16384.
    // Pattern 2 then allows 315 packets of 52, which is 16380.
    EXPECT_EQ(text(w->labelBlockSize), "16384");
    w->comboArrayType->setCurrentIndex(2);
    EXPECT_EQ(text(w->labelNumPackets), "315");
    EXPECT_EQ(text(w->labelBlockSize), "16380");
    w->scrollBlockDelay->setValue(3);
    // One step of the scroll bar is 125 ms, so 3 steps show as 0.375 S.
    EXPECT_EQ(text(w->labelBlockDelay), "0.375 S");
    // Closing is what writes the window's choices back to the stored settings checked next.
    w->buttonClose->click();
    EXPECT_EQ(entry()->settings().dataType, 2);
    EXPECT_EQ(entry()->settings().blockDelay, 3);
}

class RealPingTest : public PingWindowTest {
  protected:
    void SetUp() override {
        // Must be set before the base SetUp, which starts the shell and with it the code that
        // chooses the channel.
        realIcmp = true;
        PingWindowTest::SetUp();
    }
};

// The caption names the host of the Remote box and the local address the system sends from to it.
TEST_F(RealPingTest, CaptionShowsTheAddressesInUse) {
    formPingTest* w = open();
    ASSERT_NE(w, nullptr);
    if (!portPrimary().GetIcmpOpened()) GTEST_SKIP() << "ICMP sockets are refused here";
    // The first opening just finds out whether the system allows ICMP sockets. The window is then
    // closed so that the second opening takes up the stored address.
    entry()->unload();
    entry()->settings().remoteAddress = "127.0.0.1";
    w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->textRemoteAddr->text(), "127.0.0.1");
    EXPECT_EQ(w->windowTitle(), "Ping : 127.0.0.1 -> 127.0.0.1");
}

TEST_F(RealPingTest, EchoesFromLoopback) {
    formPingTest* w = open();
    ASSERT_NE(w, nullptr);
    if (!portPrimary().GetIcmpOpened()) GTEST_SKIP() << "ICMP sockets are refused here";
    w->textRemoteAddr->setText("127.0.0.1");
    w->textNbrOfBlocks->setNumVal(3);
    w->buttonStart->click();
    // A box right after Start means the request could not go out on this system, so the test is
    // skipped with the reason shown.
    if (!boxes.shown().empty()) GTEST_SKIP() << boxes.shown()[0].text;
    // Replies from the real socket arrive through the event loop, so it has to run until the third
    // reply ends the test, for at most 10 seconds.
    ASSERT_TRUE(runEventsUntil([w] { return w->logic.testState == PingState::Idle; }, 10000));
    EXPECT_EQ(text(w->labelBlocksTxed), "3");
    EXPECT_EQ(text(w->labelBlocksRxed), "3");
    EXPECT_EQ(text(w->labelPingQuality), "100.000 %");
}

}  // namespace tgx::test
