// The test mode of the tuning and bench windows: the test registers, "ONTP", the temporary deck
// blocks, keying, the adjust commands and the readings, answered in the forms the windows parse.
// Tests reach the group's state through SimModem::group<TestModeCommands>().
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "group.h"

namespace tgx::test {

class TestModeCommands : public SimModemGroup {
  public:
    using SimModemGroup::SimModemGroup;

    // What the modem measures.
    int rssiDbm = -90;
    float forwardWatts = 5.0f;
    float reverseWatts = 0.2f;
    float peakVolts = 2.5f;
    int rawRssi = 0x5A, rawTemp = 0x55, rawForward = 0x80;
    // The tuning bench: the raw forward power reads 3/4 of the power DAC of the last test deck block
    // while the transmitter is keyed and 0 while it is not, as the power meter on the bench would.
    bool forwardFollowsPowerDac = false;
    // Answer nothing to these commands (a silent command), or answer without ":Ok".
    std::string silentCommand;
    std::string refusedCommand;
    // What it was told.
    bool testMode = false;
    bool keyed = false;
    std::string txMode;
    std::vector<std::string> pairs;  // "019:000", in order
    std::string testHeader, testSynth, header, synth;
    std::vector<std::string> adjusts;

    void install(SimCommandTable& table) override {
        table.prefix("DEV00SET ",
                     [this](const SimRequest& r) { settle(r, [&] { pairs.push_back(r.args); }); });
        table.exact("ONTP", [this](const SimRequest& r) { settle(r, [&] { testMode = true; }); });
        table.exact("TXOFF", [this](const SimRequest& r) { settle(r, [&] { keyed = false; }); });
        table.prefix("TXON ", [this](const SimRequest& r) {
            settle(r, [&] {
                keyed = true;
                txMode = r.args;
            });
        });
        table.prefix("TJDECK00SET 00:",
                     [this](const SimRequest& r) { settle(r, [&] { testHeader = r.args; }); });
        table.prefix("TJDECK00SET 01:",
                     [this](const SimRequest& r) { settle(r, [&] { testSynth = r.args; }); });
        table.prefix("DECK00SET 00:", [this](const SimRequest& r) { settle(r, [&] { header = r.args; }); });
        table.prefix("DECK00SET 01:", [this](const SimRequest& r) { settle(r, [&] { synth = r.args; }); });
        for (const char* adjust : {"ADJTXFREQ", "ADJUSTFRONT", "GAINRXSET", "MODSET", "ADJUSTFLAT", "CSSET"})
            table.exact(adjust,
                        [this](const SimRequest& r) { settle(r, [&] { adjusts.push_back(r.text); }); });
        table.exact("GETRSSI",
                    [this](const SimRequest& r) { reading(r, "RSSI: " + std::to_string(rssiDbm) + " dBm"); });
        table.exact("GETFWPOWER", [this](const SimRequest& r) {
            reading(r, "Forward Power: " + decimal(forwardWatts) + " Watts");
        });
        table.exact("GETRVPOWER", [this](const SimRequest& r) {
            reading(r, "Reverse Power: " + decimal(reverseWatts) + " Watts");
        });
        table.exact("GETPEAK",
                    [this](const SimRequest& r) { reading(r, "Peak: " + decimal(peakVolts) + " Volts"); });
        table.exact("GETRawRSSI", [this](const SimRequest& r) { reading(r, "Raw_RSSI: " + hex(rawRssi)); });
        table.exact("GETRawTEMP",
                    [this](const SimRequest& r) { reading(r, "Raw_Temperature: " + hex(rawTemp)); });
        table.exact("GETRawFWPOWER", [this](const SimRequest& r) {
            const int raw = forwardFollowsPowerDac ? (keyed ? powerDac() * 3 / 4 : 0) : rawForward;
            reading(r, "Raw_Forward Power: " + hex(raw));
        });
        table.exact("DIAG", [this](const SimRequest& r) {
            reading(r, ":UNIT ID=" + std::to_string(modem().unitId) +
                           ",FPWR=" + decimal(keyed ? forwardWatts : 0) +
                           ",RPWR=" + decimal(keyed ? reverseWatts : 0) + ",RSSI=" + std::to_string(rssiDbm) +
                           ",TEMP=25,SWB+=13.8,PEAK=" + decimal(peakVolts) +
                           ",EXT1=0.0,EXT2=5.0,GOOD=10,TOTAL=12");
        });
    }
    // The power DAC byte of the last "TJDECK00SET 01:" block (two hex digits per byte).
    int powerDac() const {
        constexpr size_t kPowerByte = 30;
        if (testSynth.size() < 2 * kPowerByte + 2) return 0;
        const std::string digits = testSynth.substr(2 * kPowerByte, 2);
        return static_cast<int>(std::strtol(digits.c_str(), nullptr, 16));
    }
    void onRestart() override {
        testMode = false;
        keyed = false;
    }

  private:
    template <typename Change>
    void settle(const SimRequest& r, Change change) {
        if (r.text == silentCommand || startsWith(r.text, silentCommand)) return;
        change();
        if (r.text == refusedCommand || startsWith(r.text, refusedCommand)) {
            modem().answer(modem().unitPrefix() + "Error");
            return;
        }
        modem().answerOk();
    }
    void reading(const SimRequest& r, const std::string& text) {
        if (r.text == silentCommand) return;
        modem().answer(modem().unitPrefix() + text);
    }
    static bool startsWith(const std::string& text, const std::string& prefix) {
        return !prefix.empty() && text.rfind(prefix, 0) == 0;
    }
    static std::string decimal(float value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
        return text;
    }
    static std::string hex(int value) {
        char text[8];
        std::snprintf(text, sizeof text, "%02X", value & 0xFF);
        return text;
    }
};

}  // namespace tgx::test
