/*
 * Builds Qt widgets from the editors' control state and later brings them level with it. Each Show
 * function copies one way, from state to widget; the user's changes return through handlers that
 * the views attach. Lists and sliders are updated with their signals blocked.
 */
#include "editors/editorwidgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "controls/numfield/spinval.h"
#include "editors/editorcontrols.h"

namespace tgx {

Spinval* MakeSpinval(const edit::NumField& state) {
    auto* f = new Spinval;
    const numfield::NumSettings& s = state.settings;
    f->setNumType(s.NumType);
    f->setNumFormat(s.NumFormat);
    f->setNumMin(s.NumMin);
    f->setNumMax(s.NumMax);
    f->setMaxLength(s.MaxLength);
    f->setNumIncUpDn(s.NumIncUpDn);
    f->setNumIncPageUpDn(s.NumIncPageUpDn);
    f->setNumIncCtrlUpDn(s.NumIncCtrlUpDn);
    f->setNumIncCtrlPageUpDn(s.NumIncCtrlPageUpDn);
    // The text is put in last, once type, format and limits are set.
    f->textDigits()->setText(state.text);
    return f;
}

QLabel* BuddyCaption(const char* text, QWidget* buddy) {
    auto* l = new QLabel(QString::fromLatin1(text));
    if (buddy) l->setBuddy(buddy);
    return l;
}

void ShowField(Spinval* field, const edit::NumField& state) {
    // Equal text is left alone, since setting it again would move the cursor of a user who is
    // typing.
    if (field->Text() != state.text) field->textDigits()->setText(state.text);
    field->setEnabled(state.enabled);
}

void ShowList(QComboBox* box, const edit::ListState& state) {
    QSignalBlocker block(box);
    bool same = box->count() == static_cast<int>(state.items.size());
    // Compares texts and data first, so an unchanged list is not rebuilt.
    for (int k = 0; same && k < box->count(); ++k) {
        const auto& [text, data] = state.items[static_cast<std::size_t>(k)];
        same = box->itemText(k) == QString::fromLatin1(text.c_str()) && box->itemData(k).toInt() == data;
    }
    if (!same) {
        box->clear();
        for (const auto& [text, data] : state.items) box->addItem(QString::fromLatin1(text.c_str()), data);
    }
    // Needed after a rebuild too, because adding to an empty box selects its first item; -1 shows
    // no selection.
    box->setCurrentIndex(state.index);
}

void ShowSlider(QScrollBar* bar, const edit::ScrollState& state) {
    QSignalBlocker block(bar);
    bar->setRange(state.min, state.max);
    bar->setSingleStep(state.smallStep);
    bar->setPageStep(std::max(state.largeStep, 1));
    // A slider the user is holding is not moved under the mouse.
    if (!bar->isSliderDown()) bar->setValue(state.value);
}

}  // namespace tgx
