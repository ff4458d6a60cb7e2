// Read, edit, program and read again through the termios layer, on a real pseudo-terminal pair
// with the simulated modem on its master side.
#include <algorithm>
#include <chrono>
#include <sstream>

#include "core/datafile.h"
#include "core/replies.h"
#include "link/commandsenders.h"
#include "link/dmpframe.h"
#include "platform/clock.h"
#include "pty_transfer_fixture.h"
#include "testsupport.h"

namespace tgx::test {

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
// field holds them; one box names every one of them, so that one correction of the file is the last.
TEST_F(PtyTransferTest, ValuesTheModemCannotTakeAreRefusedBeforeTheFirstWrite) {
    struct Value {
        const char* section;
        const char* key;
        const char* value;
    };
    const struct {
        std::vector<Value> values;
        std::vector<std::string> refusals;
    } cases[] = {
        {{{"CWID Parameters", "Interval", "300"}},
         {"The CWID \"Interval\" is 300; the modem holds 0 to 255 there."}},
        {{{"CWID Parameters", "Interval", "-1"}},
         {"The CWID \"Interval\" is -1; the modem holds 0 to 255 there."}},
        {{{"Device 0 Parameters", "Tx Timeout", "999"}},
         {"Device 0 \"Tx Timeout\" is 999; the modem holds 0 to 255 there."}},
        {{{"CWID Parameters", "Interval", "-1"},
          {"Device 0 Parameters", "Tx Timeout", "400"},
          {"Device 0 Parameters", "Activity Timeout", "999"},
          {"Device 1 Parameters", "Data Forward Timer", "300"}},
         {"The CWID \"Interval\" is -1; the modem holds 0 to 255 there.",
          "Device 0 \"Tx Timeout\" is 400; the modem holds 0 to 255 there.",
          "Device 0 \"Activity Timeout\" is 999; the modem holds 0 to 255 there.",
          "Device 1 \"Data Forward Timer\" is 300; the modem holds 0 to 255 there."}},
    };
    ASSERT_EQ(runPty(ParmsRdWrMode::Read), 0);
    ASSERT_TRUE(rdwr.readSucceeded) << boxTexts();
    ScratchDir dir;
    const std::string file = dir.path("site.dat");
    ASSERT_TRUE(SaveDataFile(file, workingParms));
    const std::string asRead = readFile(file);
    for (const auto& c : cases) {
        std::string text = asRead, named;
        for (const Value& v : c.values) {
            text = withValue(text, v.section, v.key, v.value);
            named += std::string(v.key) + "=" + v.value + " ";
        }
        SCOPED_TRACE(named);
        writeFile(file, text);
        ASSERT_TRUE(LoadDataFile(workingParms, file));
        const SimModem::Memory before = ptyModem.saved;
        boxes.clear();
        ptyModem.commands.clear();
        EXPECT_EQ(runPty(ParmsRdWrMode::Copy), 0);
        ASSERT_EQ(boxes.shown().size(), 1u) << boxTexts();
        // Each refusal on a line of its own, in the order the writes would go out.
        std::string refusal;
        for (const std::string& line : c.refusals) refusal += line + "\n";
        EXPECT_EQ(boxes.shown()[0].text, refusal + "Nothing was programmed.");
        EXPECT_EQ(ptyModem.commands.size(), 8u) << "only the read went out";
        EXPECT_EQ(ptyModem.live, before);
        EXPECT_EQ(ptyModem.saved, before);
        EXPECT_FALSE(rdwr.programmingDone);
    }
}

// A modem fresh from the factory gives the placeholder serial, which tells it from no other: a
// Program cut short before its save leaves it owing that save, and Program again with the same
// values (nothing to change on the modem) sends it, says why, and moves the Short ID on; the value
// then outlives the modem's power.
TEST_F(PtyTransferTest, AFactoryFreshModemCutMidWriteIsSavedByTheNextProgram) {
    RadioParms fresh = ModemRecord();
    fresh.VersionInfo.serialNumber = kFactorySerialNumber;
    ptyModem.loadRecord(fresh);
    ptyModem.live.serialNumber = ptyModem.saved.serialNumber = 0;  // "P"
    ASSERT_EQ(runPty(ParmsRdWrMode::Read), 0);
    ASSERT_TRUE(rdwr.readSucceeded) << boxTexts();
    ASSERT_FALSE(BannerSerialNumber(workingParms.VersionInfo));
    const int16_t txTimeout = 45;
    ASSERT_NE(workingParms.Device0Parms.txTimeout, txTimeout);
    workingParms.Device0Parms.txTimeout = txTimeout;
    host.shortId = workingParms.Device0Parms.originAddress;
    host.comment = workingParms.VersionInfo.comment;
    host.master = workingParms.Device0Parms.masterMode;

    boxes.clear();
    ptyModem.commands.clear();
    ptyModem.faultFromCommand = "NOVSAVE";
    ptyModem.faultFrom = SimModem::Fault::Silent;
    runPty(ParmsRdWrMode::Program);
    EXPECT_EQ(boxTexts(), "Unit not responding to Parameter Save!\n" + std::string(kHalfWrittenText) + "|");
    ASSERT_EQ(ptyModem.live.registers[0].at(31), txTimeout) << "the write went in";
    ASSERT_NE(ptyModem.saved.registers[0].at(31), txTimeout) << "unsaved";
    EXPECT_EQ(host.shortId, workingParms.Device0Parms.originAddress) << "the Short ID stays";

    boxes.clear();
    ptyModem.commands.clear();
    ptyModem.faultFromCommand.clear();
    ptyModem.fault = ptyModem.faultFrom = SimModem::Fault::None;
    EXPECT_EQ(runPty(ParmsRdWrMode::Program), 0);
    EXPECT_EQ(boxTexts(), std::string(kSavesOfAModemWithoutIdentityText) + "|");
    ASSERT_GE(ptyModem.commands.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(ptyModem.commands.begin() + 8, ptyModem.commands.end()),
              (std::vector<std::string>{"NOVSAVE", "XSTATIONRESET 00"}));
    EXPECT_EQ(ptyModem.saved.registers[0].at(31), txTimeout);
    EXPECT_EQ(host.shortId, workingParms.Device0Parms.originAddress + 1) << "on to the next modem";
}

// The production writes take a modem's own record whole (its Short ID, comment, deck and tables): a
// record that names another modem by its serial number writes nothing to the modem on the line, and
// says so; the modem's own record (read, or from its own data file) and one that names no modem (a
// template, a read of a modem fresh from the factory) are written.
TEST_F(PtyTransferTest, ProductionWritesGoOnlyToTheModemTheirRecordWasReadFrom) {
    enum class Named { Another, AnotherRead, Own, OwnFile, None };
    const struct {
        const char* what;
        ParmsRdWrMode mode;
        Named named;
    } cases[] = {
        {"Write Production Parameters, another modem's data file", ParmsRdWrMode::CopyProduction,
         Named::Another},
        {"Write Production Parameters, a read of another modem", ParmsRdWrMode::CopyProduction,
         Named::AnotherRead},
        {"Write Production Parameters, the modem's own read", ParmsRdWrMode::CopyProduction, Named::Own},
        {"Write Production Parameters, the modem's own data file", ParmsRdWrMode::CopyProduction,
         Named::OwnFile},
        {"Write Production Parameters, a record naming no modem", ParmsRdWrMode::CopyProduction, Named::None},
        {"the production test's write, a read of another modem", ParmsRdWrMode::CopyCurrentProduction,
         Named::AnotherRead},
        {"the production test's write, the modem's own read", ParmsRdWrMode::CopyCurrentProduction,
         Named::Own},
    };
    const double onLine = ModemRecord().VersionInfo.serialNumber;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ptyModem.loadRecord(ModemRecord());
        RadioParms record = ModemRecord();
        record.VersionInfo.serialNumber = c.named == Named::Another || c.named == Named::AnotherRead ? 0x7171
                                          : c.named == Named::None ? kFactorySerialNumber
                                                                   : onLine;
        record.VersionInfo.serialNumberFound = c.named == Named::AnotherRead || c.named == Named::Own;
        record.VersionInfo.comment = "Written";
        record.Device0Parms.originAddress = 61;
        (c.mode == ParmsRdWrMode::CopyProduction ? workingParms : currentParms) = record;
        const SimModem::Memory before = ptyModem.saved;
        boxes.clear();
        ptyModem.commands.clear();
        EXPECT_EQ(runPty(c.mode), 0);
        EXPECT_TRUE(host.closed);
        if (c.named == Named::Another || c.named == Named::AnotherRead) {
            EXPECT_EQ(boxTexts(), std::string(kAnotherModemText) + "|");
            EXPECT_EQ(ptyModem.live, before);
            EXPECT_EQ(ptyModem.saved, before);
            for (const std::string& command : ptyModem.commands)
                for (const char* write :
                     {"COMMENT:", "DEV00SAVE", "NOVSET", "NOVSAVE", "TABLESET", "STATIONRESET"})
                    EXPECT_EQ(command.find(write), std::string::npos) << command;
            EXPECT_FALSE(rdwr.programmingDone);
        } else {
            EXPECT_EQ(boxTexts(), "");
            EXPECT_EQ(ptyModem.saved.comment, "Written");
            EXPECT_EQ(ptyModem.unitId, 61);
            EXPECT_TRUE(rdwr.programmingDone);
        }
    }
}

// A modem programmed from the window, whose record moves its setup port from the rate it listens at
// to another one (or keeps it), with the reset, its acknowledgement or every answer lost on the line.
// The port moves to the new rate behind the reset, but only once the reset has crossed the line at
// the old rate, where the modem still reads it. A strict modem drops whatever arrives at another rate
// than its own, and counts as garbled the bytes still on the wire when the rate changed: this one
// acknowledges the reset as soon as it reads it, before the reset's line time has passed. A reset
// lost on the line, or its acknowledgement, is tried at the new rate and the old in turn: the run
// ends as the success it is where the modem reset, with at most one send where the modem did not
// listen. A reset never answered goes four times at each rate of the port's cycle, from the rate the
// modem listened at, in turn with the new one, and then fails in its box, the port
// back at that rate and the window's hold given back. The port's clock stands for the wire: it
// stands still while the modem has bytes on the terminal it has not read, however long a busy
// machine keeps it from them, so that the rate a send is read at is the rate it was written at.
enum class LostOnTheLine { Nothing, Reset, Ack, Everything };
struct ResetCase {
    int configured;  // the port's DMP rate as the window registers: the first of its cycle
    int oldRate, newRate;
    LostOnTheLine lost;
    std::vector<int> rates;  // of the resets, in order
    int resets;              // the resets the modem took
};

class PtyResetTest : public PtyTransferTest, public ::testing::WithParamInterface<ResetCase> {
  protected:
    // A window the port knows: its request sequences hold the line.
    struct WindowHost : QObject, FakeHost {};

    int runWindow(ParmsRdWrMode mode) {
        window.closed = false;
        logic.reset();
        logic.parmMode = mode;
        logic.autoReset = true;
        forwarder.to = [this](const DmpMessage& m) { logic.RxDmpData(m); };
        logic.ok();
        return ptyModem.run([this] { return logic.running(); }, [this] { return window.timerRunning; },
                            [this] { logic.onResponseTimeout(); });
    }
    std::string boxTexts() const {
        std::string all;
        for (const auto& b : boxes.shown()) all += b.text + "|";
        return all;
    }

    WindowHost window;
    ParmsRdWrLogic logic{window, portPrimary()};
};

TEST_P(PtyResetTest, AResetGoesWhereTheModemListensAndEndsOnceEachRateHadItsSends) {
    const ResetCase& c = GetParam();
    using Lost = LostOnTheLine;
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
    // The setup port's rate the modem holds (device 2, register 11; code 15 is 19200 baud) is the one
    // the record keeps and the modem restarts at.
    ASSERT_NE(ptyModem.saved.registers[2].at(11), 15) << "the record programs 9600 baud";
    if (c.newRate == 19200) ptyModem.live.registers[2][11] = ptyModem.saved.registers[2][11] = 15;
    ptyModem.baud = c.oldRate;
    ptyModem.checkPtyBaud = true;
    portPrimary().dmpBaudRate = c.configured;
    portPrimary().RegisterForDmpData(&forwarder, false);  // the cycle starts at the configured rate
    portPrimary().OverrideDmpSettings();
    boxes.clear();
    ASSERT_EQ(runWindow(ParmsRdWrMode::Read), c.configured == c.oldRate ? 0 : 4)
        << "the read found the modem";
    ASSERT_TRUE(logic.readSucceeded) << boxTexts();
    ASSERT_EQ(portPrimary().dmpBaudRate, c.oldRate);
    window.shortId = 5;
    window.comment = "Pump 5";
    ptyModem.commands.clear();
    ptyModem.resets = 0;
    ptyModem.garbledBytes = 0;
    std::vector<int> rates;
    std::vector<const QObject*> holders;
    ptyModem.onRead = [&](int rate, std::string_view bytes) {
        for (size_t at = 0; (at = bytes.find("STATIONRESET", at)) != std::string_view::npos; ++at) {
            rates.push_back(rate);
            holders.push_back(portPrimary().LineOwner());
        }
    };
    if (c.lost != Lost::Nothing) {
        ptyModem.faultFrom = c.lost == Lost::Reset ? SimModem::Fault::LoseOne
                             : c.lost == Lost::Ack ? SimModem::Fault::DropOne
                                                   : SimModem::Fault::Silent;
        ptyModem.faultWhen = [](const std::string& command) {
            return command.find("STATIONRESET") != std::string::npos;
        };
    }
    runWindow(ParmsRdWrMode::Program);
    ptyModem.onRead = nullptr;
    ptyModem.faultWhen = nullptr;
    EXPECT_EQ(rates, c.rates);
    for (const QObject* holder : holders) EXPECT_EQ(holder, &window) << "the window's run held the line";
    EXPECT_EQ(ptyModem.resets, c.resets);
    EXPECT_EQ(ptyModem.saved.comment, "Pump 5");
    EXPECT_FALSE(logic.running());
    EXPECT_EQ(portPrimary().LineOwner(), nullptr) << "the hold was given back";
    EXPECT_EQ(window.shortId, 6) << "the modem saved the Short ID it was given: the field moved on";
    if (c.lost == Lost::Everything) {
        EXPECT_EQ(boxTexts(), "Unit not responding to Talvora Reset!\nThe modem now holds Short ID 5.|");
        EXPECT_EQ(ptyModem.baud, c.oldRate) << "the modem was never reset";
        EXPECT_EQ(portPrimary().dmpBaudRate, c.oldRate) << "the search ended where it began";
        EXPECT_EQ(portPrimary().GetWorkingBaudRate(), c.oldRate);
        return;
    }
    EXPECT_EQ(boxTexts(), "");
    // The modem's wire, timed from its own reads, may add a few bytes at the rate change's edge on a
    // busy machine; a send where the modem did not listen garbles the whole of it.
    const uint64_t send = MessDmp("XSTATIONRESET 00", 0, kTextOpcode, 0).size();
    if (c.lost == Lost::Reset && c.newRate != c.oldRate) {
        EXPECT_GE(ptyModem.garbledBytes, send);
        EXPECT_LT(ptyModem.garbledBytes, 2 * send) << "one send where the modem did not listen";
    } else {
        EXPECT_LT(ptyModem.garbledBytes, send)
            << "no send where the modem did not listen: " << ::testing::PrintToString(ptyModem.commands);
    }
    EXPECT_EQ(ptyModem.baud, c.newRate) << "the modem restarted at the rate programmed";
    EXPECT_EQ(portPrimary().dmpBaudRate, c.newRate);
    EXPECT_EQ(portPrimary().GetWorkingBaudRate(), c.newRate);
}

void PrintTo(const ResetCase& c, std::ostream* out) {
    *out << c.oldRate << " to " << c.newRate << ", lost " << static_cast<int>(c.lost);
}

std::string ResetCaseName(const ::testing::TestParamInfo<ResetCase>& info) {
    static const char* const lost[] = {"NothingLost", "ResetLost", "AckLost", "NeverAnswered"};
    const ResetCase& c = info.param;
    return "From" + std::to_string(c.oldRate) + "To" + std::to_string(c.newRate) +
           lost[static_cast<int>(c.lost)];
}

std::vector<int> Times(int count, int rate) {
    return std::vector<int>(static_cast<size_t>(count), rate);
}

// `count` sends at each of two rates, in turn.
std::vector<int> Turns(int count, int first, int second) {
    std::vector<int> rates;
    for (int i = 0; i < count; ++i) rates.insert(rates.end(), {first, second});
    return rates;
}

std::vector<int> Then(std::vector<int> first, const std::vector<int>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

using L = LostOnTheLine;
INSTANTIATE_TEST_SUITE_P(
    RatesAndLosses, PtyResetTest,
    ::testing::Values(
        ResetCase{9600, 9600, 9600, L::Reset, {9600, 9600}, 1},
        ResetCase{9600, 9600, 9600, L::Ack, {9600, 9600}, 2},
        ResetCase{9600, 9600, 9600, L::Everything,
                  Then(Then(Times(4, 9600), Times(4, 19200)), Times(4, 38400)), 0},
        ResetCase{9600, 9600, 19200, L::Reset, {9600, 19200, 9600}, 1},
        ResetCase{9600, 9600, 19200, L::Ack, {9600, 19200}, 2},
        ResetCase{9600, 9600, 19200, L::Everything, Then(Turns(4, 9600, 19200), Times(4, 38400)), 0},
        // The port registered at 9600 and found the modem at 19200.
        ResetCase{9600, 19200, 9600, L::Nothing, {19200}, 1},
        ResetCase{9600, 19200, 9600, L::Reset, {19200, 9600, 19200}, 1},
        ResetCase{9600, 19200, 9600, L::Ack, {19200, 9600}, 2},
        ResetCase{9600, 19200, 9600, L::Everything, Then(Turns(4, 19200, 9600), Times(4, 38400)), 0},
        ResetCase{1200, 1200, 9600, L::Nothing, {1200}, 1},
        ResetCase{1200, 1200, 9600, L::Reset, {1200, 9600, 1200}, 1},
        ResetCase{1200, 1200, 9600, L::Ack, {1200, 9600}, 2},
        ResetCase{1200, 1200, 9600, L::Everything, Then(Turns(4, 1200, 9600), Times(4, 19200)), 0}),
    ResetCaseName);

}  // namespace tgx::test
