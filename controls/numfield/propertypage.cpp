/*
 * Runs a dialog that edits a working copy of a numeric field's settings, pageSettings_, and writes
 * the result to the first selected control when OK or Apply is pressed. SelectionChanged loads the
 * control into the copy, and RefreshFields shows the copy in the line edits. From there a key
 * passes through filterKey, a text change through fieldChanged, and a field that loses the focus
 * through commit, which stores its value in the copy and redraws the fields. editSettings gives
 * these three steps the rules that fit the field in question. The page does not touch the control
 * before ApplyChanges.
 */
#include "controls/numfield/propertypage.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/numfield/aboutbox.h"
#include "controls/numfield/spinval.h"

namespace tgx {

using namespace numfield;

namespace {

// The position in this table is the type number: the constructor stores 9 as the item data of the
// tenth entry, and typeChoice writes that number to NumType. Entries must therefore stay in
// numeric order.
const char* const kTypeNames[kNumTypeCount] = {
    "0 - Decimal Byte",
    "1 - Signed Decimal Byte",
    "2 - Hex Byte",
    "3 - Decimal Integer",
    "4 - Signed Decimal Integer",
    "5 - Hex Integer",
    "6 - Decimal Long",
    "7 - Signed Decimal Long",
    "8 - Hex Long",
    "9 - Frequency (MHz)",
    "10 - User Decimal",
    "11 - Signed User Decimal",
    "12 - User Float",
    "13 - Signed User Float",
    "14 - ASCII",
    "15 - DMP Address",
    "16 - IP Address",
    "17 - MAC Address",
};

TextBoxState boxState(const QLineEdit* field) {
    const int start = field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
    return {field->text(), start, static_cast<int>(field->selectionLength())};
}

}  // namespace

PropertySpinval::PropertySpinval(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("propertySpinval"));
    setWindowTitle(QStringLiteral("NumberProperties"));

    auto* form = new QFormLayout;
    auto addRow = [this, form](const char* labelName, const QString& caption, QWidget* field,
                               const QString& tip) {
        auto* label = new QLabel(caption, this);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setBuddy(field);
        field->setToolTip(tip);
        form->addRow(label, field);
    };
    auto lineEdit = [this](const char* name, int limit) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QString::fromLatin1(name));
        // A limit of 0 leaves QLineEdit's own maximum in place; the two fields created that way
        // get their limit from MaxLength in RefreshFields.
        if (limit > 0) field->setMaxLength(limit);
        return field;
    };

    comboNumType = new QComboBox(this);
    comboNumType->setObjectName(QStringLiteral("comboNumType"));
    for (int type = 0; type < kNumTypeCount; ++type)
        comboNumType->addItem(QString::fromLatin1(kTypeNames[type]), type);
    // Adding the first item to an empty combo box selects it, so the selection is cleared here
    // until SelectionChanged finds the control's type.
    comboNumType->setCurrentIndex(-1);
    txtNumFormat = lineEdit("txtNumFormat", 0);
    txtNumMin = lineEdit("txtNumMin", 32);
    txtNumMax = lineEdit("txtNumMax", 32);
    txtMaxLength = lineEdit("txtMaxLength", 4);
    txtText = lineEdit("txtText", 0);
    txtNumIncUpDn = lineEdit("txtNumIncUpDn", 32);
    txtNumIncPageUpDn = lineEdit("txtNumIncPageUpDn", 32);
    txtNumIncCtrlUpDn = lineEdit("txtNumIncCtrlUpDn", 32);
    txtNumIncCtrlPageUpDn = lineEdit("txtNumIncCtrlPageUpDn", 32);

    addRow("lblNumType", tr("NumT&ype:"), comboNumType, tr("Returns/Sets the Type of Number to be Edited."));
    addRow("lblNumFormat", tr("Num&Format:"), txtNumFormat, tr("Returns/Sets the Format for the Number."));
    addRow("lblNumMin", tr("NumMi&n:"), txtNumMin, tr("Returns/Sets the Minimum Value for the Number."));
    addRow("lblNumMax", tr("NumMa&x:"), txtNumMax, tr("Returns/Sets the Maximum Value for the Number."));
    addRow("lblMaxLength", tr("Max&Length:"), txtMaxLength,
           tr("Sets the Maximum Number of Characters Allowed in the Number."));
    addRow("lblText", tr("&Text:"), txtText, tr("Returns/Sets the Default Text for the Number."));
    addRow("lblNumIncUpDn", tr("NumInc&UpDn:"), txtNumIncUpDn,
           tr("Sets the Inc/Dec Value for when the Up/Dn Key is Pressed (0 = Disabled)."));
    addRow("lblNumIncPageUpDn", tr("NumIncPageU&pDn:"), txtNumIncPageUpDn,
           tr("Sets the Inc/Dec Value for when the Page Up/Dn Key is Pressed (0 = Disabled)."));
    addRow(
        "lblNumIncCtrlUpDn", tr("NumIncCtrlUp&Dn:"), txtNumIncCtrlUpDn,
        tr("Sets the Inc/Dec Value for when the Control Up/Dn Key Combination is Pressed (0 = Disabled)."));
    addRow("lblNumIncCtrlPageUpDn", tr("NumInc&CtrlPageUpDn:"), txtNumIncCtrlPageUpDn,
           tr("Sets the Inc/Dec Value for when the Control Page Up/Dn Key Combination is Pressed (0 = "
              "Disabled)."));

    buttonAbout = new QPushButton(tr("A&bout"), this);
    buttonAbout->setObjectName(QStringLiteral("buttonAbout"));
    buttonAbout->setToolTip(tr("Show the About Box for the Control."));
    // Push buttons in a QDialog are auto-default unless told otherwise; switching that off keeps
    // About from becoming the button that Enter presses.
    buttonAbout->setAutoDefault(false);
    connect(buttonAbout, &QPushButton::clicked, this, [this] { showAboutBox(this); });

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    buttonOk = buttons->button(QDialogButtonBox::Ok);
    buttonCancel = buttons->button(QDialogButtonBox::Cancel);
    buttonApply = buttons->button(QDialogButtonBox::Apply);
    buttonApply->setEnabled(false);
    connect(buttonOk, &QPushButton::clicked, this, [this] {
        ApplyChanges();
        setChanged(false);
        accept();
    });
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(buttonApply, &QPushButton::clicked, this, [this] {
        ApplyChanges();
        setChanged(false);
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttonAbout, 0, Qt::AlignLeft);
    layout->addWidget(buttons);

    // activated fires for a choice made by the user and not for setCurrentIndex, so
    // SelectionChanged can set the list and call typeChoice itself without the defaults being
    // loaded twice.
    connect(comboNumType, &QComboBox::activated, this, [this](int index) { typeChoice(index); });
    for (QLineEdit* field : textFields()) {
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, [this, field] { fieldChanged(field); });
    }
}

PropertySpinval::~PropertySpinval() {
    // The line edits are children and are deleted by QWidget's destructor, after this class's
    // members are gone. A late focus or text event must not reach commit or fieldChanged by then,
    // so the filter and the connections come off first.
    for (QLineEdit* field : textFields()) {
        field->removeEventFilter(this);
        field->disconnect(this);
    }
}

// These are the fields that get the event filter and the textChanged connection. A new line edit
// has to be listed here and given a branch in commit, or what is typed in it does not reach
// pageSettings_.
QList<QLineEdit*> PropertySpinval::textFields() const {
    return {txtNumFormat,  txtNumMin,         txtNumMax,         txtMaxLength,         txtText,
            txtNumIncUpDn, txtNumIncPageUpDn, txtNumIncCtrlUpDn, txtNumIncCtrlPageUpDn};
}

bool PropertySpinval::isStepField(const QLineEdit* field) const {
    return field == txtNumIncUpDn || field == txtNumIncPageUpDn || field == txtNumIncCtrlUpDn ||
           field == txtNumIncCtrlPageUpDn;
}

void PropertySpinval::setChanged(bool changed) {
    changed_ = changed;
    buttonApply->setEnabled(changed);
}

void PropertySpinval::setSelectedControls(const QList<Spinval*>& controls) {
    selected_.clear();
    for (Spinval* control : controls) selected_.append(control);
    SelectionChanged();
}

QList<Spinval*> PropertySpinval::SelectedControls() const {
    QList<Spinval*> controls;
    for (const auto& control : selected_)
        if (control) controls.append(control);
    return controls;
}

// The settings a field filters and converts under: the page's, with the type and picture that the
// value in that field is written in.
NumSettings PropertySpinval::editSettings(const QLineEdit* field, Use use) const {
    NumSettings copy = pageSettings_;
    if (field == txtNumFormat) {
        copy.NumType = FormatFieldType(pageSettings_);
        if (use == Use::Commit) copy.NumFormat = field->text();
        if (copy.NumType == ASCII) {
            copy.NumFormat.clear();
        } else {
            // The limits belong to the number, not to its picture, so they are not carried into
            // the format's own settings.
            copy.NumMin = 0;
            copy.NumMax = 0;
        }
    } else if (field == txtNumMin || field == txtNumMax) {
        copy.NumType = LimitFieldType(pageSettings_);
        copy.NumFormat = LimitFieldFormat(pageSettings_);
        if (use == Use::Commit) {
            // The type and format set just above are needed to read the text. The typed value then
            // replaces the stored limit on its side: with NumMin at 10 and 5 typed, the copy holds
            // NumMin 5, so commit does not normalize the new minimum against the old one.
            const double typed = ParseNumber(field->text(), copy, false);
            (field == txtNumMin ? copy.NumMin : copy.NumMax) = typed;
        }
    } else if (field == txtMaxLength) {
        copy.NumType = LengthFieldType(pageSettings_);
        if (use == Use::Commit) copy.NumFormat = LengthFieldFormat(copy);
    } else if (isStepField(field)) {
        copy.NumType = StepFieldType(pageSettings_);
        copy.NumFormat = StepFieldFormat(pageSettings_);
        if (use == Use::Commit) copy.NumMin = 0;
    }
    return copy;
}

void PropertySpinval::RefreshFields() {
    // The length limit is set before the text, because QLineEdit cuts text to the limit in force
    // when it arrives. A MaxLength of 0 or less becomes 32767, QLineEdit's default.
    txtNumFormat->setMaxLength(pageSettings_.MaxLength > 0 ? pageSettings_.MaxLength : 32767);
    txtNumFormat->setText(FormatFieldText(pageSettings_));

    NumSettings limit = pageSettings_;
    limit.NumType = LimitFieldType(pageSettings_);
    limit.NumFormat = LimitFieldFormat(pageSettings_);
    txtNumMin->setText(FormatNumber(pageSettings_.NumMin, limit, false));
    txtNumMax->setText(FormatNumber(pageSettings_.NumMax, limit, false));

    txtMaxLength->setText(QString::number(pageSettings_.MaxLength));

    txtText->setMaxLength(pageSettings_.MaxLength > 0 ? pageSettings_.MaxLength : 32767);
    // ASCII text is shown as stored. For the other types the text is parsed and formatted again,
    // so it follows a type or format that changed since it was entered.
    txtText->setText(
        pageSettings_.NumType == ASCII
            ? pageSettings_.NumText
            : FormatNumber(ParseNumber(pageSettings_.NumText, pageSettings_, false), pageSettings_, false));

    NumSettings step = pageSettings_;
    step.NumType = StepFieldType(pageSettings_);
    step.NumFormat = StepFieldFormat(pageSettings_);
    txtNumIncUpDn->setText(FormatNumber(pageSettings_.NumIncUpDn, step, false));
    txtNumIncPageUpDn->setText(FormatNumber(pageSettings_.NumIncPageUpDn, step, false));
    txtNumIncCtrlUpDn->setText(FormatNumber(pageSettings_.NumIncCtrlUpDn, step, false));
    txtNumIncCtrlPageUpDn->setText(FormatNumber(pageSettings_.NumIncCtrlPageUpDn, step, false));

    const bool limits = LimitsSettable(pageSettings_);
    for (QLineEdit* field : {txtNumMin, txtNumMax, txtMaxLength}) field->setEnabled(limits);
    const bool steps = StepsSettable(pageSettings_);
    for (QLineEdit* field : {txtNumIncUpDn, txtNumIncPageUpDn, txtNumIncCtrlUpDn, txtNumIncCtrlPageUpDn})
        field->setEnabled(steps);
}

void PropertySpinval::typeChoice(int index) {
    if (index < 0) return;
    setChanged(true);
    pageSettings_.NumType = static_cast<int16_t>(comboNumType->itemData(index).toInt());
    SetTypeDefaults(pageSettings_);
    RefreshFields();
}

void PropertySpinval::SelectionChanged() {
    Spinval* control = selected_.isEmpty() ? nullptr : selected_.first().data();
    if (!control) return;
    const int index = comboNumType->findData(static_cast<int>(control->NumType()));
    // The type goes first because typeChoice loads that type's defaults into pageSettings_; the
    // assignments below then put the control's own values over them. In the reverse order the
    // defaults would win.
    if (index >= 0) {
        comboNumType->setCurrentIndex(index);
        typeChoice(index);
    }
    pageSettings_.NumFormat = control->NumFormat();
    pageSettings_.NumMin = control->NumMin();
    pageSettings_.NumMax = control->NumMax();
    pageSettings_.MaxLength = control->MaxLength();
    pageSettings_.NumText = control->Text();
    pageSettings_.NumIncUpDn = control->NumIncUpDn();
    pageSettings_.NumIncPageUpDn = control->NumIncPageUpDn();
    pageSettings_.NumIncCtrlUpDn = control->NumIncCtrlUpDn();
    pageSettings_.NumIncCtrlPageUpDn = control->NumIncCtrlPageUpDn();
    RefreshFields();
}

void PropertySpinval::ApplyChanges() {
    Spinval* control = selected_.isEmpty() ? nullptr : selected_.first().data();
    if (!control) return;
    // Spinval::setNumType resets the format, limits, length and steps to the type's defaults, so
    // it must precede the setters below. They take their values from the fields rather than from
    // pageSettings_, so text that was not yet committed is applied too.
    control->setNumType(pageSettings_.NumType);
    control->setNumFormat(txtNumFormat->text());
    NumSettings limit = pageSettings_;
    limit.NumType = LimitFieldType(pageSettings_);
    limit.NumFormat = LimitFieldFormat(pageSettings_);
    control->setNumMin(ParseNumber(txtNumMin->text(), limit, false));
    control->setNumMax(ParseNumber(txtNumMax->text(), limit, false));
    bool ok = false;
    const int length = txtMaxLength->text().toInt(&ok);
    if (ok) control->setMaxLength(length);
    // The text follows format, limits and length, because setText normalizes it under the settings
    // the control has at that moment.
    control->setText(txtText->text());
    NumSettings step = pageSettings_;
    step.NumType = StepFieldType(pageSettings_);
    step.NumFormat = StepFieldFormat(pageSettings_);
    control->setNumIncUpDn(ParseNumber(txtNumIncUpDn->text(), step, false));
    control->setNumIncPageUpDn(ParseNumber(txtNumIncPageUpDn->text(), step, false));
    control->setNumIncCtrlUpDn(ParseNumber(txtNumIncCtrlUpDn->text(), step, false));
    control->setNumIncCtrlPageUpDn(ParseNumber(txtNumIncCtrlPageUpDn->text(), step, false));
}

void PropertySpinval::fieldChanged(QLineEdit* field) {
    const QString text = field->text();
    const QString filtered = FilterText(text, editSettings(field, Use::Typing));
    // setText calls this method again with the filtered text; the nesting ends once FilterText
    // returns its input unchanged.
    if (filtered != text) field->setText(filtered);
    setChanged(true);
}

void PropertySpinval::commit(QLineEdit* field) {
    const NumSettings copy = editSettings(field, Use::Commit);
    const QString t = NormalizeText(field->text(), copy);
    if (field == txtNumFormat) {
        pageSettings_.NumFormat = t;
    } else if (field == txtNumMin) {
        pageSettings_.NumMin = ParseNumber(t, copy, false);
    } else if (field == txtNumMax) {
        pageSettings_.NumMax = ParseNumber(t, copy, false);
    } else if (field == txtMaxLength) {
        bool ok = false;
        const int length = t.toInt(&ok);
        // The range check keeps the cast to 16 bits from wrapping. When the text is rejected, the
        // stored length stays and RefreshFields shows it again.
        if (ok && length <= INT16_MAX) pageSettings_.MaxLength = static_cast<int16_t>(length);
    } else if (field == txtText) {
        // The text is written to the box and read back, so what is stored has passed
        // fieldChanged's filter and the box's length limit.
        field->setText(t);
        pageSettings_.NumText = field->text();
    } else if (field == txtNumIncUpDn) {
        pageSettings_.NumIncUpDn = ParseNumber(t, copy, false);
    } else if (field == txtNumIncPageUpDn) {
        pageSettings_.NumIncPageUpDn = ParseNumber(t, copy, false);
    } else if (field == txtNumIncCtrlUpDn) {
        pageSettings_.NumIncCtrlUpDn = ParseNumber(t, copy, false);
    } else if (field == txtNumIncCtrlPageUpDn) {
        pageSettings_.NumIncCtrlPageUpDn = ParseNumber(t, copy, false);
    }
    field->setText(t);
    // One setting can change how others look, as the format does for the text, so the whole page
    // is drawn again.
    RefreshFields();
}

bool PropertySpinval::filterKey(QLineEdit* field, QKeyEvent* event) {
    const QString typed = event->text();
    // Keys without text, such as the arrows, and Delete and Alt combinations are left to the line
    // edit or the dialog.
    if (typed.isEmpty() || typed[0].unicode() == 127 || (event->modifiers() & Qt::AltModifier)) return false;
    const int original = typed[0].unicode();
    const int code = FilterKey(boxState(field), original, editSettings(field, Use::Typing));
    // A return of true swallows the key. Escape passes even when the filter drops it, so that the
    // dialog can still close.
    if (code == 0) return original != 27;
    if (code == original && code < 32) return false;
    if (code < 32) return true;
    // Printable characters are inserted here and not by the line edit, since FilterKey may have
    // replaced the typed one; insert also replaces the selection.
    if (!field->isReadOnly()) field->insert(QString(QChar(static_cast<char16_t>(code))));
    return true;
}

bool PropertySpinval::eventFilter(QObject* watched, QEvent* event) {
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field || !textFields().contains(field)) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::KeyPress:
            return filterKey(field, static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn:
            field->selectAll();
            break;
        case QEvent::FocusOut:
            // A popup menu takes the focus only for a while, so the value is not committed then.
            // Returning false below lets the line edit handle the focus change as well.
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) commit(field);
            break;
        default:
            break;
    }
    return false;
}

}  // namespace tgx
