// Writing and reading a user data file of a full record: sixteen channels and valid tables.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <string>

#include "core/datafile.h"
#include "core/defaults.h"
#include "deck/radiotables.h"
#include "platform/progdir.h"

namespace {

tgx::RadioParms fullRecord() {
    tgx::InitRadioTables();
    tgx::RadioParms parms;
    parms.RadioInfo.radioType = 0;
    parms.RadioInfo.radioRange = 5;
    tgx::BuildDefaultParameters(parms, true);
    tgx::TableParms& t = parms.TableParms;
    t.NumTablesPresent = 3;
    t.PwrTableID = t.RssiTableID = t.RssiTempTableID = 8800;
    for (int i = 0; i < 256; ++i) {
        t.PwrTable[i] = static_cast<int16_t>(i);
        t.RssiTable[i] = static_cast<int16_t>(255 - i);
        t.RssiTempTable[i / 16][i % 16] = static_cast<int16_t>(i * 7 & 255);
    }
    t.tablesValid = true;
    return parms;
}

struct Scratch {
    QTemporaryDir dir;
    std::string file = (dir.path() + "/unit.dat").toStdString();
    Scratch() { tgx::platform::SetProgramFolderForTests(dir.path().toStdString()); }
    ~Scratch() { tgx::platform::SetProgramFolderForTests(""); }
};

void BM_SaveDataFile(benchmark::State& state) {
    Scratch scratch;
    const tgx::RadioParms parms = fullRecord();
    tgx::SaveDataFile(scratch.file, parms);  // the usual case: saving over an earlier save
    for (auto _ : state) tgx::SaveDataFile(scratch.file, parms);
}
BENCHMARK(BM_SaveDataFile)->Unit(benchmark::kMillisecond);

// The same file read again: the settings layer answers from its parsed copy.
void BM_LoadDataFileCached(benchmark::State& state) {
    Scratch scratch;
    tgx::SaveDataFile(scratch.file, fullRecord());
    tgx::RadioParms parms;
    for (auto _ : state) benchmark::DoNotOptimize(tgx::LoadDataFile(parms, scratch.file));
}
BENCHMARK(BM_LoadDataFileCached)->Unit(benchmark::kMillisecond);

// A file that changed since it was last read, as after another program wrote it: before each load
// the file's bytes are replaced behind the settings layer's back, alternating between two records
// of different length, so its size differs and the parsed copy cannot be used, whatever the file
// system's time resolution. (Saving through the layer would leave its copy up to date.)
void BM_LoadDataFileCold(benchmark::State& state) {
    Scratch scratch;
    tgx::RadioParms record = fullRecord();
    std::string bytes[2];
    for (std::string& b : bytes) {
        tgx::SaveDataFile(scratch.file, record);
        std::ifstream in(scratch.file, std::ios::binary);
        b.assign(std::istreambuf_iterator<char>(in), {});
        record.VersionInfo.comment += "+";
    }
    tgx::RadioParms parms;
    size_t turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(scratch.file, std::ios::binary | std::ios::trunc) << bytes[++turn % 2];
        state.ResumeTiming();
        benchmark::DoNotOptimize(tgx::LoadDataFile(parms, scratch.file));
    }
}
BENCHMARK(BM_LoadDataFileCold)->Unit(benchmark::kMillisecond);

}  // namespace
