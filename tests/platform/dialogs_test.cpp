#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "platform/filedialog.h"
#include "platform/modal.h"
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

// The Qt dialog itself opens on the filter the request names, counted from 1, for open and save.
TEST(FileDialogs, QtDialogOpensOnTheRequestedFilter) {
    struct Case {
        bool save;
        int filterIndex;
        QString expected;
    };
    const std::string filter = "All Files (*.*)|*.*|Text Files (*.txt)|*.txt";
    for (const Case& c : {Case{true, 2, "Text Files (*.txt)"}, Case{false, 2, "Text Files (*.txt)"},
                          Case{true, 1, "All Files (*.*)"}, Case{true, 7, "All Files (*.*)"}}) {
        QString seen;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            seen = dialog->selectedNameFilter();
            dialog->reject();
        });
        FileDialogRequest request{c.save, "Save Link Test File As", "/", filter};
        request.filterIndex = c.filterIndex;
        EXPECT_EQ(ShowFileDialog(request), "");
        EXPECT_EQ(seen, c.expected) << c.save << " " << c.filterIndex;
    }
}

// A window closed from inside a box's event loop is freed only once the outermost box has closed
// and the stack below it has unwound to the main loop; outside boxes it goes as deleteLater would.
TEST(ModalLoops, AnObjectLetGoInsideABoxOutlivesTheCallsBelowIt) {
    auto turn = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
    QPointer<QObject> window = new QObject;
    QPointer<QObject> plain = new QObject;
    ScriptedMessageBoxes boxes;
    SetMessageBoxHandler([&](const MsgBoxRequest& request) {
        EXPECT_TRUE(ModalLoopOpen());
        if (request.text == "outer") {
            MsgBox("inner");  // a second box over the first
            turn();
            EXPECT_TRUE(window) << "freed while the outer box was still open";
        } else {
            DeleteLaterOutsideModals(window);
            turn();
            EXPECT_TRUE(window) << "freed while the inner box was still open";
        }
        return DefaultAnswer(request);
    });
    MsgBox("outer");
    EXPECT_FALSE(ModalLoopOpen());
    EXPECT_TRUE(window) << "the call that showed the box is still running on it";
    turn();
    EXPECT_FALSE(window);

    DeleteLaterOutsideModals(plain);
    turn();
    EXPECT_FALSE(plain);
    SetMessageBoxHandler({});
}

}  // namespace
