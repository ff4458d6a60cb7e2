// Both identity sequences through the termios layer, on a real pseudo-terminal pair with the
// simulated modem on its master side.
#include <algorithm>
#include <optional>

#include "core/datafile.h"
#include "core/replies.h"
#include "identity_fixture.h"
#include "ptylink.h"
#include "transfer/pty_transfer_fixture.h"

namespace tgx::test {

class IdentityPtyTest : public OnAPseudoTerminal<IdentityTest> {
  protected:
    int runPty(IdentityLogic& logic) {
        return ptyModem.run([&] { return logic.requestInFlight(); }, [this] { return host.timerRunning; },
                            [&] { logic.onResponseTimeout(); });
    }
};

TEST_F(IdentityPtyTest, ShortIdAndCommentProgrammed) {
    ProgCommentIdLogic logic{host, portPrimary(), lastPortNumber};
    open(logic);
    ASSERT_TRUE(logic.ReadFields(21, "Over the pty"));
    logic.ProgramShortId();
    logic.ProgramComment();
    EXPECT_EQ(runPty(logic), 0) << boxTexts();
    EXPECT_EQ(runPty(logic), 0) << boxTexts();
    EXPECT_EQ(ptyModem.commands,
              (std::vector<std::string>{"", "DEV00NOVSET 160:021", "DEV00NOVSAVE", "XSTATIONRESET 00", "",
                                        "COMMENT:Over the pty", "DEV00SAVE", "XSTATIONRESET 00"}));
    EXPECT_EQ(ptyModem.unitId, 21);
    EXPECT_EQ(ptyModem.saved.comment, "Over the pty");
    EXPECT_EQ(logic.requestState(), IdState::Idle);
}

TEST_F(IdentityPtyTest, SerialNumberInitialised) {
    ProgSnLogic logic{host, portPrimary(), lastPortNumber};
    open(logic);
    ASSERT_TRUE(logic.Init(0x00C0FFEE, 33));
    EXPECT_EQ(runPty(logic), 0) << boxTexts();
    EXPECT_EQ(ptyModem.saved.serialNumber, 0x00C0FFEEu);
    EXPECT_EQ(ptyModem.unitId, 33);
    EXPECT_EQ(logic.requestState(), IdState::Idle);
    EXPECT_EQ(boxTexts(), "");
}

// Another unit's replies, whole or in pieces: with the modem's unit known, its banner is no answer,
// and nothing is written to a modem that never answered; after the modem's own banner, another
// unit's "Ok" to the comment is no answer either, nor its words the modem's refusal.
TEST_F(IdentityPtyTest, AnotherUnitsRepliesAreNeverTheModems) {
    struct Case {
        const char* name;
        bool known;
        const char* fromOtherUnit;  // the command whose reply comes from unit 2
    };
    const Case cases[] = {
        {"the banner, the modem known", true, ""},
        {"the comment's Ok, the modem known", true, "COMMENT:From elsewhere"},
        {"the comment's Ok after the modem's banner", false, "COMMENT:From elsewhere"},
    };
    for (const Case& c : cases) {
        for (const size_t pieces : {size_t{0}, size_t{8}}) {
            SCOPED_TRACE(std::string(c.name) + (pieces ? ", in pieces" : ""));
            ptyModem.loadRecord(ModemRecord());
            ProgCommentIdLogic logic{host, portPrimary(), lastPortNumber};
            host.fetches = 0;
            ASSERT_NO_FATAL_FAILURE(open(logic));
            boxes.clear();
            ptyModem.commands.clear();
            portPrimary().NoteModemUnit(c.known ? 1 : -1);
            const std::string picked = c.fromOtherUnit;
            ptyModem.otherUnitWhen = [picked](const std::string& command) { return command == picked; };
            ptyModem.maxFrameData = pieces;
            ASSERT_TRUE(logic.ReadFields(ModemRecord().VersionInfo.shortId, "From elsewhere"));
            logic.ProgramComment();
            runPty(logic);
            ptyModem.otherUnitWhen = nullptr;
            ptyModem.maxFrameData = 0;
            const size_t sends =
                static_cast<size_t>(std::count(ptyModem.commands.begin(), ptyModem.commands.end(), picked));
            EXPECT_EQ(sends, 4u) << "sent four times, then failed";
            EXPECT_EQ(std::count(ptyModem.commands.begin(), ptyModem.commands.end(), "DEV00SAVE"), 0);
            ASSERT_EQ(boxes.shown().size(), 1u) << boxTexts();
            EXPECT_FALSE(boxes.shown()[0].text.starts_with("The modem refused")) << boxTexts();
            EXPECT_FALSE(boxes.shown()[0].text.starts_with("The modem on the line is not")) << boxTexts();
            EXPECT_EQ(logic.requestState(), IdState::Idle);
        }
    }
}

// What the identity windows tell a modem comes from that modem. Nothing is written to a modem the
// window does not show; once it shows it, the short-ID limit and the reset are that modem's.
namespace {

constexpr double kOnLineSerial = 0x1111;
constexpr int16_t kOnLineId = 5;

// A Talvora-GX on 2.02 firmware: short IDs up to 254 and the plain reset only.
RadioParms olderModem() {
    RadioParms r = ModemRecord();
    r.VersionInfo.firmwareMinorVersion = 2;
    r.VersionInfo.firmwareRevision = 0;
    r.VersionInfo.firmwareRevisionFound = false;
    r.VersionInfo.firmwareVersion = 202;
    r.VersionInfo.serialNumber = kOnLineSerial;
    r.VersionInfo.shortId = kOnLineId;
    r.Device0Parms.originAddress = kOnLineId;
    r.VersionInfo.comment = "On the line";
    r.VersionInfo.serialNumberFound = true;  // as a read of it gives
    return r;
}

// Another modem: newer firmware, its own serial number and short ID.
RadioParms newerModem() {
    RadioParms r = ModemRecord();
    r.VersionInfo.firmwareMinorVersion = 10;
    r.VersionInfo.firmwareVersion = 210.03;
    r.VersionInfo.serialNumber = 0x2222;
    r.VersionInfo.shortId = 7;
    r.Device0Parms.originAddress = 7;
    r.VersionInfo.comment = "Elsewhere";
    return r;
}

enum class Shown { DataFile, OwnDataFile, EarlierRead, Empty, OwnReadNewerFirmware };

}  // namespace

// The window's record may be another modem's (a data file, an earlier read) or none at all, and the
// modem on the line is an older one that refuses what it cannot take (an extended short ID, the
// extended reset) in its own words.
class IdentityLineModemTest : public IdentityPtyTest {
  protected:
    void SetUp() override {
        IdentityPtyTest::SetUp();
        if (IsSkipped()) return;
        putOnLine(olderModem());
    }
    // The modem answers "Invalid Data" to what its firmware does not know.
    void putOnLine(const RadioParms& record) {
        ptyModem.loadRecord(record);
        ptyModem.refused = {"XSTATIONRESET 00"};
        for (int id = 255; id <= 1023; ++id) ptyModem.refused.insert("DEV00NOVSET 160:" + std::to_string(id));
    }
    // Opens the window with its record as `shown` makes it.
    template <typename Logic>
    void openShowing(Logic& logic, RadioParms& record, Shown shown) {
        switch (shown) {
            case Shown::EarlierRead:
                currentParms = newerModem();
                currentParms.VersionInfo.serialNumberFound = true;  // as a banner gives it
                open(logic);
                break;
            case Shown::OwnReadNewerFirmware:
                // Read from this very modem before it went back to older firmware.
                currentParms = newerModem();
                currentParms.VersionInfo.serialNumber = kOnLineSerial;
                currentParms.VersionInfo.serialNumberFound = true;
                open(logic);
                break;
            case Shown::Empty:
                // The fetch never read a modem (the line was away as the window opened).
                currentParms = RadioParms{};
                open(logic);
                break;
            case Shown::DataFile:
            case Shown::OwnDataFile: {
                RadioParms file = newerModem();
                if (shown == Shown::OwnDataFile) file.VersionInfo.serialNumber = kOnLineSerial;
                ScratchDir dir;
                ASSERT_TRUE(SaveDataFile(dir.path("unit.dat"), file));
                currentParms = olderModem();
                open(logic);
                // The editor refreshes the window from the document.
                ASSERT_TRUE(LoadDataFile(workingParms, dir.path("unit.dat")));
                record = workingParms;
                break;
            }
        }
        ptyModem.commands.clear();
    }
    static const char* name(Shown shown) {
        switch (shown) {
            case Shown::DataFile:
                return "another modem's data file";
            case Shown::OwnDataFile:
                return "this modem's own data file, on older firmware than its read says";
            case Shown::EarlierRead:
                return "an earlier read of another modem";
            case Shown::Empty:
                return "no modem read";
            case Shown::OwnReadNewerFirmware:
                return "an earlier read of this modem on newer firmware";
        }
        return "";
    }
    // After a press that found another modem on the line: only its banner was asked for, the window
    // shows it now, and the user was told.
    void expectShownInstead(const VersionInfo& shown) {
        EXPECT_EQ(ptyModem.commands, std::vector<std::string>{""}) << "only the banner request";
        EXPECT_EQ(shown.serialNumber, kOnLineSerial);
        EXPECT_EQ(shown.shortId, kOnLineId);
        EXPECT_EQ(shown.firmwareVersion, 202);
        ASSERT_EQ(boxes.shown().size(), 1u) << boxTexts();
        EXPECT_EQ(boxes.shown()[0].text.rfind("The modem on the line is not the one this window showed.", 0),
                  0u);
        EXPECT_EQ(ptyModem.saved, ptyModem.live);
        boxes.clear();
        ptyModem.commands.clear();
    }
};

TEST_F(IdentityLineModemTest, CommentIdWritesOnlyTheModemItShowsWithThatModemsLimitAndReset) {
    for (const Shown shown : {Shown::DataFile, Shown::OwnDataFile, Shown::EarlierRead, Shown::Empty,
                              Shown::OwnReadNewerFirmware}) {
        SCOPED_TRACE(name(shown));
        putOnLine(olderModem());
        boxes.clear();
        host.fetches = 0;
        ProgCommentIdLogic logic{host, portPrimary(), lastPortNumber};
        openShowing(logic, logic.idParms, shown);
        const SimModem::Memory before = ptyModem.saved;

        bool written = false;
        // Pressed with a short ID the shown record allows but the older modem does not take.
        const bool fieldsTaken = logic.ReadFields(300, "New name");
        if (fieldsTaken) logic.ProgramShortId();
        EXPECT_EQ(runPty(logic), 0) << boxTexts();
        if (shown == Shown::OwnReadNewerFirmware || shown == Shown::OwnDataFile) {
            // The same modem (a read of it, or its own data file, naming its serial number): no
            // alert; its own limit refuses the ID before anything is written, and the window offers
            // that limit from now on.
            EXPECT_EQ(boxTexts(), "An ID of 300 is too Large of a Short ID!|");
            EXPECT_EQ(ptyModem.commands, std::vector<std::string>{""});
            boxes.clear();
            ptyModem.commands.clear();
        } else if (fieldsTaken) {
            expectShownInstead(logic.idParms.VersionInfo);
            EXPECT_EQ(logic.idParms.Device0Parms.originAddress, kOnLineId);
            EXPECT_EQ(logic.idParms.VersionInfo.comment, "On the line");
        } else {
            // A window that read no modem yet offers the narrow limit; the press is for the modem
            // on the line, whose identity the window takes, and goes out with that modem's reset.
            EXPECT_EQ(boxTexts(), "An ID of 300 is too Large of a Short ID!|");
            boxes.clear();
            ASSERT_TRUE(logic.ReadFields(200, "New name"));
            logic.ProgramComment();
            EXPECT_EQ(runPty(logic), 0) << boxTexts();
            EXPECT_EQ(ptyModem.commands,
                      (std::vector<std::string>{"", "COMMENT:New name", "DEV00SAVE", "STATIONRESET"}));
            EXPECT_EQ(boxTexts(), "");
            EXPECT_EQ(logic.idParms.VersionInfo.serialNumber, kOnLineSerial);
            EXPECT_EQ(ptyModem.saved.comment, "New name");
            ptyModem.commands.clear();
            written = true;
        }
        if (!written) {
            EXPECT_EQ(ptyModem.saved, before);
        }

        // Now the window shows the modem on the line: its limit and its reset.
        EXPECT_FALSE(logic.ReadFields(300, "x"));
        EXPECT_EQ(boxTexts(), "An ID of 300 is too Large of a Short ID!|");
        boxes.clear();
        ASSERT_TRUE(logic.ReadFields(200, "New name"));
        logic.ProgramShortId();
        EXPECT_EQ(runPty(logic), 0) << boxTexts();
        EXPECT_EQ(ptyModem.commands,
                  (std::vector<std::string>{"", "DEV00NOVSET 160:200", "DEV00NOVSAVE", "STATIONRESET"}));
        EXPECT_EQ(boxTexts(), "");
        EXPECT_EQ(ptyModem.unitId, 200);
        EXPECT_EQ(logic.restartWaitLimit(), kResetRestartWaits);
    }
}

TEST_F(IdentityLineModemTest, ProgramSnWritesOnlyTheModemItShowsWithThatModemsLimitAndReset) {
    for (const Shown shown : {Shown::EarlierRead, Shown::Empty}) {
        SCOPED_TRACE(name(shown));
        putOnLine(olderModem());
        boxes.clear();
        host.fetches = 0;
        ProgSnLogic logic{host, portPrimary(), lastPortNumber};
        openShowing(logic, logic.snParms, shown);
        const SimModem::Memory before = ptyModem.saved;

        ASSERT_TRUE(logic.Init(0x3333, 200));
        EXPECT_EQ(runPty(logic), 0) << boxTexts();
        if (shown == Shown::Empty) {
            // A window that read no modem yet takes the one on the line: its short IDs, its reset.
            EXPECT_EQ(ptyModem.commands,
                      (std::vector<std::string>{
                          "", SerialInitCommand(BuildSerialInitRecord(0x3333, 200, false)), "STATIONRESET"}));
            EXPECT_EQ(boxTexts(), "");
            EXPECT_EQ(logic.snParms.VersionInfo.firmwareMinorVersion, 2);
            putOnLine(olderModem());
            ptyModem.commands.clear();
        } else {
            expectShownInstead(logic.snParms.VersionInfo);
            EXPECT_EQ(ptyModem.saved, before);
            EXPECT_EQ(ptyModem.unitId, kOnLineId);
        }

        EXPECT_FALSE(logic.Init(0x3333, 300));
        EXPECT_EQ(boxTexts(), "An ID of 300 is too Large of a Short ID!|");
        boxes.clear();
        ASSERT_TRUE(logic.Init(0x3333, 200));
        EXPECT_EQ(runPty(logic), 0) << boxTexts();
        EXPECT_EQ(ptyModem.commands,
                  (std::vector<std::string>{"", SerialInitCommand(BuildSerialInitRecord(0x3333, 200, false)),
                                            "STATIONRESET"}));
        EXPECT_EQ(boxTexts(), "");
        EXPECT_EQ(ptyModem.saved.serialNumber, 0x3333u);
        EXPECT_EQ(ptyModem.unitId, 200);
    }
}

// A modem that gives the serial number the window sent it (its initialisation went in, the rest cut
// short or done) is the modem the window was programming: it is written again without a word.
TEST_F(IdentityLineModemTest, ProgramSnKnowsTheModemByTheSerialItSent) {
    ProgSnLogic logic{host, portPrimary(), lastPortNumber};
    currentParms = olderModem();
    open(logic);
    // The initialisation goes in; the reset is never answered.
    ptyModem.faultFromCommand = "STATIONRESET";
    ptyModem.faultFrom = SimModem::Fault::Silent;
    ASSERT_TRUE(logic.Init(0x3333, 12));
    EXPECT_EQ(runPty(logic), 4);
    EXPECT_EQ(boxTexts(), "Unit not responding to Talvora Reset!|");
    ASSERT_EQ(ptyModem.live.serialNumber, 0x3333u);
    boxes.clear();
    ptyModem.faultFromCommand.clear();
    ptyModem.fault = SimModem::Fault::None;
    ptyModem.commands.clear();
    ASSERT_TRUE(logic.Init(0x3333, 13));
    EXPECT_EQ(runPty(logic), 0) << boxTexts();
    EXPECT_EQ(boxTexts(), "");
    EXPECT_EQ(ptyModem.commands,
              (std::vector<std::string>{"", SerialInitCommand(BuildSerialInitRecord(0x3333, 13, false)),
                                        "STATIONRESET"}));
    EXPECT_EQ(ptyModem.unitId, 13);
}

// The modem's refusal is told as its refusal, with its words and at once; only a write it took
// before leaves it half-written.
TEST_F(IdentityLineModemTest, ARefusalIsToldAsTheModemsWithItsWords) {
    const std::string halfWritten = "\n" + std::string(kHalfWrittenText);
    const struct {
        std::string refused;
        std::string box;
        std::vector<std::string> commands;
        int owed;
    } cases[] = {
        {"COMMENT:Bad", "The modem refused Program Comment:\nInvalid Data", {"", "COMMENT:Bad"}, 0},
        {"DEV00SAVE",
         "The modem refused Save Comment:\nInvalid Data" + halfWritten,
         {"", "COMMENT:Bad", "DEV00SAVE"},
         kOwesCommentSave},
    };
    ProgCommentIdLogic logic{host, portPrimary(), lastPortNumber};
    currentParms = olderModem();
    open(logic);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        putOnLine(olderModem());
        ptyModem.refused.insert(c.refused);
        portPrimary().SetOwedSaves(kOnLineSerial, 0);
        boxes.clear();
        ptyModem.commands.clear();
        ASSERT_TRUE(logic.ReadFields(12, "Bad"));
        logic.ProgramComment();
        EXPECT_EQ(runPty(logic), 0) << boxTexts();
        EXPECT_EQ(boxTexts(), c.box + "|");
        EXPECT_EQ(ptyModem.commands, c.commands) << "each sent once";
        EXPECT_EQ(portPrimary().OwedSaves(kOnLineSerial), c.owed);
        EXPECT_EQ(logic.requestState(), IdState::Idle);
    }
}

// Modems fresh from the factory all give the same placeholder serial, and nothing tells one from
// another: a write cut short on one leaves every such modem owing its save. The modem back on the
// line, read and copied back unchanged, is sent the saves with a word of why; its comment then
// outlives its power.
TEST_F(IdentityLineModemTest, AWriteCutShortOnAFactoryFreshModemIsSavedByTheNextCopy) {
    RadioParms fresh = ModemRecord();
    fresh.VersionInfo.serialNumber = kFactorySerialNumber;
    fresh.VersionInfo.serialNumberFound = true;  // "P", as its banner gives it
    ptyModem.loadRecord(fresh);
    ptyModem.refused.clear();
    ptyModem.live.serialNumber = ptyModem.saved.serialNumber = 0;
    ProgCommentIdLogic logic{host, portPrimary(), lastPortNumber};
    currentParms = fresh;
    open(logic);
    ptyModem.faultFromCommand = "DEV00SAVE";
    ptyModem.faultFrom = SimModem::Fault::Silent;
    ASSERT_TRUE(logic.ReadFields(kOnLineId, "First"));
    logic.ProgramComment();
    EXPECT_EQ(runPty(logic), 4);
    EXPECT_EQ(boxTexts(), "Unit not responding to Save Comment!\n" + std::string(kHalfWrittenText) + "|");
    ASSERT_EQ(ptyModem.live.comment, "First");
    ASSERT_NE(ptyModem.saved.comment, "First");
    boxes.clear();

    // Back on the line, its working values as the cut left them.
    ptyModem.faultFromCommand.clear();
    ptyModem.fault = ptyModem.faultFrom = SimModem::Fault::None;
    FakeHost rdwrHost;
    ParmsRdWrLogic rdwr{rdwrHost, portPrimary()};
    forwarder.to = [&rdwr](const DmpMessage& m) { rdwr.RxDmpData(m); };
    for (const ParmsRdWrMode mode : {ParmsRdWrMode::Read, ParmsRdWrMode::Copy}) {
        rdwr.reset();
        rdwr.parmMode = mode;
        rdwr.autoReset = true;
        ptyModem.commands.clear();
        rdwr.ok();
        ptyModem.run([&] { return rdwr.running(); }, [&] { return rdwrHost.timerRunning; },
                     [&] { rdwr.onResponseTimeout(); });
    }
    EXPECT_EQ(boxTexts(), std::string(kSavesOfAModemWithoutIdentityText) + "|");
    ASSERT_GE(ptyModem.commands.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(ptyModem.commands.begin() + 8, ptyModem.commands.end()),
              (std::vector<std::string>{"DEV00SAVE", "NOVSAVE", "XSTATIONRESET 00"}))
        << "the copy reads the modem first, then only its saves and the reset";
    EXPECT_EQ(ptyModem.saved.comment, "First");
    EXPECT_EQ(portPrimary().OwedSaves(kFactorySerialNumber), 0);
}

}  // namespace tgx::test
