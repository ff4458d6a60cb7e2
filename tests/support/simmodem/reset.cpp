// The reset: the acknowledgement at once; after the restart, the restart message and an enquiry,
// with the modem back at what it saved (its new short ID and setup-port rate included).
#include "group.h"

namespace tgx::test {

namespace {

constexpr char kEnq = 5;

class ResetCommands : public SimModemGroup {
  public:
    using SimModemGroup::SimModemGroup;

    void install(SimCommandTable& table) override {
        const SimHandler reset = [this](const SimRequest&) { reset_(); };
        table.exact("STATIONRESET", reset);
        table.exact("XSTATIONRESET 00", reset);
        table.exact("XSTATIONRESET 80", reset);
    }

  private:
    void reset_() {
        SimModem& m = modem();
        ++m.resets;
        if (m.nvx) {
            m.sendBytes("250 OK\r\n");
            m.restartFromSaved();
            return;
        }
        m.acknowledge();
        if (!m.answerReset) return;
        m.restartFromSaved();
        m.sendFrame('r', "", m.restartDelayMs);
        m.sendBytes(std::string(1, kEnq), m.restartDelayMs);
    }
};

const SimModemGroupRegistration registration{"reset",
                                             [](SimModem& m) { return std::make_unique<ResetCommands>(m); }};

}  // namespace

}  // namespace tgx::test
