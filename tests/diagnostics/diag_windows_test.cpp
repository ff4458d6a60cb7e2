// The three diagnostics windows opened through the main window's Utilities menu, with the simulated
// modem on the primary port's fake serial control: the offline window reads the local modem's
// settings and polls it, the online window shows what the modem sends by itself, and the alarm window
// edits and saves its file.
#include <sys/stat.h>

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <filesystem>
#include <optional>
#include <tuple>

#include "controls/numfield/spinval.h"
#include "diagnostics/diafile.h"
#include "diagnostics/formdiagfilt.h"
#include "diagnostics/formoffline.h"
#include "diagnostics/formonline.h"
#include "offline_fixture.h"
#include "platform/ini.h"
#include "ptylink.h"
#include "transfer/query_fixture.h"
#include "windowbase/fielddrag.h"
#include "windowclock.h"

namespace tgx::test {

namespace {

template <typename Entry>
auto* FormOf(ToolWindow* w) {
    auto* e = dynamic_cast<Entry*>(w);
    return e ? e->window() : nullptr;
}

}  // namespace

class DiagWindowsTest : public QueryTest {
  protected:
    void SetUp() override {
        QueryTest::SetUp();
        modem.prefer("diagnostics");
        diag().on = true;
        modem.loadRecord(OfflineModemRecord());
        diagAlarmLimits = kDefaultAlarmLimits;
    }
    void TearDown() override {
        QueryTest::TearDown();
        diagIdList = DiagIdList{};
        diagAlarmLimits = DiagAlarmLimits{};
    }
    formOffLine* offline() { return FormOf<OfflineWindow>(tool(WindowId::formOffLine)); }
    formOnLine* online() { return FormOf<OnlineWindow>(tool(WindowId::formOnLine)); }
    formDiagFilt* alarms() { return FormOf<DiagFiltWindow>(tool(WindowId::formDiagFilt)); }
    SimDiagnostics& diag() { return *modem.group<SimDiagnostics>(); }
    // Opens the alarm window and saves its table as `file`, the window's file from then on.
    ::testing::AssertionResult openAlarmsOn(const std::string& file) {
        main->RunCommand("menuUtilsDiagFilter");
        if (!alarms()) return ::testing::AssertionFailure() << "no alarm window";
        dialogs.queueAnswer(file);
        if (!alarms()->buttonSaveAs_Click())
            return ::testing::AssertionFailure() << "not saved: " << boxTexts();
        return ::testing::AssertionSuccess();
    }

    // Opens the offline window and lets it read the local modem's settings.
    void openOffline() {
        main->RunCommand("menuUtilsOffLineDiags");
        ASSERT_TRUE(offline() && offline()->loaded());
        ASSERT_TRUE(
            runEventsUntil([&] { return offline() && offline()->logic.requestState() == kOffIdle; }, 5000))
            << offline()->logic.requestState();
        settle();
    }
    void runOffline() {
        for (int i = 0; i < 50 && offline() && offline()->logic.requestState() != kOffIdle; ++i) {
            settle();
            if (offline() && offline()->logic.requestState() != kOffIdle) offline()->timerResponse_Timer();
        }
    }

    // The test fires the offline window's time-outs: its own timer never adds one.
    HeldTimers heldTimer{ResponseTimerOf<formOffLine>};
};

TEST_F(DiagWindowsTest, UtilitiesMenuOpensTheThreeWindows) {
    for (const char* name : {"menuUtilsDiagFilter", "menuUtilsOffLineDiags", "menuUtilsOnLineDiags"})
        EXPECT_TRUE(main->action(name)->isEnabled()) << name;
    main->RunCommand("menuUtilsDiagFilter");
    ASSERT_TRUE(alarms() && alarms()->loaded());
    EXPECT_EQ(alarms()->windowTitle(), "Diagnostic IDs and Alarms");
}

TEST_F(DiagWindowsTest, OfflineWindowReadsTheLocalModemAndPollsIt) {
    openOffline();
    EXPECT_EQ(offline()->textLocalId->NumVal(), 1);
    EXPECT_TRUE(offline()->logic.parmsRequested());
    offline()->buttonDiagsRead->click();
    runOffline();
    EXPECT_EQ(offline()->labelUnitId->text(), "1");
    EXPECT_EQ(offline()->labelRssiLevel->text(), "-85 dBm");
    EXPECT_EQ(offline()->labelTxTimeout->text(), "45 S");
    EXPECT_EQ(boxTexts(), "");
}

// Each status the window may show stands whole, the longest the one warning of a transmitter that
// may be keyed: the label was laid out for "Rx'ing".
TEST_F(DiagWindowsTest, OfflineStatusShowsEachOfItsTextsWhole) {
    openOffline();
    for (const char* status : {"Rx'ing", "Tx'ing", "Tx Failed", kTxMayBeKeyedText}) {
        offline()->setXcvrStatus(status);
        settle();
        QLabel* label = offline()->labelXcvrStatus;
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
            << status;
    }
}

// A double click on the local ID drags it off to another window's field.
TEST_F(DiagWindowsTest, OfflineLocalIdDragsOnADoubleClick) {
    openOffline();
    std::vector<Spinval*> dragged;
    FieldDragCopy::SetDragStarterForTests([&dragged](Spinval* f) { dragged.push_back(f); });
    doubleClick(offline()->textLocalId->textDigits());
    FieldDragCopy::SetDragStarterForTests({});
    EXPECT_EQ(dragged, std::vector<Spinval*>{offline()->textLocalId});
}

// A remote unit not read yet shows no ID of its own, as none of its readings, until its DIAG answers.
TEST_F(DiagWindowsTest, OfflineWindowShowsDashesForARemoteNotReadYet) {
    SetDiagIdList({7});
    modem.remoteUnits = {7};
    openOffline();
    offline()->buttonDiagsRead->click();
    runOffline();
    ASSERT_EQ(offline()->labelUnitId->text(), "1");
    offline()->optionRemote->click();
    EXPECT_EQ(offline()->labelUnitId->text(), "----");
    EXPECT_EQ(offline()->labelRssiLevel->text(), "---- dBm");
    offline()->buttonDiagsRead->click();
    runOffline();
    EXPECT_EQ(offline()->labelUnitId->text(), "7");
}

TEST_F(DiagWindowsTest, ClosingTheProgramWhileKeyedSendsTheKeyOff) {
    openOffline();
    offline()->keyF5();
    runOffline();
    ASSERT_TRUE(diag().unit(1).keyed);
    modem.commands.clear();
    main->close();
    settle();
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"TXOFF"}));
}

// Keyed by F5, or with F5 waiting for a request to end, the window loses its line: the device goes
// away (the port closes), or the cable is pulled (DSR drops). The keyed state ends at once (a keying
// that went out may have been taken: the status says so; one still waiting never goes out), the
// person is told one thing, the keying's hold is given back, and once the line is back the window's
// poll reads the modem on it first; the same modem, which may still be keyed, is sent TXOFF before
// anything else, the status says it receives, and nothing keys the modem until F5 is pressed again.
enum class Keying { Keyed, Waiting };
enum class LineLoss { DeviceGone, CablePulled };

class OfflineKeyedLineLostTest : public DiagWindowsTest,
                                 public ::testing::WithParamInterface<std::tuple<Keying, LineLoss>> {
  protected:
    long count(const std::string& command) const {
        return std::count(modem.commands.begin(), modem.commands.end(), command);
    }
};

TEST_P(OfflineKeyedLineLostTest, TheKeyingEndsAtOnceAndNothingKeysUntilF5) {
    const auto [keying, loss] = GetParam();
    openOffline();
    formOffLine* w = offline();
    if (keying == Keying::Keyed) {
        w->keyF5();
        runOffline();
        ASSERT_TRUE(diag().unit(1).keyed);
    } else {
        modem.fault = SimModem::Fault::Silent;  // Get Diags stays outstanding: F5 waits for it
        w->buttonDiagsRead->click();
        ASSERT_NE(w->logic.requestState(), kOffIdle);
        w->keyF5();
        ASSERT_EQ(count("TXON 1"), 0);
    }
    ASSERT_EQ(w->labelXcvrStatus->text(), "Tx'ing");
    ASSERT_EQ(portPrimary().LineOwner(), w);
    ASSERT_EQ(boxTexts(), "");
    const QString unkeyed = keying == Keying::Keyed ? kTxMayBeKeyedText : "Rx'ing";  // as the loss is told

    // What the window shows and holds as the person is told of the loss.
    std::optional<QString> statusWhenTold;
    const QObject* holderWhenTold = w;
    boxes.onShow = [&](const MsgBoxRequest&) {
        if (statusWhenTold) return;
        statusWhenTold = w->labelXcvrStatus->text();
        holderWhenTold = portPrimary().LineOwner();
    };
    if (loss == LineLoss::DeviceGone) {
        serialPrimary->failOpen = true;  // away until the test brings it back
        serialPrimary->hangUp();
        ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }));
        EXPECT_EQ(boxTexts().rfind("Lost Com Port 1\r\n", 0), 0u) << boxTexts();
    } else {
        serialPrimary->dsrLine = false;
        ASSERT_TRUE(runEventsUntil([&] { return w->logic.requestState() == kOffDsrOff; }));
        EXPECT_EQ(boxTexts(), "");  // the status says it, as the readings stop
    }
    EXPECT_EQ(w->labelXcvrStatus->text(), unkeyed);
    if (statusWhenTold) {
        EXPECT_EQ(*statusWhenTold, unkeyed) << "the box came before the keyed state ended";
        // (A Get Diags still on its way holds the line as a request of the window's until it ends.)
        if (keying == Keying::Keyed) {
            EXPECT_EQ(holderWhenTold, nullptr) << "the box came before the hold was given back";
        }
    }
    EXPECT_FALSE(w->logic.txDisplayOn());
    EXPECT_FALSE(w->logic.keyedUnit().has_value());
    if (loss == LineLoss::DeviceGone) runOffline();  // the Get Diags on its way ends
    EXPECT_EQ(portPrimary().LineOwner(), nullptr);
    EXPECT_EQ(boxes.shown().size(), loss == LineLoss::DeviceGone ? 1u : 0u) << boxTexts();
    boxes.onShow = nullptr;

    // Back: the window reads the modem again and polls its level, and keys nothing by itself.
    boxes.clear();
    modem.commands.clear();
    modem.fault = SimModem::Fault::None;
    if (loss == LineLoss::DeviceGone)
        serialPrimary->failOpen = false;
    else
        serialPrimary->dsrLine = true;
    ASSERT_TRUE(runEventsUntil(
        [&] {
            runOffline();
            return portPrimary().GetCommPortOpen() && w->logic.requestState() == kOffIdle &&
                   count("GETRSSI") >= 2;
        },
        10000))
        << boxTexts();
    EXPECT_EQ(count("TXON 1"), 0);
    EXPECT_TRUE(w->logic.record().current(portPrimary())) << "read by its poll";
    const bool unkeyedByThePort = keying == Keying::Keyed;
    EXPECT_EQ(count("TXOFF"), unkeyedByThePort ? 1 : 0) << testing::PrintToString(modem.commands);
    if (unkeyedByThePort) {
        const auto heard = [&](const char* command) {
            return std::find(modem.commands.begin(), modem.commands.end(), command) - modem.commands.begin();
        };
        EXPECT_LT(heard("TXOFF"), heard("GETRSSI")) << testing::PrintToString(modem.commands);
    }
    EXPECT_FALSE(diag().unit(1).keyed);
    EXPECT_EQ(w->labelXcvrStatus->text(), "Rx'ing");
    EXPECT_EQ(boxTexts(), "");

    // F5 keys it again.
    w->keyF5();
    runOffline();
    EXPECT_EQ(count("TXON 1"), 1);
    EXPECT_EQ(w->labelXcvrStatus->text(), "Tx'ing");
    EXPECT_EQ(portPrimary().LineOwner(), w);
}

INSTANTIATE_TEST_SUITE_P(, OfflineKeyedLineLostTest,
                         ::testing::Combine(::testing::Values(Keying::Keyed, Keying::Waiting),
                                            ::testing::Values(LineLoss::DeviceGone, LineLoss::CablePulled)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == Keying::Keyed ? "Keyed"
                                                                                         : "F5Waiting") +
                                    (std::get<1>(info.param) == LineLoss::DeviceGone ? "DeviceGone"
                                                                                     : "CablePulled");
                         });

TEST_F(DiagWindowsTest, OnlineWindowShowsTheModemsLinesInItsGrid) {
    main->RunCommand("menuUtilsOnLineDiags");
    ASSERT_TRUE(online() && online()->loaded());
    ASSERT_TRUE(
        runEventsUntil([&] { return online() && online()->logic.requestState() == kOnReceiving; }, 5000));
    diag().sendOnlineLine("0005,+025,13.8,-085,-090,04.5,0,012,015");
    diag().sendOnlineLine("0009,+025,13.8,-085,0,04.5,0,012,015");
    ASSERT_TRUE(runEventsUntil([&] { return online()->store.rowsInUse() == 2; }));
    online()->flushGrid();
    QAbstractItemModel* m = online()->gridRxData->model();
    EXPECT_EQ(m->rowCount(), kOnlineBaseRows);
    EXPECT_EQ(m->columnCount(), kOnlineColumns);
    EXPECT_EQ(m->index(0, 0).data().toString(), "5");
    EXPECT_EQ(m->index(1, 5).data().toString(), "~");
    EXPECT_EQ(m->index(1, 1).data().toString(), "+25");
}

// Each alarm mark's narrow column stands under the heading of the quantity it marks: no line divides
// the heading there, as one divides the headings of two quantities, so the narrow column does not read
// as an empty column of its own.
TEST_F(DiagWindowsTest, OnlineWindowShowsEachAlarmMarkUnderItsQuantitysHeading) {
    main->RunCommand("menuUtilsOnLineDiags");
    ASSERT_TRUE(online() && online()->loaded());
    QHeaderView* header = online()->gridRxData->horizontalHeader();
    const QImage drawn = header->grab().toImage();
    // Along a row above the headings' text: the left edge of a column, and the heading's fill just
    // before it.
    const int y = 3;
    const auto dividedAt = [&](int column) {
        const int x = header->sectionViewportPosition(column);
        return drawn.pixel(x - 1, y) != drawn.pixel(x - 4, y);
    };
    ASSERT_TRUE(dividedAt(1)) << "the headings of two quantities are divided";
    for (int column : {2, 4, 6, 8, 11}) {
        ASSERT_TRUE(header->model()->headerData(column, Qt::Horizontal).toString().isEmpty()) << column;
        EXPECT_FALSE(dividedAt(column))
            << "the alarm column " << column << " stands apart from "
            << header->model()->headerData(column - 1, Qt::Horizontal).toString().toStdString();
        EXPECT_TRUE(dividedAt(column + 1)) << column;
    }
}

TEST_F(DiagWindowsTest, AlarmWindowAsksNothingWhenTheProgramCloses) {
    main->RunCommand("menuUtilsDiagFilter");
    ASSERT_TRUE(alarms());
    alarms()->textFilterID->setNumVal(7);
    alarms()->buttonAdd_Click();
    EXPECT_TRUE(alarms()->logic.dataChanged);
    main->close();
    EXPECT_EQ(boxTexts(), "");
    EXPECT_EQ(diagIdList.diagIdCount, 0);  // nothing applied
}

// Save clears the changed mark once it has written the edits; a Save that falls back to Save As
// clears it only when that writes, so that a cancelled or failed save still asks at closing. Save As
// by itself leaves the mark as it was.
TEST_F(DiagWindowsTest, SaveClearsTheChangedMarkOnceWrittenAndSaveAsLeavesIt) {
    main->RunCommand("menuUtilsDiagFilter");
    ASSERT_TRUE(alarms());
    alarms()->textFilterID->setNumVal(7);
    alarms()->buttonAdd_Click();
    const std::string unwritable = dir.path("no folder/filter.dia");
    dialogs.queueAnswer(unwritable);
    EXPECT_FALSE(alarms()->buttonSave_Click());
    EXPECT_EQ(boxTexts(), "Could not write " + unwritable + "!\r\nNo such file or directory.|");
    EXPECT_TRUE(alarms()->logic.dataChanged);
    EXPECT_FALSE(alarms()->buttonSave_Click());  // its Save As cancelled
    EXPECT_TRUE(alarms()->logic.dataChanged);
    EXPECT_FALSE(alarms()->buttonSaveAs_Click());  // cancelled
    EXPECT_TRUE(alarms()->logic.dataChanged);
    const std::string file = dir.path("site.dia");
    dialogs.queueAnswer(file);
    EXPECT_TRUE(alarms()->buttonSaveAs_Click());  // a new file is created
    EXPECT_TRUE(alarms()->logic.dataChanged);
    DiagIdList read;
    DiagAlarmLimits limits;
    readDiaFile(file, read, limits);
    EXPECT_EQ(read.diagIdCount, 1);
    EXPECT_EQ(read.entries[0].id, 7);
    EXPECT_TRUE(alarms()->buttonSave_Click());  // to the file it now has
    EXPECT_FALSE(alarms()->logic.dataChanged);

    // The file gone, Save asks for a name and clears the mark once it has written there.
    ASSERT_TRUE(std::filesystem::remove(file));
    alarms()->textFilterID->setNumVal(9);
    alarms()->buttonAdd_Click();
    const std::string other = dir.path("other.dia");
    dialogs.queueAnswer(other);
    EXPECT_TRUE(alarms()->buttonSave_Click());
    EXPECT_FALSE(alarms()->logic.dataChanged);
    readDiaFile(other, read, limits);
    EXPECT_EQ(read.diagIdCount, 2);
}

TEST_F(DiagWindowsTest, AnAlarmFileThatIsNoFileIsRefusedWithTheReason) {
    main->RunCommand("menuUtilsDiagFilter");
    ASSERT_TRUE(alarms());
    const std::string shown = alarms()->labelFilename->text().toStdString();
    alarms()->textFilterID->setNumVal(7);
    alarms()->buttonAdd_Click();
    const std::string folder = dir.path("alarms.dia");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string reason = "\r\nIt is not a file but a device, a pipe or a folder.";
    dialogs.queueAnswer(folder);
    alarms()->buttonOpen_Click();
    EXPECT_EQ(boxTexts(), "The alarm/filter file " + folder + " could not be read." + reason + "|");
    EXPECT_EQ(alarms()->labelFilename->text().toStdString(), shown);
    EXPECT_TRUE(alarms()->logic.dataChanged) << "the edits stay";
    boxes.clear();
    dialogs.queueAnswer(folder);
    EXPECT_FALSE(alarms()->buttonSaveAs_Click());
    EXPECT_EQ(boxTexts(), "Could not write " + folder + "!" + reason + "|");
    EXPECT_TRUE(alarms()->logic.dataChanged);
}

// The file's name is shown as it is: in lower case it would name another file.
TEST_F(DiagWindowsTest, TheFileIsShownByItsOwnName) {
    const std::string file = dir.path("Site North.DIA");
    ASSERT_TRUE(openAlarmsOn(file));
    EXPECT_EQ(alarms()->labelFilename->text().toStdString(), file);
    alarms()->labelFilename->clear();
    dialogs.queueAnswer(file);
    alarms()->buttonOpen_Click();
    EXPECT_EQ(alarms()->labelFilename->text().toStdString(), file);
}

// The table the window writes at shut-down, when its file cannot take it, is told with the settings.
TEST_F(DiagWindowsTest, UnwritableTableFileIsToldAtShutDown) {
    const std::string file = dir.path("site.dia");
    ASSERT_TRUE(openAlarmsOn(file));
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    boxes.clear();
    ASSERT_TRUE(main->close());
    EXPECT_EQ(boxTexts(), "The settings could not be saved to " + file + ".\r\nThe file is read-only.|");
}

// A Save As that could not write keeps the window on the file it had: Save writes there again, and
// the program does not take the unwritten name for its file at shut-down.
TEST_F(DiagWindowsTest, AFailedSaveAsKeepsTheFileItHad) {
    const std::string file = dir.path("site.dia");
    ASSERT_TRUE(openAlarmsOn(file));
    dialogs.queueAnswer(dir.path("no folder/filter.dia"));
    EXPECT_FALSE(alarms()->buttonSaveAs_Click());
    alarms()->textFilterID->setNumVal(9);
    alarms()->buttonAdd_Click();
    boxes.clear();
    EXPECT_TRUE(alarms()->buttonSave_Click());
    DiagIdList read;
    DiagAlarmLimits limits;
    readDiaFile(file, read, limits);
    EXPECT_EQ(read.diagIdCount, 1);
    ASSERT_TRUE(main->close());
    EXPECT_EQ(boxTexts(), "");
}

// The online window's on and off settings read as the program writes them ("True", "False", in any
// case) and as the numbers older files hold (non-zero on).
TEST_F(DiagWindowsTest, OnlineWindowReadsItsOnAndOffSettingsInEitherForm) {
    auto* entry = dynamic_cast<OnlineWindow*>(tool(WindowId::formOnLine));
    ASSERT_TRUE(entry);
    const std::string section = "Online Diagnostics Window";
    const std::string file = dir.path("online.ini");
    struct Case {
        const char* text;
        bool on;
    };
    for (const Case& c : {Case{"True", true},
                          {"TRUE", true},
                          {"-1", true},
                          {"1", true},
                          {"False", false},
                          {"false", false},
                          {"0", false}}) {
        SCOPED_TRACE(c.text);
        writeFile(file, "[" + section + "]\r\nID List=" + c.text + "\r\nID Selected=" + c.text +
                            "\r\nSlotted Display=" + c.text + "\r\n");
        ini::ClearProfileCache();
        entry->filterIdList = entry->filterIdSelected = entry->slottedDisplay = !c.on;
        entry->RestoreFormParameters(file, section);
        EXPECT_EQ(entry->filterIdList, c.on);
        EXPECT_EQ(entry->filterIdSelected, c.on);
        EXPECT_EQ(entry->slottedDisplay, c.on);
    }
    // What the window writes reads back.
    const std::string written = dir.path("written.ini");
    entry->openedThisRun = true;
    entry->filterIdList = entry->slottedDisplay = true;
    entry->filterIdSelected = false;
    entry->SaveFormParameters(written, section);
    EXPECT_EQ(ini::GetProfileString(written, section, "ID List"), "True");
    EXPECT_EQ(ini::GetProfileString(written, section, "ID Selected"), "False");
    entry->filterIdList = entry->slottedDisplay = false;
    entry->filterIdSelected = true;
    entry->RestoreFormParameters(written, section);
    EXPECT_TRUE(entry->filterIdList);
    EXPECT_FALSE(entry->filterIdSelected);
    EXPECT_TRUE(entry->slottedDisplay);
}

TEST_F(DiagWindowsTest, UserCloseAsksAndYesSavesTheEdits) {
    const std::string file = dir.path("site.dia");
    ASSERT_TRUE(openAlarmsOn(file));
    alarms()->textFilterID->setNumVal(9);
    alarms()->buttonAdd_Click();
    boxes.queueAnswer(MsgResult::Cancel);
    alarms()->buttonOk_Click();
    EXPECT_TRUE(alarms() && alarms()->loaded());
    boxes.queueAnswer(MsgResult::Yes);
    alarms()->buttonOk_Click();
    EXPECT_TRUE(runEventsUntil([&] { return !alarms() || !alarms()->loaded(); }));
    EXPECT_EQ(boxTexts(), "Save Data before closing?|Save Data before closing?|");
    DiagIdList read;
    DiagAlarmLimits limits;
    readDiaFile(file, read, limits);
    EXPECT_EQ(read.diagIdCount, 1);
    EXPECT_EQ(read.entries[0].id, 9);
}

}  // namespace tgx::test

namespace tgx::test {

// Over a TCP link the online window only listens. When the modem's end goes away and comes back,
// the window connects again as the windows that send do on their next request: while it is in
// front, the link is tried at each response interval, a refusal told once, and the reports flow
// again once the connection stands.
TEST_F(DiagWindowsTest, OnlineWindowOverTcpConnectsAgainWhenTheModemComesBack) {
    ASSERT_NO_FATAL_FAILURE(useTcp());
    classComm& port = portPrimary();
    main->RunCommand("menuUtilsOnLineDiags");
    ASSERT_TRUE(online() && online()->loaded());
    ASSERT_TRUE(
        runEventsUntil([&] { return online() && online()->logic.requestState() == kOnReceiving; }, 5000))
        << boxTexts();
    settle();
    diag().sendOnlinePacket(SimOnlinePacket(5, {}));
    ASSERT_TRUE(runEventsUntil([&] { return online()->store.recordCount() == 1; }));

    boxes.clear();
    tcpPrimary->connectAnswer = platform::FakeSocket::ConnectAnswer::Error;
    tcpPrimary->playClose();  // the modem's end goes away
    ASSERT_FALSE(port.GetCommPortOpen());
    const auto connects = [&] {
        return std::count(tcpPrimary->calls.begin(), tcpPrimary->calls.end(), "connect");
    };
    const auto before = connects();
    ASSERT_TRUE(runEventsUntil([&] { return connects() >= before + 2; }, 8000)) << "tried again while away";
    EXPECT_FALSE(port.GetCommPortOpen());
    EXPECT_LE(boxes.shown().size(), 1u) << boxTexts();

    tcpPrimary->connectAnswer = platform::FakeSocket::ConnectAnswer::Connect;  // and comes back
    ASSERT_TRUE(runEventsUntil([&] { return port.GetCommPortOpen(); }, kEndToEndLimitMs)) << boxTexts();
    diag().sendOnlinePacket(SimOnlinePacket(6, {}));
    EXPECT_TRUE(runEventsUntil([&] { return online()->store.recordCount() == 2; }));
    EXPECT_TRUE(online()->loaded());
}

}  // namespace tgx::test
