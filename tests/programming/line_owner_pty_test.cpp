// A line has one owner at a time, and the port asks who it is: while a run holds the primary line
// (a flash between two blocks, a copy's request sequence awaiting its reply, a keyed transmitter),
// another window comes at the line by every road (its opening, its activation, its late joining of
// the port's lists, a press, its timer, or being what is left in front when the owner is minimised).
// Each time at most one box is shown, nothing that window writes or sets reaches the line, and the
// owner's run ends as it should without a click. End to end through the termios layer, with the
// simulated modem and its boot loader on the master side of a pseudo-terminal; every write and every
// setting the program makes on the line is recorded with the window the port knew as its sender.
#include <QLineEdit>

#include "benchtest/formtstarray.h"
#include "benchtest/formusertest.h"
#include "diagnostics/formoffline.h"
#include "flash_shell_fixture.h"
#include "simmodem/benchwindows.h"
#include "simmodem/diagnostics.h"
#include "terminals/formhextext.h"
#include "transfer/formlistrequest.h"
#include "transfer/formparmsrdwr.h"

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
    bool failOpen = false;
    std::vector<const QObject*> senders;
    std::vector<const QObject*> setters;
};

enum class Owner { Flash, Sequence, Keyed };
enum class Road { Opening, Activation, LateRegistration, Press, Timer, MinimiseOwner };

struct Case {
    Owner owner;
    Road road;
};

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
    }
    return "";
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << Name(c.owner) << "x" << Name(c.road);
}

// A block of the firmware's first bank, some way into the transfer.
constexpr int kHeldBlock = 280 + 75;

}  // namespace

class LineOwnerTest : public FlashShellTest, public ::testing::WithParamInterface<Case> {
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
            case Road::Opening:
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
        }
        ASSERT_TRUE(waitFor(refused)) << "the window never came at the line";
        if (road == Road::MinimiseOwner) {
            subOf(ownerWidget)->showNormal();
            main->mdiArea()->setActiveSubWindow(subOf(ownerWidget));
        }
    }

    WatchedPort* watched = nullptr;
    QWidget* ownerWidget = nullptr;
};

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
    const QObject* owner = ownerWidget;

    ASSERT_NO_FATAL_FAILURE(takeRoad(c.road));
    const std::string told = BoxTexts(boxes);
    EXPECT_LE(boxes.shown().size(), 1u) << told;
    if (!told.empty()) {
        EXPECT_EQ(told, "Must close " + caption + " before performing this operation.|");
    }
    for (const QObject* sender : watched->senders)
        EXPECT_EQ(sender, owner) << "another window's bytes reached the line";
    for (const QObject* setter : watched->setters) EXPECT_EQ(setter, owner) << "another window set the line";
    if (c.owner == Owner::Flash) {
        for (const std::string& request : loader.heardWhileHeld)
            EXPECT_EQ(request, "W" + std::to_string(kHeldBlock));
    }

    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(endOwner(c.owner));
}

namespace {

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (Owner o : {Owner::Flash, Owner::Sequence, Owner::Keyed})
        for (Road r : {Road::Opening, Road::Activation, Road::LateRegistration, Road::Press, Road::Timer,
                       Road::MinimiseOwner})
            // The keyed user test is itself the window whose timer comes at the line in the other rows.
            if (!(o == Owner::Keyed && r == Road::Timer)) cases.push_back({o, r});
    return cases;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Roads, LineOwnerTest, ::testing::ValuesIn(AllCases()), [](const auto& info) {
    return std::string(Name(info.param.owner)) + "_" + Name(info.param.road);
});

// Quitting the program, or the flash window's close box, in the middle of the block transfer says that
// the modem is left half-written in its boot loader, and No keeps everything going: the run writes the
// rest and ends as it should. Nothing more is asked on the way.
class QuitMidFlashTest : public FlashShellTest {};

TEST_F(QuitMidFlashTest, TheQuestionSaysWhatIsLeftAndNoGoesOn) {
    loader.holdAckOf = kHeldBlock;
    main->RunCommand("menuProgramFirmware");
    ASSERT_TRUE(flash() && flash()->loaded());
    ASSERT_TRUE(programActive());
    flash()->buttonOk->click();
    ASSERT_TRUE(driveFlash([&] { return loader.ackHeld(); })) << BoxTexts(boxes) << seen();
    boxes.clear();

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
