// Opening files from outside: a data file, a test file or a setup export that is there but cannot
// be taken is told and changes nothing; names and values read from the settings file that make no
// sense are refused.
#include <QDir>
#include <algorithm>
#include <string>

#include "core/datafile.h"
#include "core/fileload.h"
#include "core/filenames.h"
#include "core/inifile.h"
#include "core/radioparms.h"
#include "core/testfile.h"
#include "core/transceiver.h"
#include "platform/ini.h"
#include "shell/cmdline.h"
#include "shell/identity.h"
#include "shell/settings.h"
#include "shell_fixture.h"

namespace tgx::test {
namespace {

std::string Garbage() {
    std::string bytes;
    for (int i = 0; i < 2048; ++i) bytes += static_cast<char>((i * 131) % 256);
    return bytes;
}

// What the user sees and what a later Save would write, taken before a command and compared after.
struct Document {
    RadioParms parms = workingParms;
    TransceiverParms test = testParms;
    std::string dataName = dataFileName;
    std::string testName = testFileName;
    bool operator==(const Document&) const = default;
};

class OpenPaths : public ShellTest {
  protected:
    void expectTold(const std::string& text) {
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, text);
        EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Critical);
        boxes.clear();
    }
};

TEST_F(OpenPaths, ADataFileThatCannotBeTakenIsToldAndTheDocumentStays) {
    fakeWindow(WindowId::formRadioParms);
    start();
    workingParms.VersionInfo.comment = "unsaved edit";
    main->dataChanged = true;
    const Document before;
    const std::string status = main->statusPanel(3);
    const std::string garbage = dir.path("garbage.dat");
    writeFile(garbage, Garbage());
    const std::string empty = dir.path("empty.dat");
    writeFile(empty, "");
    const std::string folder = dir.path("units.dat");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    struct Case {
        std::string name, text;
    } cases[] = {
        {garbage, "The data file " + garbage +
                      " could not be read.\r\nIt holds none of the sections of a user "
                      "data file."},
        {empty, "The data file " + empty +
                    " could not be read.\r\nIt holds none of the sections of a user data "
                    "file."},
        {folder, "The data file " + folder +
                     " could not be read.\r\nIt is not a file but a device, a pipe or a folder."},
    };
    for (const Case& c : cases) {
        boxes.queueAnswer(MsgResult::No);  // not saving the edit first
        dialogs.queueAnswer(c.name);
        main->RunCommand("menuFileOpen");
        ASSERT_EQ(boxes.shown().size(), 2u) << c.name;
        EXPECT_EQ(boxes.shown()[1].text, c.text);
        EXPECT_EQ(boxes.shown()[1].icon, MsgIcon::Critical);
        boxes.clear();
        EXPECT_EQ(Document{}, before) << c.name;
        EXPECT_EQ(main->statusPanel(3), status) << c.name;
        EXPECT_TRUE(main->dataChanged) << c.name;
    }
    EXPECT_EQ(std::count(log.begin(), log.end(), "refresh formRadioParms"), 0);
    // A file that is not there is told as well.
    boxes.queueAnswer(MsgResult::No);
    dialogs.queueAnswer(dir.path("vanished.dat"));
    main->RunCommand("menuFileOpen");
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text, "The file " + dir.path("vanished.dat") + " was not found.");
    EXPECT_EQ(Document{}, before);
}

// A name chosen without an extension opens the file of that name with the file type's extension,
// or the file of the name as chosen where only that one is there; where neither is, it is said.
TEST_F(OpenPaths, ANameWithoutAnExtensionOpensTheFileThatIsThere) {
    start();
    const std::string bare = dir.path("site1");
    writeFile(bare, "[Version Parameters]\r\nComment=bare\r\n");
    dialogs.queueAnswer(bare);
    main->RunCommand("menuFileOpen");
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
    EXPECT_EQ(dataFileName, bare);
    // The dialog itself must let a name through that is not there as typed.
    ASSERT_FALSE(dialogs.shown().empty());
    EXPECT_FALSE(dialogs.shown().back().openExistingOnly);
    EXPECT_EQ(workingParms.VersionInfo.comment, "bare");
    writeFile(bare + ".dat", "[Version Parameters]\r\nComment=with extension\r\n");
    dialogs.queueAnswer(bare);
    main->RunCommand("menuFileOpen");
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
    EXPECT_EQ(dataFileName, bare + ".dat");
    EXPECT_EQ(workingParms.VersionInfo.comment, "with extension");
    const std::string unit = dir.path("unit");
    writeFile(unit, "[Tune Adjusts]\r\nRx Gain=17\r\n");
    dialogs.queueAnswer(unit);
    main->RunCommand("menuTestOpen");
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
    EXPECT_EQ(testFileName, unit);
    EXPECT_EQ(testParms.rxGain, 17);

    const Document before;
    const std::string none = dir.path("site2");
    dialogs.queueAnswer(none);
    main->RunCommand("menuFileOpen");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Neither " + none + ".dat nor " + none + " was found.");
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(boxes.shown()[0].title, "Open User Data File");
    EXPECT_EQ(Document{}, before);
}

// A data or test file whose values cannot all be read is taken, and one box names each value that
// could not be read and what its field kept: the document before passes nothing on in silence.
TEST_F(OpenPaths, ValuesThatCannotBeReadAreNamedInOneBox) {
    start();
    const Device0Parms device0 = workingParms.Device0Parms;
    const int16_t timer = workingParms.Device1Parms.port.dataForwardTimer;
    const std::string site = dir.path("site1.dat");
    writeFile(site,
              "[Device 0 Parameters]\r\nActivity Timeout=xyz\r\nTx Turn-On=abc\r\n"
              "[Device 1 Parameters]\r\nData Forward Timer=99999999999999999999\r\n");
    dialogs.queueAnswer(site);
    main->RunCommand("menuFileOpen");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              "Values of the data file " + site +
                  " could not be read. Their fields keep the values they had:\r\n"
                  "Device 0 Parameters, Tx Turn-On=abc: kept " +
                  std::to_string(device0.txTurnOn) + "\r\nDevice 0 Parameters, Activity Timeout=xyz: kept " +
                  std::to_string(device0.activityTimeout) +
                  "\r\nDevice 1 Parameters, Data Forward Timer=99999999999999999999: kept " +
                  std::to_string(timer));
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(dataFileName, site);
    EXPECT_EQ(workingParms.Device0Parms, device0);
    boxes.clear();
    const int16_t rxGain = testParms.rxGain;
    const std::string unit = dir.path("unit.tst");
    writeFile(unit, "[Tune Adjusts]\r\nRx Gain=abc\r\n");
    dialogs.queueAnswer(unit);
    main->RunCommand("menuTestOpen");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Values of the test file " + unit +
                                         " could not be read. Their fields keep the values they had:\r\n"
                                         "Tune Adjusts, Rx Gain=abc: kept " +
                                         std::to_string(rxGain));
    EXPECT_EQ(testFileName, unit);
}

TEST_F(OpenPaths, AnEmptySetupExportIsRefusedRatherThanSpreadOverTheChannels) {
    start();
    workingParms.RadioInfo.channels[5].rxFrequency = 460000000;
    const Document before;
    const std::string exported = dir.path("unit7.tvr");
    writeFile(exported, "");
    dialogs.queueAnswer(exported);
    main->RunCommand("menuFileOpenTalvora");
    expectTold("The Talvora data file " + exported +
               " could not be read.\r\nIt holds none of the sections of a Talvora setup export.");
    EXPECT_EQ(Document{}, before);
    EXPECT_FALSE(main->dataChanged);
}

TEST_F(OpenPaths, ATestFileThatCannotBeTakenIsToldAndTheRecordStays) {
    start();
    const Document before;
    const std::string garbage = dir.path("garbage.tst");
    writeFile(garbage, Garbage());
    dialogs.queueAnswer(garbage);
    main->RunCommand("menuTestOpen");
    expectTold("The test file " + garbage +
               " could not be read.\r\nIt holds none of the sections of a test file.");
    EXPECT_EQ(Document{}, before);
    // A huge one is refused without being read.
    std::string huge = "[Tune Adjusts]\r\nRx Gain=9\r\n";
    while (huge.size() <= kFormatFileMaxBytes) huge += "k=" + std::string(200, '1') + "\r\n";
    writeFile(garbage, huge);
    dialogs.queueAnswer(garbage);
    main->RunCommand("menuTestOpen");
    expectTold("The test file " + garbage + " could not be read.\r\nThe file is too large.");
    EXPECT_EQ(Document{}, before);
}

TEST_F(OpenPaths, AtStartUpAFileThatCannotBeTakenIsToldAndTheDefaultsStand) {
    const std::string data = dir.path("site.dat");
    const std::string test = dir.path("site.tst");
    const std::string plan = dir.path("radspecs.cfg");
    writeFile(data, Garbage());
    writeFile(test, "[Something Else]\r\nKey=1\r\n");
    writeFile(plan, "");
    writeFile(ini(), "[Filenames]\r\nData=" + data + "\r\nTest=" + test + "\r\n");
    start();
    ASSERT_EQ(boxes.shown().size(), 3u);
    const std::string none = " could not be read.\r\nIt holds none of the sections of ";
    EXPECT_EQ(boxes.shown()[0].text, "The radio-spec file " + plan + none + "a radio-spec file.");
    EXPECT_EQ(boxes.shown()[1].text, "The test file " + test + none + "a test file.");
    EXPECT_EQ(boxes.shown()[2].text, "The data file " + data + none + "a user data file.");
    EXPECT_EQ(dataFileName, dir.root() + "/default.dat");
    EXPECT_EQ(testFileName, dir.root() + "/default.tst");
    EXPECT_EQ(workingParms.VersionInfo.comment, "Comment.");
    EXPECT_EQ(workingRadioSpecs, defaultRadioSpecs);
    EXPECT_EQ(testParms, workingRadioSpecs);
}

TEST(SettingsFile, FileNamesThatAreNoFileNamesKeepTheDefaults) {
    ScratchDir dir;
    platform::SetProgramFolderForTests(dir.root());
    const std::string ini = dir.path("talvoragx.ini");
    writeFile(ini, std::string("[Filenames]\r\nData=\r\nTest=a\tb.tst\r\nCode=/fw/\r\nBoot=x\x01.bin\r\n"));
    SetDefaultFileNames();
    ReadFileNames(ini, true);
    EXPECT_EQ(dataFileName, dir.root() + "/default.dat");
    EXPECT_EQ(testFileName, dir.root() + "/default.tst");
    EXPECT_EQ(firmwareFileName, dir.root() + "/talvorag.bin");
    EXPECT_EQ(bootFileName, dir.root() + "/talvoraboot.bin");
    writeFile(ini, "[Filenames]\r\nData= /units/\xF6 1.dat \r\nCode=fw.bin\r\n");
    ini::ClearProfileCache();
    ReadFileNames(ini, false);
    EXPECT_EQ(dataFileName, "/units/\xF6 1.dat");
    EXPECT_EQ(firmwareFileName, "fw.bin");
    // A settings file far larger than settings need is not read.
    std::string huge = "[Filenames]\r\nData=/big.dat\r\n";
    while (huge.size() <= kSettingsFileMaxBytes) huge += "; " + std::string(1000, '-') + "\r\n";
    writeFile(ini, huge);
    ini::ClearProfileCache();
    SetDefaultFileNames();
    ReadFileNames(ini, false);
    EXPECT_EQ(dataFileName, dir.root() + "/default.dat");
    platform::SetProgramFolderForTests("");
}

TEST(CommandLine, ADmpRateBelowOneBaudLeavesThePortsTheirOwn) {
    ScriptedMessageBoxes boxes;
    for (const char* word : {"/DMP=-9600", "/DMP=0", "/DMP=-0.4"}) {
        ModeFlags flags{true, false, false};
        EXPECT_EQ(ApplyCommandLine(word, flags).dmpBaudRate, 0) << word;
    }
    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.shown()[0].text, "DMP Baud Rate = 0!");
    ModeFlags flags{true, false, false};
    EXPECT_EQ(ApplyCommandLine("/DMP=19200", flags).dmpBaudRate, 19200);
}

}  // namespace
}  // namespace tgx::test
