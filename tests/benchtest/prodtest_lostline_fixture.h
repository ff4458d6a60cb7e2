// The production test in test mode on the pseudo-terminal's simulated modem, and the power calibration
// it opens for its run: the steps the lost-line, hold and ending tests start from.
#pragma once

#include <QPushButton>

#include "benchtest/benchadjust.h"
#include "benchtest/formprodtest.h"
#include "core/modes.h"
#include "testmode/lostline_fixture.h"
#include "tuning/formprogpwr.h"

namespace tgx::test {

class ProdTestLostLineTest : public TestModeLostLineTest {
  protected:
    // Nothing in flight and nothing on its way.
    bool quiet(const TestModeProtocol& p) { return p.idle() && modem->pendingReplies() == 0; }
    // The production test, opened from its menu, in test mode with its deck loaded; `keyed`: F5 keyed.
    formProdTest* openProductionTest(bool keyed = false) {
        productionFlag = true;
        formProdTest* prod = openByMenu<ProdTestWindow>("menuTestSelect", WindowId::formProdTest);
        if (!prod || !runEventsUntil([&] { return testMode().testMode && quiet(prod->engine.protocol); },
                                     kEndToEndLimitMs))
            return nullptr;
        if (!keyed) return prod;
        if (!prod->Form_KeyDown(kKeyF5, 0) ||
            !runEventsUntil([&] { return testMode().keyed && quiet(prod->engine.protocol); }, 20000))
            return nullptr;
        return prod;
    }
    // F8 on the production test: the power calibration has read the modem and reloaded its deck;
    // `keyed`: its OK keyed the transmitter.
    formProgPwr* openPowerCalibration(formProdTest& prod, bool keyed = false) {
        if (!prod.Form_KeyDown(kKeyF8, 0)) return nullptr;
        auto* entry = static_cast<ProgPwrWindow*>(tool(WindowId::formProgPwr));
        const auto ready = [&] {
            return entry->window() && entry->window()->logic.protocol.parmsArrived &&
                   quiet(entry->window()->logic.protocol) &&
                   modem->commands.back().rfind("TJDECK00SET 01:", 0) == 0;
        };
        if (!runEventsUntil(ready, kEndToEndLimitMs)) return nullptr;
        formProgPwr* power = entry->window();
        if (!keyed) return power;
        power->buttonOk->click();
        if (!runEventsUntil(
                [&] {
                    return testMode().keyed && quiet(power->logic.protocol) &&
                           modem->commands.back() == "TXON 5";
                },
                20000))
            return nullptr;
        return power;
    }
};

}  // namespace tgx::test
