/*
 * Builds the port settings dialog and carries values between its controls and the two port
 * objects. DisplayPortSettings reads the ports into shown_ and fills the controls from it;
 * values() gathers the controls into a fresh set, and OK hands both sets to ApplyPortSettings.
 * shown_ is therefore the starting state as well as the fallback for a list with nothing selected.
 * While code writes to a side's controls, filling_ is set, so that the remote port field's change
 * handler does not take the text for typing. A fill has to come before values(), which compares
 * the seconds fields with the texts that fill recorded.
 */
#include "terminals/formportsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/numfield/spinval.h"
#include "core/inifile.h"
#include "core/modes.h"
#include "link/classcomm.h"
#include "platform/latin1.h"
#include "platform/serial.h"
#include "util/numtext.h"
#include "windowbase/editops.h"
#include "windowbase/fielddrag.h"

namespace tgx {

namespace {

// The list is this function's own copy, and SelectChoice gets it before the combo is filled, so
// the index and the items come from the same list. Each item carries its value as data, which is
// what comboValue reads back.
void fillCombo(QComboBox* combo, ChoiceList list, int32_t value, const std::string& extraText = {}) {
    const int index = SelectChoice(list, value, extraText);
    combo->clear();
    for (const Choice& c : list) combo->addItem(Latin1Text(c.text), c.value);
    combo->setCurrentIndex(index);
}

// The value of the selected item; `fallback` when nothing is selected.
int32_t comboValue(const QComboBox* combo, int32_t fallback) {
    return combo->currentIndex() < 0 ? fallback : combo->currentData().toInt();
}

// The length has to hold the longest text of the range: 600 in the format 0.00 is 600.00, six
// characters; 255 in hex is FF, two; 65535 takes five.
Spinval* numField(QWidget* parent, int type, const char* format, double min, double max, int length) {
    auto* f = new Spinval(parent);
    f->setNumType(type);
    f->setNumFormat(format);
    f->setNumMin(min);
    f->setNumMax(max);
    f->setMaxLength(length);
    return f;
}

// Up and Down move by a tenth of a second, the page keys by a whole one; the Ctrl increments are
// zero.
void secondsSteps(Spinval* f) {
    f->setNumIncUpDn(0.1);
    f->setNumIncPageUpDn(1);
    f->setNumIncCtrlUpDn(0);
    f->setNumIncCtrlPageUpDn(0);
}

// For the character fields, whose codes are typed: all four increments are zero.
void noSteps(Spinval* f) {
    f->setNumIncUpDn(0);
    f->setNumIncPageUpDn(0);
    f->setNumIncCtrlUpDn(0);
    f->setNumIncCtrlPageUpDn(0);
}

// A field left as the fill showed it stands for the stored value, which its two decimals may not
// show exactly.
double secondsValue(const Spinval* field, const QString& shownText, double shownValue) {
    // A stored 1.234 shows as 1.23; while that text stands, 1.234 comes back. Once the text reads
    // 1.50 the field's own number counts. Typing the shown text again is the same as leaving it
    // alone.
    return field->Text() == shownText ? shownValue : field->NumVal();
}

}  // namespace

// Only builds and connects the controls; the ports' values arrive when load() runs
// DisplayPortSettings.
formPortSettings::formPortSettings(ShellHost& shell, const WindowOptions&) : LoadedForm(shell) {
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    tabPortSettings = new QTabWidget(this);
    layout->addWidget(tabPortSettings);

    primary =
        buildSide("Primary",
                  "The Primary Port      (Host/Local Port)      is the Main Port      for the tools of      "
                  "this App.");
    secondary = buildSide(
        "Secondary", "The Secondary Port (Remote Port) is used only for those tools that require two Ports.");
    // A side's frame sits on a page that has no parent until addTab takes it over. The order of
    // the three addTab calls gives the indexes 0, 1 and 2 that EnableTabFrames tests.
    tabPortSettings->addTab(primary.frame->parentWidget(), "&Primary");
    tabPortSettings->addTab(secondary.frame->parentWidget(), "&Secondary");

    auto* advancedPage = new QWidget;
    auto* advancedLayout = new QVBoxLayout(advancedPage);
    frameAdvancedSettings = new QGroupBox("Advanced Settings:", advancedPage);
    advancedLayout->addWidget(frameAdvancedSettings);
    auto* grid = new QGridLayout(frameAdvancedSettings);
    checkIgnoreDCD = new QCheckBox("&Ignore DCD Before Tx'ing:", frameAdvancedSettings);
    grid->addWidget(checkIgnoreDCD, 0, 0, 1, 3);
    textDcdTimeout = numField(frameAdvancedSettings, numfield::UserFloat, "0.00", 0.05, 600, 6);
    secondsSteps(textDcdTimeout);
    textSyncChar = numField(frameAdvancedSettings, numfield::HexByte, "00", 0, 255, 2);
    noSteps(textSyncChar);
    textEscChar = numField(frameAdvancedSettings, numfield::HexByte, "00", 0, 255, 2);
    noSteps(textEscChar);
    textCtsTimeout = numField(frameAdvancedSettings, numfield::UserFloat, "0.00", 0.05, 600, 6);
    secondsSteps(textCtsTimeout);
    textIpResponseInterval = numField(frameAdvancedSettings, numfield::UserFloat, "0.00", 0.75, 600, 6);
    secondsSteps(textIpResponseInterval);
    comboDmpBaudrate = new QComboBox(frameAdvancedSettings);
    const std::pair<const char*, QWidget*> rows[] = {
        {"&DCD   Timeout (S):", textDcdTimeout},           {"S&YNC Character (in Hex):", textSyncChar},
        {"ESC   Character (in He&x):", textEscChar},       {"&CTS   Timeout (S):", textCtsTimeout},
        {"&TCP/IP Response (S):", textIpResponseInterval}, {"D&MP  Baud Rate:", comboDmpBaudrate}};
    int row = 1;
    for (const auto& [caption, control] : rows) {
        auto* label = new QLabel(caption, frameAdvancedSettings);
        auto* field = qobject_cast<Spinval*>(control);
        // A number field is a compound control, so its label's mnemonic must lead to the entry
        // inside it; the cast gives null for the combo, which is its own buddy.
        label->setBuddy(field ? static_cast<QWidget*>(field->textDigits()) : control);
        grid->addWidget(label, row, 0);
        if (control == textSyncChar || control == textEscChar) grid->addWidget(new QLabel("0x"), row, 1);
        grid->addWidget(control, row, 2);
        ++row;
    }
    tabPortSettings->addTab(advancedPage, "&Advanced");

    auto* buttons = new QHBoxLayout;
    buttonSwap = new QPushButton("Swap COM Po&rts", this);
    buttonOk = new QPushButton("&OK", this);
    buttonOk->setDefault(true);
    buttonCancel = new QPushButton("&Cancel", this);
    buttons->addWidget(buttonSwap);
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonCancel);
    layout->addLayout(buttons);

    connect(buttonOk, &QPushButton::clicked, this, [this] { buttonOk_Click(); });
    connect(buttonCancel, &QPushButton::clicked, this, [this] { buttonCancel_Click(); });
    connect(buttonSwap, &QPushButton::clicked, this, [this] { buttonSwap_Click(); });
    // The clicked signal comes from a person's click and not from setChecked, so a fill does not
    // run this handler and sets the timeout field's state itself.
    connect(checkIgnoreDCD, &QCheckBox::clicked, this, [this] { checkIgnoreDCD_Click(); });
    // Connected once the tabs and the Swap button exist: adding the first tab already changes the
    // current index, and EnableTabFrames would then reach for controls not yet made.
    connect(tabPortSettings, &QTabWidget::currentChanged, this, [this] { EnableTabFrames(); });
    AddDefaultButtons(this, buttonOk, buttonCancel);

    auto* drag = new FieldDragCopy(this);
    for (Spinval* f : {textDcdTimeout, textCtsTimeout, textSyncChar, textEscChar, textIpResponseInterval,
                       primary.textTcpRemotePort, secondary.textTcpRemotePort})
        drag->add(f);
    for (QLineEdit* box : {primary.textTcpRemoteHost, secondary.textTcpRemoteHost}) {
        drag->add(box);
        SelectAllOnFocus(box);
    }
}

// Makes one side's page and returns pointers to its controls. The widgets belong to the page, so
// the returned Side can be copied freely.
formPortSettings::Side formPortSettings::buildSide(const char* prefix, const char* note) {
    Side s;
    auto* page = new QWidget;
    auto* pageLayout = new QHBoxLayout(page);
    s.frame = new QGroupBox(QString("%1 COM Port:").arg(prefix), page);
    pageLayout->addWidget(s.frame);
    auto* grid = new QGridLayout(s.frame);
    s.comboPortNum = new QComboBox(s.frame);
    s.labelDevice = new QLabel(s.frame);
    s.comboBaudRate = new QComboBox(s.frame);
    s.comboDataBits = new QComboBox(s.frame);
    s.comboParity = new QComboBox(s.frame);
    s.comboStopBits = new QComboBox(s.frame);
    s.comboDtrEnable = new QComboBox(s.frame);
    s.comboTxMode = new QComboBox(s.frame);
    s.textTcpRemoteHost = new QLineEdit("127.0.0.1", s.frame);
    s.textTcpRemotePort = numField(s.frame, numfield::UserDecimal, "0", 1, 65535, 5);
    s.textTcpRemotePort->setNumIncUpDn(1);
    s.textTcpRemotePort->setNumIncPageUpDn(10);
    s.textTcpRemotePort->setNumIncCtrlUpDn(100);
    s.textTcpRemotePort->setNumIncCtrlPageUpDn(1000);
    // This text stands until the first fill. Change is not yet set here, so remotePort stays 0
    // until showSide gives it the port's number.
    s.textTcpRemotePort->setText("23");
    s.textTcpRemoteHost->setEnabled(false);
    s.textTcpRemotePort->setEnabled(false);
    const std::pair<const char*, QWidget*> rows[] = {
        {"CO&M Port:", s.comboPortNum},      {"&Baud Rate:", s.comboBaudRate},
        {"Da&ta Bits:", s.comboDataBits},    {"Parit&y:", s.comboParity},
        {"Stop B&its:", s.comboStopBits},    {"DTR Enab&le:", s.comboDtrEnable},
        {"Mo&de:", s.comboTxMode},           {"IP A&ddress:", s.textTcpRemoteHost},
        {"IP Por&t #:", s.textTcpRemotePort}};
    int row = 0;
    for (const auto& [caption, control] : rows) {
        auto* label = new QLabel(caption, s.frame);
        auto* field = qobject_cast<Spinval*>(control);
        label->setBuddy(field ? static_cast<QWidget*>(field->textDigits()) : control);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 1, 1, control == s.comboTxMode ? 3 : 1);
        ++row;
    }
    grid->addWidget(s.labelDevice, 0, 2);
    auto* select = new QGroupBox("Port Se&lect:", s.frame);
    auto* selectLayout = new QVBoxLayout(select);
    s.optionUseComPort = new QRadioButton("COM Port", select);
    s.optionTcpUseIpPort = new QRadioButton("IP Port", select);
    s.optionTcpUseNvxPort = new QRadioButton("NVX Port", select);
    s.optionUseComPort->setChecked(true);
    for (QRadioButton* b : {s.optionUseComPort, s.optionTcpUseIpPort, s.optionTcpUseNvxPort})
        selectLayout->addWidget(b);
    // Rows 1 to 3 hold this box and rows 4 and 5 the note, so both end above row 6, where the Mode
    // list spans the columns they use.
    grid->addWidget(select, 1, 2, 3, 2);
    // The note's phrases stand apart by runs of blanks, which broke its lines in the narrow label it
    // was made for: each phrase takes a line of its own, rather than blanks showing where it wraps.
    auto* noteLabel = new QLabel(QString(note).replace(QRegularExpression(" {2,}"), "\n"), s.frame);
    noteLabel->setWordWrap(true);
    // Above the Mode list, which runs across the page.
    grid->addWidget(noteLabel, 4, 2, 2, 2);

    // The handlers outlive the local Side, so they remember which side they serve and look up the
    // member when they run. The text is compared exactly: any prefix other than Primary is wired
    // to the secondary side.
    const bool isPrimary = std::string(prefix) == "Primary";
    for (QRadioButton* b : {s.optionUseComPort, s.optionTcpUseIpPort, s.optionTcpUseNvxPort})
        connect(b, &QRadioButton::toggled, this, [this, isPrimary](bool on) {
            // A change of option toggles two buttons, one off and one on; acting on the one going
            // on runs the update once.
            if (on) enableSideFields(isPrimary ? primary : secondary);
        });
    // This fires during fillCombo as well, when the list is emptied; showDevice then asks for
    // number 0.
    connect(s.comboPortNum, &QComboBox::currentIndexChanged, this,
            [this, isPrimary] { showDevice(isPrimary ? primary : secondary); });
    s.textTcpRemotePort->Change = [this, isPrimary] { remotePortChanged(isPrimary ? primary : secondary); };
    return s;
}

// Translates the selected COM number through the ini file's name, so the label tells the device
// behind the number before anything is applied.
void formPortSettings::showDevice(Side& side) {
    const int32_t n = comboValue(side.comboPortNum, 0);
    const std::string device = platform::DeviceForComPort(n, GetIniFileName());
    side.labelDevice->setText(PathText(device));
}

// Keeps the person's own port number apart from the text on show, since with NVX selected the
// field displays kNvxRemotePort instead. Text that TextToInt32 makes no number of leaves the last
// number standing.
void formPortSettings::remotePortChanged(Side& side) {
    if (filling_ || side.optionTcpUseNvxPort->isChecked()) return;
    if (auto port = TextToInt32(side.textTcpRemotePort->Text().toStdString())) side.remotePort = *port;
}

// Fills one side from the given values, whether read from a port or swapped in the dialog. The old
// filling_ is restored rather than cleared, because enableSideFields does the same inside this
// call.
void formPortSettings::showSide(Side& side, const PortSide& v) {
    const bool wasFilling = filling_;
    filling_ = true;
    ChoiceList ports = PortNumberChoices();
    fillCombo(side.comboPortNum, ports, v.portNumber, "COM" + std::to_string(v.portNumber));
    showDevice(side);
    fillCombo(side.comboBaudRate, BaudRateChoices(engineeringFlag), v.baudRate);
    fillCombo(side.comboDataBits, DataBitsChoices(engineeringFlag), v.dataBits);
    // The parity is held as a character code: 69 becomes the text E. A code of 0 would end the
    // string at once and leave it empty, so it gets a text of its own.
    const char parityText[2] = {static_cast<char>(v.parity), 0};
    fillCombo(side.comboParity, ParityChoices(), v.parity, v.parity ? parityText : "(none)");
    fillCombo(side.comboStopBits, StopBitsChoices(), v.stopBits);
    fillCombo(side.comboDtrEnable, DtrChoices(), v.dtrEnabled ? 1 : 0);
    fillCombo(side.comboTxMode, TxModeChoices(), v.txMode, "Mode " + std::to_string(v.txMode));
    side.textTcpRemoteHost->setText(Latin1Text(v.host));
    // Assigned directly, as remotePortChanged passes over what is written during a fill;
    // enableSideFields below shows the field from this number.
    side.remotePort = v.remotePort;
    side.textTcpRemotePort->setNumVal(v.remotePort);
    QRadioButton* option = v.kind == PortKind::Ip    ? side.optionTcpUseIpPort
                           : v.kind == PortKind::Nvx ? side.optionTcpUseNvxPort
                                                     : side.optionUseComPort;
    option->setChecked(true);
    // Needed even after setChecked: an option that was already selected sends no toggled signal.
    enableSideFields(side);
    filling_ = wasFilling;
}

// The side is recognised by its address, so the argument must be the member primary or secondary
// itself; a copy of primary would take its fallbacks from the secondary port.
PortSide formPortSettings::sideValues(const Side& side) const {
    const PortSide& was = &side == &primary ? shown_.primary : shown_.secondary;
    PortSide v;
    v.portNumber = comboValue(side.comboPortNum, was.portNumber);
    v.baudRate = comboValue(side.comboBaudRate, was.baudRate);
    v.dataBits = comboValue(side.comboDataBits, was.dataBits);
    v.parity = comboValue(side.comboParity, was.parity);
    v.stopBits = comboValue(side.comboStopBits, was.stopBits);
    v.dtrEnabled = comboValue(side.comboDtrEnable, was.dtrEnabled ? 1 : 0) != 0;
    v.txMode = comboValue(side.comboTxMode, was.txMode);
    v.host = Latin1Bytes(side.textTcpRemoteHost->text());
    // Not read from the field, which shows kNvxRemotePort while NVX is selected; the number
    // entered for IP survives that choice.
    v.remotePort = side.remotePort;
    v.kind = side.optionTcpUseIpPort->isChecked()    ? PortKind::Ip
             : side.optionTcpUseNvxPort->isChecked() ? PortKind::Nvx
                                                     : PortKind::Com;
    return v;
}

// Reads the controls without changing them or the ports, so both Swap and OK can use it.
PortSettingsValues formPortSettings::values() const {
    PortSettingsValues v{sideValues(primary), sideValues(secondary), {}};
    const AdvancedSettings& was = shown_.advanced;
    AdvancedSettings& a = v.advanced;
    a.ignoreDcd = checkIgnoreDCD->isChecked();
    a.dcdTimeout = secondsValue(textDcdTimeout, shownTexts_[0], was.dcdTimeout);
    a.syncChar = static_cast<int32_t>(textSyncChar->NumVal());
    a.escChar = static_cast<int32_t>(textEscChar->NumVal());
    a.ctsTimeout = secondsValue(textCtsTimeout, shownTexts_[1], was.ctsTimeout);
    // The same rule as secondsValue, for a value stored in milliseconds: 1234 shows as 1.23, from
    // which the last 4 ms could not be regained.
    a.ipResponseMs = textIpResponseInterval->Text() == shownTexts_[2]
                         ? was.ipResponseMs
                         : IpResponseMsFromSeconds(textIpResponseInterval->NumVal());
    a.dmpBaudRate = comboValue(comboDmpBaudrate, was.dmpBaudRate);
    return v;
}

// Reads the ports afresh and overwrites whatever was edited but not applied.
void formPortSettings::DisplayPortSettings() {
    shown_ = ReadPortSettings(portPrimary(), portSecondary());
    tabPortSettings->setCurrentIndex(0);
    showSide(primary, shown_.primary);
    showSide(secondary, shown_.secondary);
    const AdvancedSettings& a = shown_.advanced;
    checkIgnoreDCD->setChecked(a.ignoreDcd);
    // Without engineeringFlag the DCD, CTS and character settings are on view but locked; the IP
    // response and DMP rate stay open to everyone. Locked fields still hold their values, so
    // values() returns them with the rest.
    checkIgnoreDCD->setEnabled(engineeringFlag);
    textDcdTimeout->setNumVal(a.dcdTimeout);
    textDcdTimeout->setEnabled(engineeringFlag && !a.ignoreDcd);
    textSyncChar->setNumVal(a.syncChar);
    textSyncChar->setEnabled(engineeringFlag);
    textEscChar->setNumVal(a.escChar);
    textEscChar->setEnabled(engineeringFlag);
    textCtsTimeout->setNumVal(a.ctsTimeout);
    textCtsTimeout->setEnabled(engineeringFlag);
    // This replaces the lower limit given at construction, and comes before the value so that the
    // value meets the limit in force. Dividing by 1000.0 keeps the fraction: 1500 gives 1.5, where
    // whole-number division would give 1.
    textIpResponseInterval->setNumMin(kMinIpResponseMs / 1000.0);
    textIpResponseInterval->setNumVal(a.ipResponseMs / 1000.0);
    fillCombo(comboDmpBaudrate, DmpBaudRateChoices(), a.dmpBaudRate);
    // Read back from the fields after they are set, so the later comparison is with the fields'
    // own formatting. The order DCD, CTS, IP response is the one values() indexes.
    shownTexts_ = {textDcdTimeout->Text(), textCtsTimeout->Text(), textIpResponseInterval->Text()};
    // Called outright because selecting tab 0 sends no signal when it is already current.
    EnableTabFrames();
}

// Replaces shown_ too, so a later OK starts from the ports' new state; edits pending in the open
// dialog are lost.
void formPortSettings::UpdateChanges() {
    DisplayPortSettings();
    EnablePrimaryPortFields();
    EnableSecondaryPortFields();
}

// One frame is enabled at a time. Swap goes away on the Advanced tab, whose settings belong to no
// side.
void formPortSettings::EnableTabFrames() {
    const int tab = tabPortSettings->currentIndex();
    primary.frame->setEnabled(tab == 0);
    secondary.frame->setEnabled(tab == 1);
    frameAdvancedSettings->setEnabled(tab == 2);
    buttonSwap->setEnabled(tab != 2);
    buttonSwap->setVisible(tab != 2);
}

void formPortSettings::enableSideFields(Side& side) {
    const bool com = side.optionUseComPort->isChecked();
    const bool ip = !com && side.optionTcpUseIpPort->isChecked();
    for (QComboBox* c : {side.comboPortNum, side.comboBaudRate, side.comboDataBits, side.comboParity,
                         side.comboStopBits, side.comboDtrEnable, side.comboTxMode})
        c->setEnabled(com);
    side.textTcpRemoteHost->setEnabled(!com);
    side.textTcpRemotePort->setEnabled(ip);
    const bool wasFilling = filling_;
    filling_ = true;
    side.textTcpRemotePort->setNumVal(com || ip ? side.remotePort : kNvxRemotePort);
    filling_ = wasFilling;
}

// Follows the rule DisplayPortSettings applies at a fill: the timeout can be edited only while DCD
// is heeded and engineeringFlag is set. Its number stays in the field either way.
void formPortSettings::checkIgnoreDCD_Click() {
    textDcdTimeout->setEnabled(!checkIgnoreDCD->isChecked() && engineeringFlag);
}

// Exchanges what the controls hold, pending edits included. Neither the ports nor shown_ change,
// so Cancel still drops the swap and OK still hands over the state first read. The advanced fields
// are not refilled.
void formPortSettings::buttonSwap_Click() {
    PortSettingsValues v = values();
    SwapSides(v);
    showSide(primary, v.primary);
    showSide(secondary, v.secondary);
}

void formPortSettings::buttonOk_Click() {
    // Reopening a port may have shown a box while the window went away. The window closes as part of
    // the change: the one beneath comes to the front now, and its activation takes a line whose
    // reopen failed as told in that box.
    const QPointer<formPortSettings> self(this);
    // values() is gathered before ApplyPortSettings starts, so the new settings no longer depend
    // on the controls once ports are being reopened.
    ApplyPortSettings(portPrimary(), portSecondary(), shown_, values(), [self] {
        if (!self) return;
        // Taken out of the form before Unload, so that closing the frame does not have to reach
        // through a form that may be gone; the guarded pointer covers the frame going as well.
        const QPointer<QMdiSubWindow> sub = self->sub_;
        self->Unload();
        if (sub) sub->close();
    });
}

}  // namespace tgx
