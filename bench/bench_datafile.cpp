// Writing and reading a user data file of a full record: sixteen channels and valid tables.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "core/datafile.h"
#include "core/defaults.h"
#include "deck/radiotables.h"
#include "platform/ini.h"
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

// Saving where no file is yet (Save As under a new name): every key is a new line of the file.
void BM_SaveDataFileAnew(benchmark::State& state) {
    Scratch scratch;
    const tgx::RadioParms parms = fullRecord();
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(scratch.file.c_str());
        tgx::ini::ClearProfileCache();
        state.ResumeTiming();
        tgx::SaveDataFile(scratch.file, parms);
    }
}
BENCHMARK(BM_SaveDataFileAnew)->Unit(benchmark::kMillisecond);

// The same file read again: the settings layer answers from the copy it parsed at the first read.
// (What a save leaves in the layer is the writer's copy, not one read from the file: it is dropped.)
void BM_LoadDataFileCached(benchmark::State& state) {
    Scratch scratch;
    tgx::SaveDataFile(scratch.file, fullRecord());
    tgx::ini::ClearProfileCache();
    tgx::RadioParms parms;
    tgx::LoadDataFile(parms, scratch.file);
    for (auto _ : state) benchmark::DoNotOptimize(tgx::LoadDataFile(parms, scratch.file));
}
BENCHMARK(BM_LoadDataFileCached)->Unit(benchmark::kMillisecond);

// A file the settings layer holds no parsed copy of, as one read for the first time or changed since
// by another program: each load reads and parses the file. The layer forgets its copy before each
// load. Rewriting the file instead made every iteration wait for the disk, outside the timing, and
// a process that sleeps that often is the first to run when it wakes: on a busy machine the cold
// loads were timed without the preemptions the cached ones suffered, and came out faster.
void BM_LoadDataFileCold(benchmark::State& state) {
    Scratch scratch;
    tgx::SaveDataFile(scratch.file, fullRecord());
    tgx::RadioParms parms;
    for (auto _ : state) {
        state.PauseTiming();
        tgx::ini::ClearProfileCache();
        state.ResumeTiming();
        benchmark::DoNotOptimize(tgx::LoadDataFile(parms, scratch.file));
    }
}
BENCHMARK(BM_LoadDataFileCold)->Unit(benchmark::kMillisecond);

}  // namespace
