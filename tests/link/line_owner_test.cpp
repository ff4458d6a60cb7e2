// Whose run a port's line is in, asked by the port itself: a run holds its own port's line and no
// other, and a window's request sequence holds its line until it ends, so that another window's
// sequence neither starts under it nor crosses its replies.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

#include "link/requestengine.h"
#include "port_fixture.h"

namespace tgx::test {

namespace {

struct Window : QObject, RequestHost {
    bool timing = false;
    void startResponseTimer(int) override { timing = true; }
    void stopResponseTimer() override { timing = false; }
    void requestResent() override {}
    void startTickTimer(int) override {}
    void stopTickTimer() override {}
};

Request Ask(const char* word) {
    Request r;
    r.send = [word](classComm& port) { return port.SendString(word, PortTxMode::BufferedNoHandshake) >= 0; };
    r.reply = [](const DmpMessage&, std::string&) { return ReplyVerdict::Complete; };
    return r;
}

}  // namespace

class LineOwnerPortTest : public PortTest {
  protected:
    void SetUp() override {
        PortTest::SetUp();
        other->InitCommCtrl(&otherFake, 1, 2, nullptr);
        for (classComm* p : {port.get(), other.get()})
            p->ForceCommPortOpen(PortTxMode::BufferedNoHandshake, 9600, 8, 1, "n");
        SetLineRunHooks({nullptr,
                         [this](const QObject* owner, const QObject*, bool tell, bool) {
                             if (!tell) return;
                             MsgBox(owner == &run ? "run" : "sequence", MsgButtons::Ok, MsgIcon::Critical);
                         },
                         nullptr});
    }
    void TearDown() override { SetLineRunHooks({}); }
    std::string writesOn(platform::FakeSerialPort& f) const {
        std::string all;
        for (const auto& w : f.writes) all += w;
        return all;
    }

    platform::FakeSerialPort otherFake;
    std::unique_ptr<classComm> other = std::make_unique<classComm>();
    QObject run, window;
};

// A row per port: the run holds the line of the port it took, and another window's send and change of
// settings on the other port go ahead there.
TEST_F(LineOwnerPortTest, ARunHoldsItsOwnPortsLineAndNoOther) {
    for (const bool runOnFirst : {true, false}) {
        SCOPED_TRACE(runOnFirst ? "run on the first port" : "run on the second port");
        classComm& held = runOnFirst ? *port : *other;
        LineHold flash = held.TakeLineForRun(&run);
        for (const bool sendOnFirst : {true, false}) {
            classComm& p = sendOnFirst ? *port : *other;
            platform::FakeSerialPort& f = sendOnFirst ? fake : otherFake;
            f.writes.clear();
            const classComm::ActingFor acting(p, &window);
            p.SendString("LIST", PortTxMode::BufferedNoHandshake);
            p.OverrideSettings(38400, false, 8, 1, "n");
            const bool refused = &p == &held;
            EXPECT_EQ(writesOn(f), refused ? "" : "LIST");
            EXPECT_EQ(p.GetWorkingBaudRate(), refused ? 9600 : 38400);
            p.RestoreSettings(false);
        }
        held.ReleaseLineForRun(&run);
    }
    EXPECT_EQ(shownTexts(), "") << "a window's own send and setting are refused in silence";
}

// A refusal is told where a person's own press asked, once for the press however many refusals it
// meets, and each press again; what a window does by itself (its send, its setting of the line), and
// what runs in a loop of its own inside the press (a timer under a box it shows), is refused in
// silence. A press whose work is a change of the line is told; a window's own change inside a
// person's command (a terminal opened to listen) is not.
TEST_F(LineOwnerPortTest, ARefusalIsToldOnceForEachPersonsPressAndNeverOtherwise) {
    LineHold flash = port->TakeLineForRun(&run);
    const classComm::ActingFor acting(*port, &window);
    const auto windowActs = [&] {
        port->SendString("LIST", PortTxMode::BufferedNoHandshake);
        port->OverrideSettings(38400, false, 8, 1, "n");
        port->SetDtrSignal(true);
        port->SendString("LIST", PortTxMode::BufferedNoHandshake);
    };
    struct Row {
        const char* what;
        std::function<void()> act;
        const char* told;
    };
    const Row rows[] = {
        {"the window by itself", windowActs, ""},
        {"a press meeting four refusals",
         [&] {
             const classComm::UserSend press(*port);
             windowActs();
         },
         "run|"},
        {"a press whose key takes a hold inside it",
         [&] {
             const classComm::UserSend press(*port);
             EXPECT_FALSE(port->TakeHold(&window, true).held());
             windowActs();
         },
         "run|"},
        {"a command that only sets the line",
         [&] {
             const classComm::UserSend command(*port);
             port->OverrideSettings(38400, false, 8, 1, "n");
             port->SetRtsSignal(true);
         },
         ""},
        {"a press that changes the line itself",
         [&] {
             const classComm::UserSend press(*port);
             EXPECT_TRUE(port->Refuses(&window, classComm::LineAct::PersonSetsLine));
         },
         "run|"},
        {"a timer under a box the press shows",
         [&] {
             const classComm::UserSend press(*port);
             QEventLoop box;
             QTimer::singleShot(0, &box, [&] {
                 port->SendString("POLL", PortTxMode::BufferedNoHandshake);
                 box.quit();
             });
             box.exec();
         },
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        boxes.clear();
        fake.writes.clear();
        row.act();
        EXPECT_EQ(shownTexts(), row.told);
        EXPECT_EQ(writesOn(fake), "");
        EXPECT_EQ(port->GetWorkingBaudRate(), 9600);
    }
}

// While one window's sequence awaits its reply, another's does not start: it is told once, naming
// that window, and nothing of it reaches the line; once the first has ended the second goes out.
TEST_F(LineOwnerPortTest, ASequenceDoesNotStartUnderAnothersAndGoesOnceItEnded) {
    Window first, second;
    RequestEngine firstEngine(first, *port), secondEngine(second, *port);
    fake.writes.clear();
    ASSERT_EQ(firstEngine.start(Ask("GETRev")), RequestEvent::Waiting);
    EXPECT_EQ(port->LineOwner(), &first);
    {
        // The person's press that starts it is told.
        const classComm::UserSend press(*port);
        EXPECT_EQ(secondEngine.start(Ask("LIST")), RequestEvent::Failed);
    }
    EXPECT_FALSE(secondEngine.busy());
    {
        // Nor does the second window's send by any other road, refused in silence.
        const classComm::ActingFor acting(*port, &second);
        port->SendString("I", PortTxMode::BufferedNoHandshake);
    }
    EXPECT_EQ(writesOn(fake), "GETRev");
    EXPECT_EQ(shownTexts(), "sequence|");

    firstEngine.cancel();
    EXPECT_EQ(port->LineOwner(), nullptr);
    EXPECT_EQ(secondEngine.start(Ask("LIST")), RequestEvent::Waiting);
    EXPECT_EQ(writesOn(fake), "GETRevLIST");
    EXPECT_EQ(shownTexts(), "sequence|");
}

// A sequence holds its line from its start to its end, and gives it back on every road it ends by: the
// other window's sequence then starts, and nothing of the first one's holds the line any more. A
// chain of requests holds it throughout. A lost line ends the sequence at its next time-out (which
// the loss brings at once): until then it holds the line, so that a window behind ends by itself.
enum class SequenceEnd { Answered, TimedOut, Cancelled, EngineGone, LineLost, ChainAnswered };

const SequenceEnd kSequenceEnds[] = {SequenceEnd::Answered,  SequenceEnd::TimedOut,
                                     SequenceEnd::Cancelled, SequenceEnd::EngineGone,
                                     SequenceEnd::LineLost,  SequenceEnd::ChainAnswered};
const char* const kSequenceEndNames[] = {"Answered",   "TimedOut", "Cancelled",
                                         "EngineGone", "LineLost", "ChainAnswered"};

class SequenceEndTest : public LineOwnerPortTest, public ::testing::WithParamInterface<SequenceEnd> {};

TEST_P(SequenceEndTest, ASequenceGivesItsLineBackOnEveryRoadItEnds) {
    const SequenceEnd end = GetParam();
    Window first, second;
    auto firstEngine = std::make_unique<RequestEngine>(first, *port);
    RequestEngine secondEngine(second, *port);
    ASSERT_EQ(firstEngine->start(Ask("GETRev")), RequestEvent::Waiting);
    const DmpMessage reply;
    if (end == SequenceEnd::ChainAnswered) {
        ASSERT_EQ(firstEngine->onMessage(reply), RequestEvent::Answered);
        ASSERT_EQ(firstEngine->continueWith(Ask("GETSerial")), RequestEvent::Waiting);
        ASSERT_EQ(firstEngine->continueWith(Ask("GETModel")), RequestEvent::Waiting);
    }
    ASSERT_EQ(port->LineOwner(), &first);
    ASSERT_TRUE(port->AskLine(&second, classComm::LineAct::Send).refused);
    switch (end) {
        case SequenceEnd::Answered:
        case SequenceEnd::ChainAnswered:
            ASSERT_EQ(firstEngine->onMessage(reply), RequestEvent::Answered);
            break;
        case SequenceEnd::TimedOut: {
            RequestEvent event = RequestEvent::None;
            for (int t = 0; t <= kMaxResends && event != RequestEvent::Failed; ++t) {
                event = firstEngine->onTimeout();
                if (event != RequestEvent::Failed) {
                    ASSERT_EQ(port->LineOwner(), &first) << "a resend holds on";
                }
            }
            ASSERT_EQ(event, RequestEvent::Failed);
            break;
        }
        case SequenceEnd::Cancelled:
            firstEngine->cancel();
            break;
        case SequenceEnd::EngineGone:
            firstEngine.reset();
            break;
        case SequenceEnd::LineLost:
            fake.vanish();
            {
                // The sequence's next send finds the device gone.
                const classComm::ActingFor acting(*port, &first);
                port->SendString("I", PortTxMode::BufferedNoHandshake);
            }
            ASSERT_TRUE(first.timing) << "the loss brings the time-out";
            EXPECT_EQ(port->LineOwner(), &first) << "the sequence holds until its request ends";
            ASSERT_EQ(firstEngine->onTimeout(), RequestEvent::Failed);
            break;
    }
    EXPECT_EQ(port->LineOwner(), nullptr);
    EXPECT_FALSE(port->AskLine(&second, classComm::LineAct::Send).refused);
    if (end != SequenceEnd::LineLost) {
        fake.writes.clear();
        EXPECT_EQ(secondEngine.start(Ask("LIST")), RequestEvent::Waiting);
        EXPECT_EQ(writesOn(fake), "LIST");
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, SequenceEndTest, ::testing::ValuesIn(kSequenceEnds), [](const auto& info) {
    return std::string(kSequenceEndNames[static_cast<size_t>(info.param)]);
});

// A run's own windows sequence under its hold: the run keeps the line (its own sends go out, and a
// window it did not open is refused naming it), and the end of such a sequence is no hold given back
// to it (nothing told as regained). Only once the run gives its hold back does the sequence under way
// hold the line, until it ends.
TEST_F(LineOwnerPortTest, ASequenceOfTheRunsOwnWindowsActsUnderItsHold) {
    Window run, opened;
    QObject stranger;
    MarkOpenedForRun(&opened, &run);
    int regained = 0;
    LineHold hold = port->TakeHold(&run, false, {}, [&] { ++regained; });
    ASSERT_TRUE(hold.held());
    RequestEngine runEngine(run, *port), openedEngine(opened, *port);
    for (RequestEngine* engine : {&runEngine, &openedEngine}) {
        ASSERT_EQ(engine->start(Ask("GETRev")), RequestEvent::Waiting);
        EXPECT_EQ(port->LineOwner(), &run) << "the run keeps its line";
        EXPECT_FALSE(port->AskLine(&run, classComm::LineAct::Send).refused);
        EXPECT_TRUE(port->AskLine(&stranger, classComm::LineAct::Send).refused);
        ASSERT_EQ(engine->onMessage(DmpMessage()), RequestEvent::Answered);
        EXPECT_EQ(port->LineOwner(), &run);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(regained, 0) << "a sequence's end gave the run nothing back";

    ASSERT_EQ(openedEngine.start(Ask("GETRev")), RequestEvent::Waiting);
    hold.release();
    EXPECT_EQ(port->LineOwner(), &opened) << "the sequence under way holds the line on";
    EXPECT_TRUE(port->AskLine(&stranger, classComm::LineAct::Send).refused);
    openedEngine.cancel();
    EXPECT_EQ(port->LineOwner(), nullptr);
}

// A line taken for a run (a flash) carries what the run asks of it: it comes before a run's hold, it
// refuses another window's opening on the line (a run's hold does not), the windows it opened act
// only where it says, and while exclusive nothing of the run's goes out but in a RunSend. It lasts
// through a lost line, whose end every run's hold shares, until the run gives it back.
TEST_F(LineOwnerPortTest, ALineTakenForARunCarriesItsRulesThroughALostLine) {
    QObject step, otherStep, keyed;
    MarkOpenedForRun(&step, &run);
    MarkOpenedForRun(&otherStep, &run);
    LineHold keyHold = port->TakeHold(&keyed, false);
    EXPECT_FALSE(port->AskLine(&window, classComm::LineAct::Open).refused)
        << "a run's hold lets windows open";
    keyHold.release();
    LineHold flash = port->TakeLineForRun(&run, [&](const QObject* who) { return who == &step; });
    ASSERT_TRUE(flash.held());
    const LineHold refused = port->TakeHold(&keyed, false);
    EXPECT_FALSE(refused.held());
    EXPECT_EQ(port->LineOwner(), &run);
    const auto refuses = [&](const QObject* who, classComm::LineAct act) {
        return port->AskLine(who, act).refused;
    };
    EXPECT_TRUE(refuses(&window, classComm::LineAct::Open));
    EXPECT_FALSE(refuses(&step, classComm::LineAct::Send));
    EXPECT_TRUE(refuses(&otherStep, classComm::LineAct::Send)) << "a step window acts only at its step";
    flash.setExclusive(true);
    EXPECT_TRUE(refuses(&run, classComm::LineAct::Send));
    {
        const classComm::RunSend own(*port, &run);
        EXPECT_FALSE(refuses(&run, classComm::LineAct::Send));
    }
    flash.setExclusive(false);
    EXPECT_FALSE(refuses(&run, classComm::LineAct::Send));

    fake.vanish();
    {
        const classComm::ActingFor acting(*port, &run);
        port->SendString("W", PortTxMode::BufferedNoHandshake);
    }
    ASSERT_EQ(shownTexts(), "Lost Com Port 1\r\ndevice disconnected|");
    EXPECT_TRUE(flash.held()) << "the run keeps its line through the loss";
    EXPECT_TRUE(refuses(&window, classComm::LineAct::Open));
    flash.release();
    EXPECT_EQ(port->LineOwner(), nullptr);
    EXPECT_FALSE(refuses(&window, classComm::LineAct::Open));
    EXPECT_FALSE(refuses(&otherStep, classComm::LineAct::Send));
}

// A lost line ends the attempt of the run that took it: the run hears of it as the line goes, before
// the port's box, and nothing of that attempt goes out after the loss, reopened line or not, the run's
// own RunSend and its step window's send alike, refused in silence. An attempt the run begins afresh
// (a retry) sends as before.
TEST_F(LineOwnerPortTest, NothingOfARunsAttemptGoesOutAfterALossUntilItBeginsAnother) {
    QObject step;
    MarkOpenedForRun(&step, &run);
    std::optional<std::string> toldAtTheLoss;
    LineHold flash = port->TakeLineForRun(
        &run, [&](const QObject* who) { return who == &step; }, [&] { toldAtTheLoss = shownTexts(); });
    fake.vanish();
    {
        const classComm::RunSend own(*port, &run);
        port->SendString("W", PortTxMode::BufferedNoHandshake);
    }
    ASSERT_EQ(shownTexts(), "Lost Com Port 1\r\ndevice disconnected|");
    EXPECT_EQ(toldAtTheLoss, std::optional<std::string>("")) << "the run heard of the loss after the box";
    port->OpenCommPort(true);
    ASSERT_TRUE(port->GetCommPortOpen());
    const size_t written = fake.writes.size();
    const auto sends = [&](const QObject* who) {
        const classComm::RunSend own(*port, who);
        port->SendString("W", PortTxMode::BufferedNoHandshake);
        return fake.writes.size() > written;
    };
    EXPECT_FALSE(sends(&run)) << "the lost attempt went on";
    EXPECT_FALSE(sends(&step)) << "the lost attempt's step window went on";
    EXPECT_EQ(shownTexts(), "Lost Com Port 1\r\ndevice disconnected|")
        << "a refusal nobody asked for was told";
    flash.beginAttempt();
    EXPECT_TRUE(sends(&run)) << "the retry's attempt was refused";
}

// Holds are taken, in the order asked, and kept: a run that takes the line holds it until it gives
// its hold back, whatever its state says. A take by a run the holder did not open is refused, told
// naming the holder, and leaves the holder as it was; a run the holder opened for itself (a
// calibration keyed under the production test's keyed transmitter) is granted a hold over it, and
// holds the line until it gives it back; then the opener holds it again. Only the windows a run opened
// for itself act on its line, never a window of the same kind the user opened; and every road asks
// the same question: a send, RTS and DTR, a UDP send and a change of the UDP target.
TEST_F(LineOwnerPortTest, HoldsAreGrantedInTheOrderAskedAndOnlyTheHoldersOwnHoldOverIt) {
    platform::FakeSocket udp;
    port->InitUdpCtrl(&udp);
    ASSERT_TRUE(port->OpenUdp("127.0.0.1", 5000, 5001));
    QObject prodTest, calibration, calibrationFetch, userFetch, offline;
    MarkOpenedForRun(&calibration, &prodTest);
    MarkOpenedForRun(&calibrationFetch, &calibration);
    std::vector<const QObject*> named;
    SetLineRunHooks({nullptr,
                     [&](const QObject* owner, const QObject*, bool tell, bool) {
                         if (tell) named.push_back(owner);
                     },
                     nullptr});
    LineHold prodHold = port->TakeHold(&prodTest, false);
    ASSERT_TRUE(prodHold.held());
    EXPECT_EQ(port->LineOwner(), &prodTest);

    // A key pressed in a window the run did not open: refused, told each time, nothing taken.
    for (int press = 0; press < 2; ++press) {
        const LineHold refused = port->TakeHold(&offline, true);
        EXPECT_FALSE(refused.held());
    }
    EXPECT_EQ(named, (std::vector<const QObject*>{&prodTest, &prodTest}));
    EXPECT_EQ(port->LineOwner(), &prodTest) << "a refused take leaves the holder as it was";
    named.clear();

    LineHold calHold = port->TakeHold(&calibration, true);
    ASSERT_TRUE(calHold.held()) << "the run's own calibration holds over it";
    ASSERT_EQ(port->LineOwner(), &calibration);
    EXPECT_TRUE(named.empty());
    EXPECT_TRUE(OpenedForRun(&calibrationFetch, &prodTest)) << "through the calibration it opened";
    EXPECT_FALSE(OpenedForRun(&userFetch, &calibration));

    fake.writes.clear();
    const bool rts = fake.rts(), dtr = fake.dtr();
    const size_t datagrams = udp.writes.size();
    const std::string udpHost = port->GetWorkingUdpRemoteHost();
    for (const QObject* who : {&userFetch, &prodTest, &calibrationFetch, &calibration}) {
        // The user's fetch is a press of the person's: told, once.
        std::optional<classComm::UserSend> press;
        if (who == &userFetch) press.emplace(*port);
        const classComm::ActingFor acting(*port, who);
        port->SendString(who == &calibrationFetch ? "DEV00NOVPARD"
                         : who == &calibration    ? "GETFWPOWER"
                                                  : "X",
                         PortTxMode::BufferedNoHandshake);
        if (who == &userFetch || who == &prodTest) {
            port->SetRtsSignal(!rts);
            port->SetDtrSignal(!dtr);
            port->SendStrUdp("U", 1);
            port->OverrideUdpUseIpPort("127.0.0.2", 6000, 6001, true, true);
        }
    }
    EXPECT_EQ(writesOn(fake), "DEV00NOVPARDGETFWPOWER") << "only the calibration and its own fetch";
    EXPECT_EQ(fake.rts(), rts);
    EXPECT_EQ(fake.dtr(), dtr);
    EXPECT_EQ(udp.writes.size(), datagrams);
    EXPECT_EQ(port->GetWorkingUdpRemoteHost(), udpHost);
    EXPECT_EQ(named, (std::vector<const QObject*>{&calibration}))
        << "the refusal names the keyed calibration";

    // The calibration gives its hold back: the production test holds the line again.
    calHold.release();
    EXPECT_FALSE(calHold.held());
    EXPECT_EQ(port->LineOwner(), &prodTest);
    EXPECT_FALSE(port->AskLine(&calibrationFetch, classComm::LineAct::Send).refused);
    EXPECT_TRUE(port->AskLine(&userFetch, classComm::LineAct::Send).refused);

    // A hold ends with its owner's object, and the window once refused now takes the line.
    { const LineHold gone = std::move(prodHold); }
    EXPECT_EQ(port->LineOwner(), nullptr);
    const LineHold offlineHold = port->TakeHold(&offline, true);
    EXPECT_TRUE(offlineHold.held());
    EXPECT_EQ(port->LineOwner(), &offline);
    port.reset();  // before the socket control it holds
    EXPECT_FALSE(offlineHold.held()) << "a hold on a port that has ended holds nothing";
}

// The same two runs asking the other way round: the calibration keyed first holds the line, and the
// production test that opened it, asking after it, is refused as any other window's take would be
// (told, naming the calibration), holds nothing and sends nothing. Once the calibration gives its
// hold back the line is no one's, and the production test's next take is granted.
TEST_F(LineOwnerPortTest, HoldsAskedTheOtherWayRoundAreGrantedInThatOrder) {
    QObject prodTest, calibration;
    MarkOpenedForRun(&calibration, &prodTest);
    std::vector<const QObject*> named;
    SetLineRunHooks({nullptr,
                     [&](const QObject* owner, const QObject*, bool tell, bool) {
                         if (tell) named.push_back(owner);
                     },
                     nullptr});
    LineHold calHold = port->TakeHold(&calibration, true);
    ASSERT_TRUE(calHold.held());
    const LineHold refused = port->TakeHold(&prodTest, true);
    EXPECT_FALSE(refused.held()) << "the opener took the line over the hold its own window asked first";
    EXPECT_EQ(named, (std::vector<const QObject*>{&calibration}));
    EXPECT_EQ(port->LineOwner(), &calibration);
    fake.writes.clear();
    for (const QObject* who : {&prodTest, &calibration}) {
        const classComm::ActingFor acting(*port, who);
        port->SendString(who == &calibration ? "GETFWPOWER" : "TXOFF", PortTxMode::BufferedNoHandshake);
    }
    EXPECT_EQ(writesOn(fake), "GETFWPOWER") << "only the holder's words reach the line";

    calHold.release();
    EXPECT_EQ(port->LineOwner(), nullptr) << "the refused take left a hold behind";
    const LineHold prodHold = port->TakeHold(&prodTest, false);
    EXPECT_TRUE(prodHold.held());
    EXPECT_EQ(port->LineOwner(), &prodTest);
}

// A lost line ends every hold on it, the later one too, and each run is told: the modem that comes
// back may be another one, and nothing of the runs holds it any more.
TEST_F(LineOwnerPortTest, ALostLineEndsEveryHoldOnItAndTellsItsRun) {
    QObject prodTest, calibration;
    MarkOpenedForRun(&calibration, &prodTest);
    std::vector<const QObject*> lost;
    LineHold prodHold = port->TakeHold(&prodTest, false, [&] { lost.push_back(&prodTest); });
    LineHold calHold = port->TakeHold(&calibration, false, [&] { lost.push_back(&calibration); });
    LineHold otherLine = other->TakeHold(&prodTest, false, [&] { lost.push_back(nullptr); });
    ASSERT_TRUE(prodHold.held() && calHold.held() && otherLine.held());
    fake.vanish();
    {
        // The holder's next send finds the device gone.
        const classComm::ActingFor acting(*port, &calibration);
        port->SendString("GETFWPOWER", PortTxMode::BufferedNoHandshake);
    }
    EXPECT_EQ(shownTexts(), "Lost Com Port 1\r\ndevice disconnected|");
    EXPECT_EQ(lost, (std::vector<const QObject*>{&prodTest, &calibration}));
    EXPECT_FALSE(prodHold.held());
    EXPECT_FALSE(calHold.held());
    EXPECT_EQ(port->LineOwner(), nullptr);
    EXPECT_TRUE(otherLine.held()) << "the other port's line is no matter of this one's";
}

}  // namespace tgx::test
