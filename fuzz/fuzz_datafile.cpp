// Feeds arbitrary bytes to the user data file's reader. It may not crash; a record it takes keeps
// its deck type and range inside the plan; a refused file changes nothing; and what it took, once
// written by the writer over what it wrote before, reads back the same.
//
// An input that starts with "[" is the whole file; any other is cut at its line ends into the
// values of a file that holds one key of each kind the reader converts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/datafile.h"
#include "fuzz/filereaders.h"
#include "util/numtext.h"

using namespace tgx;
using fuzz::AbortUnless;

namespace {

// Fields the data file does not hold, or holds only while the tables are valid, taken from the
// record that was written so that what remains is what the file carried; the running time, which
// the file holds to 15 significant digits, when its text is the same.
RadioParms withUnstoredFieldsOf(RadioParms read, const RadioParms& written) {
    read.RadioInfo.lowestFrequency = written.RadioInfo.lowestFrequency;
    read.RadioInfo.highestFrequency = written.RadioInfo.highestFrequency;
    read.TableParms.tablesCrc = written.TableParms.tablesCrc;
    if (!written.TableParms.tablesValid) read.TableParms = written.TableParms;
    if (FormatNumber(read.ListInfo.runningTime) == FormatNumber(written.ListInfo.runningTime))
        read.ListInfo.runningTime = written.ListInfo.runningTime;
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::ReaderScratch scratch("fuzz_datafile_");
    static const RadioParms base = fuzz::DefaultRecord();
    const std::string file = scratch.inputFile(
        std::string(reinterpret_cast<const char*>(data), size),
        {"[Version Parameters]\r\nSerial Number=", "\r\nModem Type=",
         "\r\n[List Parameters]\r\nRunning Time=", "\r\n[Radio Parameters]\r\nRadio Type=",
         "\r\nRadio Range=", "\r\nChannel Bandwidth=", "\r\nFull Channel=", "\r\nRSSI Threshold=",
         "\r\nRx Frequency=", "\r\n[Channel 01]\r\nTx Frequency=", "\r\nDeviation Adjust=",
         "\r\n[Device 0 Parameters]\r\nExternal IO=", "\r\n[RSSI Table]\r\nTable ID=", "\r\nRow00="});
    const ini::ReadScope reads;

    RadioParms parms = base;
    if (!LoadDataFile(parms, file)) {
        AbortUnless(parms == base);
        return 0;
    }
    AbortUnless(fuzz::InPlan(parms.RadioInfo.radioType, parms.RadioInfo.radioRange));
    const std::string saved = scratch.freshFile("saved.dat");
    AbortUnless(SaveDataFile(saved, parms));
    RadioParms again = base;
    AbortUnless(static_cast<bool>(LoadDataFile(again, saved)));
    AbortUnless(withUnstoredFieldsOf(again, parms) == parms);
    return 0;
}
