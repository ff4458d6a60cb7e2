// The terminal windows through the main window: the serial ASCII and hex kinds on the fake serial
// control (receive display, text and hex lines, hex entry typed key by key), the test modes and
// leaving them, the TCP and UDP kinds on fake sockets (activation, the destination of a UDP
// terminal), the placement kept in the settings section, the receive pane's view under a
// continuous stream (following the newest text, staying where the user scrolled, hex rows that
// never split a byte) and its scroll bar however the windows stand.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <random>

#include "controls/framesizer/framefit.h"
#include "controls/numfield/spinval.h"
#include "core/inifile.h"
#include "heapbytes.h"
#include "link/dmpframe.h"
#include "link/syncframe.h"
#include "terminals/formhextext.h"
#include "terminals_fixture.h"
#include "windowbase/displaysink.h"

namespace tgx::test {

class TerminalTest : public PortToolTest {
  protected:
    formHexText* open(WindowId id) {
        main->RunCommand(menuOf(id));
        auto* entry = dynamic_cast<TerminalWindow*>(main->windows().get(id));
        EXPECT_TRUE(entry && entry->loaded());
        return entry ? entry->window() : nullptr;
    }
    static const char* menuOf(WindowId id) {
        switch (id) {
            case WindowId::terminalTextPrimary:
                return "menuUtilsTextPrimary";
            case WindowId::terminalTextSecondary:
                return "menuUtilsTextSecondary";
            case WindowId::terminalTextTcp:
                return "menuUtilsTextTcp";
            case WindowId::terminalTextUdp:
                return "menuUtilsTextUdp";
            case WindowId::terminalHexPrimary:
                return "menuUtilsHexPrimary";
            case WindowId::terminalHexSecondary:
                return "menuUtilsHexSecondary";
            case WindowId::terminalHexTcp:
                return "menuUtilsHexTcp";
            default:
                return "menuUtilsHexUdp";
        }
    }
    static std::string rx(formHexText* w) {
        w->rxSink()->flush();
        return w->textRxedData->toPlainText().toLatin1().toStdString();
    }
    static std::string tx(formHexText* w) {
        w->txSink()->flush();
        return w->textTxedData->toPlainText().toLatin1().toStdString();
    }
    static void type(QWidget* target, const std::string& keys) {
        for (char c : keys) {
            const int key = c == '\b' ? Qt::Key_Backspace : c == '\r' ? Qt::Key_Return : std::toupper(c);
            const QString text = c == '\b' || c == '\r' ? QString() : QString(QChar(c));
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QApplication::sendEvent(target, &press);
        }
    }
    std::string written(platform::FakeSerialPort* port) {
        std::string all;
        for (const auto& w : port->writes) all += w;
        return all;
    }
    // A line that keeps sending: `pieces` reads of 300 bytes cut from the pattern, each shown at a
    // tick of the display with the window's paint in between, as at 115,200 baud.
    void stream(formHexText* w, const std::string& pattern, int pieces) {
        for (int i = 0; i < pieces; ++i, offset_ = (offset_ + 300) % pattern.size()) {
            std::string piece = (pattern + pattern).substr(offset_, 300);
            serialPrimary->receive(piece);
            w->rxSink()->flush();
            QCoreApplication::processEvents();
        }
    }
    // What the user sees: the scroll bar at its end and the last character received inside the pane.
    static bool showsTheEnd(ReceivePane* pane) {
        QScrollBar* bar = pane->verticalScrollBar();
        return bar->value() == bar->maximum() &&
               pane->viewport()->rect().contains(
                   pane->positionRect(static_cast<int>(pane->length())).center());
    }
    // The first character in view.
    static int topPosition(ReceivePane* pane) { return pane->positionAt(QPoint(2, 2)); }

  private:
    std::size_t offset_ = 0;
};

// Status lines for an ASCII terminal; every byte value for a hex one (a length prime to 3).
std::string StreamPattern(bool ascii) {
    std::string p;
    if (ascii) {
        for (int i = 0; i < 20; ++i)
            p += "Unit 0017 RSSI -87 dBm  Fwd 4.9 W  Rev 0.1 W  Temp 31 C  Batt 13.6 V " + std::to_string(i) +
                 "\r\n";
    } else {
        for (int i = 0; i < 1031; ++i) p += static_cast<char>((i * 7) & 0xFF);
    }
    return p;
}

TEST_F(TerminalTest, EachKindOpensOnItsPortWithItsCaption) {
    formHexText* secondary = open(WindowId::terminalHexSecondary);
    EXPECT_EQ(secondary->commPort(), &portSecondary());
    EXPECT_EQ(secondary->windowTitle().toStdString(), "Secondary Hex Terminal");
    EXPECT_TRUE(portSecondary().GetCommPortOpen());
    formHexText* primary = open(WindowId::terminalTextPrimary);
    EXPECT_EQ(primary->commPort(), &portPrimary());
    EXPECT_TRUE(primary->checkPacketNumbers->isVisibleTo(primary));
    EXPECT_FALSE(primary->checkDmpTest->isVisibleTo(primary));  // production mode only
    EXPECT_EQ(primary->textTxData->maxLength(), 16384);
    EXPECT_EQ(secondary->textTxData->maxLength(), 24576);
    EXPECT_FALSE(secondary->checkPacketNumbers->isVisibleTo(secondary));
}

TEST_F(TerminalTest, SerialTerminalsShowAndSendInTheirForms) {
    formHexText* ascii = open(WindowId::terminalTextPrimary);
    formHexText* hex = open(WindowId::terminalHexPrimary);
    serialPrimary->receive("AB\r\n");
    ASSERT_TRUE(runEventsUntil([&] { return rx(hex) == "41 42 0D 0A "; }, 1000)) << rx(hex);
    EXPECT_EQ(rx(ascii), "AB\n");

    serialPrimary->writes.clear();
    ascii->textTxData->setText("hello");
    type(ascii->textTxData, "\r");
    EXPECT_EQ(written(serialPrimary), "hello\r\n");
    EXPECT_EQ(tx(ascii), "hello");
    ascii->checkPacketNumbers->setChecked(true);
    ascii->textTxData->clear();
    ascii->buttonSend->click();
    EXPECT_EQ(written(serialPrimary), "hello\r\n000 \r\n");
    EXPECT_EQ(terminalCounters().txLine, 1);

    serialPrimary->writes.clear();
    hex->textTxData->setFocus();
    type(hex->textTxData, "1a2bx-G");
    EXPECT_EQ(hex->textTxData->text().toStdString(), "1A 2B ");
    type(hex->textTxData, "\b");
    EXPECT_EQ(hex->textTxData->text().toStdString(), "1A 2");
    type(hex->textTxData, "\r");
    EXPECT_EQ(written(serialPrimary), std::string("\x1A\x02", 2));
    EXPECT_EQ(tx(hex), "1A 2");

    // Paused, the ASCII terminal shows nothing of what its twin on the same port shows.
    ascii->checkPause->setChecked(true);
    serialPrimary->receive("lost");
    ASSERT_TRUE(runEventsUntil([&] { return rx(hex).find("6C 6F 73 74 ") != std::string::npos; })) << rx(hex);
    EXPECT_EQ(rx(ascii), "AB\n");
    ascii->buttonClearRx->click();
    EXPECT_EQ(rx(ascii), "");
}

// The transmitted pane opens empty and lists each line sent on a line of its own, the first at its
// top; after Clear Tx the next line is at the top again.
TEST_F(TerminalTest, TheTransmittedPaneListsTheFirstLineAtItsTop) {
    for (WindowId id : {WindowId::terminalTextPrimary, WindowId::terminalHexPrimary}) {
        formHexText* w = open(id);
        ASSERT_NE(w, nullptr);
        SCOPED_TRACE(w->windowTitle().toStdString());
        EXPECT_EQ(tx(w), "");
        for (const char* line : {"41 42 ", "43 "}) {
            w->textTxData->setText(line);
            w->buttonSend->click();
        }
        EXPECT_EQ(tx(w), "41 42 \n43 ");
        w->buttonClearTx->click();
        w->textTxData->setText("44 ");
        w->buttonSend->click();
        EXPECT_EQ(tx(w), "44 ");
    }
}

TEST_F(TerminalTest, DmpTestModeSendsFramesAndLeavingItReRegistersEachKindForItsOwnChannelOnly) {
    productionFlag = true;
    formHexText* w = open(WindowId::terminalTextPrimary);
    ASSERT_TRUE(w->checkDmpTest->isVisibleTo(w));
    w->checkDmpTest->click();
    EXPECT_EQ(portPrimary().listCount(classComm::DmpData), 1);
    EXPECT_EQ(portPrimary().listCount(classComm::RawData), 0);
    EXPECT_EQ(portPrimary().GetWorkingTxMode(), PortTxMode::Dmp);
    EXPECT_TRUE(w->textDmpID->isVisibleTo(w));
    w->textDmpID->setText("B");
    serialPrimary->writes.clear();
    w->textTxData->setText("GETRev");
    w->buttonSend->click();
    EXPECT_EQ(written(serialPrimary), MessDmp("GETRev", 2, 's', 0));
    EXPECT_EQ(tx(w), "       B 0 s GETRev");
    w->checkDmpTest->click();
    EXPECT_EQ(portPrimary().listCount(classComm::DmpData), 0);
    EXPECT_EQ(portPrimary().listCount(classComm::RawData), 1);
    EXPECT_FALSE(w->textDmpID->isVisibleTo(w));

    // A socket terminal's test mode: leaving it takes no serial registration.
    formHexText* tcp = open(WindowId::terminalTextTcp);
    const int raw = portPrimary().listCount(classComm::RawData);
    tcp->checkSRecordTest->click();
    EXPECT_EQ(portPrimary().listCount(classComm::SRecord), 1);
    tcp->checkSRecordTest->click();
    EXPECT_EQ(portPrimary().listCount(classComm::SRecord), 0);
    EXPECT_EQ(portPrimary().listCount(classComm::RawData), raw);
    EXPECT_EQ(portPrimary().listCount(classComm::TcpData), 1);
}

// A line that makes no record goes nowhere, and the transmitted-data pane says so and why.
TEST_F(TerminalTest, SRecordTestSendsOnlyRecordsAndTellsARefusedLine) {
    productionFlag = true;
    portPrimary().txModeValue = PortTxMode::DtrOn;
    formHexText* w = open(WindowId::terminalTextPrimary);
    serialPrimary->writes.clear();
    w->textTxData->setText("1000");
    w->buttonSend->click();
    EXPECT_EQ(written(serialPrimary), "S1031000EC\r\n");
    w->textTxData->setText("10ZZ");
    w->buttonSend->click();
    EXPECT_EQ(written(serialPrimary), "S1031000EC\r\n");
    EXPECT_EQ(tx(w), "S1031000EC\n10ZZ  [Not Sent: hex digits only]");
}

// The port says why a line did not go out; the transmitted pane lists only what did, in every form
// of line (text, device-management test frame, hex).
TEST_F(TerminalTest, ALineThePortCouldNotSendIsNotListedAsSent) {
    productionFlag = true;
    formHexText* ascii = open(WindowId::terminalTextPrimary);
    formHexText* hex = open(WindowId::terminalHexPrimary);
    struct Case {
        formHexText* w;
        bool dmpTest;
        const char* line;
        const char* listed;
    };
    for (const Case& c : {Case{ascii, false, "hello", "hello"}, Case{ascii, true, "GETRev", "GETRev"},
                          Case{hex, false, "1A 2B ", "1A 2B "}}) {
        SCOPED_TRACE(c.line);
        c.w->checkDmpTest->setChecked(c.dmpTest);
        c.w->buttonClearTx_Click();
        portPrimary().CloseCommPort();
        boxes.clear();
        serialPrimary->writes.clear();
        c.w->textTxData->setText(c.line);
        c.w->buttonSend->click();
        EXPECT_EQ(written(serialPrimary), "");
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, "Com Port 1 Not Open!!");
        EXPECT_EQ(tx(c.w), "");

        ASSERT_TRUE(portPrimary().OpenCommPort(true));
        c.w->buttonSend->click();
        EXPECT_NE(written(serialPrimary), "");
        EXPECT_NE(tx(c.w).find(c.listed), std::string::npos) << tx(c.w);
        c.w->checkDmpTest->setChecked(false);
    }
}

// After the device behind the port went away (told once), the program's own sends stay quiet, but
// each Send the user presses says the port is not open, and nothing is listed as sent.
TEST_F(TerminalTest, EachSendOnALostPortSaysSoWhileThePortsOwnSendsStayQuiet) {
    formHexText* w = open(WindowId::terminalTextPrimary);
    serialPrimary->failOpen = true;
    serialPrimary->hangUp();
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, 1000));
    ASSERT_EQ(boxes.shown()[0].text.rfind("Lost Com Port 1\r\n", 0), 0u) << boxes.shown()[0].text;
    boxes.clear();
    w->textTxData->setText("hello");
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        portPrimary().SendString("GETRev", PortTxMode::Dmp);  // a window's own send
        EXPECT_EQ(boxes.shown().size(), static_cast<size_t>(press));
        w->buttonSend->click();
        ASSERT_EQ(boxes.shown().size(), static_cast<size_t>(press + 1));
        EXPECT_EQ(boxes.shown().back().text, "Com Port 1 Not Open!!");
    }
    type(w->textTxData, "\r");
    EXPECT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(tx(w), "");
    serialPrimary->failOpen = false;
}

// The text terminals read and write Windows-1252, as the modem's comment does; the hex terminals
// show and send the same bytes byte for byte.
TEST_F(TerminalTest, TextTerminalsReadAndWriteWindows1252) {
    formHexText* ascii = open(WindowId::terminalTextPrimary);
    formHexText* hex = open(WindowId::terminalHexPrimary);
    const std::string bytes = "\x80 \x93q\x94 \x9E\xE9";
    const QString text = QString::fromUtf8("\u20AC \u201Cq\u201D \u017E\u00E9");
    serialPrimary->receive(bytes + "\r\n");
    ASSERT_TRUE(runEventsUntil([&] { return rx(hex) == "80 20 93 71 94 20 9E E9 0D 0A "; }, 1000)) << rx(hex);
    ascii->rxSink()->flush();
    EXPECT_EQ(ascii->textRxedData->toPlainText(), text + "\n");

    serialPrimary->writes.clear();
    ascii->textTxData->setText(text);
    ascii->buttonSend->click();
    EXPECT_EQ(written(serialPrimary), bytes + "\r\n");
    ascii->txSink()->flush();
    EXPECT_EQ(ascii->textTxedData->toPlainText(), text);
    // A character the code page lacks has no byte to go out as.
    serialPrimary->writes.clear();
    ascii->textTxData->setText(QString::fromUtf8("\u0101"));
    ascii->buttonSend->click();
    EXPECT_EQ(written(serialPrimary), "?\r\n");

    serialPrimary->writes.clear();
    hex->textTxData->setText("80 9E ");
    hex->buttonSend->click();
    EXPECT_EQ(written(serialPrimary), "\x80\x9E");
}

// Edit > Copy gives the selected received lines with their line ends, as the pane's own Copy does.
// Select All and Copy give what the modem sent: its line ends, a CR LF that came in two reads as
// one, and a line longer than the pane shows in one without a line end in it.
TEST_F(TerminalTest, EditCopyGivesTheReceivedLinesWithTheirLineEnds) {
    formHexText* w = open(WindowId::terminalTextPrimary);
    serialPrimary->receive("one\r");
    ASSERT_TRUE(runEventsUntil([&] { return rx(w) == "one\n"; }, 3000)) << rx(w);
    const std::string longLine(3000, 'x');
    serialPrimary->receive("\ntwo\r\n\x80three " + longLine);
    const QString expected = QString::fromUtf8("one\ntwo\n\u20ACthree ") + QString::fromLatin1(longLine);
    ASSERT_TRUE(runEventsUntil(
        [&] {
            w->rxSink()->flush();
            return w->textRxedData->toPlainText().size() >= expected.size();
        },
        3000));
    w->textRxedData->setFocus();
    w->textRxedData->selectAll();
    QApplication::clipboard()->clear();
    main->RunCommand("menuEditCopy");
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied, expected);
    w->textRxedData->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), copied);
}

TEST_F(TerminalTest, ThePlacementIsKeptAndWrittenOnlyWhenOpened) {
    writeFile(ini(),
              "[Primary Text Window]\r\nLeft=40\r\nTop=50\r\nWidth=40000\r\nHeight=70000\r\n"
              "[Small]\r\nWidth=300\r\nHeight=300\r\n[TCP Socket Text Window]\r\nLocal Port=1024\r\nRemote "
              "Port=4001\r\nRemote Address=10.0.0.9\r\n");
    auto* primary = dynamic_cast<TerminalWindow*>(main->windows().get(WindowId::terminalTextPrimary));
    auto* tcp = dynamic_cast<TerminalWindow*>(main->windows().get(WindowId::terminalTextTcp));
    auto* udp = dynamic_cast<TerminalWindow*>(main->windows().get(WindowId::terminalHexUdp));
    ASSERT_TRUE(primary && tcp && udp);
    primary->RestoreFormParameters(ini(), "Primary Text Window");
    tcp->RestoreFormParameters(ini(), "TCP Socket Text Window");
    udp->RestoreFormParameters(ini(), "UDP Socket Hex Window");
    EXPECT_EQ(primary->fields().place.width, 40000);
    EXPECT_EQ(primary->fields().place.height, 70000);
    EXPECT_EQ(tcp->fields().localPort, 1024);
    EXPECT_EQ(tcp->fields().remotePort, 4001);
    EXPECT_EQ(tcp->fields().remoteAddress, "10.0.0.9");
    EXPECT_EQ(udp->fields().localPort, 56026);
    EXPECT_EQ(udp->fields().remotePort, 56026);
    const std::string other = dir.path("other.ini");
    primary->SaveFormParameters(other, "Primary Text Window");
    EXPECT_EQ(ReadIniValue(other, "Primary Text Window", "Width", std::string("none")), "none");
    primary->RestoreFormParameters(ini(), "Small");
    primary->show({});
    primary->unload();
    primary->SaveFormParameters(other, "Primary Text Window");
    EXPECT_NE(ReadIniValue(other, "Primary Text Window", "Width", std::string("none")), "none");
}

// However fast the data comes, the pane shows the newest text until the user scrolls away; the
// view then stays on what the user looks at, and follows again once the user is back at the end.
TEST_F(TerminalTest, ReceivePaneFollowsTheStreamUntilTheUserScrollsAway) {
    for (WindowId id : {WindowId::terminalHexPrimary, WindowId::terminalTextPrimary}) {
        formHexText* w = open(id);
        ASSERT_NE(w, nullptr);
        SCOPED_TRACE(w->windowTitle().toStdString());
        ReceivePane* pane = w->textRxedData;
        QScrollBar* bar = pane->verticalScrollBar();
        const std::string pattern = StreamPattern(w->kind().ascii);
        stream(w, pattern, 60);
        ASSERT_GT(bar->maximum(), 50);
        EXPECT_TRUE(runEventsUntil([&] { return showsTheEnd(pane); }, 500))
            << bar->value() << " of " << bar->maximum();
        // Wherever the stream stops in a row, at widths whose rows end in each way (a hex row's
        // last blank past its edge among them), its newest text is in view.
        for (int width : {257, 262, 267, 400}) {
            pane->setFixedWidth(width);
            QCoreApplication::processEvents();
            for (int i = 0; i < 40; ++i) {
                serialPrimary->receive(pattern.substr(static_cast<std::size_t>(i), 1));
                w->rxSink()->flush();
                QCoreApplication::processEvents();
                ASSERT_TRUE(showsTheEnd(pane))
                    << width << " pixels wide, stopped " << i << " bytes on: row " << bar->value() << " of "
                    << bar->maximum() << ", the end at "
                    << pane->positionRect(static_cast<int>(pane->length())).center().x() << " of "
                    << pane->viewport()->width();
            }
        }
        pane->setMinimumWidth(0);
        pane->setMaximumWidth(QWIDGETSIZE_MAX);

        for (int i = 0; i < 3; ++i) bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        const int top = topPosition(pane);
        const int value = bar->value();
        stream(w, pattern, 20);
        runEventsFor(100);
        EXPECT_EQ(topPosition(pane), top);
        EXPECT_EQ(bar->value(), value);
        EXPECT_FALSE(showsTheEnd(pane));

        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        stream(w, pattern, 20);
        EXPECT_TRUE(runEventsUntil([&] { return showsTheEnd(pane); }, 500))
            << bar->value() << " of " << bar->maximum();
        w->Unload();
    }
}

// The thumb and the track of a pane's scroll bar, as its style draws them.
struct BarParts {
    QRect thumb, track;
};
BarParts PartsOf(const QScrollBar* bar) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    option.subControls = QStyle::SC_All;
    auto part = [&](QStyle::SubControl sc) {
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, sc, bar);
    };
    return {part(QStyle::SC_ScrollBarSlider), part(QStyle::SC_ScrollBarGroove)};
}

// The left button pressed on the scroll bar at one point, moved to another and let go there.
void DragOnBar(QScrollBar* bar, QPoint from, QPoint to) {
    auto send = [bar](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, bar->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// However the two terminals of a port stand, on the smallest screen at the largest font and on a
// laptop's at large text (tiled either way, cascaded, each at its least size), each pane's scroll
// bar is one a person can use: its thumb, even at its least length, is at most a third of the
// track, so it is the smaller part and visibly moves (the style draws it lighter than the track), and
// the thumb dragged past either end of the bar shows the first or the last character the pane holds,
// the thumb at that end of the track.
TEST_F(TerminalTest, EachPanesScrollBarHasRoomAndReachesBothEndsHoweverTheTerminalsStand) {
    struct Screen {
        QSize client;  // the main window's size: the screen's in pixels at its font
        const char* name;
    };
    struct Arrangement {
        const char* command;  // none: each window at its least size
        const char* name;
    };
    std::string lines;
    for (int i = 1; i <= 200; ++i) lines += "Line " + std::to_string(i) + " of the feed\r\n";
    const std::string shown = QString::fromLatin1(lines).replace("\r\n", "\n").toStdString();
    for (const Screen& screen :
         {Screen{{683, 512}, "1024 x 768 at 144 dpi"}, Screen{{1093, 614}, "1366 x 768 at 120 dpi"}}) {
        for (const Arrangement& a :
             {Arrangement{"menuWindowArrange2", "tiled vertically"},
              Arrangement{"menuWindowArrange1", "tiled horizontally"},
              Arrangement{"menuWindowArrange0", "cascaded"}, Arrangement{nullptr, "at the least size"}}) {
            SCOPED_TRACE(std::string(screen.name) + ", " + a.name);
            main->resize(screen.client);
            formHexText* ascii = open(WindowId::terminalTextPrimary);
            formHexText* hex = open(WindowId::terminalHexPrimary);
            ASSERT_TRUE(ascii && hex);
            if (a.command) main->RunCommand(a.command);
            for (formHexText* w : {ascii, hex}) {
                if (!a.command) qobject_cast<QMdiSubWindow*>(w->parentWidget())->resize(1, 1);
                w->txSink()->append(lines);
            }
            serialPrimary->receive(lines);
            ASSERT_TRUE(runEventsUntil([&] { return rx(ascii) == shown; }, 5000)) << rx(ascii);
            for (formHexText* w : {ascii, hex}) {
                w->rxSink()->flush();
                w->txSink()->flush();
            }
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();  // the layouts settle
            for (formHexText* w : {ascii, hex})
                for (ReceivePane* pane : {w->textRxedData, w->textTxedData}) {
                    SCOPED_TRACE(w->windowTitle().toStdString() + (pane == w->textRxedData ? " Rx" : " Tx") +
                                 ", pane " + std::to_string(pane->height()) + " pixels high");
                    QScrollBar* bar = pane->verticalScrollBar();
                    ASSERT_GT(bar->maximum(), 0);
                    const BarParts parts = PartsOf(bar);
                    EXPECT_LE(3 * parts.thumb.height(), parts.track.height())
                        << "thumb " << parts.thumb.height() << " of a track of " << parts.track.height();
                    const QPoint grip = parts.thumb.center();
                    DragOnBar(bar, grip, QPoint(grip.x(), -bar->height()));
                    EXPECT_EQ(pane->positionAt(QPoint(5, 5)), 0) << "row " << bar->value() << " at the top";
                    EXPECT_EQ(PartsOf(bar).thumb.top(), parts.track.top());
                    const QPoint top = PartsOf(bar).thumb.center();
                    DragOnBar(bar, top, QPoint(top.x(), 2 * bar->height()));
                    EXPECT_TRUE(pane->viewport()->rect().contains(
                        pane->positionRect(static_cast<int>(pane->length())).center()))
                        << "row " << bar->value() << " of " << bar->maximum() << " after the drag down";
                    EXPECT_EQ(PartsOf(bar).thumb.bottom(), parts.track.bottom());
                }
            unloadAllWindows();
        }
    }
}

// An endless run of hex bytes is one line, and each of its rows starts with a whole byte and ends
// after one, at any width.
TEST_F(TerminalTest, HexRowsNeverSplitAByte) {
    formHexText* w = open(WindowId::terminalHexPrimary);
    ASSERT_NE(w, nullptr);
    ReceivePane* pane = w->textRxedData;
    for (int i = 0; i < 4; ++i) serialPrimary->receive(StreamPattern(false));
    w->rxSink()->flush();
    ASSERT_EQ(pane->lineCount(), 1);
    const QRegularExpression wholeBytes("^([0-9A-F]{2} )*([0-9A-F]{2} ?)?$");
    for (int width : {120, 257, 400, 613, 1000}) {
        SCOPED_TRACE(width);
        pane->setFixedWidth(width);
        QCoreApplication::processEvents();
        const int rows = pane->rowCount();
        for (int i = 0; i < rows; ++i) {
            const QString text = pane->rowText(i);
            ASSERT_TRUE(wholeBytes.match(text).hasMatch()) << "row " << i << ": " << text.toStdString();
        }
        EXPECT_GT(rows, pane->lineCount());  // the width wrapped the rows
    }
}

// A flood of bytes without line ends into the primary port, a terminal and the offline diagnostics
// open, as a line that never stops: what the pane and the receive path keep stays bounded in bytes
// however long it goes on, not only a count of lines the stream never ends. A row for each kind of
// terminal, so that each row's flood stays a share of its test program's run.
class TerminalFloodTest : public TerminalTest, public ::testing::WithParamInterface<WindowId> {};

TEST_P(TerminalFloodTest, AFloodWithoutLineEndsKeepsWhatIsHeldBounded) {
    formHexText* w = open(GetParam());
    main->RunCommand("menuUtilsOffLineDiags");
    ASSERT_TRUE(w);
    auto shown = [&] {
        w->rxSink()->flush();
        QCoreApplication::processEvents();
    };
    shown();
    const size_t before = tgx::test::HeapBytesInUse();
    std::mt19937 random(49);
    std::string chunk(4096, '\0');
    constexpr int kChunks = 1024;  // 4 MB, twelve million characters in the hex pane
    for (int i = 0; i < kChunks; ++i) {
        for (char& c : chunk) {
            c = static_cast<char>(random() & 0xFF);
            if (c == '\r' || c == '\n') c = ' ';
        }
        serialPrimary->receive(chunk);
        if (i % 16 == 15) shown();
    }
    shown();
    EXPECT_LE(w->textRxedData->length(), kDefaultScrollback);
    EXPECT_EQ(w->rxSink()->pendingLength(), 0u);
    const double heldMb = static_cast<double>(tgx::test::HeapBytesInUse() - before) / 1048576;
    // Half of what both terminals together were allowed when they shared one flood.
    EXPECT_LT(heldMb, 12) << "megabytes held after the flood";
}

INSTANTIATE_TEST_SUITE_P(, TerminalFloodTest,
                         ::testing::Values(WindowId::terminalTextPrimary, WindowId::terminalHexPrimary),
                         [](const ::testing::TestParamInfo<WindowId>& info) {
                             return info.param == WindowId::terminalTextPrimary ? "Ascii" : "Hex";
                         });

// A hex line framed with sync and escape characters is framed for the line as it runs, not as it
// is set: a 7-bit override changes the sync character the frame starts with.
TEST_F(TerminalTest, TheHexFrameFollowsTheWorkingDataBits) {
    portPrimary().txModeValue = PortTxMode::SyncEscNoHandshake;
    formHexText* w = open(WindowId::terminalHexPrimary);
    ASSERT_EQ(portPrimary().dataBits, 8);
    portPrimary().OverrideSettings(portPrimary().GetWorkingBaudRate(), false, 7, 1, "n");
    serialPrimary->writes.clear();
    w->textTxData->setText("01 02 ");
    w->buttonSend->click();
    const std::vector<int16_t> payload = {1, 2};
    const std::string seven = MessSyncEsc(ConstByteSpan(payload), SyncEscSettings{7});
    ASSERT_NE(seven, MessSyncEsc(ConstByteSpan(payload), SyncEscSettings{8}));
    EXPECT_EQ(written(serialPrimary), seven);
}

// F12 in engineering mode adds the test row to the entry line wherever the focus is in the window;
// with the debug flag as many rows as fill a hex line. Elsewhere, or with a modifier, nothing.
TEST_F(TerminalTest, F12AddsTheTestRowInEngineeringModeOnly) {
    QApplication::setActiveWindow(main.get());  // where the focus can be had
    formHexText* w = open(WindowId::terminalHexPrimary);
    w->buttonClearRx->setFocus();
    auto f12 = [&](Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F12, modifiers);
        QApplication::sendEvent(w->buttonClearRx, &press);
        return w->textTxData->text().toStdString();
    };
    EXPECT_EQ(f12(), "");
    engineeringFlag = true;
    EXPECT_EQ(f12(Qt::ShiftModifier), "");
    EXPECT_EQ(f12(), "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF ");
    EXPECT_TRUE(w->textTxData->hasFocus());
    serialPrimary->writes.clear();
    w->buttonSend->click();
    std::string everyValue;
    for (int i = 0; i < 16; ++i) everyValue += static_cast<char>(i * 0x11);
    EXPECT_EQ(written(serialPrimary), everyValue);

    debugFlag = true;
    w->textTxData->clear();
    EXPECT_EQ(f12().size(), 24576u);
    EXPECT_EQ(HexLineBytes(w->textTxData->text().toStdString()).size(), 8192u);
}

// The terminals' size comes from the form sizer, not from Qt's size hints: with a font small enough
// for the design, a terminal without a saved size opens at the design's least size (a socket
// terminal at its wider one), and a serial terminal's device-management column widens it by the
// column and gives the width back, never saving it.
class TerminalSizeTest : public TerminalTest {
  protected:
    void SetUp() override {
        font_ = QApplication::font();
        QFont small = font_;
        small.setPixelSize(3);
        QApplication::setFont(small);
        TerminalTest::SetUp();
    }
    void TearDown() override {
        TerminalTest::TearDown();
        QApplication::setFont(font_);
    }
    static QMdiSubWindow* sub(formHexText* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }
    static int px(int twips) { return twipsToPixels(twips, screenTwips(nullptr).twipsPerPixelX); }

  private:
    QFont font_;
};

TEST_F(TerminalSizeTest, ANewTerminalOpensAtTheSizersLeastSize) {
    formHexText* serial = open(WindowId::terminalTextPrimary);
    ASSERT_LT(sub(serial)->minimumSizeHint().width(), px(6135)) << "the font is too large for the test";
    EXPECT_EQ(serial->sizerControl->MinTrackWidth(), 6135);
    EXPECT_EQ(serial->sizerControl->MinTrackHeight(), 6210);
    EXPECT_EQ(sub(serial)->size(), QSize(px(6135), px(6210)));
    formHexText* tcp = open(WindowId::terminalTextTcp);
    EXPECT_EQ(tcp->sizerControl->MinTrackWidth(), 7890);
    EXPECT_EQ(sub(tcp)->size(), QSize(px(7890), px(6210)));
}

TEST_F(TerminalSizeTest, TheDmpColumnWidensASerialTerminalAndIsNeverSaved) {
    productionFlag = true;
    formHexText* w = open(WindowId::terminalTextPrimary);
    sub(w)->resize(px(8000), px(7000));
    w->checkDmpTest->click();
    EXPECT_EQ(sub(w)->width(), px(8000) + px(1260));
    EXPECT_EQ(w->sizerControl->MinTrackWidth(), 6135 + 1260);
    w->checkDmpTest->click();
    EXPECT_EQ(sub(w)->width(), px(8000));
    EXPECT_EQ(w->sizerControl->MinTrackWidth(), 6135);

    w->checkDmpTest->click();
    w->Unload();
    auto* entry = dynamic_cast<TerminalWindow*>(main->windows().get(WindowId::terminalTextPrimary));
    EXPECT_EQ(entry->fields().place.width, PlacePixelsToTwips(px(8000)));

    // A socket terminal has the room already.
    formHexText* tcp = open(WindowId::terminalTextTcp);
    const int width = sub(tcp)->width();
    tcp->checkDmpTest->click();
    EXPECT_EQ(sub(tcp)->width(), width);
    EXPECT_EQ(tcp->sizerControl->MinTrackWidth(), 7890);
}

// With the program's own font the design's least size cannot hold the controls: the window keeps
// the room they need, so the user cannot drag it small enough to cut them.
TEST_F(TerminalTest, TheLeastSizeHoldsTheControlsShown) {
    productionFlag = true;
    for (WindowId id : {WindowId::terminalTextPrimary, WindowId::terminalHexUdp, WindowId::terminalTextTcp}) {
        formHexText* w = open(id);
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        SCOPED_TRACE(w->windowTitle().toStdString());
        for (int pass = 0; pass < 2; ++pass) {
            QCoreApplication::processEvents();
            const QSize need = sub->minimumSizeHint();
            EXPECT_GE(sub->minimumWidth(), need.width());
            EXPECT_GE(sub->minimumHeight(), need.height());
            if (w->checkDmpTest->isVisibleTo(w)) w->checkDmpTest->click();
        }
    }
}

}  // namespace tgx::test
