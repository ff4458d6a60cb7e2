// The Version Request window against the simulated modem, on a serial link and on an NVX text link:
// the banner and board revision, their resends, the DMP baud-rate search and the result lines.
#include <QPushButton>

#include "query_fixture.h"
#include "transfer/formverreqst.h"
#include "util/radioid.h"
#include "windowclock.h"

namespace tgx::test {

class VersionTest : public QueryTest {
  protected:
    formVerReqst* window() {
        auto* w = static_cast<VerReqstWindow*>(tool(WindowId::formVerReqst));
        return w ? w->window() : nullptr;
    }
    bool open() {
        formVerReqst* w = window();
        return w && w->loaded();
    }
    std::string label() { return window()->labelRead->text().toStdString(); }
    // Opens the window from the menu; its read starts by itself and runs as far as the modem answers.
    void openAndRead() {
        main->RunCommand("menuEditVersion");
        ASSERT_TRUE(open());
        ASSERT_TRUE(runEventsUntil(
            [&] { return !open() || window()->logic.requestState() != 0 || !modem.commands.empty(); }, 3000));
        settle();
    }
    // Lets replies arrive, then fires the response time-out `n` times.
    void timeouts(int n) {
        for (int i = 0; i < n && open(); ++i) {
            settle();
            window()->timerResponse_Timer();
        }
        settle();
    }

    // The test fires the time-outs: the window's own timer never adds one.
    HeldTimers heldTimer{ResponseTimerOf<formVerReqst>};
};

class VersionLinkTest : public VersionTest, public ::testing::WithParamInterface<Link> {};

TEST_P(VersionLinkTest, ShowsBannerAndBoardRevisionInFiveLines) {
    useLink(GetParam());
    const RadioParms document = workingParms;
    openAndRead();
    EXPECT_EQ(label(),
              "Talvora-GX  :  Version 2.21.03\r\n"
              "Serial Number = " +
                  IdToAlpha(0x1234) +
                  " - 4660\r\n"
                  "Short ID = 1\r\n"
                  "Comment = \"Pump 4\"\r\n"
                  "Board Rev = 3");
    EXPECT_EQ(window()->labelRead->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(boxTexts(), "");
    EXPECT_TRUE(open());
    EXPECT_EQ(workingParms, document);  // nothing stored
    if (GetParam() == Link::Nvx) {
        // Text lines only: a frame to unit 0 would never reach a type-4 modem here.
        EXPECT_EQ(modem.commands, (std::vector<std::string>{"TVR_BANNER", "GETRev"}));
        EXPECT_EQ(wire(), "TVR_BANNER\r\nGETRev\r\n");
    } else {
        EXPECT_EQ(modem.commands, (std::vector<std::string>{"", "GETRev"}));
        EXPECT_EQ(wire().find("GETRev\r\n"), std::string::npos);  // framed
    }
}

// The banner gets three resends at each rate the port offers (one on an NVX link), then the message.
TEST_P(VersionLinkTest, SilentModemEndsWithVersionMessageAfterResends) {
    useLink(GetParam());
    modem.fault = SimModem::Fault::Silent;
    modem.checkBaud = false;  // it hears the sends at every rate
    openAndRead();
    const int sends = GetParam() == Link::Nvx ? 4 : 12;
    timeouts(sends - 1);
    EXPECT_TRUE(open());
    EXPECT_EQ(boxTexts(), "");
    timeouts(1);
    EXPECT_FALSE(open());
    EXPECT_EQ(modem.commands.size(), static_cast<size_t>(sends));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Unit not responding with Version!");
    EXPECT_EQ(boxes.shown()[0].title, "Error");
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Critical);
    // A rate change sends again without counting it.
    EXPECT_EQ(main->statusPanel(1), GetParam() == Link::Nvx ? "3" : "9");
}

INSTANTIATE_TEST_SUITE_P(Links, VersionLinkTest, ::testing::Values(Link::Serial, Link::Nvx), LinkName);

TEST_F(VersionTest, WrongBaudRateIsFoundBySearch) {
    portPrimary().SetDmpBaudRate(9600);
    modem.baud = 19200;
    openAndRead();
    timeouts(4);
    ASSERT_TRUE(open());
    EXPECT_EQ(window()->logic.requestState(), 0);
    EXPECT_EQ(portPrimary().dmpBaudRate, 19200);
    EXPECT_NE(label().find("Board Rev = 3"), std::string::npos) << label();
    EXPECT_EQ(boxTexts(), "");
}

TEST_F(VersionTest, FirmwareWithoutBoardRevisionShowsZeroAtOnce) {
    modem.live.minor = 3;
    modem.live.revision = 0;
    openAndRead();
    EXPECT_EQ(modem.commands, std::vector<std::string>{""});
    EXPECT_EQ(label().substr(0, label().find("\r\n")), "Talvora-GX  :  Version 2.03.00");
    EXPECT_EQ(label().substr(label().rfind("\r\n") + 2), "Board Rev = 0");
}

// The comment's bytes read as Windows-1252, as the parameter editor and the comment window read
// them: 0x80 to 0x9F are the code page's own characters, not control codes.
TEST_F(VersionTest, CommentShowsInTheCodePageOfTheEditor) {
    modem.live.comment = "\x80 5 \x93ok\x94 \x96 caf\xE9";
    openAndRead();
    EXPECT_NE(label().find("Comment = \"\u20AC 5 \u201Cok\u201D \u2013 caf\u00E9\"\r\n"), std::string::npos)
        << label();
}

TEST_F(VersionTest, UnansweredBoardRevisionFailsAfterThreeResends) {
    modem.faultFromCommand = "GETRev";
    modem.faultFrom = SimModem::Fault::Silent;
    openAndRead();
    timeouts(4);
    EXPECT_FALSE(open());
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"", "GETRev", "GETRev", "GETRev", "GETRev"}));
    EXPECT_EQ(boxTexts(), "Unit not responding with Board Revision!|");
}

TEST_F(VersionTest, CloseDuringSearchPutsBackTheLoadedRate) {
    portPrimary().SetDmpBaudRate(9600);
    modem.fault = SimModem::Fault::Silent;
    openAndRead();
    timeouts(4);
    ASSERT_EQ(portPrimary().dmpBaudRate, 19200);
    window()->buttonClose->click();
    EXPECT_FALSE(open());
    EXPECT_EQ(portPrimary().dmpBaudRate, 9600);
}

// A port that fails tells why in its own box, and that is the only box of the read: whether the
// device is gone before the window opens (its registration tries the line, the read does not try it
// again) or goes while the read waits for the modem (the next send finds it gone and ends the read).
TEST_F(VersionTest, APortThatFailsIsToldInItsOwnBoxOnly) {
    portPrimary().CloseCommPort();
    serialPrimary->failOpen = true;
    main->RunCommand("menuEditVersion");
    ASSERT_TRUE(runEventsUntil([&] { return !open() && !boxes.shown().empty(); }, 2000)) << boxTexts();
    EXPECT_FALSE(open());
    EXPECT_EQ(boxTexts(), "Could Not Open Com Port 1\r\nPort not available|");
    EXPECT_TRUE(modem.commands.empty());

    serialPrimary->failOpen = false;
    modem.fault = SimModem::Fault::Silent;
    boxes.clear();
    openAndRead();
    ASSERT_EQ(modem.commands.size(), 1u);
    serialPrimary->failOpen = true;
    serialPrimary->hangUp();
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, 2000));
    timeouts(12);
    EXPECT_FALSE(open());
    ASSERT_EQ(boxes.shown().size(), 1u) << boxTexts();
    EXPECT_EQ(boxes.shown()[0].text.rfind("Lost Com Port 1\r\n", 0), 0u) << boxTexts();
}

TEST_F(VersionTest, NoDsrClosesWithMessageAndSendsNothing) {
    serialPrimary->dsrLine = false;
    portPrimary().timerCtrl_Timer();
    main->RunCommand("menuEditVersion");
    ASSERT_TRUE(runEventsUntil([&] { return !open(); }, 2000));
    EXPECT_EQ(boxTexts(), "Make sure Modem is Connected to Serial Cable and Power is Applied!|");
    EXPECT_TRUE(modem.commands.empty());
}

}  // namespace tgx::test
