/*
 * Tests the text against a fixed command table in two passes: the first collects the steps and
 * raises the count, the second appends the final count to each answer.
 */
#include "tuning/tuneremote.h"

namespace tgx {

namespace {

constexpr int16_t kLastCount = 98;

struct Command {
    const char* key;
    TuneRemoteCommand command;
    const char* answer;
};

constexpr Command kCommands[] = {
    {"START", TuneRemoteCommand::Start, "OK Start"},
    {"OK", TuneRemoteCommand::Ok, "OK OK"},
    {"PGUP", TuneRemoteCommand::PageUp, "OK PgUp"},
    {"PGDN", TuneRemoteCommand::PageDown, "OK PgDn"},
};

}  // namespace

TuneRemotePlan PlanTuneRemoteCommands(const std::string& text, int16_t count) {
    TuneRemotePlan plan;
    for (const Command& c : kCommands)
        if (text.find(c.key) != std::string::npos) {
            ++count;
            plan.steps.push_back({c.command, c.answer});
        }
    for (TuneRemoteStep& step : plan.steps) step.answer += std::to_string(count);
    // 98 stays 98, while 99 still goes out in the answers and only then becomes 1.
    plan.countAfter = count > kLastCount ? int16_t{1} : count;
    return plan;
}

}  // namespace tgx
