// Feeds arbitrary bytes to the radio-spec file's reader. It may not crash; a refused file changes
// nothing; and what it took, once written by the writer, reads back the same.
//
// An input that starts with "[" is the whole file; any other is cut at its line ends into the
// values of a file that holds one key of each kind the reader converts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/radiospecfile.h"
#include "fuzz/filereaders.h"

using namespace tgx;
using fuzz::AbortUnless;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::ReaderScratch scratch("fuzz_radiospecs_");
    const std::string file =
        scratch.inputFile(std::string(reinterpret_cast<const char*>(data), size),
                          {"[Q620 Range 6]\r\nMid  Rx Frequency=", "\r\nMid  Rx CN=", "\r\nLow  Tx FC 8="});
    const ini::ReadScope reads;

    TransceiverParms specs = workingRadioSpecs;
    if (!LoadRadioSpecs(specs, file)) {
        AbortUnless(specs == workingRadioSpecs);
        return 0;
    }
    const std::string saved = scratch.freshFile("saved.cfg");
    AbortUnless(SaveRadioSpecs(saved, specs));
    TransceiverParms again = workingRadioSpecs;
    AbortUnless(static_cast<bool>(LoadRadioSpecs(again, saved)));
    AbortUnless(again == specs);
    return 0;
}
