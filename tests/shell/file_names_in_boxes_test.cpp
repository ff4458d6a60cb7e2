// A box that names a file shows the name as the status bar does, letters outside ASCII and all: the
// name is the system's text (UTF-8), not bytes each read as the character of its value. What the
// test reads is the text as the box shows it.
#include <QDir>
#include <QLabel>
#include <functional>
#include <string>
#include <vector>

#include "core/filenames.h"
#include "diagnostics/formdiagfilt.h"
#include "diagnostics/reportfile.h"
#include "editors/radspecs_logic.h"
#include "platform/help.h"
#include "platform/progdir.h"
#include "shell_fixture.h"

namespace tgx::test {
namespace {

// A folder and a file, both named with letters of three scripts beyond ASCII.
constexpr const char* kFolderName = "Übertragung-ß-日本";
constexpr const char* kLeafName = "Übertragung-ß-日本";

class FileNamesInBoxes : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        folder = dir.path(kFolderName);
        ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(folder)));
    }
    void TearDown() override {
        platform::SetExecutableFolderForTests("");
        ShellTest::TearDown();
    }

    std::string file(const char* extension) const { return folder + "/" + kLeafName + "." + extension; }
    void makeFolder(const std::string& path) { ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(path))); }

    // Every box shown since the last clear, as it reads, one after another.
    std::string shownTexts() const {
        std::string all;
        for (const MsgBoxRequest& b : boxes.shown()) all += ShownText(b) + "|";
        return all;
    }

    std::string folder;
};

struct Row {
    const char* what;
    std::function<void()> provoke;
    std::vector<std::string> names;  // each in the boxes shown, as the user wrote it
};

void ExpectNamed(const Row& row, const std::string& shown) {
    SCOPED_TRACE(row.what);
    ASSERT_FALSE(shown.empty()) << "no box";
    for (const std::string& name : row.names)
        EXPECT_NE(shown.find(name), std::string::npos) << name << "\n" << shown;
}

TEST_F(FileNamesInBoxes, EveryBoxThatNamesAFileShowsItsNameAsWritten) {
    // The program folder named so too: the settings file and the files kept beside it carry it.
    platform::SetProgramFolderForTests(folder);
    fakeWindow(WindowId::formRadioParms);
    start();
    const std::string data = file("dat");
    const std::string absent = folder + "/fehlt-" + kLeafName + ".dat";
    const std::string unwritable = folder + "/fehlt-" + kLeafName + "/" + kLeafName + ".dat";
    const std::string boot = file("bin");
    const std::string filter = file("dia");
    const std::string report = file("txt");
    const std::string specs = folder + "/radspecs-" + kLeafName + ".cfg";
    std::string help = folder + "/" + kHelpFileName;

    const Row rows[] = {
        {"a data file to open that is not there",
         [&] {
             dialogs.queueAnswer(absent);
             main->RunCommand("menuFileOpen");
         },
         {absent}},
        {"a data file to open that is no file",
         [&] {
             makeFolder(data);
             dialogs.queueAnswer(data);
             main->RunCommand("menuFileOpen");
             ASSERT_TRUE(QDir().rmdir(QString::fromUtf8(data)));
         },
         {data}},
        {"a data file whose values cannot all be read (a value's byte shown as its character)",
         [&] {
             writeFile(data, "[Device 0 Parameters]\r\nActivity Timeout=x\xE9z\r\n");
             dialogs.queueAnswer(data);
             main->RunCommand("menuFileOpen");
         },
         {data, "Activity Timeout=x\u00E9z"}},
        {"a data file that cannot be written",
         [&] {
             dialogs.queueAnswer(unwritable);
             EXPECT_FALSE(main->SaveFileAs());
         },
         {unwritable}},
        {"the boot code file of an upgrade, not there",
         [&] {
             bootFileName = boot;
             boxes.queueAnswer(MsgResult::Ok);  // go on with the upgrade
             main->RunCommand("menuProgramUpgradeBootcode");
             ASSERT_EQ(boxes.shown().size(), 2u) << shownTexts();
             EXPECT_NE(ShownText(boxes.shown()[0]).find(std::string(kLeafName) + ".bin"), std::string::npos);
         },
         {boot, "Put " + std::string(kLeafName) + ".bin in " + folder + ","}},
        {"an alarm/filter file to open that is no file, and one that cannot be written",
         [&] {
             main->RunCommand("menuUtilsDiagFilter");
             auto* entry = dynamic_cast<DiagFiltWindow*>(main->windows().get(WindowId::formDiagFilt));
             ASSERT_TRUE(entry && entry->window());
             formDiagFilt& w = *entry->window();
             makeFolder(filter);
             dialogs.queueAnswer(filter);
             w.buttonOpen_Click();
             ASSERT_EQ(boxes.shown().size(), 1u) << shownTexts();
             dialogs.queueAnswer(filter);
             EXPECT_FALSE(w.buttonSaveAs_Click());
             ASSERT_EQ(boxes.shown().size(), 2u) << shownTexts();
             EXPECT_NE(ShownText(boxes.shown()[0]).find(filter), std::string::npos);
             ASSERT_TRUE(QDir().rmdir(QString::fromUtf8(filter)));
             // The window's own label names the file it works on the same way.
             dialogs.queueAnswer(filter);
             EXPECT_TRUE(w.buttonSaveAs_Click());
             EXPECT_EQ(w.labelFilename->text(), QString::fromUtf8(filter));
             w.logic.dataChanged = false;
             entry->unload();
         },
         {filter}},
        {"a report file there already, and one that cannot be written",
         [&] {
             writeFile(report, "earlier\r\n");
             boxes.queueAnswer(MsgResult::Cancel);
             EXPECT_EQ(WriteReport("Save Report", report, "text\r\n"), ReportResult::Cancelled);
             makeFolder(report + ".d");
             EXPECT_EQ(WriteReport("Save Report", report + ".d", "text\r\n"), ReportResult::Failed);
             ASSERT_EQ(boxes.shown().size(), 2u) << shownTexts();
             EXPECT_NE(ShownText(boxes.shown()[0]).find(report + " already exists!"), std::string::npos);
         },
         {report, report + ".d"}},
        {"a radio-spec file that cannot be written",
         [&] {
             makeFolder(specs);
             RadSpecsEditor editor;
             editor.Load(workingRadioSpecs);
             TransceiverParms working = workingRadioSpecs;
             boxes.queueAnswer(MsgResult::Ok);  // exit and save
             EXPECT_EQ(editor.Ok(working, specs), RadSpecsEditor::Exit::StayOpen);
         },
         {specs}},
        {"the help file, not there",
         [&] {
             platform::SetExecutableFolderForTests(folder);
             ResetHelpForTests();
             EXPECT_FALSE(ShowHelpContents());
         },
         {help}},
        {"the help file, with nothing to show it",
         [&] {
             writeFile(help, "<html></html>");
             ResetHelpForTests();
             SetHelpOpenerForTests([](const std::string&) { return false; });
             EXPECT_FALSE(ShowHelpContents());
         },
         {help}},
    };
    for (const Row& row : rows) {
        boxes.clear();
        row.provoke();
        ExpectNamed(row, shownTexts());
    }
}

// At start-up a settings file that is no settings file, and a serial device the settings map a COM
// number to that is not there; at shut-down a settings file that cannot be written. Each box names the
// settings file and the device alike.
TEST_F(FileNamesInBoxes, TheStartUpBoxesNameTheSettingsFileAndTheDeviceAsWritten) {
    platform::SetProgramFolderForTests(folder);
    const std::string settings = folder + "/talvoragx.ini";
    writeFile(settings, std::string(4096, '\x01'));
    start();
    ExpectNamed({"a settings file that is none", {}, {settings}}, shownTexts());
    main.reset();
    ASSERT_TRUE(QFile::remove(QString::fromUtf8(settings)));
    ini::ClearProfileCache();

    boxes.clear();
    const std::string device = folder + "/tty-" + kLeafName;
    startOnCom1(device);
    ExpectNamed({"a serial device that is not there", {}, {device, settings}}, shownTexts());

    boxes.clear();
    ASSERT_TRUE(QFile::remove(QString::fromUtf8(settings)));
    makeFolder(settings);
    ASSERT_TRUE(main->close());
    ExpectNamed({"a settings file that cannot be written", {}, {settings}}, shownTexts());
    ASSERT_TRUE(QDir().rmdir(QString::fromUtf8(settings)));
}

}  // namespace
}  // namespace tgx::test
