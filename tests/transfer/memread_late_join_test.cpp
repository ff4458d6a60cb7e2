// Memory Read opened while its line would not open (the device not plugged in yet) tells that once,
// in the port's box, and stays. Its Read tries the line again, telling the same box while the device
// stays away; once it is there, the modem's byte reaches the window.
#include <QPushButton>

#include "controls/numfield/spinval.h"
#include "query_fixture.h"
#include "transfer/formmemread.h"

namespace tgx::test {
namespace {

class MemReadLateJoinTest : public QueryTest {
  protected:
    formMemRead* window() {
        auto* w = static_cast<MemReadWindow*>(tool(WindowId::formMemRead));
        return w && w->window() && w->window()->loaded() ? w->window() : nullptr;
    }
};

TEST_F(MemReadLateJoinTest, ReadHearsTheModemOnceTheLineIsThere) {
    engineeringFlag = true;
    modem.memoryBytes = {{0x1A2B, 0xC3}};
    const std::string refused = "Could Not Open Com Port 1\r\nPort not available|";
    portPrimary().CloseCommPort();
    serialPrimary->failOpen = true;
    boxes.clear();
    main->RunCommand("menuEngReadMem");
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(boxTexts(), refused);
    window()->textAddress->setText("1A2B");
    // The user's presses come after the opening's events, and after each other's.
    for (const bool back : {false, true}) {
        boxes.clear();
        serialPrimary->failOpen = !back;
        QCoreApplication::processEvents();
        window()->buttonRead->click();
        if (!back) {
            EXPECT_EQ(boxTexts(), refused);
            EXPECT_TRUE(modem.commands.empty());
            ASSERT_NE(window(), nullptr);
        }
    }
    EXPECT_TRUE(runEventsUntil([&] { return window() && window()->textValue->Text() == "C3"; }))
        << boxTexts();
    EXPECT_EQ(modem.commands, std::vector<std::string>{"MEM 1A2B"});
    EXPECT_EQ(boxTexts(), "");
}

}  // namespace
}  // namespace tgx::test
