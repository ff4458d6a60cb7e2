// The calibration windows' OK on a line whose device went away: the port is tried once and says why
// it stays closed, in the only box (the window adds none of its own), and once the device is back
// the next OK finds the line open again.
#include <QPushButton>
#include <functional>

#include "core/modes.h"
#include "simmodem/testmode.h"
#include "testmode/testmodeframe.h"
#include "transfer/query_fixture.h"
#include "tuning/calibration_windows.h"

namespace tgx::test {

class CalibrationLostPortTest : public QueryTest, public ::testing::WithParamInterface<CalibrationWindow> {
  protected:
    void SetUp() override {
        QueryTest::SetUp();
        engineeringFlag = true;
        modem.prefer("testmode");
    }
    void TearDown() override {
        if (ToolWindow* t = tool(GetParam().id)) t->unload();
        engineeringFlag = false;
        QueryTest::TearDown();
    }
};

TEST_P(CalibrationLostPortTest, OkOnALostLineSaysWhyAndWorksOnceTheDeviceIsBack) {
    ASSERT_TRUE(main->showOrFocus(GetParam().id, WindowOptions{}));
    const CalibrationView view = GetParam().view(tool(GetParam().id));
    ASSERT_TRUE(view.protocol && view.ok);
    QPushButton* ok = view.ok;
    // The window has taken the modem's settings (the fetch starts a turn after the window opens,
    // so its window being absent says nothing yet), and nothing is on its way; then the cable is
    // pulled.
    ASSERT_TRUE(runEventsUntil([&] {
        ToolWindow* fetch = tool(WindowId::formParmsGetCurrent);
        return view.protocol->parmsArrived && (!fetch || !fetch->loaded()) && modem.pendingReplies() == 0;
    })) << boxTexts();
    ASSERT_TRUE(ok->isEnabled());
    boxes.clear();
    // Still away when the port tries it again by itself.
    serialPrimary->failOpen = true;
    serialPrimary->hangUp();
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }));

    ok->click();
    EXPECT_EQ(boxTexts(),
              "Lost Com Port 1\r\ndevice disconnected|Could Not Open Com Port 1\r\nPort not available|");
    EXPECT_FALSE(portPrimary().GetCommPortOpen());

    serialPrimary->failOpen = false;
    const int opens = serialPrimary->openCount;
    ok->click();
    EXPECT_TRUE(portPrimary().GetCommPortOpen());
    EXPECT_EQ(serialPrimary->openCount, opens + 1);
    EXPECT_EQ(boxes.shown().size(), 2u) << boxTexts();
}

// Opened while its line is lost, the window's settings fetch tries the line and says why it stays
// closed; the window's own activation, which follows, adds no second box for that one failure.
TEST_P(CalibrationLostPortTest, OpenedOnALostLineSaysWhyOnce) {
    // A terminal holds the line open; then the cable is pulled.
    main->RunCommand("menuUtilsTextPrimary");
    ASSERT_TRUE(portPrimary().GetCommPortOpen());
    serialPrimary->failOpen = true;
    serialPrimary->hangUp();
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }));
    EXPECT_EQ(boxTexts(), "Lost Com Port 1\r\ndevice disconnected|");
    boxes.clear();

    main->showOrFocus(GetParam().id, WindowOptions{});
    const auto fetchGone = [&] {
        ToolWindow* fetch = tool(WindowId::formParmsGetCurrent);
        return !fetch || !fetch->loaded();
    };
    ASSERT_TRUE(runEventsUntil([&] { return fetchGone() && !boxes.shown().empty(); }));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(boxTexts(), "Could Not Open Com Port 1\r\nPort not available|");
    EXPECT_FALSE(portPrimary().GetCommPortOpen());
}

INSTANTIATE_TEST_SUITE_P(, CalibrationLostPortTest, ::testing::ValuesIn(kCalibrationWindows),
                         [](const ::testing::TestParamInfo<CalibrationWindow>& info) {
                             return info.param.name;
                         });

}  // namespace tgx::test
