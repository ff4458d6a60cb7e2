// The shell's save paths over an existing file: what the editor's refusal and a failed write leave
// behind, the reason a failed write gives, and the test file's save.
#include <sys/stat.h>

#include "core/datafile.h"
#include "core/filenames.h"
#include "core/radioparms.h"
#include "core/testfile.h"
#include "core/transceiver.h"
#include "shell_fixture.h"

namespace tgx::test {
namespace {

class SavePaths : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        fakeWindow(WindowId::formRadioParms);
        fakeWindow(WindowId::formProdFreqs);
        start();
        // The document is a data file that exists and holds what the user last saved.
        dataFileName = dir.path("site.dat");
        RadioParms saved = workingParms;
        saved.VersionInfo.comment = "saved";
        ASSERT_TRUE(SaveDataFile(dataFileName, saved));
        workingParms.VersionInfo.comment = "edited";
        main->dataChanged = true;
        onDisk = readFile(dataFileName);
    }
    void readOnly(const std::string& file) { ASSERT_EQ(::chmod(file.c_str(), 0444), 0); }
    FakeToolWindow* editor() { return fake(WindowId::formRadioParms); }

    std::string onDisk;
};

TEST_F(SavePaths, PlainSaveWritesNothingWhenTheEditorRefuses) {
    editor()->isLoaded = true;
    editor()->commitResult = false;
    main->RunCommand("menuFileSave");
    EXPECT_EQ(log.back(), "commit formRadioParms");
    EXPECT_EQ(readFile(dataFileName), onDisk);
    EXPECT_TRUE(main->dataChanged);
    EXPECT_TRUE(dialogs.shown().empty());

    editor()->commitResult = true;
    main->RunCommand("menuFileSave");
    RadioParms back;
    ASSERT_TRUE(LoadDataFile(back, dataFileName));
    EXPECT_EQ(back.VersionInfo.comment, "edited");
    EXPECT_FALSE(main->dataChanged);
}

// A write that fails says why, after the line it always had, and the name and the mark stay.
TEST_F(SavePaths, FailedWritesAreToldWithTheirReason) {
    const std::string name = dataFileName;
    readOnly(name);
    main->RunCommand("menuFileSave");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              "The data file " + name + " could not be written.\r\nThe file is read-only.");
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Critical);
    EXPECT_EQ(readFile(name), onDisk);
    EXPECT_EQ(dataFileName, name);
    EXPECT_TRUE(main->dataChanged);

    // Save As onto a folder: the name stays the old one.
    const std::string folder = dir.path("a folder.dat");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    boxes.clear();
    dialogs.queueAnswer(folder);
    EXPECT_FALSE(main->SaveFileAs());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "The data file " + folder +
                                         " could not be written.\r\nIt is not a file but a device, a pipe "
                                         "or a folder.");
    EXPECT_EQ(dataFileName, name);
    EXPECT_TRUE(main->dataChanged);
}

// Open with "Yes, save first": when that save fails, the document stays as it was.
TEST_F(SavePaths, OpenKeepsTheDocumentWhenSavingItFirstFails) {
    const std::string other = dir.path("other.dat");
    RadioParms otherParms = workingParms;
    otherParms.VersionInfo.comment = "other";
    ASSERT_TRUE(SaveDataFile(other, otherParms));
    readOnly(dataFileName);
    boxes.queueAnswer(MsgResult::Yes);
    dialogs.queueAnswer(other);
    main->RunCommand("menuFileOpen");
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].text, "Save Data before opening another file?");
    EXPECT_NE(boxes.shown()[1].text.find("could not be written"), std::string::npos);
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(workingParms.VersionInfo.comment, "edited");
    EXPECT_EQ(dataFileName, dir.path("site.dat"));
    EXPECT_TRUE(main->dataChanged);
}

struct TestSaveCase {
    const char* command;
    bool asNewName;
};

// The test file: a failed save is told, and the name and the in-use mark stay as they were.
TEST_F(SavePaths, TestFileSaveFailureIsToldAndChangesNothing) {
    for (const TestSaveCase& c :
         {TestSaveCase{"menuTestSave", false}, TestSaveCase{"menuTestSaveAs", true}}) {
        SCOPED_TRACE(c.command);
        const std::string existing = dir.path(std::string(c.command) + ".tst");
        ASSERT_TRUE(SaveTestFile(existing, testParms));
        const std::string target = c.asNewName ? dir.path(std::string(c.command) + " new.tst") : existing;
        if (c.asNewName) {
            writeFile(target, "");
            dialogs.queueAnswer(target);
        }
        readOnly(target);
        testFileName = existing;
        main->testFileInUse = false;
        boxes.clear();
        log.clear();
        main->RunCommand(c.command);
        EXPECT_EQ(log, std::vector<std::string>{"commit formProdFreqs"});
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text,
                  "The test file " + target + " could not be written.\r\nThe file is read-only.");
        EXPECT_EQ(testFileName, existing);
        EXPECT_FALSE(main->testFileInUse);
    }
    // And a save that works marks the file in use.
    const std::string fine = dir.path("fine.tst");
    boxes.clear();
    dialogs.queueAnswer(fine);
    main->RunCommand("menuTestSaveAs");
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(testFileName, fine);
    EXPECT_TRUE(main->testFileInUse);
    EXPECT_FALSE(readFile(fine).empty());
}

}  // namespace
}  // namespace tgx::test
