// What the bench test windows keep for the whole run beyond their place; their tool-window entry
// is the kept window of windowbase/keptwindow.h, which hands the memory to each new widget.
#pragma once

#include <cstdint>

#include "windowbase/keptwindow.h"

namespace tgx {

// What the engineering and production test windows keep: the primary port's number at the last
// activation (a modem on another port is another modem).
struct BenchTestMemory : WindowMemory {
    int16_t lastPortNumber = 0;
};

}  // namespace tgx
