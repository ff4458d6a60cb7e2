// The parameter commands: the CWID and comment, the device registers, the deck image and the
// calibration tables, each read, written and saved; and the factory defaults.
#include <cstdio>
#include <cstdlib>

#include "group.h"

namespace tgx::test {

namespace {

// Answers the modem's parameter commands by moving values between three copies of its memory:
// live, saved and factory. A set command changes only the live copy and a readout shows that same
// copy, so a test sees a new value at once. Each save command copies its own part of live into
// saved, which is what a reset goes back to, so a value set but not saved is lost there. Requests
// that fail a format or range check mostly get no reply, which leaves the program to its time-out.
constexpr int kChannels = 16;
constexpr int kBlockBytes = 40;
constexpr int kTableBytes = 800;
constexpr int kTableBlockBytes = 32;

class ParameterCommands : public SimModemGroup {
  public:
    using SimModemGroup::SimModemGroup;

    void install(SimCommandTable& table) override {
        // The bare word is the readout. The prefix below ends in a blank, so only a request with
        // arguments reaches the setter.
        table.exact("CWID", [this](const SimRequest&) { answerCwid(); });
        table.prefix("CWID ", [this](const SimRequest& r) { setCwid(r.args); });
        table.prefix("COMMENT:", [this](const SimRequest& r) {
            modem().live.comment = r.args;
            modem().answerOk();
        });
        // Keeps the comment alone; device registers set before this still need their own save
        // command.
        table.exact("DEV00SAVE", [this](const SimRequest&) {
            modem().saved.comment = modem().live.comment;
            modem().answerOk();
        });
        // The handlers run long after this loop has ended, so each one captures its device number
        // d by value.
        for (int d = 0; d < 3; ++d) {
            const std::string dev = "DEV0" + std::to_string(d);
            table.exact(dev + "NOVPARD", [this, d](const SimRequest&) { modem().answer(deviceDump(d)); });
            table.prefix(dev + "NOVSET ", [this, d](const SimRequest& r) { setRegister(d, r.args); });
        }
        // One save covers the registers of every device and the CWID. The comment, the deck blocks
        // and the table stay unsaved until their own commands come.
        table.exact("NOVSAVE", [this](const SimRequest&) {
            modem().saved.registers = modem().live.registers;
            modem().saved.cwidInterval = modem().live.cwidInterval;
            modem().saved.cwidText = modem().live.cwidText;
            modem().answerOk();
        });
        table.exact("DECK00NOVPARD", [this](const SimRequest&) { answerDeck(); });
        table.prefix("DECK00NOVSET ", [this](const SimRequest& r) { setDeckBlock(r.args); });
        table.exact("DECK00NOVSAVE", [this](const SimRequest&) {
            modem().saved.deckHeader = modem().live.deckHeader;
            modem().saved.channelBlocks = modem().live.channelBlocks;
            modem().answerOk();
        });
        table.prefix("DECK00NOVTABLEGET ",
                     [this](const SimRequest& r) { answerTableBlock(SimHexField(r.args)); });
        table.prefix("DECK00NOVTABLESET ", [this](const SimRequest& r) { setTableBlock(r.args); });
        table.exact("DECK00NOVTABLESAVE", [this](const SimRequest&) {
            modem().saved.tableBytes = modem().live.tableBytes;
            modem().answerOk();
        });
        // Both copies are overwritten, so a later reset cannot bring the old settings back.
        table.exact("FACTORYDEFAULTS", [this](const SimRequest&) {
            modem().live = modem().saved = modem().factory;
            modem().answerOk();
        });
    }

  private:
    std::string prefix() const { return modem().unitPrefix(); }

    void answerCwid() const {
        char interval[16];
        std::snprintf(interval, sizeof interval, "%03d", modem().live.cwidInterval);
        modem().answer(prefix() + "CWID is  " + interval + ",\"" + modem().live.cwidText + "\",K");
    }

    // "CWID 5,"KX1ABC"": stored, answered with the readout; "NOVSAVE" keeps it.
    void setCwid(const std::string& args) {
        const size_t comma = args.find(',');
        // The text runs from the first quote to the last, so quotes inside it survive. A lone
        // quote gives q2 equal to q1 and is dropped without an answer.
        const size_t q1 = args.find('"');
        const size_t q2 = args.rfind('"');
        if (comma == std::string::npos || q1 == std::string::npos || q2 <= q1) return;
        SimModem::Memory& live = modem().live;
        live.cwidInterval = static_cast<int16_t>(std::atoi(args.substr(0, comma).c_str()));
        // Only the first nine characters are kept; an empty pair of quotes clears the text.
        live.cwidText = args.substr(q1 + 1, q2 - q1 - 1).substr(0, 9);
        answerCwid();
    }

    // The header line, then the pairs four to a line, ending with the pair 255:000.
    std::vector<std::string> deviceDump(int device) const {
        std::vector<std::string> lines{prefix() + "Device  " + std::to_string(device)};
        std::string line;
        int n = 0;
        // The pair count n decides both the separator and the line break. Five registers and the
        // end pair make six pairs, sent as a line of four and a line of two.
        auto add = [&](int reg, int value) {
            char pair[16];
            std::snprintf(pair, sizeof pair, "%03d:%03d", reg, value);
            line += (n % 4 == 0 ? "" : ", ") + std::string(pair);
            if (++n % 4 == 0) {
                lines.push_back(line);
                line.clear();
            }
        };
        for (const auto& [reg, value] : modem().live.registers[device]) add(reg, value);
        add(255, 0);
        // With seven registers the end pair fills the second line, which add has already pushed,
        // so no empty line may follow.
        if (!line.empty()) lines.push_back(line);
        return lines;
    }

    // "DEV00NOVSET 013:045"; a negative value is refused. (What a modem does with one above a byte,
    // as an extended Short ID on register 160, is up to its firmware: this one keeps it.)
    void setRegister(int device, const std::string& args) {
        const size_t colon = args.find(':');
        if (colon == std::string::npos) return;
        const int reg = std::atoi(args.substr(0, colon).c_str());
        const int value = std::atoi(args.substr(colon + 1).c_str());
        if (value < 0) {
            modem().answer(prefix() + "Invalid Data");
            return;
        }
        // Register 255 marks the end of a dump, so it is never stored, though the write is still
        // acknowledged.
        if (reg != 255) modem().live.registers[device][reg] = value;
        // Runs for any device 0 register, since the short ID is kept in that device's registers,
        // and comes before the reply.
        if (device == 0) modem().shortIdWritten();
        modem().answerOk();
    }

    // The header line and the header block in one message, then each channel block in a message
    // of its own. Firmware before 2.21 of the Talvora-GX keeps one channel.
    void answerDeck() const {
        const SimModem::Memory& m = modem().live;
        modem().answer({prefix() + "Radio Deck  0", "000:" + SimHexBytes(m.deckHeader.data(), kBlockBytes)});
        // Version 2.21 becomes 221 and passes, 2.20 becomes 220 and does not. Any other model word
        // also gets a single channel.
        const bool sixteen = m.modelWord == "Talvora-GX" && m.major * 100 + m.minor >= 221;
        for (int c = 0; c < (sixteen ? kChannels : 1); ++c) {
            char key[16];
            // Channels are numbered from 001 because 000 is the header block.
            std::snprintf(key, sizeof key, "%03d:", c + 1);
            modem().answer(key + SimHexBytes(m.channelBlocks[c].data(), kBlockBytes));
        }
    }

    // "DECK00NOVSET 00:<40 bytes>" is the header, 01 to 10 (hex) the channel blocks.
    void setDeckBlock(const std::string& args) {
        if (args.size() < 3 || args[2] != ':') return;
        // The block number is hexadecimal: "0A" is channel 10, held at index 9.
        const int block = SimHexField(args.substr(0, 2));
        if (block > kChannels) return;
        // Decoded into a temporary first, so a block with fewer than 40 bytes leaves the live deck
        // unchanged.
        std::array<int16_t, kBlockBytes> bytes{};
        if (SimReadHexBytes(bytes.data(), bytes.size(), std::string_view(args).substr(3)) < bytes.size())
            return;
        (block == 0 ? modem().live.deckHeader : modem().live.channelBlocks[block - 1]) = bytes;
        modem().answerOk();
    }

    void answerTableBlock(int start) const {
        // A full 32-byte block must fit, so the highest start answered is 768 (0300).
        if (start < 0 || start + kTableBlockBytes > kTableBytes) return;
        char address[16];
        std::snprintf(address, sizeof address, "%04X:", start);
        modem().answer({prefix() + "Radio Deck 0 Table ",
                        address + SimHexBytes(modem().live.tableBytes.data() + start, kTableBlockBytes)});
    }

    // "DECK00NOVTABLESET 0020<up to 32 bytes>"
    void setTableBlock(const std::string& args) {
        if (args.size() < 4) return;
        const int start = SimHexField(args.substr(0, 4));
        if (start < 0 || start >= kTableBytes) return;
        // The capacity is what remains of the table, so a write at 0310 (784) can store at most 16
        // bytes and never runs past the end.
        SimReadHexBytes(modem().live.tableBytes.data() + start, static_cast<size_t>(kTableBytes - start),
                        std::string_view(args).substr(4));
        modem().answerOk();
    }
};

const SimModemGroupRegistration registration{
    "parameters", [](SimModem& m) { return std::make_unique<ParameterCommands>(m); }};

}  // namespace

}  // namespace tgx::test
