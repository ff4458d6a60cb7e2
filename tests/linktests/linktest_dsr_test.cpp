// The offline link test opened with no modem to talk to: a modem that is off is named in the window's
// own box, a line that would not open in the port's box alone; either way the window closes and sends
// nothing.
#include <QAction>

#include "linktests/formlinktst.h"
#include "platform/msgbox.h"
#include "transfer/query_fixture.h"

namespace tgx::test {

class LinkDsrTest : public QueryTest {
  protected:
    bool loaded() {
        ToolWindow* w = tool(WindowId::formLinkTst);
        return w && w->loaded();
    }
    // Opens the window and waits until it has closed again.
    bool openAndClosed() {
        main->action("menuUtilsLinkTst")->trigger();
        return runEventsUntil([&] { return !loaded(); }, 2000);
    }
};

TEST_F(LinkDsrTest, AModemThatIsOffIsNamedAndTheWindowCloses) {
    serialPrimary->dsrLine = false;
    portPrimary().timerCtrl_Timer();
    ASSERT_TRUE(openAndClosed());
    EXPECT_EQ(boxTexts(), "Make sure Modem is Connected to Serial Cable and Power is Applied!|");
    EXPECT_TRUE(modem.commands.empty());
}

// The port says why the line would not open, once; a box of the window's over it would say less.
TEST_F(LinkDsrTest, ALineThatWouldNotOpenIsToldByThePortAlone) {
    serialPrimary->failOpen = true;
    serialPrimary->hangUp();
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, 1000));  // the loss itself
    boxes.clear();
    ASSERT_TRUE(openAndClosed());
    EXPECT_EQ(boxTexts(), "Could Not Open Com Port 1\r\nPort not available|");
    EXPECT_TRUE(modem.commands.empty());
}

}  // namespace tgx::test
