// The link test window's main road through the termios layer: the program's main window on COM1,
// which the settings file maps to a pseudo-terminal with the simulated modem on its master side;
// the window reads the local modem, runs blocks to a remote unit and saves its report, and carries
// on once a modem pulled out in the middle of a test is back.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "controls/numfield/spinval.h"
#include "core/diagidlist.h"
#include "linktests/formlinktst.h"
#include "linktests/linktest_logic.h"
#include "ptylink.h"
#include "shell/shell_fixture.h"
#include "simmodem/linktest.h"
#include "transfer/transfer_fixture.h"

namespace tgx::test {

// The main window with its primary port on `device`, which the settings file maps COM1 to.
class LinkTestPtyBase : public ShellTest {
  protected:
    void startOn(const std::string& device) {
        writeFile(ini(), "[Serial Devices]\r\nCOM1=" + device + "\r\n");
        start("", [this](PortControls& c, const std::string& settingsFile) {
            c.commPrimary = std::make_unique<platform::TermiosSerialPort>(settingsFile);
            serialPrimary = nullptr;
        });
        main->show();
        // After the main window's start, which reads the program's own list.
        diagIdList = DiagIdList{};
        diagIdList.entries[0].id = 34;
        diagIdList.diagIdCount = 1;
    }
    void TearDown() override {
        main.reset();
        ReleaseCommPorts();
        diagIdList = DiagIdList{};
        ShellTest::TearDown();
    }
    // Opens the window and waits until it has read the local modem's settings over the line.
    formLinkTst* openWindow() {
        main->RunCommand("menuUtilsLinkTst");
        entry = dynamic_cast<LinkWindow*>(main->windows().get(WindowId::formLinkTst));
        if (!entry || !entry->window()) return nullptr;
        formLinkTst* w = entry->window();
        const bool idle = runEventsUntil(
            [&] { return entry->logic().testState == LinkState::Idle && w->buttonStart->isEnabled(); },
            kEndToEndLimitMs);
        return idle ? w : nullptr;
    }
    // The local modem as unit `localUnit`, reaching unit 34 over the radio.
    void prepare(SimModem& modem) const {
        RadioParms record = ModemRecord();
        record.VersionInfo.shortId = record.Device0Parms.originAddress = localUnit;
        modem.loadRecord(record);
        modem.remoteUnits = {34};
    }
    std::string boxTexts() const { return BoxTexts(boxes); }
    static std::string text(QLabel* l) { return l->text().toStdString(); }

    int16_t localUnit = 1;
    LinkWindow* entry = nullptr;
};

class LinkTestPtyTest : public LinkTestPtyBase {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (!modem.openPty()) GTEST_SKIP() << "no pseudo-terminal available";
        prepare(modem);
        startOn(modem.ptySlaveName());
    }

    PtyModem modem;
};

TEST_F(LinkTestPtyTest, ThreeBlocksToTheRemoteAndTheReport) {
    formLinkTst* w = openWindow();
    ASSERT_TRUE(w) << boxTexts();
    EXPECT_EQ(w->textLocalId->NumVal(), 1);
    EXPECT_EQ(w->comboRemoteIDs->currentText().toStdString(), "34");

    w->textNbrOfBlocks->setNumVal(3);
    w->buttonStart->click();
    ASSERT_TRUE(runEventsUntil([&] { return w->buttonStart->isEnabled(); }, kEndToEndLimitMs)) << boxTexts();
    EXPECT_EQ(text(w->labelBlocksTxed), "3");
    EXPECT_EQ(text(w->labelResponsesRxed), "3");
    EXPECT_EQ(text(w->labelBlocksRxed), "3");
    EXPECT_EQ(text(w->labelLinkQualityToRemote), "100.000 %");
    EXPECT_EQ(text(w->labelOverallLinkQuality), "100.000 %");
    const auto* blocks = modem.group<SimLinkTestCommands>();
    ASSERT_NE(blocks, nullptr);
    ASSERT_EQ(blocks->blocks.size(), 3u);
    EXPECT_EQ(blocks->blocks[2].substr(0, 3), "CDE");  // each block's pattern turned one further

    const std::string file = dir.path("link.txt");
    dialogs.queueAnswer(file);
    w->buttonSave->click();
    const std::string report = readFile(file);
    ASSERT_EQ(report.size(), 2u * 113u) << report;
    EXPECT_EQ(report.substr(113, 7 + 10 + 13 + 12 + 13),
              "      1        34            3           3            3");
    EXPECT_EQ(boxTexts(), "");
}

// The local modem's own short ID is what the window reads into Local ID, and it is no remote.
class LinkTestUnitTwelveTest : public LinkTestPtyTest {
  protected:
    LinkTestUnitTwelveTest() { localUnit = 12; }
};

TEST_F(LinkTestUnitTwelveTest, LocalIdIsTheModemsShortId) {
    formLinkTst* w = openWindow();
    ASSERT_TRUE(w) << boxTexts();
    EXPECT_EQ(w->textLocalId->NumVal(), 12);
    EXPECT_EQ(entry->logic().modemParms.VersionInfo.shortId, 12);
    EXPECT_EQ(boxTexts(), "");
}

// The cable is pulled while blocks run: the port says so once; whether or not the window heard the
// line drop first, once the modem is back blocks run again, the test going on or Start starting it.
class LinkTestLostPortTest : public LinkTestPtyBase {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (!modem.plugIn([this](SimModem& m) { prepare(m); }))
            GTEST_SKIP() << "no pseudo-terminal available";
        startOn(modem.link());
        portPrimary().ForceCommPortOpen(PortTxMode::Dmp, 9600, 8, 1, "n");  // as the program does at start-up
    }

    PluggableModem modem{dir.path("modem")};
};

TEST_F(LinkTestLostPortTest, StartRunsBlocksAgainOnceTheModemIsBack) {
    formLinkTst* w = openWindow();
    ASSERT_TRUE(w) << boxTexts();
    w->textNbrOfBlocks->setNumVal(1000);
    w->buttonStart->click();
    ASSERT_TRUE(runEventsUntil([&] { return entry->logic().blocksRxed >= 2; }, kEndToEndLimitMs))
        << boxTexts();

    modem.pullOut();
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, 5000));
    EXPECT_EQ(boxTexts().rfind("Lost Com Port 1\r\n", 0), 0u) << boxTexts();
    const double before = entry->logic().blocksTxed;

    ASSERT_TRUE(modem.plugIn([this](SimModem& m) { prepare(m); }));
    boxes.clear();
    // The running test either goes on by itself or has stopped, and then Start runs a new one.
    auto moving = [&] { return entry->logic().blocksRxed >= before + 2; };
    auto ready = [&] { return w->buttonStart->isEnabled() && entry->logic().testState == LinkState::Idle; };
    ASSERT_TRUE(runEventsUntil([&] { return moving() || ready(); }, kEndToEndLimitMs))
        << "state " << static_cast<int>(entry->logic().testState) << " " << boxTexts();
    if (!moving()) w->buttonStart->click();
    EXPECT_TRUE(runEventsUntil([&] { return entry->logic().blocksRxed >= before + 2; }, kEndToEndLimitMs))
        << "state " << static_cast<int>(entry->logic().testState) << " " << boxTexts();
    EXPECT_EQ(boxTexts(), "");
}

}  // namespace tgx::test
