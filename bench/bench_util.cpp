// Throughput of the CRC-32 and of reading a settings file key by key.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <fstream>
#include <vector>

#include "core/inifile.h"
#include "platform/ini.h"
#include "util/crc32.h"

namespace {

void BM_UpdateCrc32(benchmark::State& state) {
    // The CRC-32 polynomial in bit-reversed form. The table is built before the loop and stays out
    // of the timing.
    tgx::BuildCrc32Table(0xEDB88320u);
    std::vector<int16_t> data(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<int16_t>(i * 31 & 255);
    for (auto _ : state)
        benchmark::DoNotOptimize(tgx::UpdateCrc32(data, static_cast<int32_t>(data.size()), 0xFFFFFFFFu, 0));
    // Each element carries one byte, so elements are counted, not the two bytes each takes in
    // memory.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_UpdateCrc32)->Arg(1 << 16);

// A settings file of 600 keys in 20 sections, as a full installation writes it.
struct SettingsFile {
    // Must stay declared before path, whose initializer asks it for the directory. Its destructor
    // removes the directory with the file.
    QTemporaryDir dir;
    std::string path = (dir.path() + "/talvoragx.ini").toStdString();
    SettingsFile() {
        // Binary mode keeps the written CR LF as it is on every platform. The stream closes when
        // the constructor ends, so the file is complete before the first read.
        std::ofstream out(path, std::ios::binary);
        for (int s = 0; s < 20; ++s) {
            out << "[Window " << s << "]\r\n";
            for (int k = 0; k < 30; ++k) out << "Key" << k << "=" << s * 100 + k << "\r\n";
        }
    }
};

// One iteration is all 600 reads, including building the section and key names. The cache is
// cleared once before the timing, not between passes.
void BM_Read600Keys(benchmark::State& state) {
    SettingsFile file;
    tgx::ini::ClearProfileCache();
    for (auto _ : state) {
        for (int s = 0; s < 20; ++s)
            for (int k = 0; k < 30; ++k)
                benchmark::DoNotOptimize(tgx::ReadIniValue(file.path, "Window " + std::to_string(s),
                                                           "Key" + std::to_string(k), 0));
    }
}
BENCHMARK(BM_Read600Keys)->Unit(benchmark::kMillisecond);

void BM_Read600KeysWritingBetween(benchmark::State& state) {
    SettingsFile file;
    tgx::ini::ClearProfileCache();
    int n = 0;
    for (auto _ : state) {
        for (int s = 0; s < 20; ++s)
            for (int k = 0; k < 30; ++k) {
                benchmark::DoNotOptimize(tgx::ReadIniValue(file.path, "Window " + std::to_string(s),
                                                           "Key" + std::to_string(k), 0));
                // The growing n makes each write differ from the value just read, in the first
                // pass too: section 0, key 5 holds 5 and gets 6.
                benchmark::DoNotOptimize(tgx::WriteIniValue(file.path, "Window " + std::to_string(s),
                                                            "Key" + std::to_string(k), ++n));
            }
    }
}
BENCHMARK(BM_Read600KeysWritingBetween)->Unit(benchmark::kMillisecond);

}  // namespace
