// How a group of commands plugs into the simulated modem. Every feature group (queries,
// parameters, reset, and later flash, identity, test mode, tuning, diagnostics, link test ...) is
// one file under tests/support/simmodem/ that registers itself; the core finds it by that
// registration alone, so adding a group touches no other file:
//
//     #include "group.h"
//     namespace tgx::test {
//     namespace {
//     class TuningCommands : public SimModemGroup {
//       public:
//         using SimModemGroup::SimModemGroup;
//         void install(SimCommandTable& table) override {
//             table.exact("ONTP", [this](const SimRequest&) { modem().answerOk(); });
//             table.prefix("TXON ", [this](const SimRequest& r) { keyed = r.args; modem().answerOk(); });
//         }
//         void onRestart() override { keyed.clear(); }
//         std::string keyed;  // a group's own state lives in the group
//     };
//     const SimModemGroupRegistration registration{
//         "tuning", [](SimModem& m) { return std::make_unique<TuningCommands>(m); }};
//     }  // namespace
//     }  // namespace tgx::test
//
// A handler answers through the modem's services (SimModem: answer, answerOk, acknowledge,
// sendFrame, sendBytes, rawReceiver, restartFromSaved, live/saved/factory); framing, line ends,
// pacing, the acknowledgement and the faults are the core's. A handler that answers nothing leaves
// the program's time-out to run. Each SimModem makes its own instance of every group.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "simmodem.h"

namespace tgx::test {

// One request as the modem received it.
struct SimRequest {
    std::string text;  // the command, without its line end
    std::string args;  // what follows the matched command word or prefix
    int unit = 0;      // the unit address the request was framed for (0: whichever unit hears it)
};

using SimHandler = std::function<void(const SimRequest&)>;

// The commands the modem knows. A request matches its exact command first, else the longest
// registered prefix it starts with; what matches nothing is ignored. Several window groups answer
// some commands alike (readings, keying, DIAG), each with its own state: a command may be
// registered once by each group, and the table answers with the preferred group's handler
// (`SimModem::prefer`), else with the first group's in name order. A group registering one command
// twice is a mistake caught when the modem is built.
class SimCommandTable {
  public:
    void exact(const std::string& command, SimHandler handler);
    void prefix(const std::string& prefix, SimHandler handler);
    // The handler for a request, with its arguments filled in; nullptr when nothing matches.
    const SimHandler* find(const std::string& text, std::string& args) const;

    // The group whose registrations follow (set by the modem while a group installs itself).
    void setInstallingGroup(std::string group) { installing_ = std::move(group); }
    // Where two groups answer one command, this group's handler wins ("" for none).
    void prefer(std::string group) { preferred_ = std::move(group); }

  private:
    struct Alternative {
        std::string group;
        SimHandler handler;
    };
    using Alternatives = std::vector<Alternative>;
    void add(std::map<std::string, Alternatives>& into, const std::string& key, SimHandler handler,
             const char* what);
    const SimHandler* choose(const Alternatives& alternatives) const;

    std::map<std::string, Alternatives> exact_;
    std::map<std::string, Alternatives> prefix_;
    std::string installing_;
    std::string preferred_;
};

class SimModemGroup {
  public:
    explicit SimModemGroup(SimModem& modem) : modem_(modem) {}
    virtual ~SimModemGroup() = default;
    virtual void install(SimCommandTable& table) = 0;
    // After a reset, once the modem is back at its saved state.
    virtual void onRestart() {}

  protected:
    SimModem& modem() const { return modem_; }

  private:
    SimModem& modem_;
};

using SimModemGroupFactory = std::function<std::unique_ptr<SimModemGroup>(SimModem&)>;

// A namespace-scope constant of this type in a group's file adds the group to every modem built
// afterwards. Names must differ between groups.
struct SimModemGroupRegistration {
    SimModemGroupRegistration(const char* name, SimModemGroupFactory factory);
};

// The registered groups by name, for the core.
const std::map<std::string, SimModemGroupFactory>& SimModemGroups();

// Helpers shared by the groups' reply builders.
std::string SimHexBytes(const int16_t* bytes, size_t count);
int SimHexField(std::string_view text);
// Reads pairs of hex digits into bytes (blanks and commas between them allowed); returns how many.
size_t SimReadHexBytes(int16_t* bytes, size_t capacity, std::string_view text);
std::string SimIdToAlpha(uint32_t id);

}  // namespace tgx::test
