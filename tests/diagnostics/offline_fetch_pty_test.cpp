// The Offline Diagnostics window reads the modem's settings through the current-settings window,
// when it opens and again when the modem restarts: the read runs without anyone clicking it, the
// diagnostics window is back in front afterwards and its Get Diags polls. End to end through the
// termios layer, on a real pseudo-terminal pair with the simulated modem on its master side; boxes
// are real ones, answered as a person answers them.
#include <QPointer>
#include <QPushButton>
#include <algorithm>

#include "diagnostics/formoffline.h"
#include "link/commandsenders.h"
#include "shell/shell_pty_fixture.h"

namespace tgx::test {

class OfflineFetchPtyTest : public ShellPtyTest {
  public:
    size_t count(const std::string& command) const {
        return static_cast<size_t>(std::count(modem.commands.begin(), modem.commands.end(), command));
    }
    void openOffline(formOffLine*& w) {
        ASSERT_TRUE(programActive());
        main->RunCommand("menuUtilsOffLineDiags");
        w = form<OfflineWindow>(WindowId::formOffLine);
        ASSERT_TRUE(w && w->loaded());
    }
};

TEST_F(OfflineFetchPtyTest, TheSettingsAreReadWithoutAClickAndTheWindowPollsAfter) {
    ClickedBoxes boxes;
    formOffLine* w = nullptr;
    ASSERT_NO_FATAL_FAILURE(openOffline(w));
    ToolWindow* fetch = tool(WindowId::formParmsGetCurrent);
    struct Road {
        const char* name;
        std::function<void()> start;
    } roads[] = {
        {"opened", [] {}},
        {"modem restarted", [&] { modem.sendFrame(static_cast<char>(kRestartOpcode), ""); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const size_t reads = count("GETRev");
        road.start();
        ASSERT_TRUE(waitFor([&] { return count("GETRev") > reads && !fetch->loaded(); }))
            << boxes.texts() << " in front: " << front() << seen();
        ASSERT_TRUE(waitFor([&] { return front() == formOffLine::kCaption && modem.pendingReplies() == 0; }))
            << " in front: " << front();
        const size_t polls = count("DIAG");
        w->buttonDiagsRead->click();
        EXPECT_TRUE(waitFor([&] { return count("DIAG") > polls; })) << seen();
        w->buttonDiagsStop->click();
        ASSERT_TRUE(waitFor([&] { return w->buttonDiagsRead->isEnabled() && modem.pendingReplies() == 0; }))
            << seen();
    }
    EXPECT_EQ(boxes.texts(), "");
}

// The person goes to another window (the port settings) while the read after the modem's restart
// runs: the read ends behind that window, and neither it nor the diagnostics window takes the front or
// the keyboard from the person.
TEST_F(OfflineFetchPtyTest, AReadEndingAfterThePersonWentElsewhereLeavesTheFrontThere) {
    ClickedBoxes boxes;
    formOffLine* w = nullptr;
    ASSERT_NO_FATAL_FAILURE(openOffline(w));
    ToolWindow* fetch = tool(WindowId::formParmsGetCurrent);
    ASSERT_TRUE(waitFor([&] {
        return !fetch->loaded() && front() == formOffLine::kCaption && modem.pendingReplies() == 0;
    })) << " in front: "
        << front();
    bool held = false;
    modem.holdWhen = [&held](const std::string& command) {
        return !held && command == "GETRev" && (held = true);
    };
    modem.sendFrame(static_cast<char>(kRestartOpcode), "");
    ASSERT_TRUE(waitFor([&] { return held && fetch->loaded(); })) << seen();

    main->RunCommand("menuUtilsPort");
    ASSERT_TRUE(tool(WindowId::formPortSettings)->loaded());
    ASSERT_EQ(front(), "Port Settings");
    QCoreApplication::processEvents();
    const QPointer<QWidget> keyboard = QApplication::focusWidget();
    modem.holdWhen = nullptr;
    modem.releaseHeld();
    ASSERT_TRUE(waitFor([&] { return !fetch->loaded() && modem.pendingReplies() == 0; })) << seen();
    QCoreApplication::processEvents();
    EXPECT_EQ(front(), "Port Settings");
    EXPECT_EQ(QApplication::focusWidget(), keyboard);
    EXPECT_EQ(boxes.texts(), "");
}

}  // namespace tgx::test
