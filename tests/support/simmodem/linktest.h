// The link test's group of the simulated modem: what tests set and read of it.
#pragma once

#include <string>
#include <vector>

#include "group.h"

namespace tgx::test {

class SimLinkTestCommands : public SimModemGroup {
  public:
    using SimModemGroup::SimModemGroup;
    void install(SimCommandTable& table) override;

    bool unanswered = false;  // only the local acknowledgement comes back
    int sender = -1;          // the unit the answers come from; -1: the one addressed
    int goodCount = 15, totalCount = 15;
    std::vector<std::string> blocks;  // the pattern text of every block, in order
};

}  // namespace tgx::test
