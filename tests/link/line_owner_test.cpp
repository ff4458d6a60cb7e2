// Whose run a port's line is in, asked by the port itself: a run holds its own port's line and no
// other, and a window's request sequence holds its line until it ends, so that another window's
// sequence neither starts under it nor crosses its replies.
#include <gtest/gtest.h>

#include <QObject>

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
        held.TakeLineForRun(&run);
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
    EXPECT_EQ(shownTexts(), "run|run|") << "the window is told once for each run";
}

// While one window's sequence awaits its reply, another's does not start: it is told once, naming
// that window, and nothing of it reaches the line; once the first has ended the second goes out.
TEST_F(LineOwnerPortTest, ASequenceDoesNotStartUnderAnothersAndGoesOnceItEnded) {
    Window first, second;
    RequestEngine firstEngine(first, *port), secondEngine(second, *port);
    fake.writes.clear();
    ASSERT_EQ(firstEngine.start(Ask("GETRev")), RequestEvent::Waiting);
    EXPECT_EQ(port->LineOwner(), &first);
    EXPECT_EQ(secondEngine.start(Ask("LIST")), RequestEvent::Failed);
    EXPECT_FALSE(secondEngine.busy());
    {
        // Nor does the second window's send by any other road.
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

// Two runs hold the line at once (a calibration keyed under the production test's keyed transmitter,
// opened for its run): the one opened for the other's run holds it, whichever registered first, and a
// refusal names it. Only the windows a run opened for itself act on its line, never a window of the
// same kind the user opened; and every road asks the same question: a send, RTS and DTR, a UDP send
// and a change of the UDP target. Seen where it shows: what reaches the line and whom the box names.
TEST_F(LineOwnerPortTest, TheRunOpenedForAnothersHoldsTheLineAndAdmitsOnlyWhatItOpened) {
    platform::FakeSocket udp;
    port->InitUdpCtrl(&udp);
    ASSERT_TRUE(port->OpenUdp("127.0.0.1", 5000, 5001));
    for (const bool calibrationFirst : {true, false}) {
        SCOPED_TRACE(calibrationFirst ? "the calibration registered first"
                                      : "the production test registered first");
        QObject prodTest, calibration, calibrationFetch, userFetch;
        prodTest.setObjectName("production test");
        calibration.setObjectName("calibration");
        MarkOpenedForRun(&calibration, &prodTest);
        MarkOpenedForRun(&calibrationFetch, &calibration);
        bool prodKeyed = true, calKeyed = false;
        // Each run holds the line while its transmitter is keyed.
        const auto holdWhileKeyed = [&](const QObject& run, const bool& keyed) {
            port->HoldLineWhile(&run, [&keyed] { return keyed; });
        };
        if (calibrationFirst) holdWhileKeyed(calibration, calKeyed);
        holdWhileKeyed(prodTest, prodKeyed);
        if (!calibrationFirst) holdWhileKeyed(calibration, calKeyed);
        // The box names the run that holds the line, for every refusal.
        std::string named;
        SetLineRunHooks({nullptr,
                         [&](const QObject* owner, const QObject*, bool, bool) {
                             named += (owner ? owner->objectName().toStdString() : "nobody") + "|";
                         },
                         nullptr});
        const auto send = [&](const QObject& who, const char* bytes) {
            const classComm::ActingFor acting(*port, &who);
            port->SendString(bytes, PortTxMode::BufferedNoHandshake);
        };

        // The production test keyed alone: its own send goes out, a window the user opened is refused.
        fake.writes.clear();
        send(prodTest, "P");
        send(userFetch, "U");
        EXPECT_EQ(writesOn(fake), "P");
        EXPECT_EQ(named, "production test|");

        // The calibration keyed under it holds the line over it.
        calKeyed = true;
        named.clear();
        fake.writes.clear();
        const bool rts = fake.rts(), dtr = fake.dtr();
        const size_t lineChanges = fake.lineEvents.size();
        const size_t datagrams = udp.writes.size();
        const std::string udpHost = port->GetWorkingUdpRemoteHost();
        for (const QObject* who : {&userFetch, &prodTest, &calibrationFetch, &calibration}) {
            send(*who, who == &calibrationFetch ? "DEV00NOVPARD" : who == &calibration ? "GETFWPOWER" : "X");
            if (who == &userFetch || who == &prodTest) {
                const classComm::ActingFor acting(*port, who);
                port->SetRtsSignal(!rts);
                port->SetDtrSignal(!dtr);
                port->SendStrUdp("U", 1);
                port->OverrideUdpUseIpPort("127.0.0.2", 6000, 6001, true, true);
            }
        }
        EXPECT_EQ(writesOn(fake), "DEV00NOVPARDGETFWPOWER") << "only the calibration and its own fetch";
        EXPECT_EQ(fake.lineEvents.size(), lineChanges) << "RTS or DTR changed";
        EXPECT_EQ(fake.rts(), rts);
        EXPECT_EQ(fake.dtr(), dtr);
        EXPECT_EQ(udp.writes.size(), datagrams);
        EXPECT_EQ(port->GetWorkingUdpRemoteHost(), udpHost);
        ASSERT_FALSE(named.empty());
        EXPECT_EQ(named.find("production test"), std::string::npos)
            << "every refusal names the keyed calibration: " << named;

        // The calibration unkeyed, the production test's keying holds the line again: what the
        // calibration opened is its run's still, the user's window is not.
        calKeyed = false;
        named.clear();
        fake.writes.clear();
        send(calibrationFetch, "DEV00NOVPARD");
        send(userFetch, "U");
        send(prodTest, "P");
        EXPECT_EQ(writesOn(fake), "DEV00NOVPARDP");
        EXPECT_EQ(named, "production test|");
        SetLineRunHooks({});
    }
    port.reset();  // before the socket control it holds
}

}  // namespace tgx::test
