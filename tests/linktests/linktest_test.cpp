// The offline link test: pattern rotation, link qualities, the report line, the state machine on a
// fake window, and the window through the main window against the simulated modem.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "controls/numfield/spinval.h"
#include "core/diagidlist.h"
#include "linktests/formlinktst.h"
#include "linktests/linktest_logic.h"
#include "platform/clock.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "simmodem/linktest.h"
#include "transfer/query_fixture.h"

namespace tgx::test {

TEST(LinkTestBlocks, PatternRotatesOverNinetyNinePositions) {
    EXPECT_EQ(LinkTestCommand(0), std::string("LISTX ") + kLinkTestPattern);
    EXPECT_EQ(LinkTestCommand(0).size(), 105u);
    const std::string second = LinkTestCommand(1);
    EXPECT_EQ(second.substr(6, 5), "BCDEF");
    EXPECT_EQ(second.back(), 'A');
    EXPECT_EQ(LinkTestCommand(99), LinkTestCommand(0));
}

TEST(LinkTestBlocks, QualitiesFromTheCounts) {
    const LinkQualities q = ComputeLinkQualities(5, 8, 6, 8, 8);
    EXPECT_EQ(QualityText(q.toRemote), "62.500 %");
    EXPECT_EQ(QualityText(q.fromRemote), "75.000 %");
    EXPECT_EQ(QualityText(q.overall), "46.875 %");
    EXPECT_EQ(QualityText(ComputeLinkQualities(3, 0, 0, 0, 0).toRemote), "0.000 %");
}

// The remote's two counts are four bits each; a total that wrapped below the good count is no
// fraction, and the blocks the remote answered stand in. No quality shows above 100 %, and a total
// of 0 shows none.
TEST(LinkTestBlocks, QualitiesNeverExceedAHundredPercent) {
    struct Case {
        const char* what;
        double good, total, rxed, txed, responses;
        const char *toRemote, *overall;
    };
    const Case cases[] = {
        {"wrapped total: the answered blocks", 14, 2, 6, 8, 7, "87.500 %", "65.625 %"},
        {"total at 0", 3, 0, 4, 4, 4, "0.000 %", "0.000 %"},
        {"wrapped, nothing sent yet", 9, 1, 0, 0, 0, "0.000 %", "0.000 %"},
        {"an answer to a block sent before Clear", 9, 2, 2, 2, 3, "100.000 %", "100.000 %"},
        {"good equal to total is a fraction", 15, 15, 1, 2, 0, "100.000 %", "50.000 %"},
        {"no counts from the remote yet", 0, 0, 5, 5, 5, "0.000 %", "0.000 %"},
    };
    for (const Case& c : cases) {
        const LinkQualities q = ComputeLinkQualities(c.good, c.total, c.rxed, c.txed, c.responses);
        EXPECT_EQ(QualityText(q.toRemote), c.toRemote) << c.what;
        EXPECT_EQ(QualityText(q.overall), c.overall) << c.what;
    }
}

TEST(LinkTestBlocks, ReportLine) {
    EXPECT_EQ(LinkReportHeader().size(), 111u);
    const std::string line = FormatLinkReportLine("12", "34", "100", "98", "97", "99.000 %", "97.000 %",
                                                  "96.030 %", "10:11:12  03/04/2026");
    EXPECT_EQ(line, std::string(5, ' ') + "12" + std::string(8, ' ') + "34" + std::string(10, ' ') + "100" +
                        std::string(10, ' ') + "98" + std::string(11, ' ') + "97" + std::string(5, ' ') +
                        "99.000" + std::string(7, ' ') + "97.000" + std::string(4, ' ') + "96.030" +
                        "  10:11:12  03/04/2026");
    EXPECT_EQ(line.size(), 111u);
}

// ---- the state machine on a fake window

class FakeLinkHost : public LinkHost {
  public:
    bool active = true, sendOk = true, nvx = false;
    int responseMs = -1, txMs = -1;
    std::vector<std::string> sent;
    bool controls = true, closed = false;
    int fetches = 0;

    bool timeRuns() const override { return active; }
    void startResponseTimer(int ms) override { responseMs = ms; }
    void stopResponseTimer() override { responseMs = -1; }
    void startTxTimer(int ms) override { txMs = ms; }
    void stopTxTimer() override { txMs = -1; }
    bool sendCommand(const std::string& c, double, int16_t) override {
        if (!sendOk) return false;
        sent.push_back(c);
        return true;
    }
    bool nvxPort() const override { return nvx; }
    void fetchSettings() override { ++fetches; }
    void closeWindow() override { closed = true; }
    void showCounts(double, double, double) override {}
    void showQualities(const LinkQualities&) override {}
    void showRunState(bool blocksGoing) override { controls = !blocksGoing; }
    void incrementTestNumber() override {}
};

class LinkLogicTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetMonotonicSource([this] { return now; });
        logic.testState = LinkState::Idle;
    }
    void TearDown() override { platform::SetMonotonicSource({}); }
    static std::string diag(int unit, int good, int total) {
        std::string p(8, '\0');
        p[0] = static_cast<char>(unit >> 8);
        p[1] = static_cast<char>(unit & 0xFF);
        p[2] = 25;
        p[3] = 120;
        p[7] = static_cast<char>(good << 4 | total);
        return p;
    }
    // The whole answer to a block from `unit`, the list-style reply in two parts.
    void answer(double unit = 34, double after = 0.1) {
        now += after;
        logic.RxDmpData(6, -1, "");
        logic.RxDmpData('g', unit, diag(static_cast<int>(unit), 15, 15));
        const std::string reply = listReply;
        logic.RxDmpData('s', unit, reply.substr(0, 10));
        logic.RxDmpData('s', unit, reply.substr(10));
    }

    double now = 10;
    ScriptedMessageBoxes boxes;
    FakeLinkHost host;
    LinkTestLogic logic{host};
    std::string listReply = ListReplyText();

    static std::string ListReplyText() {
        SimModem m;
        m.loadRecord(ModemRecord());
        char head[32];
        std::snprintf(head, sizeof head, "034: V%d.%02d ", m.live.major, m.live.minor);
        return head + m.live.listText + "\r";
    }
};

TEST_F(LinkLogicTest, BlocksCountAndTheCountEndsTheTest) {
    logic.StartLinkTest("34", 3, 0);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.responseMs, 6000);
    EXPECT_EQ(host.txMs, 250);
    answer(34, 0.3);  // a round trip of 250 ms or more sends the next block at once
    EXPECT_EQ(host.sent.size(), 2u);
    answer(34, 0.1);  // a quicker one waits for the interval
    EXPECT_EQ(host.sent.size(), 2u);
    logic.onTxTimer();
    EXPECT_EQ(host.sent.size(), 3u);
    answer();
    logic.onTxTimer();
    EXPECT_EQ(host.sent.size(), 3u);
    EXPECT_EQ(logic.testState, LinkState::Idle);
    EXPECT_TRUE(host.controls);
    EXPECT_EQ(logic.blocksTxed, 3);
    EXPECT_EQ(logic.responsesRxed, 3);
    EXPECT_EQ(logic.blocksRxed, 3);
    EXPECT_EQ(host.sent[1].substr(6, 5), "BCDEF");
}

TEST_F(LinkLogicTest, AnswersFromAnotherUnitAreNotCounted) {
    logic.StartLinkTest("34", 0, 0);
    answer(35);
    EXPECT_EQ(logic.responsesRxed, 0);
    EXPECT_EQ(logic.blocksRxed, 0);
    // A reply from elsewhere while the remote's is awaited is not taken for it.
    logic.RxDmpData('g', 34, diag(34, 15, 15));
    logic.RxDmpData('s', 35, listReply);
    EXPECT_EQ(logic.blocksRxed, 0);
    EXPECT_EQ(logic.testState, LinkState::ReplyAwaited);
    logic.RxDmpData('s', 34, listReply);
    EXPECT_EQ(logic.blocksRxed, 1);
}

TEST_F(LinkLogicTest, StartNeedsAValidRemoteShortId) {
    for (const char* text : {"0", "255", "1024", "-3"}) {
        logic.StartLinkTest(text, 0, 0);
        EXPECT_TRUE(host.sent.empty()) << text;
        EXPECT_EQ(logic.testState, LinkState::Idle) << text;
        EXPECT_TRUE(host.controls) << text;
    }
    EXPECT_EQ(boxes.shown().size(), 4u);
    logic.StartLinkTest("1023", 0, 0);
    EXPECT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(logic.remoteId, 1023);
}

// A Remote ID that is no number (the ID list is empty) starts the test toward the remote it had.
TEST_F(LinkLogicTest, StartWithoutANumberKeepsTheRemoteId) {
    const std::pair<const char*, double> cases[] = {{"", 0}, {"abc", 0}, {" 34 ", 34}, {"", 34}, {"34x", 34}};
    for (const auto& [text, remote] : cases) {
        logic.testState = LinkState::Idle;
        host.sent.clear();
        logic.StartLinkTest(text, 0, 0);
        EXPECT_EQ(host.sent.size(), 1u) << text;
        EXPECT_EQ(logic.remoteId, remote) << text;
        EXPECT_FALSE(host.controls) << text;
        logic.StopSendingBlocks();
    }
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(LinkLogicTest, ClearDuringAnOutstandingBlockDoesNotStallTheTest) {
    logic.StartLinkTest("34", 0, 1000);
    logic.RxDmpData(6, -1, "");
    logic.Clear();
    logic.RxDmpData('g', 34, diag(34, 15, 15));
    logic.RxDmpData('s', 34, listReply);
    EXPECT_EQ(logic.blocksRxed, 0);
    logic.onTxTimer();
    EXPECT_EQ(host.sent.size(), 2u);
}

TEST_F(LinkLogicTest, FailedSendsAreNotCounted) {
    host.sendOk = false;
    logic.StartLinkTest("34", 0, 0);
    EXPECT_EQ(logic.blocksTxed, 0);
    EXPECT_EQ(logic.testState, LinkState::Idle);
    EXPECT_TRUE(host.controls);
    host.sendOk = true;
    logic.StartLinkTest("34", 0, 0);
    EXPECT_EQ(logic.blocksTxed, 1);
}

TEST_F(LinkLogicTest, PauseLetsTheOutstandingReplyFinishTheBlock) {
    logic.StartLinkTest("34", 0, 0);
    logic.RxDmpData(6, -1, "");
    logic.RxDmpData('g', 34, diag(34, 5, 8));
    logic.StopSendingBlocks();
    EXPECT_EQ(logic.testState, LinkState::LastReplyAwaited);
    EXPECT_TRUE(host.controls);
    logic.RxDmpData('s', 34, listReply);
    EXPECT_EQ(logic.blocksRxed, 1);
    EXPECT_EQ(logic.testState, LinkState::Idle);
    EXPECT_EQ(logic.remoteGoodCount, 5);
    EXPECT_EQ(logic.remoteTotalCount, 8);
}

TEST_F(LinkLogicTest, TimeOutGivesTheBlockUpAndClosingAfterTheSettingsNeedsNoReset) {
    logic.StartLinkTest("34", 0, 0);
    logic.onResponseTimer();
    EXPECT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(logic.blocksRxed, 0);
    logic.regLastIndex = -1;
    logic.EndLinkTest();
    EXPECT_TRUE(host.closed);
    EXPECT_EQ(host.sent.size(), 2u);
}

// ---- the window against the simulated modem

class LinkWindowTest : public QueryTest {
  protected:
    void SetUp() override {
        QueryTest::SetUp();
        diagIdList = DiagIdList{};
        diagIdList.entries[0].id = 34;
        diagIdList.entries[1].id = 1;  // the local unit is never offered
        diagIdList.diagIdCount = 2;
        modem.remoteUnits = {34, 35};
    }
    void TearDown() override {
        diagIdList = DiagIdList{};
        QueryTest::TearDown();
    }
    formLinkTst* open() {
        main->action("menuUtilsLinkTst")->trigger();
        auto* e = dynamic_cast<LinkWindow*>(tool(WindowId::formLinkTst));
        return e ? e->window() : nullptr;
    }
    bool ready(formLinkTst* w) {
        return runEventsUntil(
            [w] { return w->buttonStart->isEnabled() && w->loaded() && w->isActiveChild(); }, 5000);
    }
    static std::string text(QLabel* l) { return l->text().toStdString(); }
    // Opens the window and lets it read the modem's settings; nullptr when it does not become idle.
    formLinkTst* openIdle() {
        formLinkTst* w = open();
        if (!w || !runEventsUntil([&] { return linkLogic().testState == LinkState::Idle; }, 8000))
            return nullptr;
        settle();
        return w;
    }
    // Runs a test of `blocks` blocks to its end.
    bool runBlocks(formLinkTst* w, double blocks) {
        w->textNbrOfBlocks->setNumVal(blocks);
        w->buttonStart->click();
        return runEventsUntil([w] { return w->buttonStart->isEnabled(); }, 8000);
    }
    LinkTestLogic& linkLogic() { return dynamic_cast<LinkWindow*>(tool(WindowId::formLinkTst))->logic(); }
};

TEST_F(LinkWindowTest, RunsBlocksAgainstTheRemoteAndWritesTheReport) {
    ASSERT_TRUE(main->action("menuUtilsLinkTst")->isEnabled());
    formLinkTst* w = openIdle();
    ASSERT_NE(w, nullptr) << boxTexts();
    EXPECT_EQ(w->textLocalId->NumVal(), 1);
    ASSERT_EQ(w->comboRemoteIDs->count(), 1);
    EXPECT_EQ(w->comboRemoteIDs->currentText().toStdString(), "34");
    ASSERT_TRUE(runBlocks(w, 3));
    EXPECT_EQ(text(w->labelBlocksTxed), "3");
    EXPECT_EQ(text(w->labelResponsesRxed), "3");
    EXPECT_EQ(text(w->labelBlocksRxed), "3");
    EXPECT_EQ(text(w->labelOverallLinkQuality), "100.000 %");
    auto* group = modem.group<SimLinkTestCommands>();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->blocks.size(), 3u);
    EXPECT_EQ(group->blocks[1].substr(0, 5), "BCDEF");

    const std::string file = dir.path("link.txt");
    dialogs.queueAnswer(file);
    w->buttonSave->click();
    dialogs.queueAnswer(file);
    boxes.queueAnswer(MsgResult::No);
    w->buttonSave->click();
    const std::string content = readFile(file);
    ASSERT_EQ(content.size(), 3u * 113u);
    EXPECT_EQ(content.substr(0, 111), LinkReportHeader());
    EXPECT_EQ(content.substr(113, 17), std::string(6, ' ') + "1" + std::string(8, ' ') + "34");
}

// The line closes as the modem's cable is pulled: Start while it is still away says why and sends
// nothing, and once it is back Start runs blocks again.
TEST_F(LinkWindowTest, StartTriesALostLineAgain) {
    formLinkTst* w = openIdle();
    ASSERT_NE(w, nullptr) << boxTexts();
    serialPrimary->failOpen = true;
    serialPrimary->hangUp();
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, 1000));
    boxes.clear();
    w->textNbrOfBlocks->setNumVal(2);
    w->buttonStart->click();
    EXPECT_EQ(boxTexts(), "Could Not Open Com Port 1\r\nPort not available|");  // one failure, one box
    EXPECT_TRUE(w->buttonStart->isEnabled());
    auto* group = modem.group<SimLinkTestCommands>();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->blocks.empty());

    serialPrimary->failOpen = false;
    boxes.clear();
    ASSERT_TRUE(runBlocks(w, 2)) << boxTexts();
    EXPECT_EQ(text(w->labelBlocksRxed), "2");
    EXPECT_EQ(boxTexts(), "");
}

// The remote's four-bit counts on the labels and in the report: a total wrapped below its good
// count (14 good of 2) shows what the window counted itself; a total of 0 shows no quality.
TEST_F(LinkWindowTest, TheRemotesCountsShowNoQualityAboveAHundredPercentAndNoneOfAZeroTotal) {
    struct Row {
        int good, total;
        const char* toRemote;
        const char* overall;
        const char* reported;  // the to-remote field of the report's result line
    };
    const Row rows[] = {{14, 2, "100.000 %", "100.000 %", "    100.000"},
                        {3, 0, "0.000 %", "0.000 %", "      0.000"}};
    formLinkTst* w = openIdle();
    ASSERT_NE(w, nullptr) << boxTexts();
    auto* group = modem.group<SimLinkTestCommands>();
    ASSERT_NE(group, nullptr);
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.good) + " of " + std::to_string(r.total));
        w->buttonClear->click();
        group->goodCount = r.good;
        group->totalCount = r.total;
        ASSERT_TRUE(runBlocks(w, 2));
        ASSERT_EQ(text(w->labelResponsesRxed), "2");
        EXPECT_EQ(text(w->labelLinkQualityToRemote), r.toRemote);
        EXPECT_EQ(text(w->labelOverallLinkQuality), r.overall);

        const std::string file = dir.path("link" + std::to_string(r.total) + ".txt");
        dialogs.queueAnswer(file);
        w->buttonSave->click();
        const std::string content = readFile(file);
        ASSERT_EQ(content.size(), 2u * 113u);
        // Columns 55 to 65 of the result line.
        EXPECT_EQ(content.substr(113 + 55, 11), r.reported);
    }
}

TEST_F(LinkWindowTest, FailedReportWriteIsReported) {
    formLinkTst* w = open();
    ASSERT_NE(w, nullptr);
    runEventsUntil(
        [&] {
            return dynamic_cast<LinkWindow*>(tool(WindowId::formLinkTst))->logic().testState ==
                   LinkState::Idle;
        },
        8000);
    boxes.clear();
    dialogs.queueAnswer(dir.path("missing/folder/link.txt"));
    w->buttonSave->click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Save Link Test File As");
}

}  // namespace tgx::test

namespace tgx::test {

// A run started and ended from the keyboard leaves the keyboard in the window, on the button that
// acts (Pause while blocks run, Start again after): Return in the block count starts the run, and the
// count, disabled under the keyboard, leaves it on no control, where Escape would reach nothing.
TEST_F(LinkWindowTest, ARunStartedFromTheKeyboardKeepsItInTheWindow) {
    formLinkTst* w = openIdle();
    ASSERT_NE(w, nullptr) << boxTexts();
    w->textNbrOfBlocks->setNumVal(3);
    main->activateWindow();
    w->textNbrOfBlocks->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(runEventsUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && w->textNbrOfBlocks->isAncestorOf(focus);
    }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(linkLogic().testState != LinkState::Idle) << "Return pressed Start";
    EXPECT_EQ(QApplication::focusWidget(), w->buttonPause);
    ASSERT_TRUE(runEventsUntil([&] { return linkLogic().testState == LinkState::Idle; }, 8000));
    EXPECT_EQ(text(w->labelBlocksTxed), "3");
    EXPECT_EQ(QApplication::focusWidget(), w->buttonStart);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(tool(WindowId::formLinkTst)->loaded()) << "Escape closes the window";
}

// The program's own closing (File > Exit) while blocks run closes the window and the program at the
// first asking.
TEST_F(LinkWindowTest, ExitWhileBlocksRunClosesTheProgramAtOnce) {
    formLinkTst* w = openIdle();
    ASSERT_NE(w, nullptr) << boxTexts();
    w->textNbrOfBlocks->setNumVal(0);  // no end of its own
    w->buttonStart->click();
    ASSERT_TRUE(runEventsUntil([&] { return linkLogic().blocksTxed > 1; }, 5000));
    EXPECT_TRUE(main->close()) << "the program closes at the first asking";
    EXPECT_TRUE(main->unloaded());
    EXPECT_FALSE(tool(WindowId::formLinkTst)->loaded());
    EXPECT_EQ(boxTexts(), "");
}

}  // namespace tgx::test

namespace tgx::test {

// Where the keyboard is, for a failure's message.
std::string KeyboardOn(const formLinkTst* w) {
    const QWidget* f = QApplication::focusWidget();
    if (!f) return "nothing";
    for (auto [control, name] : {std::pair<const QWidget*, const char*>{w->buttonStart, "Start"},
                                 {w->buttonPause, "Pause"},
                                 {w->buttonSave, "Save"},
                                 {w->comboRemoteIDs, "Remote ID"},
                                 {w->textLocalId, "Local ID"},
                                 {w->textNbrOfBlocks, "# of Blocks"}})
        if (f == control || control->isAncestorOf(f)) return name;
    return f->metaObject()->className();
}

// The program's window active, past its splash, as a person works in it: the keyboard goes where the
// program puts it.
bool ProgramActive(QWidget* main) {
    main->activateWindow();
    return runEventsUntil([main] { return main->isActiveWindow(); }, 5000);
}

// The keyboard on `control`, as Tab puts it there.
bool KeyboardTo(QWidget* control) {
    control->setFocus(Qt::TabFocusReason);
    return runEventsUntil([control] { return QApplication::focusWidget() == control; });
}

// The modem restarts and the window reads its settings again: the fetch's window over it closed, the
// keyboard is on Start, which the window enables as it goes idle, not on the local ID the person left
// it on, a field that only shows the modem's.
TEST_F(LinkWindowTest, AfterASettingsFetchTheKeyboardIsOnStartNotOnTheLocalId) {
    showPastSplash();
    ASSERT_TRUE(ProgramActive(main.get()));
    formLinkTst* w = openIdle();
    ASSERT_NE(w, nullptr) << boxTexts();
    ASSERT_TRUE(KeyboardTo(w->textLocalId->textDigits()));
    modem.sendFrame('r', "");
    ASSERT_TRUE(runEventsUntil([&] { return linkLogic().testState == LinkState::FetchingSettings; }));
    ASSERT_TRUE(
        runEventsUntil([&] { return linkLogic().testState == LinkState::Idle && w->isActiveChild(); }));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), w->buttonStart) << "the keyboard is on " << KeyboardOn(w);
}

// A run left behind another window goes on there and ends by itself; the window brought back to the
// front has the keyboard, which was on Pause, on Start.
TEST_F(LinkWindowTest, BroughtBackAfterItsRunTheKeyboardIsOnStart) {
    showPastSplash();
    ASSERT_TRUE(ProgramActive(main.get()))
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
    formLinkTst* w = openIdle();
    ASSERT_NE(w, nullptr) << boxTexts();
    w->textNbrOfBlocks->setNumVal(4);
    ASSERT_TRUE(KeyboardTo(w->buttonStart));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(runEventsUntil([&] { return linkLogic().blocksTxed > 0; }, 5000));
    ASSERT_EQ(QApplication::focusWidget(), w->buttonPause) << KeyboardOn(w);
    main->action("menuUtilsDiagFilter")->trigger();
    ASSERT_TRUE(runEventsUntil([&] { return !w->isActiveChild(); }));
    ASSERT_TRUE(runEventsUntil([&] { return linkLogic().testState == LinkState::Idle; }, 8000));
    EXPECT_FALSE(w->isActiveChild());
    EXPECT_EQ(linkLogic().blocksRxed, 4);
    main->action("menuUtilsLinkTst")->trigger();
    ASSERT_TRUE(
        runEventsUntil([&] { return w->isActiveChild() && linkLogic().testState == LinkState::Idle; }));
    settle();
    EXPECT_TRUE(w->buttonStart->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), w->buttonStart) << "the keyboard is on " << KeyboardOn(w);
}

// Save pressed from the keyboard and its box cancelled: the keyboard is back on Save.
TEST_F(LinkWindowTest, AfterTheSaveBoxIsCancelledTheKeyboardIsOnSave) {
    showPastSplash();
    ASSERT_TRUE(ProgramActive(main.get()))
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
    formLinkTst* w = openIdle();
    ASSERT_NE(w, nullptr) << boxTexts();
    int asked = 0;
    // A box of its own over the program, as the file box is, cancelled.
    SetFileDialogHandler([&](const FileDialogRequest&) {
        ++asked;
        QDialog box(main.get());
        QTimer::singleShot(0, &box, &QDialog::reject);
        box.exec();
        return std::string();
    });
    ASSERT_TRUE(KeyboardTo(w->buttonSave));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    SetFileDialogHandler([](const FileDialogRequest&) { return std::string(); });
    settle();
    ASSERT_EQ(asked, 1);
    EXPECT_EQ(QApplication::focusWidget(), w->buttonSave) << "the keyboard is on " << KeyboardOn(w);
}

}  // namespace tgx::test
