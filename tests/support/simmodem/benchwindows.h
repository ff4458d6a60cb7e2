// What the bench test windows ask of a modem: the LEDs ("LED " and a hex byte), the transmitter
// ("TXON " with a test mode, "TXOFF"), the channel switch ("DEV00SET 221:nnn"), the level readings
// ("GETRSSI", "GETPEAK", "GETFWPOWER", "GETRVPOWER", "GETRawFWPOWER") and "DIAG". The readings
// follow the keying: forward power only while keyed. Tests reach the group's state through
// SimModem::group<BenchCommands>().
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "group.h"

namespace tgx::test {

class BenchCommands : public SimModemGroup {
  public:
    using SimModemGroup::SimModemGroup;

    int ledByte = -1;
    int txMode = 0;  // 0: receiving
    bool keyed() const { return txMode != 0; }
    int selectedChannel = -1;

    void install(SimCommandTable& table) override {
        table.prefix("LED ", [this](const SimRequest& r) {
            ledByte = SimHexField(r.args);
            modem().answerOk();
        });
        table.prefix("TXON ", [this](const SimRequest& r) {
            txMode = std::atoi(r.args.c_str());
            modem().answerOk();
        });
        table.exact("TXOFF", [this](const SimRequest&) {
            txMode = 0;
            modem().answerOk();
        });
        table.prefix("DEV00SET ", [this](const SimRequest& r) {
            const size_t colon = r.args.find(':');
            if (colon == std::string::npos) return;
            selectedChannel = std::atoi(r.args.substr(colon + 1).c_str());
            modem().answerOk();
        });
        table.exact("GETRSSI",
                    [this](const SimRequest&) { modem().answer(modem().unitPrefix() + "RSSI: -85 Dbm"); });
        table.exact("GETPEAK",
                    [this](const SimRequest&) { modem().answer(modem().unitPrefix() + "Peak: 01.2 Volts"); });
        table.exact("GETFWPOWER",
                    [this](const SimRequest&) { answerPower("Forward", txMode ? "02.5" : "00.0"); });
        table.exact("GETRVPOWER",
                    [this](const SimRequest&) { answerPower("Reverse", txMode ? "00.3" : "00.0"); });
        table.exact("GETRawFWPOWER", [this](const SimRequest&) {
            modem().answer(modem().unitPrefix() + "Raw_Forward Power: 5A");
        });
        table.exact("DIAG", [this](const SimRequest&) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "Unit ID=%03d,FPWR=%s,RPWR=00.2,RSSI=-085,TEMP=+025,SWB+=13.8,PEAK=01.2,EXT1=00.4,"
                          "EXT2=12.0,Good=012,Total=015",
                          modem().unitId, txMode ? "02.5" : "00.0");
            modem().answer(modem().unitPrefix() + text);
        });
    }
    void onRestart() override { txMode = 0; }

  private:
    void answerPower(const char* which, const char* watts) {
        modem().answer(modem().unitPrefix() + which + " Power: " + watts + " Watts");
    }
};

}  // namespace tgx::test
