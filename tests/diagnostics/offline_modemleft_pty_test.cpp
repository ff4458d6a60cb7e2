// Offline Diagnostics once its modem has left the line (the cable pulled and a modem plugged in, or
// the modem's restart): F5 keys nothing until the window has read the modem on the line again, and
// what it keys with then (the Tx time-out the display runs for, the short ID it shows) is that
// modem's, whether it is the same modem, another with a serial number, or another fresh from the
// factory. End to end through the termios layer, on a pseudo-terminal with the simulated modem.
#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <algorithm>
#include <string>
#include <tuple>

#include "benchtest/formtestleds.h"
#include "controls/numfield/spinval.h"
#include "diagnostics/formoffline.h"
#include "simmodem/diagnostics.h"
#include "testmode/lostline_fixture.h"

namespace tgx::test {

namespace {

// Which modem is on the line afterwards.
enum class Back { SameModem, AnotherWithASerial, AnotherFactoryFresh };
// Where the window stands while its modem leaves and comes back.
enum class Where { InFront, Behind };

const char* NameOf(Back b) {
    switch (b) {
        case Back::SameModem:
            return "SameModem";
        case Back::AnotherWithASerial:
            return "AnotherWithASerial";
        case Back::AnotherFactoryFresh:
            return "AnotherFactoryFresh";
    }
    return "";
}

// The first modem: unit 1, Tx time-out 45 s, both external I/O lines outputs.
RadioParms FirstRecord(Back back) {
    RadioParms r = ModemRecord();
    r.Device0Parms.txTimeout = 45;
    r.Device0Parms.externalIo = kExt1IsOutput | kExt2IsOutput;
    if (back == Back::AnotherFactoryFresh) r.VersionInfo.serialNumber = 0;
    return r;
}

// The modem on the line afterwards; another one is unit 7 with a Tx time-out of 20 s.
RadioParms BackRecord(Back back) {
    RadioParms r = FirstRecord(back);
    if (back == Back::SameModem) return r;
    if (back == Back::AnotherWithASerial) r.VersionInfo.serialNumber = 0x5678;
    r.VersionInfo.shortId = r.Device0Parms.originAddress = 7;
    r.Device0Parms.txTimeout = 20;
    return r;
}

// The last command of a settings read.
constexpr char kLastRead[] = "DEV02NOVPARD";

}  // namespace

class OfflinePtyTest : public TestModeLostLineTest {
  protected:
    // The modem holds `record` and answers the diagnostics window's commands.
    static void Prepare(SimModem& m, const RadioParms& record) {
        LoadModem(m, record);
        m.prefer("diagnostics");
        m.group<SimDiagnostics>()->on = true;
    }
    formOffLine* offline() {
        auto* entry = dynamic_cast<OfflineWindow*>(tool(WindowId::formOffLine));
        return entry && entry->loaded() ? entry->window() : nullptr;
    }
    // The window's settings read is over and nothing is on its way.
    bool readDone() {
        formOffLine* w = offline();
        return w && w->logic.parmsRequested() && w->logic.requestState() != kOffReadingSettings &&
               !tool(WindowId::formParmsGetCurrent)->loaded() && modem->pendingReplies() == 0;
    }
};

class OfflineModemLeftTest : public OfflinePtyTest,
                             public ::testing::WithParamInterface<std::tuple<Leaving, Back, Where>> {};

TEST_P(OfflineModemLeftTest, F5KeysOnlyTheModemTheWindowReadAgain) {
    const auto& [leaving, back, where] = GetParam();
    Prepare(*modem.operator->(), FirstRecord(back));
    main->RunCommand("menuUtilsOffLineDiags");
    ASSERT_TRUE(offline()) << boxTexts();
    ASSERT_TRUE(runEventsUntil([&] { return readDone(); }, kEndToEndLimitMs)) << boxTexts();
    ASSERT_EQ(offline()->logic.records()[0].txTimeout, 45);
    if (where == Where::Behind) {
        main->RunCommand("menuUtilsTextPrimary");
        ASSERT_NE(main->mdiArea()->activeSubWindow()->widget(), offline());
    }

    RadioParms other = BackRecord(back);
    // A restart frame from another unit than the modem's is that unit's, which ends nothing of the
    // modem's session: the modem that restarts as another one answers as the unit the first did.
    if (leaving == Leaving::Restart)
        other.VersionInfo.shortId = other.Device0Parms.originAddress = FirstRecord(back).VersionInfo.shortId;
    if (leaving == Leaving::LostLine) {
        ASSERT_NO_FATAL_FAILURE(pullOut());
        ASSERT_TRUE(modem.plugIn([&](SimModem& m) { Prepare(m, other); }));
        ASSERT_TRUE(runEventsUntil([&] { return portPrimary().GetCommPortOpen(); }, kEndToEndLimitMs));
        boxes.clear();
    } else if (leaving == Leaving::PortSettings) {
        Prepare(*modem.operator->(), other);
        ASSERT_NO_FATAL_FAILURE(portSettingsOk(nullptr));
    } else {
        ASSERT_NO_FATAL_FAILURE(restartModem(&other));
    }
    formOffLine* w = offline();
    ASSERT_TRUE(w) << "the window stays: " << boxTexts();
    const auto& heard = modem->commands;
    const size_t mark = heard.size();
    const auto heardSinceMark = [&](const std::string& prefix) {
        for (size_t i = mark; i < heard.size(); ++i)
            if (heard[i].rfind(prefix, 0) == 0) return i;
        return heard.size();
    };
    if (where == Where::Behind) {
        // Brought forward, the window reads the modem on the line by itself, as on opening.
        tool(WindowId::formOffLine)->focus();
        ASSERT_TRUE(runEventsUntil([&] { return heardSinceMark(kLastRead) < heard.size() && readDone(); },
                                   kEndToEndLimitMs))
            << testing::PrintToString(heard);
    }

    // The person keys at once; the keying goes out, if at all, only after the read of the modem (a
    // press turned into that read shows nothing keyed).
    w->keyF5();
    ASSERT_TRUE(runEventsUntil(
        [&] {
            return heardSinceMark("TXON") < heard.size() ||
                   (heardSinceMark(kLastRead) < heard.size() && readDone() && !w->logic.txDisplayOn());
        },
        kEndToEndLimitMs))
        << testing::PrintToString(heard);
    ASSERT_LT(heardSinceMark(kLastRead), heardSinceMark("TXON"))
        << "keyed before the modem on the line was read: " << testing::PrintToString(heard);
    ASSERT_TRUE(runEventsUntil([&] { return readDone(); }, kEndToEndLimitMs));
    EXPECT_EQ(w->logic.offlineParms().VersionInfo.serialNumber, other.VersionInfo.serialNumber);
    EXPECT_EQ(w->textLocalId->NumVal(), other.VersionInfo.shortId) << "the window shows the modem read";
    EXPECT_EQ(w->logic.records()[0].txTimeout, other.Device0Parms.txTimeout);

    // The key press after the read (or the one that waited for it) keys the modem read, for its own
    // Tx time-out.
    if (heardSinceMark("TXON") == heard.size()) w->keyF5();
    ASSERT_TRUE(runEventsUntil(
        [&] { return w->logic.keyedUnit().has_value() && w->logic.requestState() == kOffIdle; },
        kEndToEndLimitMs))
        << testing::PrintToString(heard) << boxTexts();
    EXPECT_EQ(w->timerTxDisplay->interval(), other.Device0Parms.txTimeout * 1000);
    EXPECT_EQ(std::count(heard.begin() + static_cast<std::ptrdiff_t>(mark), heard.end(), "TXON 1"), 1)
        << testing::PrintToString(heard);
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(, OfflineModemLeftTest,
                         ::testing::Combine(::testing::Values(Leaving::LostLine, Leaving::Restart,
                                                              Leaving::PortSettings),
                                            ::testing::Values(Back::SameModem, Back::AnotherWithASerial,
                                                              Back::AnotherFactoryFresh),
                                            ::testing::Values(Where::InFront)),
                         [](const auto& info) {
                             return std::string(NameOf(std::get<1>(info.param))) +
                                    NameOf(std::get<0>(info.param));
                         });
// The window behind another while its modem leaves, brought forward after.
INSTANTIATE_TEST_SUITE_P(
    Behind, OfflineModemLeftTest,
    ::testing::Combine(::testing::Values(Leaving::LostLine, Leaving::Restart, Leaving::PortSettings),
                       ::testing::Values(Back::AnotherWithASerial), ::testing::Values(Where::Behind)),
    [](const auto& info) { return std::string(NameOf(std::get<0>(info.param))); });

// An output switched from the record (which of the lines are outputs) goes out only once the modem on
// the line has been read as well.
using OfflineOutputModemLeftTest = OfflinePtyTest;

TEST_F(OfflineOutputModemLeftTest, AnOutputSwitchedWaitsForTheReadToo) {
    const RadioParms other = BackRecord(Back::AnotherWithASerial);
    Prepare(*modem.operator->(), FirstRecord(Back::AnotherWithASerial));
    main->RunCommand("menuUtilsOffLineDiags");
    ASSERT_TRUE(offline()) << boxTexts();
    ASSERT_TRUE(runEventsUntil([&] { return readDone(); }, kEndToEndLimitMs)) << boxTexts();
    ASSERT_NO_FATAL_FAILURE(pullOut());
    ASSERT_TRUE(modem.plugIn([&](SimModem& m) { Prepare(m, other); }));
    ASSERT_TRUE(runEventsUntil([&] { return portPrimary().GetCommPortOpen(); }, kEndToEndLimitMs));
    boxes.clear();
    formOffLine* w = offline();
    ASSERT_TRUE(w);
    const auto& heard = modem->commands;
    w->checkExt1OutputOn->setEnabled(true);
    w->checkExt1OutputOn->click();
    ASSERT_TRUE(runEventsUntil(
        [&] { return heardAt("EXT1") < heard.size() || (heardAt(kLastRead) < heard.size() && readDone()); },
        kEndToEndLimitMs))
        << testing::PrintToString(heard);
    EXPECT_LT(heardAt(kLastRead), heardAt("EXT1")) << testing::PrintToString(heard);
    EXPECT_EQ(boxTexts(), "");
}

// Under another run's hold (the LED test's sweep) F5 is refused first, in one box naming that run,
// though the record is of a modem that has left since: the refusal starts nothing, not even the read
// that the record would have asked.
using OfflineRefusedF5Test = OfflinePtyTest;

TEST_F(OfflineRefusedF5Test, UnderAnotherRunsHoldF5StartsNothingNotEvenARead) {
    Prepare(*modem.operator->(), FirstRecord(Back::AnotherWithASerial));
    main->RunCommand("menuUtilsOffLineDiags");
    ASSERT_TRUE(offline()) << boxTexts();
    ASSERT_TRUE(runEventsUntil([&] { return readDone(); }, kEndToEndLimitMs)) << boxTexts();
    const RadioParms other = BackRecord(Back::AnotherWithASerial);
    ASSERT_NO_FATAL_FAILURE(pullOut());
    ASSERT_TRUE(modem.plugIn([&](SimModem& m) { Prepare(m, other); }));
    ASSERT_TRUE(runEventsUntil([&] { return portPrimary().GetCommPortOpen(); }, kEndToEndLimitMs));
    ASSERT_NO_FATAL_FAILURE(holdTheLineWithTheLedSweep());
    tool(WindowId::formOffLine)->focus();
    formOffLine* w = offline();
    ASSERT_TRUE(w);
    ASSERT_FALSE(w->logic.record().current(portPrimary()));
    ASSERT_TRUE(runEventsUntil([&] { return modem->pendingReplies() == 0; }, 5000));
    boxes.clear();
    const auto& heard = modem->commands;
    const size_t mark = heard.size();

    w->keyF5();
    EXPECT_NE(w->logic.requestState(), kOffReadingSettings) << "the refusal started a read";
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, 5000));
    runEventsUntil([&] { return modem->pendingReplies() == 0; }, 2000);
    EXPECT_EQ(boxTexts(), "Must close Test LEDs before performing this operation.|");
    EXPECT_FALSE(tool(WindowId::formParmsGetCurrent)->loaded());
    for (size_t i = mark; i < heard.size(); ++i)
        EXPECT_EQ(heard[i].rfind("LED", 0), 0u) << heard[i] << " reached the modem";
    EXPECT_FALSE(w->logic.txDisplayOn());
}

// F5 pressed while the window's own settings read is under way (its read window holding the line)
// waits for the record that read brings, and keys from it: no box names the read window.
using OfflineKeyDuringReadTest = OfflinePtyTest;

TEST_F(OfflineKeyDuringReadTest, F5DuringTheWindowsOwnReadKeysOnceItIsDone) {
    Prepare(*modem.operator->(), FirstRecord(Back::AnotherWithASerial));
    bool held = false;
    modem->holdWhen = [&held](const std::string& command) {
        return !held && command == "GETRev" && (held = true);
    };
    main->RunCommand("menuUtilsOffLineDiags");
    formOffLine* w = offline();
    ASSERT_TRUE(w) << boxTexts();
    ASSERT_TRUE(runEventsUntil([&] { return held; }, kEndToEndLimitMs)) << boxTexts();
    ASSERT_TRUE(tool(WindowId::formParmsGetCurrent)->loaded());
    boxes.clear();
    w->keyF5();
    modem->holdWhen = nullptr;
    modem->releaseHeld();
    const auto& heard = modem->commands;
    ASSERT_TRUE(runEventsUntil(
        [&] { return w->logic.keyedUnit().has_value() && w->logic.requestState() == kOffIdle && readDone(); },
        kEndToEndLimitMs))
        << testing::PrintToString(heard) << boxTexts();
    EXPECT_LT(heardAt(kLastRead), heardAt("TXON")) << testing::PrintToString(heard);
    EXPECT_EQ(w->timerTxDisplay->interval(), 45000);
    EXPECT_EQ(boxTexts(), "");
}

// The window's record is its own finished read of the modem, however it opened: over a maximised
// window (the read's window hands the front back to it), with its read refused under another run's
// hold (the LED test's sweep, stopped with the window behind or in front: the read is asked again
// once the line is free), or with the modem's
// restart read while a Get Diags poll was on its way (the read takes the front from the window). F5
// keys only from that read, for the modem's own Tx time-out.
enum class Opening {
    OverAMaximisedWindow,
    UnderAnotherRunsHoldBroughtForwardAfter,
    UnderAnotherRunsHoldInFrontAsItEnds,
    RestartReadDuringGetDiags,
};

class OfflineOpeningTest : public OfflinePtyTest, public ::testing::WithParamInterface<Opening> {};

TEST_P(OfflineOpeningTest, TheRecordIsTheWindowsOwnReadAndF5KeysFromIt) {
    const Opening opening = GetParam();
    RadioParms record = FirstRecord(Back::AnotherWithASerial);
    Prepare(*modem.operator->(), record);
    const bool underHold = opening == Opening::UnderAnotherRunsHoldBroughtForwardAfter ||
                           opening == Opening::UnderAnotherRunsHoldInFrontAsItEnds;
    ASSERT_NO_FATAL_FAILURE(setTheScene(underHold ? OpeningScene::UnderTheLedSweepsHold
                                        : opening == Opening::OverAMaximisedWindow
                                            ? OpeningScene::OverAMaximisedTerminal
                                            : OpeningScene::Bare));
    boxes.clear();
    main->RunCommand("menuUtilsOffLineDiags");
    formOffLine* w = offline();
    ASSERT_TRUE(w) << boxTexts();
    const auto& heard = modem->commands;
    size_t mark = 0;
    const auto heardSinceMark = [&](const std::string& prefix) {
        for (size_t i = mark; i < heard.size(); ++i)
            if (heard[i].rfind(prefix, 0) == 0) return i;
        return heard.size();
    };
    if (underHold) {
        ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, kEndToEndLimitMs));
        EXPECT_EQ(boxTexts(), "Must close Test LEDs before performing this operation.|");
        boxes.clear();
        ASSERT_TRUE(runEventsUntil([&] { return readDone(); }, kEndToEndLimitMs));
        mark = heard.size();
        // Brought forward under the sweep, it asks nothing that would be refused again; once the
        // sweep has stopped it reads the modem by itself.
        const bool inFront = opening == Opening::UnderAnotherRunsHoldInFrontAsItEnds;
        if (inFront) tool(WindowId::formOffLine)->focus();
        leds()->buttonLedStop->click();
        ASSERT_TRUE(runEventsUntil([&] { return portPrimary().LineOwner() == nullptr; }, 5000));
        if (!inFront) tool(WindowId::formOffLine)->focus();
        ASSERT_TRUE(runEventsUntil([&] { return heardSinceMark(kLastRead) < heard.size() && readDone(); },
                                   kEndToEndLimitMs))
            << "the refused read was never asked again: " << testing::PrintToString(heard) << boxTexts();
    } else {
        ASSERT_TRUE(runEventsUntil([&] { return readDone(); }, kEndToEndLimitMs)) << boxTexts();
    }
    if (opening == Opening::RestartReadDuringGetDiags) {
        // The modem's answer to DIAG waits while it restarts with another record.
        bool held = false;
        modem->holdWhen = [&held](const std::string& command) {
            return !held && command == "DIAG" && (held = true);
        };
        w->buttonDiagsRead->click();
        ASSERT_TRUE(runEventsUntil([&] { return held; }, 5000));
        modem->holdWhen = nullptr;
        record = BackRecord(Back::AnotherWithASerial);
        // Answering as the unit the first did: another unit's restart is no restart of the modem's.
        record.VersionInfo.shortId = record.Device0Parms.originAddress =
            FirstRecord(Back::AnotherWithASerial).VersionInfo.shortId;
        ASSERT_NO_FATAL_FAILURE(restartModem(&record));
        mark = 0;
        ASSERT_TRUE(runEventsUntil([&] { return heardSinceMark(kLastRead) < heard.size() && readDone(); },
                                   kEndToEndLimitMs))
            << testing::PrintToString(heard);
    }

    w->keyF5();
    ASSERT_TRUE(runEventsUntil(
        [&] {
            return heardSinceMark("TXON") < heard.size() ||
                   (heardSinceMark(kLastRead) < heard.size() && readDone() && !w->logic.txDisplayOn());
        },
        kEndToEndLimitMs))
        << testing::PrintToString(heard);
    if (mark > 0 || opening == Opening::RestartReadDuringGetDiags) {
        ASSERT_LT(heardSinceMark(kLastRead), heardSinceMark("TXON"))
            << "keyed without a record read: " << testing::PrintToString(heard);
    }
    if (heardSinceMark("TXON") == heard.size()) w->keyF5();
    ASSERT_TRUE(runEventsUntil(
        [&] { return w->logic.keyedUnit().has_value() && w->logic.requestState() == kOffIdle; },
        kEndToEndLimitMs))
        << testing::PrintToString(heard) << boxTexts();
    EXPECT_EQ(w->logic.offlineParms().VersionInfo.serialNumber, record.VersionInfo.serialNumber);
    EXPECT_EQ(w->textLocalId->NumVal(), record.VersionInfo.shortId);
    EXPECT_EQ(w->timerTxDisplay->interval(), record.Device0Parms.txTimeout * 1000);
    EXPECT_EQ(std::count(heard.begin() + static_cast<std::ptrdiff_t>(mark), heard.end(), "TXON 1"), 1)
        << testing::PrintToString(heard);
    if (opening == Opening::RestartReadDuringGetDiags) {
        size_t reads = 0;
        for (const std::string& c : heard) reads += c == kLastRead;
        EXPECT_EQ(reads, 1u) << "the restart's read was dropped and asked again: "
                             << testing::PrintToString(heard);
    }
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(, OfflineOpeningTest,
                         ::testing::Values(Opening::OverAMaximisedWindow,
                                           Opening::UnderAnotherRunsHoldBroughtForwardAfter,
                                           Opening::UnderAnotherRunsHoldInFrontAsItEnds,
                                           Opening::RestartReadDuringGetDiags),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Opening::OverAMaximisedWindow:
                                     return "OverAMaximisedWindow";
                                 case Opening::UnderAnotherRunsHoldBroughtForwardAfter:
                                     return "UnderAnotherRunsHoldBroughtForwardAfter";
                                 case Opening::UnderAnotherRunsHoldInFrontAsItEnds:
                                     return "UnderAnotherRunsHoldInFrontAsItEnds";
                                 case Opening::RestartReadDuringGetDiags:
                                     return "RestartReadDuringGetDiags";
                             }
                             return "";
                         });

}  // namespace tgx::test
