// The request engine: one request at a time to a modem on one port object. A request is data: what
// to send, which reply answers it, its time-out, how many resends (or further waits) it is allowed,
// whether the DMP baud rate is searched once those are spent, and the message shown when it fails.
// The engine keeps the request in flight, the reply text collected for it and its retry count; the
// window keeps the response timer, whose gate decides when a time-out counts, and feeds the engine
// the port's messages and the time-outs. Every request ends either answered or with its failure
// message, and no second request goes out while one is in flight. None waits without end, and the
// bound lives here, in onTimeout: a request goes out at most `retries` + 1 times at each rate, and
// its DMP baud search (`baudSearch`) tries each of the port's kDmpBaudRateCount rates once, from
// the rate it began at, whatever rates its resends moved the line to meanwhile; a chain of requests
// (continueWith, resendAs) shares one count and one search. A wait on a frame under way at a
// time-out lasts no longer than that frame's own line time (waitOnArrivingReply); a part of a reply
// of several messages starts the wait afresh, no more often than the reply has parts
// (Request::replyParts), and so does a piece of an unfinished line from the unit known to answer,
// up to one interval and the line time of kPieceCharsPerPart characters after the wait began: every
// attempt ends at its time-out, that line time and one frame's after the last part its
// reply took, whatever arrives. From a sequence's
// first request to its end the engine holds its window's line (a LineHold), so that another
// window's replies never cross its own.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/classcomm.h"
#include "link/commandsenders.h"
#include "link/messagestores.h"

namespace tgx {

// The reply time-out of a request (milliseconds); an IP link may ask for longer.
inline constexpr int kResponseTimeoutMs = 1500;
// A request whose serial line went away under it waits no longer than the port's tick (milliseconds)
// for its window's time-out, which finds the line gone and ends it.
inline constexpr int kLostLineNoticeMs = 50;
// Resends of one request after its first send, before it fails.
inline constexpr int kMaxResends = 3;
// Added to the line time of a frame still arriving (milliseconds): a USB adapter hands received
// bytes up on its latency timer (16 ms by default), and the port reads them on the next turn.
inline constexpr int kArrivalSlackMs = 50;
// A frame whose bytes stop for longer than this many byte times (and kArrivalSlackMs) has stopped:
// a UART hands received bytes up in batches of up to 16, after four byte times of quiet.
inline constexpr size_t kArrivalGapBytes = 20;
// The characters whose line time the pieces of an unfinished line from the answering unit may hold
// one part of a reply for: a modem cutting a long line into small frames on a slow line is still
// answering, and the bound keeps a unit that never ends its line, however it spaces its pieces,
// from holding the request up for ever.
inline constexpr size_t kPieceCharsPerPart = 1024;
// Added to the failure message of a run cut short between its first write and its save: the modem
// holds some of the run's writes in its working values and keeps none of them over a power cycle.
inline constexpr char kHalfWrittenText[] = "The Modem may be Left Half-Written.\nProgram it Again.";

// The reply time-out on the port's link: its IP response interval on a TCP/IP or NVX link when that
// is longer than the usual one.
int ResponseIntervalMs(const classComm& port);
// The port carries plain text lines to an NVX modem (no frames, no acknowledgements).
bool IsNvxLink(const classComm& port);

// What one received message does to the request in flight.
enum class ReplyVerdict {
    Ignored,     // not for this request; the time-out runs on
    Collecting,  // taken, the answer is not whole yet; the time-out runs on with the time left
    // A part of a reply of several messages taken, the answer is not whole yet: the time-out starts
    // afresh, as often as the request's reply has parts (Request::replyParts).
    Partial,
    Complete,  // the request is answered
    Refused,   // the modem answered that it will not do it; `collected` holds its words
};

// A request's test of a received message. `collected` is the text gathered for the request since it
// was (re)sent; the test appends to it, or replaces it with what is still to be completed.
using ReplyTest = std::function<ReplyVerdict(const DmpMessage& message, std::string& collected)>;

// A text reply (opcode "s" or "t") read by a parser of the pending-reply kind: the parser takes the
// collected text and returns what is still to be completed, empty once the reply was taken. The
// engine gives it no other unit's text (see Request::answeringUnits). A piece that leaves the reply
// incomplete leaves the time-out running, unless the reply comes in parts and `progress` (how many
// the parser has taken) rose with it: then it is a part (Partial). A request to the modem on the line
// (unit 0) takes a piece as a part only from a unit known to be that modem's.
ReplyTest ParsedTextReply(std::function<std::string(const std::string& collected)> parser,
                          std::function<int()> progress = {});
// A write confirmed when the collected text replies hold `token`; other text waits for the rest with
// the time left.
ReplyTest ConfirmedTextReply(std::string token = ":Ok");
// As ConfirmedTextReply, but a whole reply line of the modem ("001:" and its words) without the token
// is the modem refusing the command: the request ends at once with the modem's words instead of
// resending into the refusal until it reads as a silent modem.
ReplyTest ConfirmedOrRefusedTextReply(std::string token = ":Ok");
// Any message of this opcode answers (the acknowledgement, the restart message, the enquiry).
ReplyTest OpcodeReply(int opCode);
// Every message, whatever its opcode, collected until the text holds `token` ("250 OK" on NVX).
ReplyTest TokenInAnyReply(std::string token);
bool IsTextReply(const DmpMessage& message);

// A request's test of raw text, what the port hands up outside device-management frames (a boot
// loader's dialogue): `text` is the piece that arrived, `collected` as for a ReplyTest.
using RawReplyTest = std::function<ReplyVerdict(const std::string& text, std::string& collected)>;

enum class FailureBox {
    Error,  // title "Error", critical icon
    Plain,  // no icon, the program's title
};

struct Request {
    // Sends the request on the port; false when the command could not be built and nothing was
    // sent. Empty: nothing is sent and the engine only waits for the reply (a restart message).
    std::function<bool(classComm& port)> send;
    ReplyTest reply;
    // The test of each piece of raw text, for a request answered outside device-management frames.
    RawReplyTest rawReply;
    int timeoutMs = 0;  // 0: ResponseIntervalMs of the port
    // Time-outs allowed before the request fails: each one resends it (`resend`) or only waits on.
    int retries = kMaxResends;
    bool resend = true;
    // Once the retries are spent, move the port to its next DMP baud rate and start over there, until
    // every rate of the port's cycle was tried once (then the request fails, the port back at the
    // rate it began at).
    bool baudSearch = false;
    // A rate the modem may listen at beside the one the request begins at (a reset it took, whose
    // acknowledgement was lost, moved it to the rate just programmed): the sends go in turn at the
    // two, `retries` + 1 at each, before the baud search moves on through the port's other rates.
    int32_t alternateRate = 0;
    std::string failureText;  // empty: the request ends silently
    FailureBox failureBox = FailureBox::Error;
    // Shown, with the modem's words on the next line, when the reply test finds a refusal.
    std::string refusalText = "The modem refused the command:";
    // Shown instead of the failure text when the command could not be built.
    std::string unsentText = "The command could not be built from the parameters; nothing was sent.";
    // Runs before each resend: what the collected reply left behind is dropped. What it changes on the
    // line is the window's own doing, wherever the window stands.
    std::function<void()> beforeResend;
    // Whether a resend advances the main window's resend counter.
    bool countResends = true;
    // A message answers a request only from the unit it went to (a request with no send of its own
    // waits for the unit the request before it went to): from that unit's address for a request to
    // a unit, and for one to the modem on the line (unit 0) from the units listed here, as the run
    // knows that modem (the unit its banner came from, a short ID the run gave it). Empty: the unit
    // the port knows the modem on the line answers as (classComm::ModemUnit), and any unit while the
    // port knows none. Another unit's message is no answer, ends nothing and extends nothing, and its
    // frame is not waited for once its head has named its sender.
    std::vector<double> answeringUnits;
    // The request reads the banner of the modem on the line: while the port knows no unit for that
    // modem any unit's text may answer it, and the unit that does is the modem on the line from then
    // on. No other request tells the port which unit the modem is.
    bool identifiesModem = false;
    // The most messages the reply comes in: a part of it (ReplyVerdict::Partial) starts the wait
    // afresh while fewer than this many came in the attempt. One: the wait runs its interval from
    // the send, and only a frame under way at its time-out holds it up.
    int replyParts = 1;
    // The request writes into the modem's working values, which only a later save keeps: once it
    // has gone out, the modem is half-written until the window says its writes were saved.
    bool writes = false;
    // The session of the modem the request acts on (a key, an output, a deck or table write, a reset,
    // a test's step): it goes out only while that session is live (classComm::ForSession), and
    // otherwise ends at once, silently, as a loss ends it. None: the read that identifies a modem.
    std::optional<ModemSessionId> session;
    // A serial line whose device went away while the request waits ends it at once, as the loss
    // comes (see kLostLineNoticeMs): the port's box has told the loss, and the request adds no word of
    // its own unless this is set (a reset the loss cut off leaves the modem unreset, which the port's
    // box does not say), the modem may hold its writes (told as a failed write) or the request only
    // waits (told as its last time-out would).
    bool lossIsFailure = false;
};

// Sends nothing and waits up to `intervals` time-outs, without resending, for a message with the
// opcode: the restart message or the enquiry of a modem coming back from a reset.
Request AwaitOpcode(int opCode, int intervals, std::string failureText = {});

// Time-outs after DSR comes back before the modem is read again without its restart message.
inline constexpr int kPowerUpWaits = 5;
// Sends nothing and lets every message by while a modem whose DSR came back powers up: its restart
// message ends the wait early, else the last of the time-outs does.
Request AwaitPowerUp();

enum class RequestEvent {
    None,      // nothing for the caller: ignored, still collecting, or refused while busy
    Waiting,   // the request went out (or a wait goes on) and its time-out runs
    Answered,  // the reply is whole; the engine is idle and the caller sends what follows
    Resent,    // a time-out sent the request again (at the same or the next DMP baud rate)
    // The request ended without its answer and the engine is idle: nothing will answer it any more.
    // Its failure message was shown (or it ended silently); or it ended at once, from start,
    // continueWith or resendAs as much as from a time-out, because its command could not be built
    // or the serial line refused the send (the port has said why in its own box). The caller ends
    // its operation on its failure path, as after the last time-out: nothing else will move it on.
    Failed,
};

// What the engine needs of its window.
class RequestHost {
  public:
    virtual ~RequestHost() = default;
    // One full interval, restarted when already running; the window calls RequestEngine::onTimeout
    // when it ends (while its gate is open).
    virtual void startResponseTimer(int intervalMs) = 0;
    virtual void stopResponseTimer() = 0;
    // A time-out resent a request: the main window's status-bar counter advances.
    virtual void requestResent() = 0;
    // The poll timer: repeating, the window calls RequestEngine::onTick on each tick.
    virtual void startTickTimer(int intervalMs) = 0;
    virtual void stopTickTimer() = 0;
};

class RequestEngine {
  public:
    RequestEngine(RequestHost& host, classComm& port);
    RequestEngine(const RequestEngine&) = delete;
    RequestEngine& operator=(const RequestEngine&) = delete;

    // The port the requests go to; held weakly, as the port objects end before the windows at
    // shut-down (a request started after that fails at once).
    classComm& port() const { return *port_; }
    bool hasPort() const { return !port_.isNull(); }

    // Sends the request, then starts its time-out. With `sendNow` false only the time-out starts and
    // its end sends the request, counted as a resend (a window away from the front sends nothing).
    // Waiting, or Failed when the request ended at once (its command could not be built, the line
    // refused the send, or another run holds the line, which the port has told); None (and nothing
    // done) while another request is in flight: a caller that starts over cancels first. Here and in
    // every call that sends, None also means the request was answered, ended or replaced while the
    // send ran (a box shown by the port lets replies and other work run): whoever did that has
    // already acted on it. The three calls that send are [[nodiscard]]: a caller that drops a Failed
    // leaves its operation waiting for ever.
    [[nodiscard]] RequestEvent start(Request request, bool sendNow = true);
    // The next request of a chain that shares one allowance of resends: sent like `start` (a request
    // in flight is replaced), but the retry count runs on from the request it follows.
    [[nodiscard]] RequestEvent continueWith(Request request);
    // A time-out whose resend is another request (a chain that must start over from its first
    // command): counted as a resend of the request in flight, or its failure once the resends are
    // spent.
    [[nodiscard]] RequestEvent resendAs(Request request);
    RequestEvent onMessage(const DmpMessage& message);
    // A piece of raw text the port handed up: only a request with a raw-text test takes it.
    RequestEvent onRawText(const std::string& text);
    // Ignored while the request is still being sent: its wait starts when the send returns. A reply
    // still arriving waits on (Waiting) rather than being resent over.
    RequestEvent onTimeout();
    // A time-out that finds a frame under way, begun or carried on since the wait began, may be
    // finding a long reply at a slow rate: a resend now would cross it and every later reply would
    // answer the request before its own. A frame whose head has named a sender that does not answer
    // the request is not waited for. The wait goes on (true) for that frame alone, for what its
    // head says it can still hold at the line's rate and kArrivalGapBytes byte times more (one
    // interval on a network), while its bytes keep coming: a gap of more than kArrivalGapBytes byte
    // times (and kArrivalSlackMs) ends it, and so does its end. A frame that arrived whole and was
    // not the reply ends nothing and extends nothing, so that on a line that never falls quiet
    // (other units talking, a stream of frames) the request is resent and fails at its last time-out
    // as on a silent one, each attempt no longer than its interval and the line time of the one
    // frame under way at its time-out. Bytes that end no frame (noise) and messages the window
    // passes over hold no request up. onTimeout and resendAs ask this themselves; a window that
    // resends by running its operation again asks it first.
    bool waitOnArrivingReply();
    // Drops the request in flight; its time-out stops.
    void cancel();

    // The modem may hold writes that went out since the window last said its writes were saved (or
    // began a new run): a write it answered, or one that went out and ended without its answer. While
    // it may, every failure is told as a failed write: its request's failure message (for a send the
    // line refused as much as for no answer or the modem's refusal) with kHalfWrittenText; and a line
    // lost while a write waits ends it at once, rather than resending into a modem that may have
    // restarted meanwhile.
    bool mayHoldWrites() const { return unsavedWrites_ || writeSent_; }
    // The window's writes were saved, or a new run begins: none is left to tell of.
    void forgetWrites() { unsavedWrites_ = writeSent_ = false; }

    bool busy() const { return phase_ != Phase::Idle; }
    // The unit whose text frame completed the last request answered; -1 before any.
    double answeredFrom() const { return answeredFrom_; }
    int retryCount() const { return retryCount_; }
    // How far the DMP baud search of the request in flight has gone: 0 at the rate it began at, one
    // more for each rate it has moved on to.
    int searchStep() const { return searchStep_; }
    // Whether the next time-out of the request in flight still resends it (or waits on) rather than
    // ending it: a caller whose resend runs its operation's start again, with what that shows, asks
    // before running it and then sends through `resendAs`.
    bool resendsLeft() const { return busy() && retryCount_ < resendLimit(); }
    const std::string& collected() const { return collected_; }

    // Calls `poll` on every tick of the host's poll timer while no request is in flight, so that a
    // slow answer is never overtaken by the next poll.
    void startPolling(int intervalMs, std::function<void()> poll);
    void stopPolling();
    bool polling() const { return static_cast<bool>(poll_); }
    void onTick();

  private:
    enum class Phase { Idle, Awaiting };
    enum class SendOutcome { Sent, Unsent, Refused, Overtaken };

    int intervalMs() const;
    // The resends the request in flight has at the rate (or, with its alternate rate, the two) whose
    // sends are under way.
    int resendLimit() const;
    bool alternating() const { return searchAlternate_ != 0 && searchStep_ == 0; }
    // The window whose requests these are, as the port knows it.
    const QObject* owner() const { return dynamic_cast<const QObject*>(&host_); }
    // Takes the line for the sequence where it does not hold it yet; false where another run holds
    // it (the port has told so).
    bool holdLine();
    // No request is in flight any more: the sequence gives its line back.
    void idle();
    // A request in flight with its retry count; `chained`: it goes on with the baud search of the one
    // it follows.
    void begin(Request request, int retryCount, bool chained);
    SendOutcome sendRequest();
    RequestEvent sendAndArm(RequestEvent sent);
    RequestEvent fail(std::string text);
    // The write in flight ends (answered, failed, cancelled or replaced): once it went out, it
    // joins the writes the modem may hold.
    void endWriteInFlight();
    bool lineLostMidWrite() const;
    bool lineLostSinceBegin() const;
    // The line was lost since the request began: it ends, and nothing of it goes out again. A wait
    // that sends nothing (a restart awaited) ends as its last time-out would, with its message.
    RequestEvent endAtLoss();
    // The port told the loss of its line: a request waiting on it ends at the window's next time-out,
    // which comes now.
    void lineLost();
    // Runs `change` of the line as the window's own doing (see classComm::ActingFor).
    void actOnLine(const std::function<void()>& change);
    void moveToDmpRate(int32_t rate);
    RequestEvent resend(bool counted);
    RequestEvent take(ReplyVerdict verdict);
    // The units whose text answers the request in flight; empty: any unit's.
    std::vector<double> answeringUnits() const;
    // A text message's piece of a reply counts as the reply under way: it comes from the unit the
    // request was addressed to, or, to the modem on the line, from a unit known to be that modem's.
    bool fromReplyingUnit(const DmpMessage& message) const;
    // A text message comes from a unit that answers the request in flight.
    bool fromAnsweringUnit(const DmpMessage& message) const;
    // The frame under way may still be from a unit that answers the request in flight, by what its
    // head has shown of its sender.
    bool mayBeReplyUnderWay() const;
    // Starts an attempt's wait for the reply: one full interval.
    void arm();
    void arm(int ms);
    void waitOnPiece();
    // What `bytes` take to arrive at the serial line's rate and kArrivalSlackMs (milliseconds); one
    // interval on a network.
    int arrivalAllowanceMs(size_t bytes) const;

    RequestHost& host_;
    QPointer<classComm> port_;
    Phase phase_ = Phase::Idle;
    Request request_;
    int retryCount_ = 0;
    std::string collected_;
    double collectedFrom_ = -1;  // the unit whose text `collected_` holds
    // The unit the request in flight was addressed to, as its send noted on the port; -1 or 0 when
    // any unit's reply may be its answer.
    double awaitedUnit_ = -1;
    double answeredFrom_ = -1;
    // The DMP baud search of the request in flight: the rate it began at, the rate whose sends are
    // under way (a resend may move the line elsewhere meanwhile), how far it has gone, and the rate
    // its first step shares with the rate it began at (0: none).
    int32_t searchFrom_ = 0;
    int32_t searchAt_ = 0;
    int searchStep_ = 0;
    int32_t searchAlternate_ = 0;
    // Parts of the reply taken in the attempt under way, and the end (monotonic seconds) the pieces of
    // an unfinished line may hold the wait under way to.
    int partsTaken_ = 0;
    double piecesUntil_ = 0;
    bool unsavedWrites_ = false;
    bool writeSent_ = false;  // the write in flight went out
    // The port's count of lost lines as the request (or the chain it goes on) began: a request sent
    // before a loss ends at it, and is never resent or answered after it.
    int32_t lineLossesAtBegin_ = 0;
    // The port's received-byte count when the wait began (or the last piece of the reply was
    // taken): a frame under way at the time-out is something arriving only when bytes came since.
    double receivedAtWait_ = 0;
    // The frame a time-out found under way, which the wait follows until it ends or has had its
    // own line time (monotonic seconds).
    struct Arrival {
        bool underWay = false;
        uint64_t frame = 0;
        double endsAt = 0;
    };
    Arrival arrival_;
    std::function<void()> poll_;
    // Every begin and end of a request moves it on: a send that returns to another generation finds
    // its request ended or replaced underneath it.
    uint64_t generation_ = 0;
    int sending_ = 0;
    // Expires with the engine, for a send that returns after its window closed.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    // The line, held from a sequence's start to its end (`classComm::HoldForSequence`), and given
    // back with the engine.
    LineHold sequence_;
};

}  // namespace tgx
