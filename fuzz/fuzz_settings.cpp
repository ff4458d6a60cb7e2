// Feeds arbitrary bytes to the readers of the program's own settings: the main window's placement,
// the file names and the record CRC start of the settings file, the tuning levels and the tuning
// window's settings; and to the command-line parser. None may crash; a file name keeps to printable
// text; the CRC start and the offset choices stay in range; and the tuning levels, once written
// by their writer, read back the same.
//
// An input that starts with "[" is the whole file; any other is cut at its line ends into the
// values of a file that holds one key of each kind the readers convert.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/filenames.h"
#include "fuzz/filereaders.h"
#include "shell/cmdline.h"
#include "shell/settings.h"
#include "tuning/tunelevels.h"
#include "util/crc32.h"

using namespace tgx;
using fuzz::AbortUnless;

namespace {

void settingsFile(const std::string& file) {
    ReadMainWindowSettings(file, MainWindowSettings{false, {1, 2, 3, 4}, true});
    SetDefaultFileNames();
    ReadFileNames(file, true);
    for (const std::string* name : {&dataFileName, &testFileName, &firmwareFileName, &bootFileName}) {
        AbortUnless(!name->empty());
        for (char c : *name) AbortUnless(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    }
    LoadRecordCrcStart(file);
    AbortUnless(RecordCrcStart() != 0xFFFFFFFFu);
    SetRecordCrcStart(kDefaultRecordCrcStart);
}

void tuneLevels(const fuzz::ReaderScratch& s, const std::string& file) {
    TuneLevels levels;
    ReadTuneLevels(file, levels);
    const std::string saved = s.freshFile("tune.ini");
    {
        // The writer stores the file key by key; once is enough for what is checked here.
        const ini::WriteBatch batch(saved);
        AbortUnless(WriteTuneLevels(saved, levels));
    }
    TuneLevels again;
    ReadTuneLevels(saved, again);
    AbortUnless(again == levels);
    TuneSelection selection;
    ReadTuneSelection(file, "Tune Test Window", selection);
    AbortUnless(selection.rxOffsetIndex >= 0 && selection.rxOffsetIndex < kTuneOffsetCount);
    AbortUnless(selection.txOffsetIndex >= 0 && selection.txOffsetIndex < kTuneOffsetCount);
}

void commandLine(const std::string& text) {
    ModeFlags flags{true, false, false};
    const CommandLineResult r = ApplyCommandLine(text, flags);
    AbortUnless(r.dmpBaudRate >= 0);
    AbortUnless(!flags.engineering || !flags.production);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::ReaderScratch scratch("fuzz_settings_");
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string file = scratch.inputFile(
        input, {"[Main Window]\r\nLeft=", "\r\nMaximized=", "\r\n[Filenames]\r\nData=", "\r\nCode=",
                "\r\n[Checksums]\r\nRecord CRC Start=", "\r\n[TCXO]\r\nTolerance (Hz)=",
                "\r\n[Tx Power]\r\nLevel (W)=", "\r\n[Rx Front End]\r\nSig Gen Level (dBm)=",
                "\r\n[Rx FC]\r\nRx FC Sig Gen Level (dBm)=", "\r\n[Tune Test Window]\r\nTest_00=",
                "\r\nRx Freq Offset Index="});
    const ini::ReadScope reads;

    settingsFile(file);
    tuneLevels(scratch, file);
    commandLine(input.substr(0, 4096));
    return 0;
}
