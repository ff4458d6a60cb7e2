// A write run whose serial line goes away after its writes went in, in every window that programs a
// modem, through the termios layer: the simulated modem behind a link that the settings file maps
// COM1 to. The modem takes the run's writes and the device goes while the save is unanswered (the
// save not taken; the serial-number record, which the modem keeps as it takes it, taken but its
// answer held back). The run ends as a failed write, told with the window's own message for the step
// cut short (the Parms Read/Write window's in words for the lost line); nothing advances as after a
// success; and with the same modem back (no power cycle: its working values still hold the writes,
// unsaved) the next run leaves it keeping everything over a power cycle, although its change check
// finds nothing new.
#include <QPushButton>

#include "controls/numfield/spinval.h"
#include "deck/radiotables.h"
#include "link/requestengine.h"
#include "programming/formprogcommentid.h"
#include "programming/formprogsn.h"
#include "shell_plug_fixture.h"
#include "transfer/formparmsrdwr.h"
#include "transfer/transfer_fixture.h"

namespace tgx::test {

namespace {

bool IsSave(const std::string& command) {
    for (const char* save : {"DEV00SAVE", "DEV00NOVSAVE", "DECK00NOVSAVE", "DECK00NOVTABLESAVE", "NOVSAVE"})
        if (command == save) return true;
    return false;
}

bool IsInit(const std::string& command) {
    return command.rfind("INITTALVORA ", 0) == 0;
}

}  // namespace

class WriteCutShortTest : public ShellPlugTest {
  protected:
    void SetUp() override {
        BuildCrc32Table(kCrc32Polynomial);
        ShellPlugTest::SetUp();
    }
    template <typename Entry>
    auto* form(WindowId id) {
        auto* entry = dynamic_cast<Entry*>(main->windows().get(id));
        auto* w = entry ? entry->window() : nullptr;
        return w && w->loaded() ? w : nullptr;
    }
    formParmsRdWr* rdwr() { return form<ParmsRdWrWindow>(WindowId::formParmsRdWr); }
    formProgCommentID* commentId() { return form<ProgCommentIdWindow>(WindowId::formProgCommentID); }
    formProgSN* serialNumber() { return form<ProgSnWindow>(WindowId::formProgSN); }
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> all;
        for (const auto& b : boxes.shown()) all.push_back(b.text);
        return all;
    }
};

TEST_F(WriteCutShortTest, TheLostLineIsAFailedWriteAndTheNextRunLeavesNothingUnsaved) {
    const RadioParms record = ModemRecord();
    const int16_t id = record.Device0Parms.originAddress;
    const int16_t newId = static_cast<int16_t>(id + 1);
    constexpr uint32_t kNewSerial = 0x00C0FFEE;
    // The Parms Read/Write window's run ends when it closes, or (Program) when it is idle again.
    const auto rdwrEnded = [this] { return !rdwr() || !rdwr()->logic.running(); };
    const auto idle = [](auto* w) { return w && w->logic.requestState() == IdState::Idle; };
    // An identity window opened, with the modem's settings fetched.
    const auto fetched = [this, idle](auto open) {
        return [this, idle, open] {
            auto* w = open();
            return w && w->logic.parmsFetched() && idle(w) &&
                   !main->windows().get(WindowId::formParmsGetCurrent)->loaded();
        };
    };
    struct Case {
        const char* name;
        std::function<void()> open;  // the window, and what is to be written
        std::function<bool()> opened;
        std::function<void()> write;  // starts the run
        std::function<bool()> ended;
        std::function<bool(const std::string&)> cutAt;  // the request the device goes at
        SimModem::Fault cut;                            // what the modem does with it meanwhile
        std::string failure;                            // the window's own message for the step cut short
        std::function<void()> nothingAdvanced, advanced;
        std::function<bool(const SimModem::Memory&)> kept;
    };
    const std::vector<Case> cases = {
        {"Program Parameters",
         [&] {
             workingParms = record;
             main->RunCommand("menuEditProgram");
             if (rdwr()) rdwr()->textShortID->setNumVal(newId);
         },
         [&] { return rdwr() != nullptr; }, [&] { rdwr()->buttonOk->click(); }, rdwrEnded, IsSave,
         SimModem::Fault::Silent, "The line to the modem was lost during Parameter Save.",
         [&] { EXPECT_EQ(rdwr()->shortIdField(), newId) << "the Short ID advanced"; },
         [&] { EXPECT_EQ(rdwr()->shortIdField(), newId + 1); },
         [&](const SimModem::Memory& m) { return m.registers[0].at(160) == newId; }},
        {"Copy Parameters",
         [&] {
             workingParms = record;
             workingParms.CwidInfo = {7, "KX9NEW"};
             main->RunCommand("menuEditCopyParms");
         },
         [&] { return rdwr() != nullptr; }, [&] { rdwr()->buttonOk->click(); }, rdwrEnded, IsSave,
         SimModem::Fault::Silent, "The line to the modem was lost during Parameter Save.", [] {}, [] {},
         [&](const SimModem::Memory& m) { return m.cwidText == "KX9NEW" && m.cwidInterval == 7; }},
        {"Write Production Parameters",
         [&] {
             productionFlag = true;
             // The production record is the modem's own: read from it, it names its serial number.
             workingParms = record;
             workingParms.VersionInfo.serialNumber = modem->saved.serialNumber;
             workingParms.Device1Parms.port.dataForwardTimer =
                 static_cast<int16_t>(record.Device1Parms.port.dataForwardTimer + 3);
             main->RunCommand("menuTestWriteParms");
         },
         [&] { return rdwr() != nullptr; }, [&] { rdwr()->buttonOk->click(); }, rdwrEnded, IsSave,
         SimModem::Fault::Silent, "The line to the modem was lost during Table Save.", [] {}, [] {},
         [&](const SimModem::Memory& m) {
             SimModem changed;
             changed.loadRecord(workingParms);
             return m.registers[1] == changed.saved.registers[1];
         }},
        {"Program Comment / ID", [&] { main->RunCommand("menuEditProgCommentID"); },
         fetched([&] { return commentId(); }),
         [&] {
             commentId()->textShortID->setNumVal(newId);
             commentId()->buttonProgShortId->click();
         },
         [&] { return idle(commentId()); }, IsSave, SimModem::Fault::Silent,
         "Unit not responding to Save ID!", [] {}, [] {},
         [&](const SimModem::Memory& m) { return m.registers[0].at(160) == newId; }},
        {"Program Serial Number",
         [&] {
             productionFlag = true;
             main->RunCommand("menuTestProgSN");
         },
         fetched([&] { return serialNumber(); }),
         [&] {
             serialNumber()->textDecimalID->setNumVal(kNewSerial);
             serialNumber()->buttonInitTalvora->click();
         },
         [&] { return idle(serialNumber()); }, IsInit, SimModem::Fault::Late,
         "Unit not responding to Init Command!", [] {}, [] {},
         [&](const SimModem::Memory& m) { return m.serialNumber == kNewSerial; }},
    };
    double serial = 0x2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A modem of its own for each case: the port remembers what each modem is owed.
        RadioParms own = record;
        own.VersionInfo.serialNumber = ++serial;
        modem->loadRecord(own);
        modem->resets = 0;
        c.open();
        ASSERT_TRUE(runEventsUntil(c.opened, kEndToEndLimitMs)) << ::testing::PrintToString(boxTexts());
        boxes.clear();

        // The writes go in; no answer comes out of the request the device goes at.
        modem->faultWhen = c.cutAt;
        modem->faultFrom = c.cut;
        modem->lateMs = 600000;
        c.write();
        ASSERT_TRUE(runEventsUntil([&] { return modem->fault == c.cut; }, kEndToEndLimitMs))
            << ::testing::PrintToString(boxTexts());
        const SimModem::Memory live = modem->live, saved = modem->saved;
        // The modem's working values hold the writes; the save was not taken.
        ASSERT_TRUE(c.kept(live)) << ::testing::PrintToString(modem->commands);
        if (c.cut == SimModem::Fault::Silent) {
            ASSERT_FALSE(c.kept(saved));
        }
        modem.pullOut();
        ASSERT_TRUE(runEventsUntil([&] { return c.ended() && boxTexts().size() >= 2; }, kEndToEndLimitMs))
            << ::testing::PrintToString(boxTexts());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const std::vector<std::string> told = boxTexts();
        ASSERT_EQ(told.size(), 2u) << ::testing::PrintToString(told);
        EXPECT_EQ(told[0].rfind("Lost Com Port 1\r\n", 0), 0u) << told[0];
        EXPECT_EQ(told[1], c.failure + "\n" + kHalfWrittenText);
        c.nothingAdvanced();

        // The same modem back, as it was: the next run of the window.
        ASSERT_TRUE(modem.plugIn([&](SimModem& m) {
            m.loadRecord(own);
            m.live = live;
            m.saved = saved;
        }));
        ASSERT_TRUE(runEventsUntil([] { return portPrimary().GetCommPortOpen(); }, kEndToEndLimitMs));
        boxes.clear();
        if (!c.opened()) {
            c.open();
            ASSERT_TRUE(runEventsUntil(c.opened, kEndToEndLimitMs)) << ::testing::PrintToString(boxTexts());
        }
        c.write();
        ASSERT_TRUE(runEventsUntil([&] { return modem->resets > 0 && c.ended(); }, kEndToEndLimitMs))
            << ::testing::PrintToString(boxTexts());
        EXPECT_EQ(boxTexts(), std::vector<std::string>{});
        EXPECT_TRUE(c.kept(modem->saved)) << ::testing::PrintToString(modem->commands);
        c.advanced();

        for (int i = 0; i < kWindowCount; ++i)
            if (ToolWindow* w = main->windows().get(static_cast<WindowId>(i)); w && w->loaded()) w->unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        productionFlag = false;
    }
}

}  // namespace tgx::test
