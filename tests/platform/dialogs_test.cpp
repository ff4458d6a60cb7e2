#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMainWindow>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/filedialog.h"
#include "platform/help.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/progdir.h"
#include "testsupport.h"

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

// A box that names a help topic has a Help button: it opens the topic and the box stays for the
// answer. A box without a topic has no such button.
TEST(MessageBoxes, HelpButtonOpensTheTopicAndLeavesTheQuestionOpen) {
    test::ScratchDir folder;
    test::writeFile(folder.path("TalvoraGX.html"), "<html></html>");
    platform::SetProgramFolderForTests(folder.root());
    std::vector<std::string> urls;
    SetHelpOpenerForTests([&](const std::string& u) {
        urls.push_back(u);
        return true;
    });
    ResetHelpForTests();
    SetMessageBoxHandler({});
    std::vector<bool> hadHelp;
    // Each showing of the box: press Help the first time, Cancel the next.
    std::function<void()> press = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        QAbstractButton* help = box->button(QMessageBox::Help);
        hadHelp.push_back(help != nullptr);
        if (help && hadHelp.size() == 1) {
            QTimer::singleShot(0, press);
            help->click();
        } else {
            box->button(QMessageBox::Cancel)->click();
        }
    };
    QTimer::singleShot(0, press);
    EXPECT_EQ(MsgBox("Continue?", MsgButtons::OkCancel, MsgIcon::Critical, "Upgrade", 1, kHelpUpgrade),
              MsgResult::Cancel);
    EXPECT_EQ(hadHelp, (std::vector<bool>{true, true}));
    EXPECT_EQ(urls, std::vector<std::string>{"file://" + folder.root() + "/TalvoraGX.html#context-120"});

    hadHelp.clear();
    QTimer::singleShot(0, press);
    EXPECT_EQ(MsgBox("Continue?", MsgButtons::OkCancel), MsgResult::Cancel);
    EXPECT_EQ(hadHelp, std::vector<bool>{false});
    EXPECT_EQ(urls.size(), 1u);

    SetMessageBoxHandler([](const MsgBoxRequest& request) { return DefaultAnswer(request); });
    SetHelpOpenerForTests({});
    ResetHelpForTests();
    platform::SetProgramFolderForTests("");
}

// The desktop's launcher says whether it showed the help only by how it ends: one that cannot start
// or ends with a failure (xdg-open without a browser prints "no method available" and ends with 3) is
// told in a box naming the file, which says what is missing, the launcher or the browser it looked
// for; one that ends well is not.
TEST(Help, ALauncherThatFailsIsToldNamingTheFile) {
    test::ScratchDir dir;
    test::writeFile(dir.path("TalvoraGX.html"), "<html></html>");
    platform::SetProgramFolderForTests(dir.root());
    SetHelpOpenerForTests({});
    const std::string installLauncher = "install xdg-open (the xdg-utils package) and a web browser";
    const std::string installBrowser = "install a web browser (and make it the desktop's browser)";
    const struct {
        const char* what;
        std::string script;  // empty: no launcher at that path
        std::string said;    // the box's reason; empty: no box
        std::string advice;  // what the box says to install
    } cases[] = {
        {"no method", "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n",
         " found no web browser to show it.", installBrowser},
        {"failed", "exit 4\n", " did not show it: it ended with status 4.", installBrowser},
        {"not there", "", " could not be started: ", installLauncher},
        {"shown", "exit 0\n", "", ""},
    };
    for (const auto& c : cases) {
        const std::string launcher = dir.path(std::string("launcher-") + c.what);
        if (!c.script.empty()) {
            test::writeFile(launcher, "#!/bin/sh\n" + c.script);
            ASSERT_EQ(::chmod(launcher.c_str(), 0755), 0);
        }
        SetHelpLauncherForTests(launcher);
        ResetHelpForTests();
        ScriptedMessageBoxes boxes;
        EXPECT_TRUE(ShowHelpContext(kHelpRadioParms)) << c.what;  // asked of the launcher
        ASSERT_TRUE(test::runEventsUntil([] { return HelpLaunchersRunning() == 0; })) << c.what;
        if (c.said.empty()) {
            EXPECT_TRUE(boxes.shown().empty()) << c.what << ": " << test::BoxTexts(boxes);
            continue;
        }
        ASSERT_EQ(boxes.shown().size(), 1u) << c.what;
        const std::string& text = boxes.shown()[0].text;
        EXPECT_EQ(text.rfind("The help file " + dir.root() +
                                 "/TalvoraGX.html could not be opened: " + launcher + c.said,
                             0),
                  0u)
            << text;
        EXPECT_NE(text.find(c.advice), std::string::npos) << text;
        EXPECT_EQ(text.find(c.advice == installBrowser ? installLauncher : installBrowser), std::string::npos)
            << text;
    }
    SetHelpLauncherForTests({});
    ResetHelpForTests();
    platform::SetProgramFolderForTests("");
}

// The Qt dialog itself opens on the filter the request names, counted from 1, for open and save.
TEST(FileDialogs, QtDialogOpensOnTheRequestedFilter) {
    struct Case {
        bool save;
        int filterIndex;
        QString expected;
    };
    SetFileDialogHandler({});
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
    SetFileDialogHandler([](const FileDialogRequest&) { return std::string(); });
}

// An open dialog whose caller looks for the file itself hands back a name typed without its
// extension as typed, rather than refusing it as a file that is not there.
TEST(FileDialogs, QtOpenDialogHandsBackANameItsCallerLooksFor) {
    SetFileDialogHandler({});
    test::ScratchDir dir;
    const std::string typed = dir.path("site1");
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialog->selectFile(QString::fromStdString(typed));
        static_cast<QDialog*>(dialog)->accept();  // as the Open button does
    });
    // A dialog that refused the name would show its own warning over itself: close both.
    QTimer::singleShot(500, [] {
        while (QWidget* w = QApplication::activeModalWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
            else
                break;
        }
    });
    FileDialogRequest request{false, "Open User Data File", dir.root(), "Data Files (*.dat)|*.dat"};
    request.openExistingOnly = false;
    EXPECT_EQ(ShowFileDialog(request), typed);
    SetFileDialogHandler([](const FileDialogRequest&) { return std::string(); });
}

// A dialog judges the files it lists by their names. A pipe nobody writes to and a file that never
// answers share the folder with a data file: the dialog lists the files, each with its type, and goes
// on, and opens none of them (the pipe, no file, it leaves out).
// The file that never answers is held under a lease: opening it waits for its holder to give it up,
// and the holder is this test, on the very thread the dialog runs on.
TEST(FileDialogs, QtDialogListsAFolderWithoutReadingItsFiles) {
    SetFileDialogHandler({});
    test::ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.path("pipe").c_str(), 0600), 0) << std::strerror(errno);
    test::writeFile(dir.path("site1.dat"), "[Parms]\r\n");
    test::writeFile(dir.path("kmsg"), "never answers\n");
    // An opening of the file tells the holder by a signal, which would end the test program.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGIO, &ignore, &before);
    const int held = open(dir.path("kmsg").c_str(), O_WRONLY);
    ASSERT_GE(held, 0) << std::strerror(errno);
    ASSERT_EQ(fcntl(held, F_SETLEASE, F_WRLCK), 0) << std::strerror(errno);
    QStringList listed;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        if (auto* model = dialog->findChild<QFileSystemModel*>()) {
            const QModelIndex folder = model->index(QString::fromStdString(dir.root()));
            // The list as the dialog shows it: the files there, each with its type.
            auto typed = [&] {
                listed.clear();
                for (int row = 0; row < model->rowCount(folder); ++row) {
                    const QModelIndex file = model->index(row, 0, folder);
                    if (!model->type(file).isEmpty()) listed << model->fileName(file);
                }
                listed.sort();
                return listed.size() == 2;
            };
            test::runEventsUntil(typed);
        }
        dialog->reject();
    });
    EXPECT_EQ(ShowFileDialog({false, "Open Data File", dir.root(), "All Files|*"}), "");
    EXPECT_EQ(listed, (QStringList{"kmsg", "site1.dat"}));
    EXPECT_EQ(fcntl(held, F_GETLEASE), F_WRLCK) << "the dialog opened a file it listed";
    fcntl(held, F_SETLEASE, F_UNLCK);
    close(held);
    sigaction(SIGIO, &before, nullptr);
    SetFileDialogHandler([](const FileDialogRequest&) { return std::string(); });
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

// Boxes and dialogs open over the program's window, not in the middle of the screen: their parent is
// the main window, or a modal dialog already open over it. A parent that closes while the box is
// open takes the box with it, and the call still returns an answer.
TEST(Dialogs, OpenOverTheProgramsWindow) {
    QMainWindow program;
    program.show();
    SetMessageBoxHandler({});
    SetFileDialogHandler({});
    QWidget* parent = nullptr;
    auto answerWith = [&](std::function<void(QDialog*)> answer) {
        QTimer::singleShot(0, [&parent, answer] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            parent = dialog->parentWidget();
            answer(dialog);
        });
    };
    answerWith([](QDialog* d) { static_cast<QMessageBox*>(d)->button(QMessageBox::Ok)->click(); });
    EXPECT_EQ(MsgBox("Done"), MsgResult::Ok);
    EXPECT_EQ(parent, &program);

    parent = nullptr;
    answerWith([](QDialog* d) { d->reject(); });
    EXPECT_EQ(ShowFileDialog({false, "Open Data File", "/", "All Files (*.*)|*.*"}), "");
    EXPECT_EQ(parent, &program);

    // Over a modal dialog the box sits over that dialog, which then closes under it.
    for (const bool box : {true, false}) {
        QPointer<QDialog> outer = new QDialog(&program);
        const QDialog* outerAddress = outer;
        parent = nullptr;
        QTimer::singleShot(0, [&] {
            answerWith([&](QDialog*) { delete outer.data(); });
            if (box)
                EXPECT_EQ(MsgBox("Continue?", MsgButtons::YesNo), MsgResult::No);
            else
                EXPECT_EQ(ShowFileDialog({true, "Save", "/", "All Files (*.*)|*.*"}), "");
        });
        outer->exec();
        EXPECT_FALSE(outer);
        EXPECT_EQ(parent, outerAddress) << box;
    }
    SetMessageBoxHandler([](const MsgBoxRequest& request) { return DefaultAnswer(request); });
    SetFileDialogHandler([](const FileDialogRequest&) { return std::string(); });
}

}  // namespace
