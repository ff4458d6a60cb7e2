// The List Request window against the simulated modem, on a serial link and on an NVX text link:
// "LIST" with its resends, the DMP baud-rate search and the result lines.
#include <QPushButton>

#include "query_fixture.h"
#include "transfer/formlistrequest.h"
#include "windowclock.h"

namespace tgx::test {

class ListInfoTest : public QueryTest {
  protected:
    void SetUp() override {
        QueryTest::SetUp();
        modem.live.listText =
            "P=0102 A=00FE R=0003 N=0001 US=04 RT=000005A0 MT=05 SM=02 T1=0A X02 T2=14 PM=00 RM=00 DM=01 "
            "BF=0010/0020";
    }
    formListRequest* window() {
        auto* w = static_cast<ListRequestWindow*>(tool(WindowId::formListRequest));
        return w ? w->window() : nullptr;
    }
    bool open() {
        formListRequest* w = window();
        return w && w->loaded();
    }
    std::string label() { return window()->labelRead->text().toStdString(); }
    void openAndRead() {
        main->RunCommand("menuEditListInfo");
        ASSERT_TRUE(open());
        window()->buttonOk->click();
        settle();
    }
    void timeouts(int n) {
        for (int i = 0; i < n && open(); ++i) {
            settle();
            window()->timerResponse_Timer();
        }
        settle();
    }

    // The test fires the time-outs: the window's own timer never adds one.
    HeldTimers heldTimer{ResponseTimerOf<formListRequest>};
};

class ListInfoLinkTest : public ListInfoTest, public ::testing::WithParamInterface<Link> {};

TEST_P(ListInfoLinkTest, ShowsTheListLines) {
    useLink(GetParam());
    openAndRead();
    ASSERT_EQ(window()->logic.requestState(), 0);
    const ListInfo& l = window()->logic.listRecord();
    EXPECT_EQ(label().substr(0, label().find("\r\n")), "Short ID = 1  /  List Version = 2.21");
    EXPECT_NE(label().find("\r\nPackets Sent = 258  /  Packets Accepted = 254\r\n"), std::string::npos)
        << label();
    EXPECT_NE(label().find("\r\nBuffers Free = 16 / 32\r\n"), std::string::npos) << label();
    EXPECT_NE(label().find("\r\nMax Retries = 5  /  Retries Sent = 3  /  NoAcks = 1\r\n"), std::string::npos)
        << label();
    EXPECT_EQ(label(), ListRequestLogic::ResultText(l));
    EXPECT_EQ(label().find("Sub-Band"), std::string::npos);
    EXPECT_EQ(boxTexts(), "");
    EXPECT_EQ(modem.commands, std::vector<std::string>{"LIST"});
    if (GetParam() == Link::Nvx) {
        EXPECT_EQ(wire(), "LIST\r\n");  // the message to unit 0, which the NVX port sends as a line
    }
}

TEST_P(ListInfoLinkTest, SilentModemEndsWithListMessageAfterResends) {
    useLink(GetParam());
    modem.fault = SimModem::Fault::Silent;
    modem.checkBaud = false;
    openAndRead();
    const int sends = GetParam() == Link::Nvx ? 4 : 12;
    timeouts(sends - 1);
    EXPECT_TRUE(open());
    timeouts(1);
    EXPECT_FALSE(open());
    EXPECT_EQ(modem.commands, std::vector<std::string>(static_cast<size_t>(sends), "LIST"));
    EXPECT_EQ(boxTexts(), "Unit not responding with List!|");
    EXPECT_EQ(main->statusPanel(1), GetParam() == Link::Nvx ? "3" : "9");
}

INSTANTIATE_TEST_SUITE_P(Links, ListInfoLinkTest, ::testing::Values(Link::Serial, Link::Nvx), LinkName);

TEST_F(ListInfoTest, WrongBaudRateIsFoundBySearch) {
    portPrimary().SetDmpBaudRate(9600);
    modem.baud = 38400;
    openAndRead();
    timeouts(8);  // 9600, then 38400 after 19200 (ascending after the configured rate)
    ASSERT_TRUE(open());
    EXPECT_EQ(window()->logic.requestState(), 0);
    EXPECT_EQ(portPrimary().dmpBaudRate, 38400);
    EXPECT_EQ(boxTexts(), "");
    EXPECT_EQ(label().rfind("Short ID = 1", 0), 0u) << label();
}

// Line 9 appears when the modem sends its sub-band mask; a reply split into small frames is joined.
TEST_F(ListInfoTest, SubBandMaskAndSplitReply) {
    modem.maxFrameData = 9;
    modem.live.listText = "SB=A5F0 " + modem.live.listText;
    openAndRead();
    ASSERT_EQ(window()->logic.requestState(), 0) << label();
    const ListInfo& l = window()->logic.listRecord();
    EXPECT_TRUE(l.subBandMaskFound);
    EXPECT_NE(label().find("Sub-Band Mask = 0xA5F0\r\n"), std::string::npos) << label();
}

TEST_F(ListInfoTest, CloseDuringSearchPutsBackTheLoadedRate) {
    portPrimary().SetDmpBaudRate(9600);
    modem.fault = SimModem::Fault::Silent;
    openAndRead();
    timeouts(4);
    ASSERT_EQ(portPrimary().dmpBaudRate, 19200);
    window()->buttonClose->click();
    EXPECT_FALSE(open());
    EXPECT_EQ(portPrimary().dmpBaudRate, 9600);
}

}  // namespace tgx::test
