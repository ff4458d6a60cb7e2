// Feeds arbitrary bytes to the reader of the older program's setup export. It may not crash; a
// record it takes keeps its deck type and range inside the plan and one channel setting for all;
// a refused file changes nothing.
//
// An input that starts with "[" is the whole file; any other is cut at its line ends into the
// values of a file that holds one key of each kind the reader converts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/importtvr.h"
#include "fuzz/filereaders.h"

using namespace tgx;
using fuzz::AbortUnless;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::ReaderScratch scratch("fuzz_setupexport_");
    static const RadioParms base = fuzz::DefaultRecord();
    const std::string file =
        scratch.inputFile(std::string(reinterpret_cast<const char*>(data), size),
                          {"[Default Section]\r\nMINOR VERSION=", "\r\nDeck 0 Chan00 Radio Range Code=",
                           "\r\nDev 1 Word/Stop/Parity=", "\r\n[VANTORELL SETUP2]\r\nDeck 0 Radio Type Code=",
                           "\r\n[POWER TABLE]\r\nDATA 000="});
    const ini::ReadScope reads;

    RadioParms parms = base;
    if (!ImportSetupFile(parms, file)) {
        AbortUnless(parms == base);
        return 0;
    }
    AbortUnless(fuzz::InPlan(parms.RadioInfo.radioType, parms.RadioInfo.radioRange));
    for (const ChannelParms& c : parms.RadioInfo.channels) AbortUnless(c == parms.RadioInfo.channels[0]);
    return 0;
}
