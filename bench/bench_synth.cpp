// Frequency to synthesizer bytes and back for each deck kind, and building the three calibration
// tables from bench points.
#include <benchmark/benchmark.h>

#include "deck/caltables.h"
#include "deck/radiotables.h"
#include "deck/synth.h"

namespace {

// Times both conversions together. The recovered frequency is not compared with f, so a wrong
// result would not show here.
void BM_SynthRoundTrip(benchmark::State& state) {
    tgx::InitRadioTables();
    const int32_t deckType = static_cast<int32_t>(state.range(0));
    const bool sa7026 = state.range(1) != 0;
    const int32_t range = deckType == 1 ? 4 : 5;
    const int32_t base = deckType == 2 ? 900000000 : deckType == 1 ? 150000000 : 450000000;
    tgx::SynthBytes bytes{};
    int32_t k = 0;
    for (auto _ : state) {
        // Cycles through 1024 channels 6250 Hz apart, up to 6,393,750 Hz above base. The increment
        // comes before the flag below is read, so channel 0 passes true, channel 1 false, and so
        // on.
        const int32_t f = base + (k++ & 1023) * 6250;
        tgx::FreqToSynth(bytes, 0, f, deckType, range, (k & 1) != 0, sa7026, tgx::FcAdjustBlock{}, -1);
        benchmark::DoNotOptimize(tgx::SynthToFreq(bytes, deckType, range, sa7026));
    }
}
BENCHMARK(BM_SynthRoundTrip)
    ->Args({0, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({3, 0})
    ->ArgNames({"deck", "sa7026"});

void BM_CalTablesBuildAll(benchmark::State& state) {
    tgx::InitRadioTables();
    // A local copy, so the defaults stay as they are whatever the sorting does to specs.
    tgx::TransceiverParms specs = tgx::defaultRadioSpecs;
    for (auto _ : state) {
        // Fresh tables in each pass, so their construction is part of the measured time.
        tgx::TableParms tables;
        tgx::BuildPowerTable(tables, specs.powerCalPoints);
        tgx::BuildRssiTable(tables, specs.rssiCalPoints);
        tgx::SortTempCompPoints(tables, specs);
        tgx::BuildRssiTempTable(tables, specs);
        benchmark::DoNotOptimize(tables);
    }
}
BENCHMARK(BM_CalTablesBuildAll);

}  // namespace
