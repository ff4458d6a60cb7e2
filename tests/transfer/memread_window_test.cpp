// The Memory Read window against the simulated modem, on a serial link (acknowledgement, then the
// data) and on an NVX text link (the data alone); no resends; a reply counts only for its address.
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "controls/numfield/spinval.h"
#include "query_fixture.h"
#include "transfer/formmemread.h"
#include "windowbase/fielddrag.h"
#include "windowclock.h"

namespace tgx::test {

class MemReadTest : public QueryTest {
  protected:
    void SetUp() override {
        QueryTest::SetUp();
        engineeringFlag = true;
        modem.memoryBytes = {{0x0000, 0x11}, {0x0001, 0x22}, {0x1A2B, 0xC3}, {0x1000, 0x44}};
        main->RunCommand("menuEngReadMem");
        ASSERT_TRUE(open());
    }
    formMemRead* window() {
        auto* w = static_cast<MemReadWindow*>(tool(WindowId::formMemRead));
        return w ? w->window() : nullptr;
    }
    bool open() {
        formMemRead* w = window();
        return w && w->loaded();
    }
    std::string value() { return window()->textValue->Text().toStdString(); }
    // As after a port swap, the window applies the link's line settings again.
    void useLinkHere(Link link) {
        useLink(link);
        window()->Form_Activate();
    }
    void read(const char* address) {
        window()->textAddress->setText(address);
        window()->buttonRead->click();
        settle();
    }

    // The test fires the time-outs: the window's own timer never adds one.
    HeldTimers heldTimer{ResponseTimerOf<formMemRead>};
};

class MemReadLinkTest : public MemReadTest, public ::testing::WithParamInterface<Link> {};

TEST_P(MemReadLinkTest, ShowsTheByteAtTheAddress) {
    useLinkHere(GetParam());
    read("1A2B");
    EXPECT_EQ(value(), "C3");
    EXPECT_EQ(window()->logic.requestState(), MemReadLogic::Idle);
    EXPECT_EQ(modem.commands, std::vector<std::string>{"MEM 1A2B"});
    if (GetParam() == Link::Nvx) {
        EXPECT_EQ(wire(), "MEM 1A2B\r\n");
    }
    EXPECT_EQ(boxTexts(), "");
}

// No resend: one time-out ends the read with the message and keeps the last byte.
TEST_P(MemReadLinkTest, SilentModemGivesTheMessageAtTheFirstTimeout) {
    useLinkHere(GetParam());
    read("0001");
    ASSERT_EQ(value(), "22");
    modem.fault = SimModem::Fault::Silent;
    read("1A2B");
    window()->timerResponse_Timer();
    EXPECT_EQ(boxTexts(), "Unable to Complete Reading of Memory!|");
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"MEM 0001", "MEM 1A2B"}));
    EXPECT_EQ(value(), "22");
    EXPECT_TRUE(open());
    EXPECT_EQ(window()->logic.requestState(), MemReadLogic::Idle);
}

// A reply that reports another address is never shown; the read then times out.
TEST_P(MemReadLinkTest, ReplyForAnotherAddressIsNotShown) {
    useLinkHere(GetParam());
    modem.memAddressSkew = 1;
    read("0000");
    EXPECT_EQ(value(), "00");
    EXPECT_NE(window()->logic.requestState(), MemReadLogic::Idle);
    window()->timerResponse_Timer();
    EXPECT_EQ(boxTexts(), "Unable to Complete Reading of Memory!|");
}

INSTANTIATE_TEST_SUITE_P(Links, MemReadLinkTest, ::testing::Values(Link::Serial, Link::Nvx), LinkName);

// At a wrong rate nothing is heard: the window has no baud-rate search, so the read times out.
TEST_F(MemReadTest, WrongBaudRateTimesOutWithoutSearch) {
    portPrimary().SetDmpBaudRate(9600);
    modem.baud = 19200;
    read("0001");
    window()->timerResponse_Timer();
    EXPECT_EQ(boxTexts(), "Unable to Complete Reading of Memory!|");
    EXPECT_EQ(portPrimary().dmpBaudRate, 9600);
}

TEST_F(MemReadTest, SteppingKeysReadTheNewAddressTypingDoesNot) {
    QLineEdit* box = window()->textAddress->textDigits();
    box->setFocus();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &up);
    settle();
    EXPECT_EQ(window()->textAddress->Text(), "0001");
    EXPECT_EQ(value(), "22");
    QKeyEvent ctrlPageUp(QEvent::KeyPress, Qt::Key_PageUp, Qt::ControlModifier);
    QCoreApplication::sendEvent(box, &ctrlPageUp);
    settle();
    EXPECT_EQ(window()->textAddress->Text(), "1001");
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"MEM 0001", "MEM 1001"}));

    window()->textAddress->setText("1000");
    settle();
    EXPECT_EQ(modem.commands.size(), 2u);
}

// Read while a read runs is ignored; an early data reply on a serial link waits for nothing.
TEST_F(MemReadTest, ReadWhileBusyIsIgnoredAndDataBeforeAckIsNot) {
    modem.fault = SimModem::Fault::Silent;
    read("0001");
    window()->buttonRead->click();
    EXPECT_EQ(modem.commands.size(), 1u);
    DmpMessage early;
    early.opCode = 's';
    early.data = "001:0001 22 \r\n";
    EXPECT_EQ(window()->logic.RxDmpData(early), -1);
    EXPECT_EQ(window()->logic.requestState(), MemReadLogic::AwaitAck);
}

// Either field drags itself; a dropped address is like a typed one: it is taken, but not read.
TEST_F(MemReadTest, FieldsDragAndTakeDropsWithoutReading) {
    std::vector<Spinval*> dragged;
    FieldDragCopy::SetDragStarterForTests([&dragged](Spinval* f) { dragged.push_back(f); });
    doubleClick(window()->textValue->textDigits());
    doubleClick(window()->textAddress->textDigits());
    FieldDragCopy::SetDragStarterForTests({});
    EXPECT_EQ(dragged, (std::vector<Spinval*>{window()->textValue, window()->textAddress}));

    read("1A2B");
    ASSERT_EQ(value(), "C3");
    EXPECT_TRUE(FieldDragCopy::dropOnto(window()->textAddress, window()->textValue));
    settle();
    EXPECT_EQ(window()->textAddress->Text(), "00C3");
    EXPECT_EQ(window()->focusWidget(), window()->textAddress->textDigits());
    EXPECT_EQ(modem.commands, std::vector<std::string>{"MEM 1A2B"});
}

TEST(MemReadReplyTest, ParsesAddressAndByte) {
    struct Case {
        const char* text;
        const char* address;
        int byte;
    } cases[] = {
        {"001:1a2b c3 \r\n", "1A2B", 0xC3},
        {"001:0000 7F\r\n", "0000", 0x7F},
        {"001:0010\r\n", "0010", 0},
        {"no colon", "", 0},
    };
    for (const Case& c : cases) {
        std::string address = "x";
        EXPECT_EQ(ParseMemReadReply(address, c.text), c.byte) << c.text;
        EXPECT_EQ(address, c.address) << c.text;
    }
}

}  // namespace tgx::test
