// The port statistics window: a closed and an open port, the counters as traffic passes and when
// cleared, the frame captions following the port number, and the line boxes that take no clicks.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "terminals/formcomstats.h"
#include "terminals_fixture.h"

namespace tgx::test {

class ComStatsTest : public PortToolTest {
  protected:
    formComStats* open() {
        main->RunCommand("menuUtilsPortStats");
        formComStats* w = form<ComStatsWindow>(WindowId::formComStats);
        EXPECT_TRUE(w && w->loaded());
        return w;
    }
    static std::string text(const QLabel* l) { return l->text().toStdString(); }
    static std::string boxes(const formComStats::PortPanel& p) {
        std::string s;
        for (const QCheckBox* b : p.lineBoxes) s += b->isChecked() ? '1' : '0';
        return s;
    }
    CommCallbacks user;
};

TEST_F(ComStatsTest, AClosedPortShowsNothingAndItsBoxesTakeNoClick) {
    formComStats* w = open();
    for (const formComStats::PortPanel* p : {&w->primary, &w->secondary}) {
        EXPECT_FALSE(p->frame->isEnabled());
        EXPECT_EQ(text(p->labelBaudRate), "0");
        EXPECT_EQ(text(p->labelBytesTxed), "0");
        EXPECT_EQ(text(p->labelBytesRxed), "0");
        EXPECT_EQ(boxes(*p), "00000");
    }
    EXPECT_EQ(w->windowTitle().toStdString(), "Port Statistics");
    EXPECT_EQ(w->primary.frame->title().toStdString(), "Primary Port - COM1");
    EXPECT_EQ(w->secondary.frame->title().toStdString(), "Secondary Port - COM2");
    EXPECT_FALSE(w->primary.labelDribbleBytes->isVisibleTo(w));
    w->primary.lineBoxes[0]->click();  // the frame is disabled: it cannot even be clicked
    EXPECT_FALSE(w->primary.lineBoxes[0]->isChecked());
}

TEST_F(ComStatsTest, CountersFollowTheTrafficOnTheRefreshTimerAndClearAtOnce) {
    engineeringFlag = true;
    portPrimary().RegisterForRawData(&user);
    formComStats* w = open();
    EXPECT_TRUE(w->primary.labelDribbleBytes->isVisibleTo(w));
    portPrimary().SendString("hello", PortTxMode::BufferedNoHandshake);
    serialPrimary->receive("abc");
    ASSERT_TRUE(runEventsUntil([&] { return text(w->primary.labelBytesRxed) == "3"; }, 1000));
    EXPECT_EQ(text(w->primary.labelBytesTxed), "5");
    EXPECT_TRUE(w->primary.frame->isEnabled());
    EXPECT_EQ(text(w->primary.labelBaudRate), "9600");
    // A fake line without modem-control lines of its own reports CTS, DSR and DCD on.
    EXPECT_EQ(boxes(w->primary).substr(2), "111");
    // A click changes no line and no box.
    const std::string shown = boxes(w->primary);
    w->primary.lineBoxes[0]->click();
    w->primary.lineBoxes[2]->click();
    EXPECT_EQ(boxes(w->primary), shown);
    w->primary.buttonClear->click();
    EXPECT_EQ(text(w->primary.labelBytesRxed), "0");
    EXPECT_EQ(text(w->primary.labelBytesTxed), "0");
    EXPECT_FALSE(w->secondary.frame->isEnabled());
    portPrimary().DeRegisterForAll(&user);
    ASSERT_TRUE(runEventsUntil([&] { return !w->primary.frame->isEnabled(); }, 1000));
}

TEST_F(ComStatsTest, TheFrameCaptionFollowsThePortNumberOnly) {
    formComStats* w = open();
    portPrimary().portNumber = 4;
    ASSERT_TRUE(runEventsUntil([&] { return w->primary.frame->title() == "Primary Port - COM4"; }, 1000));
    // The same number over IP: the caption stays.
    portPrimary().tcpUseIpPort = true;
    portPrimary().RestoreTcpUseIpPort();
    w->timerPolling_Timer();
    EXPECT_EQ(w->primary.frame->title().toStdString(), "Primary Port - COM4");
    portPrimary().portNumber = 5;
    w->timerPolling_Timer();
    EXPECT_EQ(w->primary.frame->title().toStdString(), "Primary Port - IP5");
}

}  // namespace tgx::test
