// Parse and format of the numeric field, per call and per type: both run on every keystroke of
// every window that holds a field.
#include <benchmark/benchmark.h>

#include "controls/numfield/numengine.h"

namespace {

using namespace tgx::numfield;

// A typical value and its text for each type.
NumSettings settingsFor(int type) {
    NumSettings s;
    s.NumType = static_cast<int16_t>(type);
    SetTypeDefaults(s);
    return s;
}

double sampleValue(int type) {
    switch (type) {
        case RadioFrequency:
            return 450125000;
        case SignedDecimalByte:
        case SignedDecimalInteger:
        case SignedDecimalLong:
        case SignedUserDecimal:
        case SignedUserFloat:
            return -42;
        case IpAddress:
            return 167838211;  // 10.1.2.3
        case HexBytes:
            return 0x0000A1B2C3D4;
        default:
            return 42;
    }
}

void BM_FormatNumber(benchmark::State& state) {
    const int type = static_cast<int>(state.range(0));
    const NumSettings s = settingsFor(type);
    const double v = sampleValue(type);
    for (auto _ : state) benchmark::DoNotOptimize(FormatNumber(v, s, false));
}

void BM_ParseNumber(benchmark::State& state) {
    const int type = static_cast<int>(state.range(0));
    const NumSettings s = settingsFor(type);
    const QString text = FormatNumber(sampleValue(type), s, false);
    for (auto _ : state) benchmark::DoNotOptimize(ParseNumber(text, s, false));
}

BENCHMARK(BM_FormatNumber)->DenseRange(0, kNumTypeCount - 1);
BENCHMARK(BM_ParseNumber)->DenseRange(0, kNumTypeCount - 1);

}  // namespace
