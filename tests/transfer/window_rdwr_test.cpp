// The Parms Read/Write window opened through the main window's commands, with the simulated modem on
// the primary port's fake control: auto-start and its gate, the response timer's gate, Cancel, the
// callbacks at unload, the identity labels and the Program mode's fields.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <filesystem>

#include "controls/numfield/spinval.h"
#include "deck/radiotables.h"
#include "shell/shell_fixture.h"
#include "simmodem.h"
#include "transfer/formlistrequest.h"
#include "transfer/formmemread.h"
#include "transfer/formparmsgetcurrent.h"
#include "transfer/formparmsrdwr.h"
#include "transfer_fixture.h"
#include "windowbase/editops.h"
#include "windowbase/fielddrag.h"
#include "windowclock.h"

namespace tgx::test {

namespace {

struct CallbackLog : ParmsReceiver, ProgCompleteReceiver {
    std::vector<std::string>& log;
    std::string name;
    CallbackLog(std::vector<std::string>& l, std::string n) : log(l), name(std::move(n)) {}
    void UpdateParms(bool& found, bool& mismatch) override {
        log.push_back(name + " parms " + std::to_string(found) + std::to_string(mismatch));
    }
    void ProgrammingComplete(bool& done) override { log.push_back(name + " prog " + std::to_string(done)); }
};

// A window of the client area that registers for the callbacks and can be brought to the front.
struct ReceiverWindow : QWidget, ParmsReceiver, ProgCompleteReceiver, LoadedWindow {
    std::vector<std::string>& log;
    std::string name;
    QMdiArea* area;
    QMdiSubWindow* sub;
    bool isLoaded = true;
    ReceiverWindow(std::vector<std::string>& l, std::string n, QMdiArea* a)
        : log(l), name(std::move(n)), area(a) {
        sub = area->addSubWindow(this);
        sub->show();
    }
    void UpdateParms(bool& found, bool&) override { log.push_back(name + " parms " + std::to_string(found)); }
    void ProgrammingComplete(bool& done) override { log.push_back(name + " prog " + std::to_string(done)); }
    bool loaded() const override { return isLoaded; }
    void activate() override { area->setActiveSubWindow(sub); }
};

// A window that reads the modem's current parameters when it first comes to the front, as the
// identity and test windows do from their activation.
struct FetchingWindow : QWidget, ParmsReceiver, LoadedWindow {
    std::vector<std::string>& log;
    QMdiArea* area;
    QMdiSubWindow* sub;
    bool isLoaded = true;
    bool fetched = false;
    FetchingWindow(std::vector<std::string>& l, ShellHost& shell, QMdiArea* a) : log(l), area(a) {
        sub = area->addSubWindow(this);
        QObject::connect(sub, &QMdiSubWindow::windowStateChanged, this,
                         [this, &shell](Qt::WindowStates, Qt::WindowStates now) {
                             if (!(now & Qt::WindowActive) || fetched) return;
                             fetched = true;
                             FetchCurrentSettings(shell, this);
                         });
        sub->show();
        area->setActiveSubWindow(sub);
    }
    void UpdateParms(bool& found, bool&) override { log.push_back("opener parms " + std::to_string(found)); }
    bool loaded() const override { return isLoaded; }
    void activate() override { area->setActiveSubWindow(sub); }
};

}  // namespace

class RdWrWindowTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        InitRadioTables();
        start();
        main->show();
        modem.loadRecord(ModemRecord());
        modem.attach(*serialPrimary);
        workingParms = currentParms = ModemRecord();
        workingParms.VersionInfo.comment = currentParms.VersionInfo.comment = "document";
        dataFileName = dir.path("site.dat");
    }
    void TearDown() override {
        modemHolder.reset();  // it lets go of the main window's port control
        main.reset();
        ReleaseCommPorts();
        workingParms = currentParms = RadioParms{};
        engineeringFlag = false;
        ShellTest::TearDown();
    }
    formParmsRdWr* window() {
        auto* w = static_cast<ParmsRdWrWindow*>(main->windows().get(WindowId::formParmsRdWr));
        return w ? w->window() : nullptr;
    }
    bool windowOpen() {
        formParmsRdWr* w = window();
        return w && w->loaded();
    }
    // Another child window, made the active one.
    QMdiSubWindow* activateOther() {
        if (!other) {
            other = main->mdiArea()->addSubWindow(new QWidget);
            other->show();
        }
        main->mdiArea()->setActiveSubWindow(other);
        return other;
    }
    void activateTransfer() {
        main->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window()->parentWidget()));
    }
    std::string boxTexts() const {
        std::string all;
        for (const auto& b : boxes.shown()) all += b.text + "|";
        return all;
    }

    std::unique_ptr<SimModem> modemHolder = std::make_unique<SimModem>();
    SimModem& modem = *modemHolder;
    QMdiSubWindow* other = nullptr;
    std::vector<std::string> calls;
    // The test fires the response time-outs: the window's own timer never adds one.
    HeldTimers heldTimer{ResponseTimerOf<formParmsRdWr>};
};

TEST_F(RdWrWindowTest, ToolbarReadStartsAloneAndUnloadReportsInOrder) {
    main->RunCommand("Read");
    ASSERT_TRUE(windowOpen());
    EXPECT_EQ(window()->windowTitle(), "Read Parameters");
    CallbackLog a(calls, "a"), b(calls, "b");
    window()->RegisterForProgComplete(&a);
    window()->RegisterForProgComplete(&a);  // once only
    window()->RegisterForParms(&b);
    window()->RegisterForParms(&a);
    EXPECT_FALSE(window()->DeRegisterForParms(nullptr));

    ASSERT_TRUE(runEventsUntil([&] { return !windowOpen(); }, 5000));
    EXPECT_EQ(modem.commands.front(), "");  // the banner request went out without OK
    EXPECT_EQ(calls, (std::vector<std::string>{"a prog 0", "b parms 10", "a parms 10"}));
    EXPECT_EQ(boxTexts(), "");  // autoStart: no "Complete" box
    EXPECT_EQ(workingParms.VersionInfo.comment, "Pump 4");
    EXPECT_EQ(workingParms, currentParms);
    EXPECT_EQ(dataFileName, dir.path("upload.dat"));
    EXPECT_FALSE(std::filesystem::exists(dataFileName));  // named, not written
    EXPECT_NE(main->statusPanel(3).find("upload.dat"), std::string::npos) << main->statusPanel(3);
    EXPECT_EQ(main->identityText("labelVersion").rfind("Talvora-GX", 0), 0u);
    EXPECT_FALSE(main->identityText("labelSerNum").empty());
    EXPECT_FALSE(main->identityText("labelShortID").empty());
}

TEST_F(RdWrWindowTest, MenuReadWaitsForOk) {
    main->RunCommand("menuEditReadParms");
    ASSERT_TRUE(windowOpen());
    // Nothing starts the read by itself.
    EXPECT_FALSE(window()->timerAutoStart->isActive());
    EXPECT_FALSE(window()->logic.running());
    EXPECT_TRUE(modem.commands.empty());
    window()->buttonOk->click();
    ASSERT_TRUE(runEventsUntil([&] { return !windowOpen(); }, 5000));
    EXPECT_EQ(boxTexts(), "");  // the menu's autoReset keeps the "Complete" box away
    EXPECT_EQ(workingParms.VersionInfo.comment, "Pump 4");
}

// A window that holds nothing waits for the front: its automatic start waits while another child is
// active. Its read, once started, holds the line and counts its time-outs wherever the window
// stands: behind another window it resends as in front.
TEST_F(RdWrWindowTest, TheStartWaitsForTheFrontAndTheReadGoesOnBehind) {
    main->RunCommand("Read");
    ASSERT_TRUE(windowOpen());
    activateOther();
    ASSERT_TRUE(window()->timerAutoStart->isActive());
    window()->timerAutoStart_Timer();
    EXPECT_TRUE(modem.commands.empty());
    EXPECT_TRUE(window()->timerAutoStart->isActive()) << "the start waits for the window's turn";

    modem.fault = SimModem::Fault::Silent;
    activateTransfer();
    ASSERT_TRUE(runEventsUntil([&] { return !modem.commands.empty(); }));
    ASSERT_EQ(window()->logic.state(), TransferState::Banner);
    EXPECT_TRUE(window()->timerResponse->isActive());

    activateOther();
    window()->timerResponse_Timer();
    EXPECT_EQ(modem.commands.size(), 2u) << "the read resent behind the other window";
    EXPECT_EQ(main->statusPanel(1), "1");
    EXPECT_EQ(boxTexts(), "");
}

TEST_F(RdWrWindowTest, CancelPutsBackTheRateTheSearchLeft) {
    portPrimary().SetDmpBaudRate(9600);
    modem.fault = SimModem::Fault::Silent;
    main->RunCommand("menuEditReadParms");
    ASSERT_TRUE(windowOpen());
    const int32_t loadedRate = portPrimary().dmpBaudRate;
    window()->buttonOk->click();
    for (int i = 0; i < 4; ++i) window()->timerResponse_Timer();
    ASSERT_NE(portPrimary().dmpBaudRate, loadedRate);
    EXPECT_EQ(serialPrimary->settings().baud, portPrimary().dmpBaudRate);

    CallbackLog a(calls, "a");
    window()->RegisterForParms(&a);
    window()->buttonCancel->click();
    EXPECT_FALSE(windowOpen());
    EXPECT_EQ(portPrimary().dmpBaudRate, loadedRate);
    EXPECT_EQ(serialPrimary->settings().baud, loadedRate);
    EXPECT_EQ(calls, (std::vector<std::string>{"a parms 00"}));
    EXPECT_EQ(boxTexts(), "");
}

// The close box: under a write the run goes on through its saves and reset, and the window closes
// once it has ended; once the reset is under way, after the last save, nothing is half-written and
// the window closes at once.
TEST_F(RdWrWindowTest, TheCloseBoxWaitsForTheWritesButNotForTheReset) {
    const auto closeBox = [this] { qobject_cast<QMdiSubWindow*>(window()->parentWidget())->close(); };
    {
        SCOPED_TRACE("under a write");
        modem.holdWhen = [](const std::string& command) { return command.starts_with("COMMENT:"); };
        main->RunCommand("menuEditProgram");
        ASSERT_TRUE(windowOpen());
        window()->buttonOk->click();
        ASSERT_TRUE(runEventsUntil([&] { return !modem.heldBytes().empty(); }, 5000));
        closeBox();
        EXPECT_TRUE(windowOpen()) << "a write dropped halfway";
        modem.holdWhen = nullptr;
        modem.releaseHeld();
        ASSERT_TRUE(runEventsUntil([&] { return !windowOpen(); }, 5000));
        EXPECT_EQ(modem.resets, 1);
        EXPECT_EQ(boxTexts(), "");
    }
    {
        SCOPED_TRACE("in the wait for the modem's restart");
        modem.resets = 0;
        modem.answerReset = false;  // acknowledged, the restart never comes
        main->RunCommand("menuEditTalvoraReset");
        ASSERT_TRUE(windowOpen());
        window()->buttonOk->click();
        ASSERT_TRUE(
            runEventsUntil([&] { return window()->logic.state() == TransferState::RestartWait; }, 5000));
        closeBox();
        EXPECT_FALSE(windowOpen());
        EXPECT_EQ(modem.resets, 1);
        EXPECT_EQ(boxTexts(), "");
    }
}

TEST_F(RdWrWindowTest, PulledCableShowsTheDsrMessageAndStaysIdle) {
    serialPrimary->dsrLine = false;
    portPrimary().timerCtrl_Timer();
    main->RunCommand("Read");
    runEventsUntil([&] { return !boxes.shown().empty(); }, 1000);
    EXPECT_EQ(boxTexts(), "Make sure Modem is Connected to Serial Cable and Power is Applied!|");
    EXPECT_TRUE(windowOpen());
    EXPECT_EQ(window()->logic.state(), TransferState::Idle);
    EXPECT_TRUE(modem.commands.empty());
}

// A window opened while the line would not open (its device not plugged in yet) tells that once, in
// the port's box, and stays. Its OK tries the line again, telling the same box while the device stays
// away; once it is there, the modem's answer reaches the window.
TEST_F(RdWrWindowTest, AWindowOpenedWhileTheLineWouldNotOpenHearsTheModemOnceItIsThere) {
    struct Case {
        const char* command;
        bool engineering;  // an item of the Engineer menu
        std::function<ToolWindow*()> entry;
        std::function<QPushButton*()> ok;  // readies the window for its press, and gives the button
        std::function<bool()> answered;
    };
    auto listEntry = [this] { return main->windows().get(WindowId::formListRequest); };
    auto listWindow = [&] { return static_cast<ListRequestWindow*>(listEntry())->window(); };
    auto memoryEntry = [this] { return main->windows().get(WindowId::formMemRead); };
    auto memoryWindow = [&] { return static_cast<MemReadWindow*>(memoryEntry())->window(); };
    modem.memoryBytes = {{0x1A2B, 0xC3}};
    const Case cases[] = {
        {"menuEditReadParms", false, [&] { return main->windows().get(WindowId::formParmsRdWr); },
         [&] { return window()->buttonOk; },
         [&] { return !windowOpen() && workingParms.VersionInfo.comment == "Pump 4"; }},
        {"menuEditListInfo", false, listEntry, [&] { return listWindow()->buttonOk; },
         [&] { return listWindow()->labelRead->text().startsWith("Short ID = "); }},
        // Its own Read press joins the port's lists: no request sequence of the window does it.
        {"menuEngReadMem", true, memoryEntry,
         [&] {
             memoryWindow()->textAddress->setText("1A2B");
             return memoryWindow()->buttonRead;
         },
         [&] {
             return memoryWindow()->textValue->Text() == "C3" &&
                    modem.commands == std::vector<std::string>{"MEM 1A2B"};
         }},
    };
    const std::string refused = "Could Not Open Com Port 1\r\nPort not available|";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        engineeringFlag = c.engineering;
        workingParms.VersionInfo.comment = "document";
        portPrimary().CloseCommPort();
        serialPrimary->failOpen = true;
        boxes.clear();
        main->RunCommand(c.command);
        ASSERT_TRUE(c.entry() && c.entry()->loaded());
        EXPECT_EQ(boxTexts(), refused);
        // The user's presses come after the opening's events, and after each other's.
        for (const bool back : {false, true}) {
            boxes.clear();
            serialPrimary->failOpen = !back;
            QCoreApplication::processEvents();
            c.ok()->click();
            if (!back) {
                EXPECT_EQ(boxTexts(), refused);
                EXPECT_TRUE(modem.commands.empty());
                ASSERT_TRUE(c.entry()->loaded());
            }
        }
        EXPECT_TRUE(runEventsUntil(c.answered)) << boxTexts();
        EXPECT_EQ(boxTexts(), "");
        if (c.entry()->loaded()) c.entry()->unload();
        modem.commands.clear();
    }
}

// The Program mode programs with the window's fields and stays open with the next Short ID.
TEST_F(RdWrWindowTest, ProgramModeUsesItsFieldsAndAdvancesTheShortId) {
    workingParms.Device0Parms.originAddress = 7;
    workingParms.Device0Parms.masterMode = true;
    main->RunCommand("menuEditProgram");
    ASSERT_TRUE(windowOpen());
    formParmsRdWr* w = window();
    ASSERT_TRUE(w->textShortID->isVisibleTo(w));
    EXPECT_EQ(w->textShortID->Text(), "7");
    EXPECT_EQ(w->textShortID->NumMax(), 1023);
    EXPECT_EQ(w->textComment->text(), "document");
    EXPECT_TRUE(w->optionMaster->isChecked());
    w->textShortID->setText("42");
    w->textComment->setText("Tank 9");
    w->optionRemote->setChecked(true);

    const SimModem::Memory before = modem.saved;
    w->buttonOk->click();
    ASSERT_TRUE(runEventsUntil([&] { return modem.resets == 1 && !w->logic.running(); }, 5000));
    EXPECT_TRUE(windowOpen());
    EXPECT_EQ(boxTexts(), "");
    EXPECT_EQ(modem.saved.comment, "Tank 9");
    bool idWritten = false;
    for (const auto& [reg, value] : modem.saved.registers[0])
        idWritten |= value == 42 && before.registers[0].at(reg) != 42;
    EXPECT_TRUE(idWritten);
    EXPECT_EQ(w->textShortID->Text(), "43");
    EXPECT_EQ(w->panelPercent->value(), 0);
    EXPECT_EQ(w->labelRdWr->text(), "Connect Serial Cable to Setup Port and Supply Power");
    EXPECT_EQ(w->logic.parmMode, ParmsRdWrMode::Program);

    // The advance past the top shows the IDs that programming then refuses.
    for (int id : {0, 255}) {
        w->setShortIdField(id);
        EXPECT_EQ(w->shortIdField(), id);
        EXPECT_EQ(w->textShortID->Text(), QString::number(id));
    }
}

// The Program mode's comment field reads and writes the comment in the code page of the parameter editor.
TEST_F(RdWrWindowTest, ProgramModeCommentIsInTheEditorsCodePage) {
    workingParms.VersionInfo.comment = "\x80 Tank \x93";
    main->RunCommand("menuEditProgram");
    ASSERT_TRUE(windowOpen());
    formParmsRdWr* w = window();
    EXPECT_EQ(w->textComment->text(), QString::fromUtf8("\u20AC Tank \u201C"));
    w->textComment->setText(QString::fromUtf8("Pump \u2013 5\u00E9"));
    w->buttonOk->click();
    ASSERT_TRUE(runEventsUntil([&] { return modem.resets == 1 && !w->logic.running(); }, 5000));
    EXPECT_EQ(boxTexts(), "");
    EXPECT_EQ(modem.saved.comment, "Pump \x96 5\xE9");
}

// A status of two lines, as the read shows at the start of programming, leaves the fields under it
// their room: the Unit Type frame keeps the height its options need.
TEST_F(RdWrWindowTest, ATwoLineStatusLeavesTheFieldsTheirRoom) {
    main->RunCommand("menuEditProgram");
    ASSERT_TRUE(windowOpen());
    formParmsRdWr* w = window();
    w->setStatus("Reading\r\nProgrammable Parameters...");
    QCoreApplication::processEvents();
    EXPECT_GE(w->frameUnitType->height(), w->frameUnitType->minimumSizeHint().height());
    EXPECT_GE(w->optionMaster->height(), w->optionMaster->minimumSizeHint().height());
}

// The Short ID field drags itself on a double-click and takes the text of a numeric field dropped on it.
TEST_F(RdWrWindowTest, ShortIdDragsAndTakesADroppedField) {
    main->RunCommand("menuEditProgram");
    ASSERT_TRUE(windowOpen());
    formParmsRdWr* w = window();
    std::vector<Spinval*> dragged;
    FieldDragCopy::SetDragStarterForTests([&dragged](Spinval* f) { dragged.push_back(f); });
    doubleClick(w->textShortID->textDigits());
    FieldDragCopy::SetDragStarterForTests({});
    EXPECT_EQ(dragged, std::vector<Spinval*>{w->textShortID});

    Spinval other;
    other.setText("77");
    EXPECT_TRUE(FieldDragCopy::dropOnto(w->textShortID, &other));
    EXPECT_EQ(w->textShortID->Text(), "77");
    EXPECT_EQ(w->shortIdField(), 77);
    EXPECT_EQ(w->focusWidget(), w->textShortID->textDigits());
}

// The comment box selects its whole text when it gets the focus, so that typing replaces it.
TEST_F(RdWrWindowTest, CommentSelectsItsTextOnTheFocus) {
    main->RunCommand("menuEditProgram");
    ASSERT_TRUE(windowOpen());
    formParmsRdWr* w = window();
    QApplication::setActiveWindow(main.get());
    w->textComment->setText("North tank");
    w->textShortID->setFocus();
    ASSERT_TRUE(runEventsUntil([&] { return QApplication::focusWidget() == w->textShortID->textDigits(); }));
    w->textComment->setFocus();
    EXPECT_TRUE(runEventsUntil([&] { return w->textComment->selectedText() == "North tank"; }));
}

// The window keeps no position: every load centres it over the main window at its mode's size.
TEST_F(RdWrWindowTest, LoadCentresTheWindowOverTheMainWindow) {
    for (int opening = 0; opening < 2; ++opening) {
        main->RunCommand("menuEditReadParms");
        ASSERT_TRUE(windowOpen());
        auto* sub = qobject_cast<QMdiSubWindow*>(window()->parentWidget());
        const QSize area = sub->parentWidget()->size();
        const Placement centred =
            CenterPosition(0, 0, area.width(), area.height(), sub->frameGeometry().width(),
                           sub->frameGeometry().height(), true);
        ASSERT_GT(centred.left + centred.top, 0) << "the client area is larger than the window";
        EXPECT_EQ(sub->pos(), QPoint(centred.left, centred.top));
        sub->move(0, 0);
        window()->buttonCancel->click();
        ASSERT_FALSE(windowOpen());
    }
}

TEST_F(RdWrWindowTest, ResetModeOpensHelpAtItsOwnContext) {
    writeFile(dir.path("TalvoraGX.html"), "<html></html>");
    main->RunCommand("menuEditReadParms");
    main->RunCommand("menuHelpContents");
    window()->buttonCancel->click();
    main->RunCommand("menuEditTalvoraReset");
    ASSERT_TRUE(windowOpen());
    ASSERT_EQ(window()->windowTitle(), "Apply Talvora Reset");
    main->RunCommand("menuHelpContents");
    ASSERT_EQ(helpUrls.size(), 2u);
    EXPECT_EQ(helpUrls[0].find("#context-231"), std::string::npos);
    EXPECT_NE(helpUrls[1].find("#context-231"), std::string::npos) << helpUrls[1];
}

// After the callbacks the last window of the first list that held one comes to the front, when it
// is loaded.
TEST_F(RdWrWindowTest, UnloadBringsTheLastRegisteredWindowToTheFront) {
    struct Case {
        bool progList;
        bool lastLoaded;
        const char* front;  // the receiver in front afterwards; "" where it is not up to the window
    };
    for (const Case& c : {Case{true, true, "b"}, Case{false, true, "c"}, Case{true, false, ""}}) {
        SCOPED_TRACE(c.front);
        // Each lives in a sub-window of the client area, which deletes it.
        auto* a = new ReceiverWindow(calls, "a", main->mdiArea());
        auto* b = new ReceiverWindow(calls, "b", main->mdiArea());
        auto* cw = new ReceiverWindow(calls, "c", main->mdiArea());
        QCoreApplication::processEvents();  // their activations settle before the transfer window opens
        main->RunCommand("Read");
        ASSERT_TRUE(windowOpen());
        if (c.progList) {
            window()->RegisterForProgComplete(a);
            window()->RegisterForProgComplete(b);
            b->isLoaded = c.lastLoaded;
        }
        window()->RegisterForParms(a);
        window()->RegisterForParms(cw);
        ASSERT_TRUE(runEventsUntil([&] { return !windowOpen(); }, 5000));
        QMdiSubWindow* front = main->mdiArea()->activeSubWindow();
        const std::string inFront = front == b->sub    ? "b"
                                    : front == cw->sub ? "c"
                                    : front == a->sub  ? "a"
                                                       : "";
        if (*c.front)
            EXPECT_EQ(inFront, c.front);
        else
            EXPECT_NE(inFront, "b") << "a window that is not loaded is not brought to the front";
        for (ReceiverWindow* w : {a, b, cw}) delete w->sub;
    }
}

// A window that registered and was destroyed before the transfer window unloads is not called; the
// others still are.
TEST_F(RdWrWindowTest, DestroyedRegistrationIsSkipped) {
    auto* gone = new ReceiverWindow(calls, "gone", main->mdiArea());
    auto* stays = new ReceiverWindow(calls, "stays", main->mdiArea());
    QCoreApplication::processEvents();
    main->RunCommand("Read");
    ASSERT_TRUE(windowOpen());
    window()->RegisterForProgComplete(gone);
    window()->RegisterForParms(gone);
    window()->RegisterForParms(stays);
    delete gone->sub;  // takes the window with it
    activateTransfer();
    ASSERT_TRUE(runEventsUntil([&] { return !windowOpen(); }, 5000));
    EXPECT_EQ(calls, (std::vector<std::string>{"stays parms 1"}));

    // The current-settings window, which its callers register with before it is shown.
    calls.clear();
    gone = new ReceiverWindow(calls, "gone", main->mdiArea());
    QCoreApplication::processEvents();
    ToolWindow* fetch = main->windows().get(WindowId::formParmsGetCurrent);
    ASSERT_NE(fetch, nullptr);
    fetch->RegisterForParms(gone);
    fetch->RegisterForParms(stays);
    WindowOptions options;
    options.currentParmsSet = CurrentParmsSet::Programmable;
    fetch->show(options);
    ASSERT_TRUE(fetch->loaded());
    delete gone->sub;
    fetch->focus();
    ASSERT_TRUE(runEventsUntil([&] { return !fetch->loaded(); }, 5000));
    EXPECT_EQ(calls, (std::vector<std::string>{"stays parms 1"}));
    delete stays->sub;
}

// The current-settings window likewise brings the last window registered with it to the front.
TEST_F(RdWrWindowTest, CurrentSettingsBringsItsLastRegisteredWindowToTheFront) {
    auto* first = new ReceiverWindow(calls, "first", main->mdiArea());
    auto* last = new ReceiverWindow(calls, "last", main->mdiArea());
    QCoreApplication::processEvents();
    ToolWindow* fetch = main->windows().get(WindowId::formParmsGetCurrent);
    fetch->RegisterForParms(first);
    fetch->RegisterForParms(last);
    WindowOptions options;
    options.currentParmsSet = CurrentParmsSet::Programmable;
    fetch->show(options);
    ASSERT_TRUE(runEventsUntil([&] { return !fetch->loaded(); }, 5000));
    EXPECT_EQ(calls, (std::vector<std::string>{"first parms 1", "last parms 1"}));
    EXPECT_EQ(main->mdiArea()->activeSubWindow(), last->sub);
    delete first->sub;
    delete last->sub;
}

// Asked for from the opener's activation, the current-settings window comes to the front once that
// activation is over, reads the modem and hands the opener its parameters.
TEST_F(RdWrWindowTest, FetchAskedForOnActivationReadsTheModem) {
    currentParms = RadioParms{};
    auto* opener = new FetchingWindow(calls, *main, main->mdiArea());
    ASSERT_TRUE(opener->fetched);
    ToolWindow* fetch = main->windows().get(WindowId::formParmsGetCurrent);
    EXPECT_FALSE(fetch->loaded());  // not inside the activation
    ASSERT_TRUE(runEventsUntil([&] { return !calls.empty(); }, 5000));
    EXPECT_EQ(calls, (std::vector<std::string>{"opener parms 1"}));
    EXPECT_EQ(currentParms.VersionInfo.serialNumber, ModemRecord().VersionInfo.serialNumber);
    EXPECT_EQ(main->mdiArea()->activeSubWindow(), opener->sub);
    delete opener->sub;
}

TEST_F(RdWrWindowTest, WindowClosedAtOnceGetsNoCurrentSettingsWindow) {
    ToolWindow* fetch = main->windows().get(WindowId::formParmsGetCurrent);
    auto* closed = new FetchingWindow(calls, *main, main->mdiArea());
    closed->isLoaded = false;
    auto* destroyed = new FetchingWindow(calls, *main, main->mdiArea());
    ASSERT_TRUE(closed->fetched && destroyed->fetched);
    delete destroyed->sub;
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(fetch->loaded());
    EXPECT_TRUE(modem.commands.empty());
    EXPECT_TRUE(calls.empty());
    delete closed->sub;
}

}  // namespace tgx::test
