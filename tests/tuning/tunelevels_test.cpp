// The tuning levels file "tune.ini" and the tuning window's own settings section.
#include "tuning/tunelevels.h"

#include <gtest/gtest.h>

#include "core/inifile.h"
#include "platform/ini.h"
#include "platform/progdir.h"
#include "testsupport.h"
#include "tuning/formtune.h"
#include "util/numtext.h"

namespace tgx::test {

namespace {

// Works on scratch files and restores the two globals its tests change: the decimal separator and
// the program folder.
class TuneLevelsFile : public ::testing::Test {
  protected:
    ScratchDir dir;
    std::string file = dir.path("tune.ini");
    std::string settings = dir.path("talvoragx.ini");
    // Read when the fixture is constructed, before a test can change the separator, so TearDown
    // restores the original value.
    std::string savedSeparator = decimalSeparator;

    // Values cached from files of an earlier test must not answer for this one.
    void SetUp() override { ini::ClearProfileCache(); }
    void TearDown() override {
        decimalSeparator = savedSeparator;
        platform::SetProgramFolderForTests("");
    }
    // Writes the file directly, past the INI functions, so their cache has to be dropped or a
    // second write in the same test could be read as the first.
    void write(const std::string& path, const std::string& text) {
        writeFile(path, text);
        ini::ClearProfileCache();
    }
};

// Values that are hard to carry through text: a negative tolerance, a third, a very small and a
// rather large number. A writer that kept too few digits would lose some of them.
TuneLevels unusualLevels() {
    TuneLevels l;
    l.tcxoToleranceHz = -7;
    l.tcxoDcVoltage = 2.3f;
    l.tcxoDcToleranceV = 0.1f;
    l.freqWarpToleranceHz = 321;
    l.powerCalToleranceW = 0.003f;
    l.powerLevelW = 4.7f;
    l.powerToleranceW = 1.0f / 3.0f;
    l.modBalanceLevelDb = -0.65f;
    l.modBalanceToleranceDb = 1e-7f;
    l.deviationLevelWideKhz = 3.9f;
    l.deviationLevelNarrowKhz = 2.1f;
    l.deviationToleranceWideHz = 150;
    l.deviationToleranceNarrowHz = 75;
    // The raw level is the dBm value plus 130: -110 gives 20. The two levels below are therefore
    // -40 and -60 dBm.
    l.frontEndLevelRaw = 20;  // -110 dBm
    l.fcLevelRaw = 90;
    l.gainLevelRaw = 70;
    l.gainDevLevelWideKhz = 3.3f;
    l.gainDevLevelNarrowKhz = 1.7f;
    l.gainToneKhz = 1.5f;
    l.testPointRev0Vpp = 2.2f;
    l.testPointRev1Vpp = 3.1f;
    l.finishedDiffVpp = 0.07f;
    l.voltageFactor = 1234567.8f;
    l.verifyRssiToleranceDbm = 4;
    l.verifyPowerLevelW = 4.9f;
    l.verifyPowerToleranceW = 0.3f;
    l.verifyPowerToleranceHz = 120;
    return l;
}

}  // namespace

TEST_F(TuneLevelsFile, LiesInTheProgramFolder) {
    platform::SetProgramFolderForTests(dir.root());
    EXPECT_EQ(TuneLevelsPath(), dir.root() + "/tune.ini");
}

TEST_F(TuneLevelsFile, MissingFileGivesTheDefaults) {
    // Starts from other values, so the defaults can only come from the read.
    TuneLevels levels = unusualLevels();
    ReadTuneLevels(file, levels);
    EXPECT_EQ(levels, TuneLevels{});
    EXPECT_EQ(levels.tcxoToleranceHz, 200);
    EXPECT_EQ(levels.powerLevelW, 5.0f);
    // The raw default 40 is -90 dBm, and 80 is -50 dBm.
    EXPECT_EQ(levels.frontEndLevelRaw, 40);
    EXPECT_EQ(levels.fcLevelRaw, 80);
    EXPECT_EQ(levels.gainLevelRaw, 80);
}

TEST_F(TuneLevelsFile, WriteThenReadGivesTheSameLevelsUnderEitherSeparator) {
    for (const char* separator : {".", ","}) {
        SCOPED_TRACE(separator);
        // The separator is a global used for number text. It is set before both writing and
        // reading, and the second pass overwrites the file of the first.
        decimalSeparator = separator;
        const TuneLevels written = unusualLevels();
        ASSERT_TRUE(WriteTuneLevels(file, written));
        TuneLevels read;
        ReadTuneLevels(file, read);
        // The comparison is exact for the fractions too, so the text must hold enough digits to
        // give back the same float.
        EXPECT_EQ(read, written);
    }
}

TEST_F(TuneLevelsFile, WritesEveryKeyInTheFilesOrderWithLevelsInDbm) {
    ASSERT_TRUE(WriteTuneLevels(file, TuneLevels{}));
    const std::string text = readFile(file);
    size_t at = 0;
    for (const char* line : {"[TCXO]",
                             "Tolerance (Hz)=200",
                             "DC Voltage (V)=2.5",
                             "Freq Warp Tolerance (Hz)=100",
                             "[Tx Power Cal]",
                             "Tolerance (W)=0.01",
                             "[Tx Power]",
                             "[Mod Balance]",
                             "Level (dB)=-0.55",
                             "[Tx Deviation]",
                             "Level Narrow (kHz)=2.3",
                             "Tolerance Narrow (kHz)=50",
                             "[Rx Front End]",
                             "Sig Gen Level (dBm)=-90",
                             "[Rx FC]",
                             "Rx FC Sig Gen Level (dBm)=-50",
                             "[Rx Gain]",
                             "Sig Gen Level (dBm)=-50",
                             "Voltage Factor=64",
                             "[Verify RSSI]",
                             "Tolerance (dBm)=3",
                             "[Verify Pwr]",
                             "Tolerance (W)=0.2",
                             "Tolerance (Hz)=100"}) {
        // Each search starts at the previous match, which enforces the order. It also keeps the Rx
        // Gain level apart from the Rx FC line, whose text ends in the same words. The line end
        // stops 200 from matching a longer number.
        const size_t found = text.find(std::string(line) + "\r\n", at);
        ASSERT_NE(found, std::string::npos) << line << " after offset " << at << " in\n" << text;
        at = found;
    }
}

TEST_F(TuneLevelsFile, LevelsReadAsDbmWhicheverSignTheyCarry) {
    write(file,
          "[Rx Front End]\r\nSig Gen Level (dBm)=90\r\n[Rx FC]\r\nRx FC Sig Gen Level (dBm)=-60\r\n"
          "[Rx Gain]\r\nSig Gen Level (dBm)=60\r\n");
    TuneLevels levels;
    ReadTuneLevels(file, levels);
    // The sign is ignored: 90 and -90 both give 130 - 90 = 40, and 60 and -60 both give 70.
    EXPECT_EQ(levels.frontEndLevelRaw, 40);
    EXPECT_EQ(levels.fcLevelRaw, 70);
    EXPECT_EQ(levels.gainLevelRaw, 70);
    write(file, "[Rx Front End]\r\nSig Gen Level (dBm)=-90\r\n");
    ReadTuneLevels(file, levels);
    EXPECT_EQ(levels.frontEndLevelRaw, 40);
}

// A value that is not a number leaves what the levels held (not 0); a missing key still gives
// its default.
TEST_F(TuneLevelsFile, NonNumberKeepsThePreviousValue) {
    // Covers words, an empty value and two numbers too large to be accepted, 99999 and 1e60. All
    // of them count as unusable.
    write(file,
          "[TCXO]\r\nTolerance (Hz)=abc\r\n[Tx Power]\r\nLevel (W)=five\r\n"
          "[Rx Front End]\r\nSig Gen Level (dBm)=\r\n[Rx FC]\r\nRx FC Sig Gen Level (dBm)=x\r\n"
          "[Verify RSSI]\r\nTolerance (dBm)=99999\r\n[Rx Gain]\r\nVoltage Factor=1e60\r\n");
    TuneLevels levels = unusualLevels();
    ReadTuneLevels(file, levels);
    const TuneLevels before = unusualLevels();
    EXPECT_EQ(levels.tcxoToleranceHz, before.tcxoToleranceHz);
    EXPECT_EQ(levels.powerLevelW, before.powerLevelW);
    EXPECT_EQ(levels.frontEndLevelRaw, before.frontEndLevelRaw);
    EXPECT_EQ(levels.fcLevelRaw, before.fcLevelRaw);
    EXPECT_EQ(levels.verifyRssiToleranceDbm, before.verifyRssiToleranceDbm);
    EXPECT_EQ(levels.voltageFactor, before.voltageFactor);
    // These two keys are missing from the file, so they fall back to the defaults: the gain level
    // becomes 80, not the 70 it held before.
    EXPECT_EQ(levels.gainLevelRaw, TuneLevels{}.gainLevelRaw);
    EXPECT_EQ(levels.gainToneKhz, TuneLevels{}.gainToneKhz);
}

// At start-up a value that is not a number gives the level's default, not 0: a tolerance or a target
// of 0 would have every step of the run measured against nothing.
TEST_F(TuneLevelsFile, AtStartUpANonNumberGivesTheDefault) {
    // Comes first, because TuneLevelsPath() below and the restore both depend on the program
    // folder; restore() is given just the settings file.
    platform::SetProgramFolderForTests(dir.root());
    write(TuneLevelsPath(),
          "[TCXO]\r\nTolerance (Hz)=abc\r\n[Tx Power]\r\nLevel (W)=five\r\n"
          "[Rx Front End]\r\nSig Gen Level (dBm)=x\r\n");
    TuneMemory memory;
    memory.restore(settings, "Tune Test Window");
    EXPECT_EQ(memory.levels.tcxoToleranceHz, 200);
    EXPECT_EQ(memory.levels.powerLevelW, 5.0f);
    EXPECT_EQ(memory.levels.frontEndLevelRaw, 40);
}

TEST_F(TuneLevelsFile, FreshSettingsSelectEveryTestAndNoOffset) {
    TuneSelection selection;
    // Every test is switched off first, so the ones found afterwards must have been set by the
    // read.
    selection.testEnabled.fill(0);
    ReadTuneSelection(settings, "Tune Test Window", selection);
    EXPECT_EQ(selection, TuneSelection{});
    for (int16_t enabled : selection.testEnabled) EXPECT_EQ(enabled, 1);
    EXPECT_EQ(TuneOffsetText(selection.rxOffsetIndex), "0 kHz");
    EXPECT_EQ(TuneOffsetText(selection.txOffsetIndex), "0 kHz");
}

TEST_F(TuneLevelsFile, SelectionRoundTripsThroughTheSettingsSection) {
    TuneSelection written;
    // An uneven pattern, so tests stored under a shifted number or in reverse would not read back
    // equal.
    written.testEnabled = {0, 1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1, 0, 0, 1, 0};
    // 16 is the last index in the list of offsets, so the upper end is covered too.
    written.rxOffsetIndex = 16;
    written.txOffsetIndex = 3;
    WriteTuneSelection(settings, "Tune Test Window", written);
    const std::string text = readFile(settings);
    // Checks the text as well as the round trip: key numbers have two digits, and lines end in a
    // carriage return and a line feed.
    EXPECT_NE(text.find("Test_00=0\r\n"), std::string::npos);
    EXPECT_NE(text.find("Test_15=0\r\n"), std::string::npos);
    EXPECT_NE(text.find("Rx Freq Offset Index=16\r\n"), std::string::npos);
    TuneSelection read;
    ReadTuneSelection(settings, "Tune Test Window", read);
    EXPECT_EQ(read, written);
}

TEST_F(TuneLevelsFile, UnusableSettingsKeepTheirPreviousChoice) {
    write(settings,
          "[Tune Test Window]\r\nTest_03=yes\r\nTest_04=0\r\nRx Freq Offset Index=17\r\n"
          "Tx Freq Offset Index=-1\r\n");
    TuneSelection selection;
    selection.testEnabled.fill(0);
    selection.rxOffsetIndex = 5;
    selection.txOffsetIndex = 6;
    ReadTuneSelection(settings, "Tune Test Window", selection);
    // A word in place of the number selects the test, although it was off before. The offsets
    // behave differently: an unusable index leaves the earlier choice.
    EXPECT_EQ(selection.testEnabled[3], 1);
    EXPECT_EQ(selection.testEnabled[4], 0);
    // The valid indexes run from 0 to 16, so 17 and -1 are refused and the earlier 5 and 6 stay.
    EXPECT_EQ(selection.rxOffsetIndex, 5);
    EXPECT_EQ(selection.txOffsetIndex, 6);
    write(settings, "[Tune Test Window]\r\nRx Freq Offset Index=x\r\nTx Freq Offset Index=16\r\n");
    ReadTuneSelection(settings, "Tune Test Window", selection);
    EXPECT_EQ(selection.rxOffsetIndex, 5);
    // 16 is still accepted, which puts the limit just above it.
    EXPECT_EQ(selection.txOffsetIndex, 16);
}

TEST(TuneOffsets, ListTextsAndOffsets) {
    // After 0 the offsets come in pairs 75 kHz apart, the odd index negative and the even one
    // positive. Index 8 is in the fourth pair: 4 x 75 = +300 kHz.
    const struct {
        int index;
        const char* text;
        int32_t hz;
    } cases[] = {{0, "0 kHz", 0},
                 {1, "-75 kHz", -75000},
                 {2, "+75 kHz", 75000},
                 {3, "-150 kHz", -150000},
                 {8, "+300 kHz", 300000},
                 {15, "-600 kHz", -600000},
                 {16, "+600 kHz", 600000},
                 {17, "", 0},
                 {-1, "", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(TuneOffsetText(c.index), c.text);
        // An index outside the list gives 0 Hz, the same as index 0; only the empty text tells the
        // two apart.
        EXPECT_EQ(TuneOffsetHz(c.index), c.hz);
    }
}

}  // namespace tgx::test
