// The request engine on a port over a pseudo-terminal, with what the line carries played on the
// terminal's other side at the times the test's clock gives, as a UART at the line's rate hands it
// up: other units' frames that arrive whole end nothing and extend nothing, and a frame under way at
// a time-out holds it up only for that frame's own line time; a reply whose bytes keep coming is
// waited for, while a gap ends the wait.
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

    // The most one attempt may wait: its interval, and the line time of a frame of `frameBytes`
    // under way at its time-out with the few byte times and the slack after it.
    double attemptBound(size_t frameBytes) const {
        return (kResponseTimeoutMs + port->MsToArrive(frameBytes) + port->MsToArrive(kArrivalGapBytes) +
                2 * kArrivalSlackMs) /
               1000.0;
    }

    // `bytes` as a UART at the port's rate hands them up, in batches of its 16-byte FIFO, from `at`
    // seconds after the request went out.
    std::vector<Arrival> atLineRate(const std::string& bytes, double at) const {
        std::vector<Arrival> arrivals;
        const double perByte = port->MsToArrive(1000) / 1000.0 / 1000.0;
        for (size_t i = 0; i < bytes.size(); i += 16) {
            const std::string batch = bytes.substr(i, 16);
            arrivals.push_back({at + static_cast<double>(i + batch.size()) * perByte, batch});
        }
        return arrivals;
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
            EXPECT_LE(events.back().at, 4 * attemptBound(unit2.size()) + 0.01);
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].text, "Unit not responding!");
            now += 10.0;  // the line falls quiet before the next row
        }
    }
}

// A request to the modem on the line (unit 0), which answers none of its sends, while the line
// carries others' frames, or the modem's own words that never make its reply, as a UART at its rate
// hands them up: whether the modem's own unit is known
// from an answer before or not yet, the request goes out four times and fails within its four
// intervals and, for each, the line time of the one frame under way at its time-out. Frames that
// arrived whole (another unit's talk, the modem's online-diagnostics reports) end nothing and extend
// nothing; a long frame under way at a time-out is waited for until it has ended, and no longer where
// the next one follows it in the same batches of the UART, the line never between frames as a
// time-out looks; once the modem is known, another unit's frame is not waited for at all.
TEST_F(EnginePtyTest, ARequestToTheModemOnTheLineFailsInItsOwnTimeWhileOthersTalk) {
    const std::string unit2 = MessDmp("002:Status 42\r", 2, kTextOpcode, 0);
    const std::string online = MessDmp(std::string("\x01\x2d\x02\xaa\x19\x8a\x0c\x0f", 8), 1, 'g', 0);
    const std::string longUnit2 = MessDmp("002:" + std::string(200, 'v') + "\r", 2, kTextOpcode, 0);
    const std::string modemWords = MessDmp("001:Status 42\r", 1, kTextOpcode, 0);
    // Keeps whatever arrives, as a parser looking for the modem's reply does.
    const auto keepsAll = [] {
        return ParsedTextReply([](const std::string& t) {
            return t.starts_with("001:") && t.ends_with("3\r") ? std::string() : t;
        });
    };
    struct Kind {
        const char* name;
        std::string frame;
        double every;            // seconds from one frame's start to the next; 0: back to back
        bool fromModem = false;  // the frames come from unit 1, the modem's own unit
        bool oneStream = false;  // back to back as one stream, a UART's batches running across frames
    };
    const Kind kinds[] = {
        {"another unit's whole frames every 0.3 s", unit2, 0.3},
        {"online-diagnostics frames every 0.3 s", online, 0.3, true},
        {"another unit's long frames, one under way at each time-out", longUnit2, 0},
        {"another unit's long frames back to back in one stream", longUnit2, 0, false, true},
        {"the modem's own words every 0.3 s", modemWords, 0.3, true},
    };
    for (const int32_t rate : {9600, 1200}) {
        port->SetDmpBaudRate(rate);
        for (const Kind& kind : kinds) {
            for (const bool unitKnown : {false, true}) {
                SCOPED_TRACE(std::to_string(rate) + " baud, " + kind.name +
                             (unitKnown ? ", the modem known as unit 1" : ""));
                port->NoteModemUnit(-1);
                if (unitKnown) {
                    // A banner from unit 1 before: the modem on the line is unit 1 to the port.
                    Request banner = toUnit(0, keepsAll());
                    banner.identifiesModem = true;
                    ASSERT_EQ(engine.start(std::move(banner)), RequestEvent::Waiting);
                    arrive(MessDmp("001:3", 1, kTextOpcode, 0));  // the frame ends the line
                    ASSERT_EQ(engine.answeredFrom(), 1);
                }
                std::vector<Arrival> arrivals;
                const double lineTime = port->MsToArrive(kind.frame.size()) / 1000.0;
                const double every = kind.every > 0 ? kind.every : lineTime;
                if (kind.oneStream) {
                    std::string stream;
                    while (port->MsToArrive(stream.size()) < 60000) stream += kind.frame;
                    arrivals = atLineRate(stream, 0.05);
                } else {
                    for (double at = 0.05; at < 60.0; at += every)
                        for (Arrival& a : atLineRate(kind.frame, at)) arrivals.push_back(std::move(a));
                }
                sends = 0;
                boxes.clear();
                const std::vector<Timed> events = run(toUnit(0, keepsAll()), arrivals, 200.0);
                EXPECT_FALSE(engine.busy()) << "still waiting after " << now - startedAt << " s";
                EXPECT_EQ(sends, 4);
                ASSERT_FALSE(events.empty());
                EXPECT_EQ(events.back().event, RequestEvent::Failed);
                // Once the modem is known, a frame whose head names another unit is not waited for:
                // each attempt lasts its interval.
                const double bound = unitKnown && !kind.fromModem ? kResponseTimeoutMs / 1000.0 + 1e-6
                                                                  : attemptBound(kind.frame.size());
                double attemptFrom = 0;
                for (const Timed& t : events) {
                    if (t.event == RequestEvent::Waiting) continue;
                    EXPECT_LE(t.at - attemptFrom, bound)
                        << "an attempt ended " << t.at << " s after the start";
                    attemptFrom = t.at;
                }
                EXPECT_LE(events.back().at, 4 * bound);
                ASSERT_EQ(boxes.shown().size(), 1u);
                EXPECT_EQ(boxes.shown()[0].text, "Unit not responding!");
                arrive(std::string("\x04\x00", 2));  // ends a frame left under way
                now += 10.0;
            }
        }
    }
    port->SetDmpBaudRate(9600);
}

// The modem cutting a line of its reply into small frames is still answering: each piece of the
// unfinished line starts the wait afresh, for up to the line time of kPieceCharsPerPart characters
// after the first, so that a modem that never ends its line is given up in bounded time. Another unit's
// unfinished line, or the modem's before its unit is known, extends nothing.
TEST_F(EnginePtyTest, AnUnfinishedLineOfTheModemsIsWaitedForWithinItsBound) {
    const auto wholeLine = [] {
        return ParsedTextReply([](const std::string& t) { return t.ends_with("\r") ? std::string() : t; });
    };
    const std::string data = "001:abcdef";  // a piece of a line that never ends
    struct Row {
        const char* name;
        double unit;     // the unit the pieces come from
        bool unitKnown;  // the modem on the line known as unit 1
        bool extends;    // the pieces hold the attempt past its interval
    };
    const Row rows[] = {
        {"the modem's pieces, its unit known", 1, true, true},
        {"the modem's pieces, no unit known", 1, false, false},
        {"another unit's pieces, the modem known", 2, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        port->NoteModemUnit(row.unitKnown ? 1 : -1);
        // A frame whose data stops short of its line's end: without the carriage return that ends
        // the data of a whole line (and out of the check character).
        std::string frame = MessDmp(data, row.unit, kTextOpcode, 0);
        ASSERT_EQ(frame[frame.size() - 3], '\r');
        frame.erase(frame.size() - 3, 1);
        frame.back() = static_cast<char>(frame.back() ^ '\r');
        std::vector<Arrival> arrivals;
        for (double at = 0.05; at < 100.0; at += 0.1) arrivals.push_back({at, frame});
        const std::vector<Timed> events = run(toUnit(0, wholeLine()), arrivals, 100.0, true);
        ASSERT_FALSE(events.empty());
        const double firstEnd = events.back().at;
        // The pieces hold the wait for the line time of kPieceCharsPerPart characters after the first.
        const double piecesTime = port->MsToArrive(kPieceCharsPerPart) / 1000.0;
        if (row.extends) {
            EXPECT_GT(firstEnd, kResponseTimeoutMs / 1000.0 + piecesTime - 0.2);
            EXPECT_LE(firstEnd, 0.05 + piecesTime + attemptBound(frame.size()));
        } else {
            EXPECT_LE(firstEnd, attemptBound(frame.size()));
        }
        engine.cancel();
        now += 10.0;
    }
    port->NoteModemUnit(-1);
}

// A unit known to answer that keeps sending one character of a line it never ends, each piece just
// inside the interval, holds no attempt longer than its interval, the line time of the characters
// its pieces may bring and one frame: small pieces spaced out by the interval would otherwise hold
// each attempt for as many intervals as the bound has characters, half an hour before the request
// even went out again.
TEST_F(EnginePtyTest, ATrickleOfPiecesOfAnUnendedLineHoldsNoAttemptPastItsBound) {
    const auto wholeLine = [] {
        return ParsedTextReply([](const std::string& t) { return t.ends_with("\r") ? std::string() : t; });
    };
    port->NoteModemUnit(1);
    // A frame of one character that leaves its line unfinished (the carriage return taken out of the
    // data, and out of the check character).
    std::string frame = MessDmp("0", 1, kTextOpcode, 0);
    ASSERT_EQ(frame[frame.size() - 3], '\r');
    frame.erase(frame.size() - 3, 1);
    frame.back() = static_cast<char>(frame.back() ^ '\r');
    const double every = kResponseTimeoutMs / 1000.0 - 0.1;
    for (const int32_t rate : {9600, 1200}) {
        SCOPED_TRACE(std::to_string(rate) + " baud");
        port->SetDmpBaudRate(rate);
        std::vector<Arrival> arrivals;
        for (double at = 0.05; at < 300.0; at += every) arrivals.push_back({at, frame});
        sends = 0;
        boxes.clear();
        const std::vector<Timed> events = run(toUnit(0, wholeLine()), arrivals, 300.0);
        EXPECT_FALSE(engine.busy()) << "still waiting after " << now - startedAt << " s";
        EXPECT_EQ(sends, 4);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().event, RequestEvent::Failed);
        const double bound = attemptBound(frame.size()) + port->MsToArrive(kPieceCharsPerPart) / 1000.0;
        double attemptFrom = 0;
        for (const Timed& t : events) {
            if (t.event == RequestEvent::Waiting) continue;
            EXPECT_LE(t.at - attemptFrom, bound) << "an attempt ended " << t.at << " s after the start";
            attemptFrom = t.at;
        }
        engine.cancel();
        now += 10.0;
    }
    port->SetDmpBaudRate(9600);
    port->NoteModemUnit(-1);
}

// A long reply crossing the line: the time-out finds its frame under way and waits while its bytes
// keep coming, in a UART's batches at the line's rate, for longer than the interval. Bytes slower
// than the line are waited for no longer than the most the frame's head lets it hold takes at the
// line's rate; a gap of half a second ends the wait, and so does a stream that never ends (unit 2's
// frames back to back) once the frame under way at the time-out has ended.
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

    {
        SCOPED_TRACE("at the line's rate, past the interval");
        sends = 0;
        forward.last = RequestEvent::None;
        const std::vector<Arrival> arrivals = atLineRate(reply, 1.4);
        ASSERT_GT(arrivals.back().at, 2.0);
        const std::vector<Timed> events = run(toUnit(1, wholeLine()), arrivals, 10.0);
        EXPECT_EQ(forward.last, RequestEvent::Answered);
        EXPECT_EQ(sends, 1);
        EXPECT_EQ(count(events, RequestEvent::Resent), 0);
        EXPECT_GT(count(events, RequestEvent::Waiting), 0) << "the time-out found the reply under way";
    }
    {
        SCOPED_TRACE("slower than the line, past what its head says it can hold");
        // 800 of the 960 bytes a second at 9600 baud: the rest of the frame takes longer than the
        // most its head lets it hold takes at the line's rate, so the wait ends first.
        sends = 0;
        const std::vector<Arrival> arrivals = slowly(reply, 0);
        const std::vector<Timed> events = run(toUnit(1, wholeLine()), arrivals, 10.0, true);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().event, RequestEvent::Resent);
        EXPECT_EQ(sends, 2);
        EXPECT_LE(
            events.back().at,
            1.5 + (port->MsToArrive(kMaxDmpData + 3 + kArrivalGapBytes) + kArrivalSlackMs) / 1000.0 + 0.001);
        EXPECT_LT(events.back().at, arrivals.back().at);
        engine.cancel();
        arrive(std::string("\x04\x00", 2));
        now += 10.0;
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
        EXPECT_LE(events.back().at,
                  attemptBound(MessDmp("002:Status 42\r", 2, kTextOpcode, 0).size()) + 0.01);
        engine.cancel();
    }
}

}  // namespace
}  // namespace tgx::test
