/*
 * Carries out the changes to list, numeric field and slider state that the editors make without
 * widgets. Lists and sliders store the new value before they run their handler, so the handler
 * already sees the new state. Numeric fields keep only text; the number is parsed from it on
 * reading and formatted into it on writing.
 */
#include "editors/editorcontrols.h"

#include <algorithm>

#include "util/numtext.h"

namespace tgx::edit {

namespace nf = numfield;

void ListState::select(int newIndex) {
    if (newIndex < 0 || newIndex >= static_cast<int>(items.size())) newIndex = -1;
    if (newIndex == index) return;
    index = newIndex;
    if (onClick && index >= 0) onClick();
}

void ListState::choose(int newIndex) {
    if (newIndex < 0 || newIndex >= static_cast<int>(items.size())) return;
    index = newIndex;
    if (onClick) onClick();
}

void ListState::selectData(int32_t wanted) {
    const int n = static_cast<int>(items.size());
    int i = 0;
    while (i < n && items[static_cast<std::size_t>(i)].second != wanted) ++i;
    // When nothing matches in an empty list, n - 1 is -1, which clears the selection.
    select(i < n ? i : n - 1);
}

void ListState::setItems(std::vector<std::pair<std::string, int32_t>> list) {
    items = std::move(list);
    index = -1;
}

void ListCombo::insertItem(int position, const std::string& text, int32_t data) {
    const auto at = static_cast<std::size_t>(std::clamp(position, 0, count()));
    list_.items.insert(list_.items.begin() + static_cast<std::ptrdiff_t>(at), {text, data});
    // Keeps the same item selected when one goes in at or before it: with index 2, an insertion at
    // 1 makes it 3. No handler runs.
    if (list_.index >= position) ++list_.index;
}

double NumField::numVal() const {
    return nf::ParseNumber(text, settings, true);
}

void NumField::setNumVal(double value) {
    text = nf::FilterText(nf::FormatNumber(value, settings, true), settings);
}

void NumField::setTextByCode(const QString& t) {
    text = nf::NormalizeText(t, settings);
}

NumField MakeNumField(const NumFieldSpec& spec) {
    NumField f;
    nf::NumSettings& s = f.settings;
    s.NumType = spec.type;
    // Must come before the assignments below, which override the type's defaults; the Ctrl steps
    // do so only when the spec gives a nonzero one.
    nf::SetTypeDefaults(s);
    s.NumFormat = QString::fromLatin1(spec.format);
    s.NumMin = spec.min;
    s.NumMax = spec.max;
    s.MaxLength = spec.maxLength;
    s.NumIncUpDn = spec.upDown;
    s.NumIncPageUpDn = spec.pageUpDown;
    if (spec.ctrlUpDown != 0) s.NumIncCtrlUpDn = spec.ctrlUpDown;
    if (spec.ctrlPageUpDown != 0) s.NumIncCtrlPageUpDn = spec.ctrlPageUpDown;
    s.NumText = nf::LocalizeText(QString::fromLatin1(spec.initialText));
    f.text = s.NumText;
    return f;
}

void ScrollState::set(int newValue) {
    // std::clamp needs an upper bound no lower than the lower one; with max below min the value
    // becomes min.
    newValue = std::clamp(newValue, min, std::max(min, max));
    if (newValue == value) return;
    value = newValue;
    if (onChange) onChange();
}

int16_t RoundToInt16(double value, int16_t keep) {
    return RoundToInt<int16_t>(value).value_or(keep);
}

int32_t RoundToInt32(double value, int32_t keep) {
    return RoundToInt<int32_t>(value).value_or(keep);
}

}  // namespace tgx::edit
