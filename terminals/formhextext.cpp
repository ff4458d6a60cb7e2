/*
 * Runs the terminal windows: one form serves the serial, TCP and UDP kinds, as text or hex, while
 * TerminalWindow creates it and keeps its saved fields. load() picks the port and registers for
 * its data, which the Rx handlers format and append to the upper pane. A typed line goes through
 * sendLine() to the text or hex sender and on to sendText(), and is echoed after a successful
 * send. The form may be gone when a socket call returns, so code that continues checks a QPointer
 * first. The user's settings live in fields_, while the address boxes may show a live connection
 * instead.
 */
#include "terminals/formhextext.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/framesizer/framefit.h"
#include "controls/numfield/focusreason.h"
#include "controls/numfield/spinval.h"
#include "core/inifile.h"
#include "core/modes.h"
#include "link/classcomm.h"
#include "link/dmpframe.h"
#include "link/syncframe.h"
#include "platform/dde.h"
#include "platform/latin1.h"
#include "util/numtext.h"
#include "windowbase/displaysink.h"
#include "windowbase/editops.h"
#include "windowbase/fielddrag.h"
#include "windowbase/frontwindow.h"
#include "windowbase/textfit.h"

namespace tgx {

namespace {

constexpr int32_t kTcpDefaultPort = 23;
constexpr int32_t kUdpDefaultPort = 56026;
const char* const kConnect = "C&onnect";
const char* const kDisconnect = "Disc&onnect";

// Callers list their sources in order of preference. The whole list is built before the search, so
// the getters in it are called even when the first text wins.
std::string firstNonEmpty(std::initializer_list<std::string> texts) {
    for (const std::string& t : texts)
        if (!t.empty()) return t;
    return {};
}

// Treats 0 as "not set": {0, 0, 23} gives 23, and a list of zeros gives 0.
int32_t firstNonZero(std::initializer_list<int32_t> ports) {
    for (int32_t p : ports)
        if (p != 0) return p;
    return 0;
}

// The limits span the TCP and UDP port numbers, 0 to 65535, which five digits can hold. The text
// is a starting value that load() replaces with the window's own port.
Spinval* portField(QWidget* parent) {
    auto* f = new Spinval(parent);
    f->setNumType(numfield::DecimalInteger);
    f->setNumFormat("0");
    f->setNumMin(0);
    f->setNumMax(65535);
    f->setMaxLength(5);
    f->setNumIncUpDn(1);
    f->setNumIncPageUpDn(10);
    f->setText("23");
    return f;
}

// The window's key-down handler: it sees each key pressed in the window before the focused control.
class WindowKeys : public QObject {
  public:
    WindowKeys(QWidget& window, std::function<bool(const QKeyEvent&)> keyDown)
        : QObject(&window), window_(window), keyDown_(std::move(keyDown)) {
        // Installed on the application, because a filter on the window itself would not see events
        // delivered to its child widgets. As a child of the window this object is destroyed with
        // it, and Qt then drops the filter.
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QKeyEvent* key = KeyPressWithin(window_, watched, event);
        // True consumes the key, so the focused control does not get it; a key the handler
        // declines travels on as usual.
        return key && keyDown_(*key);
    }

  private:
    QWidget& window_;
    std::function<bool(const QKeyEvent&)> keyDown_;
};

ReceivePane* pane(QWidget* parent, const char* tip) {
    auto* p = new ReceivePane(parent);
    p->setToolTip(tip);
    QFont font("Fixedsys", 9);
    // Where Fixedsys is not installed, the hint steers Qt to another typewriter-style font, which
    // keeps hex columns aligned.
    font.setStyleHint(QFont::TypeWriter);
    p->setFont(font);
    return p;
}

}  // namespace

// Builds the controls of every kind and then hides those that do not apply, so later code can use
// a member such as textLocalPort without asking for the kind first. No channel is opened here;
// commPort_ is set in load().
formHexText::formHexText(ShellHost& shell, int formType, TerminalFields& fields)
    : LoadedForm(shell), kind_(TerminalKindOf(formType)), fields_(fields) {
    setWindowTitle(kind_.caption);
    auto* outer = new QHBoxLayout(this);
    auto* main = new QVBoxLayout;
    outer->addLayout(main, 1);
    // Each pane is named by its caption, for screen readers as for the eye.
    auto* labelRxData = new QLabel("Rx Data:", this);
    main->addWidget(labelRxData);
    textRxedData = pane(this, "Data that has been received");
    labelRxData->setBuddy(textRxedData);
    main->addWidget(textRxedData, 3);
    auto* modes = new QHBoxLayout;
    checkSRecordTest = new QCheckBox("S-Record Test", this);
    checkDmpTest = new QCheckBox("DMP Test", this);
    checkPacketNumbers = new QCheckBox("Packet #'s", this);
    for (QCheckBox* b : {checkSRecordTest, checkDmpTest, checkPacketNumbers}) {
        // Hidden and disabled until load() finds that the kind and the program's mode allow them.
        b->setVisible(false);
        b->setEnabled(false);
        modes->addWidget(b);
    }
    checkDdeEnable = new QCheckBox("&DDE", this);
    checkDdeEnable->setVisible(false);
    checkDdeEnable->setEnabled(false);
    modes->addWidget(checkDdeEnable);
    checkRemoteControl = new QCheckBox("Re&mote Control", this);
    checkRemoteControl->setToolTip("Let other programs of this user send lines through this window");
    modes->addWidget(checkRemoteControl);
    modes->addStretch();
    main->addLayout(modes);
    auto* labelTxData = new QLabel("Tx Data:", this);
    main->addWidget(labelTxData);
    textTxedData = pane(this, "Data that has been transmitted");
    labelTxData->setBuddy(textTxedData);
    main->addWidget(textTxedData, 2);
    textTxData = new QLineEdit(this);
    textTxData->setFont(textRxedData->font());
    main->addWidget(textTxData);
    auto* strip = new QHBoxLayout;
    checkPause = new QCheckBox("P&ause", this);
    checkPause->setToolTip("Pause the Incoming Rx Data");
    buttonSend = new QPushButton("&Send", this);
    buttonSend->setToolTip("Send the Data from the Above Line");
    buttonSend->setDefault(true);
    buttonClearRx = new QPushButton("Clear &Rx", this);
    buttonClearRx->setToolTip("Clear the Rx Data");
    buttonClearTx = new QPushButton("Clear &Tx", this);
    buttonClearTx->setToolTip("Clear the Tx Data");
    buttonClose = new QPushButton("&Close", this);
    buttonClose->setToolTip("Close the Window");
    strip->addWidget(checkPause);
    strip->addWidget(buttonSend);
    strip->addWidget(buttonClearRx);
    strip->addWidget(buttonClearTx);
    strip->addStretch();
    strip->addWidget(buttonClose);
    main->addLayout(strip);

    // The side column: the channel controls of the socket kinds, the test-mode station fields.
    auto* column = new QVBoxLayout;
    outer->addLayout(column);
    auto labelled = [&](const char* caption, QWidget* control) {
        auto* label = new QLabel(caption, this);
        // A label's buddy has to be the widget that takes the focus, which for a Spinval is its
        // inner digits box; otherwise the Alt key of "&Local Port:" would not lead to the text.
        auto* field = qobject_cast<Spinval*>(control);
        label->setBuddy(field ? static_cast<QWidget*>(field->textDigits()) : control);
        column->addWidget(label);
        column->addWidget(control);
        return label;
    };
    textLocalAddr = new QLineEdit("127.0.0.1", this);
    textLocalPort = portField(this);
    textRemoteHost = new QLineEdit("127.0.0.1", this);
    textRemotePort = portField(this);
    buttonTcpUdp = new QPushButton(kConnect, this);
    checkReplyToSender = new QCheckBox("Reply to Sender", this);
    labelDestination = new QLabel(this);
    // labelled() adds the label and its control to the column as a side effect and returns the
    // label. A braced list is evaluated from left to right, so the column gets its rows in the
    // order written here.
    std::vector<QWidget*> socketControls = {labelled("Local Address:", textLocalAddr),
                                            textLocalAddr,
                                            labelled("&Local Port:", textLocalPort),
                                            textLocalPort,
                                            labelled("Remote &Address:", textRemoteHost),
                                            textRemoteHost,
                                            labelled("Remote &Port:", textRemotePort),
                                            textRemotePort,
                                            buttonTcpUdp};
    column->addWidget(buttonTcpUdp);
    column->addWidget(checkReplyToSender);
    column->addWidget(labelDestination);
    const bool socket = socketKind();
    for (QWidget* w : socketControls) w->setVisible(socket);
    checkReplyToSender->setVisible(kind_.channel == TerminalChannel::Udp);
    labelDestination->setVisible(kind_.channel == TerminalChannel::Udp);

    textDmpID = new Spinval(this);
    textDmpID->setNumType(numfield::AlphaAddress);
    textDmpID->setNumFormat("P");
    textDmpID->setNumMin(0);
    // The limit is the largest unsigned 32-bit number, FFFFFFFF in hex, which fits the length of
    // eight characters.
    textDmpID->setNumMax(4294967295.0);
    textDmpID->setMaxLength(8);
    textDmpID->setNumIncUpDn(1);
    textDmpID->setNumIncPageUpDn(16);
    textDmpID->setNumIncCtrlUpDn(256);
    textDmpID->setNumIncCtrlPageUpDn(4096);
    textDmpID->setText("P");
    textDmpPort = new Spinval(this);
    textDmpPort->setNumType(numfield::UserDecimal);
    textDmpPort->setNumFormat("0");
    textDmpPort->setNumMin(0);
    textDmpPort->setNumMax(9);
    textDmpPort->setMaxLength(1);
    textDmpPort->setNumIncUpDn(1);
    textDmpPort->setText("0");
    textDmpFunc = new Spinval(this);
    textDmpFunc->setNumType(numfield::ASCII);
    textDmpFunc->setNumFormat("a");
    // 97 to 122 are the ASCII codes of a to z.
    textDmpFunc->setNumMin(97);
    textDmpFunc->setNumMax(122);
    textDmpFunc->setMaxLength(1);
    textDmpFunc->setText("s");
    std::vector<QWidget*> dmpControls = {labelled("Station:", textDmpID),    textDmpID,
                                         labelled("Device:", textDmpPort),   textDmpPort,
                                         labelled("Function:", textDmpFunc), textDmpFunc};
    for (QWidget* w : dmpControls) {
        w->setVisible(false);
        // checkDmpTest_Click() finds the column's widgets by this property, so a control added to
        // the column has to carry it too.
        w->setProperty("dmpColumn", true);
    }
    column->addStretch();

    // Times only what a connection's first characters are taken for, whatever window is in front or
    // dialog open: the characters arrive regardless.
    timerTcpDelay = new QTimer(this);
    timerTcpDelay->setSingleShot(true);
    timerTcpDelay->setInterval(ConnectDelay::kTimerMs);

    rxSink_ = std::make_unique<TerminalDisplaySink>(textRxedData);
    txSink_ = std::make_unique<TerminalDisplaySink>(textTxedData);
    // The panes of a text terminal decode bytes as Windows-1252, the same encoding lineBytes()
    // uses for the typed line, so sent and received characters look alike.
    if (kind_.ascii)
        for (TerminalDisplaySink* sink : {rxSink_.get(), txSink_.get()})
            sink->setBytes(TerminalDisplaySink::Bytes::Windows1252);

    connect(buttonSend, &QPushButton::clicked, this, [this] { SendTxLine(); });
    connect(buttonClearRx, &QPushButton::clicked, this, [this] { buttonClearRx_Click(); });
    connect(buttonClearTx, &QPushButton::clicked, this, [this] { buttonClearTx_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { Unload(); });
    connect(buttonTcpUdp, &QPushButton::clicked, this, [this] { ConnectOrSetPorts(); });
    connect(checkDmpTest, &QCheckBox::clicked, this, [this] { checkDmpTest_Click(); });
    connect(checkSRecordTest, &QCheckBox::clicked, this, [this] { checkSRecordTest_Click(); });
    connect(checkRemoteControl, &QCheckBox::clicked, this, [this] { checkRemoteControl_Click(); });
    connect(checkDdeEnable, &QCheckBox::clicked, this, [this] { checkDdeEnable_Click(); });
    connect(textTxData, &QLineEdit::textChanged, this, [this] { hexLineChanged(); });
    // eventFilter() has to see Enter, and the keys of a hex terminal, before the line edit handles
    // them.
    textTxData->installEventFilter(this);
    // What a person types goes to the line it sends.
    SetFirstFocus(this, textTxData);
    for (QWidget* w : std::initializer_list<QWidget*>{textRemoteHost, textRemotePort->textDigits(),
                                                      textLocalPort->textDigits()})
        w->installEventFilter(this);
    auto* escape = new QAction(this);
    escape->setShortcut(Qt::Key_Escape);
    // Limits Escape to the time when the focus is inside this window, so that it does not close a
    // terminal while the user works in another one.
    escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QAction::triggered, this, [this] { Unload(); });
    addAction(escape);
    auto* drag = new FieldDragCopy(this);
    // The port fields are locked while a connection runs on them.
    for (Spinval* f : {textLocalPort, textRemotePort}) drag->addUnlessLocked(f);
    for (Spinval* f : {textDmpID, textDmpPort, textDmpFunc}) drag->add(f);
    drag->add(textTxData);
    drag->add(textRemoteHost);
    // The local address only shows what the channel runs on: it drags, but takes no drop.
    drag->addSource(textLocalAddr);
    for (QLineEdit* box : {textTxData, textLocalAddr, textRemoteHost}) SelectAllOnFocus(box);
    // F12 counts without Shift, Ctrl or Alt held, and it is passed on when keyTestRow() declines
    // it. The object needs no member, because the window owns it as its parent.
    new WindowKeys(*this, [this](const QKeyEvent& key) {
        const auto held = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
        return key.key() == Qt::Key_F12 && (key.modifiers() & held) == 0 && keyTestRow();
    });
    sizerControl = new controlFramefit(this);
    sizerControl->setMinTrackWidth(socketKind() ? kSocketWidth : kMinTrackWidth);
    sizerControl->setMinTrackHeight(kMinTrackHeight);
}

// A socket terminal in the DMP test shows the same fields but gives false here, as it gets no
// extra width for them.
bool formHexText::dmpColumnShown() const {
    return kind_.channel == TerminalChannel::Serial && checkDmpTest->isChecked();
}

// Sets the sizer's minimum to the larger of the design's size and what the controls need, capped
// at the client area. The need changes when controls are shown or hidden, so load() and
// checkDmpTest_Click() call this afterwards.
void formHexText::fitMinimum() {
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub) return;
    // The design's font was narrower than ours: where the controls need more room than the design
    // gives, the window keeps that room instead, so no text is ever cut.
    layout()->activate();  // the controls just shown or hidden count now, not at the next paint
    // The room taken by the border and title bar, measured once as the difference of the two
    // hints: 410 by 330 for the subwindow and 400 by 300 for the form give 10 by 30.
    if (!subFrame_) subFrame_ = sub->minimumSizeHint() - minimumSizeHint();
    const QSize need = minimumSizeHint() + *subFrame_;
    const ScreenTwips s = screenTwips(sub->screen());
    const int width =
        (socketKind() ? kSocketWidth : kMinTrackWidth) + (dmpColumnShown() ? kDmpColumnWidth : 0);
    // The need is converted to the design's unit before comparing. At 15 twips per pixel, 600
    // pixels count as 9000 twips, which win over a smaller design width.
    int leastWidth = std::max(width, pixelsToTwips(need.width(), s.twipsPerPixelX));
    int leastHeight = std::max(kMinTrackHeight, pixelsToTwips(need.height(), s.twipsPerPixelY));
    // Never larger than the client area (a large font on a small screen), either way: there the
    // panes give up their room, and what still does not fit scrolls on a page of its own.
    if (QMdiArea* area = sub->mdiArea()) {
        leastWidth = std::min(leastWidth, pixelsToTwips(area->viewport()->width(), s.twipsPerPixelX));
        leastHeight = std::min(leastHeight, pixelsToTwips(area->viewport()->height(), s.twipsPerPixelY));
    }
    sizerControl->setMinTrackWidth(leastWidth);
    sizerControl->setMinTrackHeight(leastHeight);
}

// Gives false outside engineering mode or before the form is loaded, which leaves F12 to the
// focused control. The test row is added to what is already typed and waits there to be sent.
bool formHexText::keyTestRow() {
    if (!engineeringFlag || !loaded_) return false;
    textTxData->setText(textTxData->text() + Latin1Text(TestRows(debugFlag)));
    textTxData->setFocus();
    return true;
}

formHexText::~formHexText() {
    // An unloaded form has no port left at this point. One destroyed while still loaded has to
    // deregister here, or the port would keep a pointer to an object that no longer exists.
    if (loaded_ && commPort_) {
        commPort_->DeRegisterForAll(this);
        commPort_->DeRegisterForAllTcp(this, true);
        commPort_->DeRegisterForAllUdp(this, true);
    }
}

// Prepares the form for its kind. The registrations come before the channel is opened, so that
// data or a connection arriving during the open already finds its receiver.
void formHexText::load() {
    TerminalCounters& counters = terminalCounters();
    counters.rxLine = 0;
    counters.txLine = 0;
    // Allows SaveFormParameters() to write; a window that was not opened in this run leaves its
    // saved section untouched.
    fields_.openedThisRun = true;
    commPort_ = kind_.secondary ? &portSecondary() : &portPrimary();
    // The two tests need a text terminal in production mode, and DDE needs debug mode as well.
    // Packet numbers are offered in a text terminal in either mode, and in a hex terminal in
    // production mode.
    const bool testModes = kind_.ascii && productionFlag;
    for (QCheckBox* b : {checkSRecordTest, checkDmpTest}) {
        b->setVisible(testModes);
        b->setEnabled(testModes);
    }
    const bool dde = kind_.ascii && productionFlag && debugFlag;
    checkDdeEnable->setVisible(dde);
    checkDdeEnable->setEnabled(dde);
    checkPacketNumbers->setVisible(kind_.ascii || productionFlag);
    checkPacketNumbers->setEnabled(kind_.ascii || productionFlag);
    textTxData->setMaxLength(kind_.ascii ? kAsciiLineLimit : kHexLineLimit);
    classComm& port = *commPort_;
    if (kind_.channel == TerminalChannel::Tcp) {
        buttonTcpUdp->setText(kConnect);
        port.RegisterForTcpData(this, false, true);
        port.RegisterForTcpConnect(this, false, true);
        localAddrText_ = port.GetTcpLocalAddr();
        // Opening the channel may run handlers that close this window; the guard then keeps the
        // lines after it from using a deleted form.
        QPointer<formHexText> self(this);
        port.OpenTcp(fields_.remoteAddress, fields_.remotePort, fields_.localPort, true);
        if (!self) return;
    } else if (kind_.channel == TerminalChannel::Udp) {
        buttonTcpUdp->setText("Set P&orts");
        port.RegisterForUdpData(this, false, true);
        localAddrText_ = port.GetUdpLocalAddr();
        port.OpenUdp(fields_.remoteAddress, fields_.remotePort, fields_.localPort);
    } else {
        port.RegisterForRawData(this, false);
        localAddrText_ = "127.0.0.1";
    }
    textLocalAddr->setText(Latin1Text(localAddrText_));
    textLocalPort->setNumVal(fields_.localPort);
    textRemoteHost->setText(Latin1Text(fields_.remoteAddress));
    textRemotePort->setNumVal(fields_.remotePort);
    UpdateCaptionAddresses();
    fitMinimum();
}

// Reverses load(). The sinks are flushed while their panes still exist, and the port is cleared
// after the deregistrations that need it. From then on the null checks on commPort_ turn late
// events and clicks into no-ops.
void formHexText::unloaded() {
    timerTcpDelay->stop();
    closeDestination();
    ddeSource_.reset();
    rxSink_->flush();
    txSink_->flush();
    if (commPort_) {
        commPort_->DeRegisterForAll(this);
        commPort_->DeRegisterForAllTcp(this, true);
        commPort_->DeRegisterForAllUdp(this, true);
    }
    commPort_ = nullptr;
}

// Runs when the window is activated. A UDP terminal takes its channel again with the entries in
// its boxes, a TCP one refreshes its fields, and then the port's modes are set anew, since another
// window may have changed them.
void formHexText::Form_Activate() {
    if (!loaded_ || !commPort_) return;
    if (kind_.channel == TerminalChannel::Tcp) {
        // A connected terminal keeps its connection: the fields show what it runs on, nothing more.
        textLocalPort->setNumVal(fields_.localPort);
        textRemotePort->setNumVal(fields_.remotePort);
        textRemoteHost->setText(Latin1Text(fields_.remoteAddress));
        // Has to follow the writes above: it replaces the user's settings in the boxes with the
        // connection's ends while there is one.
        UpdateCaptionAddresses();
    } else if (kind_.channel == TerminalChannel::Udp) {
        ConnectOrSetPorts();
    }
    applyTestOverrides();
}

// Puts the ticked test's modes on the port, or its own modes back. DMP is tested first and unticks
// the S-Record box, so one test at most stays on. setChecked() emits no clicked signal, so the
// click handlers and their registrations do not run.
void formHexText::applyTestOverrides() {
    if (!commPort_) return;
    classComm& port = *commPort_;
    if (checkDmpTest->isChecked()) {
        port.OverrideHandshaking(PortTxMode::Dmp, false, 0);
        port.OverrideSettings(port.dmpBaudRate, false, 8, 1, "n");
        checkSRecordTest->setChecked(false);
    } else if (checkSRecordTest->isChecked()) {
        port.OverrideHandshaking(PortTxMode::DtrOn, false, 0);
        port.RestoreSettings(false);
        checkDmpTest->setChecked(false);
    } else {
        // Every kind takes the port object back to its own handshaking and line settings; for the
        // socket kinds that also ends the IP channel modes another window left on the primary port.
        port.RestoreHandshaking();
        port.RestoreSettings(false);
    }
}

bool formHexText::paused() const {
    return checkPause->isChecked();
}

void formHexText::show(const PaneText& text) {
    rxSink_->appendLines(text.text, text.normalise);
}

void formHexText::echo(const std::string& line, bool) {
    // Each line on one of its own; the first one into an empty pane starts at its top.
    txSink_->append(txSink_->empty() ? line : "\r\n" + line);
}

// While paused, received text is dropped and not kept for later; the other Rx handlers do the
// same.
void formHexText::RxSpecial(const std::string& text) {
    if (paused()) return;
    rxSink_->append(text);
}

// The line counter goes back to 0 with the text, so numbering starts over in the empty pane.
void formHexText::buttonClearRx_Click() {
    rxSink_->clear();
    terminalCounters().rxLine = 0;
}

void formHexText::buttonClearTx_Click() {
    txSink_->clear();
    terminalCounters().txLine = 0;
}

void formHexText::RxDecodedData(int& rxOpCode, int& rxLength, std::vector<int16_t>& rxData) {
    if (paused()) return;
    show(DecodedDisplay(rxOpCode, rxData, rxLength, kind_.ascii));
}

// The index names a slot in the shared message store and is checked against the slot count before
// use. The message is copied, so the display does not depend on the slot staying unchanged.
// DmpDisplay() may give no text, and then nothing is added to the pane.
void formHexText::RxDmpData(int rxDmpIndex) {
    if (paused() || rxDmpIndex < 0 || rxDmpIndex >= kStoreSlots) return;
    const DmpMessage m = receivedMessageStores().dmpMessages[static_cast<size_t>(rxDmpIndex)];
    if (auto text = DmpDisplay(m, kind_.ascii, checkPacketNumbers->isChecked(), terminalCounters().rxLine))
        show(*text);
}

void formHexText::RxSRecordData(int rxSRecordIndex) {
    if (paused() || rxSRecordIndex < 0 || rxSRecordIndex >= kStoreSlots) return;
    show(SRecordDisplay(receivedMessageStores().sRecordMessages[static_cast<size_t>(rxSRecordIndex)]));
}

void formHexText::RxRawData(std::string& rxStr) {
    if (paused()) return;
    show(RawDisplay(rxStr, kind_.ascii));
}

void formHexText::RxCrLfData(std::string rxStr) {
    if (paused()) return;
    show(CrLfLineDisplay(rxStr, kind_.ascii));
}

// Two fields follow the peer: lastShownPeer_ decides whether a header goes into the pane, and
// currentPeerAddr_ whether the caption is out of date. ConnectOrSetPorts() clears lastShownPeer_,
// so a new connection to the same peer gets a header again.
void formHexText::RxTcpData(std::string& rxStr, std::string tmpPeerAddrStr, int) {
    if (paused() || rxStr.empty()) return;
    if (tmpPeerAddrStr != lastShownPeer_) {
        lastShownPeer_ = tmpPeerAddrStr;
        rxSink_->append(PeerHeader(tmpPeerAddrStr, rxSink_->empty()));
    }
    if (tmpPeerAddrStr != currentPeerAddr_) {
        currentPeerAddr_ = tmpPeerAddrStr;
        UpdateCaptionAddresses();
    }
    // ConnectDelay is told whether the connect call still waits or its timer still runs, and gives
    // back the part of the data to show, which may be empty.
    const std::string left = connectDelay_.take(rxStr, connectWaits_ || timerTcpDelay->isActive());
    if (!left.empty()) show(RawDisplay(left, kind_.ascii));
}

void formHexText::RxUdpData(std::string& rxStr, std::string tmpPeerAddrStr, int tmpPeerPort) {
    if (paused() || rxStr.empty() || !commPort_) return;
    // A port above 32767 turns negative in a signed 16-bit value; adding 65536 restores it, so
    // -9510 becomes 56026.
    const int32_t senderPort = tmpPeerPort < 0 ? tmpPeerPort + 65536 : tmpPeerPort;
    if (tmpPeerAddrStr != lastShownPeer_) {
        lastShownPeer_ = tmpPeerAddrStr;
        rxSink_->append(PeerHeader(tmpPeerAddrStr, rxSink_->empty()));
    }
    // The terminal sends to the host it was set to; a sender becomes the destination only when the
    // user asked for replies to go to the sender.
    if (checkReplyToSender->isChecked() &&
        (tmpPeerAddrStr != currentPeerAddr_ || senderPort != commPort_->GetUdpRemotePort())) {
        // Host and port are both set, so a sender that keeps its address but changes its port is
        // followed too.
        currentPeerAddr_ = tmpPeerAddrStr;
        commPort_->SetUdpRemotePort(senderPort);
        commPort_->SetUdpHostAddr(currentPeerAddr_);
        UpdateCaptionAddresses();
    }
    show(RawDisplay(rxStr, kind_.ascii));
}

// Takes the news that a connection has come up or ended. After an end the channel is opened again
// from fields_ and not from the boxes, which may still show the ends of the lost connection.
void formHexText::TcpConnect(bool tmpConnected) {
    if (!commPort_) return;
    tcpConnected_ = tmpConnected;
    if (tmpConnected) {
        buttonTcpUdp->setText(kDisconnect);
    } else {
        QPointer<formHexText> self(this);
        commPort_->OpenTcp(fields_.remoteAddress, fields_.remotePort, fields_.localPort, true);
        if (!self || !commPort_) return;
        buttonTcpUdp->setText(kConnect);
    }
    // The lock protects more than the display: ReopenIpChannel() reads the local port's lock as
    // the sign that a connection is in use and then leaves the channel alone.
    textLocalPort->setLocked(tmpConnected);
    textRemotePort->setLocked(tmpConnected);
    textRemoteHost->setReadOnly(tmpConnected);
    UpdateCaptionAddresses();
}

// Copies the boxes into the fields that are saved and used for opening. It must run while the
// boxes hold the user's own entries; during a connection it would turn a port chosen by the system
// into a setting.
void formHexText::takeFields() {
    fields_.localPort = static_cast<int32_t>(textLocalPort->NumVal());
    fields_.remoteAddress = Latin1Bytes(textRemoteHost->text());
    fields_.remotePort = static_cast<int32_t>(textRemotePort->NumVal());
}

// Serves the connect button, Enter in a remote box, a send without a connection and the activation
// of a UDP terminal. Both peer fields are cleared first, so the next data received is announced
// with a header.
void formHexText::ConnectOrSetPorts() {
    if (!commPort_) return;
    currentPeerAddr_.clear();
    lastShownPeer_.clear();
    // While connected the fields show the connection's own ends (the port the system gave it, the
    // peer's address and port), locked: Disconnect goes back to what the user set, which the channel
    // listens on again and the settings keep.
    const bool connecting = kind_.channel != TerminalChannel::Tcp || buttonTcpUdp->text() == kConnect;
    // For TCP the button's caption is the state: with "C&onnect" on it this call connects,
    // otherwise it disconnects. A UDP terminal always takes its fields, as it has no connection to
    // protect.
    if (connecting) takeFields();
    classComm& port = *commPort_;
    QPointer<formHexText> self(this);
    if (kind_.channel == TerminalChannel::Tcp) {
        if (connecting) {
            // The characters a peer sends as soon as it takes the connection arrive while the
            // connect still waits: they are the first after the connect, and the delay counts them.
            connectDelay_.connected(fields_.remotePort);
            // Marks the time before timerTcpDelay is started, so RxTcpData() can treat data that
            // arrives during the call as belonging to the new connection.
            connectWaits_ = true;
            port.ConnectTcp(fields_.remoteAddress, fields_.remotePort, fields_.localPort, true, true);
            // This test has to come before connectWaits_ is reset, because even that write would
            // touch a deleted form.
            if (!self) return;
            connectWaits_ = false;
            if (!commPort_) return;
            // The call can return without a connection; the button and the lock are then left as
            // they are.
            if (port.GetTcpConnected()) {
                textLocalPort->setLocked(true);
                buttonTcpUdp->setText(kDisconnect);
                currentPeerAddr_ = port.GetTcpPeerAddr();
            }
            // Port 23, the Telnet port, starts no timer, so its delay ends with the connect call
            // itself.
            if (fields_.remotePort != 23) timerTcpDelay->start();
        } else {
            buttonTcpUdp->setText(kConnect);
            textLocalPort->setLocked(false);
            textRemotePort->setLocked(false);
            textRemoteHost->setReadOnly(false);
            // With no connection up there is nothing to end, and the channel is not opened a
            // second time.
            if (port.GetTcpConnected()) {
                port.OpenTcp(fields_.remoteAddress, fields_.remotePort, fields_.localPort, true);
                if (!self || !commPort_) return;
            }
        }
    } else if (kind_.channel == TerminalChannel::Udp) {
        port.OpenUdp(fields_.remoteAddress, fields_.remotePort, fields_.localPort);
        textLocalPort->setLocked(false);
        textRemotePort->setLocked(false);
        textRemoteHost->setReadOnly(false);
    }
    UpdateCaptionAddresses();
}

// Applies edited fields without connecting. A locked local port means that the boxes show a
// connection, so neither the settings nor the channel may be changed then.
void formHexText::ReopenIpChannel() {
    if (!commPort_ || textLocalPort->Locked()) return;
    takeFields();
    if (kind_.channel == TerminalChannel::Tcp)
        commPort_->OpenTcp(fields_.remoteAddress, fields_.remotePort, fields_.localPort, true);
    else if (kind_.channel == TerminalChannel::Udp)
        commPort_->OpenUdp(fields_.remoteAddress, fields_.remotePort, fields_.localPort);
}

// Rebuilds the caption and the address boxes from what the port reports, with fallbacks for values
// that are empty or 0. The results go into the boxes and not into fields_, so showing a connection
// does not change the user's settings.
void formHexText::UpdateCaptionAddresses() {
    if (!socketKind() || !commPort_) return;
    const classComm& p = *commPort_;
    int32_t localPort = 0, remotePort = 0;
    std::string remote, host, localAddr = localAddrText_;
    bool bound = true;
    if (kind_.channel == TerminalChannel::Tcp) {
        if (p.GetTcpConnected()) {
            // The end of the connection in use, not the address the channel listened on.
            localAddrText_ = firstNonEmpty({p.GetTcpLocalAddr(), localAddrText_});
            textLocalAddr->setText(Latin1Text(localAddrText_));
            localAddr = localAddrText_;
            localPort = p.GetTcpLocalPort();
            remote = p.GetTcpPeerAddr();
            host = firstNonEmpty({p.GetTcpHostName(), remote, p.GetTcpPeerName()});
            remotePort =
                firstNonZero({p.GetTcpPeerPort(), p.GetTcpRemotePort(), p.GetWorkingTcpRemotePort()});
        } else {
            // Asked of the port itself, before the fallback to the remembered address below would
            // hide that the port has none.
            bound = !p.GetTcpLocalAddr().empty();
            localAddr = firstNonEmpty({localAddrText_, p.GetTcpLocalAddr()});
            localPort = p.GetWorkingTcpLocalPort();
            remote = p.GetTcpHostAddr();
            host = firstNonEmpty({p.GetTcpHostName(), remote});
            remotePort = firstNonZero({p.GetWorkingTcpRemotePort(), p.GetTcpRemotePort()});
        }
    } else {
        // Where datagrams go: the destination, not the last sender.
        bound = p.GetUdpOpened();
        localAddr = firstNonEmpty({localAddrText_, p.GetUdpLocalAddr()});
        localPort = bound ? p.GetUdpLocalPort() : p.GetWorkingUdpLocalPort();
        remote = firstNonEmpty({p.GetUdpHostAddr(), p.GetUdpLocalAddr()});
        host = firstNonEmpty({p.GetUdpHostName(), remote});
        remotePort = firstNonZero({p.GetUdpRemotePort(), p.GetWorkingUdpRemotePort()});
        labelDestination->setText(Latin1Text("Sends to " + remote + ":" + std::to_string(remotePort)));
    }
    // A channel that could not take its local port (held by another program, or below 1024 without
    // the right) is on no address: the caption says so rather than show an empty one.
    const std::string localEnd = bound && !localAddr.empty()
                                     ? localAddr + ":" + std::to_string(localPort)
                                     : "port " + std::to_string(localPort) + " not bound";
    // A channel that failed to take port 56026 reads "port 56026 not bound" to the left of the
    // arrow, followed by the remote end.
    setWindowTitle(Latin1Text(std::string(kind_.caption) + " : " + localEnd + " -> " + remote + ":" +
                              std::to_string(remotePort)));
    // The lock is put back as it was after the write, because ReopenIpChannel() and this
    // function's callers rely on it to tell whether a connection is in use.
    const bool locked = textLocalPort->Locked();
    textLocalPort->setLocked(true);
    textLocalPort->setNumVal(localPort);
    textLocalPort->setLocked(locked);
    textRemoteHost->setText(Latin1Text(host.empty() ? std::string("127.0.0.1") : host));
    textRemotePort->setNumVal(remotePort);
}

// A text terminal encodes the line as Windows-1252, where the euro sign is the single byte 0x80;
// Latin-1 has no such character. For hex digits and spaces both encodings give the same bytes.
std::string formHexText::lineBytes(const QString& text) const {
    return kind_.ascii ? Cp1252Bytes(text) : Latin1Bytes(text);
}

QString formHexText::lineText(const std::string& bytes) const {
    return kind_.ascii ? Cp1252Text(bytes) : Latin1Text(bytes);
}

// Sends the typed line and leaves it in the box, ready to be sent again. The UserSend object lives
// until the function returns and so spans the whole send.
void formHexText::SendTxLine() {
    if (!commPort_) return;
    const classComm::UserSend asked(*commPort_);
    (void)sendLine(lineBytes(textTxData->text()));
}

// Chooses the mode and the route for one line; a ticked DMP box overrides the port's own mode.
// True also covers cases with nothing to send, such as an empty line while a destination is
// linked. False means that the port or the form was gone or the send failed.
bool formHexText::sendLine(const std::string& line) {
    if (!commPort_) return false;
    const PortTxMode mode = checkDmpTest->isChecked() ? PortTxMode::Dmp : commPort_->txModeValue;
    if (destinationLinked()) {
        // With DDE ticked the line goes to the linked destination, and the senders below are
        // skipped.
        if (checkDdeEnable->isChecked()) {
            DdeSendText(line);
            return true;
        }
        if (line.empty()) return true;
    }
    return kind_.ascii ? sendTextLine(line, mode) : sendHexLine(line, mode);
}

// Text lines and hex bytes alike; false when the port could not send them (closed, its device gone,
// a refused write), which it has told the user itself: the transmitted pane lists only what went out.
bool formHexText::sendText(const std::string& text, PortTxMode mode) {
    classComm& port = *commPort_;
    if (kind_.channel == TerminalChannel::Tcp) {
        if (!port.GetTcpConnected()) {
            // A TCP terminal without a connection first tries to make one. If the form survives
            // but no connection comes up, the send is still attempted, and a result of 0 or less
            // is reported as failure.
            QPointer<formHexText> self(this);
            ConnectOrSetPorts();
            if (!self || !commPort_) return false;
        }
        std::string s = text;
        return commPort_->SendStrTcp(s, 0) > 0;
    }
    // These two sends are judged by the port's failure counter: if it is 7 before and 7 after, the
    // text went out; 8 means that it did not.
    const int32_t failures = port.GetSendFailures();
    if (kind_.channel == TerminalChannel::Serial)
        port.SendString(text, mode);
    else
        port.SendStrUdp(text, 0);
    return commPort_ && commPort_->GetSendFailures() == failures;
}

// Sends a line as a DMP frame, as a test record or as plain text, depending on the mode. The
// branches share one order: send, check that the form still exists, then echo.
bool formHexText::sendTextLine(const std::string& line, PortTxMode configuredMode) {
    const PortTxMode mode = TextLineMode(configuredMode);
    if (mode == PortTxMode::Dmp) {
        const double station = textDmpID->NumVal();
        const int device = static_cast<int>(textDmpPort->NumVal());
        const std::string func = Latin1Bytes(textDmpFunc->Text());
        // An empty function box counts as 's'. The cast keeps a byte above 127 from turning into a
        // negative number.
        const int function = func.empty() ? 's' : static_cast<unsigned char>(func[0]);
        const std::string frame =
            MessDmp(line, station, function, device, commPort_->GetWorkingTcpUseNvxPort());
        QPointer<formHexText> self(this);
        const bool sent = sendText(frame, PortTxMode::Dmp);
        if (!self || !sent) return false;
        // The pane gets the station, device, function and typed line, not the frame that went over
        // the wire.
        echo(DmpEchoLine(station, device, function, line), true);
        return true;
    }
    if (mode == PortTxMode::DtrOn) {
        // A line that is no record is not sent as one.
        const std::optional<std::string> record = SRecordTestLine(line);
        // The refused line is listed with its reason in square brackets. The result is true
        // because no send was attempted and so none failed.
        if (!record) {
            echo(line + "  [" + SRecordRefusal(line) + "]", true);
            return true;
        }
        QPointer<formHexText> self(this);
        const bool sent = sendText(*record + "\r\n", PortTxMode::DtrOn);
        if (!self || !sent) return false;
        echo(*record, true);
        return true;
    }
    const std::string numbered =
        NumberedTextLine(line, checkPacketNumbers->isChecked(), terminalCounters().txLine);
    QPointer<formHexText> self(this);
    const bool sent = sendText(numbered + "\r\n", mode);
    if (!self || !sent) return false;
    // An empty line still sends its "\r\n", like a bare Enter at the far end, but it adds nothing
    // to the pane.
    if (!numbered.empty()) echo(numbered, true);
    return true;
}

// Turns the typed hex into bytes and sends them as they are or, in the three sync modes, inside a
// frame. A line that is empty or yields no bytes counts as done and sends nothing.
bool formHexText::sendHexLine(const std::string& line, PortTxMode mode) {
    if (line.empty()) return true;
    std::vector<uint8_t> bytes = HexLineBytes(line);
    if (bytes.empty()) return true;
    std::string wire;
    if (mode == PortTxMode::SyncEscNoHandshake || mode == PortTxMode::SyncEscRtsCts ||
        mode == PortTxMode::SyncEscFlowControl) {
        // Framed for the line as it runs now, which a test mode may have set apart from the settings.
        const std::vector<int16_t> payload(bytes.begin(), bytes.end());
        // The framing takes 16-bit elements, so the bytes were widened first; as they are
        // unsigned, FF arrives as 255 and not as -1.
        wire = commPort_->MessSyncEsc(ConstByteSpan(payload), static_cast<int16_t>(payload.size()));
    } else {
        // The numbers go into the bytes to be sent, while the echo below lists the line as it was
        // typed. Framed lines are not numbered.
        if (checkPacketNumbers->isChecked()) NumberHexBlocks(bytes, terminalCounters().txLine);
        wire.assign(bytes.begin(), bytes.end());
    }
    QPointer<formHexText> self(this);
    const bool sent = sendText(wire, mode);
    if (!self || !sent) return false;
    if (!wire.empty()) echo(line, false);
    return true;
}

// Respaces the hex line after an edit. The setText() below emits textChanged again, and spacing_
// stops that signal from starting a second round. Text that is already spaced is left alone, which
// also spares the undo history.
void formHexText::hexLineChanged() {
    if (kind_.ascii || spacing_) return;
    const std::string text = Latin1Bytes(textTxData->text());
    if (text.empty()) return;
    const HexEntry spaced = SpaceHexEntry({text, textTxData->cursorPosition()});
    if (spaced.text == text) return;
    spacing_ = true;
    textTxData->setText(Latin1Text(spaced.text));
    // Has to follow setText(), which moves the caret to the end of the line; otherwise typing in
    // the middle would jump there.
    textTxData->setCursorPosition(spaced.caret);
    spacing_ = false;
}

// True means that the key is used up. A Backspace that HexBackspace() declines is left to the line
// edit, while a printable character that HexKey() rejects is swallowed, so it does not enter the
// line.
bool formHexText::hexKeyPress(int key, const QString& text) {
    if (key == Qt::Key_Backspace) {
        const auto out = HexBackspace({Latin1Bytes(textTxData->text()), textTxData->cursorPosition()});
        if (!out) return false;
        // HexBackspace() has already worked out both text and caret, so hexLineChanged() is kept
        // from respacing the result.
        spacing_ = true;
        textTxData->setText(Latin1Text(out->text));
        spacing_ = false;
        textTxData->setCursorPosition(out->caret);
        return true;
    }
    // Only a character the line would take is weighed as hex: Tab and the other keys that type none
    // keep their own work (Tab moves on to the buttons).
    if (text.size() != 1 || !text[0].isPrint()) return false;
    const auto accepted = HexKey(static_cast<char>(text[0].toLatin1()));
    if (!accepted) return true;
    // insert() replaces a selection and emits textChanged, so hexLineChanged() then takes care of
    // the spacing.
    textTxData->insert(QString(QChar(*accepted)));
    return true;
}

// Watches the send line and the digits or text of the three address boxes. Enter sends from the
// line, reopens the channel from the local port, and connects or sets the ports from the remote
// boxes; true keeps the key from going further.
bool formHexText::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && watched == textLocalPort->textDigits()) {
        // Leaving the local port takes it as Enter does. Focus that only leaves with the window (a
        // box or another window in front, the window closing) or goes to a menu, the menu bar's too,
        // is no leaving of the field.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && !MenuBorrowsFocus(reason) && isVisible())
            ReopenIpChannel();
        return LoadedForm::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress) return LoadedForm::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == textTxData) {
        if (enter) {
            SendTxLine();
            return true;
        }
        // Keys held with Ctrl or Alt are let through, so shortcuts such as copy and paste keep
        // working; hexLineChanged() respaces what was pasted.
        if (!kind_.ascii && (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0)
            return hexKeyPress(key->key(), key->text());
        return false;
    }
    if (enter) {
        if (watched == textLocalPort->textDigits())
            ReopenIpChannel();
        else
            ConnectOrSetPorts();
        return true;
    }
    return false;
}

// Swaps what the port delivers to this form: the old registration goes first, then the new one is
// made to match the box. A running S-Record test takes precedence; the box is unticked again and
// the port stays as it is.
void formHexText::checkDmpTest_Click() {
    if (!commPort_) return;
    if (checkSRecordTest->isChecked()) {
        checkDmpTest->setChecked(false);
        return;
    }
    classComm& port = *commPort_;
    port.DeRegisterForAll(this);
    const bool on = checkDmpTest->isChecked();
    if (on) {
        port.RegisterForDmpData(this, false);
        port.OverrideHandshaking(PortTxMode::Dmp, false, 0);
        port.OverrideSettings(port.dmpBaudRate, false, 8, 1, "n");
    } else {
        // Back to what the kind receives on its own channel: a socket terminal's data keeps coming
        // through its socket registration, so only a serial terminal takes raw data again.
        if (kind_.channel == TerminalChannel::Serial) port.RegisterForRawData(this, false);
        port.RestoreHandshaking();
        port.RestoreSettings(false);
    }
    for (QWidget* w : findChildren<QWidget*>())
        if (w->property("dmpColumn").toBool()) w->setVisible(on);
    // A serial terminal grows by the column and gives it back; a socket terminal has the room.
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (kind_.channel != TerminalChannel::Serial || !sub) return;
    const int column = twipsToPixels(kDmpColumnWidth, screenTwips(sub->screen()).twipsPerPixelX);
    // The order around fitMinimum() matters. The window grows before the minimum is raised and
    // shrinks after it has been lowered, as the old minimum would otherwise stop it from giving
    // the column back.
    if (on) sub->resize(sub->width() + column, sub->height());
    fitMinimum();
    if (!on) sub->resize(sub->width() - column, sub->height());
}

// The counterpart of checkDmpTest_Click(), giving way to a running DMP test in the same manner. It
// changes the registration and the handshaking but leaves the line settings alone.
void formHexText::checkSRecordTest_Click() {
    if (!commPort_) return;
    if (checkDmpTest->isChecked()) {
        checkSRecordTest->setChecked(false);
        return;
    }
    classComm& port = *commPort_;
    port.DeRegisterForAll(this);
    if (checkSRecordTest->isChecked()) {
        port.RegisterForSRecord(this, false);
        port.OverrideHandshaking(PortTxMode::DtrOn, false, 0);
    } else {
        if (kind_.channel == TerminalChannel::Serial) port.RegisterForRawData(this, false);
        port.RestoreHandshaking();
    }
}

// ---------------------------------------------------------------------------------------------

TerminalWindow::TerminalWindow(ShellHost& shell, int formType)
    : shell_(shell), kind_(TerminalKindOf(formType)) {
    // Gives a UDP terminal usable ports even if no settings are read; RestoreFormParameters() can
    // replace them.
    if (kind_.channel == TerminalChannel::Udp) fields_.localPort = fields_.remotePort = kUdpDefaultPort;
}

TerminalWindow::~TerminalWindow() {
    // The window's activations come here; a window still on screen outlives its entry.
    QObject::disconnect(activation_);
    // Unloading here, in the destructor's body, matters because the form's onUnload writes its
    // place into fields_, which still exists at this point.
    if (window_) window_->Unload();
}

void TerminalWindow::focus() {
    if (window_) BringToFront(qobject_cast<QMdiSubWindow*>(window_->parentWidget()));
}

void TerminalWindow::unload() {
    if (window_) window_->Unload();
}

// Creates, places, loads and shows the form, in that order. onUnload is set before Form_Load(), so
// a form that closes while it loads still has its place recorded. A window already loaded just
// comes to the front.
void TerminalWindow::show(const WindowOptions&) {
    if (loaded()) {
        focus();
        return;
    }
    // Opening the window opens its channel more than once (the registrations on the port's own
    // target, then the load and the first activation on the window's fields): a socket that cannot
    // be had is told once for the lot.
    const classComm::SocketFailuresOnce once(kind_.secondary ? portSecondary() : portPrimary());
    auto* form = new formHexText(shell_, kind_.formType, fields_);
    QMdiSubWindow* sub = AddChildWindow(shell_, *this, form, activation_, [form] { form->Form_Activate(); });
    window_ = form;
    form->onUnload = [this, sub, form] {
        const bool minimized = sub->isMinimized();
        TakeWindowPlace(sub, fields_.place, true);
        // The device-management column is never part of the saved width.
        if (!minimized && form->dmpColumnShown()) fields_.place.width -= formHexText::kDmpColumnWidth;
    };
    // Sets the size limits before the window is placed, so the size chosen below starts from them.
    form->fitMinimum();
    // No saved size: the least the sizer allows, and a socket terminal's width with its column.
    const int socketWidth =
        kind_.channel != TerminalChannel::Serial ? PlaceTwipsToPixels(formHexText::kSocketWidth) : 0;
    // expandedTo() takes the larger value in each direction, so the 0 of a serial terminal gives
    // way to the window's minimum.
    PutWindowAtPlace(sub, fields_.place, QSize(socketWidth, 0).expandedTo(sub->minimumSize()));
    form->Form_Load(sub);
    // Loading opens the channel, and the form may close meanwhile. window_ is tested first because
    // form is a plain pointer that would not tell.
    if (!window_ || !form->loaded()) return;
    ShowLoadedWindow(shell_, *this, sub, [form] { form->Unload(); });
}

// A field keeps its value when the stored text is not a number. Both ports are set to the kind's
// default first, 23 for TCP or 56026 for UDP, so a missing key gives that default and not what the
// field held before.
void TerminalWindow::RestoreFormParameters(const std::string& fileName, const std::string& sectionName) {
    auto read = [&](const char* key, int32_t& field) {
        if (auto v = TextToInt32(ReadIniValue(fileName, sectionName, key, field))) field = *v;
    };
    ReadWindowPlace(fileName, sectionName, fields_.place, true);
    if (kind_.channel == TerminalChannel::Serial) return;
    const int32_t defaultPort = kind_.channel == TerminalChannel::Tcp ? kTcpDefaultPort : kUdpDefaultPort;
    fields_.localPort = fields_.remotePort = defaultPort;
    read("Local Port", fields_.localPort);
    fields_.remoteAddress = ReadIniValue(fileName, sectionName, "Remote Address", std::string("127.0.0.1"));
    read("Remote Port", fields_.remotePort);
}

// The keys have to match those in RestoreFormParameters(), or a setting would be written but not
// found again. Serial terminals store their place alone.
void TerminalWindow::SaveFormParameters(const std::string& fileName, const std::string& sectionName) {
    if (!fields_.openedThisRun) return;
    WriteWindowPlace(fileName, sectionName, fields_.place, true);
    if (kind_.channel == TerminalChannel::Serial) return;
    WriteSetting(fileName, sectionName, "Local Port", fields_.localPort);
    WriteSetting(fileName, sectionName, "Remote Address", std::string_view(fields_.remoteAddress));
    WriteSetting(fileName, sectionName, "Remote Port", fields_.remotePort);
}

}  // namespace tgx
