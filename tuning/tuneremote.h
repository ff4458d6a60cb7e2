// What a partner on the remote-control link asks of the Tune Radio window: "START", "OK", "PGUP"
// and "PGDN" anywhere in a text, each run at most once, in that order. Every command found counts
// before any runs, so the answers of one text carry the same number; past 98 the count starts
// again from 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tgx {

enum class TuneRemoteCommand { Start, Ok, PageUp, PageDown };

struct TuneRemoteStep {
    TuneRemoteCommand command;
    std::string answer;  // e.g. "OK Start3"
};

struct TuneRemotePlan {
    std::vector<TuneRemoteStep> steps;
    int16_t countAfter = 0;  // the count once the answers went out
};

// The commands of `text` with their answers, given the count so far.
TuneRemotePlan PlanTuneRemoteCommands(const std::string& text, int16_t count);

}  // namespace tgx
