// The two identity windows through the main window's menus, with the simulated modem on the primary
// port's fake serial control or behind an NVX text link: the fetch on opening, programming from the
// buttons, the serial-number fields and command, DSR lost and back.
#include <QAction>
#include <QMdiSubWindow>
#include <QShortcut>
#include <algorithm>
#include <functional>
#include <tuple>

#include "core/modes.h"
#include "programming/formprogcommentid.h"
#include "programming/formprogsn.h"
#include "transfer/query_fixture.h"
#include "util/radioid.h"
#include "windowbase/textfit.h"
#include "windowclock.h"

namespace tgx::test {

class IdentityWindowTest : public QueryTest {
  protected:
    void SetUp() override {
        QueryTest::SetUp();
        BuildCrc32Table(kCrc32Polynomial);
        currentParms = RadioParms{};
    }
    void TearDown() override {
        QueryTest::TearDown();
        currentParms = workingParms = RadioParms{};
    }

  public:
    formProgCommentID* commentWindow() {
        auto* w = static_cast<ProgCommentIdWindow*>(tool(WindowId::formProgCommentID));
        return w ? w->window() : nullptr;
    }
    formProgSN* snWindow() {
        auto* w = static_cast<ProgSnWindow*>(tool(WindowId::formProgSN));
        return w ? w->window() : nullptr;
    }

  protected:
    // Runs the menu command; the window fetches the modem's parameters and is idle in front.
    template <typename Form>
    Form* openAndFetch(const char* command, Form* (IdentityWindowTest::*get)()) {
        EXPECT_TRUE(main->action(command)->isEnabled()) << command;
        main->RunCommand(command);
        Form* w = (this->*get)();
        if (!w) return nullptr;
        const bool idle = runEventsUntil(
            [&] {
                return (this->*get)() && w->logic.requestState() == IdState::Idle &&
                       !w->logic.requestInFlight();
            },
            5000);
        EXPECT_TRUE(idle) << boxTexts();
        return idle ? w : nullptr;
    }
    bool ranToIdle(IdentityLogic& logic) {
        return runEventsUntil(
            [&] { return logic.requestState() == IdState::Idle && modem.pendingReplies() == 0; }, 5000);
    }
};

class IdentityLinkTest : public IdentityWindowTest, public ::testing::WithParamInterface<Link> {};

TEST_P(IdentityLinkTest, CommentIdWindowShowsTheModemAndProgramsBoth) {
    useLink(GetParam());
    main->RunCommand("menuEditProgCommentID");
    ASSERT_NE(commentWindow(), nullptr);
    EXPECT_EQ(commentWindow()->textSerNum->text(), "") << "no serial number before the read has it";
    formProgCommentID* w = openAndFetch("menuEditProgCommentID", &IdentityWindowTest::commentWindow);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Program Comment / ID");
    EXPECT_EQ(w->textSerNum->text().toStdString(), "4660 - " + IdToAlpha(0x1234));
    EXPECT_EQ(w->textShortID->Text(), "1");
    EXPECT_EQ(w->textComment->text(), "Pump 4");
    EXPECT_EQ(main->mdiArea()->activeSubWindow(), w->parentWidget());
    const QString idle = w->labelProgress->text();

    modem.commands.clear();
    w->textShortID->setText("9");
    w->textComment->setText("Tank 9");
    w->buttonProgShortId->click();
    EXPECT_EQ(w->labelProgress->text(), "Programming Short ID\r\n...Please Wait...");
    w->buttonProgCommentStr->click();  // waits its turn
    ASSERT_TRUE(ranToIdle(w->logic)) << boxTexts();
    const std::string reset = GetParam() == Link::Nvx ? "STATIONRESET" : "XSTATIONRESET 00";
    // Each write begins with the banner of the modem it goes to.
    const std::string banner = GetParam() == Link::Nvx ? "TVR_BANNER" : "";
    EXPECT_EQ(modem.commands, (std::vector<std::string>{banner, "DEV00NOVSET 160:009", "DEV00NOVSAVE", reset,
                                                        banner, "COMMENT:Tank 9", "DEV00SAVE", reset}));
    EXPECT_EQ(modem.saved.comment, "Tank 9");
    EXPECT_EQ(modem.unitId, 9);
    EXPECT_EQ(w->labelProgress->text(), idle);
    EXPECT_EQ(boxTexts(), "");
}

TEST_P(IdentityLinkTest, SerialNumberWindowBuildsTheCommandFromItsFieldsAndInitialises) {
    useLink(GetParam());
    productionFlag = true;
    main->ApplyMenuGating();
    formProgSN* w = openAndFetch("menuTestProgSN", &IdentityWindowTest::snWindow);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->textDmpAlphaID->Text().toStdString(), IdToAlpha(0x1234));
    EXPECT_EQ(w->textDecimalID->Text(), "4660");
    EXPECT_EQ(w->textShortID->Text(), "1");
    const bool extended = GetParam() == Link::Serial;  // the NVX modem's record has no extended IDs
    EXPECT_EQ(w->textInitStr->text().toStdString(),
              SerialInitCommand(BuildSerialInitRecord(0x1234, 1, extended)));

    // The decimal field leads the alpha field, the alpha field the decimal one; the command follows.
    w->textDecimalID->setText("1000");
    EXPECT_EQ(w->textDmpAlphaID->Text().toStdString(), IdToAlpha(1000));
    w->textDmpAlphaID->setText(QString::fromStdString(IdToAlpha(0xBEEF)));
    EXPECT_EQ(w->textDecimalID->Text(), "48879");
    w->textShortID->setText("12");
    const std::string command = SerialInitCommand(BuildSerialInitRecord(0xBEEF, 12, extended));
    EXPECT_EQ(w->textInitStr->text().toStdString(), command);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_GE(w->textInitStr->width(), TextRoomNeeded(w->textInitStr).width()) << "the box cuts the command";

    modem.commands.clear();
    w->buttonInitTalvora->click();
    EXPECT_EQ(w->labelProgram->text(), "Programming Serial Number.  Please Wait....");
    ASSERT_TRUE(ranToIdle(w->logic)) << boxTexts();
    // The banner of the modem on the line, then the command built for it.
    ASSERT_EQ(modem.commands.size(), 3u);
    EXPECT_EQ(modem.commands[1], command);
    EXPECT_EQ(modem.saved.serialNumber, 0xBEEFu);
    EXPECT_EQ(w->labelProgram->text(), "");
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(Links, IdentityLinkTest, ::testing::Values(Link::Serial, Link::Nvx), LinkName);

// The comment box cuts nothing: thirty typed characters go to the modem, all thirty.
TEST_F(IdentityWindowTest, CommentBoxSendsWhatWasTypedAndRefusesControlCharacters) {
    formProgCommentID* w = openAndFetch("menuEditProgCommentID", &IdentityWindowTest::commentWindow);
    ASSERT_NE(w, nullptr);
    const QString thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    w->textComment->clear();
    w->textComment->insert(thirty);  // as typed: held to the box's length
    EXPECT_EQ(w->textComment->text(), thirty);
    modem.commands.clear();
    w->buttonProgCommentStr->click();
    ASSERT_TRUE(ranToIdle(w->logic)) << boxTexts();
    EXPECT_EQ(std::count(modem.commands.begin(), modem.commands.end(), "COMMENT:" + thirty.toStdString()), 1)
        << ::testing::PrintToString(modem.commands);
    modem.commands.clear();
    w->textComment->setText("one\ttwo");
    w->buttonProgCommentStr->click();
    settle();
    EXPECT_TRUE(modem.commands.empty());
    EXPECT_EQ(boxTexts(), "The Comment must not contain control characters.|");
}

// While a request waits, an edit rebuilds the command but the time-out keeps running.
TEST_F(IdentityWindowTest, SerialNumberEditDuringARequestKeepsItsTimeout) {
    productionFlag = true;
    main->ApplyMenuGating();
    formProgSN* w = openAndFetch("menuTestProgSN", &IdentityWindowTest::snWindow);
    ASSERT_NE(w, nullptr);
    // The modem answers its banner, then nothing.
    modem.faultWhen = [](const std::string& command) { return command.starts_with("INITTALVORA "); };
    modem.faultFrom = SimModem::Fault::Silent;
    w->buttonInitTalvora->click();
    ASSERT_TRUE(runEventsUntil([&] { return w->logic.requestState() == IdState::InitSent; }, 5000));
    ASSERT_TRUE(w->timerResponse->isActive());
    w->textShortID->setText("13");
    EXPECT_TRUE(w->timerResponse->isActive());
    EXPECT_EQ(w->logic.requestState(), IdState::InitSent);
}

// DSR lost stops the programming silently; back on, six quiet intervals bring a fresh fetch.
TEST_F(IdentityWindowTest, DsrLostAndBack) {
    formProgCommentID* w = openAndFetch("menuEditProgCommentID", &IdentityWindowTest::commentWindow);
    ASSERT_NE(w, nullptr);
    // The test counts the quiet intervals itself: the window's own timer adds none beside them.
    HeldTimers heldTimer{ResponseTimerOf<formProgCommentID>};
    modem.fault = SimModem::Fault::Silent;
    w->buttonProgCommentStr->click();
    serialPrimary->dsrLine = false;
    portPrimary().timerCtrl_Timer();
    EXPECT_EQ(w->logic.requestState(), IdState::ModemOff);
    EXPECT_FALSE(w->timerResponse->isActive());
    serialPrimary->dsrLine = true;
    portPrimary().timerCtrl_Timer();
    EXPECT_EQ(w->logic.requestState(), IdState::ModemPoweredUp);
    EXPECT_TRUE(w->timerResponse->isActive());
    modem.fault = SimModem::Fault::None;
    modem.live.comment = modem.saved.comment = "after";
    for (int i = 0; i <= kPowerUpWaits; ++i) w->logic.onResponseTimeout();
    EXPECT_EQ(w->logic.requestState(), IdState::FetchingParms);
    ASSERT_TRUE(runEventsUntil([&] { return w->logic.requestState() == IdState::Idle; }, 5000)) << boxTexts();
    EXPECT_EQ(w->textComment->text(), "after");
    EXPECT_EQ(boxTexts(), "");
}

// The serial device goes away under an idle window: each press says the line cannot be opened, as
// the transfer window's OK does, and sends nothing; with the device back the press programs.
TEST_F(IdentityWindowTest, APressOnALineThatWentAwaySaysSoAndWorksOnceItIsBack) {
    productionFlag = true;
    main->ApplyMenuGating();
    struct Case {
        const char* command;
        std::function<IdentityLogic*()> open;
        std::function<std::vector<QPushButton*>()> buttons;
        std::function<void()> programBack;
        std::function<bool()> programmed;
    };
    const Case cases[] = {
        {"menuEditProgCommentID",
         [&]() -> IdentityLogic* {
             auto* w = openAndFetch("menuEditProgCommentID", &IdentityWindowTest::commentWindow);
             return w ? &w->logic : nullptr;
         },
         [&] {
             return std::vector<QPushButton*>{commentWindow()->buttonProgShortId,
                                              commentWindow()->buttonProgCommentStr};
         },
         [&] {
             commentWindow()->textComment->setText("Back");
             commentWindow()->buttonProgCommentStr->click();
         },
         [&] { return modem.saved.comment == "Back"; }},
        {"menuTestProgSN",
         [&]() -> IdentityLogic* {
             auto* w = openAndFetch("menuTestProgSN", &IdentityWindowTest::snWindow);
             return w ? &w->logic : nullptr;
         },
         [&] { return std::vector<QPushButton*>{snWindow()->buttonInitTalvora}; },
         [&] {
             snWindow()->textDecimalID->setText("1000");
             snWindow()->buttonInitTalvora->click();
         },
         [&] { return modem.saved.serialNumber == 1000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        IdentityLogic* logic = c.open();
        ASSERT_NE(logic, nullptr);
        serialPrimary->failOpen = true;
        serialPrimary->hangUp();
        ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, 2000));
        modem.commands.clear();
        for (QPushButton* button : c.buttons()) {
            SCOPED_TRACE(button->text().toStdString());
            boxes.clear();
            button->click();
            EXPECT_EQ(boxTexts(), "Could Not Open Com Port 1\r\nPort not available|");
            EXPECT_TRUE(modem.commands.empty());
            EXPECT_EQ(logic->requestState(), IdState::Idle);
        }

        serialPrimary->failOpen = false;
        boxes.clear();
        c.programBack();
        ASSERT_TRUE(ranToIdle(*logic)) << boxTexts();
        EXPECT_TRUE(c.programmed());
        EXPECT_EQ(boxTexts(), "");
    }
}

// Opened on a line already gone, an identity window tells the line's failure once, in the port's
// box, however often its boxes hand the activation back to it, and stays open: its button tries the
// line again, and programs once it is back.
TEST_F(IdentityWindowTest, OpenedOnALineAlreadyGoneTellsOnceAndStaysForItsButtons) {
    productionFlag = true;
    main->ApplyMenuGating();
    struct Case {
        const char* command;
        WindowId id;
        std::function<ModemForm<IdentityHost>*()> window;
        std::function<IdentityLogic&()> logic;
        std::function<void()> program;
        std::function<bool()> programmed;
    };
    const Case cases[] = {
        {"menuEditProgCommentID", WindowId::formProgCommentID, [&] { return commentWindow(); },
         [&]() -> IdentityLogic& { return commentWindow()->logic; },
         [&] {
             commentWindow()->textComment->setText("Back");
             commentWindow()->buttonProgCommentStr->click();
         },
         [&] { return modem.saved.comment == "Back"; }},
        {"menuTestProgSN", WindowId::formProgSN, [&] { return snWindow(); },
         [&]() -> IdentityLogic& { return snWindow()->logic; },
         [&] {
             snWindow()->textDecimalID->setText("1000");
             snWindow()->buttonInitTalvora->click();
         },
         [&] { return modem.saved.serialNumber == 1000; }},
    };
    std::vector<std::string> shown;
    const Case* current = nullptr;
    int reactivations = 0;
    SetMessageBoxHandler([&](const MsgBoxRequest& box) {
        shown.push_back(box.text);
        // A box that closes gives the activation back to the window in front.
        if (ModemForm<IdentityHost>* w = current ? current->window() : nullptr;
            w && w->isVisible() && ++reactivations < 5)
            tool(current->id)->runActivation();
        return DefaultAnswer(box);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        current = &c;
        serialPrimary->failOpen = false;
        ASSERT_TRUE(portPrimary().OpenCommPort(true));
        serialPrimary->failOpen = true;
        serialPrimary->hangUp();
        ASSERT_TRUE(runEventsUntil([&] { return !shown.empty(); }));
        shown.clear();
        reactivations = 0;
        main->RunCommand(c.command);
        ASSERT_NE(c.window(), nullptr);
        tool(c.id)->runActivation();
        EXPECT_EQ(shown, (std::vector<std::string>{"Could Not Open Com Port 1\r\nPort not available"}));
        ASSERT_TRUE(tool(c.id)->loaded());
        EXPECT_EQ(c.logic().requestState(), IdState::Idle);

        // The user's presses come after the opening's events, and after each other's.
        for (const bool back : {false, true}) {
            shown.clear();
            serialPrimary->failOpen = !back;
            QCoreApplication::processEvents();
            c.program();
            if (!back) {
                EXPECT_EQ(shown,
                          (std::vector<std::string>{"Could Not Open Com Port 1\r\nPort not available"}));
                ASSERT_TRUE(tool(c.id)->loaded());
            }
        }
        ASSERT_TRUE(ranToIdle(c.logic()));
        EXPECT_TRUE(c.programmed());
        EXPECT_TRUE(shown.empty()) << shown.front();
        tool(c.id)->unload();
    }
}

// Escape closes either window, as its Close button does.
TEST_F(IdentityWindowTest, EscapeClosesTheWindow) {
    const std::tuple<const char*, WindowId, std::function<QWidget*()>> windows[] = {
        {"menuEditProgCommentID", WindowId::formProgCommentID, [this] { return commentWindow(); }},
        {"menuTestProgSN", WindowId::formProgSN, [this] { return snWindow(); }},
    };
    for (const auto& [command, id, form] : windows) {
        SCOPED_TRACE(command);
        main->RunCommand(command);
        ASSERT_TRUE(tool(id)->loaded());
        QShortcut* escape = nullptr;
        for (QShortcut* s : form()->findChildren<QShortcut*>())
            if (s->key() == QKeySequence(Qt::Key_Escape)) escape = s;
        ASSERT_NE(escape, nullptr);
        emit escape->activated();
        EXPECT_TRUE(runEventsUntil([&] { return !tool(id)->loaded(); }, 2000));
    }
}

// Opened without DSR, the window says so and closes.
TEST_F(IdentityWindowTest, OpenedWithoutDsrTellsAndCloses) {
    serialPrimary->dsrLine = false;
    portPrimary().timerCtrl_Timer();
    main->RunCommand("menuEditProgCommentID");
    EXPECT_TRUE(runEventsUntil([&] { return !tool(WindowId::formProgCommentID)->loaded(); }, 2000));
    EXPECT_EQ(boxTexts(), std::string(kNoDsrText) + "|");
    EXPECT_FALSE(tool(WindowId::formParmsGetCurrent)->loaded());
}

}  // namespace tgx::test
