// The request engine on a port object of its own: what a time-out does with each kind of request
// (resend, DMP baud search, wait, fail with which box), how replies end a request, and the rules that
// keep one request in flight.
#include "link/requestengine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/classcomm.h"
#include "link/commandsenders.h"
#include "link/dmpframe.h"
#include "link/messagestores.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/serial.h"

namespace tgx::test {
namespace {

struct RecordingHost : RequestHost {
    bool timerRunning = false;
    int timerStarts = 0;
    int intervalMs = 0;
    int resent = 0;
    int tickMs = 0;
    const double* clock = nullptr;
    double startedAt = 0;  // on the clock, when the timer last started
    void startResponseTimer(int ms) override {
        timerRunning = true;
        ++timerStarts;
        intervalMs = ms;
        if (clock) startedAt = *clock;
    }
    void stopResponseTimer() override { timerRunning = false; }
    void requestResent() override { ++resent; }
    void startTickTimer(int ms) override { tickMs = ms; }
    void stopTickTimer() override { tickMs = 0; }
};

struct Listener : QObject, CommCallbacks {};

DmpMessage text(const std::string& data, int opCode = kTextOpcode) {
    DmpMessage m;
    m.opCode = opCode;
    m.data = data;
    return m;
}

class RequestEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The engine's waits run on the test's clock, which stands still unless a test moves it.
        platform::SetMonotonicSource([this] { return now; });
        host.clock = &now;
        port->InitCommCtrl(&fake, 0, 1, nullptr);
        port->dmpBaudRate = 9600;
        // A registration opens the port and sets up its cycle of DMP baud rates.
        port->RegisterForDmpData(&listener, false);
    }
    void TearDown() override {
        port->DeRegisterForAll(&listener);
        platform::SetMonotonicSource({});
    }
    // The clock moves on to the end of the response timer's interval.
    void toTimeOut() { now = std::max(now, host.startedAt + host.intervalMs / 1000.0); }
    // A request that counts its sends and notes the DMP rate each went out at.
    Request counted(const std::string& failure = "Unit not responding!") {
        Request r;
        r.send = [this](classComm& p) {
            ++sends;
            ++rates[p.dmpBaudRate];
            return true;
        };
        r.reply = ConfirmedTextReply(":Ok");
        r.failureText = failure;
        return r;
    }
    double now = 500.0;  // seconds
    ScriptedMessageBoxes boxes;
    platform::FakeSerialPort fake;
    std::unique_ptr<classComm> port = std::make_unique<classComm>();
    Listener listener;
    RecordingHost host;
    RequestEngine engine{host, *port};
    int sends = 0;
    std::map<int32_t, int> rates;  // sends at each DMP rate
};

// Time-outs without an answer, request by request: how often it goes out, how many resends the
// status bar counts, at which time-out it fails and with which box. A baud search tries each rate of
// the port's cycle once from the rate the request began at, and a failed one leaves the port there,
// also where each resend moves the line between two rates (as a reset's resends do).
TEST_F(RequestEngineTest, RetryBaudSearchAndFailureTable) {
    struct Case {
        const char* name;
        int retries;
        bool resend;
        bool baudSearch;
        bool nvxLink;
        const char* failure;
        FailureBox box;
        int sends, counted, failsAt;
        size_t ratesTried;
        int32_t startRate = 9600;      // where the port is as the request starts
        bool resendMovesLine = false;  // each resend moves the line between 9600 and 19200
        int32_t alternateRate = 0;
        std::map<int32_t, int> perRate = {};  // where given, the sends at each rate
    };
    const std::map<int32_t, int> fourEach = {{9600, 4}, {19200, 4}, {38400, 4}};
    const Case cases[] = {
        {"three resends, then the message", 3, true, false, false, "Gone!", FailureBox::Error, 4, 3, 4, 1},
        {"four sends at each of three rates", 3, true, true, false, "Gone!", FailureBox::Error, 12, 9, 12, 3},
        // The cycle is 9600, 19200, 38400: the search steps on from where the port is, not from
        // where it last left off, and comes round to it.
        {"a port a run moved to 19200 searches every rate from there", 3, true, true, false, "Gone!",
         FailureBox::Error, 12, 9, 12, 3, 19200},
        {"resends that move the line search each rate once all the same", 3, true, true, false, "Gone!",
         FailureBox::Error, 12, 9, 12, 3, 19200, true},
        // A reset the modem may have taken: four sends at each of the two rates it may listen at, in
        // turn, before the search goes on to the third.
        {"an alternate rate takes its four sends in turn with the first", 3, true, true, false, "Gone!",
         FailureBox::Error, 12, 10, 12, 3, 9600, false, 19200, fourEach},
        {"and from the other end of the cycle", 3, true, true, false, "Gone!", FailureBox::Error, 12, 10, 12,
         3, 38400, false, 9600, fourEach},
        {"an alternate rate on an NVX link is none", 3, true, true, true, "Gone!", FailureBox::Error, 4, 3, 4,
         1, 9600, false, 19200},
        {"an NVX link has no other rate", 3, true, true, true, "Gone!", FailureBox::Error, 4, 3, 4, 1},
        {"a wait sends once and waits on", 4, false, false, false, "Gone!", FailureBox::Error, 1, 0, 5, 1},
        {"no resend at all", 0, true, false, false, "Gone!", FailureBox::Plain, 1, 0, 1, 1},
        {"a silent end", 1, true, false, false, "", FailureBox::Error, 2, 1, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        sends = 0;
        rates.clear();
        host.resent = 0;
        port->SetDmpBaudRate(c.startRate);
        port->SetWorkingTcpUseNvxPort(c.nvxLink);
        Request r = counted(c.failure);
        r.retries = c.retries;
        r.resend = c.resend;
        r.baudSearch = c.baudSearch;
        r.failureBox = c.box;
        r.alternateRate = c.alternateRate;
        if (c.resendMovesLine)
            r.beforeResend = [this] {
                if (port->dmpBaudRate == 9600 || port->dmpBaudRate == 19200)
                    port->SetDmpBaudRate(port->dmpBaudRate == 9600 ? 19200 : 9600);
            };
        ASSERT_EQ(engine.start(std::move(r)), RequestEvent::Waiting);
        int timeouts = 0;
        RequestEvent last = RequestEvent::None;
        while (engine.busy() && timeouts < 50) {
            ASSERT_TRUE(host.timerRunning) << "a request in flight always has its time-out running";
            ++timeouts;
            last = engine.onTimeout();
        }
        port->SetWorkingTcpUseNvxPort(false);
        EXPECT_EQ(last, RequestEvent::Failed);
        EXPECT_EQ(timeouts, c.failsAt);
        EXPECT_EQ(sends, c.sends);
        EXPECT_EQ(host.resent, c.counted);
        EXPECT_EQ(rates.size(), c.ratesTried);
        if (!c.perRate.empty()) {
            EXPECT_EQ(rates, c.perRate);
        }
        EXPECT_EQ(port->dmpBaudRate, c.startRate) << "back where the search began";
        EXPECT_FALSE(host.timerRunning);
        if (*c.failure == 0) {
            EXPECT_TRUE(boxes.shown().empty());
            continue;
        }
        ASSERT_EQ(boxes.shown().size(), 1u);
        const auto& box = boxes.shown()[0];
        EXPECT_EQ(box.text, c.failure);
        EXPECT_EQ(box.icon, c.box == FailureBox::Error ? MsgIcon::Critical : MsgIcon::None);
        EXPECT_EQ(box.title, c.box == FailureBox::Error ? "Error" : "TalvoraGX");
    }
    // A search that found nothing leaves the port back at the first rate of its cycle.
    EXPECT_EQ(port->dmpBaudRate, 9600);
}

TEST_F(RequestEngineTest, AnAnswerAtAnotherRateKeepsThatRate) {
    Request r = counted();
    r.baudSearch = true;
    ASSERT_EQ(engine.start(std::move(r)), RequestEvent::Waiting);
    for (int i = 0; i < 4; ++i) engine.onTimeout();
    ASSERT_EQ(port->dmpBaudRate, 19200);
    EXPECT_EQ(engine.retryCount(), 0);
    EXPECT_EQ(engine.onMessage(text("001:Ok\r")), RequestEvent::Answered);
    EXPECT_FALSE(engine.busy());
    EXPECT_EQ(port->dmpBaudRate, 19200);
}

// How replies end a request: the confirmation's pieces and a parsed reply's are collected with the
// time left, only a part of a reply in parts restarts the time-out, as often as the reply has parts,
// and other opcodes change nothing.
TEST_F(RequestEngineTest, RepliesEndTheRequestTheirTestAccepts) {
    ASSERT_EQ(engine.start(counted()), RequestEvent::Waiting);
    const int starts = host.timerStarts;
    EXPECT_EQ(engine.onMessage(text("001:O")), RequestEvent::None);
    EXPECT_EQ(engine.onMessage(text("001:Ok", kAck)), RequestEvent::None);  // not a text reply
    EXPECT_EQ(host.timerStarts, starts) << "a confirmation still arriving keeps the time it has left";
    EXPECT_EQ(engine.onMessage(text("k\r")), RequestEvent::Answered);
    EXPECT_FALSE(engine.busy());
    EXPECT_FALSE(host.timerRunning);
    EXPECT_EQ(engine.onMessage(text("001:Ok\r")), RequestEvent::None);  // nothing in flight

    Request parsed = counted();
    parsed.reply =
        ParsedTextReply([](const std::string& t) { return t.find('\r') == std::string::npos ? t : ""; });
    ASSERT_EQ(engine.start(std::move(parsed)), RequestEvent::Waiting);
    const int before = host.timerStarts;
    EXPECT_EQ(engine.onMessage(text("001:3")), RequestEvent::None);
    EXPECT_EQ(host.timerStarts, before) << "a piece of a reply of one message keeps the time it has left";
    EXPECT_EQ(engine.collected(), "001:3");
    EXPECT_EQ(engine.onMessage(text("\r")), RequestEvent::Answered);

    // A reply of three parts, each line one: a line taken starts the time-out afresh, the third no
    // more, and a piece that takes no line keeps the time left.
    int lines = 0;
    Request inParts = counted();
    inParts.reply = ParsedTextReply(
        [&lines](const std::string& t) {
            lines = static_cast<int>(std::count(t.begin(), t.end(), '\r'));
            return lines >= 4 ? std::string() : t;
        },
        [&lines] { return lines; });
    inParts.replyParts = 3;
    ASSERT_EQ(engine.start(std::move(inParts)), RequestEvent::Waiting);
    const int first = host.timerStarts;
    for (const char* piece : {"001:a", "\r", "001:b\r", "001:c\r"}) engine.onMessage(text(piece));
    EXPECT_EQ(host.timerStarts, first + 2) << "two parts restarted it, the third and the piece did not";
    EXPECT_EQ(engine.onMessage(text("001:d\r")), RequestEvent::Answered);

    Request anyOpcode = counted();
    anyOpcode.reply = TokenInAnyReply("250 OK");
    ASSERT_EQ(engine.start(std::move(anyOpcode)), RequestEvent::Waiting);
    EXPECT_EQ(engine.onMessage(text("250", 0)), RequestEvent::None);
    EXPECT_EQ(engine.onMessage(text(" OK\r\n", 0)), RequestEvent::Answered);

    Request ack = counted();
    ack.reply = OpcodeReply(kAck);
    ASSERT_EQ(engine.start(std::move(ack)), RequestEvent::Waiting);
    EXPECT_EQ(engine.onMessage(text("001:Ok\r")), RequestEvent::None);
    EXPECT_EQ(engine.onMessage(text("", kAck)), RequestEvent::Answered);
}

// A reply line of the modem that is not the confirmation refuses the command: the request ends at
// once with the modem's words in its box. An echo of the command or a blank line is no reply.
TEST_F(RequestEngineTest, ARefusalEndsTheRequestWithTheModemsWords) {
    Request r = counted();
    r.reply = ConfirmedOrRefusedTextReply(":Ok");
    r.refusalText = "The modem refused Program Dev0:";
    ASSERT_EQ(engine.start(std::move(r)), RequestEvent::Waiting);
    EXPECT_EQ(engine.onMessage(text("DEV00NOVSET 031:010\r\n \r")), RequestEvent::None);
    EXPECT_EQ(engine.onMessage(text("001:Invalid")), RequestEvent::None);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(engine.onMessage(text(" Data \r")), RequestEvent::Failed);
    EXPECT_FALSE(engine.busy());
    EXPECT_FALSE(host.timerRunning);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "The modem refused Program Dev0:\nInvalid Data");
    EXPECT_EQ(boxes.shown()[0].title, "Error");
    EXPECT_EQ(sends, 1);

    Request confirmed = counted();
    confirmed.reply = ConfirmedOrRefusedTextReply(":Ok");
    ASSERT_EQ(engine.start(std::move(confirmed)), RequestEvent::Waiting);
    EXPECT_EQ(engine.onMessage(text("001:Ok\r")), RequestEvent::Answered);
}

// A write run cut short. Once a write may be in the modem (answered, or gone out without its answer),
// every end of the run is a failed write, told with the request's own failure message and the note
// that the modem may be half-written, a send the lost line refused among them; a line lost while a
// write waits ends it even once the line is back, rather than writing on into a modem that may have
// restarted meanwhile. Nothing that went out, or a write the modem refused, leaves it as it was.
TEST_F(RequestEngineTest, AWriteCutShortIsToldAsAFailedWrite) {
    const auto write = [this](const std::string& name) {
        Request r = counted("Unit not responding to " + name + "!");
        r.send = [this, name](classComm& p) {
            ++sends;
            p.SendString(name + "\r", PortTxMode::Dmp);
            return true;
        };
        r.reply = ConfirmedOrRefusedTextReply(":Ok");
        r.refusalText = "The modem refused " + name + ":";
        r.writes = true;
        return r;
    };
    const auto loseLine = [this] { fake.raiseEvent(platform::CommEvent::DeviceLost); };
    const auto lineBack = [this] { return port->OpenCommPort(true); };
    const auto timeOut = [this] {
        RequestEvent last = RequestEvent::None;
        for (int i = 0; i < 10 && engine.busy(); ++i) last = engine.onTimeout();
        return last;
    };
    const std::string note = "\n" + std::string(kHalfWrittenText);
    struct Case {
        const char* name;
        std::function<RequestEvent()> run;  // ends with the run's last event
        std::string box;                    // the engine's box; "" for none
        int sends;                          // tried, the refused ones among them
        bool unsaved;
    };
    const std::vector<Case> cases = {
        {"the line gone before the first write",
         [&] {
             loseLine();
             return engine.start(write("Program Dev0"));
         },
         "", 1, false},
        {"the first write refused by the modem",
         [&] {
             EXPECT_EQ(engine.start(write("Program Dev0")), RequestEvent::Waiting);
             return engine.onMessage(text("001:Invalid Data\r"));
         },
         "The modem refused Program Dev0:\nInvalid Data", 1, false},
        {"no answer to the first write",
         [&] {
             EXPECT_EQ(engine.start(write("Program Dev0")), RequestEvent::Waiting);
             return timeOut();
         },
         "Unit not responding to Program Dev0!" + note, 4, true},
        {"a refusal after an answered write",
         [&] {
             EXPECT_EQ(engine.start(write("Program Dev0")), RequestEvent::Waiting);
             EXPECT_EQ(engine.onMessage(text("001:Ok\r")), RequestEvent::Answered);
             EXPECT_EQ(engine.start(write("Program Dev1")), RequestEvent::Waiting);
             return engine.onMessage(text("001:Invalid Data\r"));
         },
         "The modem refused Program Dev1:\nInvalid Data" + note, 2, true},
        {"the line lost after an answered write",
         [&] {
             EXPECT_EQ(engine.start(write("Program Dev0")), RequestEvent::Waiting);
             EXPECT_EQ(engine.onMessage(text("001:Ok\r")), RequestEvent::Answered);
             loseLine();
             return engine.start(write("Parameter Save"));
         },
         "Unit not responding to Parameter Save!" + note, 2, true},
        {"the line lost and back while a write waits",
         [&] {
             EXPECT_EQ(engine.start(write("Program Dev0")), RequestEvent::Waiting);
             loseLine();
             EXPECT_TRUE(lineBack());
             return engine.onTimeout();
         },
         "Unit not responding to Program Dev0!" + note, 1, true},
        {"the line lost and back, then the answer",
         [&] {
             EXPECT_EQ(engine.start(write("Program Dev0")), RequestEvent::Waiting);
             loseLine();
             EXPECT_TRUE(lineBack());
             return engine.onMessage(text("001:Ok\r"));
         },
         "Unit not responding to Program Dev0!" + note, 1, true},
        {"the writes saved: what follows fails as any request",
         [&] {
             EXPECT_EQ(engine.start(write("Parameter Save")), RequestEvent::Waiting);
             EXPECT_EQ(engine.onMessage(text("001:Ok\r")), RequestEvent::Answered);
             engine.forgetWrites();
             EXPECT_EQ(engine.start(counted("Unit not responding to Talvora Reset!")), RequestEvent::Waiting);
             return timeOut();
         },
         "Unit not responding to Talvora Reset!", 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.forgetWrites();
        if (!port->GetCommPortOpen()) {
            ASSERT_TRUE(lineBack());
        }
        boxes.clear();
        sends = 0;
        EXPECT_EQ(c.run(), RequestEvent::Failed);
        EXPECT_FALSE(engine.busy());
        EXPECT_FALSE(host.timerRunning);
        std::string told;
        for (const auto& b : boxes.shown()) {
            if (b.text.rfind("Lost Com Port", 0) != 0) told += b.text;
        }
        EXPECT_EQ(told, c.box);
        EXPECT_EQ(sends, c.sends);
        EXPECT_EQ(engine.mayHoldWrites(), c.unsaved);
    }
}

// A request the line went away under ends as the loss comes: its window's time-out is brought to the
// port's tick and ends it without a resend; one that tells the loss as its failure (a reset) says so
// after the port's box, any other adds no word of its own. A line gone before the request fails its
// send; one back before the time-out ends it all the same, resent neither by its time-out nor as
// another request of its chain, nor answered by whatever modem is back.
TEST_F(RequestEngineTest, ALineLostUnderARequestEndsItAtTheNextTick) {
    const auto read = [this](bool lossIsFailure) {
        Request r = counted("Unit not responding with Device 1!");
        r.send = [this](classComm& p) {
            ++sends;
            p.SendString("DEV01NOVPARD\r", PortTxMode::Dmp);
            return true;
        };
        r.lossIsFailure = lossIsFailure;
        return r;
    };
    const auto loseLine = [this] { fake.raiseEvent(platform::CommEvent::DeviceLost); };
    // The loss, as the port tells it: the window's time-out now comes on the port's tick.
    const auto loseLineUnderRequest = [&] {
        loseLine();
        EXPECT_TRUE(host.timerRunning);
        EXPECT_EQ(host.intervalMs, kLostLineNoticeMs);
    };
    struct Case {
        const char* name;
        bool lossIsFailure;
        std::function<RequestEvent()> run;
        RequestEvent last;
        std::string box;  // the engine's box; "" for none
        int sends;
    };
    const std::vector<Case> cases = {
        {"lost while a request that tells it waits", true,
         [&] {
             EXPECT_EQ(engine.start(read(true)), RequestEvent::Waiting);
             loseLineUnderRequest();
             return engine.onTimeout();
         },
         RequestEvent::Failed, "Unit not responding with Device 1!", 1},
        {"lost while a request that does not tell it waits", false,
         [&] {
             EXPECT_EQ(engine.start(read(false)), RequestEvent::Waiting);
             loseLineUnderRequest();
             return engine.onTimeout();
         },
         RequestEvent::Failed, "", 1},
        {"gone before the request", true,
         [&] {
             loseLine();
             return engine.start(read(true));
         },
         RequestEvent::Failed, "", 1},
        {"lost and back before the time-out", true,
         [&] {
             EXPECT_EQ(engine.start(read(true)), RequestEvent::Waiting);
             loseLineUnderRequest();
             EXPECT_TRUE(port->OpenCommPort(true));
             return engine.onTimeout();
         },
         RequestEvent::Failed, "Unit not responding with Device 1!", 1},
        {"lost and back, a request that does not tell it", false,
         [&] {
             EXPECT_EQ(engine.start(read(false)), RequestEvent::Waiting);
             loseLineUnderRequest();
             EXPECT_TRUE(port->OpenCommPort(true));
             return engine.onTimeout();
         },
         RequestEvent::Failed, "", 1},
        {"lost and back, resent as another request", false,
         [&] {
             EXPECT_EQ(engine.start(read(false)), RequestEvent::Waiting);
             loseLineUnderRequest();
             EXPECT_TRUE(port->OpenCommPort(true));
             return engine.resendAs(read(false));
         },
         RequestEvent::Failed, "", 1},
        {"lost and back, answered on the line back", false,
         [&] {
             EXPECT_EQ(engine.start(read(false)), RequestEvent::Waiting);
             loseLineUnderRequest();
             EXPECT_TRUE(port->OpenCommPort(true));
             return engine.onMessage(DmpMessage{0, 0, kTextOpcode, false, "001:Ok"});
         },
         RequestEvent::Failed, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.cancel();
        if (!port->GetCommPortOpen()) {
            ASSERT_TRUE(port->OpenCommPort(true));
        }
        boxes.clear();
        sends = 0;
        host.resent = 0;
        EXPECT_EQ(c.run(), c.last);
        EXPECT_EQ(sends, c.sends);
        EXPECT_EQ(host.resent, c.sends - 1);
        std::string told;
        for (const auto& b : boxes.shown())
            if (b.text.rfind("Lost Com Port", 0) != 0) told += b.text;
        EXPECT_EQ(told, c.box);
    }
}

// A request built for the modem of a session goes out only while that session is live: once the
// modem has left (here the port closed and opened again) it ends at once, silently, with nothing on
// the wire, as a loss ends it; the read that names no session goes out.
TEST_F(RequestEngineTest, ARequestOfASessionThatEndedEndsAtOnceAndSendsNothing) {
    RadioParms modem;
    modem.VersionInfo.serialNumber = 0x1234;
    const ModemSessionId read = port->ModemSessionsOnLine().read(modem);
    const auto sending = [&](std::optional<ModemSessionId> session) {
        Request r = counted("Unit not responding!");
        r.send = [this](classComm& p) {
            ++sends;
            p.SendString("TXON 1\r", PortTxMode::Dmp);
            return true;
        };
        r.session = session;
        return r;
    };
    EXPECT_EQ(engine.start(sending(read)), RequestEvent::Waiting);
    engine.cancel();
    port->CloseCommPort();
    ASSERT_TRUE(port->OpenCommPort(true));
    fake.writes.clear();
    EXPECT_EQ(engine.start(sending(read)), RequestEvent::Failed);
    EXPECT_FALSE(engine.busy());
    EXPECT_FALSE(host.timerRunning);
    EXPECT_TRUE(fake.writes.empty());
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text;
    EXPECT_EQ(engine.start(sending(std::nullopt)), RequestEvent::Waiting);
    EXPECT_EQ(fake.writes, std::vector<std::string>{"TXON 1\r"});
}

// A boot loader answers in raw text: a request with a raw-text test takes only raw text and collects
// its pieces with the time left; a request answered by messages takes no raw text.
TEST_F(RequestEngineTest, RawTextAnswersOnlyARequestWithARawTextTest) {
    Request raw = counted();
    raw.reply = nullptr;
    raw.rawReply = [](const std::string& piece, std::string& collected) {
        collected += piece;
        return collected.find('>') != std::string::npos ? ReplyVerdict::Complete : ReplyVerdict::Collecting;
    };
    ASSERT_EQ(engine.start(std::move(raw)), RequestEvent::Waiting);
    const int starts = host.timerStarts;
    EXPECT_EQ(engine.onMessage(text("001:>\r")), RequestEvent::None);
    EXPECT_EQ(engine.onRawText("Bootloader v1.05"), RequestEvent::None);
    EXPECT_EQ(engine.collected(), "Bootloader v1.05");
    EXPECT_EQ(host.timerStarts, starts) << "a reply still arriving keeps the time it has left";
    EXPECT_EQ(engine.onTimeout(), RequestEvent::Resent);
    EXPECT_EQ(engine.collected(), "") << "a resend drops the earlier pieces";
    EXPECT_EQ(engine.onRawText("Bootloader v1.05 OK\r\n>"), RequestEvent::Answered);
    EXPECT_FALSE(engine.busy());
    EXPECT_FALSE(host.timerRunning);
    EXPECT_EQ(engine.onRawText(">"), RequestEvent::None);  // nothing in flight

    ASSERT_EQ(engine.start(counted()), RequestEvent::Waiting);
    EXPECT_EQ(engine.onRawText("001:Ok\r"), RequestEvent::None);
    EXPECT_TRUE(engine.busy()) << "raw text answers no request that waits for a message";
    EXPECT_EQ(engine.onMessage(text("001:Ok\r")), RequestEvent::Answered);
}

// A resend drops what the earlier send collected, after the request's own clean-up.
TEST_F(RequestEngineTest, ResendStartsTheCollectionAfresh) {
    int cleared = 0;
    Request r = counted();
    r.beforeResend = [&cleared] { ++cleared; };
    ASSERT_EQ(engine.start(std::move(r)), RequestEvent::Waiting);
    engine.onMessage(text("001:O"));
    EXPECT_EQ(engine.onTimeout(), RequestEvent::Resent);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(engine.collected(), "");
    EXPECT_EQ(engine.onMessage(text("k\r")), RequestEvent::None)
        << "the tail of the earlier answer is not one";
}

TEST_F(RequestEngineTest, OneRequestInFlightAndAClearEndForOneThatCannotBeSent) {
    ASSERT_EQ(engine.start(counted()), RequestEvent::Waiting);
    EXPECT_EQ(engine.start(counted()), RequestEvent::None);
    EXPECT_EQ(sends, 1) << "a second request does not go out while one is in flight";
    engine.cancel();
    EXPECT_FALSE(engine.busy());
    EXPECT_FALSE(host.timerRunning);
    EXPECT_EQ(engine.onTimeout(), RequestEvent::None);

    Request unsent = counted();
    unsent.send = [](classComm&) { return false; };
    unsent.unsentText = "Nothing to send.";
    EXPECT_EQ(engine.start(std::move(unsent)), RequestEvent::Failed);
    EXPECT_FALSE(engine.busy());
    EXPECT_FALSE(host.timerRunning);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Nothing to send.");

    // A send the port refuses (its line closed) ends the request at once, told by the port alone.
    boxes.clear();
    port->CloseCommPort();
    Request refused = counted();
    refused.send = [](classComm& p) {
        p.SendString("GETRev", PortTxMode::Dmp);
        return true;
    };
    EXPECT_EQ(engine.start(std::move(refused)), RequestEvent::Failed);
    EXPECT_FALSE(engine.busy());
    EXPECT_FALSE(host.timerRunning);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Com Port 1 Not Open!!");
}

// A caller that resends by starting its operation over asks first whether a resend is left: the
// answer follows the request in flight through a chain, and a resend it allows goes out.
TEST_F(RequestEngineTest, ResendsLeftFollowTheRequestInFlight) {
    EXPECT_FALSE(engine.resendsLeft()) << "nothing in flight";
    Request r = counted();
    r.retries = 2;
    ASSERT_EQ(engine.start(std::move(r)), RequestEvent::Waiting);
    EXPECT_TRUE(engine.resendsLeft());
    ASSERT_EQ(engine.onTimeout(), RequestEvent::Resent);
    Request wait;
    wait.retries = 2;
    wait.resend = false;
    ASSERT_EQ(engine.continueWith(std::move(wait)), RequestEvent::Waiting);
    EXPECT_TRUE(engine.resendsLeft()) << "one of the chain's two is left";
    Request again = counted();
    again.retries = 2;
    ASSERT_EQ(engine.resendAs(std::move(again)), RequestEvent::Resent);
    EXPECT_EQ(sends, 3);
    EXPECT_FALSE(engine.resendsLeft()) << "the chain's allowance is spent";
    EXPECT_EQ(engine.onTimeout(), RequestEvent::Failed);
    EXPECT_FALSE(engine.resendsLeft());
    Request none = counted();
    none.retries = 0;
    ASSERT_EQ(engine.start(std::move(none)), RequestEvent::Waiting);
    EXPECT_FALSE(engine.resendsLeft()) << "a request allowed no resend";
}

// Held back (a window away from the front), the request goes out with the first time-out, counted
// as a resend.
TEST_F(RequestEngineTest, HeldRequestGoesOutWithTheFirstTimeOut) {
    ASSERT_EQ(engine.start(counted(), false), RequestEvent::Waiting);
    EXPECT_EQ(sends, 0);
    EXPECT_TRUE(host.timerRunning);
    EXPECT_EQ(engine.onTimeout(), RequestEvent::Resent);
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(host.resent, 1);
}

TEST_F(RequestEngineTest, TimeOutOfTheRequestOrOfTheLink) {
    Request slow = counted();
    slow.timeoutMs = 4000;
    ASSERT_EQ(engine.start(std::move(slow)), RequestEvent::Waiting);
    EXPECT_EQ(host.intervalMs, 4000);
    engine.cancel();
    ASSERT_EQ(engine.start(counted()), RequestEvent::Waiting);
    EXPECT_EQ(host.intervalMs, kResponseTimeoutMs);
    engine.cancel();
    port->ipResponseInterval = 4000;
    port->SetWorkingTcpUseNvxPort(true);
    ASSERT_EQ(engine.start(counted()), RequestEvent::Waiting);
    EXPECT_EQ(host.intervalMs, 4000);
    port->ipResponseInterval = 1000;
    engine.onTimeout();
    EXPECT_EQ(host.intervalMs, kResponseTimeoutMs) << "an IP interval below the usual one is not taken";
    port->SetWorkingTcpUseNvxPort(false);
}

// A time-out that finds a frame under way, begun or carried on since the wait began, waits on while
// that frame's bytes keep coming, and no longer than it has ended: on a line that never falls quiet
// the request fails after its four sends, each attempt its interval and one frame's wait, whether the
// engine resends or the window resends as another request.
TEST_F(RequestEngineTest, AStreamThatNeverEndsHoldsEachAttemptOnlyForTheFrameUnderWay) {
    // A message for another unit, and the first letter of the next frame's address.
    const std::string traffic = MessDmp("002:Ok\r", 2, kTextOpcode, 0) +
                                "\x01"
                                "B";
    const double gap = (port->MsToArrive(kArrivalGapBytes) + kArrivalSlackMs) / 1000.0;
    for (const bool asAnother : {false, true}) {
        SCOPED_TRACE(asAnother ? "resent as another request" : "resent by the engine");
        sends = 0;
        const auto timeout = [&] { return asAnother ? engine.resendAs(counted()) : engine.onTimeout(); };
        ASSERT_EQ(engine.start(counted()), RequestEvent::Waiting);
        double attemptFrom = now;
        int waits = 0;
        std::vector<RequestEvent> ends;
        for (int t = 0; t < 1000 && engine.busy(); ++t) {
            toTimeOut();
            fake.receive(traffic);  // the next of a stream of frames, under way at each time-out
            const RequestEvent event = timeout();
            if (event == RequestEvent::Waiting) {
                ++waits;
                EXPECT_LE(host.intervalMs, port->MsToArrive(kArrivalGapBytes) + kArrivalSlackMs);
                continue;
            }
            ends.push_back(event);
            EXPECT_LE(now - attemptFrom, kResponseTimeoutMs / 1000.0 + gap + 0.002)
                << "the frame found under way had ended at the next look";
            attemptFrom = now;
        }
        const std::vector<RequestEvent> expected = {RequestEvent::Resent, RequestEvent::Resent,
                                                    RequestEvent::Resent, RequestEvent::Failed};
        EXPECT_EQ(ends, expected);
        EXPECT_EQ(sends, 4);
        EXPECT_EQ(waits, 4) << "one wait an attempt, for the frame its time-out found";
        EXPECT_EQ(boxes.shown().size(), 1u);
        boxes.clear();
        fake.receive("\x04");  // the stream ends
    }
}

// What holds a time-out up is only a frame that can still be the reply: not bytes that end no frame,
// not a message the window passed over, not a frame that stopped before the wait began. A piece of
// the reply taken lets its next frame have a wait of its own.
TEST_F(RequestEngineTest, OnlyAFrameUnderWaySinceTheWaitBeganHoldsATimeOutUp) {
    const std::string other = MessDmp("002:Ok\r", 2, kTextOpcode, 0);
    const std::string head = other.substr(0, 6);
    struct Case {
        const char* name;
        std::string before;  // arrives before the request goes out
        std::string during;  // arrives during its wait
        bool waits;
    };
    const Case cases[] = {
        {"a frame under way", "", head, true},
        {"a frame under way after a message passed over", "", other + head, true},
        {"a frame carried on", head, "more", true},
        {"noise", "", "line noise", false},
        {"a message passed over", "", other, false},
        {"a frame that stopped before the wait", head, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sends = 0;
        fake.receive(c.before);
        ASSERT_EQ(engine.start(counted()), RequestEvent::Waiting);
        fake.receive(c.during);
        EXPECT_EQ(engine.onTimeout(), c.waits ? RequestEvent::Waiting : RequestEvent::Resent);
        EXPECT_EQ(sends, c.waits ? 1 : 2);
        engine.cancel();
        fake.receive(std::string("\x04\x00", 2));
    }

    EXPECT_EQ(port->MsToArrive(960), 1000) << "9600 baud, 8 data bits, no parity, 1 stop bit";
    port->SetWorkingTcpUseNvxPort(true);
    EXPECT_EQ(port->MsToArrive(960), 0);
    port->SetWorkingTcpUseNvxPort(false);

    // A reply in parts: each part taken starts the wait afresh, and lets the next frame be waited for.
    int parts = 0;
    Request pieces = counted();
    pieces.reply = ParsedTextReply(
        [&parts](const std::string& collected) {
            if (collected.ends_with("part")) ++parts;
            return collected.find("end") == std::string::npos ? collected : std::string();
        },
        [&parts] { return parts; });
    pieces.replyParts = 3;
    sends = 0;
    ASSERT_EQ(engine.start(std::move(pieces)), RequestEvent::Waiting);
    for (int piece = 0; piece < 2; ++piece) {
        fake.receive(head);
        ASSERT_EQ(engine.onTimeout(), RequestEvent::Waiting) << piece;
        EXPECT_EQ(engine.onMessage(text("part")), RequestEvent::None);
        fake.receive(std::string("\x04\x00", 2));
    }
    fake.receive(head);
    EXPECT_EQ(engine.onTimeout(), RequestEvent::Waiting);
    now += 1.0;
    EXPECT_EQ(engine.onTimeout(), RequestEvent::Resent) << "the frame stopped coming";
    EXPECT_EQ(sends, 2);
    engine.cancel();
}

// A frame under way is looked at again after a few byte times and the slack at the line's rate (an
// interval on a network): its bytes still coming hold the wait, a gap longer than that ends it.
TEST_F(RequestEngineTest, AGapInAFrameUnderWayEndsTheWait) {
    const std::string frame = MessDmp("002:" + std::string(200, 'x') + "\r", 2, kTextOpcode, 0);
    for (const int32_t rate : {9600, 1200}) {
        SCOPED_TRACE(rate);
        port->SetDmpBaudRate(rate);
        const int gapMs = port->MsToArrive(kArrivalGapBytes) + kArrivalSlackMs;
        sends = 0;
        ASSERT_EQ(engine.start(counted()), RequestEvent::Waiting);
        size_t at = 0;
        const auto more = [&](size_t n) {
            fake.receive(frame.substr(at, n));
            at += n;
        };
        now += 1.5;
        more(10);  // the frame begins as the interval ends
        EXPECT_EQ(engine.onTimeout(), RequestEvent::Waiting);
        EXPECT_EQ(host.intervalMs, gapMs);
        for (int i = 0; i < 5; ++i) {
            now += (gapMs - 1) / 1000.0;
            more(1);  // a byte within each gap's time
            now += (gapMs - 1) / 1000.0;
            EXPECT_EQ(engine.onTimeout(), RequestEvent::Waiting) << i;
        }
        now += 2 * gapMs / 1000.0;
        EXPECT_EQ(engine.onTimeout(), RequestEvent::Resent) << "the bytes stopped for longer than a gap";
        EXPECT_EQ(sends, 2);
        engine.cancel();
        fake.receive(frame.substr(at));
    }
    port->SetDmpBaudRate(9600);
}

// Other units talking on the line: a request whose reply test keeps unit 2's words (a parser passing
// them over as it looks for the reply) is resent at each time-out and fails after its four sends,
// whether unit 2's frames arrive whole before each time-out or one is under way at it, and whether it
// went to unit 1 or to the modem on the line (unit 0), known as unit 1 from an answer before or not
// yet. The words of the unit that answers do hold the time-out up.
TEST_F(RequestEngineTest, OtherUnitsWordsNeverHoldARequestUp) {
    struct Forward : QObject, CommCallbacks {
        RequestEngine* engine = nullptr;
        void RxDmpData(int index) override { engine->onMessage(receivedMessageStores().dmpMessages[index]); }
    } forward;
    forward.engine = &engine;
    port->RegisterForDmpData(&forward, false);
    const auto toUnit = [this](double unit) {
        Request r = counted();
        r.send = [this, unit](classComm& p) {
            ++sends;
            return SendDmpCommand(p, "GETRev", unit, kTextOpcode);
        };
        r.reply = ParsedTextReply([](const std::string& t) {
            const size_t at = t.find("001:");
            return at != std::string::npos && t.find("3\r", at) != std::string::npos ? std::string() : t;
        });
        return r;
    };
    // Engines on a port that knows no modem yet, and one answered from unit 1 by the modem on the
    // line, which the port then knows as unit 1.
    const auto freshEngine = [&] {
        port->NoteModemUnit(-1);
        return std::make_unique<RequestEngine>(host, *port);
    };
    const auto answeredByUnit1 = [&] {
        auto e = freshEngine();
        forward.engine = e.get();
        Request banner = toUnit(0);
        banner.identifiesModem = true;
        EXPECT_EQ(e->start(std::move(banner)), RequestEvent::Waiting);
        fake.receive(MessDmp("001:3\r", 1, kTextOpcode, 0));
        EXPECT_EQ(e->answeredFrom(), 1);
        return e;
    };
    const std::string unit2 = MessDmp("002:3\r", 2, kTextOpcode, 0);
    struct Case {
        const char* name;
        std::string beforeTimeOut;
        std::vector<RequestEvent> events;
    };
    using E = RequestEvent;
    const Case cases[] = {
        {"whole frames", unit2, {E::Resent, E::Resent, E::Resent, E::Failed}},
        {"a frame under way", unit2 + unit2.substr(0, 6), {E::Resent, E::Resent, E::Resent, E::Failed}},
    };
    struct Asked {
        const char* name;
        double unit;
        bool modemKnown;
    };
    for (const Asked asked : {Asked{"unit 1", 1, false}, Asked{"the modem on the line", 0, false},
                              Asked{"the modem on the line, known as unit 1", 0, true}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(asked.name) + ", " + c.name);
            std::unique_ptr<RequestEngine> e = asked.modemKnown ? answeredByUnit1() : freshEngine();
            forward.engine = e.get();
            sends = 0;
            boxes.clear();
            ASSERT_EQ(e->start(toUnit(asked.unit)), RequestEvent::Waiting);
            std::vector<RequestEvent> events;
            for (int t = 0; t < 20 && e->busy(); ++t) {
                const int starts = host.timerStarts;
                fake.receive(c.beforeTimeOut);
                EXPECT_EQ(host.timerStarts, starts) << "another unit's words leave the time-out running";
                // A frame left under way stops: the wait for it ends at its gap.
                RequestEvent event = E::Waiting;
                for (int look = 0; look < 100 && event == E::Waiting; ++look) {
                    toTimeOut();
                    event = e->onTimeout();
                }
                events.push_back(event);
                fake.receive(std::string("\x04\x00", 2));  // ends a frame left under way
            }
            EXPECT_EQ(events, c.events);
            EXPECT_EQ(sends, 4);
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].text, "Unit not responding!");
        }
    }

    // The very reply the request waits for, from another unit: it answers a request to unit 1, or to
    // the modem on the line known as unit 1, no more than other words do; only while nobody knows
    // which unit the modem answers as can it not be told from the modem's.
    for (const Asked asked : {Asked{"unit 1", 1, false}, Asked{"the modem on the line", 0, false},
                              Asked{"the modem on the line, known as unit 1", 0, true}}) {
        SCOPED_TRACE(std::string(asked.name) + ", the reply from unit 2");
        std::unique_ptr<RequestEngine> e = asked.modemKnown ? answeredByUnit1() : freshEngine();
        forward.engine = e.get();
        sends = 0;
        boxes.clear();
        ASSERT_EQ(e->start(toUnit(asked.unit)), RequestEvent::Waiting);
        const bool takenAnyway = asked.unit == 0 && !asked.modemKnown;
        for (int t = 0; t < 20 && e->busy(); ++t) {
            fake.receive(MessDmp("001:3\r", 2, kTextOpcode, 0));
            if (!e->busy()) break;
            toTimeOut();
            e->onTimeout();
        }
        EXPECT_FALSE(e->busy());
        EXPECT_EQ(sends, takenAnyway ? 1 : 4);
        EXPECT_EQ(boxes.shown().size(), takenAnyway ? 0u : 1u);
    }

    // The unit that answers: each part of its reply in parts starts the wait afresh, and the rest
    // ends it; to the modem on the line, only once it is known which unit that modem answers as.
    for (const Asked asked : {Asked{"unit 1", 1, false}, Asked{"the modem on the line", 0, false},
                              Asked{"the modem on the line, known as unit 1", 0, true}}) {
        SCOPED_TRACE(asked.name);
        std::unique_ptr<RequestEngine> e = asked.modemKnown ? answeredByUnit1() : freshEngine();
        forward.engine = e.get();
        int pieces = 0;
        Request inParts = toUnit(asked.unit);
        inParts.reply = ParsedTextReply(
            [&pieces](const std::string& t) {
                ++pieces;
                const size_t at = t.find("001:");
                return at != std::string::npos && t.find("3\r", at) != std::string::npos ? std::string() : t;
            },
            [&pieces] { return pieces; });
        inParts.replyParts = 2;
        ASSERT_EQ(e->start(std::move(inParts)), RequestEvent::Waiting);
        const int starts = host.timerStarts;
        fake.receive(MessDmp("001:", 1, kTextOpcode, 0));
        EXPECT_EQ(host.timerStarts, starts + (asked.unit == 0 && !asked.modemKnown ? 0 : 1));
        fake.receive(MessDmp("3", 1, kTextOpcode, 0));
        EXPECT_FALSE(e->busy());
    }
    port->DeRegisterForAll(&forward);
}

// Which unit is the modem on the line: only a banner names it, and only while the port knows none;
// once known, that unit alone answers the modem's requests, the banner's included, and a request with
// no send of its own (the data after an acknowledgement) waits for the unit the one before it asked.
TEST_F(RequestEngineTest, OnlyABannerNamesTheModemsUnitAndThatUnitAloneAnswers) {
    struct Forward : QObject, CommCallbacks {
        RequestEngine* engine = nullptr;
        RequestEvent last = RequestEvent::None;
        void RxDmpData(int index) override {
            last = engine->onMessage(receivedMessageStores().dmpMessages[index]);
        }
    } forward;
    forward.engine = &engine;
    port->RegisterForDmpData(&forward, false);
    const auto toModem = [this](bool banner) {
        Request r = counted();
        r.send = [](classComm& p) { return SendDmpCommand(p, "LIST", 0, kTextOpcode); };
        r.identifiesModem = banner;
        return r;
    };
    const auto from = [](double unit, const std::string& words) {
        return MessDmp(words, unit, kTextOpcode, 0);
    };
    port->NoteModemUnit(-1);

    // Nobody known: another unit's "Ok" answers a request to the modem (nothing tells it apart), but
    // names nobody.
    ASSERT_EQ(engine.start(toModem(false)), RequestEvent::Waiting);
    fake.receive(from(7, "221:Ok"));
    EXPECT_EQ(forward.last, RequestEvent::Answered);
    EXPECT_EQ(port->ModemUnit(), -1) << "a write's answer from unit 7 made it the modem";

    // The banner names the unit that gave it.
    ASSERT_EQ(engine.start(toModem(true)), RequestEvent::Waiting);
    fake.receive(from(1, "001:Ok"));
    EXPECT_EQ(forward.last, RequestEvent::Answered);
    EXPECT_EQ(port->ModemUnit(), 1);

    // Then another unit's banner, and its answer to any request, is none.
    for (const bool banner : {true, false}) {
        SCOPED_TRACE(banner ? "a banner" : "a write");
        ASSERT_EQ(engine.start(toModem(banner)), RequestEvent::Waiting);
        forward.last = RequestEvent::None;
        fake.receive(from(2, "002:Ok"));
        EXPECT_EQ(forward.last, RequestEvent::None);
        EXPECT_TRUE(engine.busy());
        fake.receive(from(1, "001:Ok"));
        EXPECT_EQ(forward.last, RequestEvent::Answered);
        EXPECT_EQ(port->ModemUnit(), 1);
    }

    // A request with no send of its own waits for the unit asked before it: the modem's.
    ASSERT_EQ(engine.start(toModem(false)), RequestEvent::Waiting);
    fake.receive(from(1, "001:Ok"));
    ASSERT_EQ(forward.last, RequestEvent::Answered);
    Request data = counted();
    data.send = nullptr;
    ASSERT_EQ(engine.start(std::move(data)), RequestEvent::Waiting);
    forward.last = RequestEvent::None;
    fake.receive(from(2, "002:Ok"));
    EXPECT_EQ(forward.last, RequestEvent::None) << "unit 2's data taken for the modem's";
    fake.receive(from(1, "001:Ok"));
    EXPECT_EQ(forward.last, RequestEvent::Answered);

    // A banner the known unit never gives: the modem on the line may be another now, and the port
    // forgets the unit, for the next banner to take whoever gives it.
    Request unanswered = toModem(true);
    unanswered.retries = 0;
    ASSERT_EQ(engine.start(std::move(unanswered)), RequestEvent::Waiting);
    fake.receive(from(2, "002:Ok"));
    toTimeOut();
    EXPECT_EQ(engine.onTimeout(), RequestEvent::Failed);
    EXPECT_EQ(port->ModemUnit(), -1);
    port->DeRegisterForAll(&forward);
}

// The poll timer's ticks start a poll only while nothing is in flight.
TEST_F(RequestEngineTest, PollsNeverOvertakeAnAnswerStillAwaited) {
    int polls = 0;
    engine.startPolling(1250, [&] {
        ++polls;
        ASSERT_EQ(engine.start(counted()), RequestEvent::Waiting);
    });
    EXPECT_EQ(host.tickMs, 1250);
    engine.onTick();
    engine.onTick();
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(sends, 1);
    engine.onMessage(text("001:Ok\r"));
    engine.onTick();
    EXPECT_EQ(polls, 2);
    engine.stopPolling();
    EXPECT_EQ(host.tickMs, 0);
    engine.cancel();
    engine.onTick();
    EXPECT_EQ(polls, 2);
}

// A send may show a box whose event loop runs the window's timers and the port's replies while the
// send is still on the stack. What happens in there decides the request; the send that returns
// afterwards leaves the engine as it finds it, and the request's wait starts only after its send.
TEST_F(RequestEngineTest, WhatHappensWhileTheSendShowsABoxWinsOverTheSend) {
    enum class During { TimeOut, Answer, AnswerAndContinue, Cancel, EngineGone };
    struct Case {
        const char* name;
        During during;
        RequestEvent returned;
        bool busyAfter;
        bool timerAfter;
    };
    const Case cases[] = {
        {"a time-out is no time-out of the reply", During::TimeOut, RequestEvent::Resent, true, true},
        {"the answer ends it", During::Answer, RequestEvent::None, false, false},
        // The next request of the chain is in flight when the send returns: it is not the send's.
        {"the answer ends it and the next one goes out", During::AnswerAndContinue, RequestEvent::None, true,
         true},
        {"a cancel ends it", During::Cancel, RequestEvent::None, false, false},
        {"the window closed", During::EngineGone, RequestEvent::None, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost boxHost;
        auto owned = std::make_unique<RequestEngine>(boxHost, *port);
        RequestEngine* e = owned.get();
        bool inBox = false;
        bool timerRanDuringSend = false;
        int nextSends = 0;
        Request r = counted();
        r.send = [&](classComm&) {
            ++sends;
            if (sends == 1) return true;  // the first send goes out plainly
            inBox = true;
            timerRanDuringSend = boxHost.timerRunning;
            switch (c.during) {
                case During::TimeOut:
                    EXPECT_EQ(e->onTimeout(), RequestEvent::None);
                    EXPECT_EQ(e->onTimeout(), RequestEvent::None);
                    break;
                case During::Answer:
                    EXPECT_EQ(e->onMessage(text("001:Ok\r")), RequestEvent::Answered);
                    break;
                case During::AnswerAndContinue: {
                    EXPECT_EQ(e->onMessage(text("001:Ok\r")), RequestEvent::Answered);
                    Request next;
                    next.send = [&](classComm&) { return ++nextSends > 0; };
                    next.reply = ConfirmedTextReply(":Ok");
                    EXPECT_EQ(e->continueWith(std::move(next)), RequestEvent::Waiting);
                    break;
                }
                case During::Cancel:
                    e->cancel();
                    break;
                case During::EngineGone:
                    owned.reset();
                    break;
            }
            return true;
        };
        sends = 0;
        boxes.clear();
        ASSERT_EQ(e->start(std::move(r)), RequestEvent::Waiting);
        const int startsBefore = boxHost.timerStarts;
        EXPECT_EQ(e->onTimeout(), c.returned);  // the resend is where the box shows
        EXPECT_TRUE(inBox);
        EXPECT_FALSE(timerRanDuringSend) << "the reply's wait started before its send returned";
        EXPECT_EQ(sends, 2) << "nothing resent underneath the send";
        EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text;
        if (!owned) continue;
        EXPECT_EQ(e->busy(), c.busyAfter);
        EXPECT_EQ(boxHost.timerRunning, c.timerAfter);
        EXPECT_EQ(boxHost.timerStarts - startsBefore, c.timerAfter ? 1 : 0)
            << "one wait for the one in flight";
        EXPECT_EQ(boxHost.resent, c.during == During::TimeOut ? 1 : 0);
        EXPECT_EQ(e->retryCount(), 1);
    }
}

}  // namespace
}  // namespace tgx::test
