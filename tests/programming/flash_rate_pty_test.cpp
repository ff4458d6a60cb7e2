// Every step of a flash run talks at the rate of what listens on the line, whichever road the
// question that opens it took: answered at once with the person in the run, or waiting behind the
// window the person works in until they bring the flash forward, by any road (a click on it, the Window
// menu, Ctrl+Tab, or a program's end they cancelled, the flash having come forward under its question). The
// modem's own steps (its parameters read, its factory defaults, their restore) go at its 9600 baud, the boot
// loader's at 38400, and the loader's rate is off the line once the loader's steps are over. And Cancel
// during the parameter read sends nothing more and leaves the line as it found it. End to end through the
// termios layer, with the simulated modem and its boot loader on the master side of a
// pseudo-terminal; every write is noted with the rate the line had as it went out and the rate the
// far end listened at.
#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QtTest/QTest>
#include <tuple>

#include "flash_shell_fixture.h"
#include "windowclock.h"

namespace tgx::test {

namespace {

constexpr int kModemBaud = 9600;
constexpr int kLoaderBaud = 38400;

// The primary line's control: every write with the rate it went out at and the rate the modem (or
// its boot loader) listened at, and every change of the line's rate, RTS and handshaking.
class RatedPort : public PowerDsrPort {
  public:
    struct Write {
        std::string bytes;
        int baud;
        int heardAt;
    };
    bool setSettings(const platform::LineSettings& s) override {
        if (!PowerDsrPort::setSettings(s)) return false;
        baud = s.baud;
        changes.push_back("rate " + std::to_string(s.baud));
        return true;
    }
    void setRts(bool on) override {
        changes.push_back(on ? "RTS on" : "RTS off");
        PowerDsrPort::setRts(on);
    }
    void setHandshaking(int mode) override {
        changes.push_back("handshaking " + std::to_string(mode));
        PowerDsrPort::setHandshaking(mode);
    }
    bool write(std::string_view bytes) override {
        const bool taken = PowerDsrPort::write(bytes);
        if (taken) writes.push_back({std::string(bytes), baud, listener ? listener->baud : 0});
        return taken;
    }
    const SimModem* listener = nullptr;
    int baud = 0;
    std::vector<Write> writes;
    std::vector<std::string> changes;
};

// The questions of a run that can wait for the person.
enum class Question {
    Restart,   // the restart never came: the factory defaults follow
    Preamble,  // the extended preamble, just before the kept parameters go back
    Retry,     // a block never acknowledged, and the retry: the loader is woken again
    End,       // the run's last word
};
enum class Road { InFront, Click, WindowMenu, CtrlTab, CancelledEnd };

struct QuestionCase {
    Question question;
    const char* name;
    const char* asks;  // the question's first box
    std::string told;  // every box of the run
};

using RateCase = std::tuple<QuestionCase, Road>;

std::string RoadName(Road road) {
    switch (road) {
        case Road::InFront:
            return "InFront";
        case Road::Click:
            return "Click";
        case Road::WindowMenu:
            return "WindowMenu";
        case Road::CtrlTab:
            return "CtrlTab";
        case Road::CancelledEnd:
            return "CancelledEnd";
    }
    return {};
}

// The program's end's own questions, which are no box of the run's.
bool EndsQuestion(const std::string& text) {
    return text == "Save Data before closing?" || text.find("Stop Programming anyway?") != std::string::npos;
}

constexpr char kRestart[] =
    "Modem did NOT Respond with Restart.\r\nMake sure Serial Cable is Connected to Correct Port.";
constexpr char kPreamble[] =
    "It is Recommended that the Extended Preamble be set to 5 mS for Best Performance.\r\nDo you want this "
    "to "
    "be done automatically?";
constexpr char kNoAck[] = "Modem not responding to Program!";
constexpr char kRetry[] = "Do you want to try to Program the Flash Again? (Recommended)?";
constexpr char kComplete[] = "Flash Programming Complete.";
constexpr char kSaveData[] = "Save Data before closing?";

// Each text followed by "|", as BoxTexts gives them.
std::string Told(std::initializer_list<const char*> texts) {
    std::string all;
    for (const char* t : texts) all += std::string(t) + "|";
    return all;
}

}  // namespace

class FlashRateFixture : public FlashShellTest {
  public:
    std::unique_ptr<platform::SerialPort> primaryControl() override {
        auto control = std::make_unique<RatedPort>();
        control->inner.setDeviceOverride(modem.ptySlaveName());
        control->listener = &modem;
        power = control.get();
        rated = control.get();
        return control;
    }
    // Nothing is on its way in either direction, and the port holds nothing back: no bytes, and no
    // change of the line's rate waiting for the bytes before it to have had their line time.
    bool atRest() const {
        return lineCrossed() && modem.pendingReplies() == 0 && portPrimary().HeldOutputBytes() == 0 &&
               rated->baud == portPrimary().GetWorkingBaudRate();
    }
    // The flash waits on its response timer with the line at rest: nothing more will come before it
    // fires, and its tick is given now (the timer is held: HeldTimers).
    void tickWhenQuiet() {
        formProgFlash* w = flash();
        if (!w || !w->loaded() || !w->timerResponse->isActive() || !atRest() || loader.restartAwaited())
            return;
        QCoreApplication::processEvents();
        w = flash();
        if (w && w->loaded() && w->timerResponse->isActive() && atRest() && !loader.restartAwaited())
            w->timerResponse_Timer();
    }
    // The writes from the `from`th on that went out at another rate than the far end listened at.
    std::string misheard(size_t from = 0) const {
        std::string off;
        for (size_t i = from; i < rated->writes.size(); ++i) {
            const RatedPort::Write& w = rated->writes[i];
            if (w.baud != w.heardAt && off.size() < 300)
                off += CommandWord(w.bytes.substr(0, 16)) + " at " + std::to_string(w.baud) + " to " +
                       std::to_string(w.heardAt) + "; ";
        }
        return off;
    }

    // The person brings the flash, behind the window they work in, forward by `road`.
    void bringForward(Road road) {
        QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(flash()->parentWidget());
        ASSERT_NE(sub, nullptr);
        switch (road) {
            case Road::InFront:
                break;
            case Road::Click:
                QTest::mouseClick(sub, Qt::LeftButton, {}, QPoint(sub->width() / 2, sub->widget()->y() / 2));
                break;
            case Road::WindowMenu: {
                QMenu* menu = main->menu("menuWindow");
                ASSERT_NE(menu, nullptr);
                Q_EMIT menu->aboutToShow();
                QAction* item = nullptr;
                for (QAction* a : menu->actions())
                    if (a->text().contains(formProgFlash::kWaitingCaption)) item = a;
                ASSERT_NE(item, nullptr) << "the Window menu does not list the flash as waiting";
                item->trigger();
                break;
            }
            case Road::CtrlTab:
                ASSERT_NE(QApplication::focusWidget(), nullptr);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
                break;
            case Road::CancelledEnd:
                // File > Exit with the document changed, cancelled at its "Save Data" question; the
                // flash comes forward while that question stands (a refusal's box before it, answered,
                // handed it the front), and asks nothing under it.
                main->dataChanged = true;
                boxes.onShow = [this, chained = boxes.onShow](const MsgBoxRequest& r) {
                    if (r.text == kSaveData) {
                        tool(WindowId::formProgFlash)->focus();
                        askedUnderTheEnd = !flash()->logic.questionWaiting();
                    }
                    if (chained) chained(r);
                };
                // A run writing its image asks first whether to stop it: No. Else the program's own
                // question comes: Cancel.
                boxes.queueAnswer(WhatStopLeaves(flash()->logic.flashState()) != StopLeaves::Nothing
                                      ? MsgResult::No
                                      : MsgResult::Cancel);
                EXPECT_FALSE(main->close());
                break;
        }
    }

    RatedPort* rated = nullptr;
    bool askedUnderTheEnd = false;  // the run's question opened under the end's
};

class FlashRateTest : public FlashRateFixture, public ::testing::WithParamInterface<RateCase> {};

TEST_P(FlashRateTest, TheStepAQuestionOpensTalksAtItsModemsRate) {
    const QuestionCase& c = std::get<0>(GetParam());
    const Road road = std::get<1>(GetParam());
    RadioParms record = ModemRecord();
    record.Device0Parms.extendedTxTurnOn = c.question == Question::Preamble ? 2 : 6;
    modem.loadRecord(record);
    // The modem takes the loader's reset and comes up in its firmware, but its restart message is lost.
    loader.restarts = c.question != Question::Restart;
    // The flash's time-outs come when the line is at rest, as the window's own clock would bring them.
    HeldTimers held{[this](const QObject* timer) { return flash() && timer == flash()->timerResponse; }};

    // The question asked: the writes of the step its answer opens follow.
    std::optional<size_t> asked;
    int rateAsked = 0;
    boxes.onShow = [&](const MsgBoxRequest& r) {
        if (r.text != c.asks) return;
        asked = rated->writes.size();
        rateAsked = portPrimary().GetWorkingBaudRate();
        if (c.question == Question::Restart) modem.restartFromSaved();
        loader.restarts = true;
        loader.silent = false;  // the retry's loader answers
    };
    main->RunCommand("menuProgramFirmware");
    ASSERT_TRUE(flash() && flash()->loaded());
    ASSERT_TRUE(programActive());
    flash()->buttonOk->click();
    if (road != Road::InFront) {
        // The person goes on in another window, one that leaves the modem's line alone.
        main->RunCommand("menuUtilsPort");
        ASSERT_TRUE(tool(WindowId::formPortSettings) && tool(WindowId::formPortSettings)->loaded());
        ASSERT_FALSE(flash()->isActiveChild());
        bringWaitingForward = false;
    }
    ASSERT_TRUE(driveFlash([&] {
        // A block whose acknowledgement never comes, some way into the blocks.
        if (c.question == Question::Retry && !asked && loader.blocksWritten >= 3) loader.silent = true;
        tickWhenQuiet();
        return asked || flash()->logic.questionWaiting();
    })) << BoxTexts(boxes)
        << seen();
    int rateWaiting = 0;
    if (road != Road::InFront) {
        ASSERT_FALSE(asked) << "asked behind the window the person works in: " << BoxTexts(boxes);
        rateWaiting = portPrimary().GetWorkingBaudRate();
        bringForward(road);
        if (road == Road::CancelledEnd) {
            // Asked once the end's question is answered: not under it.
            ASSERT_TRUE(waitFor([&] { return asked.has_value(); })) << BoxTexts(boxes);
            EXPECT_FALSE(askedUnderTheEnd) << "asked under the end's question: " << BoxTexts(boxes);
        }
        ASSERT_TRUE(asked) << BoxTexts(boxes);
    }
    ASSERT_TRUE(driveFlash([&] {
        tickWhenQuiet();
        return false;
    })) << BoxTexts(boxes)
        << seen();

    std::string told;
    for (const MsgBoxRequest& b : boxes.shown())
        if (!EndsQuestion(b.text)) told += b.text + "|";
    EXPECT_EQ(told, c.told);
    EXPECT_EQ(misheard(), "");
    // The loader's question is asked with the modem in its loader; the others once the loader's steps
    // are over, or before they begin: the line is at the modem's rate while they wait and as they are
    // asked.
    const int questionsRate = c.question == Question::Retry ? kLoaderBaud : kModemBaud;
    EXPECT_EQ(rateAsked, questionsRate);
    if (road != Road::InFront) {
        EXPECT_EQ(rateWaiting, questionsRate);
    }
    if (c.question == Question::End) {
        EXPECT_EQ(rated->writes.size(), *asked) << "written after the run's end";
    } else {
        EXPECT_GT(rated->writes.size(), *asked) << "the answer started nothing";
    }
    EXPECT_TRUE(loader.readBack(280, 232) + loader.readBack(536, 232) == ExpectedFirmwareSectors());
}

INSTANTIATE_TEST_SUITE_P(
    Questions, FlashRateTest,
    ::testing::Combine(
        ::testing::Values(QuestionCase{Question::Restart, "Restart", kRestart, Told({kRestart, kComplete})},
                          QuestionCase{Question::Preamble, "Preamble", kPreamble,
                                       Told({kPreamble, kComplete})},
                          QuestionCase{Question::Retry, "Retry", kNoAck, Told({kNoAck, kRetry, kComplete})},
                          QuestionCase{Question::End, "End", kComplete, Told({kComplete})}),
        ::testing::Values(Road::InFront, Road::Click, Road::WindowMenu, Road::CtrlTab, Road::CancelledEnd)),
    [](const auto& info) { return std::get<0>(info.param).name + RoadName(std::get<1>(info.param)); });

// Cancel in the middle of the parameter read, pressed as a person presses it: the flash brought
// forward over the read's window, then its Cancel. The read ends with the run, nothing more goes out,
// and the line stays as the run found it: at the modem's rate throughout, RTS and handshaking as
// they were.
TEST_F(FlashRateFixture, CancelDuringTheParameterReadSendsNothingMoreAndLeavesTheLineAsFound) {
    bool held = false;
    modem.holdWhen = [&](const std::string& command) {
        return !held && command.rfind("DEV01NOVPARD", 0) == 0 && (held = true);
    };
    main->RunCommand("menuProgramFirmware");
    ASSERT_TRUE(flash() && flash()->loaded());
    ASSERT_TRUE(programActive());
    const int rateFound = portPrimary().GetWorkingBaudRate();
    const PortTxMode modeFound = portPrimary().GetWorkingTxMode();
    flash()->buttonOk->click();
    ASSERT_TRUE(waitFor([&] { return held && atRest(); })) << BoxTexts(boxes) << seen();
    ASSERT_EQ(flash()->logic.flashState(), FlashState::ReadingParms);
    ASSERT_NE(front(), formProgFlash::kCaption) << "the read's window opens in front";

    tool(WindowId::formProgFlash)->focus();
    ASSERT_TRUE(flash()->isActiveChild());
    const size_t written = rated->writes.size();
    const size_t changed = rated->changes.size();
    flash()->buttonCancel->click();
    EXPECT_FALSE(flash() && flash()->loaded());
    EXPECT_FALSE(tool(WindowId::formParmsGetCurrent)->loaded()) << "the read went on without its run";
    // The modem's answer to the read, held until now, comes to a run that has ended.
    modem.holdWhen = nullptr;
    modem.releaseHeld();
    ASSERT_TRUE(waitFor([&] { return atRest(); }));
    QCoreApplication::processEvents();

    EXPECT_EQ(rated->writes.size(), written) << "sent after the Cancel: " << seen();
    EXPECT_EQ(std::vector<std::string>(rated->changes.begin() + static_cast<std::ptrdiff_t>(changed),
                                       rated->changes.end()),
              std::vector<std::string>{})
        << "the line changed after the Cancel";
    EXPECT_EQ(misheard(), "");
    EXPECT_EQ(portPrimary().GetWorkingBaudRate(), rateFound);
    EXPECT_EQ(portPrimary().GetWorkingTxMode(), modeFound);
    EXPECT_EQ(BoxTexts(boxes), "");
}

}  // namespace tgx::test
