// A simulated modem for tests and benchmarks: the modem's side of the setup-port protocol at the far
// end of a serial link. It keeps what a modem keeps (device registers, the deck header and channel
// blocks, the calibration-table bytes, comment, CWID and identity), answers the read commands in the
// modem's own reply forms, confirms and stores what is programmed, and restarts on a reset. Faults
// (silence, garbage, a dropped or late reply, a short frame) are switched on by the test.
#pragma once

#include <QObject>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/radioparms.h"
#include "link/dmpframe.h"
#include "link/messagestores.h"

class QSocketNotifier;

namespace tgx::platform {
class FakeSerialPort;
class FakeSocket;
}  // namespace tgx::platform

namespace tgx::test {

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
        Late,        // every reply comes after lateMs
        ShortFrame,  // every reply is cut short: its frame never ends
    };

    SimModem();
    ~SimModem() override;

    // The modem's state from a parameter record, as the modem would hold it once programmed with it.
    void loadRecord(const RadioParms& record);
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

    // Bytes from the program; returns nothing, replies go out through the attached link.
    void receiveFromHost(std::string_view bytes);

    // Line rate for pacing both directions (0: no pacing) and for the baud-rate check: while
    // `checkBaud` is on, a modem on the fake control ignores what arrives at another rate.
    int paceBaud = 0;
    int baud = 9600;
    bool checkBaud = true;
    // On an NVX text link requests are plain lines and the reset answer is "250 OK".
    bool nvx = false;
    int16_t unitId = 1;  // the number in front of each reply
    // Most data characters in one reply frame; a longer reply goes out in several frames.
    size_t maxFrameData = 200;
    Fault fault = Fault::None;
    // Switches to `faultFrom` when this request arrives (and stays so).
    std::string faultFromCommand;
    Fault faultFrom = Fault::None;
    int lateMs = 0;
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

    // Replies on their way to the program.
    int pendingReplies() const { return pending_; }

    // Registers of one device as the modem would dump them, in order.
    std::vector<std::pair<int, int>> registerList(int device) const;

  private:
    void handleCommand(const std::string& received);
    std::string reply(const std::string& text) const;
    void sendText(const std::string& text);
    void sendRaw(std::string bytes, int extraDelayMs = 0);
    void deliver(const std::string& bytes);

    std::string banner() const;
    std::string deckDump() const;
    std::string deviceDump(int device) const;
    std::string cwidReadout() const;
    std::string tableBlock(int start) const;
    std::string ok() const;

    MessageStore<DmpMessage> store_{};
    std::unique_ptr<DmpDecoder> decoder_;
    std::string nvxLine_;
    platform::FakeSerialPort* port_ = nullptr;
    platform::FakeSocket* socket_ = nullptr;
    int masterFd_ = -1;
    std::string slaveName_;
    std::unique_ptr<QSocketNotifier> notifier_;
    double lineFreeAt_ = 0;  // seconds on the monotonic clock when the modem's line is free again
    int pending_ = 0;
};

}  // namespace tgx::test
