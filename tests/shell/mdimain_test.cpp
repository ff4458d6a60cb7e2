// The main window offscreen: start-up, gating, commands, shut-down and its settings.
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include <QMdiSubWindow>
#include "controls/framesizer/framefit.h"
#include "controls/numfield/spinval.h"
#include "core/datafile.h"
#include "core/filenames.h"
#include "core/inifile.h"
#include "core/radioparms.h"
#include "core/radiospecfile.h"
#include "core/transceiver.h"
#include "platform/ini.h"
#include "platform/userfile.h"
#include "shell/formabout.h"
#include "shell/formdbm.h"
#include "shell/identity.h"
#include "shell/settings.h"
#include "shell_fixture.h"
#include "util/crc32.h"

namespace tgx::test {
namespace {

RadioParms ParmsWithComment(const std::string& comment) {
    RadioParms p = workingParms;
    p.VersionInfo.comment = comment;
    return p;
}

TEST_F(ShellTest, FreshStartUsesProgramFolderDefaults) {
    start();
    EXPECT_EQ(dataFileName, dir.root() + "/default.dat");
    EXPECT_EQ(testFileName, dir.root() + "/default.tst");
    EXPECT_EQ(firmwareFileName, dir.root() + "/talvorag.bin");
    EXPECT_EQ(bootFileName, dir.root() + "/talvoraboot.bin");
    EXPECT_EQ(main->windowTitle(), "TalvoraGX Programmer");
    EXPECT_EQ(main->statusPanel(2), "Com1 / Com2");
    EXPECT_EQ(main->statusPanel(3), FilenamesText(dataFileName, testFileName, false));
    EXPECT_TRUE(main->action("menuUtilsToolBar")->isChecked());
    EXPECT_EQ(programPartNumber, "118-7700-050");
    EXPECT_EQ(main->sizerControl()->MinTrackWidth(), kMinTrackWidthTwips);
    EXPECT_EQ(main->sizerControl()->MinTrackHeight(), kMinTrackHeightTwips);
    EXPECT_FALSE(portPrimary().GetCommPortOpen());
}

TEST_F(ShellTest, PopulatedSettingsAreAppliedBeforeAnyWindowLoads) {
    fakeWindow(WindowId::formRadioParms);
    fakeWindow(WindowId::formVerReqst);
    fakeWindow(WindowId::formParmsRdWr);
    const std::string data = dir.path("site.dat");
    SaveDataFile(data, ParmsWithComment("From the site"));
    writeFile(ini(),
              "[Main Window]\r\nMaximized=False\r\nLeft=1500\r\nTop=1200\r\nWidth=9600\r\nHeight=7800\r\n"
              "Tool Bar Enable=False\r\n[Filenames]\r\nData=" +
                  data +
                  "\r\nCode=/fw/x.bin\r\nBoot=/fw/boot.bin\r\n[Primary Port Settings]\r\nComm Port=3\r\n");
    start("/DebugTest");
    EXPECT_EQ(log, (std::vector<std::string>{"restore Radio Parms Window", "restore Version Window",
                                             "restore Parms Read/Write Window"}));
    EXPECT_EQ(dataFileName, data);
    EXPECT_EQ(workingParms.VersionInfo.comment, "From the site");
    EXPECT_EQ(firmwareFileName, "/fw/x.bin");
    EXPECT_EQ(bootFileName, dir.root() + "/talvoraboot.bin");  // "Boot" needs the production flag
    EXPECT_FALSE(main->action("menuUtilsToolBar")->isChecked());
    EXPECT_TRUE(main->toolbar()->isHidden());
    EXPECT_EQ(main->geometry(), QRect(100, 80, 640, 520));
    EXPECT_FALSE(debugFlag);
    EXPECT_EQ(main->statusPanel(2), "Com3 / Com2");
}

TEST_F(ShellTest, MissingDataFileFallsBackToDefaults) {
    writeFile(ini(), "[Filenames]\r\nData=" + dir.path("gone.dat") + "\r\n");
    start();
    EXPECT_EQ(dataFileName, dir.root() + "/default.dat");
    EXPECT_EQ(workingParms.VersionInfo.comment, "Comment.");
}

// A record CRC start the program cannot take is told once at start-up, with the value used in its
// place; one it takes, or none at all, starts without a word.
TEST_F(ShellTest, RefusedRecordCrcStartIsToldOnceAtStartUp) {
    struct Case {
        const char* value;  // nullptr: no key at all
        uint32_t inForce;
        bool told;
    };
    const Case cases[] = {
        {nullptr, kDefaultRecordCrcStart, false},
        {"0x1234ABCD", 0x1234ABCDu, false},
        {"305419896", 0x12345678u, false},
        {"12abc", kDefaultRecordCrcStart, true},
        {"4294967295", kDefaultRecordCrcStart, true},
        {"0x123456789", kDefaultRecordCrcStart, true},
    };
    for (const Case& c : cases) {
        const std::string what = c.value ? c.value : "no key";
        SetRecordCrcStart(kDefaultRecordCrcStart);
        writeFile(ini(), c.value ? std::string("[Checksums]\r\nRecord CRC Start=") + c.value + "\r\n" : "");
        ini::ClearProfileCache();
        boxes.clear();
        start();
        EXPECT_EQ(RecordCrcStart(), c.inForce) << what;
        EXPECT_EQ(boxes.shown().size(), c.told ? 1u : 0u) << what;
        if (c.told && boxes.shown().size() == 1) {
            const MsgBoxRequest& box = boxes.shown()[0];
            EXPECT_NE(box.text.find(std::string("Record CRC Start=") + c.value + "\""), std::string::npos)
                << box.text;
            EXPECT_NE(box.text.find("built-in value 0x5AC3E1F7"), std::string::npos) << box.text;
            EXPECT_EQ(box.icon, MsgIcon::Exclamation);
        }
        main.reset();
    }
    SetRecordCrcStart(kDefaultRecordCrcStart);
}

TEST_F(ShellTest, MenusFollowTheModeFlags) {
    const MenuEntry& unbuilt = UnbuiltItem();
    start();
    auto visible = [&](const char* name) {
        QAction* a = main->action(name);
        if (!a) a = main->menu(name)->menuAction();
        return a->isVisible();
    };
    EXPECT_FALSE(visible("menuEng"));
    EXPECT_FALSE(visible("menuTest"));
    EXPECT_FALSE(visible("menuEditReadAll"));
    EXPECT_TRUE(visible("menuEditReadParms"));
    EXPECT_TRUE(main->action("menuEditReadParms")->isEnabled());
    EXPECT_TRUE(visible(unbuilt.name)) << unbuilt.name;
    EXPECT_FALSE(main->action(unbuilt.name)->isEnabled()) << unbuilt.name;
    EXPECT_TRUE(main->action("menuFileOpen")->isEnabled());
    productionFlag = true;
    main->ApplyMenuGating();
    EXPECT_TRUE(visible("menuTest"));
    EXPECT_TRUE(main->action("menuTestOpen")->isEnabled());
    EXPECT_TRUE(main->action("menuProgramSelectBoot")->isEnabled());
    EXPECT_FALSE(visible("menuEng"));
    engineeringFlag = true;
    productionFlag = false;
    main->ApplyMenuGating();
    EXPECT_TRUE(visible("menuEng"));
    EXPECT_TRUE(visible("menuEditCopyNvxParms"));
    EXPECT_FALSE(visible("menuProgramBootCode"));
    EXPECT_EQ(main->action("menuEditCut")->shortcut(), QKeySequence("Ctrl+X"));
    EXPECT_EQ(main->action("menuHelpContents")->shortcut(), QKeySequence("F1"));
}

TEST_F(ShellTest, FirstActivationShowsSplashThenForcesPrimaryPortOpen) {
    start();
    main->show();
    main->Form_Activate();
    QPointer<formAboutMorl> splash = main->splash();
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->buttonOk->isHidden());
    EXPECT_FALSE(serialPrimary->isOpen());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(splash->labelTitle, &press);
    ASSERT_TRUE(runEventsUntil([&] { return splash.isNull(); }));
    EXPECT_TRUE(serialPrimary->isOpen());
    EXPECT_EQ(portPrimary().GetWorkingTxMode(), PortTxMode::Dmp);
    main->Form_Activate();  // later activations do nothing
    EXPECT_EQ(main->splash(), nullptr);
}

// The pictures are made when first drawn: what is drawn is the style's own picture and the logo.
TEST_F(ShellTest, ToolbarAndSplashDrawTheirPictures) {
    start();
    main->show();
    const std::pair<const char*, QStyle::StandardPixmap> buttons[] = {
        {"Parms", QStyle::SP_FileDialogDetailedView},
        {"Read", QStyle::SP_ArrowDown},
        {"Program", QStyle::SP_ArrowUp}};
    for (const auto& [key, picture] : buttons) {
        SCOPED_TRACE(key);
        const QIcon drawn = main->action(key)->icon();
        const QIcon style = main->style()->standardIcon(picture, nullptr, main.get());
        EXPECT_FALSE(drawn.isNull());
        EXPECT_EQ(drawn.availableSizes(), style.availableSizes());
        for (int extent : {16, 24, 32, 48, 256}) {
            EXPECT_EQ(drawn.actualSize(QSize(extent, extent)), style.actualSize(QSize(extent, extent)));
            EXPECT_EQ(drawn.pixmap(extent).toImage(), style.pixmap(extent).toImage());
        }
    }
    // The program's icon, on every window, is its pictures of three sizes.
    const QIcon icon = ProgramIcon();
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {64, 64}}));
    for (int extent : {16, 32, 64}) {
        SCOPED_TRACE(extent);
        const QImage file = QPixmap(QString(":/icons/talvoragx-%1.png").arg(extent)).toImage();
        ASSERT_FALSE(file.isNull());
        EXPECT_EQ(icon.actualSize(QSize(extent, extent)), QSize(extent, extent));
        EXPECT_EQ(icon.pixmap(extent).toImage(), file);
        EXPECT_EQ(main->windowIcon().pixmap(extent).toImage(), file);
    }
    main->Form_Activate();
    QPointer<formAboutMorl> splash = main->splash();
    ASSERT_TRUE(splash);
    EXPECT_EQ(splash->Image1->sizeHint(), QSize(72, 72));
    splash->grab();
    EXPECT_EQ(splash->Image1->pixmap().size(), QSize(72, 72));
    EXPECT_EQ(splash->Image1->geometry().size(), QSize(72, 72));
}

// Opening the primary port belongs to start-up: a splash that ends because the program is quitting
// opens nothing (a port held by another program would otherwise put up a box no one answers).
TEST_F(ShellTest, QuittingWithTheSplashUpOpensNoPort) {
    start();
    main->show();
    main->Form_Activate();
    QPointer<formAboutMorl> splash = main->splash();
    ASSERT_TRUE(splash);
    ASSERT_TRUE(main->close());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(splash->labelTitle, &press);
    ASSERT_TRUE(runEventsUntil([&] { return splash.isNull(); }));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_FALSE(portPrimary().GetCommPortOpen());

    // The same when the program ends with the splash still up and the main window goes with it.
    start();
    main->show();
    main->Form_Activate();
    ASSERT_TRUE(main->splash());
    main.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_FALSE(portPrimary().GetCommPortOpen());

    // And when the program's quit closes every window in one go, the splash before the main window.
    start();
    main->show();
    main->Form_Activate();
    splash = main->splash();
    ASSERT_TRUE(splash);
    const int opens = serialPrimary->openCount;
    splash->close();
    ASSERT_TRUE(main->close());
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(serialPrimary->openCount, opens);
}

// Without a window manager the splash comes once the main window is on the screen, not before its
// first picture: made at the show, it held the main window's drawing up.
TEST_F(ShellTest, SplashWithoutWindowManagerWaitsForTheMainWindowOnScreen) {
    start();
    main->show();
    ASSERT_NE(main->windowHandle(), nullptr);
    QCoreApplication::sendPostedEvents();  // what the show posted, before the window is on the screen
    EXPECT_FALSE(main->windowHandle()->isExposed());
    EXPECT_EQ(main->splash(), nullptr);
    ASSERT_TRUE(runEventsUntil([&] { return main->splash() != nullptr; }));
    EXPECT_TRUE(main->windowHandle()->isExposed());
    EXPECT_TRUE(main->splash()->buttonOk->isHidden());
    // A show after a hide, with the splash gone, brings none.
    main->splash()->close();
    ASSERT_TRUE(runEventsUntil([&] { return main->splash() == nullptr; }));
    main->hide();
    main->show();
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    EXPECT_EQ(main->splash(), nullptr);
}

// Nor does an activation of a main window that is not on the screen.
TEST_F(ShellTest, HiddenMainWindowOpensNoPort) {
    start();
    main->Form_Activate();
    EXPECT_EQ(main->splash(), nullptr);
    EXPECT_FALSE(serialPrimary->isOpen());
    main->show();
    ASSERT_TRUE(runEventsUntil([&] { return main->splash() != nullptr; }));
}

TEST_F(ShellTest, SplashClosesItselfAfterItsTime) {
    start();
    main->show();
    main->Form_Activate();
    QPointer<formAboutMorl> splash = main->splash();
    ASSERT_TRUE(splash);
    EXPECT_TRUE(runEventsUntil([&] { return splash.isNull(); }, kSplashMs + 1500));
}

TEST_F(ShellTest, AboutBoxWaitsForOk) {
    start();
    main->RunCommand("menuHelpAbout");
    auto* about = main->findChild<formAboutMorl*>();
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(about->buttonOk->isHidden());
    EXPECT_FALSE(about->timerUnload->isActive());
    EXPECT_EQ(about->labelPartNumber->text(), "118-7700-050");
    QPointer<formAboutMorl> guard = about;
    about->buttonOk->click();
    EXPECT_TRUE(runEventsUntil([&] { return guard.isNull(); }));
}

struct CloseCase {
    MsgResult answer;
    std::string dialogAnswer;
    bool closes;
};

TEST_F(ShellTest, ClosePromptAnswers) {
    const CloseCase cases[] = {
        {MsgResult::Cancel, "", false},
        {MsgResult::No, "", true},
        {MsgResult::Yes, "", false},  // the save dialog was cancelled
        {MsgResult::Yes, "saved", true},
    };
    // A failed ASSERT ends its own row; the next row still runs.
    auto row = [&](const CloseCase& c) {
        start();
        main->show();
        main->dataChanged = true;
        boxes.clear();
        boxes.queueAnswer(c.answer);
        const std::string target = c.dialogAnswer.empty() ? "" : dir.path(c.dialogAnswer + ".dat");
        if (!target.empty()) dialogs.queueAnswer(target);
        const bool closed = main->close();
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(main->unloaded(), c.closes);
        ASSERT_FALSE(boxes.shown().empty());
        EXPECT_EQ(boxes.shown()[0].text, "Save Data before closing?");
        EXPECT_EQ(boxes.shown()[0].title, "Save Data");
        EXPECT_EQ(boxes.shown()[0].buttons, MsgButtons::YesNoCancel);
        if (!target.empty()) {
            EXPECT_FALSE(readFile(target).empty());
        }
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "answer " << static_cast<int>(c.answer) << ", saved as \"" << c.dialogAnswer << "\"");
        row(c);
        main.reset();
    }
}

// The close the window system delivers for the title bar's close button.
void TitleBarClose(QWidget& window) {
    QCloseEvent close;
    QCoreApplication::sendEvent(window.windowHandle(), &close);
}

// Sees each real box as it shows and hands it to `shown`.
class BoxWatch : public QObject {
  public:
    explicit BoxWatch(std::function<void(QMessageBox*)> shown) : shown_(std::move(shown)) {
        qApp->installEventFilter(this);
    }
    ~BoxWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (auto* box = qobject_cast<QMessageBox*>(watched); box && event->type() == QEvent::Show)
            shown_(box);
        return false;
    }

  private:
    std::function<void(QMessageBox*)> shown_;
};

struct CloseUnderQuestion {
    const char* first;     // what asked "Save Data before closing?"
    const char* intruder;  // what came while it was up
    MsgResult answer;
};

// While "Save Data before closing?" is up, whether Exit or the title bar's close asked it, another
// close, the program's quit and the session's end pass nothing: the program stays until the box is
// answered, and the answer decides (Yes saves and ends it, Cancel keeps it running with its changes).
// The box is a real one, run in the program's own loop, which an end passed through would cut short.
TEST_F(ShellTest, AClosingQuestionHoldsAgainstEveryOtherEnd) {
    auto* session = qApp->findChild<QSessionManager*>();
    ASSERT_NE(session, nullptr);
    const std::map<std::string, std::function<void()>> ends = {
        {"Exit", [&] { main->action("menuFileExit")->trigger(); }},
        {"close button", [&] { TitleBarClose(*main); }},
        {"second close", [&] { TitleBarClose(*main); }},
        {"quit", [] { QCoreApplication::quit(); }},
        // The session manager asks the program to keep its data, then ends it as a quit does.
        {"session end",
         [session] {
             emit qApp->commitDataRequest(*session);
             QEvent die(QEvent::Quit);
             QCoreApplication::sendEvent(qApp, &die);
         }},
    };
    const CloseUnderQuestion cases[] = {
        {"Exit", "second close", MsgResult::Yes},         {"Exit", "quit", MsgResult::Yes},
        {"Exit", "session end", MsgResult::Yes},          {"close button", "second close", MsgResult::Cancel},
        {"close button", "quit", MsgResult::Cancel},      {"close button", "session end", MsgResult::Cancel},
        {"close button", "second close", MsgResult::Yes}, {"Exit", "quit", MsgResult::Cancel},
    };
    auto row = [&](const CloseUnderQuestion& c) {
        start();
        showPastSplash();
        main->dataChanged = true;
        const std::string target = dir.path("kept.dat");
        std::remove(target.c_str());
        dialogs.queueAnswer(target);
        SetMessageBoxHandler({});
        std::vector<std::string> texts;
        bool answered = false, windowThere = false;
        BoxWatch watch([&](QMessageBox* shown) {
            texts.push_back(shown->text().toStdString());
            QPointer<QMessageBox> box = shown;
            // The box's loop runs the end that comes, then the answer after whatever that end posted.
            QTimer::singleShot(0, [&, box] {
                ends.at(c.intruder)();
                QTimer::singleShot(0, [&, box] {
                    if (!box) return;
                    answered = true;
                    windowThere = main->isVisible() && main->windowHandle()->isVisible();
                    box->button(c.answer == MsgResult::Yes ? QMessageBox::Yes : QMessageBox::Cancel)->click();
                });
            });
        });
        QTimer::singleShot(0, [&] {
            ends.at(c.first)();
            QCoreApplication::exit(0);
        });
        QApplication::exec();
        // What the window's end asked of the program's loop is no business of the next row.
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
        EXPECT_EQ(texts, std::vector<std::string>{"Save Data before closing?"});
        EXPECT_TRUE(answered) << "the program ended under its question";
        EXPECT_TRUE(windowThere) << "the window went under its question";
        if (c.answer == MsgResult::Yes) {
            EXPECT_TRUE(main->unloaded());
            EXPECT_FALSE(readFile(target).empty()) << "the data were not saved";
            EXPECT_FALSE(ReadIniValue(ini(), "Filenames", "Code", "").empty())
                << "the settings were not saved";
        } else {
            EXPECT_FALSE(main->unloaded());
            EXPECT_TRUE(main->isVisible());
            EXPECT_TRUE(main->dataChanged);
            EXPECT_TRUE(readFile(target).empty());
        }
        SetMessageBoxHandler([](const MsgBoxRequest& r) { return DefaultAnswer(r); });
    };
    for (const CloseUnderQuestion& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "'s box, then " << c.intruder << ", answered "
                                        << static_cast<int>(c.answer));
        row(c);
        main.reset();
    }
}

TEST_F(ShellTest, ShutDownWritesEverySection) {
    fakeWindow(WindowId::formRadioParms);
    fakeWindow(WindowId::formProgFlash);
    writeFile(ini(), "[Filenames]\r\nData=/kept/a.dat\r\n[Version Window]\r\nLeft=5\r\n");
    start();
    main->showMaximized();
    main->action("menuUtilsToolBar")->trigger();  // the toolbar goes off
    EXPECT_TRUE(main->toolbar()->isHidden());
    log.clear();
    fake(WindowId::formRadioParms)->isLoaded = true;
    ASSERT_TRUE(main->close());
    EXPECT_EQ(log, (std::vector<std::string>{"unload formRadioParms", "save Radio Parms Window",
                                             "save Program Code Window"}));
    EXPECT_EQ(ReadIniValue(ini(), "Main Window", "Maximized", ""), "True");
    EXPECT_EQ(ReadIniValue(ini(), "Main Window", "Tool Bar Enable", ""), "False");
    EXPECT_EQ(ReadIniValue(ini(), "Filenames", "Data", ""), "/kept/a.dat");
    EXPECT_EQ(ReadIniValue(ini(), "Filenames", "Code", ""), dir.root() + "/talvorag.bin");
    EXPECT_EQ(ReadIniValue(ini(), "Filenames", "Boot", ""), dir.root() + "/talvoraboot.bin");
    EXPECT_EQ(ReadIniValue(ini(), "Version Window", "Left", ""), "5");
    EXPECT_FALSE(ReadIniValue(ini(), "Primary Port Settings", "Comm Port", "").empty());
}

// However many sections were to go into it, a settings file that cannot be written is told once at
// shut-down, with the reason, and the program still ends.
TEST_F(ShellTest, UnwritableSettingsFileIsToldOnceAtShutDown) {
    const std::string kept = "[Version Window]\r\nLeft=5\r\n";
    const struct {
        const char* what;
        std::function<void()> spoil, mend;
        const char* reason;
    } cases[] = {
        {"a folder in its place", [&] { ASSERT_EQ(::mkdir(ini().c_str(), 0700), 0); },
         [&] { ::rmdir(ini().c_str()); }, "It is not a file but a device, a pipe or a folder."},
        {"a read-only file",
         [&] {
             writeFile(ini(), kept);
             ASSERT_EQ(::chmod(ini().c_str(), 0444), 0);
         },
         [&] { ::unlink(ini().c_str()); }, "The file is read-only."},
    };
    // A failed ASSERT ends its own row; the next row still runs on a settings file put right.
    auto row = [&](const auto& c) {
        start();
        c.spoil();
        boxes.clear();
        ASSERT_TRUE(main->close());
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, "The settings could not be saved to " + ini() + ".\r\n" + c.reason);
        EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Exclamation);
        EXPECT_EQ(boxes.shown()[0].title, "TalvoraGX");
        main.reset();
        if (c.reason == std::string("The file is read-only.")) {
            EXPECT_EQ(readFile(ini()), kept);
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        row(c);
        main.reset();
        c.mend();
    }
}

// A settings file that is no settings file (garbage, another kind of file, another kind of INI
// file, text of an encoding the program does not take), or too large to be one, is told once at
// start-up and left as it is, also through a link: the run takes the default settings, and the
// shut-down neither appends to it nor tells it again.
TEST_F(ShellTest, ASettingsFileThatHoldsNoSettingsIsToldAtStartUpAndLeftAsItIs) {
    const std::string readable = "[Filenames]\r\nData=/units/a.dat\r\nCode=/units/fw.bin\r\n";
    std::string garbage = readable;
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 131 + 7) % 256);
    std::string huge = readable;
    while (huge.size() <= kSettingsFileMaxBytes) huge += "; " + std::string(1000, '-') + "\r\n";
    const std::string passwd =
        "root:x:0:0:root:/root:/bin/bash\nuser:x:1000:1000:User,,,=:/home/user:/bin/sh\n";
    // Another kind of INI file: the shut-down would append every settings section to it.
    const std::string dataFile =
        "[Version Parameters]\r\nComment=site 1\r\n[Device 0 Parameters]\r\nShort ID=4\r\n";
    std::string utf16 = "\xFF\xFE";
    for (char c : readable) (utf16 += c) += '\0';
    const std::string noSettingsSection = "It holds none of the program's settings sections.";
    const struct {
        const char* what;
        std::string bytes;
        bool link;
        std::string reason;
    } cases[] = {
        {"binary garbage", garbage, false, "It holds no settings."},
        {"a link to a password list", passwd, true, "It holds no settings."},
        {"a file too large", huge, false, platform::kTooLargeReason},
        {"a link to a data file", dataFile, true, noSettingsSection},
        {"a copy of a data file", dataFile, false, noSettingsSection},
        {"UTF-16 text", utf16, false,
         "It is UTF-16 text, which the program neither reads nor writes: it takes single-byte (ANSI) text "
         "only."},
    };
    // A failed ASSERT ends its own row; the next row still runs without the file.
    auto row = [&](const auto& c) {
        const std::string target = c.link ? dir.path("passwd") : ini();
        writeFile(target, c.bytes);
        if (c.link) {
            ASSERT_EQ(::symlink(target.c_str(), ini().c_str()), 0);
        }
        ini::ClearProfileCache();
        boxes.clear();
        start();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, "The settings file " + ini() + " could not be read.\r\n" + c.reason +
                                             "\r\nThe program runs with its default settings and leaves the "
                                             "file as it is.");
        EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Exclamation);
        EXPECT_EQ(firmwareFileName, dir.root() + "/talvorag.bin");
        boxes.clear();
        ASSERT_TRUE(main->close());
        EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
        main.reset();
        EXPECT_TRUE(readFile(target) == c.bytes);  // not printed: a file far too large
        struct stat st {};
        ASSERT_EQ(::lstat(ini().c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), c.link);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        row(c);
        main.reset();
        ::unlink(ini().c_str());
    }
}

// A settings file saved with a UTF-8 mark, as editors on other systems save it, is read and keeps its
// mark; one that holds a few of the settings sections, among sections of an older program or none
// at all, is taken as it is.
TEST_F(ShellTest, ASettingsFileWithAMarkOrWithPartOfTheSettingsIsTaken) {
    const std::string mark = "\xEF\xBB\xBF";
    const std::string code = "[Filenames]\r\nCode=/units/fw.bin\r\n";
    const std::string ownCode = dir.root() + "/talvorag.bin";
    const struct {
        const char* what;
        std::string bytes;
        std::string firmware;
    } cases[] = {
        {"one section after a UTF-8 mark", mark + code, "/units/fw.bin"},
        {"two sections after a UTF-8 mark", mark + code + "[Main Window]\r\nTool Bar Enable=True\r\n",
         "/units/fw.bin"},
        {"an older section beside an empty one of the settings", "[Old Tools]\r\nKey=1\r\n[Checksums]\r\n",
         ownCode},
        {"an empty file", "", ownCode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(ini(), c.bytes);
        ini::ClearProfileCache();
        boxes.clear();
        start();
        EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
        EXPECT_EQ(firmwareFileName, c.firmware);
        ASSERT_TRUE(main->close());
        EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
        main.reset();
        EXPECT_EQ(readFile(ini()).starts_with(mark), c.bytes.starts_with(mark));
        EXPECT_EQ(ReadIniValue(ini(), "Filenames", "Code", ""), c.firmware);
        EXPECT_EQ(ReadIniValue(ini(), "Main Window", "Tool Bar Enable", ""), "True");
        ::unlink(ini().c_str());
    }
}

// A user may keep the settings file elsewhere and link to it: it is read and written through the link.
TEST_F(ShellTest, ALinkToASettingsFileIsReadAndWrittenThrough) {
    const std::string kept = dir.path("kept.ini");
    writeFile(kept, "[Main Window]\r\nTool Bar Enable=False\r\n[Version Window]\r\nLeft=5\r\n");
    ASSERT_EQ(::symlink(kept.c_str(), ini().c_str()), 0);
    start();
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
    ASSERT_TRUE(main->close());
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
    struct stat st {};
    ASSERT_EQ(::lstat(ini().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadIniValue(kept, "Main Window", "Tool Bar Enable", ""), "False");
    EXPECT_EQ(ReadIniValue(kept, "Version Window", "Left", ""), "5");
    EXPECT_EQ(ReadIniValue(kept, "Filenames", "Code", ""), dir.root() + "/talvorag.bin");
}

// A link to a settings file not made yet makes that file at shut-down and stays a link; links that
// loop are told at start-up as a file that cannot be read, and are neither replaced nor told again
// at shut-down.
TEST_F(ShellTest, ALinkToNoFileYetMakesItAndALinkThatLoopsIsLeftAsItIs) {
    const std::string kept = dir.path("kept.ini");
    ASSERT_EQ(::symlink(kept.c_str(), ini().c_str()), 0);
    start();
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
    ASSERT_TRUE(main->close());
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
    main.reset();
    struct stat st {};
    ASSERT_EQ(::lstat(ini().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadIniValue(kept, "Filenames", "Code", ""), dir.root() + "/talvorag.bin");

    ::unlink(ini().c_str());
    ASSERT_EQ(::symlink("loop.ini", ini().c_str()), 0);
    ASSERT_EQ(::symlink(ini().c_str(), dir.path("loop.ini").c_str()), 0);
    ini::ClearProfileCache();
    start();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              "The settings file " + ini() +
                  " could not be read.\r\nToo many levels of symbolic links.\r\nThe "
                  "program runs with its default settings and leaves the file as it is.");
    boxes.clear();
    ASSERT_TRUE(main->close());
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
    main.reset();
    ASSERT_EQ(::lstat(ini().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::lstat(dir.path("loop.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// On a shared machine the program's folder takes no writes and the settings live in the user's own
// folder: a first run there starts from the files an installer put beside the program, and a file
// the user's folder already holds is never replaced.
TEST_F(ShellTest, AFirstRunInTheUsersFolderStartsFromTheFilesBesideTheProgram) {
    ScratchDir installed;
    const std::string settings = "[Serial Devices]\r\nCOM5=/dev/ttyInstalled\r\n";
    writeFile(installed.path("talvoragx.ini"), settings);
    ASSERT_TRUE(SaveRadioSpecs(installed.path("radspecs.cfg"), defaultRadioSpecs));
    const std::string specs = readFile(installed.path("radspecs.cfg"));
    writeFile(installed.path("tune.ini"), "[Levels]\r\nInstalled=1\r\n");
    writeFile(dir.path("tune.ini"), "[Levels]\r\nOwn=1\r\n");
    platform::SetExecutableFolderForTests(installed.root());
    start();
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
    EXPECT_EQ(platform::DeviceForComPort(5, ini()), "/dev/ttyInstalled");
    EXPECT_EQ(readFile(dir.path("radspecs.cfg")), specs);
    EXPECT_EQ(readFile(dir.path("tune.ini")), "[Levels]\r\nOwn=1\r\n");
    ASSERT_TRUE(main->close());
    EXPECT_EQ(readFile(installed.path("talvoragx.ini")), settings);
    EXPECT_EQ(ReadIniValue(ini(), "Serial Devices", "COM5", ""), "/dev/ttyInstalled");
}

// In production mode the settings file has no folder and lies in the current one; a test run from a
// checkout's root still keeps it in the test's own scratch folder.
TEST_F(ShellTest, ProductionModeSettingsStayInTheScratchFolder) {
    start();
    productionFlag = true;
    ASSERT_EQ(GetIniFileName(), "talvoragx.ini");
    ASSERT_TRUE(main->close());
    EXPECT_EQ(ReadIniValue(ini(), "Filenames", "Boot", ""), dir.root() + "/talvoraboot.bin");
}

TEST_F(ShellTest, MainWindowSettingsRoundTrip) {
    start();
    main->setGeometry(60, 40, 660, 520);
    main->action("menuUtilsToolBar")->trigger();
    ASSERT_TRUE(main->close());
    const std::string first = readFile(ini());
    main.reset();
    start();
    EXPECT_EQ(main->geometry(), QRect(60, 40, 660, 520));
    EXPECT_FALSE(main->action("menuUtilsToolBar")->isChecked());
    ASSERT_TRUE(main->close());
    EXPECT_EQ(readFile(ini()), first);
}

// A stored placement is applied only as far as it fits the screen there is now.
TEST_F(ShellTest, StoredPlacementIsKeptOnTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize least(twipsToPixels(kMinTrackWidthTwips, 15), twipsToPixels(kMinTrackHeightTwips, 15));
    ASSERT_GE(screen.width(), 660);
    ASSERT_GE(screen.height(), 520);
    struct Case {
        QRect stored;  // pixels; the file holds 15 twips a pixel
        QRect expected;
    };
    const Case cases[] = {
        {{-30584, 30583, 32767, 32767}, screen},
        {{screen.right() - 100, 20, 660, 520}, {screen.right() + 1 - 660, 20, 660, 520}},
        {{-200, -300, 660, 520}, {screen.left(), screen.top(), 660, 520}},
        {{30, 20, 1, 1}, {30, 20, least.width(), least.height()}},
        {{30, 20, 660, 520}, {30, 20, 660, 520}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.stored));
        writeFile(ini(), "[Main Window]\r\nLeft=" + std::to_string(c.stored.x() * 15) +
                             "\r\nTop=" + std::to_string(c.stored.y() * 15) +
                             "\r\nWidth=" + std::to_string(c.stored.width() * 15) +
                             "\r\nHeight=" + std::to_string(c.stored.height() * 15) + "\r\n");
        start();
        EXPECT_EQ(main->geometry(), c.expected);
        main.reset();
    }
}

// Left and Top place the window's frame: a window stored at the screen's corner keeps its title bar on
// the screen, and is stored there again.
TEST_F(ShellTest, StoredPlacementPlacesTheFrame) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    writeFile(ini(), "[Main Window]\r\nLeft=" + std::to_string(screen.left() * 15) + "\r\nTop=" +
                         std::to_string(screen.top() * 15) + "\r\nWidth=9900\r\nHeight=7800\r\n");
    start();
    main->show();
    QCoreApplication::processEvents();
    ASSERT_NE(main->geometry().topLeft(), main->frameGeometry().topLeft()) << "the window has no frame here";
    EXPECT_EQ(main->frameGeometry().topLeft(), screen.topLeft());
    EXPECT_EQ(main->size(), QSize(660, 520));
    ASSERT_TRUE(main->close());
    EXPECT_EQ(ReadIniValue(ini(), "Main Window", "Left", ""), std::to_string(screen.left() * 15));
    EXPECT_EQ(ReadIniValue(ini(), "Main Window", "Top", ""), std::to_string(screen.top() * 15));
    EXPECT_EQ(ReadIniValue(ini(), "Main Window", "Width", ""), "9900");
}

// The placement fits the window inside to the screen before anyone knows the title bar and borders
// round it (at 1024 x 768 the design's size without a stored place ran past the bottom): once they
// are there, the frame is fitted too.
TEST_F(ShellTest, TheFrameOfAWindowAsLargeAsTheScreenFitsTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    writeFile(ini(), "[Main Window]\r\nLeft=" + std::to_string(screen.left() * 15) +
                         "\r\nTop=" + std::to_string(screen.top() * 15) +
                         "\r\nWidth=" + std::to_string(screen.width() * 15) +
                         "\r\nHeight=" + std::to_string(screen.height() * 15) + "\r\n");
    start();
    main->show();
    ASSERT_TRUE(runEventsUntil([&] { return main->frameGeometry() != main->geometry(); }, 2000))
        << "the window has no frame here";
    QCoreApplication::processEvents();
    const QRect frame = main->frameGeometry();
    EXPECT_EQ(frame, screen);
}

TEST_F(ShellTest, OpenDataFileAsksFirstAndStoresTheNameAtExit) {
    const std::string data = dir.path("unit.dat");
    SaveDataFile(data, ParmsWithComment("unit"));
    start();
    main->dataChanged = true;
    boxes.queueAnswer(MsgResult::Cancel);
    main->RunCommand("menuFileOpen");
    EXPECT_TRUE(dialogs.shown().empty());
    boxes.queueAnswer(MsgResult::No);
    dialogs.queueAnswer(data);
    main->RunCommand("menuFileOpen");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].title, "Open User Data File");
    EXPECT_EQ(dialogs.shown()[0].initialPath, dir.root() + "/default.dat");
    EXPECT_EQ(workingParms.VersionInfo.comment, "unit");
    EXPECT_EQ(dataFileName, data);
    EXPECT_EQ(main->statusPanel(3), FilenamesText(data, testFileName, false));
    EXPECT_FALSE(main->dataChanged);
    ASSERT_TRUE(main->close());
    EXPECT_EQ(ReadIniValue(ini(), "Filenames", "Data", ""), data);
}

// A file name with letters outside ASCII shows in the status bar as the user wrote it.
TEST_F(ShellTest, TheStatusBarShowsAFileNameAsWritten) {
    const std::string data = dir.path("Łódź Süd €.dat");
    ASSERT_TRUE(SaveDataFile(data, ParmsWithComment("unit")));
    start();
    dialogs.queueAnswer(data);
    main->RunCommand("menuFileOpen");
    ASSERT_EQ(dataFileName, data);
    EXPECT_EQ(main->statusPanel(3), data);
    bool shown = false;
    for (const QLabel* panel : main->statusBar()->findChildren<QLabel*>())
        shown = shown || panel->text() == QString::fromUtf8(data);
    EXPECT_TRUE(shown);
}

TEST_F(ShellTest, SaveWritesNothingWhenTheEditorRefuses) {
    fakeWindow(WindowId::formRadioParms);
    start();
    const std::string target = dir.path("out.dat");
    fake(WindowId::formRadioParms)->isLoaded = true;
    fake(WindowId::formRadioParms)->commitResult = false;
    main->dataChanged = true;
    dialogs.queueAnswer(target);
    EXPECT_FALSE(main->SaveFileAs());
    EXPECT_TRUE(readFile(target).empty());
    EXPECT_EQ(dataFileName, dir.root() + "/default.dat");
    EXPECT_TRUE(main->dataChanged);
    fake(WindowId::formRadioParms)->commitResult = true;
    dialogs.queueAnswer(dir.path("out"));  // the default extension is added
    EXPECT_TRUE(main->SaveFileAs());
    EXPECT_EQ(dataFileName, target);
    EXPECT_FALSE(readFile(target).empty());
    EXPECT_FALSE(main->dataChanged);
}

TEST_F(ShellTest, FailedWriteIsToldAndKeepsNameAndMark) {
    start();
    main->dataChanged = true;
    dialogs.queueAnswer(dir.path("no/such/folder/x.dat"));
    EXPECT_FALSE(main->SaveFileAs());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find("could not be written"), std::string::npos);
    EXPECT_EQ(dataFileName, dir.root() + "/default.dat");
    EXPECT_TRUE(main->dataChanged);
}

TEST_F(ShellTest, RefusedTransferChangesNothing) {
    fakeWindow(WindowId::formParmsRdWr);
    start();
    EXPECT_TRUE(main->action("menuEditReadParms")->isEnabled());
    main->RunCommand("menuEditProgram");
    FakeToolWindow* w = fake(WindowId::formParmsRdWr);
    EXPECT_EQ(w->mode, ParmsRdWrMode::Program);
    EXPECT_TRUE(w->lastOptions.autoReset);
    EXPECT_TRUE(w->lastOptions.check4ParmChanges);
    currentParms = ParmsWithComment("modem");
    workingParms.VersionInfo.comment = "document";
    main->RunCommand("menuEditReadParms");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Must close Parms Read/Write before performing this operation.");
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Critical);
    EXPECT_EQ(currentParms.VersionInfo.comment, "modem");
    EXPECT_FALSE(main->dataChanged);
    EXPECT_EQ(log.back(), "focus formParmsRdWr");
    main->RunCommand("menuEditProgram");  // same mode: to the front, no message
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(w->shows, 1);
    w->isLoaded = false;
    main->RunCommand("Read");
    EXPECT_EQ(w->mode, ParmsRdWrMode::Read);
    EXPECT_TRUE(w->lastOptions.autoStart);
    EXPECT_EQ(currentParms.VersionInfo.comment, "document");
    EXPECT_TRUE(main->dataChanged);
}

TEST_F(ShellTest, AFolderCommandReplacesTheShellsAndDrivesTheMainWindow) {
    fakeWindow(WindowId::formPortSettings);
    ShellHost* host = nullptr;
    SetMenuCommandForTests("menuEngUtils", [&host](ShellHost& shell) {
        host = &shell;
        shell.setUserDataChanged(true);
        shell.showOrFocus(WindowId::formPortSettings);
    });
    struct Restore {
        ~Restore() { SetMenuCommandForTests("menuEngUtils", {}); }
    } restore;
    start();
    main->RunCommand("menuEngUtils");
    EXPECT_EQ(host, static_cast<ShellHost*>(main.get()));
    EXPECT_TRUE(main->dataChanged);
    EXPECT_EQ(fake(WindowId::formPortSettings)->shows, 1);
}

TEST_F(ShellTest, BusyFlashWindowComesToTheFrontInsteadOfClosing) {
    fakeWindow(WindowId::formProgFlash);
    start();
    writeFile(firmwareFileName, "image");
    main->RunCommand("menuProgramFirmware");
    FakeToolWindow* w = fake(WindowId::formProgFlash);
    ASSERT_EQ(w->shows, 1);
    EXPECT_TRUE(w->lastOptions.flash.progAppCode);
    EXPECT_TRUE(w->lastOptions.flash.checkExtTurnOn);
    w->isBusy = true;
    log.clear();
    main->RunCommand("menuProgramReadBootCodeVer");
    main->RunCommand("menuProgramUpgradeBootcode");
    EXPECT_EQ(log, (std::vector<std::string>{"focus formProgFlash", "focus formProgFlash"}));
    EXPECT_TRUE(boxes.shown().empty());
    w->isBusy = false;
    main->RunCommand("menuProgramReadBootCodeVer");
    EXPECT_EQ(log[2], "unload formProgFlash");
    EXPECT_EQ(w->shows, 2);
    FlashJob readOnly;
    readOnly.readBootCodeVerOnly = true;
    EXPECT_EQ(w->lastOptions.flash, readOnly);
}

TEST_F(ShellTest, MissingImagesLeadToTheirDialogs) {
    fakeWindow(WindowId::formProgFlash);
    start();
    main->RunCommand("menuProgramFirmware");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].title, "Select Firmware File");
    EXPECT_EQ(dialogs.shown()[0].initialPath, dir.root() + "/talvorag.bin");
    EXPECT_EQ(fake(WindowId::formProgFlash)->shows, 0);
    boxes.queueAnswer(MsgResult::Ok);
    main->RunCommand("menuProgramUpgradeBootcode");
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].defaultButton, 2);
    EXPECT_EQ(boxes.shown()[0].helpContext, 120);
    EXPECT_EQ(boxes.shown()[1].text, "The Talvora Boot Code File, " + bootFileName +
                                         "\r\ncan NOT be found!\r\nPut talvoraboot.bin in " + dir.root() +
                                         ", where the program looks for it.");
    EXPECT_EQ(dialogs.shown().size(), 1u);
    const std::string chosen = dir.path("new.bin");
    writeFile(chosen, "x");
    dialogs.queueAnswer(chosen);
    main->RunCommand("menuProgramSelectFirmware");
    EXPECT_EQ(firmwareFileName, chosen);
}

TEST_F(ShellTest, UpgradeBootCodeFindsTheBootFileWhateverItsLetterCaseAndNamesIt) {
    fakeWindow(WindowId::formProgFlash);
    start();
    writeFile(firmwareFileName, "image");
    const auto named = [](const std::string& text, const std::string& file) {
        return text.find("Boot Code File (" + file + ").\r\nThe " + file +
                         " is included with the Installation") != std::string::npos;
    };

    // Nowhere to be found: both messages name the file looked for.
    boxes.queueAnswer(MsgResult::Ok);
    main->RunCommand("menuProgramUpgradeBootcode");
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_TRUE(named(boxes.shown()[0].text, "talvoraboot.bin")) << boxes.shown()[0].text;
    EXPECT_EQ(boxes.shown()[1].text, "The Talvora Boot Code File, " + dir.path("talvoraboot.bin") +
                                         "\r\ncan NOT be found!\r\nPut talvoraboot.bin in " + dir.root() +
                                         ", where the program looks for it.");
    EXPECT_EQ(fake(WindowId::formProgFlash)->shows, 0);

    // Installed under another letter case: found, named, and flashed from.
    writeFile(dir.path("TalvoraBoot.bin"), "boot");
    boxes.clear();
    boxes.queueAnswer(MsgResult::Ok);
    main->RunCommand("menuProgramUpgradeBootcode");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(named(boxes.shown()[0].text, "TalvoraBoot.bin")) << boxes.shown()[0].text;
    EXPECT_EQ(bootFileName, dir.path("TalvoraBoot.bin"));
    FakeToolWindow* w = fake(WindowId::formProgFlash);
    ASSERT_EQ(w->shows, 1);
    EXPECT_TRUE(w->lastOptions.flash.upgradeBootCode);
}

TEST_F(ShellTest, StatusBarAndIdentity) {
    start();
    main->IncrementTestNumber(true);
    main->IncrementTestNumber(true);
    main->IncrementTestNumber(true);
    EXPECT_EQ(main->statusPanel(1), "3");
    main->IncrementTestNumber(false);
    EXPECT_EQ(main->statusPanel(1), "");
    VersionInfo v;
    v.modemType = "Talvora-GX";
    v.firmwareMajorVersion = 2;
    v.firmwareMinorVersion = 4;
    v.serialNumber = 26;
    main->ShowRadioIdentity(v, TableParms{}, true);
    EXPECT_EQ(main->identityText("labelVersion"), "Talvora-GX : 2.04 ");
    EXPECT_EQ(main->identityText("labelSerNum"), "AJ - 26");
    EXPECT_EQ(main->identityText("labelTableInfo"), "");
}

TEST_F(ShellTest, HelpContentsUsesTheActiveWindowsContext) {
    writeFile(dir.path("TalvoraGX.html"), "<html></html>");
    start();
    main->RunCommand("menuHelpContents");
    auto* child = new QWidget;
    child->setProperty("HelpContextID", 830);
    main->mdiArea()->addSubWindow(child)->show();
    main->mdiArea()->setActiveSubWindow(main->mdiArea()->subWindowList().first());
    main->RunCommand("menuHelpContents");
    ASSERT_EQ(helpUrls.size(), 2u);
    EXPECT_EQ(helpUrls[0].find('#'), std::string::npos);
    EXPECT_NE(helpUrls[1].find("#context-830"), std::string::npos);
}

TEST_F(ShellTest, AtsJobSavesWhatWasReadThenCloses) {
    fakeWindow(WindowId::formParmsGetCurrent);
    start();
    // A started program cannot set the engineering flag, so the job is set up as the switch would.
    main->atsRun = true;
    main->atsFileName = dir.path("job.dat");
    main->show();
    currentParms = ParmsWithComment("read from modem");
    bool found = true, mismatch = false;
    main->UpdateParms(found, mismatch);
    EXPECT_TRUE(runEventsUntil([&] { return main->unloaded(); }, 2000));
    RadioParms saved;
    ASSERT_TRUE(LoadDataFile(saved, dir.path("job.dat")));
    EXPECT_EQ(saved.VersionInfo.comment, "read from modem");
    EXPECT_EQ(main->exitStatus(), 0);
}

// Nobody watches the job: a data file it could not write is said on standard error and in the
// exit status, not lost without a trace.
TEST_F(ShellTest, AtsJobThatCannotSaveSaysSoAndEndsWithAFailure) {
    fakeWindow(WindowId::formParmsGetCurrent);
    start();
    main->atsRun = true;
    main->atsFileName = dir.path("no such folder/job.dat");
    main->show();
    currentParms = ParmsWithComment("read from modem");
    bool found = true, mismatch = false;
    ::testing::internal::CaptureStderr();
    main->UpdateParms(found, mismatch);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(runEventsUntil([&] { return main->unloaded(); }, 2000));
    EXPECT_NE(said.find("could not be saved in " + main->atsFileName), std::string::npos) << said;
    EXPECT_NE(main->exitStatus(), 0);
}

TEST(DbmWindow, FieldsFollowEachOtherAndTheLastValueComesBack) {
    formDbmConv::ResetRunStateForTests();
    auto* w = new formDbmConv;
    w->textDbm->setNumVal(33);
    EXPECT_EQ(w->textWatts->Text(), "2.00");
    w->textWatts->setNumVal(0.5);
    EXPECT_EQ(w->textDbm->Text(), "27.0");
    w->textDbm->setNumVal(10);
    EXPECT_EQ(w->textWatts->Text(), "0.01");
    EXPECT_EQ(w->textDbm->Text(), "10.0");  // the watts did not convert back
    w->textDbm->setNumVal(37);
    EXPECT_TRUE(formDbmConv::loaded);
    w->close();
    EXPECT_FALSE(formDbmConv::loaded);
    auto* again = new formDbmConv;
    EXPECT_EQ(again->textDbm->Text(), "37.0");
    EXPECT_EQ(again->textWatts->Text(), "5.01");
    again->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    formDbmConv::ResetRunStateForTests();
}

}  // namespace
}  // namespace tgx::test

namespace tgx::test {
namespace {

TEST_F(ShellTest, SwapComPortsExchangesThePortsAndRefreshesTheWindows) {
    fakeWindow(WindowId::formPortSettings);
    writeFile(ini(),
              "[Primary Port Settings]\r\nComm Port=3\r\n[Secondary Port Settings]\r\nComm Port=4\r\n");
    start();
    ASSERT_TRUE(main->action("menuUtilsSwapPorts")->isEnabled());
    main->RunCommand("menuUtilsPort");
    main->RunCommand("menuUtilsSwapPorts");
    EXPECT_EQ(main->statusPanel(2), "Com4 / Com3");
    EXPECT_NE(std::find(log.begin(), log.end(), "refresh formPortSettings"), log.end());
    main->RunCommand("menuUtilsSwapPorts");
    EXPECT_EQ(main->statusPanel(2), "Com3 / Com4");
}

}  // namespace
}  // namespace tgx::test

namespace tgx::test {
namespace {

TEST_F(ShellTest, ImportNamesTheDocumentBesideTheExportAndMarksItChanged) {
    const std::string exported = dir.path("unit7.tvr");
    writeFile(exported, "[Default Section]\r\nCOMMENT=North tank\r\n");
    start();
    dialogs.queueAnswer(exported);
    main->RunCommand("menuFileOpenTalvora");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].title, "Open User Talvora Data File");
    EXPECT_EQ(dialogs.shown()[0].initialPath, dir.root() + "/default.tvr");
    EXPECT_EQ(workingParms.VersionInfo.comment, "North tank");
    EXPECT_EQ(dataFileName, dir.path("unit7.dat"));
    EXPECT_TRUE(main->dataChanged);

    // Over unsaved changes it asks first; Cancel leaves everything as it was.
    boxes.queueAnswer(MsgResult::Cancel);
    main->RunCommand("menuFileOpenTalvora");
    EXPECT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dataFileName, dir.path("unit7.dat"));
}

}  // namespace
}  // namespace tgx::test
