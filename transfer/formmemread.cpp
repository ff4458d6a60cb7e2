/*
 * Asks the modem for the byte at the address typed in hex and shows the answer. The Read button
 * hands the address to the logic, and RxDmpData later puts the returned byte in the data field. A
 * stepping key in the address field sets addressStepped_ before the field changes, and
 * textAddress_Change then reads at once; a typed digit does not set it and waits for the button.
 * The event filter moves the focus to the address field when such a key is pressed on another
 * control.
 */
#include "transfer/formmemread.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cmath>

#include "controls/numfield/spinval.h"
#include "windowbase/editops.h"
#include "windowbase/fielddrag.h"

namespace tgx {

namespace {

// Windows virtual-key numbers, as the field's KeyDown passes them; the event filter compares
// Qt::Key values instead.
constexpr int kVkPageUp = 33;
constexpr int kVkPageDown = 34;
constexpr int kVkUp = 38;
constexpr int kVkDown = 40;

bool isSteppingKey(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

Spinval* hexField(QWidget* parent, int type, const char* format, double max, int length, const char* text) {
    auto* f = new Spinval(parent);
    f->setNumType(type);
    f->setNumFormat(format);
    f->setNumMin(0);
    f->setNumMax(max);
    f->setMaxLength(length);
    f->setText(text);
    return f;
}

}  // namespace

formMemRead::formMemRead(ShellHost& shell, const WindowOptions&) : QueryForm(shell) {
    setWindowTitle(kCaption);
    auto* grid = new QGridLayout(this);
    textAddress = hexField(this, numfield::HexInteger, "0000", 65535, 4, "0000");
    // Each step moves one hex digit: from 0x00F0 a step of 16 gives 0x0100.
    textAddress->setNumIncUpDn(1);
    textAddress->setNumIncPageUpDn(16);
    textAddress->setNumIncCtrlUpDn(256);
    textAddress->setNumIncCtrlPageUpDn(4096);
    textValue = hexField(this, numfield::HexByte, "00", 255, 2, "00");
    textValue->setLocked(true);
    auto* labelAddress = new QLabel("A&ddress:", this);
    labelAddress->setBuddy(textAddress->textDigits());
    auto* labelData = new QLabel("D&ata:", this);
    labelData->setBuddy(textValue->textDigits());
    grid->addWidget(labelAddress, 0, 0);
    grid->addWidget(new QLabel("0x", this), 0, 1);
    grid->addWidget(textAddress, 0, 2);
    grid->addWidget(labelData, 1, 0);
    grid->addWidget(new QLabel("0x", this), 1, 1);
    grid->addWidget(textValue, 1, 2);
    auto* help = new QLabel(
        "Inc/Dec Addr by\nUp/Dn: 0x0001\nPg Up/Dn: 0x0010\nCtrl Up/Dn: 0x0100\nCtrl Pg Up/Dn: 0x1000", this);
    grid->addWidget(help, 0, 3, 2, 1);
    buttonRead = new QPushButton("Rea&d", this);
    buttonClose = new QPushButton("&Close", this);
    grid->addWidget(buttonRead, 2, 0, 1, 2);
    grid->addWidget(buttonClose, 2, 2, 1, 2);
    connect(buttonRead, &QPushButton::clicked, this, [this] { buttonRead_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { buttonClose_Click(); });
    AddDefaultButtons(this, buttonRead, buttonClose);
    connect(timerResponse, &QTimer::timeout, this, [this] { timerResponse_Timer(); });
    textAddress->KeyDown = [this](int& keyCode, int&) { textAddress_KeyDown(keyCode); };
    textAddress->Change = [this] { textAddress_Change(); };
    auto* drag = new FieldDragCopy(this);
    drag->add(textAddress);
    drag->add(textValue);
    // The form sees the keys of its other controls first.
    for (QWidget* w : std::initializer_list<QWidget*>{textAddress->textDigits(), textValue->textDigits(),
                                                      buttonRead, buttonClose})
        w->installEventFilter(this);
}

void formMemRead::Form_Load(QMdiSubWindow* sub) {
    loadBase(sub);
    logic.reset();
    // A flag left from before would turn the first typed digit into a read.
    addressStepped_ = false;
}

void formMemRead::buttonRead_Click() {
    asPersonAsked([this] {
        // Rounded, not cut off: a value held as 4095.9999 gives 4096, where the bare cast would
        // give 4095.
        if (onPort()) logic.readMemory(static_cast<int32_t>(std::nearbyint(textAddress->NumVal())));
    });
}

void formMemRead::timerResponse_Timer() {
    // The read holds the line while it awaits its answer: its time-out counts wherever the window
    // stands, and does not wait for the connection.
    onTime([this] { logic.onResponseTimeout(); }, false);
}

void formMemRead::textAddress_KeyDown(int keyCode) {
    if (keyCode == kVkUp || keyCode == kVkDown || keyCode == kVkPageUp || keyCode == kVkPageDown)
        addressStepped_ = true;
}

void formMemRead::textAddress_Change() {
    if (!addressStepped_) return;
    // Cleared before the read, so one step gives one read: Up at 0x0010 makes 0x0011 and reads it,
    // and a digit typed next reads nothing.
    addressStepped_ = false;
    buttonRead_Click();
}

void formMemRead::RxDmpData(int rxDmpIndex) {
    const auto message = StoredDmpMessage(rxDmpIndex);
    if (!message) return;
    const int byte = logic.RxDmpData(*message);
    // A negative result means the message brought no byte to show; the field keeps what it has.
    if (byte >= 0) textValue->setNumVal(byte);
}

bool formMemRead::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Arrows on the numeric keypad carry this flag and would fail the comparison with
        // NoModifier below.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        // Seen before the field steps, so the change the step makes reads the new address.
        if (watched == textAddress->textDigits()) {
            if (isSteppingKey(key->key())) addressStepped_ = true;
            // Not consumed: the field must still get the key to step.
            return false;
        }
        if (isSteppingKey(key->key()) && (mods == Qt::NoModifier || mods == Qt::ControlModifier)) {
            textAddress->textDigits()->setFocus();
            // The key is used up by the focus change, so the address steps from the next press on.
            return true;
        }
    }
    return QueryForm::eventFilter(watched, event);
}

}  // namespace tgx
