// A simulated modem for tests, benchmarks and trying the program by hand: the modem's side of the
// setup-port protocol at the far end of a serial link. It keeps what a modem keeps (device
// registers, the deck header and channel blocks, the calibration-table bytes, comment, CWID and
// identity), answers in the modem's own reply forms, confirms and stores what is programmed, and
// restarts on a reset as the unit it was programmed to be. Faults (silence, garbage, a dropped or
// late reply, a short frame) are switched on by the test.
//
// The core here frames, paces and acknowledges; the commands themselves live in groups, one file
// each under simmodem/, that register their handlers (see simmodem/group.h).
#pragma once

#include <QObject>
#include <QTimer>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/radioparms.h"

class QSocketNotifier;

namespace tgx::platform {
class FakeSerialPort;
class FakeSocket;
}  // namespace tgx::platform

namespace tgx::test {

class SimModemGroup;
class SimCommandTable;

class SimModem : public QObject {
  public:
    // What the modem holds. Reads report the live state; a reset falls back to what was saved.
    struct Memory {
        std::string modelWord = "Talvora-GX";
        int16_t major = 2, minor = 21, revision = 3;
        uint32_t serialNumber = 0xABCD;
        int16_t boardRev = 3;
        std::string listText;  // the LIST fields after "V2.04 "
        std::string comment;
        int16_t cwidInterval = 0;
        std::string cwidText;
        std::array<std::map<int, int>, 3> registers;  // per device: register -> value
        std::array<int16_t, 40> deckHeader{};
        std::array<std::array<int16_t, 40>, 16> channelBlocks{};
        std::array<int16_t, 800> tableBytes{};
        bool operator==(const Memory&) const = default;
    };

    enum class Fault {
        None,
        Silent,      // answers nothing
        Garbage,     // answers bytes that are no frame
        DropOne,     // the next reply is lost, later ones come
        LoseOne,     // the next request is lost on its way: the modem never takes it
        Late,        // every reply comes after lateMs
        ShortFrame,  // every reply is cut short: its frame never ends
        Repeat,      // every answer goes out twice, all its messages again after the first time
        Refusing,    // every request is answered as refused ("Invalid Data") and not carried out
    };

    // Who built the deck image a loaded record leaves in the modem: this program's builders, or
    // another tool that rounds the interpolated values (the DAC settings and the synthesizer's CN or
    // FC value of every channel) one lower. Both images hold the same frequencies.
    enum class DeckSource { Program, Elsewhere };

    // Whether a framed request is acknowledged with the one character ACK before its reply: always
    // (as the modem does), or only where a window waits for it (the memory read and the reset).
    enum class Ack { EveryRequest, WhereAwaited };
    // How the reply lines end.
    enum class LineEnd { Cr, CrLf };

    SimModem();
    ~SimModem() override;

    // A record the modem holds when nothing else is given: a Talvora-GX whose channels pass the
    // editor's frequency checks, unit 1.
    static RadioParms DefaultRecord();

    // The modem's state from a parameter record, as the modem would hold it once programmed with it.
    void loadRecord(const RadioParms& record, DeckSource deckSource = DeckSource::Program);
    bool loadDataFile(const std::string& fileName);

    // Puts the modem on the far end of the fake control: what the program writes reaches the modem,
    // and the replies arrive as received bytes, after the event loop runs (never inside the write).
    void attach(platform::FakeSerialPort& port);
    // Or behind a fake TCP socket (an NVX text link): the test forwards what the program writes
    // to receiveFromHost, and the replies arrive as the socket's received data.
    void attach(platform::FakeSocket& socket);
    // Or on the master side of a pseudo-terminal: the program opens the slave through termios.
    bool openPty();
    std::string ptySlaveName() const { return slaveName_; }
    // The rate the program has set its end of the line to (the fake control's settings, the
    // pseudo-terminal's); 0 where the link has none (a socket).
    int lineBaud() const;

    // Bytes from the program; returns nothing, replies go out through the attached link.
    void receiveFromHost(std::string_view bytes);

    // Line rate for pacing both directions (0: no pacing): replies trickle out at this rate, and a
    // reply starts only once its request has crossed the line.
    int paceBaud = 0;
    // The rate the modem listens at; while `checkBaud` is on, a modem on the fake control ignores
    // what arrives at another rate. A reset moves it to the rate the programmed registers name.
    int baud = 9600;
    bool checkBaud = true;
    // A strict modem on a pseudo-terminal too: what it reads while the program's end of the line is
    // at another rate than `baud` is garbled, and dropped. Off by default: the terminal carries a
    // byte in no time, and a modem reads it at whatever rate the line has when it gets there.
    bool checkPtyBaud = false;
    // Bytes a rate check dropped, on either link. A strict modem on a pseudo-terminal also counts
    // the bytes still on the wire when the line's rate changed under them: each byte it reads takes
    // its line time there, as from a UART, after the bytes before it.
    uint64_t garbledBytes = 0;
    // Bytes the program wrote to the pseudo-terminal that the modem has not read yet.
    size_t unreadOnPty() const;
    // On an NVX text link requests are plain lines and the reset answer is "250 OK".
    bool nvx = false;
    int16_t unitId = 1;  // the modem's own short ID: the number in front of each reply
    // A modem that answers from a short ID as soon as it is written (as a modem may), from the "Ok"
    // of that write on; otherwise it takes the new ID only when it restarts.
    bool newIdAtOnce = false;
    // false: the version banner gives no serial number (the model word is followed by the comment).
    bool bannerSerial = true;
    // Further units the modem answers for (remote units it reaches over the radio); it always
    // answers requests to address 0 and to unitId.
    std::set<int> remoteUnits;
    Ack ack = Ack::EveryRequest;
    LineEnd lineEnd = LineEnd::Cr;
    // 0: each reply message goes out as one frame (a deck dump is one message per block). Otherwise
    // every frame carries at most this many data characters, cut wherever that falls.
    size_t maxFrameData = 0;
    Fault fault = Fault::None;
    // Switches to `faultFrom` when this request arrives (and stays so); or when the first request
    // that `faultWhen` picks arrives.
    std::string faultFromCommand;
    std::function<bool(const std::string& command)> faultWhen;
    Fault faultFrom = Fault::None;
    int lateMs = 0;
    // The answers to the requests `otherUnitWhen` picks go out from unit `otherUnit`'s address, their
    // text unchanged: the same reply, from another unit (and none from the modem).
    std::function<bool(const std::string& command)> otherUnitWhen;
    int otherUnit = 2;
    // Each piece read off the line, with the rate the line had as it was read (before any rate check).
    std::function<void(int rate, std::string_view bytes)> onRead;
    // Requests answered "Invalid Data" and not carried out, as the modem refuses what it cannot take.
    std::set<std::string> refused;
    // The answers to the requests `holdWhen` picks are held back until the test lets them go, so that
    // the state the program waits in stays until the test has looked at it.
    std::function<bool(const std::string& command)> holdWhen;
    // What is held back, in the order it would have gone.
    const std::string& heldBytes() const { return held_; }
    // Lets the first `count` bytes held back go on their way (all by default).
    void releaseHeld(size_t count = std::string::npos);
    // After a reset: the acknowledgement at once, the restart message and the enquiry later.
    int restartDelayMs = 1;
    bool answerReset = true;  // false: acknowledges the reset but never restarts

    Memory live, saved, factory;
    // Bytes that "MEM" reads; any other address reads 0. The address in the reply adds memAddressSkew.
    std::map<int, int> memoryBytes;
    int memAddressSkew = 0;

    // What happened, for the tests.
    std::vector<std::string> commands;  // every decoded request text, in order
    int resets = 0;
    uint64_t bytesIn = 0, bytesOut = 0;

    // Writes on their way to the program.
    int pendingReplies() const { return static_cast<int>(out_.size()); }
    // For a test that moves the monotonic clock itself (platform::SetMonotonicSource): when the next
    // bytes on their way have crossed the line (infinity when none are), and handing over at once
    // all that have crossed by now; the number of slices handed over.
    double nextArrival() const;
    int deliverDue();

    // Registers of one device as the modem would dump them, in order.
    std::vector<std::pair<int, int>> registerList(int device) const;

    // ---- Services for the command groups (simmodem/group.h) ----

    // "001:": the modem's unit number as it starts every reply.
    std::string unitPrefix() const;
    // One reply message of one or more lines, each ended by the modem's line end. The first answer
    // to a request is preceded by the acknowledgement when `ack` says so.
    void answer(const std::vector<std::string>& lines);
    void answer(const std::string& line) { answer(std::vector<std::string>{line}); }
    void answerOk() { answer(unitPrefix() + "Ok"); }
    // The acknowledgement of the request being handled, at once; once per request, never on NVX.
    void acknowledge();
    // A frame of the modem's own (the restart message, unsolicited packets), after delayMs.
    void sendFrame(char opcode, std::string_view data, int delayMs = 0);
    // Bytes exactly as given, after delayMs (the enquiry, boot-loader text).
    void sendBytes(std::string bytes, int delayMs = 0);
    // While set, received bytes go here instead of to the request decoder (a boot loader's dialogue).
    std::function<void(std::string_view)> rawReceiver;
    // Back to the saved state after a reset: memory, listening rate, unit number; every group hears
    // of it through its onRestart.
    void restartFromSaved();
    // A register of device 0 was written: a modem that takes a new short ID at once answers from it.
    void shortIdWritten();
    // Where several groups answer one command, the named group answers (its registered name); ""
    // goes back to the first group in name order.
    void prefer(const std::string& group);
    // The group of that type, for tests that look at a group's own state.
    template <typename G>
    G* group() const {
        for (const auto& g : groups_)
            if (auto* p = dynamic_cast<G*>(g.get())) return p;
        return nullptr;
    }

  private:
    struct Outgoing {
        std::string bytes;
        double notBefore;  // monotonic seconds
    };

    void decodeFrames(std::string_view bytes);
    void handleCommand(const std::string& received, int64_t unitAddress);
    void sendRaw(std::string bytes, int extraDelayMs = 0);
    void pump();
    // The head write's next slice: hands it over when it has crossed the line by `now` (true), else
    // gives the time it will have.
    bool takeSlice(double now, double& arrives);
    void deliver(const std::string& bytes);
    std::string frame(std::string_view data, char opcode) const;

    std::vector<std::unique_ptr<SimModemGroup>> groups_;
    std::unique_ptr<SimCommandTable> table_;
    // Request decoding: the frame in progress.
    int state_ = 0;
    std::string letters_, data_;
    bool transparent_ = false;
    char opcode_ = 0;
    uint8_t check_ = 0;
    std::string nvxLine_;
    // The request being handled.
    bool acked_ = false;
    // The remote unit the request being handled was addressed to, whose address its answer's frames
    // carry (-1: the modem's own), and the modem's unit as the handling began.
    int remoteAnswering_ = -1;
    int handlingAs_ = 0;
    bool muted_ = false;    // the answer is lost (Fault::DropOne)
    bool holding_ = false;  // the answer is held back (holdWhen)
    std::string held_;
    std::vector<std::string> repeats_;  // the answer's writes, to go again (Fault::Repeat)

    platform::FakeSerialPort* port_ = nullptr;
    platform::FakeSocket* socket_ = nullptr;
    int masterFd_ = -1;
    std::string slaveName_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::deque<Outgoing> out_;
    QTimer pumpTimer_;
    // The bytes read from the pseudo-terminal on their way over the wire: at which rate, and until
    // when (monotonic seconds); watched while they are, for a change of the line's rate under them.
    int wireRate_ = 0;
    double wireEndsAt_ = 0;
    QTimer wireWatch_;
    void onWire(size_t bytes);
    void watchWire();
    double inFreeAt_ = 0, outFreeAt_ = 0;  // monotonic seconds when each direction is free again
};

}  // namespace tgx::test
