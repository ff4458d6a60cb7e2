// Feeds arbitrary bytes to the test file's reader. It may not crash; a record it takes keeps its
// deck type and range inside the plan; a refused file changes nothing; and what it took, once
// written by the writer, reads back the same.
//
// An input that starts with "[" is the whole file; any other is cut at its line ends into the
// values of a file that holds one key of each kind the reader converts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/testfile.h"
#include "fuzz/filereaders.h"

using namespace tgx;
using fuzz::AbortUnless;

namespace {

// Single-precision values, which the test file holds to seven significant digits, when their text
// is the same.
void sameSingle(float& read, float written) {
    char a[32], b[32];
    std::snprintf(a, sizeof a, "%.7g", static_cast<double>(read));
    std::snprintf(b, sizeof b, "%.7g", static_cast<double>(written));
    if (std::string(a) == b) read = written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::ReaderScratch scratch("fuzz_testfile_");
    const std::string file =
        scratch.inputFile(std::string(reinterpret_cast<const char*>(data), size),
                          {"[Transceiver Parameters]\r\nRadio Type=", "\r\nQ657 Wide Band=",
                           "\r\n[Tune Adjusts]\r\nRx Gain Vpp=", "\r\n[Power Tuning]\r\nPower Point 0=",
                           "\r\n[RSSI Temp Comp]\r\nA/D Point 0="});
    const ini::ReadScope reads;

    TransceiverParms record = workingRadioSpecs;
    if (!LoadTestFile(record, file)) {
        AbortUnless(record == workingRadioSpecs);
        return 0;
    }
    AbortUnless(fuzz::InPlan(record.radioType, record.radioRange));
    const std::string saved = scratch.freshFile("saved.tst");
    AbortUnless(SaveTestFile(saved, record));
    TransceiverParms again = workingRadioSpecs;
    AbortUnless(static_cast<bool>(LoadTestFile(again, saved)));
    sameSingle(again.rxGainVpp, record.rxGainVpp);
    for (int n = 0; n < 5; ++n) sameSingle(again.powerCalPoints.powerW[n], record.powerCalPoints.powerW[n]);
    AbortUnless(again == record);
    return 0;
}
