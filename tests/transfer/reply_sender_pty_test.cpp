// Whose reply ends a request, through the termios layer with the simulated modem on a pseudo-terminal:
// each read and write step of the transfer, of the current-settings fetch and of the version, list
// information and memory read windows, once with the modem's own reply and then with the same reply
// from another unit (the frame's sender is unit 2, its text unchanged, and the modem says nothing),
// whole or in pieces, with the modem's unit known to the port or not. The modem's reply is taken and
// the run goes on; another unit's ends nothing, and the step is sent again until it fails in its own
// box. Only while no unit is known can another unit's reply not be told from the modem's: a banner
// so taken names the modem's unit for the rest of the read, any other answer names nobody.
#include <algorithm>
#include <functional>
#include <ostream>

#include "pty_transfer_fixture.h"
#include "testsupport.h"
#include "transfer/listrequest_logic.h"
#include "transfer/memread_logic.h"
#include "transfer/parmsgetcurrent_logic.h"
#include "transfer/verreqst_logic.h"

namespace tgx::test {

namespace {

// The record as read from the modem, with every group a copy writes changed: comment, CWID, the
// three devices, a channel's frequency and the calibration tables.
void ChangeEverywhere(RadioParms& r) {
    r.VersionInfo.comment = "Pump 9";
    r.CwidInfo = {7, "KX9XYZ"};
    r.Device0Parms.txTimeout = static_cast<int16_t>(r.Device0Parms.txTimeout + 1);
    r.Device1Parms.port.dataForwardTimer = static_cast<int16_t>(r.Device1Parms.port.dataForwardTimer + 2);
    r.Device2Parms.port.dataForwardTimer = static_cast<int16_t>(r.Device2Parms.port.dataForwardTimer + 3);
    r.RadioInfo.channels[2].txFrequency += 25000;
    r.TableParms.RssiTable[7] = static_cast<int16_t>(r.TableParms.RssiTable[7] + 1);
}

// A step of a run: the command that asks it (the first the run sends with this start), and the box
// its failure shows.
struct Step {
    const char* name;
    ParmsRdWrMode mode;
    const char* command;
    const char* failure;
    // The step after it fails instead, where the other unit's reply is taken while no unit is known
    // (the banner's).
    const char* failsAfter = nullptr;
    // Sends of the command before the failure: four at each rate a search tries.
    size_t sends = 4;
};

void PrintTo(const Step& step, std::ostream* out) {
    *out << step.name;
}

}  // namespace

class ReplySenderTest : public PtyTransferTest, public ::testing::WithParamInterface<Step> {
  protected:
    // A run of `mode` whose replies to the commands `fromOtherUnit` picks come from unit 2. A copy
    // finds the modem as the document was read from it, and the document changed everywhere.
    int runMode(ParmsRdWrMode mode, std::function<bool(const std::string&)> fromOtherUnit = {}) {
        ptyModem.loadRecord(ModemRecord());
        if (mode >= ParmsRdWrMode::Copy) {
            EXPECT_EQ(runPty(ParmsRdWrMode::ReadAll), 0);
            EXPECT_TRUE(rdwr.readSucceeded) << boxTexts();
            ChangeEverywhere(workingParms);
            rdwr.nvxShortID = 1;  // the copy to an NVX modem keeps the modem's own Short ID
        }
        ptyModem.commands.clear();
        boxes.clear();
        ptyModem.otherUnitWhen = std::move(fromOtherUnit);
        const int timeouts = runPty(mode);
        ptyModem.otherUnitWhen = nullptr;
        return timeouts;
    }
    size_t sent(const std::string& command) const {
        return static_cast<size_t>(
            std::count_if(ptyModem.commands.begin(), ptyModem.commands.end(),
                          [&](const std::string& c) { return c.starts_with(command); }));
    }
};

TEST_P(ReplySenderTest, TheModemsReplyIsTakenAndAnotherUnitsIsNot) {
    const Step& step = GetParam();
    const std::string command = step.command;
    {
        SCOPED_TRACE("the modem's reply");
        EXPECT_EQ(runMode(step.mode), 0) << "no time-out: every reply was taken";
        EXPECT_EQ(boxTexts(), "");
        EXPECT_GE(sent(command), 1u);
    }
    for (const bool known : {false, true}) {
        for (const size_t pieces : {size_t{0}, size_t{8}}) {
            SCOPED_TRACE(std::string("the same reply from another unit") + (pieces ? " in pieces" : "") +
                         (known ? ", the modem's unit known" : ", no unit known"));
            portPrimary().NoteModemUnit(known ? 1 : -1);
            ptyModem.maxFrameData = pieces;
            runMode(step.mode, [&](const std::string& c) {
                return command.empty() ? c.empty() : c.starts_with(command);
            });
            ptyModem.maxFrameData = 0;
            EXPECT_FALSE(rdwr.running());
            EXPECT_FALSE(rdwr.readSucceeded && step.mode == ParmsRdWrMode::ReadAll);
            const bool bannerTaken = step.failsAfter && !known;
            const std::string failure = bannerTaken ? step.failsAfter : step.failure;
            EXPECT_TRUE(boxTexts().starts_with(failure + "\n") || boxTexts() == failure + "|") << boxTexts();
            EXPECT_EQ(boxes.shown().size(), 1u);
            if (!bannerTaken) {
                EXPECT_EQ(sent(command), step.sends) << "sent at each rate, then failed";
            }
            EXPECT_EQ(portPrimary().dmpBaudRate, 9600);
        }
    }
}

std::string StepName(const ::testing::TestParamInfo<Step>& info) {
    return info.param.name;
}

using M = ParmsRdWrMode;
INSTANTIATE_TEST_SUITE_P(
    Steps, ReplySenderTest,
    ::testing::Values(
        Step{"Banner", M::ReadAll, "", "Unit not responding with Version!",
             "Unit not responding with Board Revision!", 12},
        Step{"BoardRev", M::ReadAll, "GETRev", "Unit not responding with Board Revision!"},
        Step{"List", M::ReadAll, "LIST", "Unit not responding with List Info!"},
        Step{"Cwid", M::ReadAll, "CWID", "Unit not responding with CWID Info!"},
        Step{"Deck", M::ReadAll, "DECK00NOVPARD", "Unit not responding with Deck 0 Info!"},
        Step{"Device0", M::ReadAll, "DEV00NOVPARD", "Unit not responding with Device 0!"},
        Step{"Device1", M::ReadAll, "DEV01NOVPARD", "Unit not responding with Device 1!"},
        Step{"Device2", M::ReadAll, "DEV02NOVPARD", "Unit not responding with Device 2!"},
        Step{"Table", M::ReadAll, "DECK00NOVTABLEGET", "Unit not responding with Table Info!"},
        Step{"Comment", M::CopyAllUnattended, "COMMENT:", "Unit not responding to Program Comment!"},
        Step{"CommentSave", M::CopyAllUnattended, "DEV00SAVE", "Unit not responding to Save Comment!"},
        Step{"CwidSet", M::CopyAllUnattended, "CWID ", "Unit not responding to Save CWID Information!"},
        Step{"Device0Set", M::CopyAllUnattended, "DEV00NOVSET", "Unit not responding to Program Dev0!"},
        Step{"Device1Set", M::CopyAllUnattended, "DEV01NOVSET", "Unit not responding to Program Dev1!"},
        Step{"Device2Set", M::CopyNvx, "DEV02NOVSET", "Unit not responding to Program Dev2!"},
        Step{"DeckHeader", M::CopyAllUnattended, "DECK00NOVSET 00:", "Unit not responding to Program Tune!"},
        Step{"DeckChannel", M::CopyAllUnattended, "DECK00NOVSET 01",
             "Unit not responding to Program Frequency!"},
        Step{"DeckSave", M::CopyAllUnattended, "DECK00NOVSAVE", "Unit not responding to Deck Save!"},
        Step{"TableSet", M::CopyAllUnattended, "DECK00NOVTABLESET", "Unit not responding to Program Table!"},
        Step{"TableSave", M::CopyAllUnattended, "DECK00NOVTABLESAVE", "Unit not responding to Table Save!"},
        Step{"ParmSave", M::CopyAllUnattended, "NOVSAVE", "Unit not responding to Parameter Save!"}),
    StepName);

namespace {

// The version and list information windows' side of their logic.
struct QueryWindow : QueryHost {
    bool timerRunning = false;
    bool closed = false;
    std::string shown;
    void startResponseTimer(int) override { timerRunning = true; }
    void stopResponseTimer() override { timerRunning = false; }
    void startTickTimer(int) override {}
    void stopTickTimer() override {}
    bool isActiveChild() const override { return true; }
    void incrementTestNumber(bool) override {}
    void closeWindow() override { closed = true; }
    void showText(const std::string& text, bool) override { shown = text; }
};

enum class Query { Version, ListInformation, MemoryRead, CurrentSettings };

struct QueryStep {
    const char* name;
    Query query;
    const char* command;
    const char* failure;
    size_t sends;  // of the command before the failure: four at each rate a search tries
    // While no unit is known: "" where the other unit's reply is taken, as nothing tells it from the
    // modem's; the failure of the step after, where a banner so taken named the other unit; nullptr
    // where it fails as with the unit known.
    const char* unknownFailure = nullptr;
};

void PrintTo(const QueryStep& step, std::ostream* out) {
    *out << step.name;
}

}  // namespace

class QueryRunTest : public PtyTransferTest {
  protected:
    // The query's run, with the replies to the commands `fromOtherUnit` picks from unit 2; whether
    // it ended with its reading.
    bool runQuery(Query query, std::function<bool(const std::string&)> fromOtherUnit = {}) {
        ptyModem.commands.clear();
        boxes.clear();
        ptyModem.otherUnitWhen = std::move(fromOtherUnit);
        bool read = false;
        if (query == Query::CurrentSettings) {
            ParmsGetCurrentLogic logic(host, portPrimary());
            forwarder.to = [&](const DmpMessage& m) { logic.RxDmpData(m); };
            logic.parmsSet = CurrentParmsSet::Programmable;
            logic.autoStart();
            ptyModem.run([&] { return logic.running(); }, [&] { return host.timerRunning; },
                         [&] { logic.onResponseTimeout(); });
            read = logic.readSucceeded;
        } else if (query == Query::MemoryRead) {
            QueryWindow window;
            MemReadLogic memory(window, portPrimary());
            int byte = -1;
            forwarder.to = [&](const DmpMessage& m) {
                if (const int b = memory.RxDmpData(m); b >= 0) byte = b;
            };
            ptyModem.memoryBytes[0x12] = 0x34;
            memory.readMemory(0x12);
            ptyModem.run([&] { return memory.requestState() != MemReadLogic::Idle; },
                         [&] { return window.timerRunning; }, [&] { memory.onResponseTimeout(); });
            read = byte >= 0;
        } else {
            QueryWindow window;
            VerReqstLogic version(window, portPrimary());
            ListRequestLogic list(window, portPrimary());
            const bool isVersion = query == Query::Version;
            forwarder.to = [&](const DmpMessage& m) { isVersion ? version.RxDmpData(m) : list.RxDmpData(m); };
            isVersion ? version.ok() : list.ok();
            ptyModem.run([&] { return (isVersion ? version.requestState() : list.requestState()) != 0; },
                         [&] { return window.timerRunning; },
                         [&] { isVersion ? version.onResponseTimeout() : list.onResponseTimeout(); });
            read = !window.closed && !window.shown.empty();
        }
        ptyModem.otherUnitWhen = nullptr;
        return read;
    }
    size_t sent(const std::string& command) const {
        return static_cast<size_t>(std::count(ptyModem.commands.begin(), ptyModem.commands.end(), command));
    }
};

class QuerySenderTest : public QueryRunTest, public ::testing::WithParamInterface<QueryStep> {};

// Each query after a version request on the line, which named the modem as unit 1; then its reply
// from another unit, whole or in pieces, with the modem's unit known to the port or not.
TEST_P(QuerySenderTest, TheModemsReplyIsTakenAndAnotherUnitsIsNot) {
    const QueryStep& step = GetParam();
    const std::string command = step.command;
    ASSERT_TRUE(runQuery(Query::Version)) << boxTexts();
    ASSERT_EQ(portPrimary().ModemUnit(), 1);
    {
        SCOPED_TRACE("the modem's reply");
        EXPECT_TRUE(runQuery(step.query)) << boxTexts();
        EXPECT_EQ(boxTexts(), "");
        EXPECT_EQ(sent(command), 1u);
    }
    for (const bool known : {true, false}) {
        for (const size_t pieces : {size_t{0}, size_t{8}}) {
            SCOPED_TRACE(std::string("the same reply from another unit") + (pieces ? " in pieces" : "") +
                         (known ? ", the modem's unit known" : ", no unit known"));
            portPrimary().NoteModemUnit(known ? 1 : -1);
            ptyModem.maxFrameData = pieces;
            const bool read = runQuery(step.query, [&](const std::string& c) { return c == command; });
            ptyModem.maxFrameData = 0;
            const bool asKnown = known || !step.unknownFailure;
            const std::string failure = asKnown ? step.failure : step.unknownFailure;
            EXPECT_EQ(read, failure.empty());
            EXPECT_EQ(boxTexts(), failure.empty() ? "" : failure + "|");
            if (asKnown) {
                EXPECT_EQ(sent(command), step.sends);
            }
            if (!known && failure.empty()) {
                EXPECT_EQ(portPrimary().ModemUnit(), -1) << "another unit's answer named the modem";
            }
            EXPECT_EQ(portPrimary().dmpBaudRate, 9600) << "a search that found nothing ended where it began";
        }
    }
}

// A modem programmed with a new Short ID restarts as that unit: the port no longer knows which unit the
// modem on the line answers as, and the next query takes the modem's reply from its new unit, which
// names nobody: only a banner does.
TEST_F(QueryRunTest, AModemThatRestartedAsAnotherUnitIsAnsweredFromItsNewUnit) {
    ASSERT_EQ(runPty(ParmsRdWrMode::Read), 0);
    ASSERT_TRUE(rdwr.readSucceeded) << boxTexts();
    ASSERT_EQ(portPrimary().ModemUnit(), 1);
    host.shortId = 5;
    host.comment = "Pump 5";
    EXPECT_EQ(runPty(ParmsRdWrMode::Program), 0);
    ASSERT_EQ(boxTexts(), "");
    ASSERT_EQ(ptyModem.resets, 1);
    ASSERT_EQ(ptyModem.unitId, 5) << "the modem restarted as unit 5";
    EXPECT_TRUE(runQuery(Query::ListInformation)) << boxTexts();
    EXPECT_EQ(sent("LIST"), 1u);
    EXPECT_EQ(portPrimary().ModemUnit(), -1);
    EXPECT_TRUE(runQuery(Query::Version)) << boxTexts();
    EXPECT_EQ(portPrimary().ModemUnit(), 5);
}

std::string QueryStepName(const ::testing::TestParamInfo<QueryStep>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Queries, QuerySenderTest,
    ::testing::Values(QueryStep{"VersionBanner", Query::Version, "", "Unit not responding with Version!", 12,
                                "Unit not responding with Board Revision!"},
                      QueryStep{"VersionBoardRev", Query::Version, "GETRev",
                                "Unit not responding with Board Revision!", 4},
                      QueryStep{"ListInformation", Query::ListInformation, "LIST",
                                "Unit not responding with List!", 12, ""},
                      QueryStep{"MemoryRead", Query::MemoryRead, "MEM 0012",
                                "Unable to Complete Reading of Memory!", 1, ""},
                      QueryStep{"CurrentSettingsList", Query::CurrentSettings, "LIST",
                                "Unit not responding with List Info!", 4},
                      QueryStep{"CurrentSettingsDevice0", Query::CurrentSettings, "DEV00NOVPARD",
                                "Unit not responding with Device 0!", 4}),
    QueryStepName);

}  // namespace tgx::test
