// A line has one owner at a time, and the port asks who it is: while a run holds the primary line
// (a flash between two blocks, a copy's request sequence awaiting its reply, a keyed transmitter),
// another window comes at the line by every road (its opening, its activation, its late joining of
// the port's lists, a press, its timer, being what is left in front when the owner is minimised, the
// user's Edit > Program, the Port Test's RTS and DTR). Each time at most one box is shown, nothing
// that window writes or sets reaches the line, and the owner's run ends as it should without a
// click. A run that holds the line goes on wherever its window stands, and ends by itself. End to end through
// the termios layer, with the simulated modem and its boot loader on the master side of a pseudo-terminal;
// every write and every setting the program makes on the line is recorded with the window the port knew as
// its sender.
#include <algorithm>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

#include "benchtest/formtstarray.h"
#include "benchtest/formusertest.h"
#include "core/diagidlist.h"
#include "diagnostics/formoffline.h"
#include "flash_shell_fixture.h"
#include "linktests/formlinktst.h"
#include "programming/formprogcommentid.h"
#include "simmodem/benchwindows.h"
#include "simmodem/diagnostics.h"
#include "terminals/formhextext.h"
#include "terminals/formportsettings.h"
#include "terminals/formporttest.h"
#include "transfer/formlistrequest.h"
#include "transfer/formmemread.h"
#include "transfer/formparmsgetcurrent.h"
#include "transfer/formparmsrdwr.h"
#include "transfer/formverreqst.h"

namespace tgx::test {

namespace {

// The primary line's control, recording what reaches the line and from whom; its open can be made
// to fail (a device not plugged in yet).
class WatchedPort : public PowerDsrPort {
  public:
    bool open() override { return !failOpen && PowerDsrPort::open(); }
    bool write(std::string_view bytes) override {
        if (PowerDsrPort::write(bytes)) senders.push_back(portPrimary().Actor());
        return true;
    }
    bool setSettings(const platform::LineSettings& s) override {
        setters.push_back(portPrimary().Actor());
        return PowerDsrPort::setSettings(s);
    }
    void setHandshaking(int mode) override {
        setters.push_back(portPrimary().Actor());
        PowerDsrPort::setHandshaking(mode);
    }
    // RTS and DTR as a window sets them (the port's keyed transmissions set RTS for the run's own
    // bytes, and their sender is the run).
    void setRts(bool on) override {
        setters.push_back(portPrimary().Actor());
        PowerDsrPort::setRts(on);
    }
    void setDtr(bool on) override {
        setters.push_back(portPrimary().Actor());
        ++dtrSets;
        PowerDsrPort::setDtr(on);
    }
    bool failOpen = false;
    int dtrSets = 0;
    std::vector<const QObject*> senders;
    std::vector<const QObject*> setters;
};

enum class Owner { Flash, Sequence, Keyed };
enum class Road {
    Opening,
    Activation,
    LateRegistration,
    Press,
    Timer,
    MinimiseOwner,
    EditProgram,
    PortTest,
    // A person's press in a window opened before the run: told in its box each time.
    CommentIdPress,
    ListRequestOk,
};

struct Case {
    Owner owner;
    Road road;
};

// The boxes a road brings: one for each press, key or menu choice of the person's that the run
// refuses, none for what a window does by itself (its activation, its timer, a late joining of the
// port's lists, being what is left in front).
size_t ExpectedBoxes(const Case& c) {
    switch (c.road) {
        case Road::Activation:
        case Road::Timer:
        case Road::MinimiseOwner:
            return 0;
        case Road::PortTest:
            // The flash refuses the window's opening (one choice of the menu); under any other run it
            // opens in silence, and its two presses are each told.
            return c.owner == Owner::Flash ? 1 : 2;
        case Road::Opening:
        case Road::LateRegistration:
        case Road::Press:
        case Road::EditProgram:
        case Road::CommentIdPress:
        case Road::ListRequestOk:
            return 1;
    }
    return 0;
}

const char* Name(Owner o) {
    switch (o) {
        case Owner::Flash:
            return "Flash";
        case Owner::Sequence:
            return "RequestSequence";
        case Owner::Keyed:
            return "KeyedTransmitter";
    }
    return "";
}

const char* Name(Road r) {
    switch (r) {
        case Road::Opening:
            return "Opening";
        case Road::Activation:
            return "Activation";
        case Road::LateRegistration:
            return "LateRegistration";
        case Road::Press:
            return "Press";
        case Road::Timer:
            return "Timer";
        case Road::MinimiseOwner:
            return "MinimiseOwner";
        case Road::EditProgram:
            return "EditProgram";
        case Road::PortTest:
            return "PortTest";
        case Road::CommentIdPress:
            return "CommentIdPress";
        case Road::ListRequestOk:
            return "ListRequestOk";
    }
    return "";
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << Name(c.owner) << "x" << Name(c.road);
}

// A block of the firmware's first bank, some way into the transfer.
constexpr int kHeldBlock = 280 + 75;

}  // namespace

class LineOwnerFixture : public FlashShellTest {
  public:
    std::unique_ptr<platform::SerialPort> primaryControl() override {
        auto control = std::make_unique<WatchedPort>();
        control->inner.setDeviceOverride(modem.ptySlaveName());
        power = control.get();
        watched = control.get();
        return control;
    }
    bool loaded(WindowId id) { return tool(id) && tool(id)->loaded(); }
    template <typename Entry>
    auto* window(WindowId id) {
        auto* entry = dynamic_cast<Entry*>(tool(id));
        return entry && entry->loaded() ? entry->window() : nullptr;
    }
    formOffLine* offline() { return window<OfflineWindow>(WindowId::formOffLine); }
    formUserTest* userTest() { return window<UserTestWindow>(WindowId::formUserTest); }
    formParmsRdWr* transfer() { return window<ParmsRdWrWindow>(WindowId::formParmsRdWr); }
    formListRequest* listInfo() { return window<ListRequestWindow>(WindowId::formListRequest); }
    formHexText* terminal() { return window<TerminalWindow>(WindowId::terminalTextPrimary); }
    formProgCommentID* commentId() { return window<ProgCommentIdWindow>(WindowId::formProgCommentID); }
    QMdiSubWindow* subOf(const QWidget* w) {
        return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
    }

    // A window that read the modem as it opened has done so, and nothing is on its way.
    void awaitSettled(const std::function<bool()>& idle) {
        ASSERT_TRUE(waitFor([&] {
            return idle() && !loaded(WindowId::formParmsGetCurrent) && modem.pendingReplies() == 0;
        })) << BoxTexts(boxes)
            << seen();
    }

    // ---- the windows that come at the line, opened before the owner's run where the road needs it
    void openRoadWindow(Road road) {
        switch (road) {
            case Road::Activation:
            case Road::MinimiseOwner:
                main->RunCommand("menuUtilsOffLineDiags");
                ASSERT_TRUE(offline());
                awaitSettled([&] {
                    return offline()->logic.parmsRequested() && offline()->logic.requestState() == kOffIdle &&
                           !offline()->timerResponse->isActive();
                });
                break;
            case Road::LateRegistration:
                // List Information opens while the line would not open; the owner's run opens it.
                portPrimary().CloseCommPort();
                watched->failOpen = true;
                main->RunCommand("menuEditListInfo");
                ASSERT_TRUE(listInfo());
                watched->failOpen = false;
                boxes.clear();
                break;
            case Road::Press:
                main->RunCommand("menuUtilsTextPrimary");
                ASSERT_TRUE(terminal());
                break;
            case Road::Timer: {
                // The user test reads the modem on its poll timer while in front.
                modem.prefer("userbench");
                main->RunCommand("menuUtilsUserTest");
                ASSERT_TRUE(userTest());
                awaitSettled([&] {
                    return userTest()->logic.parmsRequested &&
                           userTest()->logic.requestState() == UserTestState::Idle &&
                           !userTest()->timerResponse->isActive();
                });
                modem.prefer("diagnostics");
            } break;
            case Road::CommentIdPress:
                main->RunCommand("menuEditProgCommentID");
                ASSERT_TRUE(commentId());
                awaitSettled([&] {
                    return commentId()->logic.parmsFetched() &&
                           commentId()->logic.requestState() == IdState::Idle;
                });
                break;
            case Road::ListRequestOk:
                main->RunCommand("menuEditListInfo");
                ASSERT_TRUE(listInfo());
                break;
            case Road::Opening:
            case Road::EditProgram:
                break;
            case Road::PortTest:
                engineeringFlag = true;
                main->ApplyMenuGating();
                break;
        }
    }

    // ---- the owners
    void startOwner(Owner owner) {
        switch (owner) {
            case Owner::Flash:
                loader.holdAckOf = kHeldBlock;
                main->RunCommand("menuProgramFirmware");
                ASSERT_TRUE(flash() && flash()->loaded());
                ASSERT_TRUE(programActive());
                flash()->buttonOk->click();
                ASSERT_TRUE(driveFlash([&] { return loader.ackHeld(); })) << BoxTexts(boxes) << seen();
                ownerWidget = flash();
                break;
            case Owner::Sequence:
                workingParms = ModemRecord();
                workingParms.VersionInfo.comment = "site 7";
                modem.fault = SimModem::Fault::Late;
                modem.lateMs = 400;
                main->RunCommand("menuEditCopyParms");
                ASSERT_TRUE(transfer());
                transfer()->buttonOk->click();
                ASSERT_TRUE(waitFor([&] { return !modem.commands.empty(); }));
                ownerWidget = transfer();
                break;
            case Owner::Keyed:
                modem.prefer("userbench");
                main->RunCommand("menuUtilsUserTest");
                ASSERT_TRUE(userTest());
                awaitSettled([&] {
                    return userTest()->logic.parmsRequested &&
                           userTest()->logic.requestState() == UserTestState::Idle;
                });
                userTest()->logic.transmitOn();
                awaitSettled([&] {
                    return modem.group<BenchCommands>()->keyed() &&
                           userTest()->logic.requestState() == UserTestState::Idle;
                });
                ownerWidget = userTest();
                break;
        }
        ASSERT_EQ(portPrimary().LineOwner(), ownerWidget);
    }

    // The owner's run ends as it should; nothing was clicked for it to go on.
    void endOwner(Owner owner) {
        switch (owner) {
            case Owner::Flash:
                loader.releaseAck();
                ASSERT_TRUE(driveFlash([] { return false; }))
                    << BoxTexts(boxes) << seen() << " in front: " << front();
                EXPECT_NE(BoxTexts(boxes).find("Flash Programming Complete."), std::string::npos)
                    << BoxTexts(boxes);
                EXPECT_TRUE(loader.readBack(280, 232) + loader.readBack(536, 232) ==
                            ExpectedFirmwareSectors());
                EXPECT_EQ(loader.noise, 0);
                EXPECT_EQ(loader.crcErrors, 0);
                break;
            case Owner::Sequence:
                modem.fault = SimModem::Fault::None;
                ASSERT_TRUE(waitFor([&] { return !loaded(WindowId::formParmsRdWr); })) << BoxTexts(boxes);
                EXPECT_EQ(modem.live.comment, "site 7");
                break;
            case Owner::Keyed:
                ASSERT_TRUE(modem.group<BenchCommands>()->keyed())
                    << "the transmitter was unkeyed under its run";
                tool(WindowId::formUserTest)->focus();
                userTest()->logic.transmitOff();
                awaitSettled([&] {
                    return !modem.group<BenchCommands>()->keyed() &&
                           userTest()->logic.requestState() == UserTestState::Idle;
                });
                break;
        }
    }

    // The road taken while the owner's run holds the line; returns once the window's attempt was
    // answered (refused, or nothing of it reached the line).
    void takeRoad(Road road) {
        const int32_t failures = portPrimary().GetSendFailures();
        const auto refused = [&] {
            return portPrimary().GetSendFailures() != failures || !boxes.shown().empty();
        };
        switch (road) {
            case Road::Opening:
                main->RunCommand("menuUtilsOnLineDiags");
                break;
            case Road::Activation:
                tool(WindowId::formOffLine)->focus();
                break;
            case Road::LateRegistration:
                tool(WindowId::formListRequest)->focus();
                listInfo()->buttonOk->click();
                break;
            case Road::Press:
                terminal()->textTxData->setText("ZZTOP");
                terminal()->buttonSend->click();
                break;
            case Road::Timer:
                tool(WindowId::formUserTest)->focus();
                break;
            case Road::MinimiseOwner:
                subOf(ownerWidget)->showMinimized();
                break;
            case Road::EditProgram:
                main->RunCommand("menuEditProgram");
                break;
            case Road::CommentIdPress:
            case Road::ListRequestOk: {
                // Brought forward first: what its activation does is another road's row.
                tool(road == Road::CommentIdPress ? WindowId::formProgCommentID : WindowId::formListRequest)
                    ->focus();
                boxes.clear();
                // The refused press leaves its window open, showing what it showed.
                QLabel* shows =
                    road == Road::CommentIdPress ? commentId()->labelProgress : listInfo()->labelRead;
                const QString before = shows->text();
                if (road == Road::CommentIdPress)
                    commentId()->buttonProgCommentStr->click();
                else
                    listInfo()->buttonOk->click();
                ASSERT_TRUE(road == Road::CommentIdPress ? commentId() != nullptr : listInfo() != nullptr)
                    << "the refused press closed its window";
                EXPECT_EQ(shows->text(), before) << "the refused press changed what its window shows";
            } break;
            case Road::PortTest:
                // Its opening sets both ports' lines, in silence: what a window sets by itself is
                // refused without a box. A line ticked and a line toggled afterwards are the person's
                // presses, each told; the ticked box shows the line as it stays.
                main->RunCommand("menuEngPortTest");
                if (auto* w = window<PortTestWindow>(WindowId::formPortTest)) {
                    QCheckBox* dtr = w->checkLine[static_cast<size_t>(TestLine::PrimaryDtr)];
                    dtrShown = dtr->isChecked();
                    dtr->click();
                    EXPECT_EQ(dtr->isChecked(), dtrShown) << "the refused press changed its box";
                    w->buttonToggle[static_cast<size_t>(TestLine::PrimaryRts)]->click();
                }
                return;
        }
        ASSERT_TRUE(waitFor(refused)) << "the window never came at the line";
        if (road == Road::MinimiseOwner) {
            subOf(ownerWidget)->showNormal();
            main->mdiArea()->setActiveSubWindow(subOf(ownerWidget));
        }
    }

    WatchedPort* watched = nullptr;
    QWidget* ownerWidget = nullptr;
    bool dtrShown = false;  // the port test's DTR box before the person's refused press
};

class LineOwnerTest : public LineOwnerFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(LineOwnerTest, AnotherWindowIsToldOnceAndNothingOfItsReachesTheLine) {
    const Case c = GetParam();
    modem.prefer("diagnostics");
    modem.group<SimDiagnostics>()->on = true;
    ASSERT_NO_FATAL_FAILURE(openRoadWindow(c.road));
    ASSERT_NO_FATAL_FAILURE(startOwner(c.owner));
    const std::string caption = subOf(ownerWidget)->windowTitle().toStdString();
    boxes.clear();
    watched->senders.clear();
    watched->setters.clear();
    watched->dtrSets = 0;
    const QObject* owner = ownerWidget;

    ASSERT_NO_FATAL_FAILURE(takeRoad(c.road));
    std::string expected;
    for (size_t i = 0; i < ExpectedBoxes(c); ++i)
        expected += "Must close " + caption + " before performing this operation.|";
    EXPECT_EQ(BoxTexts(boxes), expected);
    for (const QObject* sender : watched->senders)
        EXPECT_EQ(sender, owner) << "another window's bytes reached the line";
    for (const QObject* setter : watched->setters) EXPECT_EQ(setter, owner) << "another window set the line";
    if (c.road == Road::PortTest) {
        EXPECT_EQ(watched->dtrSets, 0) << "the port test set DTR under the run";
    }
    if (c.owner == Owner::Flash) {
        for (const std::string& request : loader.heardWhileHeld)
            EXPECT_EQ(request, "W" + std::to_string(kHeldBlock));
    }

    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(endOwner(c.owner));
    // The port test open over the run's end sets, as it comes forward again, the lines its boxes show:
    // DTR as it was before the refused press.
    if (loaded(WindowId::formPortTest)) {
        watched->dtrSets = 0;
        tool(WindowId::formPortTest)->runActivation();
        EXPECT_GT(watched->dtrSets, 0) << "the port test set no line";
        EXPECT_EQ(portPrimary().GetDTR(), dtrShown) << "the refused press reached the line after the run";
        tool(WindowId::formPortTest)->unload();
    }
}

namespace {

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (Owner o : {Owner::Flash, Owner::Sequence, Owner::Keyed})
        for (Road r : {Road::Opening, Road::Activation, Road::LateRegistration, Road::Press, Road::Timer,
                       Road::MinimiseOwner})
            // The keyed user test is itself the window whose timer comes at the line in the other rows.
            if (!(o == Owner::Keyed && r == Road::Timer)) cases.push_back({o, r});
    for (Owner o : {Owner::Flash, Owner::Sequence, Owner::Keyed})
        for (Road r : {Road::EditProgram, Road::PortTest, Road::CommentIdPress, Road::ListRequestOk})
            cases.push_back({o, r});
    return cases;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Roads, LineOwnerTest, ::testing::ValuesIn(AllCases()), [](const auto& info) {
    return std::string(Name(info.param.owner)) + "_" + Name(info.param.road);
});

// The flash's run holds its line from OK to its end and goes on wherever its window stands: with the
// front taken away in the middle of the blocks (a window refused and left in front with the user,
// a window of the secondary port clicked, the flash minimised) it writes the rest, restores the
// parameters through its step windows and ends with the image equal, without a click. Behind, the
// run never takes the front or the keyboard: each step window opens behind the window the person
// works in (the Return and the space typed into the secondary terminal as each opens answer nothing
// of the run), and its closing brings nothing forward; the run's last word waits, said by the Window
// list and the status bar, until the person brings the flash forward.
enum class Away { RefusedWindowInFront, SecondaryWindow, FlashMinimised };

class FrontAwayTest : public LineOwnerFixture, public ::testing::WithParamInterface<Away> {};

TEST_P(FrontAwayTest, TheFlashGoesOnWithoutAClickAndEndsEqual) {
    modem.prefer("diagnostics");
    // The window that takes the front from the minimised flash: a terminal that only listens.
    if (GetParam() == Away::FlashMinimised) {
        main->RunCommand("menuUtilsTextPrimary");
        ASSERT_TRUE(terminal());
    }
    ASSERT_NO_FATAL_FAILURE(startOwner(Owner::Flash));
    const std::string caption = subOf(flash())->windowTitle().toStdString();
    boxes.clear();
    switch (GetParam()) {
        case Away::RefusedWindowInFront: {
            main->RunCommand("menuUtilsPort");
            formPortSettings* w = window<PortSettingsWindow>(WindowId::formPortSettings);
            ASSERT_TRUE(w);
            w->primary.comboBaudRate->setCurrentIndex(w->primary.comboBaudRate->findData(19200));
            w->buttonOk->click();
            EXPECT_EQ(BoxTexts(boxes), "Must close " + caption + " before performing this operation.|");
            ASSERT_TRUE(loaded(WindowId::formPortSettings));
            EXPECT_EQ(front(), subOf(w)->windowTitle().toStdString());
            break;
        }
        case Away::SecondaryWindow:
            main->RunCommand("menuUtilsTextSecondary");
            ASSERT_TRUE(loaded(WindowId::terminalTextSecondary));
            break;
        case Away::FlashMinimised:
            subOf(flash())->showMinimized();
            main->mdiArea()->setActiveSubWindow(subOf(terminal()));
            break;
    }
    ASSERT_FALSE(flash()->isActiveChild()) << "in front: " << front();
    QMdiSubWindow* const away = main->mdiArea()->activeSubWindow();
    // The window the person went to takes the keyboard once its opening is over.
    QCoreApplication::processEvents();
    const QPointer<QWidget> keyboard = QApplication::focusWidget();
    ASSERT_TRUE(keyboard && away->isAncestorOf(keyboard));
    boxes.clear();
    const size_t heard = modem.commands.size();

    std::vector<QPointer<QWidget>> stepsSeen;
    std::vector<std::string> steps;
    int frontTaken = 0;
    bringWaitingForward = false;
    loader.releaseAck();
    ASSERT_TRUE(driveFlash([&] {
        if (main->mdiArea()->activeSubWindow() != away || QApplication::focusWidget() != keyboard)
            ++frontTaken;
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList()) {
            QWidget* w = sub->widget();
            if (!w || !OpenedForRun(w, flash()) || !w->isVisible() ||
                std::find(stepsSeen.begin(), stepsSeen.end(), w) != stepsSeen.end())
                continue;
            stepsSeen.emplace_back(w);
            steps.push_back(sub->windowTitle().toStdString());
            if (GetParam() != Away::SecondaryWindow) continue;
            for (int key : {Qt::Key_Return, Qt::Key_Space}) {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "\r");
                QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "\r");
                if (QWidget* focus = QApplication::focusWidget()) {
                    QApplication::sendEvent(focus, &press);
                    QApplication::sendEvent(focus, &release);
                }
            }
        }
        return flash()->logic.questionWaiting();
    })) << BoxTexts(boxes)
        << seen() << " in front: " << front();
    ASSERT_TRUE(flash() && flash()->loaded()) << BoxTexts(boxes);
    EXPECT_EQ(frontTaken, 0) << "in front: " << front();
    EXPECT_EQ(steps, (std::vector<std::string>{"Apply Factory Defaults Command", "Copy All Parameters",
                                               formParmsGetCurrent::kCaption}));
    EXPECT_EQ(std::count(modem.commands.begin() + static_cast<std::ptrdiff_t>(heard), modem.commands.end(),
                         "FACTORYDEFAULTS"),
              1)
        << seen();
    EXPECT_EQ(BoxTexts(boxes), "") << "a box of the run opened behind the window the person works in";
    EXPECT_EQ(subOf(flash())->windowTitle().toStdString(), formProgFlash::kWaitingCaption);
    EXPECT_NE(main->runWaitingText().find("question waiting"), std::string::npos) << main->runWaitingText();
    EXPECT_EQ(portPrimary().LineOwner(), nullptr) << "the run ended and gave its line back";

    // The person brings the flash forward: the run's word is said, and the window closes.
    tool(WindowId::formProgFlash)->focus();
    ASSERT_TRUE(waitFor([&] { return flashClosed(); })) << BoxTexts(boxes);
    EXPECT_EQ(BoxTexts(boxes), "Flash Programming Complete.|");
    EXPECT_EQ(main->runWaitingText(), "");
    EXPECT_TRUE(loader.readBack(280, 232) + loader.readBack(536, 232) == ExpectedFirmwareSectors());
    EXPECT_EQ(loader.noise, 0);
    EXPECT_EQ(loader.crcErrors, 0);
}

INSTANTIATE_TEST_SUITE_P(Front, FrontAwayTest,
                         ::testing::Values(Away::RefusedWindowInFront, Away::SecondaryWindow,
                                           Away::FlashMinimised),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Away::RefusedWindowInFront:
                                     return std::string("RefusedWindowInFront");
                                 case Away::SecondaryWindow:
                                     return std::string("SecondaryWindow");
                                 case Away::FlashMinimised:
                                     return std::string("FlashMinimised");
                             }
                             return std::string();
                         });

// A person works in a window on the flash's line while the flash, behind, writes the rest of its
// blocks and restores the parameters through its step windows. Nothing of that is told in the window
// the person works in: not as it comes forward (an activation), and not as each step window opens,
// sets the line and closes behind it (the run's own steps); the run's word waits for the flash to be
// brought forward.
enum class Working { OfflineDiagnostics, UserTest, PausedLinkTest, Terminal };

class FlashBehindTest : public LineOwnerFixture, public ::testing::WithParamInterface<Working> {
  public:
    void TearDown() override {
        diagIdList = DiagIdList{};
        LineOwnerFixture::TearDown();
    }
};

TEST_P(FlashBehindTest, NoBoxComesThatThePersonDidNotAskFor) {
    modem.prefer("diagnostics");
    WindowId id = WindowId::None;
    switch (GetParam()) {
        case Working::OfflineDiagnostics:
            id = WindowId::formOffLine;
            ASSERT_NO_FATAL_FAILURE(openRoadWindow(Road::Activation));
            break;
        case Working::UserTest:
            id = WindowId::formUserTest;
            ASSERT_NO_FATAL_FAILURE(openRoadWindow(Road::Timer));
            break;
        case Working::PausedLinkTest: {
            id = WindowId::formLinkTst;
            diagIdList = DiagIdList{};
            diagIdList.entries[0].id = 34;
            diagIdList.diagIdCount = 1;
            modem.remoteUnits = {34};
            main->RunCommand("menuUtilsLinkTst");
            auto* entry = dynamic_cast<LinkWindow*>(tool(id));
            ASSERT_TRUE(entry && entry->window());
            formLinkTst* w = entry->window();
            ASSERT_TRUE(waitFor([&] {
                return entry->logic().testState == LinkState::Idle && w->buttonStart->isEnabled();
            })) << BoxTexts(boxes);
            w->textNbrOfBlocks->setNumVal(1000);
            w->buttonStart->click();
            ASSERT_TRUE(waitFor([&] { return entry->logic().blocksRxed >= 1; })) << BoxTexts(boxes);
            w->buttonPause->click();
            ASSERT_TRUE(waitFor([&] {
                return entry->logic().testState == LinkState::Idle && portPrimary().LineOwner() == nullptr;
            })) << BoxTexts(boxes);
        } break;
        case Working::Terminal:
            id = WindowId::terminalTextPrimary;
            ASSERT_NO_FATAL_FAILURE(openRoadWindow(Road::Press));
            break;
    }
    ASSERT_EQ(BoxTexts(boxes), "");
    ASSERT_NO_FATAL_FAILURE(startOwner(Owner::Flash));
    boxes.clear();

    const auto working = [&] {
        const QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
        return sub && sub->widget() && tool(id)->holdsWidget(sub->widget());
    };
    tool(id)->focus();
    QCoreApplication::processEvents();
    EXPECT_EQ(BoxTexts(boxes), "") << "the window's activation was told";
    EXPECT_TRUE(working()) << "in front: " << front();

    boxes.clear();
    bringWaitingForward = false;
    loader.releaseAck();
    ASSERT_TRUE(driveFlash([&] { return flash()->logic.questionWaiting(); }))
        << BoxTexts(boxes) << seen() << " in front: " << front();
    EXPECT_EQ(BoxTexts(boxes), "") << "the run's own steps were told in the window the person works in";
    EXPECT_TRUE(working()) << "in front: " << front();

    tool(WindowId::formProgFlash)->focus();
    ASSERT_TRUE(waitFor([&] { return flashClosed(); })) << BoxTexts(boxes);
    EXPECT_EQ(BoxTexts(boxes), "Flash Programming Complete.|");
    EXPECT_TRUE(loader.readBack(280, 232) + loader.readBack(536, 232) == ExpectedFirmwareSectors());
}

INSTANTIATE_TEST_SUITE_P(Working, FlashBehindTest,
                         ::testing::Values(Working::OfflineDiagnostics, Working::UserTest,
                                           Working::PausedLinkTest, Working::Terminal),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Working::OfflineDiagnostics:
                                     return std::string("OfflineDiagnostics");
                                 case Working::UserTest:
                                     return std::string("UserTest");
                                 case Working::PausedLinkTest:
                                     return std::string("PausedLinkTest");
                                 case Working::Terminal:
                                     return std::string("Terminal");
                             }
                             return std::string();
                         });

// A failure of the flash's run behind another window asks nothing there: the space and the Return
// typed into the secondary terminal would answer a box the person never saw. The run stops sending
// and keeps its line (the modem in its boot loader is held safe), and its question waits, said by the
// Window list and the status bar, until the person brings the flash forward.
TEST_F(LineOwnerFixture, AFailureBehindWaitsForTheFrontWithTheModemHeldSafe) {
    modem.prefer("diagnostics");
    ASSERT_NO_FATAL_FAILURE(startOwner(Owner::Flash));  // the block's acknowledgement never comes
    main->RunCommand("menuUtilsTextSecondary");
    ASSERT_TRUE(loaded(WindowId::terminalTextSecondary));
    QMdiSubWindow* const away = main->mdiArea()->activeSubWindow();
    ASSERT_NE(away, subOf(flash()));
    boxes.clear();
    bringWaitingForward = false;
    ASSERT_TRUE(driveFlash([&] { return flash()->logic.questionWaiting(); }, 60000)) << BoxTexts(boxes);
    const size_t heard = loader.heardWhileHeld.size();
    for (int key : {Qt::Key_Space, Qt::Key_Return}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "\r");
        if (QWidget* focus = QApplication::focusWidget()) QApplication::sendEvent(focus, &press);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(BoxTexts(boxes), "");
    EXPECT_EQ(main->mdiArea()->activeSubWindow(), away);
    EXPECT_EQ(portPrimary().LineOwner(), flash());
    EXPECT_FALSE(flash()->timerResponse->isActive());
    EXPECT_EQ(subOf(flash())->windowTitle().toStdString(), formProgFlash::kWaitingCaption);
    EXPECT_NE(main->runWaitingText().find("question waiting"), std::string::npos);

    // Brought forward, the run tells its failure and asks; Cancel and No give it up.
    boxes.queueAnswer(MsgResult::Ok);
    boxes.queueAnswer(MsgResult::Cancel);
    boxes.queueAnswer(MsgResult::No);
    tool(WindowId::formProgFlash)->focus();
    ASSERT_TRUE(waitFor([&] { return flashClosed(); })) << BoxTexts(boxes);
    const std::string told = BoxTexts(boxes);
    EXPECT_EQ(told.rfind("Modem not responding to Program!|Do you want to try to Program the Flash Again? "
                         "(Recommended)?|The Programmable Parameters may be lost",
                         0),
              0u)
        << told;
    EXPECT_EQ(loader.heardWhileHeld.size(), heard) << "the loader heard the run while its question waited";
}

// A request sequence holds the line while its request awaits the answer. With the modem silent, its
// window minimised or left behind Port Settings, whose refused OK shows a box the user leaves open,
// it goes on counting its time-outs where it stands: it fails in its time, says so, and frees the
// line for the next window.
enum class Where { Minimised, UnderAnotherWindowsBox };

struct UnansweredCase {
    WindowId owner;
    Where where;
};

class UnansweredOwnerTest : public LineOwnerFixture, public ::testing::WithParamInterface<UnansweredCase> {};

TEST_P(UnansweredOwnerTest, TheOwnerFailsInTimeAndFreesTheLine) {
    const auto [id, where] = GetParam();
    modem.prefer("diagnostics");
    // The window left in front once the owner is minimised.
    main->RunCommand("menuUtilsTextPrimary");
    ASSERT_TRUE(terminal());
    engineeringFlag = true;
    main->ApplyMenuGating();
    QWidget* owner = nullptr;
    std::function<void()> start;
    std::string failure = "not responding";
    switch (id) {
        case WindowId::formListRequest:
        case WindowId::formVerReqst: {
            main->RunCommand(id == WindowId::formListRequest ? "menuEditListInfo" : "menuEditVersion");
            ReadoutForm* w = id == WindowId::formListRequest ? static_cast<ReadoutForm*>(listInfo())
                                                             : window<VerReqstWindow>(WindowId::formVerReqst);
            owner = w;
            if (w) start = [w] { w->buttonOk->click(); };
        } break;
        default: {
            main->RunCommand("menuEngReadMem");
            formMemRead* w = window<MemReadWindow>(WindowId::formMemRead);
            owner = w;
            if (w) start = [w] { w->buttonRead->click(); };
            failure = "Unable to Complete Reading of Memory!";
        } break;
    }
    ASSERT_TRUE(owner);
    modem.fault = SimModem::Fault::Silent;
    boxes.clear();
    start();
    ASSERT_TRUE(waitFor([&] { return !modem.commands.empty(); }));
    ASSERT_EQ(portPrimary().LineOwner(), owner);

    bool boxHeld = false, endedUnderBox = false;
    if (where == Where::Minimised) {
        subOf(owner)->showMinimized();
        main->mdiArea()->setActiveSubWindow(subOf(terminal()));
    } else {
        // The user leaves the refusal open; the run's time goes on under it.
        boxes.onShow = [&](const MsgBoxRequest& request) {
            if (boxHeld || request.text.rfind("Must close", 0) != 0) return;
            boxHeld = true;
            endedUnderBox = waitFor([&] { return portPrimary().LineOwner() == nullptr; }, 30000);
        };
        main->RunCommand("menuUtilsPort");
        formPortSettings* w = window<PortSettingsWindow>(WindowId::formPortSettings);
        ASSERT_TRUE(w);
        w->primary.comboBaudRate->setCurrentIndex(w->primary.comboBaudRate->findData(19200));
        w->buttonOk->click();
        boxes.onShow = nullptr;
        EXPECT_TRUE(boxHeld) << BoxTexts(boxes);
        EXPECT_TRUE(endedUnderBox) << "the run waited for the box another window opened";
    }
    ASSERT_NE(main->mdiArea()->activeSubWindow(), subOf(owner)) << "in front: " << front();

    ASSERT_TRUE(waitFor([&] { return portPrimary().LineOwner() == nullptr; }, 60000))
        << "the run never ended: " << BoxTexts(boxes);
    EXPECT_NE(BoxTexts(boxes).find(failure), std::string::npos) << BoxTexts(boxes);
}

INSTANTIATE_TEST_SUITE_P(
    Owners, UnansweredOwnerTest,
    ::testing::Values(UnansweredCase{WindowId::formListRequest, Where::Minimised},
                      UnansweredCase{WindowId::formVerReqst, Where::Minimised},
                      UnansweredCase{WindowId::formMemRead, Where::Minimised},
                      UnansweredCase{WindowId::formListRequest, Where::UnderAnotherWindowsBox},
                      UnansweredCase{WindowId::formVerReqst, Where::UnderAnotherWindowsBox},
                      UnansweredCase{WindowId::formMemRead, Where::UnderAnotherWindowsBox}),
    [](const auto& info) {
        const WindowId id = info.param.owner;
        return std::string(id == WindowId::formListRequest ? "ListInformation"
                           : id == WindowId::formVerReqst  ? "VersionRequest"
                                                           : "MemoryRead") +
               (info.param.where == Where::Minimised ? "Minimised" : "UnderAnotherWindowsBox");
    });

// Offline Diagnostics keys a unit (F5) whose modem is busy: its TXON goes unanswered and the keying
// fails. The modem may yet take it and key, and the status says so; but the run has ended, and its
// hold on the line with it. F6 later unkeys the modem and the status says it receives.
TEST_F(LineOwnerFixture, KeyingNeverAnsweredEndsItsHoldAndSaysTheModemMayBeKeyed) {
    modem.prefer("diagnostics");
    modem.group<SimDiagnostics>()->on = true;
    ASSERT_NO_FATAL_FAILURE(openRoadWindow(Road::Activation));
    formOffLine* w = offline();
    modem.holdWhen = [](const std::string& command) { return command.rfind("TXON", 0) == 0; };
    boxes.clear();
    w->keyF5();
    ASSERT_TRUE(waitFor([&] { return !modem.heldBytes().empty() || !boxes.shown().empty(); }));
    EXPECT_EQ(portPrimary().LineOwner(), w) << "the keying holds the line while it awaits its answer";
    ASSERT_TRUE(waitFor([&] { return w->logic.requestState() == kOffIdle && !w->timerResponse->isActive(); }))
        << BoxTexts(boxes);
    EXPECT_EQ(w->labelXcvrStatus->text().toStdString(), kTxMayBeKeyedText);
    EXPECT_EQ(portPrimary().LineOwner(), nullptr) << "the keying's run ended, and its hold with it";

    // The modem took the keying after all; F6 unkeys it.
    const auto lastKeying = [&] {
        const std::vector<std::string>& k = modem.group<SimDiagnostics>()->keyings;
        return k.empty() ? std::string() : k.back();
    };
    EXPECT_NE(lastKeying().find("TXON"), std::string::npos) << lastKeying();
    modem.holdWhen = nullptr;
    modem.releaseHeld();
    boxes.clear();
    w->keyF6();
    ASSERT_TRUE(waitFor([&] {
        return lastKeying().find("TXOFF") != std::string::npos && w->logic.requestState() == kOffIdle &&
               !w->timerResponse->isActive();
    })) << BoxTexts(boxes);
    EXPECT_EQ(w->labelXcvrStatus->text().toStdString(), "Rx'ing");
}

// A keyed User Test whose modem restarts fetches the modem's settings again: the fetch is its own
// and acts on the line its keying holds, never refused by that hold.
TEST_F(LineOwnerFixture, AKeyedRunsOwnFetchAfterARestartIsNotRefusedByItsHold) {
    modem.prefer("diagnostics");
    ASSERT_NO_FATAL_FAILURE(startOwner(Owner::Keyed));
    boxes.clear();
    const size_t heard = modem.commands.size();
    ASSERT_TRUE(userTest()->isActiveChild());
    modem.restartFromSaved();
    modem.sendFrame('r', "");
    ASSERT_TRUE(waitFor([&] { return loaded(WindowId::formParmsGetCurrent) || !boxes.shown().empty(); }))
        << BoxTexts(boxes);
    ASSERT_TRUE(waitFor([&] { return !loaded(WindowId::formParmsGetCurrent) || !boxes.shown().empty(); }))
        << BoxTexts(boxes);
    EXPECT_EQ(BoxTexts(boxes), "");
    EXPECT_NE(std::find(modem.commands.begin() + static_cast<std::ptrdiff_t>(heard), modem.commands.end(),
                        "DEV00NOVPARD"),
              modem.commands.end())
        << "the fetch read the modem";
}

// Quitting the program, or the flash window's close box, in the middle of the block transfer says that
// the modem is left half-written in its boot loader, and No keeps everything going: the run writes the
// rest and ends as it should. Nothing more is asked on the way.
class QuitMidFlashTest : public FlashShellTest {};

TEST_F(QuitMidFlashTest, TheQuestionSaysWhatIsLeftAndNoGoesOn) {
    ASSERT_NO_FATAL_FAILURE(flashToHeldBlock(kHeldBlock));

    for (const char* road : {"exit", "close box"}) {
        SCOPED_TRACE(road);
        boxes.clear();
        boxes.queueAnswer(MsgResult::No);
        if (std::string(road) == "exit")
            main->close();
        else
            qobject_cast<QMdiSubWindow*>(flash()->parentWidget())->close();
        ASSERT_EQ(boxes.shown().size(), 1u) << BoxTexts(boxes);
        const std::string& asked = boxes.shown()[0].text;
        EXPECT_NE(asked.find("Boot Loader"), std::string::npos) << asked;
        EXPECT_NE(asked.find("Half-Written"), std::string::npos) << asked;
        EXPECT_EQ(boxes.shown()[0].buttons, MsgButtons::YesNo);
        ASSERT_TRUE(flash() && flash()->loaded());
        EXPECT_TRUE(main->isVisible());
    }

    boxes.clear();
    loader.releaseAck();
    ASSERT_TRUE(driveFlash([] { return false; })) << BoxTexts(boxes) << seen();
    EXPECT_EQ(BoxTexts(boxes), "Flash Programming Complete.|");
    EXPECT_TRUE(loader.readBack(280, 232) + loader.readBack(536, 232) == ExpectedFirmwareSectors());
    EXPECT_EQ(loader.noise, 0);
}

// A run on the other port, or on no modem's line, is no run of the flash's line: Flash OK goes ahead
// beside the Array Test running on the secondary port, and is refused, naming it, beside one running
// on the primary port, whose line the flash would close under it.
class RunOnPortTest : public FlashShellTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RunOnPortTest, FlashOkIsRefusedOnlyByARunOnItsOwnLine) {
    const bool secondary = GetParam();
    modem.prefer("diagnostics");
    main->RunCommand("menuUtilsArrayTest");
    auto* entry = dynamic_cast<TstArrayWindow*>(tool(WindowId::formTstArray));
    ASSERT_TRUE(entry && entry->loaded());
    formTstArray* array = entry->window();
    (secondary ? array->optionSecondaryCom : array->optionPrimaryCom)->click();
    array->checkPause->setChecked(true);  // running, but nothing of its arrays crosses the line
    array->buttonStart->click();
    ASSERT_TRUE(array->portRunUnderWay());
    boxes.clear();
    const int opens = power->opens;

    main->RunCommand("menuProgramFirmware");
    ASSERT_TRUE(flash() && flash()->loaded());
    ASSERT_TRUE(programActive());
    flash()->buttonOk->click();
    if (!secondary) {
        EXPECT_EQ(BoxTexts(boxes), "Must close Array Test before performing this operation.|");
        EXPECT_EQ(flash()->logic.flashState(), FlashState::Idle);
        EXPECT_EQ(power->opens, opens) << "the port was closed and opened again under the run";
        EXPECT_TRUE(array->portRunUnderWay());
        return;
    }
    ASSERT_TRUE(driveFlash([] { return false; })) << BoxTexts(boxes) << seen();
    EXPECT_EQ(BoxTexts(boxes), "Flash Programming Complete.|");
    EXPECT_TRUE(loader.readBack(280, 232) + loader.readBack(536, 232) == ExpectedFirmwareSectors());
    EXPECT_TRUE(array->portRunUnderWay()) << "the run on the other port went on";
}

INSTANTIATE_TEST_SUITE_P(Ports, RunOnPortTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Secondary" : "Primary"); });

}  // namespace tgx::test
