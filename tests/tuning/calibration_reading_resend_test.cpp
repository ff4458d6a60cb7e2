// The power and receive-gain windows on the simulated modem: a reading the modem leaves unanswered
// is asked for again, as the RSSI windows ask for theirs, and once given up OK comes back.
#include "calibration_fixture.h"

namespace tgx::test {

namespace {

struct PowerWindow {
    using Host = FakeProgPwrHost;
    using Logic = ProgPwrLogic;
    static constexpr const char* kReading = "GETRawFWPOWER";
    static void prepare() {
        testParms.powerCalPoints.powerW = {0.5f, 1.0f, 2.0f, 3.5f, 5.0f};
        testParms.powerCalPoints.powerAd = {1, 2, 3, 4, 5};
    }
};

struct RxGainWindow {
    using Host = FakeRxGainHost;
    using Logic = RxGainLogic;
    static constexpr const char* kReading = "GETPEAK";
    static void prepare() { testParms.rxGainVpp = 2.0f; }
};

}  // namespace

template <typename Window>
class CalibrationReadingResend : public SimModemTest {
  protected:
    void SetUp() override {
        SimModemTest::SetUp();
        forwarder.to = [this](const DmpMessage& m) { logic.onMessage(m); };
        testParms = TransceiverParms{};
        Window::prepare();
        currentParms = SimModem::DefaultRecord();
        logic.load();
        logic.activate();
        logic.updateParms(true);
        runLogic();
    }
    void TearDown() override {
        testParms = TransceiverParms{};
        currentParms = RadioParms{};
        SimModemTest::TearDown();
    }
    int runLogic() {
        return run([this] { return logic.protocol.requestInFlight(); }, [this] { return host.timerRunning; },
                   [this] { logic.onTimeout(); });
    }

    typename Window::Host host;
    typename Window::Logic logic{host, portPrimary()};
};

using ReadingWindows = ::testing::Types<PowerWindow, RxGainWindow>;
TYPED_TEST_SUITE(CalibrationReadingResend, ReadingWindows);

// Sent once and again at each of three time-outs, the count kept across the resends and none of
// them counted in the status bar; the fourth time-out gives the reading up and OK back, and the next
// poll asks afresh.
TYPED_TEST(CalibrationReadingResend, AnUnansweredReadingIsAskedThreeTimesMoreThenOkComesBack) {
    ASSERT_TRUE(this->logic.protocol.idle()) << this->boxTexts();
    this->testMode().silentCommand = TypeParam::kReading;
    for (int poll = 0; poll < 2; ++poll) {
        SCOPED_TRACE(poll);
        this->modem.commands.clear();
        this->host.okEnabled = false;  // a point being measured
        this->host.testNumber = 0;
        this->logic.onPoll();
        EXPECT_EQ(this->runLogic(), 4);
        EXPECT_EQ(this->commandWords(), std::vector<std::string>(4, TypeParam::kReading));
        EXPECT_EQ(this->host.testNumber, 0);
        EXPECT_TRUE(this->host.okEnabled);
        EXPECT_TRUE(this->logic.protocol.idle());
    }
}

}  // namespace tgx::test
