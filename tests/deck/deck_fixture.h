// The deck tables and records are program-wide; each test starts from the state before start-up,
// with the program folder in a scratch folder, and leaves nothing behind for the next.
#pragma once

#include <gtest/gtest.h>

#include "core/radioparms.h"
#include "core/transceiver.h"
#include "deck/deckmodels.h"
#include "deck/radiotables.h"
#include "platform/ini.h"
#include "platform/progdir.h"
#include "testsupport.h"
#include "util/numtext.h"

namespace tgx::test {

class FreshDeckTables : public ::testing::Test {
  protected:
    ScratchDir dir;

    void SetUp() override {
        reset();
        platform::SetProgramFolderForTests(dir.root());
        ini::ClearProfileCache();
    }
    void TearDown() override {
        reset();
        platform::SetProgramFolderForTests("");
        decimalSeparator = savedSeparator_;
    }

  private:
    static void reset() {
        deckTypeAvailable = {};
        rangeAvailable = {};
        defaultRadioSpecs = workingRadioSpecs = testParms = TransceiverParms{};
        q610RssiTable = q620RssiTable = q690RssiTable = q657RssiTable = q647RssiTable = RssiTable{};
        specialFreqs = {};
        listedFreqs = {};
        restrictedBands = {};
        tunePowerLevels = tunePowerLevelsQ657 = {};
        workingParms = currentParms = RadioParms{};
        SetTempCompDeriver(nullptr);
    }
    std::string savedSeparator_ = decimalSeparator;
};

// All five plans loaded into a record, as start-up does.
inline TransceiverParms AllPlans() {
    TransceiverParms specs;
    LoadQ610Defaults(specs);
    LoadQ620Defaults(specs);
    LoadQ690Defaults(specs);
    LoadQ657Defaults(specs);
    LoadQ647Defaults(specs);
    return specs;
}

}  // namespace tgx::test
