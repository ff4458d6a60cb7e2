/*
 * Builds a dialog that shows eight size settings of a form-sizer control as text boxes and writes
 * them back through Qt's property system. One table, kBoxes, drives the page: its order fixes the
 * index that ties each box and label to its property, and the order of reading and writing.
 * Selecting controls fills the boxes; OK and Apply go through applyChanges, which checks the texts
 * before it sets a property. The filling_ flag keeps the page's own writes to the boxes from
 * counting as edits.
 */
#include "controls/framesizer/pageframefit.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

#include "controls/framesizer/framefit.h"

namespace tgx {

namespace {

// property has to match a Q_PROPERTY name of controlFramefit exactly, since it is the key for
// property() and setProperty(); it also gives the label its text and both widgets their object
// names.
struct BoxSpec {
    const char* property;
    const char* toolTip;
    bool rightColumn;
    int row;
};

// In the order the values are written: each minimum before its maximum, so that the minimum's
// setter still measures against the old maximum.
constexpr std::array<BoxSpec, 8> kBoxes = {{
    {"MinTrackWidth", "The Minimum Width of the normal form", true, 0},
    {"MinTrackHeight", "The Minimum Height of the normal form", true, 1},
    {"MaxTrackWidth", "The Maximum Width of the normal form", true, 2},
    {"MaxTrackHeight", "The Maximum Height of the normal form", true, 3},
    {"MaximizedLeft", "The Left position of the maximized form", false, 1},
    {"MaximizedTop", "The Top position of the maximized form", false, 0},
    {"MaximizedHeight", "The Height of the maximized form", false, 3},
    {"MaximizedWidth", "The Width of the maximized form", false, 2},
}};

// Layout of the page in twips.
constexpr int kPageWidth = 4515;
// Row 3 is the lowest: its box starts at 315 + 3 * 525 = 1890 and ends at 2175, inside this
// height. A further row would end at 2700 and need a taller page.
constexpr int kPageHeight = 2385;
constexpr int kLeftColumn = 105;
constexpr int kRightColumn = 2310;
constexpr int kFirstLabelTop = 105;
constexpr int kFirstBoxTop = 315;
constexpr int kRowStep = 525;
constexpr int kBoxWidth = 2000;
constexpr int kBoxHeight = 285;
constexpr int kLabelWidth = 1995;
constexpr int kLabelHeight = 240;

// Whole numbers, optionally signed and surrounded by blanks; an empty box is no number.
bool parseWhole(const QString& text, int& value) {
    // toInt refuses an empty text, stray characters and numbers outside the int range; value then
    // keeps what it had.
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok, 10);
    if (ok) value = parsed;
    return ok;
}

}  // namespace

pageFramefit::pageFramefit(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Framefit"));
    // The scale is taken once, from the screen the dialog is on while being built. At 15 twips per
    // pixel the page of 4515 by 2385 twips becomes 301 by 159 pixels.
    const ScreenTwips s = screenTwips(screen());
    auto px = [&](int twips) { return twipsToPixels(twips, s.twipsPerPixelX); };
    auto py = [&](int twips) { return twipsToPixels(twips, s.twipsPerPixelY); };

    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pageFramefit"));
    page->setFixedSize(px(kPageWidth), py(kPageHeight));

    for (const BoxSpec& spec : kBoxes) {
        const QString name = QString::fromLatin1(spec.property);
        const int left = spec.rightColumn ? kRightColumn : kLeftColumn;

        auto* label = new QLabel(name + QLatin1Char(':'), page);
        label->setObjectName(QStringLiteral("lbl") + name);
        label->setGeometry(px(left), py(kFirstLabelTop + spec.row * kRowStep), px(kLabelWidth),
                           py(kLabelHeight));

        auto* edit = new QLineEdit(page);
        edit->setObjectName(QStringLiteral("txt") + name);
        edit->setToolTip(QString::fromLatin1(spec.toolTip));
        edit->setGeometry(px(left), py(kFirstBoxTop + spec.row * kRowStep), px(kBoxWidth), py(kBoxHeight));
        label->setBuddy(edit);
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (!filling_) setChanged(true);
        });

        // Appending in table order keeps boxes_[i], labels_[i] and kBoxes[i] on the same property,
        // which box(), label(), fill() and applyChanges() rely on.
        boxes_.append(edit);
        labels_.append(label);
    }

    // Tab order runs down the left column, then down the right one.
    const char* const tabOrder[] = {"MaximizedTop",  "MaximizedLeft",  "MaximizedWidth", "MaximizedHeight",
                                    "MinTrackWidth", "MinTrackHeight", "MaxTrackWidth",  "MaxTrackHeight"};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(box(QString::fromLatin1(tabOrder[i - 1])), box(QString::fromLatin1(tabOrder[i])));

    lblError_ = new QLabel(this);
    lblError_->setObjectName(QStringLiteral("lblError"));
    lblError_->hide();

    buttons_ =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    buttons_->button(QDialogButtonBox::Apply)->setEnabled(false);
    // A rejected entry makes applyChanges return false, so OK leaves the dialog open with the
    // offending box selected.
    connect(buttons_, &QDialogButtonBox::accepted, this, [this] {
        if (applyChanges()) accept();
    });
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons_->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            [this] { applyChanges(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(page);
    layout->addWidget(lblError_);
    layout->addWidget(buttons_);
    // The dialog follows its layout's size hint, so it grows when the error line appears and
    // shrinks when that is hidden, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QLineEdit* pageFramefit::box(const QString& property) const {
    for (qsizetype i = 0; i < boxes_.size(); ++i)
        if (QString::fromLatin1(kBoxes[static_cast<size_t>(i)].property) == property) return boxes_[i];
    return nullptr;
}

QLabel* pageFramefit::label(const QString& property) const {
    for (qsizetype i = 0; i < labels_.size(); ++i)
        if (QString::fromLatin1(kBoxes[static_cast<size_t>(i)].property) == property) return labels_[i];
    return nullptr;
}

void pageFramefit::setSelectedControls(const QList<controlFramefit*>& controls) {
    selected_.clear();
    for (controlFramefit* control : controls) selected_.append(control);
    fill();
}

void pageFramefit::fill() {
    // first is null for an empty selection and, through the QPointer, once the first control has
    // been destroyed; the boxes are then blanked.
    controlFramefit* first = selected_.isEmpty() ? nullptr : selected_.first().data();
    filling_ = true;
    for (qsizetype i = 0; i < boxes_.size(); ++i) {
        const char* property = kBoxes[static_cast<size_t>(i)].property;
        boxes_[i]->setText(first ? QString::number(first->property(property).toInt()) : QString());
    }
    filling_ = false;
    lblError_->hide();
    setChanged(false);
}

bool pageFramefit::applyChanges() {
    controlFramefit* first = selected_.isEmpty() ? nullptr : selected_.first().data();
    // With no control to write to there is nothing that can fail, so OK may close the page.
    if (!first) return true;

    // Check every box before writing any, so a typing slip cannot leave the control half set.
    std::array<int, kBoxes.size()> values{};
    for (qsizetype i = 0; i < boxes_.size(); ++i) {
        if (!parseWhole(boxes_[i]->text(), values[static_cast<size_t>(i)])) {
            lblError_->setText(QString::fromLatin1(kBoxes[static_cast<size_t>(i)].property) +
                               QStringLiteral(": enter a whole number of twips."));
            lblError_->show();
            boxes_[i]->setFocus();
            boxes_[i]->selectAll();
            return false;
        }
    }
    for (size_t i = 0; i < kBoxes.size(); ++i) first->setProperty(kBoxes[i].property, values[i]);
    lblError_->hide();
    setChanged(false);
    return true;
}

void pageFramefit::setChanged(bool changed) {
    // The button is set before the early return, so it matches the state even when the flag does
    // not change; the signal goes out on real changes alone.
    if (buttons_) buttons_->button(QDialogButtonBox::Apply)->setEnabled(changed);
    if (changed == changed_) return;
    changed_ = changed;
    emit changedStateChanged(changed);
}

}  // namespace tgx
