// The port tools through the termios layer on a real pseudo-terminal, the simulated modem on its
// master side: OK of the settings dialog reopening the line on new settings with the modem still
// answering, the statistics counting that exchange, and a line toggled by the line test's timer.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "controls/numfield/spinval.h"
#include "link/commandsenders.h"
#include "simmodem.h"
#include "terminals/formcomstats.h"
#include "terminals/formportsettings.h"
#include "terminals/formporttest.h"
#include "terminals_fixture.h"

namespace tgx::test {

namespace {

struct DmpCounter : CommCallbacks {
    void RxDmpData(int) override { ++messages; }
    int messages = 0;
};

}  // namespace

class PortToolsPtyTest : public PortToolPtyTest {
  protected:
    void SetUp() override {
        PortToolPtyTest::SetUp();
        if (IsSkipped()) return;
        portPrimary().RegisterForDmpData(&counter, false);
        ASSERT_TRUE(portPrimary().GetCommPortOpen()) << termios.lastError();
    }
    void TearDown() override {
        portPrimary().DeRegisterForAll(&counter);
        PortToolPtyTest::TearDown();
    }
    // Asks the modem for its board revision and waits for the answer.
    bool exchange() {
        const int before = counter.messages;
        if (!SendDmpCommand(portPrimary(), "GETRev", 1, kTextOpcode)) return false;
        return runEventsUntil([&] { return counter.messages > before && modem.pendingReplies() == 0; }, 3000);
    }

    DmpCounter counter;
};

TEST_F(PortToolsPtyTest, OkReopensTheLineOnNewSettingsAndTheModemStillAnswers) {
    ASSERT_TRUE(exchange());
    main->RunCommand("menuUtilsPort");
    auto* settings = form<PortSettingsWindow>(WindowId::formPortSettings);
    ASSERT_TRUE(settings);
    pick(settings->primary.comboBaudRate, 38400);
    pick(settings->primary.comboStopBits, 2);
    settings->buttonOk->click();
    EXPECT_EQ(boxes.shown().size(), 0u);
    ASSERT_TRUE(portPrimary().GetCommPortOpen()) << termios.lastError();
    EXPECT_EQ(termios.settings().baud, 38400);
    EXPECT_EQ(termios.settings().stopBits, 2);
    EXPECT_TRUE(exchange());

    main->RunCommand("menuUtilsPortStats");
    auto* stats = form<ComStatsWindow>(WindowId::formComStats);
    ASSERT_TRUE(stats);
    stats->timerPolling_Timer();
    EXPECT_EQ(stats->primary.labelBaudRate->text().toStdString(), "38400");
    EXPECT_GT(stats->primary.labelBytesRxed->text().toInt(), 0);
    EXPECT_GT(stats->primary.labelBytesTxed->text().toInt(), 0);
}

TEST_F(PortToolsPtyTest, TheLineTestTogglesDtrFromItsTimer) {
    engineeringFlag = true;
    main->RunCommand("menuEngPortTest");
    auto* test = form<PortTestWindow>(WindowId::formPortTest);
    ASSERT_TRUE(test);
    test->checkContinuousToggling->click();
    test->textToggleTime->setText("0.0100");
    const int before = termios.dtrChanges;
    test->buttonToggle[static_cast<size_t>(TestLine::PrimaryDtr)]->click();
    ASSERT_TRUE(runEventsUntil([&] { return termios.dtrChanges >= before + 4; }));
    test->buttonToggle[static_cast<size_t>(TestLine::PrimaryDtr)]->click();
    EXPECT_FALSE(termios.dtr());
    EXPECT_TRUE(exchange());  // the line still carries the modem's answers
}

}  // namespace tgx::test
