// The window helpers every window shares: the Edit menu's commands on the active control, the
// centring of a window, the keyboard given to a window and the trimmed receive box.
#include "windowbase/editops.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include "windowbase/receivepane.h"
#include "windowbase/textfit.h"

using namespace tgx;

namespace {

TEST(EditOps, CopyCutPasteRespectLockAndTag) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit("hello world");
    auto* locked = new QLineEdit("locked text");
    locked->setReadOnly(true);
    auto* tagged = new QPlainTextEdit("received");
    tagged->setProperty("Tag", "RichTextBox");
    layout->addWidget(edit);
    layout->addWidget(locked);
    layout->addWidget(tagged);
    window.show();

    edit->setFocus();
    edit->setSelection(0, 5);
    EditCut(&window);
    EXPECT_EQ(edit->text(), " world");
    edit->setCursorPosition(6);
    EditPaste(&window);
    EXPECT_EQ(edit->text(), " worldhello");

    locked->setFocus();
    locked->setSelection(0, 6);
    EditCut(&window);
    EXPECT_EQ(locked->text(), "locked text");  // copied, not cut
    edit->setFocus();
    edit->selectAll();
    EditPaste(&window);
    EXPECT_EQ(edit->text(), "locked");

    tagged->setFocus();
    tagged->selectAll();
    EditCut(&window);
    EXPECT_EQ(tagged->toPlainText(), "received");
}

// Copy gives a multi-line selection with its line ends, in either kind of text box.
TEST(EditOps, CopyKeepsTheLineEndsOfTheSelection) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* plain = new ReceivePane;
    auto* rich = new QTextEdit;
    layout->addWidget(plain);
    layout->addWidget(rich);
    window.show();
    AppendReceivedLines(plain, 0, "one\r\ntwo\r\nthree", false, true);
    rich->setPlainText("one\ntwo\nthree");
    for (QWidget* box : std::initializer_list<QWidget*>{plain, rich}) {
        box->setFocus();
        QMetaObject::invokeMethod(box, "selectAll");
        QApplication::clipboard()->clear();
        EditCopy(&window);
        EXPECT_EQ(QApplication::clipboard()->text(), "one\ntwo\nthree");
    }
}

TEST(EditOps, CenterPosition) {
    const Placement child = CenterPosition(0, 0, 9400, 7560, 3000, 2000, true);
    EXPECT_EQ(child.left, 3200);
    EXPECT_EQ(child.top, 2085);
    const Placement top = CenterPosition(100, 50, 9400, 7560, 3000, 2000, false);
    EXPECT_EQ(top.left, 3300);
    EXPECT_EQ(top.top, 2830);
    const Placement big = CenterPosition(0, 0, 1000, 1000, 3000, 3000, false);
    EXPECT_EQ(big.left, 0);
    EXPECT_EQ(big.top, 0);
}

// When the window over a child window closes, the window system hands the keyboard to the child's
// frame or form itself: no control has it then, and the first enabled one takes it. A control that
// has it keeps it.
TEST(EditOps, TakeKeyboardFocusGivesAControlTheKeyboardTheFormHeld) {
    QMdiArea area;
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    auto* locked = new QLineEdit;
    locked->setEnabled(false);
    auto* first = new QLineEdit;
    auto* second = new QLineEdit;
    for (QWidget* w :
         {static_cast<QWidget*>(locked), static_cast<QWidget*>(first), static_cast<QWidget*>(second)})
        layout->addWidget(w);
    QMdiSubWindow* sub = area.addSubWindow(form);
    area.show();
    area.activateWindow();
    QCoreApplication::processEvents();
    for (QWidget* holder : {static_cast<QWidget*>(sub), form}) {
        holder->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), holder);
        TakeKeyboardFocus(sub);
        EXPECT_EQ(QApplication::focusWidget(), first) << holder->metaObject()->className();
    }
    second->setFocus();
    TakeKeyboardFocus(sub);
    EXPECT_EQ(QApplication::focusWidget(), second);
}

// A window laid out on a scrolling page: its first control takes the keyboard, not the frame that
// scrolls the page (which would take the keys a person types).
TEST(EditOps, TakeKeyboardFocusPassesOverTheScrollingFrame) {
    QMdiArea area;
    auto* form = new QWidget;
    auto* first = new QLineEdit;
    (new QVBoxLayout(ScrollingPage(form)))->addWidget(first);
    QMdiSubWindow* sub = area.addSubWindow(form);
    area.show();
    area.activateWindow();
    QCoreApplication::processEvents();
    form->setFocus();
    TakeKeyboardFocus(sub);
    EXPECT_EQ(QApplication::focusWidget(), first);
}

TEST(EditOps, AppendTrimsFromTheFrontWhenNearlyFull) {
    ReceivePane box;
    box.resize(60, 100);  // 900 twips: 5 characters a line, cut to 4, so 4 x 64 characters go
    box.setPlainText(QString(300, 'a'));
    AppendReceivedText(&box, 350, "xyz", true);
    EXPECT_EQ(box.toPlainText(), QString(300 - 256, 'a') + "xyz");
    AppendReceivedText(&box, 350, "!", true);  // 48 of 350: not nearly full
    EXPECT_EQ(box.toPlainText(), QString(300 - 256, 'a') + "xyz!");
}

}  // namespace
