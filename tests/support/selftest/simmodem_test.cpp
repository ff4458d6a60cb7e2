// The simulated modem on its own, seen from the wire: what it sends for a request in each of its
// reply forms, the unit it answers as after a reset, its pacing, and how a command group plugs in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "controls/numfield/spinval.h"
#include "deck/freqvalidate.h"
#include "deck/radiotables.h"
#include "diagnostics/formoffline.h"
#include "diagnostics/onlinediag.h"
#include "link/dmpframe.h"
#include "linktests/formlinktst.h"
#include "linktests/linktest_logic.h"
#include "platform/msgbox.h"
#include "platform/serial.h"
#include "shell/shell_fixture.h"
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

// What came back, as the program's own decoder takes it: one-character answers (unit address -1,
// the character as the opcode) and frames, transparent ones included.
std::vector<DmpMessage> decodedFrames(std::string_view bytes) {
    static MessageStore<DmpMessage> store;
    DmpDecoder decoder(store, kPrimarySlotBase);
    std::vector<DmpMessage> frames;
    while (!bytes.empty()) {
        const DecodeResult r = decoder.feed(bytes);
        for (int k = 0; k < r.count; ++k) frames.push_back(decoder.ring().at(r.ringIndex(k)));
        if (r.consumed == 0) break;
        bytes.remove_prefix(r.consumed);
    }
    return frames;
}

bool isLone(const DmpMessage& m, char c) {
    return m.unitAddress == -1 && m.opCode == c;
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
    std::vector<DmpMessage> ask(const std::string& text, const std::string& letters = "P") {
        port.write(request(text, letters));
        runEventsUntil([this] { return modem.pendingReplies() == 0; });
        return decodedFrames(port.readAll());
    }
    static std::string frameData(const std::vector<DmpMessage>& pieces) {
        std::string data;
        for (const DmpMessage& p : pieces)
            if (p.unitAddress != -1) data += p.data;
        return data;
    }

    platform::FakeSerialPort port;
    SimModem modem;
};

}  // namespace

// Between two runs of the program nothing holds the terminal: the modem waits for the next run
// without spinning on the closed line, and hears it.
TEST(SimModemPty, WaitsIdleBetweenRunsAndHearsTheNext) {
    SimModem modem;
    if (!modem.openPty()) GTEST_SKIP() << "no pseudo-terminal available";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const int fd = ::open(modem.ptySlaveName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        const uint64_t before = modem.bytesIn;
        ASSERT_EQ(::write(fd, "x", 1), 1);
        EXPECT_TRUE(runEventsUntil([&] { return modem.bytesIn > before; }, 2000));
        ::close(fd);
        int wakeUps = 0;
        const QMetaObject::Connection counting = QObject::connect(
            QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] { ++wakeUps; });
        QEventLoop idle;
        QTimer::singleShot(300, &idle, &QEventLoop::quit);
        idle.exec();
        QObject::disconnect(counting);
        EXPECT_LT(wakeUps, 100);
    }
}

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
        EXPECT_EQ(isLone(list.front(), kAck), c.ack == SimModem::Ack::EveryRequest);
        EXPECT_EQ(list.back().opCode, 's');
        EXPECT_EQ(list.back().unitAddress, 1);
        EXPECT_EQ(list.back().data.rfind("001: V2.21 P=", 0), 0u) << list.back().data;
        EXPECT_TRUE(list.back().data.ends_with(std::string("BF=0000/0000") + c.end)) << list.back().data;

        const auto dump = ask("DEV02NOVPARD");
        const std::string text = frameData(dump);
        EXPECT_EQ(text.rfind(std::string("001:Device  2") + c.end, 0), 0u);
        EXPECT_TRUE(text.ends_with(std::string("255:000") + c.end));

        modem.memoryBytes[0x1A2B] = 0xC3;
        const auto mem = ask("MEM 1A2B");
        ASSERT_EQ(mem.size(), 2u);
        EXPECT_TRUE(isLone(mem[0], kAck));
        EXPECT_EQ(mem[1].data, std::string("001:1A2B C3 ") + c.end);
    }
}

// A deck dump is one message for the header and one for each channel block; with a frame size set,
// the same text is cut wherever the size falls.
TEST_F(SimModemTest, DeckDumpFramesByBlockOrBySize) {
    const auto byBlock = ask("DECK00NOVPARD");
    std::vector<std::string> frames;
    for (const DmpMessage& p : byBlock)
        if (p.unitAddress != -1) frames.push_back(p.data);
    ASSERT_EQ(frames.size(), 17u);
    EXPECT_EQ(frames[0].rfind("001:Radio Deck  0\r000:", 0), 0u);
    EXPECT_EQ(frames[0].size(), 18 + 4 + 80 + 1u);
    EXPECT_EQ(frames[1].rfind("001:", 0), 0u);
    EXPECT_EQ(frames[16].rfind("016:", 0), 0u);
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i].size(), 4 + 80 + 1u);

    modem.maxFrameData = 64;
    const auto bySize = ask("DECK00NOVPARD");
    EXPECT_EQ(frameData(bySize), frameData(byBlock));
    for (const DmpMessage& p : bySize) {
        if (p.unitAddress != -1) {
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
    EXPECT_TRUE(isLone(reset[0], kAck));
    EXPECT_EQ(reset[1].opCode, 'r');
    EXPECT_EQ(reset[1].unitAddress, 7);
    EXPECT_TRUE(isLone(reset[2], kEnq));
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

// ---- the simulated modem program, as the README has a newcomer start it

namespace {

// Each message as one line of text: "<06>" for a one-character answer, "[s1]data" for a frame (its
// opcode and its unit).
std::string described(const std::vector<DmpMessage>& messages) {
    std::string out;
    for (const DmpMessage& m : messages) {
        if (m.unitAddress == -1) {
            char lone[8];
            std::snprintf(lone, sizeof lone, "<%02X>", static_cast<unsigned char>(m.opCode));
            out += lone;
        } else {
            out += "[" + std::string(1, static_cast<char>(m.opCode)) +
                   std::to_string(static_cast<int>(m.unitAddress)) + "]" + m.data;
        }
        out += "\n";
    }
    return out;
}

// Whether a message is the answer to LIST from unit 1.
bool isListAnswer(const DmpMessage& m) {
    return m.opCode == 's' && m.unitAddress == 1 && m.data.starts_with("001: V");
}

}  // namespace

// The program started with its options on its pseudo-terminal, named as COM1 in the settings
// file's map as the README says; this side opens that COM port as the program would, or starts the
// program's main window on it.
class SimModemProgram : public ShellTest {
  protected:
    void TearDown() override {
        port.close();
        main.reset();
        ReleaseCommPorts();
        stop();
        ShellTest::TearDown();
    }
    void stop() {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        runEventsUntil([&] { return process.state() == QProcess::NotRunning; }, 10000);
    }
    // False when it did not name its terminal.
    bool launch(const QStringList& options) {
        process.start(TGX_SIMMODEM_PROGRAM, options);
        std::string out;
        runEventsUntil(
            [&] {
                out += process.readAllStandardOutput().toStdString();
                return out.find('\n') != std::string::npos || process.state() == QProcess::NotRunning;
            },
            20000);
        if (out.find('\n') == std::string::npos) return false;
        writeFile(ini(), "[Serial Devices]\r\nCOM1=" + out.substr(0, out.find('\n')) + "\r\n");
        return true;
    }
    // The program's main window on COM1, with a window opened by its menu command.
    ToolWindow* openInTheProgram(const char* command, WindowId id) {
        if (!launch({})) return nullptr;
        main = std::make_unique<MDIMain>("", RealPortControls);
        main->show();
        main->RunCommand(command);
        return main->windows().get(id);
    }
    bool start(const QStringList& options) {
        if (!launch(options)) return false;
        port.setPortNumber(1);
        return port.open();
    }
    // Everything that arrives until `enough` holds of it.
    std::string collectUntil(const std::function<bool(const std::string& received)>& enough) {
        std::string received;
        EXPECT_TRUE(runEventsUntil([&] {
            received += port.readAll();
            return enough(received);
        })) << received.size()
            << " bytes";
        return received;
    }
    // The request's answer. LIST to unit 1 follows it as a marker: the modem answers in the order it
    // is asked, so what arrives before the marker's answer (its acknowledgement and its frame) is
    // the whole answer to the request, however long either program is kept from running.
    std::vector<DmpMessage> answerTo(const std::string& text, const std::string& letters) {
        port.write(request(text, letters) + request("LIST", "A"));
        std::vector<DmpMessage> messages = decodedFrames(collectUntil([](const std::string& received) {
            return std::ranges::any_of(decodedFrames(received), isListAnswer);
        }));
        messages.erase(std::ranges::find_if(messages, isListAnswer), messages.end());
        if (!messages.empty() && isLone(messages.back(), kAck)) messages.pop_back();
        return messages;
    }
    std::string ask(const std::string& text, const std::string& letters) {
        return described(answerTo(text, letters));
    }

    platform::TermiosSerialPort port{ini()};
    QProcess process;
};

// Out of the box it answers the diagnostics of its own unit and of remote units 2 and 3, the
// bench windows' test mode and readings, and the link test's blocks, each in its own form.
TEST_F(SimModemProgram, DefaultsAnswerTheDiagnosticsTestModeAndLinkTest) {
    ASSERT_TRUE(start({})) << port.lastError();
    struct Case {
        const char* text;
        const char* letters;  // A is unit 1, B unit 2 ...
        const char* starts;   // how the answer starts
    };
    for (const Case& c : {
             Case{"DIAG", "A", "<06>\n[s1]001:Unit ID=001,FPWR=04.5,RPWR=00.2,RSSI=-085,Remote RSSI=-090,"},
             {"DIAG", "B", "<06>\n[s2]002:Unit ID=002,FPWR="},  // from the remote's own address
             {"DIAG", "D", ""},                                 // unit 4 is out of reach
             {"ONTP", "A", "<06>\n[s1]001:Ok\r\n"},
             {"GETRawRSSI", "A", "<06>\n[s1]001:Raw_RSSI: 5A\r\n"},
             {"TXON 1", "A", "<06>\n[s1]001:Ok\r\n"},
             {"LISTX ABCDEF", "C", "<06>\n[g3]"},
         }) {
        const std::string answer = ask(c.text, c.letters);
        EXPECT_EQ(answer.substr(0, std::strlen(c.starts)), c.starts) << c.text << " to " << c.letters;
        if (!*c.starts) {
            EXPECT_EQ(answer, "") << c.text << " to " << c.letters;
        }
    }
}

// The options choose the remote units, whose answer wins where several windows' commands meet, and
// online reports the program's own decoders read, as frames or as lines.
TEST_F(SimModemProgram, OptionsChooseUnitsAnswersAndOnlineReports) {
    ASSERT_TRUE(start({"--remote-units", "4", "--prefer", "testmode", "--online-every", "1"}))
        << port.lastError();
    // The online reports arrive whenever they are due, among the answers.
    const auto answerOnly = [&](const std::string& text, const std::string& letters) {
        std::vector<DmpMessage> answer = answerTo(text, letters);
        std::erase_if(answer, [](const DmpMessage& m) { return m.opCode == 'g'; });
        return described(answer);
    };
    EXPECT_EQ(answerOnly("DIAG", "B"), "");
    EXPECT_EQ(answerOnly("DIAG", "A").substr(0, 25), "<06>\n[s1]001::UNIT ID=1,F");

    // Each round of reports goes out own unit first, then the remote ones in order: a report of the
    // last unit after one of the first ends a whole round.
    const auto roundEnded = [](const std::vector<int>& units, int first, int last) {
        const auto firstAt = std::ranges::find(units, first);
        return firstAt != units.end() && std::find(firstAt, units.end(), last) != units.end();
    };
    const auto reportsIn = [](const std::string& received) {
        std::vector<DmpMessage> reports = decodedFrames(received);
        std::erase_if(reports, [](const DmpMessage& m) { return m.opCode != 'g'; });
        return reports;
    };
    const auto senders = [](const std::vector<DmpMessage>& reports) {
        std::vector<int> units;
        for (const DmpMessage& m : reports) units.push_back(static_cast<int>(m.unitAddress));
        return units;
    };
    const std::vector<DmpMessage> reports = reportsIn(collectUntil(
        [&](const std::string& received) { return roundEnded(senders(reportsIn(received)), 1, 4); }));
    std::set<int> units;
    for (const DmpMessage& m : reports) {
        OnlineDiagRecord r;
        ASSERT_TRUE(DecodeDiagPacket(r, m.data)) << m.data.size();
        EXPECT_EQ(r.unitId, m.unitAddress) << "sent from its own address";
        EXPECT_EQ(r.temperature, 25);
        EXPECT_EQ(r.supply, 138);
        units.insert(r.unitId);
    }
    EXPECT_EQ(units, (std::set<int>{1, 4}));
    port.close();
    stop();

    ASSERT_TRUE(start({"--online-every", "1", "--online-lines"})) << port.lastError();
    // The whole lines received and the units they came from.
    const auto linesIn = [](const std::string& text) {
        std::vector<std::string> lines;
        for (size_t from = 0, end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2)
            lines.push_back(text.substr(from, end - from));
        return lines;
    };
    const auto lineSenders = [&](const std::string& text) {
        std::vector<int> units;
        for (const std::string& line : linesIn(text)) {
            OnlineDiagRecord r;
            units.push_back(DecodeDiagLine(r, line) ? r.unitId : -1);
        }
        return units;
    };
    const std::string text =
        collectUntil([&](const std::string& received) { return roundEnded(lineSenders(received), 1, 3); });
    units.clear();
    for (const std::string& line : linesIn(text)) {
        OnlineDiagRecord r;
        ASSERT_TRUE(DecodeDiagLine(r, line)) << line;
        EXPECT_EQ(r.localRssi, -85);
        EXPECT_EQ(r.remoteRssi, -90);
        units.insert(r.unitId);
    }
    EXPECT_EQ(units, (std::set<int>{1, 2, 3}));
}

// The road a newcomer takes: the program's main window on COM1, the link test to remote unit 2.
TEST_F(SimModemProgram, LinkTestOfTheProgramRunsAgainstIt) {
    auto* entry = dynamic_cast<LinkWindow*>(openInTheProgram("menuUtilsLinkTst", WindowId::formLinkTst));
    ASSERT_TRUE(entry && entry->window());
    formLinkTst* w = entry->window();
    ASSERT_TRUE(runEventsUntil(
        [&] { return entry->logic().testState == LinkState::Idle && w->buttonStart->isEnabled(); }, 20000))
        << (boxes.shown().empty() ? "" : boxes.shown()[0].text);
    EXPECT_EQ(w->textLocalId->NumVal(), 1);
    w->comboRemoteIDs->setEditText("2");
    w->textNbrOfBlocks->setNumVal(3);
    w->buttonStart->click();
    ASSERT_TRUE(runEventsUntil([&] { return w->buttonStart->isEnabled(); }, 20000));
    EXPECT_EQ(w->labelResponsesRxed->text().toStdString(), "3");
    EXPECT_EQ(w->labelOverallLinkQuality->text().toStdString(), "100.000 %");
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
}

// And Offline Diagnostics: the window reads the modem's settings, then polls its DIAG.
TEST_F(SimModemProgram, OfflineDiagnosticsOfTheProgramPollIt) {
    auto* entry =
        dynamic_cast<OfflineWindow*>(openInTheProgram("menuUtilsOffLineDiags", WindowId::formOffLine));
    ASSERT_TRUE(entry && entry->window());
    formOffLine* w = entry->window();
    ASSERT_TRUE(runEventsUntil([&] { return w->logic.requestState() == kOffIdle; }, 20000))
        << w->logic.requestState();
    w->buttonDiagsRead->click();
    ASSERT_TRUE(runEventsUntil(
        [&] { return w->logic.requestState() == kOffIdle && w->labelUnitId->text() == "1"; }, 20000))
        << (boxes.shown().empty() ? "" : boxes.shown()[0].text);
    EXPECT_EQ(w->labelRssiLevel->text(), "-85 dBm");
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
}

TEST_F(SimModemProgram, RefusesAnUnknownChoice) {
    for (const QStringList& options :
         {QStringList{"--prefer", "nobody"}, QStringList{"--remote-units", "2,x"},
          QStringList{"--remote-units", "0"}}) {
        EXPECT_FALSE(start(options)) << options.join(' ').toStdString();
        EXPECT_EQ(process.exitCode(), 2) << options.join(' ').toStdString();
    }
}

}  // namespace tgx::test
