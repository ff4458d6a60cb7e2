// The modem read again under a run: each value the tune record writes back takes what the modem
// holds, but for one the run changed and has not written, kept only where the modem still holds what
// the run read. What another window wrote meanwhile (a calibration's result) wins over the run's own
// unwritten change, and is what F10 writes.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "deck/deck_fixture.h"
#include "deck/tuneconv.h"

namespace tgx::test {

namespace {

RadioParms ReadBefore() {
    RadioParms p;
    RadioInfo& r = p.RadioInfo;
    r.radioType = 1;
    r.radioRange = 2;
    r.channelBandwidth = 1;
    r.rssiCal = 40;
    r.powerCal = 100;
    r.frontEndAdj = {10, 11, 12};
    r.modAdj = {20, 21, 22};
    r.powerAdj = {30, 31, 32};
    r.fcAdjust.RxMod8 = {1, 2, 3};
    r.fcAdjust.RxMod5 = {4, 5, 6};
    r.fcAdjust.TxMod8 = {7, 8, 9};
    r.fcAdjust.TxMod5 = {10, 11, 12};
    r.q657AltDevSet = 50;
    r.q657AltGainSet = 60;
    for (ChannelParms& ch : r.channels) {
        ch.rxFrequency = ch.txFrequency = 450000000;
        ch.frequencyWarp = 5;
        ch.deviationAdjust = 70;
        ch.rxGainAdjust = 128;
    }
    return p;
}

// One value of the tune record: another window writes it into the modem, or the run changes it in
// its tune record without writing it.
struct Field {
    const char* name;
    std::function<void(RadioInfo&)> modemWrites;
    std::function<void(TuneParms&)> runChanges;
    std::function<std::vector<int>(const TuneParms&)> value;
};

std::vector<int> Of(const Triple& t) {
    return {t[0], t[1], t[2]};
}

const std::vector<Field>& Fields() {
    static const std::vector<Field> fields = {
        {"RadioType", [](RadioInfo& r) { r.radioType = 2; }, [](TuneParms& t) { t.RadioType = 3; },
         [](const TuneParms& t) { return std::vector<int>{t.RadioType}; }},
        {"RadioRange", [](RadioInfo& r) { r.radioRange = 1; }, [](TuneParms& t) { t.RadioRange = 0; },
         [](const TuneParms& t) { return std::vector<int>{t.RadioRange}; }},
        {"ChanBW", [](RadioInfo& r) { r.channelBandwidth = 2; }, [](TuneParms& t) { t.ChanBW = 0; },
         [](const TuneParms& t) { return std::vector<int>{t.ChanBW}; }},
        {"HiBand", [](RadioInfo& r) { r.highBand = true; }, [](TuneParms& t) { t.HiBand = true; },
         [](const TuneParms& t) { return std::vector<int>{t.HiBand}; }},
        {"Sa7026Synth", [](RadioInfo& r) { r.sa7026Synth = true; },
         [](TuneParms& t) { t.Sa7026Synth = true; },
         [](const TuneParms& t) { return std::vector<int>{t.Sa7026Synth}; }},
        {"RssiCalAdj", [](RadioInfo& r) { r.rssiCal = 44; }, [](TuneParms& t) { t.RssiCalAdj = 41; },
         [](const TuneParms& t) { return std::vector<int>{t.RssiCalAdj}; }},
        {"PwrCalAdj", [](RadioInfo& r) { r.powerCal = 200; }, [](TuneParms& t) { t.PwrCalAdj = 101; },
         [](const TuneParms& t) { return std::vector<int>{t.PwrCalAdj}; }},
        {"FrontAdj", [](RadioInfo& r) { r.frontEndAdj[1] = 15; }, [](TuneParms& t) { t.FrontAdj[1] = 13; },
         [](const TuneParms& t) { return Of(t.FrontAdj); }},
        {"ModAdj", [](RadioInfo& r) { r.modAdj[0] = 25; }, [](TuneParms& t) { t.ModAdj[0] = 23; },
         [](const TuneParms& t) { return Of(t.ModAdj); }},
        {"PwrAdj", [](RadioInfo& r) { r.powerAdj[2] = 35; }, [](TuneParms& t) { t.PwrAdj[2] = 33; },
         [](const TuneParms& t) { return Of(t.PwrAdj); }},
        {"RxMod8", [](RadioInfo& r) { r.fcAdjust.RxMod8[0] = 9; },
         [](TuneParms& t) { t.fcAdjust.RxMod8[0] = 8; },
         [](const TuneParms& t) { return Of(t.fcAdjust.RxMod8); }},
        {"RxMod5", [](RadioInfo& r) { r.fcAdjust.RxMod5[1] = 9; },
         [](TuneParms& t) { t.fcAdjust.RxMod5[1] = 8; },
         [](const TuneParms& t) { return Of(t.fcAdjust.RxMod5); }},
        {"TxMod8", [](RadioInfo& r) { r.fcAdjust.TxMod8[2] = 19; },
         [](TuneParms& t) { t.fcAdjust.TxMod8[2] = 18; },
         [](const TuneParms& t) { return Of(t.fcAdjust.TxMod8); }},
        {"TxMod5", [](RadioInfo& r) { r.fcAdjust.TxMod5[0] = 19; },
         [](TuneParms& t) { t.fcAdjust.TxMod5[0] = 18; },
         [](const TuneParms& t) { return Of(t.fcAdjust.TxMod5); }},
        {"FreqWarpAdj", [](RadioInfo& r) { r.channels[0].frequencyWarp = 9; },
         [](TuneParms& t) { t.FreqWarpAdj = 7; },
         [](const TuneParms& t) { return std::vector<int>{t.FreqWarpAdj}; }},
        {"DevAdj", [](RadioInfo& r) { r.channels[0].deviationAdjust = 75; },
         [](TuneParms& t) { t.DevAdj = 72; }, [](const TuneParms& t) { return std::vector<int>{t.DevAdj}; }},
        {"GainAdj", [](RadioInfo& r) { r.channels[0].rxGainAdjust = 102; },
         [](TuneParms& t) { t.GainAdj = 131; },
         [](const TuneParms& t) { return std::vector<int>{t.GainAdj}; }},
        {"AltDevSet", [](RadioInfo& r) { r.q657AltDevSet = 55; }, [](TuneParms& t) { t.AltDevSet = 52; },
         [](const TuneParms& t) { return std::vector<int>{t.AltDevSet}; }},
        {"AltGainSet", [](RadioInfo& r) { r.q657AltGainSet = 65; }, [](TuneParms& t) { t.AltGainSet = 62; },
         [](const TuneParms& t) { return std::vector<int>{t.AltGainSet}; }},
    };
    return fields;
}

}  // namespace

using TakeModemValuesTest = FreshDeckTables;

// Each field, as a run's unwritten change meets the modem read again: kept where the modem still holds
// what the run read; where another window wrote it meanwhile (a calibration), the modem's value, the
// run's change or not; untouched by either, what the modem holds.
TEST_F(TakeModemValuesTest, TheRunKeepsItsChangeOnlyWhereTheModemHoldsWhatItRead) {
    const RadioParms before = ReadBefore();
    for (const Field& f : Fields()) {
        SCOPED_TRACE(f.name);
        RadioParms written = before;
        f.modemWrites(written.RadioInfo);
        TuneParms heldAfterWrite;
        ParmsToTune(heldAfterWrite, written, 0);
        ASSERT_NE(f.value(heldAfterWrite), f.value([&] {
            TuneParms t;
            ParmsToTune(t, before, 0);
            return t;
        }()))
            << "the write changes the field";
        for (const bool runChanged : {false, true}) {
            for (const bool modemChanged : {false, true}) {
                SCOPED_TRACE(std::string(runChanged ? "run changed it" : "run left it") +
                             (modemChanged ? ", a calibration wrote it" : ", the modem as read"));
                TuneParms tune;
                ParmsToTune(tune, before, 0);
                if (runChanged) f.runChanges(tune);
                const TuneParms runs = tune;
                const RadioParms& now = modemChanged ? written : before;
                TakeModemValues(tune, before, now);
                TuneParms held;
                ParmsToTune(held, now, 0);
                const bool keepsRuns = runChanged && !modemChanged;
                EXPECT_EQ(f.value(tune), keepsRuns ? f.value(runs) : f.value(held));
            }
        }
    }
}

}  // namespace tgx::test
