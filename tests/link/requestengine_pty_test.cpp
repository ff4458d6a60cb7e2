// The request engine on a port over a pseudo-terminal, with what the line carries played on the
// terminal's other side at the times the test's clock gives: every attempt of a request ends within
// its interval and what the longest frame takes at the line's rate, whatever arrives; and a reply
// whose bytes keep coming is waited for, however slowly they come, while a gap ends the wait.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "link/classcomm.h"
#include "link/commandsenders.h"
#include "link/dmpframe.h"
#include "link/messagestores.h"
#include "link/requestengine.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/serial.h"
#include "ptylink.h"
#include "testsupport.h"

namespace tgx::test {
namespace {

// The window's response timer, single-shot, on the test's clock.
struct ClockedHost : RequestHost {
    std::function<double()> clock;
    bool running = false;
    double dueAt = 0;
    void startResponseTimer(int ms) override {
        running = true;
        dueAt = clock() + ms / 1000.0;
    }
    void stopResponseTimer() override { running = false; }
    void requestResent() override {}
    void startTickTimer(int) override {}
    void stopTickTimer() override {}
};

struct Forward : QObject, CommCallbacks {
    RequestEngine* engine = nullptr;
    RequestEvent last = RequestEvent::None;
    void RxDmpData(int index) override {
        const RequestEvent event = engine->onMessage(receivedMessageStores().dmpMessages[index]);
        if (event != RequestEvent::None) last = event;
    }
};

// Bytes the modem's side of the line sends, and when (seconds after the request went out).
struct Arrival {
    double at;
    std::string bytes;
};

// What a time-out did, and when (seconds after the request went out).
struct Timed {
    RequestEvent event;
    double at;
};

class EnginePtyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!pty.isOpen()) GTEST_SKIP() << "no pseudo-terminal available";
        platform::SetMonotonicSource([this] { return now; });
        host.clock = [this] { return now; };
        forward.engine = &engine;
        control.setDeviceOverride(pty.slave());
        port->InitCommCtrl(&control, 0, 1, nullptr);
        port->RegisterForDmpData(&forward, false);
        port->OverrideDmpSettings();
        ASSERT_TRUE(port->GetCommPortOpen()) << control.lastError();
    }
    void TearDown() override {
        engine.cancel();
        port->DeRegisterForAll(&forward);
        platform::SetMonotonicSource({});
    }

    // The request as a field window sends it, to `unit`, with `reply` as its test.
    Request toUnit(double unit, ReplyTest reply) {
        Request r;
        r.send = [this, unit](classComm& p) {
            ++sends;
            return SendDmpCommand(p, "GETRev", unit, kTextOpcode);
        };
        r.reply = std::move(reply);
        r.failureText = "Unit not responding!";
        return r;
    }

    // Written on the modem's side and waited for until the port has read it all.
    void arrive(const std::string& bytes) {
        const double before = port->GetRxBytes();
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(pty.master(), bytes.data() + done, bytes.size() - done);
            if (n > 0) done += static_cast<size_t>(n);
            ASSERT_TRUE(n > 0 || errno == EAGAIN || errno == EINTR) << std::strerror(errno);
        }
        ASSERT_TRUE(
            runEventsUntil([&] { return port->GetRxBytes() >= before + static_cast<double>(bytes.size()); }));
    }

    // Starts the request and plays the arrivals and the time-outs in the order of the test's clock
    // until the request ends, or its first attempt does with `firstAttempt`, or `limit` seconds have
    // passed. What each time-out did, in order, and when (seconds after the start).
    std::vector<Timed> run(Request request, const std::vector<Arrival>& arrivals, double limit,
                           bool firstAttempt = false) {
        std::vector<Timed> events;
        startedAt = now;
        EXPECT_EQ(engine.start(std::move(request)), RequestEvent::Waiting);
        size_t next = 0;
        while (engine.busy() && now < startedAt + limit) {
            const double inf = std::numeric_limits<double>::infinity();
            const double arrivalAt = next < arrivals.size() ? startedAt + arrivals[next].at : inf;
            const double dueAt = host.running ? host.dueAt : inf;
            if (std::isinf(arrivalAt) && std::isinf(dueAt)) break;
            if (arrivalAt <= dueAt) {
                now = std::max(now, arrivalAt);
                arrive(arrivals[next++].bytes);
                if (::testing::Test::HasFatalFailure()) break;
            } else {
                now = std::max(now, dueAt);
                host.running = false;
                events.push_back({engine.onTimeout(), now - startedAt});
                if (firstAttempt && events.back().event != RequestEvent::Waiting) break;
            }
        }
        return events;
    }

    // The most one attempt may wait at 9600 baud: its interval and the longest frame's line time.
    double attemptBound() const {
        return (kResponseTimeoutMs + port->MsToArrive(kMostDmpFrameBytes) + kArrivalSlackMs) / 1000.0;
    }

    double now = 1000.0;  // the port's and the window's clock, in seconds
    double startedAt = 0;
    ScriptedMessageBoxes boxes;
    PtyPair pty;
    platform::TermiosSerialPort control;
    std::unique_ptr<classComm> port = std::make_unique<classComm>();
    ClockedHost host;
    RequestEngine engine{host, *port};
    Forward forward;
    int sends = 0;
};

int count(const std::vector<Timed>& events, RequestEvent which) {
    return static_cast<int>(
        std::count_if(events.begin(), events.end(), [which](const Timed& t) { return t.event == which; }));
}

// Unit 2 talks every second and the unit asked never answers: whatever the reply test makes of unit
// 2's words, and whether the request went to the modem on the line (unit 0, which cannot tell its
// words from another unit's) or to unit 1, the request is sent four times and fails at its last
// time-out, each attempt within its bound.
TEST_F(EnginePtyTest, ARequestFailsAtItsLastTimeOutWhileAnotherUnitTalks) {
    const std::string unit2 = MessDmp("002:Status 42\r", 2, kTextOpcode, 0);
    std::vector<Arrival> everySecond;
    for (int s = 1; s <= 120; ++s) everySecond.push_back({static_cast<double>(s) - 0.5, unit2});
    struct Kind {
        const char* name;
        std::function<ReplyTest()> reply;
    };
    const Kind kinds[] = {
        {"parsed reply",
         [] {
             return ParsedTextReply([](const std::string& t) {
                 const size_t at = t.find("001:");
                 return at != std::string::npos && t.find("3\r", at) != std::string::npos ? std::string() : t;
             });
         }},
        {"confirmed write", [] { return ConfirmedTextReply(":Ok"); }},
        {"token in any reply", [] { return TokenInAnyReply("250 OK"); }},
        {"opcode", [] { return OpcodeReply(kRestartOpcode); }},
    };
    for (const Kind& kind : kinds) {
        for (const double unit : {0.0, 1.0}) {
            SCOPED_TRACE(std::string(kind.name) + " from unit " + std::to_string(static_cast<int>(unit)));
            sends = 0;
            boxes.clear();
            const std::vector<Timed> events = run(toUnit(unit, kind.reply()), everySecond, 100.0);
            EXPECT_FALSE(engine.busy()) << "still waiting after " << now - startedAt << " s";
            EXPECT_EQ(sends, 4);
            EXPECT_EQ(count(events, RequestEvent::Resent), 3);
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.back().event, RequestEvent::Failed);
            EXPECT_LE(events.back().at, 4 * attemptBound() + 0.01);
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].text, "Unit not responding!");
            now += 10.0;  // the line falls quiet before the next row
        }
    }
}

// A long reply crossing the line: the time-out finds its frame under way and waits while its bytes
// keep coming, though they come slower than the line's rate (800 of the 960 bytes a second at 9600
// baud), longer than the rest of the frame takes at that rate. A gap of half a second ends the wait,
// and so does a stream that never ends (unit 2's frames back to back).
TEST_F(EnginePtyTest, AReplyWhoseBytesKeepComingIsWaitedFor) {
    const std::string reply = MessDmp("001:" + std::string(1000, 'x') + "\r", 1, kTextOpcode, 0);
    const auto wholeLine = [] {
        return ParsedTextReply([](const std::string& t) {
            return t.starts_with("001:") && t.ends_with("\r") ? std::string() : t;
        });
    };
    // The reply in pieces of 8 bytes every 10 ms from 1.4 s on, a pause of `gap` seconds halfway.
    const auto slowly = [&](const std::string& bytes, double gap) {
        std::vector<Arrival> arrivals;
        double at = 1.4;
        for (size_t i = 0; i < bytes.size(); i += 8) {
            if (i == bytes.size() / 2 / 8 * 8) at += gap;
            arrivals.push_back({at, bytes.substr(i, 8)});
            at += 0.010;
        }
        return arrivals;
    };
    // The time-out at 1.5 s finds 88 bytes in; the rest would take less than the reply still needs.
    const double lastPiece = 1.4 + static_cast<double>(reply.size() / 8) * 0.010;
    ASSERT_GT(lastPiece, 1.5 + static_cast<double>(reply.size() - 88) / 960.0 + kArrivalSlackMs / 1000.0);

    {
        SCOPED_TRACE("slower than the line, without gaps");
        sends = 0;
        forward.last = RequestEvent::None;
        const std::vector<Timed> events = run(toUnit(1, wholeLine()), slowly(reply, 0), 10.0);
        EXPECT_EQ(forward.last, RequestEvent::Answered);
        EXPECT_EQ(sends, 1);
        EXPECT_EQ(count(events, RequestEvent::Resent), 0);
        EXPECT_GT(count(events, RequestEvent::Waiting), 0) << "the time-out found the reply under way";
    }
    {
        SCOPED_TRACE("a gap halfway");
        sends = 0;
        const std::vector<Timed> events = run(toUnit(1, wholeLine()), slowly(reply, 0.5), 10.0, true);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().event, RequestEvent::Resent) << "the frame stopped";
        EXPECT_EQ(sends, 2);
        EXPECT_LT(events.back().at, 1.4 + static_cast<double>(reply.size() / 16) * 0.010 + 0.5)
            << "resent before the rest came";
        engine.cancel();
        arrive(std::string("\x04\x00", 2));
        now += 10.0;
    }
    {
        SCOPED_TRACE("a stream that never ends");
        sends = 0;
        std::string stream;
        while (stream.size() < 8000) stream += MessDmp("002:Status 42\r", 2, kTextOpcode, 0);
        const std::vector<Timed> events = run(toUnit(1, wholeLine()), slowly(stream, 0), 10.0, true);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().event, RequestEvent::Resent);
        EXPECT_EQ(sends, 2);
        EXPECT_LE(events.back().at, attemptBound() + 0.01);
        engine.cancel();
    }
}

}  // namespace
}  // namespace tgx::test
