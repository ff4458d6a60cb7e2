// The few operations the selector-filling routines need from a drop-down list, so that they are
// tested without widgets; the windows adapt a real combo box (windowbase/comboboxes.h). Item texts are
// Latin-1 bytes.
#pragma once

#include <cstdint>
#include <string>

namespace tgx {

class ComboList {
  public:
    virtual ~ComboList() = default;
    virtual int currentIndex() const = 0;  // -1: no selection
    virtual void setCurrentIndex(int index) = 0;
    virtual int count() const = 0;
    virtual int32_t itemData(int index) const = 0;
    virtual void clear() = 0;
    virtual void insertItem(int position, const std::string& text, int32_t data) = 0;
};

// Selects the first item whose data is at least `wanted`, else the last item; nothing when empty.
inline void SelectAtLeast(ComboList& list, int32_t wanted) {
    const int n = list.count();
    if (n == 0) return;
    int i = 0;
    while (i < n - 1 && list.itemData(i) < wanted) ++i;
    list.setCurrentIndex(i);
}

}  // namespace tgx
