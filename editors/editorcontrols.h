// The plain state of the production editors' controls: drop-down lists, numeric fields and
// sliders as the window's widgets hold them. The editors' filing rules run on this state, so they
// are tested without widgets; each window mirrors it onto its widgets and feeds the user's actions
// back. As on the widgets, selecting an item or setting a slider from code runs that control's
// handler whenever the selection or value changes.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "controls/numfield/numengine.h"
#include "core/combolist.h"

namespace tgx::edit {

struct ListState {
    std::vector<std::pair<std::string, int32_t>> items;  // text (Latin-1), item data
    int index = -1;                                      // -1: nothing selected
    std::function<void()> onClick;

    bool hasSelection() const { return index >= 0 && index < static_cast<int>(items.size()); }
    // The item data of the selection; `none` when nothing is selected.
    int32_t data(int32_t none = -1) const { return hasSelection() ? items[index].second : none; }
    // Selects from code: the handler runs when the selection changes. An index outside the list
    // clears the selection.
    void select(int newIndex);
    // The user's choice: the handler runs even when the same item is chosen again.
    void choose(int newIndex);
    // Selects the first item whose data is `wanted`, else the last item.
    void selectData(int32_t wanted);
    void setItems(std::vector<std::pair<std::string, int32_t>> list);  // no selection, no handler
};

// The list as the deck's selector routines fill it (FillRadioTypeCombo, FillRangeCombo).
class ListCombo final : public ComboList {
  public:
    explicit ListCombo(ListState& list) : list_(list) {}
    int currentIndex() const override { return list_.index; }
    void setCurrentIndex(int index) override { list_.select(index); }
    int count() const override { return static_cast<int>(list_.items.size()); }
    int32_t itemData(int index) const override {
        return list_.items.at(static_cast<std::size_t>(index)).second;
    }
    void clear() override {
        list_.items.clear();
        list_.index = -1;
    }
    void insertItem(int position, const std::string& text, int32_t data) override;

  private:
    ListState& list_;
};

// A numeric field: its settings and the text it shows.
struct NumField {
    numfield::NumSettings settings;
    QString text;
    bool enabled = true;

    double numVal() const;
    void setNumVal(double value);          // as the field's NumVal
    void setTextByCode(const QString& t);  // as the field's Text: taken under its type and limits
};

struct NumFieldSpec {
    int16_t type = numfield::DecimalByte;
    const char* format = "0";
    double min = 0, max = 255;
    int16_t maxLength = 3;
    double upDown = 1, pageUpDown = 10;
    double ctrlUpDown = 0, ctrlPageUpDown = 0;  // 0: the type's own
    const char* initialText = "0";
};
NumField MakeNumField(const NumFieldSpec& spec);

// The common fields of the production editors.
inline constexpr NumFieldSpec kByteField{};
inline constexpr NumFieldSpec kSignedByteField{numfield::SignedDecimalByte, "0", -128, 127, 4};

// A horizontal slider with its steps.
struct ScrollState {
    int min = 0, max = 0, smallStep = 1, largeStep = 1;
    int value = 0;
    std::function<void()> onChange;

    // From code or by the user: held to the range; the handler runs when the value changes.
    void set(int newValue);
};

// Whole-number fields of the records: the field's value to the nearest (halves to even); `keep`
// when it does not fit.
int16_t RoundToInt16(double value, int16_t keep);
int32_t RoundToInt32(double value, int32_t keep);

}  // namespace tgx::edit
