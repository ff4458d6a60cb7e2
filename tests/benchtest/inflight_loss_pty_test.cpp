// What a window had in flight when its modem's line was lost: the command went out, the modem holds
// its answer, and the cable is pulled. The modem that comes back (the same one, or another, just
// powered up) hears nothing of the session that ended before the window has read it again, whether
// it is back while the port's Lost box still stands or only after the box was answered; the Lost box
// is the loss's one box. End to end through the termios layer, on a pseudo-terminal with the
// simulated modem.
#include <QPushButton>
#include <QTimer>

#include <string>
#include <tuple>

#include "benchtest/prodtest_lostline_fixture.h"
#include "diagnostics/formoffline.h"
#include "simmodem/diagnostics.h"
#include "windowclock.h"

namespace tgx::test {

namespace {

// What was in flight at the loss.
enum class Road { ProductionTestF5, DeckWrite, CalibrationKeying, OfflineF5, OfflineF6 };
// Which modem comes back.
enum class Back { SameModem, AnotherModem };
// When it is back: while the Lost box stands, or once it was answered.
enum class When { UnderTheLostBox, AfterTheLostBox };

const char* NameOf(Road r) {
    switch (r) {
        case Road::ProductionTestF5:
            return "ProductionTestF5";
        case Road::DeckWrite:
            return "DeckWrite";
        case Road::CalibrationKeying:
            return "CalibrationKeying";
        case Road::OfflineF5:
            return "OfflineF5";
        case Road::OfflineF6:
            return "OfflineF6";
    }
    return "";
}

bool IsOffline(Road r) {
    return r == Road::OfflineF5 || r == Road::OfflineF6;
}

RadioParms BackRecord(Back back) {
    RadioParms r = ModemRecord();
    if (back == Back::AnotherModem) {
        r.VersionInfo.serialNumber = 0x5678;
        r.RadioInfo.powerAdj = {0x31, 0x32, 0x33};
    }
    return r;
}

// What a window builds from its record of a modem, and the last command of a read of the modem.
const char* const kBuiltFromTheRecord[] = {"DEV00SET", "ONTP",    "TJDECK00SET",   "DECK00SET", "TXON",
                                           "TXOFF",    "GETRSSI", "XSTATIONRESET", "EXT"};
constexpr char kLastRead[] = "DEV02NOVPARD";

}  // namespace

class InFlightAtALossTest : public ProdTestLostLineTest,
                            public ::testing::WithParamInterface<std::tuple<Road, Back, When>> {
  protected:
    void prepare(SimModem& m, const RadioParms& record, Road road) {
        LoadModem(m, record);
        if (IsOffline(road)) {
            m.prefer("diagnostics");
            m.group<SimDiagnostics>()->on = true;
        } else {
            m.prefer("testmode");
        }
    }
    formOffLine* offline() {
        auto* entry = dynamic_cast<OfflineWindow*>(tool(WindowId::formOffLine));
        return entry && entry->loaded() ? entry->window() : nullptr;
    }
    bool offlineIdle() {
        formOffLine* w = offline();
        return w && w->logic.parmsRequested() && w->logic.requestState() == kOffIdle &&
               !tool(WindowId::formParmsGetCurrent)->loaded() && modem->pendingReplies() == 0;
    }
    // The road's window, its command sent and its answer held by the modem.
    void sendAndHold(Road road) {
        const char* held = nullptr;
        std::function<void()> press;
        if (IsOffline(road)) {
            main->RunCommand("menuUtilsOffLineDiags");
            ASSERT_TRUE(runEventsUntil([&] { return offlineIdle(); }, kEndToEndLimitMs)) << boxTexts();
            formOffLine* w = offline();
            if (road == Road::OfflineF6) {
                w->keyF5();
                ASSERT_TRUE(runEventsUntil([&] { return offlineIdle() && w->logic.keyedUnit().has_value(); },
                                           kEndToEndLimitMs))
                    << boxTexts();
            }
            held = road == Road::OfflineF5 ? "TXON" : "TXOFF";
            press = [w, road] { road == Road::OfflineF5 ? w->keyF5() : w->keyF6(); };
        } else {
            formProdTest* prod = openProductionTest();
            ASSERT_TRUE(prod) << boxTexts();
            if (road == Road::ProductionTestF5) {
                held = "TXON";
                press = [prod] { prod->Form_KeyDown(kKeyF5, 0); };
            } else if (road == Road::DeckWrite) {
                held = "TJDECK00SET";
                press = [prod] {
                    prod->engine.tuneRecord().PwrAdj = {0x44, 0x44, 0x44};
                    prod->engine.retuneChannel();
                };
            } else {
                formProgPwr* power = openPowerCalibration(*prod);
                ASSERT_TRUE(power) << boxTexts();
                held = "TXON";
                press = [power] { power->buttonOk->click(); };
            }
        }
        modem->holdWhen = [held](const std::string& command) { return command.rfind(held, 0) == 0; };
        press();
        ASSERT_TRUE(runEventsUntil([&] { return !modem->heldBytes().empty(); }, kEndToEndLimitMs))
            << boxTexts() << testing::PrintToString(modem->commands);
    }
    // The ports' ticks, which pace the retries of a lost line.
    bool portTick(const QObject* timer) const {
        const auto* t = qobject_cast<const QTimer*>(timer);
        return t && t->parent() == main.get() && t->interval() == 50 && t->timerType() == Qt::PreciseTimer;
    }
};

TEST_P(InFlightAtALossTest, TheModemBackHearsNothingOfTheOldSessionBeforeItIsRead) {
    const auto& [road, back, when] = GetParam();
    prepare(*modem.operator->(), ModemRecord(), road);
    ASSERT_NO_FATAL_FAILURE(sendAndHold(road));

    const RadioParms record = BackRecord(back);
    const TimerTicks ticks([this](const QObject* t) { return portTick(t); });
    bool plugged = false, reopened = false;
    boxes.clear();
    if (when == When::UnderTheLostBox)
        boxes.onShow = [&](const MsgBoxRequest& box) {
            if (box.text.rfind("Lost Com Port", 0) != 0 || plugged) return;
            plugged = modem.plugIn([&](SimModem& m) { prepare(m, record, road); });
            reopened = runEventsUntil([&] { return portPrimary().GetCommPortOpen(); }, kEndToEndLimitMs);
            // The windows' time runs on under the box: their time-outs, retries and polls.
            const int from = ticks.count();
            runEventsUntil([&] { return ticks.count() >= from + 2 * 20 * 3; }, kEndToEndLimitMs);
        };
    modem.pullOut();
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, kEndToEndLimitMs));
    boxes.onShow = nullptr;
    if (when == When::UnderTheLostBox) {
        ASSERT_TRUE(plugged && reopened) << "the line stayed closed under the box";
    } else {
        ASSERT_TRUE(modem.plugIn([&](SimModem& m) { prepare(m, record, road); }));
        ASSERT_TRUE(runEventsUntil([&] { return portPrimary().GetCommPortOpen(); }, kEndToEndLimitMs));
    }
    // Whatever the windows do by themselves once the box is answered: their polls, time-outs and
    // retries.
    const int from = ticks.count();
    runEventsUntil([&] { return ticks.count() >= from + 2 * 20 * 3; }, kEndToEndLimitMs);

    const auto& heard = modem->commands;
    const size_t read = heardAt(kLastRead);
    for (const char* built : kBuiltFromTheRecord)
        EXPECT_TRUE(heardAt(built) == heard.size() || heardAt(built) > read)
            << built << " before the modem was read: " << testing::PrintToString(heard);
    size_t lost = 0;
    for (const MsgBoxRequest& box : boxes.shown()) lost += box.text.rfind("Lost Com Port", 0) == 0;
    EXPECT_EQ(lost, 1u) << boxTexts();
}

INSTANTIATE_TEST_SUITE_P(
    , InFlightAtALossTest,
    ::testing::Combine(::testing::Values(Road::ProductionTestF5, Road::DeckWrite, Road::CalibrationKeying,
                                         Road::OfflineF5, Road::OfflineF6),
                       ::testing::Values(Back::SameModem, Back::AnotherModem),
                       ::testing::Values(When::UnderTheLostBox, When::AfterTheLostBox)),
    [](const auto& info) {
        return std::string(NameOf(std::get<0>(info.param))) +
               (std::get<1>(info.param) == Back::SameModem ? "SameModem" : "AnotherModem") +
               (std::get<2>(info.param) == When::UnderTheLostBox ? "UnderTheLostBox" : "AfterTheLostBox");
    });

}  // namespace tgx::test
