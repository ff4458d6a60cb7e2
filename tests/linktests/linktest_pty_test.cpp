// The link test window's main road through the termios layer: the program's main window on COM1,
// which the settings file maps to a pseudo-terminal with the simulated modem on its master side;
// the window reads the local modem, runs blocks to a remote unit and saves its report.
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

class LinkTestPtyTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (!modem.openPty()) GTEST_SKIP() << "no pseudo-terminal available";
        modem.loadRecord(ModemRecord());
        modem.remoteUnits = {34};
        writeFile(ini(), "[Serial Devices]\r\nCOM1=" + modem.ptySlaveName() + "\r\n");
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
    std::string boxTexts() const { return BoxTexts(boxes); }
    static std::string text(QLabel* l) { return l->text().toStdString(); }

    PtyModem modem;
};

TEST_F(LinkTestPtyTest, ThreeBlocksToTheRemoteAndTheReport) {
    main->RunCommand("menuUtilsLinkTst");
    auto* entry = dynamic_cast<LinkWindow*>(main->windows().get(WindowId::formLinkTst));
    ASSERT_TRUE(entry && entry->window());
    formLinkTst* w = entry->window();
    // The window reads the local modem's settings over the line first.
    ASSERT_TRUE(runEventsUntil([&] { return entry->logic().testState == 0 && w->buttonStart->isEnabled(); },
                               kEndToEndLimitMs))
        << boxTexts();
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

}  // namespace tgx::test
