/*
 * Runs the array test from a window: it keeps the settings between sessions, builds the controls
 * and gives logic its timers, port and display. Start asks the selected port first and then calls
 * logic.start(); logic sends through sendBuffer(), and the port's completion comes back to logic
 * as TxComplete(). runningChanged() locks the setup controls for the length of a run, so the port
 * and data type stay fixed. load() applies the stored settings, and unloaded() stops the run
 * before it stores them again.
 */
#include "benchtest/formtstarray.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cstdio>

#include "core/inifile.h"
#include "core/modes.h"
#include "diagnostics/diagformat.h"
#include "util/caught.h"
#include "util/numtext.h"
#include "windowbase/editops.h"
#include "windowbase/modemform.h"
#include "windowbase/shellhost.h"

namespace tgx {

namespace {

// How soon a run notices that its line went away.
constexpr int kLineWatchMs = 250;

}  // namespace

// Each setting is read with the member's present value as its default, and text that does not
// convert leaves the member as it was.
void TstArrayMemory::restore(const std::string& fileName, const std::string& section) {
    WindowMemory::restore(fileName, section);
    if (auto v = TextToInt16(ReadIniValue(fileName, section, "Data Type", dataType))) dataType = *v;
    // The packet field takes up to 4294967295: the whole range is kept.
    const std::string packets = ReadIniValue(fileName, section, "Packets", std::to_string(packetsToSend));
    // stoll() throws for text without a leading number and for overflow, and the handler then logs
    // a warning. Text such as "12x" does not throw: used is 2 while the size is 3, so the value is
    // dropped without a warning, as is a negative or too large one.
    try {
        size_t used = 0;
        const long long value = std::stoll(packets, &used);
        if (used == packets.size() && value >= 0 && value <= kMaxArrayPackets) packetsToSend = value;
    } catch (...) {
        qWarning("Array Test settings: \"Packets\" = \"%s\" is no count (%s); %lld is kept", packets.c_str(),
                 CaughtExceptionText().c_str(), static_cast<long long>(packetsToSend));
    }
    if (auto v = TextToInt16(ReadIniValue(fileName, section, "Number of Packets", numPackets)))
        numPackets = *v;
    if (auto v = TextToInt16(ReadIniValue(fileName, section, "Packet Delay", packetDelay))) packetDelay = *v;
    // The comparison is exact: "true" or "1" counts as the primary port. save() must therefore go
    // on writing "True".
    secondaryPort =
        ReadIniValue(fileName, section, "Secondary Port", secondaryPort ? "True" : "False") == "True";
}

// The key names must match those in restore(), or a setting would fall back to its default at the
// next start.
void TstArrayMemory::save(const std::string& fileName, const std::string& section) const {
    WindowMemory::save(fileName, section);
    WriteSetting(fileName, section, "Data Type", dataType);
    WriteSetting(fileName, section, "Packets", std::to_string(packetsToSend));
    WriteSetting(fileName, section, "Number of Packets", numPackets);
    WriteSetting(fileName, section, "Packet Delay", packetDelay);
    WriteSetting(fileName, section, "Secondary Port", secondaryPort ? "True" : "False");
}

formTstArray::formTstArray(ShellHost& shell, TstArrayMemory& memory) : LoadedForm(shell), memory_(memory) {
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    // Adds one grid row and advances row, which is captured by reference. The buddy link makes the
    // letter marked with & in the caption move the keyboard to the field.
    auto addRow = [&](const char* caption, QWidget* field, QWidget* extra = nullptr) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        if (extra) grid->addWidget(extra, row, 2);
        ++row;
    };
    comboArrayType = new QComboBox(this);
    const char* const types[] = {"ASCII Pattern", "ASCII Number Pattern", "Binary Pattern",
                                 "Random Binary Data"};
    // The item data equals the item's position. comboArrayType_Click() reads the data while
    // unloaded() stores the position, so the two must stay equal for load() to restore the same
    // type.
    for (int i = 0; i < 4; ++i) comboArrayType->addItem(types[i], i);
    addRow("&Type of Data:", comboArrayType);
    labelPacketSize = new QLabel("16", this);
    addRow("Packet Size (Bytes):", labelPacketSize);
    scrollNumPackets = new QScrollBar(Qt::Horizontal, this);
    scrollNumPackets->setRange(1, 256);
    scrollNumPackets->setSingleStep(1);
    scrollNumPackets->setPageStep(16);
    labelNumPackets = new QLabel("1", this);
    addRow("# of P&ackets:", scrollNumPackets, labelNumPackets);
    textNbrOfPackets = new Spinval(this);
    textNbrOfPackets->setNumType(numfield::DecimalLong);
    textNbrOfPackets->setNumMax(4294967295.0);
    // Ten characters are just enough for the largest value, 4294967295.
    textNbrOfPackets->setMaxLength(10);
    textNbrOfPackets->setNumIncUpDn(1);
    textNbrOfPackets->setNumIncPageUpDn(10);
    textNbrOfPackets->setNumIncCtrlUpDn(100);
    textNbrOfPackets->setNumIncCtrlPageUpDn(1000);
    textNbrOfPackets->setText("0");
    (new FieldDragCopy(this))->add(textNbrOfPackets);
    addRow("# of Pac&kets to Send:", textNbrOfPackets);
    scrollPacketDelay = new QScrollBar(Qt::Horizontal, this);
    // The scroll bar counts quarter seconds: its maximum of 120 stands for 30 seconds.
    scrollPacketDelay->setRange(0, 120);
    scrollPacketDelay->setSingleStep(1);
    scrollPacketDelay->setPageStep(10);
    labelPacketDelay = new QLabel("0.00 S", this);
    addRow("Packet &Delay (s):", scrollPacketDelay, labelPacketDelay);
    labelPacketsTxed = new QLabel("0", this);
    addRow("Packets Tx'ed:", labelPacketsTxed);
    layout->addLayout(grid);

    frameComPort = new QGroupBox("Co&m Port:", this);
    auto* ports = new QHBoxLayout(frameComPort);
    optionPrimaryCom = new QRadioButton("Primary", frameComPort);
    optionSecondaryCom = new QRadioButton("Secondary", frameComPort);
    optionPrimaryCom->setChecked(true);
    ports->addWidget(optionPrimaryCom);
    ports->addWidget(optionSecondaryCom);
    layout->addWidget(frameComPort);
    checkPause = new QCheckBox("P&ause", this);
    checkTestDribbleBit = new QCheckBox("Dribble Bit Test", this);
    layout->addWidget(checkPause);
    layout->addWidget(checkTestDribbleBit);
    auto* buttons = new QHBoxLayout;
    buttonStart = new QPushButton("&Start", this);
    buttonStart->setDefault(true);
    buttonStop = new QPushButton("St&op", this);
    buttonClose = new QPushButton("&Close", this);
    AddDefaultButtons(this, buttonStart, buttonClose);
    buttons->addWidget(buttonStart);
    buttons->addWidget(buttonStop);
    buttons->addWidget(buttonClose);
    layout->addLayout(buttons);

    timerTx = new QTimer(this);
    timerActive = new QTimer(this);
    timerActive->setInterval(250);
    timerLine = new QTimer(this);
    // Each wait on this timer gives one tick, and logic has to start it again for the next. The
    // precise type keeps Qt from shifting these short waits as it may with its default coarse
    // timers.
    timerLine->setSingleShot(true);
    timerLine->setTimerType(Qt::PreciseTimer);
    connect(timerTx, &QTimer::timeout, this, [this] { logic.delayTick(); });
    connect(timerActive, &QTimer::timeout, this, [this] { logic.holdTick(); });
    connect(timerLine, &QTimer::timeout, this, [this] { logic.lineTick(); });
    timerLineWatch = new QTimer(this);
    timerLineWatch->setInterval(kLineWatchMs);
    connect(timerLineWatch, &QTimer::timeout, this, [this] {
        // Without this poll a run could wait for ever on a closed port, since the next step
        // depends on a completion.
        if (!selectedPort().GetCommPortOpen()) logic.lineLost();
    });
    connect(comboArrayType, &QComboBox::currentIndexChanged, this, [this] { comboArrayType_Click(); });
    connect(scrollNumPackets, &QScrollBar::valueChanged, this, [this](int value) {
        logic.setRequestedPackets(value);
        // The label shows the count held by logic after the request, not the scroll bar's own
        // value.
        labelNumPackets->setText(QString::number(logic.packetsPerArray));
    });
    connect(scrollPacketDelay, &QScrollBar::valueChanged, this, [this] { showDelay(); });
    connect(optionPrimaryCom, &QRadioButton::clicked, this, [this] { selectPort(false); });
    connect(optionSecondaryCom, &QRadioButton::clicked, this, [this] { selectPort(true); });
    connect(buttonStart, &QPushButton::clicked, this, [this] {
        // The press asks the line first: under another run's hold the person is told who holds it,
        // and nothing of the run starts (no array counted as sent).
        classComm& port = selectedPort();
        // This object lives until the handler returns, so it spans both the question to the port
        // and the start of the run.
        const classComm::UserSend asked(port);
        if (port.Refuses(this, classComm::LineAct::Start)) return;
        // The delay is passed in the scroll bar's quarter-second steps, not in milliseconds.
        logic.start(static_cast<int64_t>(textNbrOfPackets->NumVal()), scrollPacketDelay->value());
    });
    connect(buttonStop, &QPushButton::clicked, this, [this] { logic.stop(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { Unload(); });
}

// Covers a window destroyed while still loaded: neither port may keep a registration for an object
// that is gone. Both are cleared, whichever one is selected.
formTstArray::~formTstArray() {
    if (loaded_) {
        portPrimary().DeRegisterForAll(this);
        portSecondary().DeRegisterForAll(this);
    }
}

void formTstArray::load() {
    buttonStop->setEnabled(false);
    checkTestDribbleBit->setVisible(engineeringFlag);
    checkTestDribbleBit->setEnabled(engineeringFlag);
    if (memory_.secondaryPort) optionSecondaryCom->setChecked(true);
    // setChecked() does not emit clicked, so the registration with the port has to be made here
    // explicitly.
    selectPort(memory_.secondaryPort);
    labelPacketsTxed->setText("0");
    // A stored type outside 0 to 3 falls back to the first entry.
    const int type = memory_.dataType >= 0 && memory_.dataType <= 3 ? memory_.dataType : 0;
    comboArrayType->setCurrentIndex(type);
    // Called directly because setCurrentIndex() emits nothing when the index is already current,
    // as with type 0 in a new window.
    comboArrayType_Click();
    textNbrOfPackets->setNumVal(static_cast<double>(memory_.packetsToSend));
    // The clamps bring a stored value into the bar's range: 0 becomes 1 and 300 becomes 256. An
    // unchanged value emits no signal, so logic and the labels are refreshed explicitly below.
    scrollNumPackets->setValue(std::clamp<int>(memory_.numPackets, 1, 256));
    scrollPacketDelay->setValue(std::clamp<int>(memory_.packetDelay, 0, 120));
    logic.setRequestedPackets(scrollNumPackets->value());
    labelNumPackets->setText(QString::number(logic.packetsPerArray));
    showDelay();
}

void formTstArray::Form_Activate() {
    if (!loaded_) return;
    classComm& port = selectedPort();
    port.RestoreHandshaking();
    port.RestoreSettings(false);
    // Starting an active timer again begins its interval anew, so a packet delay under way counts
    // in full from this activation.
    if (timerTx->isActive()) timerTx->start();
}

void formTstArray::unloaded() {
    // The run ends first, while the port is still registered and the controls still hold the
    // values to be stored.
    logic.stop();
    memory_.dataType = static_cast<int16_t>(comboArrayType->currentIndex());
    memory_.packetsToSend =
        std::clamp<int64_t>(static_cast<int64_t>(textNbrOfPackets->NumVal()), 0, kMaxArrayPackets);
    memory_.numPackets = static_cast<int16_t>(scrollNumPackets->value());
    memory_.packetDelay = static_cast<int16_t>(scrollPacketDelay->value());
    memory_.secondaryPort = optionSecondaryCom->isChecked();
    portPrimary().DeRegisterForAll(this);
    portSecondary().DeRegisterForAll(this);
    timerTx->stop();
    timerActive->stop();
    timerLine->stop();
    timerLineWatch->stop();
}

// The run takes no hold of its line: behind another window and under any dialog its next array
// waits, and the hold timer tries it again.
bool formTstArray::timeRuns() const {
    return WindowTimeRuns(this, IsActiveChild(shell_, sub_), false);
}

// The answer follows the radio buttons, while completions follow the registration made in
// selectPort(). Code that checks a button must call selectPort() too, or data would go out on one
// port and completions be awaited from the other.
classComm& formTstArray::selectedPort() const {
    return optionSecondaryCom->isChecked() ? portSecondary() : portPrimary();
}

void formTstArray::selectPort(bool secondary) {
    classComm& other = secondary ? portPrimary() : portSecondary();
    classComm& port = secondary ? portSecondary() : portPrimary();
    // The other port is dropped first, so a completion there cannot advance a run on the chosen
    // one.
    other.DeRegisterForAll(this);
    port.RegisterForTxComplete(this, false);
    port.RegisterForCtsTimeout(this, false);
}

// The type can change both the packet size and the number of packets per array, so both labels are
// read back from logic after the selection.
void formTstArray::comboArrayType_Click() {
    logic.selectDataType(comboArrayType->currentData().toInt(), scrollNumPackets->value());
    labelPacketSize->setText(QString::number(logic.packetSize));
    labelNumPackets->setText(QString::number(logic.packetsPerArray));
}

void formTstArray::showDelay() {
    // A scroll value of 5 gives 5 * 0.25 = 1.25 seconds.
    labelPacketDelay->setText(
        QString::fromStdString(FormatPattern(scrollPacketDelay->value() * 0.25, "0.00 S")));
}

// Hands the first length cells to the selected port in that port's own transmit mode. logic goes
// on when TxComplete() arrives.
void formTstArray::sendBuffer(const ArrayTestBuffer& buffer, int length) {
    classComm& port = selectedPort();
    port.SendBuffer(buffer.cells, length, port.txModeValue);
}

double formTstArray::lineBytesPerSecond() const {
    return selectedPort().GetBytesPerSecond();
}

void formTstArray::showPacketsSent(int64_t count) {
    labelPacketsTxed->setText(QString::number(count));
}

// With the dribble bit test ticked in engineering mode, puts blank lines between arrays in each
// loaded terminal window. The terminals of both ports get them, whichever port the run uses.
void formTstArray::markArray() {
    if (!engineeringFlag || !checkTestDribbleBit->isChecked()) return;
    for (WindowId id : {WindowId::terminalHexPrimary, WindowId::terminalTextPrimary,
                        WindowId::terminalHexSecondary, WindowId::terminalTextSecondary})
        if (ToolWindow* terminal = shell_.toolWindow(id); terminal && terminal->loaded())
            terminal->RxSpecial("\r\n\r\n");
}

void formTstArray::runningChanged(bool running) {
    // Names the button that will be usable after the change, since disabling the control that has
    // the keyboard would otherwise move it elsewhere. checkPause is not in the list, so a run can
    // be paused.
    ChangeControlsKeepingKeyboard(this, running ? buttonStop : buttonStart, [this, running] {
        for (QWidget* w : std::initializer_list<QWidget*>{buttonStart, scrollNumPackets, scrollPacketDelay,
                                                          textNbrOfPackets, frameComPort, comboArrayType})
            w->setEnabled(!running);
        buttonStop->setEnabled(running);
        // Outside engineering mode the box stays disabled, as load() left it.
        if (engineeringFlag) checkTestDribbleBit->setEnabled(!running);
    });
    if (running)
        timerLineWatch->start();
    else
        timerLineWatch->stop();
}

}  // namespace tgx
