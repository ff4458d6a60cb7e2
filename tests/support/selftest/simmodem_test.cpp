// The simulated modem on its own, seen from the wire: what it sends for a request in each of its
// reply forms, the unit it answers as after a reset, its pacing, and how a command group plugs in.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <string>
#include <tuple>
#include <vector>

#include "deck/freqvalidate.h"
#include "deck/radiotables.h"
#include "platform/msgbox.h"
#include "platform/serial.h"
#include "simmodem/group.h"
#include "testsupport.h"

namespace tgx::test {

namespace {

constexpr char kSoh = 1, kStx = 2, kEot = 4, kEnq = 5, kAck = 6;

// A request as the program frames it: address letters, sub-address 0, opcode "s", the text and CR.
std::string request(const std::string& text, const std::string& letters = "P") {
    std::string f = std::string(1, kSoh) + letters + ".0s" + kStx + text + "\r" + kEot;
    char check = 0;
    for (char c : f) check ^= c;
    return f + check;
}

// What came back, split into one-character answers and frames (opcode and data).
struct Piece {
    char opcode;  // 0 for a lone character
    std::string letters, data;
    char lone = 0;
};

std::vector<Piece> split(const std::string& bytes) {
    std::vector<Piece> pieces;
    for (size_t i = 0; i < bytes.size();) {
        if (bytes[i] != kSoh) {
            pieces.push_back({0, "", "", bytes[i++]});
            continue;
        }
        const size_t dot = bytes.find('.', i);
        const size_t stx = bytes.find(kStx, i);
        const size_t eot = bytes.find(kEot, stx);
        EXPECT_NE(eot, std::string::npos);
        if (eot == std::string::npos) break;
        char check = 0;
        for (size_t k = i; k <= eot + 1 && k < bytes.size(); ++k) check ^= bytes[k];
        EXPECT_EQ(check, 0) << "frame check";
        pieces.push_back(
            {bytes[dot + 2], bytes.substr(i + 1, dot - i - 1), bytes.substr(stx + 1, eot - stx - 1)});
        i = eot + 2;
    }
    return pieces;
}

class SimModemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitRadioTables();
        modem.loadRecord(SimModem::DefaultRecord());
        port.open();
        platform::LineSettings settings = port.settings();
        settings.baud = 9600;
        port.setSettings(settings);
        modem.attach(port);
    }
    // Sends one request and collects everything the modem says until it falls quiet.
    std::vector<Piece> ask(const std::string& text, const std::string& letters = "P") {
        port.write(request(text, letters));
        runEventsUntil([this] { return modem.pendingReplies() == 0; });
        return split(port.readAll());
    }
    static std::string frameData(const std::vector<Piece>& pieces) {
        std::string data;
        for (const Piece& p : pieces)
            if (p.opcode) data += p.data;
        return data;
    }

    platform::FakeSerialPort port;
    SimModem modem;
};

}  // namespace

// The editor refuses a record whose channels fall in a restricted band, so the modem offered for
// trying the program by hand must not hold one.
TEST_F(SimModemTest, DefaultRecordPassesTheFrequencyChecks) {
    ScriptedMessageBoxes boxes;
    RadioParms record = SimModem::DefaultRecord();
    EXPECT_EQ(ValidateFrequencies(record, true, false), kFrequenciesValid);
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text;
    EXPECT_EQ(record.Device0Parms.originAddress, 1);
}

// Each reply form the modem may take: the acknowledgement before the reply or not (the memory read
// is always acknowledged), and CR or CR LF at the end of every line.
TEST_F(SimModemTest, ReplyFormsAckAndLineEnds) {
    struct Case {
        SimModem::Ack ack;
        SimModem::LineEnd lineEnd;
        const char* end;
    };
    for (const Case c : {Case{SimModem::Ack::EveryRequest, SimModem::LineEnd::Cr, "\r"},
                         Case{SimModem::Ack::WhereAwaited, SimModem::LineEnd::CrLf, "\r\n"}}) {
        modem.ack = c.ack;
        modem.lineEnd = c.lineEnd;
        const auto list = ask("LIST");
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.front().lone == kAck, c.ack == SimModem::Ack::EveryRequest);
        EXPECT_EQ(list.back().opcode, 's');
        EXPECT_EQ(list.back().letters, "A");
        EXPECT_EQ(list.back().data.rfind("001: V2.21 P=", 0), 0u) << list.back().data;
        EXPECT_TRUE(list.back().data.ends_with(std::string("BF=0000/0000") + c.end)) << list.back().data;

        const auto dump = ask("DEV02NOVPARD");
        const std::string text = frameData(dump);
        EXPECT_EQ(text.rfind(std::string("001:Device  2") + c.end, 0), 0u);
        EXPECT_TRUE(text.ends_with(std::string("255:000") + c.end));

        modem.memoryBytes[0x1A2B] = 0xC3;
        const auto mem = ask("MEM 1A2B");
        ASSERT_EQ(mem.size(), 2u);
        EXPECT_EQ(mem[0].lone, kAck);
        EXPECT_EQ(mem[1].data, std::string("001:1A2B C3 ") + c.end);
    }
}

// A deck dump is one message for the header and one for each channel block; with a frame size set,
// the same text is cut wherever the size falls.
TEST_F(SimModemTest, DeckDumpFramesByBlockOrBySize) {
    const auto byBlock = ask("DECK00NOVPARD");
    std::vector<std::string> frames;
    for (const Piece& p : byBlock)
        if (p.opcode) frames.push_back(p.data);
    ASSERT_EQ(frames.size(), 17u);
    EXPECT_EQ(frames[0].rfind("001:Radio Deck  0\r000:", 0), 0u);
    EXPECT_EQ(frames[0].size(), 18 + 4 + 80 + 1u);
    EXPECT_EQ(frames[1].rfind("001:", 0), 0u);
    EXPECT_EQ(frames[16].rfind("016:", 0), 0u);
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i].size(), 4 + 80 + 1u);

    modem.maxFrameData = 64;
    const auto bySize = ask("DECK00NOVPARD");
    EXPECT_EQ(frameData(bySize), frameData(byBlock));
    for (const Piece& p : bySize) {
        if (p.opcode) {
            EXPECT_LE(p.data.size(), 64u);
        }
    }
}

// After a new short ID is saved and the modem reset, it answers as that unit: in its replies, in
// its frames' address, and only to requests for that unit (or for any unit, address 0).
TEST_F(SimModemTest, ResetRestartsAsTheProgrammedUnit) {
    ASSERT_EQ(frameData(ask("DEV00NOVSET 160:007")), "001:Ok\r");
    ASSERT_EQ(frameData(ask("NOVSAVE")), "001:Ok\r");
    EXPECT_EQ(frameData(ask("")).substr(0, 4), "001:") << "the new ID takes effect only at the reset";

    const auto reset = ask("STATIONRESET");
    ASSERT_EQ(reset.size(), 3u);
    EXPECT_EQ(reset[0].lone, kAck);
    EXPECT_EQ(reset[1].opcode, 'r');
    EXPECT_EQ(reset[1].letters, "G");
    EXPECT_EQ(reset[2].lone, kEnq);
    EXPECT_EQ(modem.unitId, 7);

    EXPECT_EQ(frameData(ask("")).substr(0, 18), "007:VANTORELL v2.2");
    EXPECT_TRUE(ask("LIST", "A").empty()) << "unit 1 is another modem now";
    EXPECT_EQ(frameData(ask("GETRev", "G")), "007:3\r");
}

// A request split anywhere is taken whole; one with a broken check is not taken at all.
TEST_F(SimModemTest, RequestsAreDecodedAcrossSplitsAndCheckedWhole) {
    const std::string frame = request("GETRev");
    for (size_t cut = 1; cut < frame.size(); ++cut) {
        modem.receiveFromHost(std::string_view(frame).substr(0, cut));
        modem.receiveFromHost(std::string_view(frame).substr(cut));
    }
    EXPECT_EQ(modem.commands, std::vector<std::string>(frame.size() - 1, "GETRev"));
    std::string broken = frame;
    broken.back() = static_cast<char>(broken.back() ^ 1);
    modem.receiveFromHost(broken);
    EXPECT_EQ(modem.commands.size(), frame.size() - 1);
}

// Paced, a reply takes its time on the wire and arrives in several pieces, not at once.
TEST_F(SimModemTest, PacedRepliesTakeTheirWireTime) {
    modem.paceBaud = 115200;
    int reads = 0;
    std::string received;
    port.onEvent = [&](platform::CommEvent e) {
        if (e != platform::CommEvent::Received) return;
        ++reads;
        received += port.readAll();
    };
    QElapsedTimer clock;
    clock.start();
    port.write(request("DECK00NOVPARD"));
    ASSERT_TRUE(runEventsUntil([this] { return modem.pendingReplies() == 0; }, 5000));
    const double wireMs = (modem.bytesIn + modem.bytesOut) * 10.0 / 115.2;
    EXPECT_GE(static_cast<double>(clock.elapsed()), wireMs * 0.9);
    EXPECT_EQ(received.size(), modem.bytesOut);
    EXPECT_GE(reads, 2 * 17) << "every block frame crosses in more than one slice";
}

namespace {
// A group as a later task adds one: its own file, its own state, registered by a constant.
class EchoGroup : public SimModemGroup {
  public:
    using SimModemGroup::SimModemGroup;
    void install(SimCommandTable& table) override {
        table.prefix("SELFTESTECHO ", [this](const SimRequest& r) {
            heard = r.args;
            modem().answer(modem().unitPrefix() + r.args + " for " + std::to_string(r.unit));
        });
    }
    void onRestart() override { heard.clear(); }
    std::string heard;
};
const SimModemGroupRegistration echoRegistration{"selftest-echo",
                                                 [](SimModem& m) { return std::make_unique<EchoGroup>(m); }};
}  // namespace

TEST_F(SimModemTest, CommandGroupsPlugInByRegistration) {
    EXPECT_EQ(frameData(ask("SELFTESTECHO hello")), "001:hello for 0\r");
    EXPECT_TRUE(ask("SELFTESTECHO remote", "L").empty()) << "unit 12 is not this modem";
    modem.remoteUnits = {12};
    EXPECT_EQ(frameData(ask("SELFTESTECHO remote", "L")), "001:remote for 12\r");
    ASSERT_NE(modem.group<EchoGroup>(), nullptr);
    EXPECT_EQ(modem.group<EchoGroup>()->heard, "remote");
    ask("STATIONRESET");
    EXPECT_EQ(modem.group<EchoGroup>()->heard, "");

    // Exact commands before prefixes, the longest prefix first; a second registration by one group
    // is refused, one by another group is an alternative answered when that group is preferred.
    SimCommandTable table;
    std::string hit;
    table.exact("CWID", [&](const SimRequest&) { hit = "exact"; });
    table.prefix("CW", [&](const SimRequest& r) { hit = "short:" + r.args; });
    table.prefix("CWID ", [&](const SimRequest& r) { hit = "long:" + r.args; });
    std::string args;
    for (const auto& [text, expected] : std::vector<std::pair<std::string, std::string>>{
             {"CWID", "exact"}, {"CWID 5,\"K\"", "long:5,\"K\""}, {"CWX", "short:X"}}) {
        const SimHandler* h = table.find(text, args);
        ASSERT_NE(h, nullptr) << text;
        (*h)(SimRequest{text, args});
        EXPECT_EQ(hit, expected);
    }
    EXPECT_EQ(table.find("LIST", args), nullptr);
    EXPECT_THROW(table.exact("CWID", [](const SimRequest&) {}), std::logic_error);
    EXPECT_THROW(table.prefix("CW", [](const SimRequest&) {}), std::logic_error);

    table.setInstallingGroup("other");
    table.exact("CWID", [&](const SimRequest&) { hit = "other exact"; });
    table.prefix("CW", [&](const SimRequest& r) { hit = "other short:" + r.args; });
    for (const auto& [preferred, text, expected] :
         std::vector<std::tuple<std::string, std::string, std::string>>{{"", "CWID", "exact"},
                                                                        {"other", "CWID", "other exact"},
                                                                        {"other", "CWX", "other short:X"},
                                                                        {"other", "CWID 1", "long:1"},
                                                                        {"", "CWX", "short:X"}}) {
        table.prefer(preferred);
        const SimHandler* h = table.find(text, args);
        ASSERT_NE(h, nullptr) << text;
        (*h)(SimRequest{text, args});
        EXPECT_EQ(hit, expected) << preferred << " " << text;
    }
}

}  // namespace tgx::test
