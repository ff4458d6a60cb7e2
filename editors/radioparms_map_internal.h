// What the parameter editor's handlers (radioparms_map.cpp) and its record transfer
// (radioparms_record.cpp) share.
#pragma once

#include <algorithm>

#include "editors/radioparms_map.h"

namespace tgx {

// The editor's lists seen through the interface the shared list fillers take; a selection made
// through it runs the list's handling like any other.
class EditorComboList final : public ComboList {
  public:
    EditorComboList(RadioParmsEditor& editor, Cb id) : editor_(editor), id_(id) {}
    int currentIndex() const override { return editor_.combo(id_).index; }
    void setCurrentIndex(int index) override { editor_.selectCombo(id_, index); }
    int count() const override { return static_cast<int>(editor_.combo(id_).items.size()); }
    int32_t itemData(int index) const override { return editor_.combo(id_).items.at(index).second; }
    void clear() override {
        editor_.combo(id_).items.clear();
        editor_.combo(id_).index = -1;
    }
    void insertItem(int position, const std::string& text, int32_t data) override {
        auto& items = editor_.combo(id_).items;
        position = std::clamp(position, 0, static_cast<int>(items.size()));
        items.insert(items.begin() + position, {QString::fromLatin1(text.c_str()), data});
    }

  private:
    RadioParmsEditor& editor_;
    Cb id_;
};

}  // namespace tgx
