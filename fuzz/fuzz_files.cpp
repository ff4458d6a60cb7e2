// Feeds arbitrary bytes to every reader of a file that comes from outside: the user data file,
// the test file, the older setup export, the radio-spec file, and the settings file's
// main-window placement, file names and record CRC start, the tuning levels and the tuning window's
// settings; and to the command-line parser. None may crash, a record keeps its deck type and
// range inside the plan, a refused file changes nothing, and what a reader took, once written by
// its writer over what it wrote before, reads back the same.
//
// An input that starts with "[" is the whole file; any other is cut at its line ends into the
// values of a file that holds one key of each kind the readers convert, so that the values
// themselves get fuzzed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/datafile.h"
#include "core/defaults.h"
#include "core/filenames.h"
#include "core/importtvr.h"
#include "core/inifile.h"
#include "core/radiospecfile.h"
#include "core/testfile.h"
#include "core/util/crc32.h"
#include "core/util/numtext.h"
#include "deck/radiotables.h"
#include "fuzz/fuzzfiles.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/progdir.h"
#include "shell/cmdline.h"
#include "shell/settings.h"
#include "tuning/tunelevels.h"

using namespace tgx;

namespace {

struct Scratch : fuzz::ScratchFolder {
    Scratch() : ScratchFolder("fuzz_files_") {
        platform::SetProgramFolderForTests(dir().string());
        // The command line confirms a DMP rate with a box; nobody is there to answer it.
        SetMessageBoxHandler([](const MsgBoxRequest& r) { return DefaultAnswer(r); });
        InitRadioTables();
    }
};

void abortUnless(bool holds) {
    if (!holds) std::abort();
}

std::string fileOf(const std::string& input) {
    return fuzz::FileFromInput(
        input, {// user data file
                "[Version Parameters]\r\nSerial Number=", "\r\nModem Type=",
                "\r\n[List Parameters]\r\nRunning Time=", "\r\n[Radio Parameters]\r\nRadio Type=",
                "\r\nRadio Range=", "\r\nChannel Bandwidth=", "\r\nFull Channel=", "\r\nRSSI Threshold=",
                "\r\nRx Frequency=", "\r\n[Channel 01]\r\nTx Frequency=", "\r\nDeviation Adjust=",
                "\r\n[Device 0 Parameters]\r\nExternal IO=", "\r\n[RSSI Table]\r\nTable ID=", "\r\nRow00=",
                // test file
                "\r\n[Transceiver Parameters]\r\nRadio Type=", "\r\nQ657 Wide Band=",
                "\r\n[Tune Adjusts]\r\nRx Gain Vpp=", "\r\n[Power Tuning]\r\nPower Point 0=",
                "\r\n[RSSI Temp Comp]\r\nA/D Point 0=",
                // radio-spec file
                "\r\n[Q620 Range 6]\r\nMid  Rx Frequency=", "\r\nMid  Rx CN=",
                // setup export
                "\r\n[Default Section]\r\nMINOR VERSION=", "\r\nDeck 0 Chan00 Radio Range Code=",
                "\r\nDev 1 Word/Stop/Parity=", "\r\n[VANTORELL SETUP2]\r\nDeck 0 Radio Type Code=",
                "\r\n[POWER TABLE]\r\nDATA 000=",
                // settings
                "\r\n[Main Window]\r\nLeft=", "\r\nMaximized=", "\r\n[Filenames]\r\nData=", "\r\nCode=",
                "\r\n[Checksums]\r\nRecord CRC Start=",
                // tuning levels and the tuning window's settings
                "\r\n[TCXO]\r\nTolerance (Hz)=", "\r\n[Tx Power]\r\nLevel (W)=",
                "\r\n[Rx Front End]\r\nSig Gen Level (dBm)=", "\r\n[Rx FC]\r\nRx FC Sig Gen Level (dBm)=",
                "\r\n[Tune Test Window]\r\nTest_00=", "\r\nRx Freq Offset Index="});
}

bool inPlan(int32_t deckType, int32_t range) {
    return IsDeckType(deckType) && IsRange(range);
}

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

// Single-precision values, which the test file holds to seven significant digits, when their text
// is the same.
void sameSingle(float& read, float written) {
    char a[32], b[32];
    std::snprintf(a, sizeof a, "%.7g", static_cast<double>(read));
    std::snprintf(b, sizeof b, "%.7g", static_cast<double>(written));
    if (std::string(a) == b) read = written;
}

void dataFile(const Scratch& s, const std::string& file, const RadioParms& base) {
    RadioParms parms = base;
    const FileLoadResult loaded = LoadDataFile(parms, file);
    if (!loaded) {
        abortUnless(parms == base);
        return;
    }
    abortUnless(inPlan(parms.RadioInfo.radioType, parms.RadioInfo.radioRange));
    const std::string saved = s.path("saved.dat");
    abortUnless(SaveDataFile(saved, parms));
    RadioParms again = base;
    abortUnless(static_cast<bool>(LoadDataFile(again, saved)));
    abortUnless(withUnstoredFieldsOf(again, parms) == parms);
}

void testFile(const Scratch& s, const std::string& file, const TransceiverParms& base) {
    TransceiverParms record = base;
    if (!LoadTestFile(record, file)) {
        abortUnless(record == base);
        return;
    }
    abortUnless(inPlan(record.radioType, record.radioRange));
    const std::string saved = s.path("saved.tst");
    abortUnless(SaveTestFile(saved, record));
    TransceiverParms again = base;
    abortUnless(static_cast<bool>(LoadTestFile(again, saved)));
    sameSingle(again.rxGainVpp, record.rxGainVpp);
    for (int n = 0; n < 5; ++n) sameSingle(again.powerCalPoints.powerW[n], record.powerCalPoints.powerW[n]);
    abortUnless(again == record);
}

void radioSpecFile(const Scratch& s, const std::string& file, const TransceiverParms& base) {
    TransceiverParms specs = base;
    if (!LoadRadioSpecs(specs, file)) {
        abortUnless(specs == base);
        return;
    }
    const std::string saved = s.path("saved.cfg");
    abortUnless(SaveRadioSpecs(saved, specs));
    TransceiverParms again = base;
    abortUnless(static_cast<bool>(LoadRadioSpecs(again, saved)));
    abortUnless(again == specs);
}

void setupExport(const std::string& file, const RadioParms& base) {
    RadioParms parms = base;
    if (!ImportSetupFile(parms, file)) {
        abortUnless(parms == base);
        return;
    }
    abortUnless(inPlan(parms.RadioInfo.radioType, parms.RadioInfo.radioRange));
    for (const ChannelParms& c : parms.RadioInfo.channels) abortUnless(c == parms.RadioInfo.channels[0]);
}

void settingsFile(const std::string& file) {
    ReadMainWindowSettings(file, MainWindowSettings{false, 1, 2, 3, 4, true});
    SetDefaultFileNames();
    ReadFileNames(file, true);
    for (const std::string* name : {&dataFileName, &testFileName, &firmwareFileName, &bootFileName}) {
        abortUnless(!name->empty());
        for (char c : *name) abortUnless(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    }
    LoadRecordCrcStart(file);
    abortUnless(RecordCrcStart() != 0xFFFFFFFFu);
}

void tuneLevels(const Scratch& s, const std::string& file) {
    TuneLevels levels;
    ReadTuneLevels(file, levels);
    const std::string saved = s.path("tune.ini");
    std::filesystem::remove(saved);
    {
        // The writer stores the file key by key; once is enough for what is checked here.
        const ini::WriteBatch batch(saved);
        abortUnless(WriteTuneLevels(saved, levels));
    }
    TuneLevels again;
    ReadTuneLevels(saved, again);
    abortUnless(again == levels);
    TuneSelection selection;
    ReadTuneSelection(file, "Tune Test Window", selection);
    abortUnless(selection.rxOffsetIndex >= 0 && selection.rxOffsetIndex < kTuneOffsetCount);
    abortUnless(selection.txOffsetIndex >= 0 && selection.txOffsetIndex < kTuneOffsetCount);
}

void commandLine(const std::string& text) {
    ModeFlags flags{true, false, false};
    const CommandLineResult r = ApplyCommandLine(text, flags);
    abortUnless(r.dmpBaudRate >= 0);
    abortUnless(!flags.engineering || !flags.production);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Scratch scratch;
    static const RadioParms dataBase = [] {
        RadioParms p;
        p.RadioInfo.radioType = workingRadioSpecs.radioType;
        p.RadioInfo.radioRange = workingRadioSpecs.radioRange;
        BuildDefaultParameters(p, true);
        return p;
    }();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string bytes = fileOf(input);
    const std::string file = scratch.path("in.file");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    ini::ClearProfileCache();
    // Nothing else touches the files while an input runs: each is looked at once, as at start-up,
    // rather than once for every key the readers ask for.
    const ini::ReadScope reads;

    dataFile(scratch, file, dataBase);
    testFile(scratch, file, workingRadioSpecs);
    radioSpecFile(scratch, file, workingRadioSpecs);
    setupExport(file, dataBase);
    settingsFile(file);
    tuneLevels(scratch, file);
    commandLine(input.substr(0, 4096));
    SetRecordCrcStart(kDefaultRecordCrcStart);
    return 0;
}
