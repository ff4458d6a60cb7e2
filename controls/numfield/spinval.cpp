/*
 * Wraps one QLineEdit in a widget that holds its text to the type, format, limits and steps in
 * settings_, leaving the text rules to the numfield functions. The box text is the value itself:
 * NumVal parses it on each call. Property setters ask the host through askChange, store the value
 * and announce it through tellChanged. Box events arrive in eventFilter, where keys go to
 * handleKeyPress and a lost focus normalizes the text; text changes go through onBoxTextChanged.
 * Host handlers run in the middle of these paths and may delete the widget, so the key and change
 * paths test a QPointer.
 */
#include "controls/numfield/spinval.h"

#include <QCursor>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <optional>

#include "controls/numfield/aboutbox.h"
#include "util/caught.h"

namespace tgx {

using namespace numfield;

namespace {

// Host handlers must not take the field down with an exception; a failing handler is logged and
// passed over.
template <typename F, typename... Args>
void invokeHandler(const char* event, const F& handler, Args&... args) {
    if (!handler) return;
    try {
        // The arguments are passed as lvalues, so a handler that takes references can rewrite
        // keyCode or keyAscii, and the caller goes on with the new value.
        handler(args...);
    } catch (...) {
        qWarning("Spinval: the host's %s handler threw (%s); the field goes on", event,
                 CaughtExceptionText().c_str());
    }
}

// A whole number written by FormatNumber, read back as a 16-bit integer the way a length is stored.
std::optional<int16_t> readInt16(const QString& text) {
    const QChar neg = negativeSign();
    qsizetype i = !text.isEmpty() && text[0] == neg ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
        value = value * 10 + (text[i].unicode() - u'0');
        // Stopping here keeps a long digit string from overflowing the sum. 32768 must still pass,
        // because the sign is applied later: "-32768" gives 32768, then -32768, and is accepted,
        // while "32768" fails the range check below.
        if (value > 32768) return std::nullopt;
    }
    if (text[0] == neg) value = -value;
    if (value < -32768 || value > 32767) return std::nullopt;
    return static_cast<int16_t>(value);
}

QColor colourFromOle(uint32_t ole, const QPalette& palette, QPalette::ColorRole fallback) {
    // With the top bit clear the value is a colour with red in the lowest byte: 0x00FF8000 gives
    // red 0, green 128, blue 255. With it set, the low byte is a system colour index that is
    // mapped to a palette role; an index not listed gets the fallback.
    if ((ole & 0x80000000u) == 0) return QColor(ole & 0xFF, (ole >> 8) & 0xFF, (ole >> 16) & 0xFF);
    switch (ole & 0xFF) {
        case 4:   // menu
        case 15:  // button face
            return palette.color(QPalette::Button);
        case 5:
            return palette.color(QPalette::Base);
        case 7:  // menu text
        case 8:
            return palette.color(QPalette::Text);
        case 13:
            return palette.color(QPalette::Highlight);
        case 14:
            return palette.color(QPalette::HighlightedText);
        case 18:
            return palette.color(QPalette::ButtonText);
        default:
            return palette.color(fallback);
    }
}

Qt::CursorShape cursorShape(int pointer) {
    switch (pointer) {
        case 2:
            return Qt::CrossCursor;
        case 3:
            return Qt::IBeamCursor;
        case 5:
        case 15:
            return Qt::SizeAllCursor;
        case 6:
            return Qt::SizeBDiagCursor;
        case 7:
            return Qt::SizeVerCursor;
        case 8:
            return Qt::SizeFDiagCursor;
        case 9:
            return Qt::SizeHorCursor;
        case 10:
            return Qt::UpArrowCursor;
        case 11:
            return Qt::WaitCursor;
        case 12:
            return Qt::ForbiddenCursor;
        case 13:
            return Qt::BusyCursor;
        case 14:
            return Qt::WhatsThisCursor;
        default:
            return Qt::ArrowCursor;
    }
}

// A menu that takes the focus for a while: the field's context menu, or the menu bar's.
bool menuBorrows(Qt::FocusReason reason) {
    return reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason;
}

}  // namespace

int virtualKeyFromQt(int qtKey) {
    // Qt's codes for letters and digits equal the Windows virtual key codes, so they pass through.
    // Function keys are offset from 112: F5 gives 112 + 4 = 116. Keys without an entry give 0.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return 9;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Shift:
            return 16;
        case Qt::Key_Control:
            return 17;
        case Qt::Key_Alt:
            return 18;
        case Qt::Key_Pause:
            return 19;
        case Qt::Key_CapsLock:
            return 20;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Space:
            return 32;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Up:
            return 38;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Down:
            return 40;
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return 46;
        default:
            return 0;
    }
}

int shiftStateFromQt(Qt::KeyboardModifiers modifiers) {
    // The bits add up: Shift 1, Ctrl 2, Alt 4, so Ctrl+Shift gives 3. handleKeyDown acts only on 0
    // and 2.
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

Spinval::Spinval(QWidget* parent) : QWidget(parent), textDigits_(new QLineEdit(this)) {
    textDigits_->setObjectName(QStringLiteral("textDigits"));
    // Drops belong to the host (it copies a dropped field's text), so the box takes none itself.
    textDigits_->setAcceptDrops(false);
    QFont designFont = textDigits_->font();
    designFont.setBold(true);
    textDigits_->setFont(designFont);
    textDigits_->installEventFilter(this);
    // The wrapper hands its focus to the box, so setFocus on the widget lands where the typing
    // happens.
    setFocusProxy(textDigits_);
    setFocusPolicy(textDigits_->focusPolicy());
    // One line of text: a layout gives the box its width, never more than one line's height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(textDigits_, &QLineEdit::textChanged, this, [this] { onBoxTextChanged(); });
    InitProperties();
    applyBoxMaxLength();
    textDigits_->setGeometry(rect());
}

Spinval::~Spinval() {
    // The box outlives this part of the object while QWidget deletes its children.
    textDigits_->removeEventFilter(this);
    textDigits_->disconnect(this);
}

bool Spinval::askChange(const char* property) const {
    // No handler means consent, and a handler that throws means refusal. Setters call this before
    // they change anything, so a refusal leaves the property as it was.
    if (!CanPropertyChange) return true;
    try {
        return CanPropertyChange(QString::fromLatin1(property));
    } catch (...) {
        qWarning("Spinval: the host's CanPropertyChange handler threw for %s (%s); the change is refused",
                 property, CaughtExceptionText().c_str());
        return false;
    }
}

void Spinval::tellChanged(const char* property) const {
    const QString name = QString::fromLatin1(property);
    invokeHandler("PropertyChanged", PropertyChanged, name);
}

void Spinval::raise(const char* event, const std::function<void()>& handler) const {
    invokeHandler(event, handler);
}

// ---- Number properties ------------------------------------------------------------------------

QString Spinval::Text() const {
    return textDigits_->text();
}

void Spinval::setText(const QString& text) {
    if (!askChange("Text")) return;
    setBoxText(NormalizeText(text, settings_));
    // The box can still filter or cut the normalized text, so NumText is taken from what the box
    // holds afterwards.
    settings_.NumText = textDigits_->text();
    tellChanged("Text");
}

double Spinval::NumVal() const {
    return ParseNumber(textDigits_->text(), settings_, true);
}

void Spinval::setNumVal(double value) {
    // Unlike the property setters, this asks and announces nothing; the host learns of it through
    // Change when the text differs.
    setBoxText(FormatNumber(value, settings_, true));
}

void Spinval::setNumType(int value) {
    if (!askChange("NumType")) return;
    if (value >= INT16_MIN && value <= INT16_MAX) settings_.NumType = static_cast<int16_t>(value);
    SetTypeDefaults(settings_);
    // The setters below write to settings_ and call host handlers, which can change it too, so the
    // defaults are copied first. The format goes before the limits, because the limit setters
    // derive their own format from the settings. Each setter asks and tells the host separately,
    // and NumType is announced last.
    const NumSettings defaults = settings_;
    setNumFormat(defaults.NumFormat);
    setNumMin(defaults.NumMin);
    setNumMax(defaults.NumMax);
    setMaxLength(defaults.MaxLength);
    setBoxText(NormalizeText(settings_.NumText, settings_));
    setNumIncUpDn(defaults.NumIncUpDn);
    setNumIncPageUpDn(defaults.NumIncPageUpDn);
    setNumIncCtrlUpDn(defaults.NumIncCtrlUpDn);
    setNumIncCtrlPageUpDn(defaults.NumIncCtrlPageUpDn);
    tellChanged("NumType");
}

void Spinval::setNumFormat(const QString& format) {
    if (!askChange("NumFormat")) return;
    NumSettings copy = settings_;
    copy.NumType = FormatFieldType(settings_);
    copy.NumFormat = format;
    copy.NumMin = 0;
    copy.NumMax = 0;
    // The format is itself treated as text of the type FormatFieldType gives and normalized,
    // without the number's limits. A positive MaxLength then cuts it: with MaxLength 4, a
    // six-character result keeps its first four.
    QString result = NormalizeText(format, copy);
    if (settings_.MaxLength > 0 && result.size() > settings_.MaxLength) result.truncate(settings_.MaxLength);
    settings_.NumFormat = result;
    tellChanged("NumFormat");
    normalizeBoxText();
}

void Spinval::setNumMin(double value) {
    if (!askChange("NumMin")) return;
    NumSettings copy = settings_;
    if (!LimitsSettable(copy)) return;
    // The new value takes the place of the old minimum in the copy, so it is not formatted against
    // the limit it replaces.
    copy.NumMin = value;
    // LimitFieldFormat must see the number's real type, so it is called before NumType is
    // overwritten on the next line.
    copy.NumFormat = LimitFieldFormat(copy);
    copy.NumType = LimitFieldType(copy);
    // Going through text and back stores the minimum as the format can show it, without digits
    // that the text form does not carry.
    settings_.NumMin = ParseNumber(FormatNumber(value, copy, false), copy, false);
    tellChanged("NumMin");
    normalizeBoxText();
}

void Spinval::setNumMax(double value) {
    if (!askChange("NumMax")) return;
    NumSettings copy = settings_;
    if (!LimitsSettable(copy)) return;
    copy.NumMax = value;
    copy.NumFormat = LimitFieldFormat(copy);
    copy.NumType = LimitFieldType(copy);
    settings_.NumMax = ParseNumber(FormatNumber(value, copy, false), copy, false);
    tellChanged("NumMax");
    normalizeBoxText();
}

void Spinval::setMaxLength(double value) {
    if (!askChange("MaxLength")) return;
    NumSettings copy = settings_;
    if (LimitsSettable(copy)) {
        copy.NumMin = 0;
        copy.NumType = LengthFieldType(copy);
        copy.NumFormat = LengthFieldFormat(copy);
        if (auto length = readInt16(FormatNumber(value, copy, false))) settings_.MaxLength = *length;
        tellChanged("MaxLength");
        normalizeBoxText();
    }
    // Runs even when the limits cannot be set: setNumType has by then put a default length in
    // settings_, and the box must follow it.
    boxMaxLength_ = settings_.MaxLength;
    applyBoxMaxLength();
}

// Shared body of the four step setters, with the pointer to member naming the setting to store.
// The number's minimum is dropped because it does not bind a step, and the box text is left alone
// because a step does not affect it.
void Spinval::setStep(double NumSettings::*field, const char* property, double value) {
    if (!askChange(property)) return;
    NumSettings copy = settings_;
    if (!StepsSettable(copy)) return;
    copy.NumMin = 0;
    copy.NumFormat = StepFieldFormat(copy);
    copy.NumType = StepFieldType(copy);
    settings_.*field = ParseNumber(FormatNumber(value, copy, false), copy, false);
    tellChanged(property);
}

void Spinval::setNumIncUpDn(double value) {
    setStep(&NumSettings::NumIncUpDn, "NumIncUpDn", value);
}
void Spinval::setNumIncPageUpDn(double value) {
    setStep(&NumSettings::NumIncPageUpDn, "NumIncPageUpDn", value);
}
void Spinval::setNumIncCtrlUpDn(double value) {
    setStep(&NumSettings::NumIncCtrlUpDn, "NumIncCtrlUpDn", value);
}
void Spinval::setNumIncCtrlPageUpDn(double value) {
    setStep(&NumSettings::NumIncCtrlPageUpDn, "NumIncCtrlPageUpDn", value);
}

// ---- Inner box properties ---------------------------------------------------------------------

int Spinval::SelStart() const {
    // QLineEdit gives a selection start of -1 without a selection, so the cursor position is used
    // then.
    return textDigits_->hasSelectedText() ? textDigits_->selectionStart() : textDigits_->cursorPosition();
}

void Spinval::setSelStart(int start) {
    if (start < 0 || !askChange("SelStart")) return;
    textDigits_->setCursorPosition(std::min(start, static_cast<int>(textDigits_->text().size())));
    tellChanged("SelStart");
}

int Spinval::SelLength() const {
    return textDigits_->selectionLength();
}

void Spinval::setSelLength(int length) {
    if (length < 0 || !askChange("SelLength")) return;
    const int start = SelStart();
    // The length is held to what follows the start: in "12345" with start 3, a length of 10
    // selects two characters.
    const int available = static_cast<int>(textDigits_->text().size()) - start;
    textDigits_->setSelection(start, std::min(length, available));
    tellChanged("SelLength");
}

QString Spinval::SelText() const {
    return textDigits_->selectedText();
}

void Spinval::setSelText(const QString& text) {
    if (!askChange("SelText")) return;
    textDigits_->insert(text);
    normalizeBoxText();
    tellChanged("SelText");
}

bool Spinval::Locked() const {
    return textDigits_->isReadOnly();
}

void Spinval::setLocked(bool locked) {
    if (!askChange("Locked")) return;
    textDigits_->setReadOnly(locked);
    tellChanged("Locked");
}

void Spinval::setBackColor(uint32_t colour) {
    if (!askChange("BackColor")) return;
    backColor_ = colour;
    applyColours();
    tellChanged("BackColor");
}

void Spinval::setForeColor(uint32_t colour) {
    if (!askChange("ForeColor")) return;
    foreColor_ = colour;
    applyColours();
    tellChanged("ForeColor");
}

void Spinval::putEnabled(bool enabled) {
    if (!askChange("Enabled")) return;
    boxEnabled_ = enabled;
    textDigits_->setEnabled(enabled);
    tellChanged("Enabled");
}

QFont Spinval::Font() const {
    return textDigits_->font();
}

void Spinval::putFont(const QFont& font) {
    if (!askChange("Font")) return;
    textDigits_->setFont(font);
    tellChanged("Font");
}

void Spinval::setBorderStyle(int16_t style) {
    if (!askChange("BorderStyle")) return;
    borderStyle_ = style;
    textDigits_->setFrame(style != None);
    tellChanged("BorderStyle");
}

void Spinval::setAlignment(int16_t alignment) {
    if (!askChange("Alignment")) return;
    alignment_ = alignment;
    const Qt::Alignment horizontal = alignment == 1   ? Qt::AlignRight
                                     : alignment == 2 ? Qt::AlignHCenter
                                                      : Qt::AlignLeft;
    textDigits_->setAlignment(horizontal | Qt::AlignVCenter);
    tellChanged("Alignment");
}

void Spinval::setAppearance(int16_t appearance) {
    if (!askChange("Appearance")) return;
    appearance_ = appearance;
    tellChanged("Appearance");
}

void Spinval::setCausesValidation(bool causes) {
    if (!askChange("CausesValidation")) return;
    causesValidation_ = causes;
    tellChanged("CausesValidation");
}

void Spinval::setMouseIcon(const QPixmap& icon) {
    if (!askChange("MouseIcon")) return;
    mouseIcon_ = icon;
    applyCursor();
    tellChanged("MouseIcon");
}

void Spinval::setMousePointer(int16_t pointer) {
    if (!askChange("MousePointer")) return;
    mousePointer_ = pointer;
    applyCursor();
    tellChanged("MousePointer");
}

void Spinval::ShowAboutBox() {
    showAboutBox(this);
}

// ---- Helpers ----------------------------------------------------------------------------------

void Spinval::setBoxText(const QString& text) {
    textDigits_->setText(text);
}

void Spinval::normalizeBoxText() {
    setBoxText(NormalizeText(textDigits_->text(), settings_));
}

void Spinval::selectAllText() {
    textDigits_->setSelection(0, static_cast<int>(textDigits_->text().size()));
}

void Spinval::applyBoxMaxLength() {
    // QLineEdit's own "no limit" is its largest length.
    textDigits_->setMaxLength(boxMaxLength_ > 0 ? boxMaxLength_ : 32767);
}

void Spinval::applyColours() {
    const QPalette inherited = palette();
    // Only colours that differ from the system defaults are set. A role left unset in this palette
    // is inherited, so the box keeps following the theme. Both colours are rebuilt on each call,
    // so changing one does not lose the other.
    QPalette own;
    if (backColor_ != kSystemWindowColour)
        own.setColor(QPalette::Base, colourFromOle(backColor_, inherited, QPalette::Base));
    if (foreColor_ != kSystemWindowTextColour)
        own.setColor(QPalette::Text, colourFromOle(foreColor_, inherited, QPalette::Text));
    textDigits_->setPalette(own);
}

void Spinval::applyCursor() {
    // 99 asks for the custom icon; until one is set it behaves like 0, and the box has no cursor
    // of its own.
    if (mousePointer_ == 99 && !mouseIcon_.isNull())
        textDigits_->setCursor(QCursor(mouseIcon_));
    else if (mousePointer_ == 0 || mousePointer_ == 99)
        textDigits_->unsetCursor();
    else
        textDigits_->setCursor(cursorShape(mousePointer_));
}

bool Spinval::hostKeyPreview() const {
    // A window without a KeyPreview property yields an invalid QVariant, which reads as false. The
    // first test excludes a field that is itself the top-level window.
    return window() != this && window()->property("KeyPreview").toBool();
}

void Spinval::onBoxTextChanged() {
    // The filter's result is a fixed point, so one nested pass settles; the bound only guards
    // against a lower-limit text the box cannot hold.
    if (changeDepth_ > 4) return;
    ++changeDepth_;
    QPointer<Spinval> alive(this);
    const QString text = textDigits_->text();
    const QString filtered = FilterText(text, settings_);
    if (filtered != text) setBoxText(filtered);
    // The nested pass started by setBoxText may already have run the handler, and the handler may
    // have deleted the widget, so alive is tested again before each later use of a member.
    if (alive) raise("Change", Change);
    if (alive) --changeDepth_;
}

void Spinval::handleKeyDown(int& keyCode, int shift) {
    if (shift != 0 && shift != 2) return;
    const bool ctrl = shift == 2;
    if (keyCode == 13) {
        if (!Locked()) {
            normalizeBoxText();
            selectAllText();
        }
        return;
    }
    double step = 0;
    double direction = 1;
    switch (keyCode) {
        case 38:
            step = ctrl ? settings_.NumIncCtrlUpDn : settings_.NumIncUpDn;
            break;
        case 40:
            step = ctrl ? settings_.NumIncCtrlUpDn : settings_.NumIncUpDn;
            direction = -1;
            break;
        case 33:
            step = ctrl ? settings_.NumIncCtrlPageUpDn : settings_.NumIncPageUpDn;
            break;
        case 34:
            step = ctrl ? settings_.NumIncCtrlPageUpDn : settings_.NumIncPageUpDn;
            direction = -1;
            break;
        default:
            return;
    }
    // A step of 0 disables the key. keyCode is then left as it is, so the key goes on as if the
    // field had no use for it.
    if (step == 0 || Locked()) return;
    // The sign of the stored step is ignored: with 5 or -5, Up passes +5 and Down passes -5.
    // Setting keyCode to 0 afterwards marks the key as used.
    setBoxText(StepText(textDigits_->text(), settings_, direction * std::fabs(step)));
    selectAllText();
    keyCode = 0;
}

bool Spinval::handleKeyPress(QKeyEvent* event) {
    QPointer<Spinval> alive(this);
    int keyCode = virtualKeyFromQt(event->key());
    int shift = shiftStateFromQt(event->modifiers());
    const bool preview = hostKeyPreview();
    // With KeyPreview the host sees the key first and can change or cancel it before the field
    // steps. Otherwise the field goes first, and the handler gets 0 for a key that made a step.
    if (preview) invokeHandler("KeyDown", KeyDown, keyCode, shift);
    if (!alive) return true;
    handleKeyDown(keyCode, shift);
    if (!preview) invokeHandler("KeyDown", KeyDown, keyCode, shift);
    if (!alive) return true;
    // The key filter drops the character Ctrl+A types; the selection it stands for is made here.
    if (keyCode != 0 && event->matches(QKeySequence::SelectAll)) {
        selectAllText();
        return true;
    }

    // A character follows the key as Windows' WM_CHAR would: not for Delete, not with Alt held.
    const QString typed = event->text();
    const bool hasChar =
        !typed.isEmpty() && typed[0].unicode() != 127 && !(event->modifiers() & Qt::AltModifier);
    // Without a character the key ends here and is swallowed if keyCode is 0, as after a step. A
    // key that types a character continues even when keyCode is 0, so zeroing it in KeyDown does
    // not stop the character; zeroing keyAscii in KeyPress does.
    if (!hasChar) return keyCode == 0;

    const int original = typed[0].unicode();
    int keyAscii = FilterKey({textDigits_->text(), SelStart(), SelLength()}, original, settings_);
    invokeHandler("KeyPress", KeyPress, keyAscii);
    if (!alive) return true;

    if (keyAscii == 0) return original != 27;  // Escape still reaches the dialog around the field
    if (keyAscii == original && keyAscii < 32) return false;  // Enter, Backspace, Tab: the box's own
    // Gets here only when another character was turned into 8, so the deletion has to be made in
    // code. A read-only box blocks typing, not calls, hence the test for Locked here and below.
    if (keyAscii == 8) {
        if (!Locked()) textDigits_->backspace();
        return true;
    }
    if (keyAscii < 32 || keyAscii > 0xFFFF || Locked()) return true;
    textDigits_->insert(QString(QChar(static_cast<char16_t>(keyAscii))));
    return true;
}

bool Spinval::eventFilter(QObject* watched, QEvent* event) {
    if (watched != textDigits_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::KeyPress:
            return handleKeyPress(static_cast<QKeyEvent*>(event));
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            // A held key can send repeated releases; skipping them gives the host one KeyUp for
            // the real release.
            if (key->isAutoRepeat()) break;
            int keyCode = virtualKeyFromQt(key->key());
            int shift = shiftStateFromQt(key->modifiers());
            invokeHandler("KeyUp", KeyUp, keyCode, shift);
            break;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) raise("Click", Click);
            break;
        case QEvent::MouseButtonDblClick:
            raise("DblClick", DblClick);
            break;
        // A menu, the field's own or the menu bar's (opened by the mouse or the keyboard), borrows the
        // focus without the user leaving the field: its text and selection stay as they were, for
        // Copy, and when the focus comes back.
        case QEvent::FocusIn:
            if (!menuBorrows(static_cast<QFocusEvent*>(event)->reason())) selectAllText();
            break;
        case QEvent::FocusOut:
            if (!menuBorrows(static_cast<QFocusEvent*>(event)->reason())) normalizeBoxText();
            break;
        default:
            break;
    }
    // False lets the box handle the event as well, after the work above: on a lost focus the text
    // is already normalized when QLineEdit sees the event.
    return false;
}

void Spinval::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the box, so each new size is passed on by hand.
    textDigits_->setGeometry(rect());
}

QSize Spinval::sizeHint() const {
    return textDigits_->sizeHint();
}

QSize Spinval::minimumSizeHint() const {
    return textDigits_->minimumSizeHint();
}

}  // namespace tgx
