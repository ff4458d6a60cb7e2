// The report file of the diagnostics and test windows: the dialog, a new file, append, overwrite
// and cancel, a node that is no file, and a write that fails.
#include "diagnostics/reportfile.h"

#include <gtest/gtest.h>

#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "testsupport.h"

namespace tgx::test {

class ReportFileTest : public ::testing::Test {
  protected:
    ScratchDir dir;
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
};

TEST_F(ReportFileTest, NewFileThenAppendOverwriteAndCancel) {
    std::string name = dir.path("old.txt");
    const std::string fresh = dir.path("fresh.txt");
    dialogs.queueAnswer(fresh);
    EXPECT_EQ(SaveReport("Save Packet Test File As", name, {"a", ""}), ReportResult::Written);
    EXPECT_EQ(name, fresh);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown()[0].save);
    EXPECT_FALSE(dialogs.shown()[0].confirmOverwrite);
    EXPECT_EQ(dialogs.shown()[0].title, "Save Packet Test File As");
    EXPECT_EQ(dialogs.shown()[0].filter, "All Files (*.*)|*.*|Text Files (*.txt)|*.txt");
    EXPECT_EQ(dialogs.shown()[0].filterIndex, 2);  // opens on "Text Files"
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(readFile(fresh), "a\r\n\r\n");

    dialogs.queueAnswer(fresh);
    boxes.queueAnswer(MsgResult::No);
    EXPECT_EQ(SaveReport("Save Packet Test File As", name, {"b"}), ReportResult::Written);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              fresh +
                  " already exists!\r\nClick Yes to Over-Write.\r\nClick No to Append data "
                  "to end of file.\r\nClick Cancel to do nothing.");
    EXPECT_EQ(boxes.shown()[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(boxes.shown()[0].title, "Save Packet Test File As");
    EXPECT_EQ(readFile(fresh), "a\r\n\r\nb\r\n");

    dialogs.queueAnswer(fresh);
    boxes.queueAnswer(MsgResult::Yes);
    SaveReport("T", name, {"c"});
    EXPECT_EQ(readFile(fresh), "c\r\n");

    dialogs.queueAnswer(fresh);
    boxes.queueAnswer(MsgResult::Cancel);
    EXPECT_EQ(SaveReport("T", name, {"d"}), ReportResult::Cancelled);
    EXPECT_EQ(readFile(fresh), "c\r\n");

    // A cancelled dialog keeps the name and writes nothing.
    EXPECT_EQ(SaveReport("T", name, {"e"}), ReportResult::Cancelled);
    EXPECT_EQ(name, fresh);
}

// A report onto a pipe, a device or a folder is refused before anything is asked or opened; a file,
// also through a link, takes it after the question about an existing file.
TEST_F(ReportFileTest, OnlyAFileTakesAReportAndNothingWaitsOnAnythingElse) {
    for (const FileNode& node : fileNodes(dir)) {
        SCOPED_TRACE(node.what);
        const auto seen = runInChild([&] {
            std::string name;
            dialogs.queueAnswer(node.path);
            boxes.queueAnswer(MsgResult::Yes);
            const ReportResult result = SaveReport("Save Ping Test File As", name, {"line"});
            std::string out = result == ReportResult::Written ? "written" : "not written";
            for (const MsgBoxRequest& box : boxes.shown()) out += "|" + box.text;
            return out;
        });
        ASSERT_TRUE(seen) << "the save did not return";
        if (node.regular) {
            EXPECT_EQ(*seen, "written|" + node.path +
                                 " already exists!\r\nClick Yes to Over-Write.\r\nClick No to Append data "
                                 "to end of file.\r\nClick Cancel to do nothing.");
            EXPECT_EQ(readFile(node.path), "line\r\n");
        } else {
            EXPECT_EQ(*seen, "not written|Could Not Write the Report File " + node.path +
                                 "\r\nIt is not a file but a device, a pipe or a folder.");
        }
    }
}

TEST_F(ReportFileTest, FailedWriteIsReported) {
    std::string name;
    dialogs.queueAnswer(dir.path("no/such/folder/r.txt"));
    EXPECT_EQ(SaveReport("Save Packet Test File As", name, {"x"}), ReportResult::Failed);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find("r.txt"), std::string::npos);
    EXPECT_EQ(boxes.shown()[0].title, "Save Packet Test File As");
}

}  // namespace tgx::test
