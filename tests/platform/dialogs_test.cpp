#include <gtest/gtest.h>

#include "platform/filedialog.h"
#include "platform/msgbox.h"

using namespace tgx;

namespace {

TEST(MessageBoxes, ScriptAnswersInOrderThenTheDefaultButton) {
    ScriptedMessageBoxes boxes;
    boxes.queueAnswer(MsgResult::No);
    EXPECT_EQ(MsgBox("Save Data before closing?", MsgButtons::YesNoCancel, MsgIcon::Question, "Save Data"),
              MsgResult::No);
    EXPECT_EQ(MsgBox("Again?", MsgButtons::YesNoCancel, MsgIcon::Question, "Save Data", 3),
              MsgResult::Cancel);
    EXPECT_EQ(MsgBox("Done", MsgButtons::Ok, MsgIcon::Information, "Complete", 5), MsgResult::Ok);
    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.shown()[0].title, "Save Data");
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Question);
    EXPECT_EQ(boxes.shown()[2].text, "Done");
}

TEST(FileDialogs, ScriptAnswersThenCancels) {
    ScriptedFileDialogs dialogs;
    dialogs.queueAnswer("/tmp/u1.dat");
    EXPECT_EQ(ShowFileDialog({false, "Open Data File", "/tmp", "Data Files (*.dat)|*.dat"}), "/tmp/u1.dat");
    EXPECT_EQ(ShowFileDialog({true, "Save Data File As", "/tmp", "Data Files (*.dat)|*.dat"}), "");
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_TRUE(dialogs.shown()[1].save);
}

}  // namespace
