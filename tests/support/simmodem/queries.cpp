// The query commands: the version banner, board revision, list information and memory reads.
#include <cstdio>

#include "group.h"

namespace tgx::test {

namespace {

class QueryCommands : public SimModemGroup {
  public:
    using SimModemGroup::SimModemGroup;

    void install(SimCommandTable& table) override {
        const SimHandler banner = [this](const SimRequest&) { modem().answer(bannerText()); };
        table.exact("", banner);
        table.exact("TVR_BANNER", banner);
        // A board revision below 0: the firmware knows the command but has no revision to give.
        table.exact("GETRev", [this](const SimRequest&) {
            const int16_t rev = modem().live.boardRev;
            modem().answer(modem().unitPrefix() + (rev < 0 ? std::string("Unknown") : std::to_string(rev)));
        });
        table.exact("LIST", [this](const SimRequest&) {
            const SimModem::Memory& m = modem().live;
            char head[32];
            std::snprintf(head, sizeof head, " V%d.%02d ", m.major, m.minor);
            modem().answer(modem().unitPrefix() + head + m.listText);
        });
        // The memory read window waits for the acknowledgement before it takes the byte.
        table.prefix("MEM ", [this](const SimRequest& r) {
            if (r.args.size() < 4) return;
            modem().acknowledge();
            const int address = SimHexField(r.args.substr(0, 4));
            const auto byte = modem().memoryBytes.find(address);
            char line[32];
            std::snprintf(line, sizeof line, "%04X %02X ", (address + modem().memAddressSkew) & 0xFFFF,
                          byte == modem().memoryBytes.end() ? 0 : byte->second & 0xFF);
            modem().answer(modem().unitPrefix() + line);
        });
    }

  private:
    std::string bannerText() const {
        const SimModem::Memory& m = modem().live;
        char version[48];
        std::snprintf(version, sizeof version, "VANTORELL v%d.%02d.%02d ", m.major, m.minor, m.revision);
        const std::string serial = modem().bannerSerial ? SimIdToAlpha(m.serialNumber) + " " : "";
        return modem().unitPrefix() + version + m.modelWord + " " + serial + "\"" + m.comment + "\"";
    }
};

const SimModemGroupRegistration registration{"queries",
                                             [](SimModem& m) { return std::make_unique<QueryCommands>(m); }};

}  // namespace

}  // namespace tgx::test
