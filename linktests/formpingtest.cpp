/*
 * Runs a ping test against a remote host over the primary port's ICMP channel and shows its times,
 * block counts and quality. The window copies the choices made in its controls into the logic
 * object, which keeps the state of the run, while the window supplies the timers, the sending and
 * the display. Replies enter through RxIcmpData and timeouts through the two timers, and both are
 * handed to that object. The stored settings go into the controls in load() and are read back in
 * unloaded(); the window is registered for ICMP data between the two.
 */
#include "linktests/formpingtest.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "controls/numfield/spinval.h"
#include "diagnostics/reportfile.h"
#include "linktests/packetrows.h"
#include "linktests/windowparts.h"
#include "windowbase/editops.h"
#include "windowbase/fielddrag.h"
#include "windowbase/modemform.h"
#include "windowbase/shellhost.h"

namespace tgx {

// Builds the controls and connects their signals only. Values from settings_ and the registration
// with the port wait for load(), so the texts given here are placeholders until then.
formPingTest::formPingTest(ShellHost& shell, PingSettings& settings)
    : LoadedForm(shell), settings_(settings), port_(&portPrimary()) {
    FormRows rows(this);
    QLabel* l = rows.caption("&Remote:");
    textRemoteAddr = new QLineEdit(this);
    // The buddy link makes the caption's underlined letter, pressed with Alt, move the keyboard to
    // the field beside it.
    l->setBuddy(textRemoteAddr);
    rows.field(textRemoteAddr);
    l = rows.caption("&Type of Data:");
    comboArrayType = new QComboBox(this);
    // Each entry's data equals its row number, and the order must stay that way: load() selects a
    // row by the stored type, and unloaded() stores the row as the type.
    comboArrayType->addItem("Binary Pattern", 0);
    comboArrayType->addItem("Random Binary Data", 1);
    comboArrayType->addItem("ASCII Pattern", 2);
    comboArrayType->addItem("ASCII Number Pattern", 3);
    l->setBuddy(comboArrayType);
    rows.field(comboArrayType);
    l = rows.caption("# of P&ackets/Block:");
    labelNumPackets = rows.value("1");
    scrollNumPackets = new QScrollBar(Qt::Horizontal, this);
    scrollNumPackets->setRange(1, 1024);
    scrollNumPackets->setPageStep(16);
    l->setBuddy(scrollNumPackets);
    rows.wide(scrollNumPackets);
    labelPacketSize = rows.valueRow("Packet Size (Bytes):", "16");
    labelBlockSize = rows.valueRow("Total Bytes/Block:", "16");
    l = rows.caption("# of Bloc&ks to Send:");
    textNbrOfBlocks = NewSendCountField(this);
    (new FieldDragCopy(this))->add(textRemoteAddr);
    SelectAllOnFocus(textRemoteAddr);
    rows.field(textNbrOfBlocks);
    scrollBlockDelay = rows.scrollRow("Block &Delay (s):", "0.000 S", 80, labelBlockDelay);
    labelMinTime = rows.valueRow("Minimum Time (mS):", "0");
    labelMaxTime = rows.valueRow("Maximum Time (mS):", "0");
    labelAvgTime = rows.valueRow("Average Time (mS):", "0");
    labelBlocksTxed = rows.valueRow("Blocks Tx'ed to Remote:", "0");
    labelBlocksRxed = rows.valueRow("Blocks Rx'ed from Remote:", "0");
    labelPingQuality = rows.valueRow("Ping Quality:", "0.000 %");
    buttonStart = new QPushButton("&Start", this);
    buttonStop = new QPushButton("St&op", this);
    buttonSave = new QPushButton("Sa&ve", this);
    buttonClose = new QPushButton("&Close", this);
    buttonStart->setDefault(true);
    AddDefaultButtons(this, buttonStart, buttonClose);
    buttonStop->setEnabled(false);
    int b = 0;
    for (QPushButton* button : {buttonStart, buttonStop, buttonSave, buttonClose})
        rows.grid()->addWidget(button, b++, 2);

    timerResponse = new QTimer(this);
    timerResponse->setTimerType(Qt::PreciseTimer);
    timerResponse->setInterval(4000);
    timerTestTx = new QTimer(this);
    timerTestTx->setTimerType(Qt::PreciseTimer);
    timerTestTx->setInterval(6000);
    connect(timerResponse, &QTimer::timeout, this, [this] { logic.onResponseTimer(); });
    connect(timerTestTx, &QTimer::timeout, this, [this] { logic.onTxTimer(); });
    connect(buttonStart, &QPushButton::clicked, this, [this] {
        // The number of blocks is taken at the click because no signal here carries edits of this
        // field into the logic, unlike the data type, packet count and delay.
        logic.blocksField = textNbrOfBlocks->NumVal();
        logic.StartPingTest();
    });
    connect(buttonStop, &QPushButton::clicked, this, [this] { logic.StopPingTest(false); });
    connect(buttonSave, &QPushButton::clicked, this, [this] { buttonSave_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { Unload(); });
    connect(comboArrayType, &QComboBox::currentIndexChanged, this, [this] { comboArrayType_Click(); });
    connect(scrollNumPackets, &QScrollBar::valueChanged, this, [this] { scrollNumPackets_Change(); });
    connect(scrollBlockDelay, &QScrollBar::valueChanged, this, [this] { scrollBlockDelay_Change(); });
}

// Ends the run before the port is let go. The loaded_ test limits the deregistration to a window
// destroyed while still loaded; unloaded() does the same on the ordinary way out.
formPingTest::~formPingTest() {
    logic.close();
    if (loaded_ && port_) port_->DeRegisterForAllIcmp(this, false);
}

bool formPingTest::isActiveChild() const {
    return IsActiveChild(shell_, sub_);
}

bool formPingTest::timeRuns() const {
    // A ping holds no modem's line: its run goes on wherever the window stands from Start to its end.
    return loaded_ && WindowTimeRuns(this, isActiveChild(), portRunUnderWay());
}

void formPingTest::load() {
    // The state is reset before any control is filled, since filling them fires handlers that
    // write into the logic.
    logic.testState = PingState::Idle;
    logic.startPending = false;
    logic.sequenceNumber = 0;
    textRemoteAddr->setText(Latin1Text(settings_.remoteAddress));
    textNbrOfBlocks->setNumVal(settings_.blocks);
    scrollBlockDelay->setValue(std::clamp<int>(settings_.blockDelay, 0, 80));
    // setValue signals only a change, so a stored delay equal to the bar's present value would
    // leave the logic and the label without it; the direct call covers that case.
    scrollBlockDelay_Change();
    scrollNumPackets->setValue(std::clamp<int>(settings_.packets, 1, 1024));
    // A stored type the list does not hold falls back to the first pattern.
    comboArrayType->setCurrentIndex(PingDataType(settings_.dataType));
    // Called directly for the same reason. It also recomputes the packet count and block size,
    // which must follow the type because the count's upper limit depends on it.
    comboArrayType_Click();
    if (port_) port_->RegisterForIcmpData(this, false, true);
    // The caption names the host the Remote box holds, which the channel then pings, and the local
    // address the system sends from towards it.
    if (!settings_.remoteAddress.empty()) setIcmpHostName(settings_.remoteAddress);
    // Comes after the host name is set, because the address shown is read back from the port.
    // While the port has no address for the host, the caption shows the stored name instead.
    setCaption(icmpLocalAddr(), icmpHostAddr().empty() ? settings_.remoteAddress : icmpHostAddr());
}

void formPingTest::Form_Activate() {
    // A wait under way keeps its time: a new interval would start it again (the next block sets its
    // own interval).
    if (port_ && !timerResponse->isActive())
        timerResponse->setInterval(std::max<int>(port_->ipResponseInterval, 4000));
}

void formPingTest::unloaded() {
    logic.close();
    settings_.remoteAddress = textRemoteAddr->text().toLatin1().toStdString();
    settings_.blocks = textNbrOfBlocks->NumVal();
    settings_.blockDelay = static_cast<int16_t>(scrollBlockDelay->value());
    settings_.dataType = static_cast<int16_t>(comboArrayType->currentIndex());
    // Stores the position of the bar, not the count capped for the data type, so a larger choice
    // comes back when a type with a higher limit is selected.
    settings_.packets = static_cast<int16_t>(scrollNumPackets->value());
    if (port_) port_->DeRegisterForAllIcmp(this, false);
}

void formPingTest::comboArrayType_Click() {
    // A list with no selection has index -1 and no data to read, so it counts as type 0.
    logic.dataType =
        PingDataType(comboArrayType->currentIndex() >= 0 ? comboArrayType->currentData().toInt() : 0);
    labelPacketSize->setText(QString::number(PingPacketSize(logic.dataType)));
    scrollNumPackets_Change();
}

void formPingTest::scrollNumPackets_Change() {
    // The bar runs to 1024 whatever the type, so the limit is applied here and the bar itself is
    // not moved. The labels show the capped count, which can be lower than the bar's position.
    logic.numPackets = std::min(scrollNumPackets->value(), PingMaxPackets(logic.dataType));
    labelNumPackets->setText(QString::number(logic.numPackets));
    labelBlockSize->setText(QString::number(logic.numPackets * PingPacketSize(logic.dataType)));
}

void formPingTest::scrollBlockDelay_Change() {
    const int v = scrollBlockDelay->value();
    // One step of the bar is an eighth of a second: position 3 gives 375 ms and the label 0.375 S,
    // and the last position, 80, gives 10 seconds.
    logic.blockDelayMs = static_cast<int32_t>(std::nearbyint(125.0 * v));
    labelBlockDelay->setText(Latin1Text(FixedText(0.125 * v, 3) + " S"));
}

void formPingTest::RxIcmpData(std::string& rxStr, std::string tmpPeerAddrStr, int /*tmpPeerPort*/) {
    // Data that arrives while the window is not loaded is dropped, so it cannot touch the state of
    // a closed test.
    if (loaded_) logic.ProcessIcmpReply(rxStr, tmpPeerAddrStr);
}

void formPingTest::IcmpLastError(int& /*errCode*/, std::string& /*errStr*/) {
    logic.IcmpLastError();
}

void formPingTest::startResponseTimer(int intervalMs) {
    RestartTimer(*timerResponse, intervalMs);
}

void formPingTest::stopResponseTimer() {
    timerResponse->stop();
}

void formPingTest::startTxTimer(int intervalMs) {
    // Stopping first makes an interval of zero or less mean no tick at all. A QTimer started with
    // zero would instead fire on every pass of the event loop.
    timerTestTx->stop();
    if (intervalMs > 0) RestartTimer(*timerTestTx, intervalMs);
}

void formPingTest::stopTxTimer() {
    timerTestTx->stop();
}

void formPingTest::showStats(const PingStats& stats, bool /*letEventsRun*/) {
    // buttonSave_Click reads these labels back, so a change of format here also changes the saved
    // report, and the count of sent blocks must still parse as a number there.
    const PingDisplay d = FormatPingDisplay(stats);
    labelMinTime->setText(Latin1Text(d.minTime));
    labelMaxTime->setText(Latin1Text(d.maxTime));
    labelAvgTime->setText(Latin1Text(d.avgTime));
    labelBlocksTxed->setText(Latin1Text(d.blocksTxed));
    labelBlocksRxed->setText(Latin1Text(d.blocksRxed));
    labelPingQuality->setText(Latin1Text(d.quality));
}

void formPingTest::enableControls(bool enable) {
    // Start and Stop are enabled in opposition, and the button passed here is the one usable in
    // the new state. Close is left out of the list, so it works during a run too.
    ChangeControlsKeepingKeyboard(this, enable ? buttonStart : buttonStop, [&] {
        for (QWidget* w : {static_cast<QWidget*>(buttonStart), static_cast<QWidget*>(buttonSave),
                           static_cast<QWidget*>(textRemoteAddr), static_cast<QWidget*>(comboArrayType),
                           static_cast<QWidget*>(scrollNumPackets), static_cast<QWidget*>(textNbrOfBlocks),
                           static_cast<QWidget*>(scrollBlockDelay)})
            w->setEnabled(enable);
        buttonStop->setEnabled(!enable);
    });
}

void formPingTest::setCaption(const std::string& local, const std::string& remote) {
    setWindowTitle(Latin1Text("Ping : " + local + " -> " + remote));
}

std::string formPingTest::remoteText() const {
    return textRemoteAddr->text().toLatin1().toStdString();
}

// This and the four getters below tolerate a missing port: the setter does nothing and the getters
// return an empty string, which load() takes as no address.
void formPingTest::setIcmpHostName(const std::string& name) {
    if (port_) port_->SetIcmpHostName(name);
}
std::string formPingTest::icmpHostName() const {
    return port_ ? port_->GetIcmpHostName() : std::string();
}
std::string formPingTest::icmpHostAddr() const {
    return port_ ? port_->GetIcmpHostAddr() : std::string();
}
std::string formPingTest::icmpPeerAddr() const {
    return port_ ? port_->GetIcmpPeerAddr() : std::string();
}
std::string formPingTest::icmpLocalAddr() const {
    return port_ ? port_->GetIcmpLocalAddr() : std::string();
}

bool formPingTest::sendIcmp(const std::vector<int16_t>& request) {
    if (!port_) return false;
    // The send's outcome is judged by the port's failure counter: an unchanged count means
    // success. port_ is tested again afterwards, so one that became null during the send gives
    // false instead of a call through it.
    const int32_t failures = port_->GetSendFailures();
    port_->SendBufIcmp(request, static_cast<int32_t>(request.size()));
    return port_ && port_->GetSendFailures() == failures;
}

void formPingTest::buttonSave_Click() {
    // Nothing is saved until at least one block has been sent; a text that is not a number
    // converts to 0 and also ends here.
    if (labelBlocksTxed->text().toDouble() <= 0) return;
    PingDisplay shown;
    shown.minTime = labelMinTime->text().toLatin1().toStdString();
    shown.maxTime = labelMaxTime->text().toLatin1().toStdString();
    shown.avgTime = labelAvgTime->text().toLatin1().toStdString();
    shown.blocksTxed = labelBlocksTxed->text().toLatin1().toStdString();
    shown.blocksRxed = labelBlocksRxed->text().toLatin1().toStdString();
    shown.quality = labelPingQuality->text().toLatin1().toStdString();
    const std::string when = ReportStamp();
    SaveReport("Save Ping Test File As", settings_.pingTestFile,
               {FormatPingReportLine(remoteText(), labelBlockSize->text().toStdString(), shown, when)},
               {PingReportHeader()});
}

}  // namespace tgx
