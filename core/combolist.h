// The few operations the selector-filling routines need from a drop-down list, so that they are
// tested without widgets; QComboBoxList adapts a real combo box. Item texts are Latin-1 bytes.
#pragma once

#include <QComboBox>
#include <QString>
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

// Setting the index raises the combo box's ordinary selection signal, as a choice by the user does.
class QComboBoxList final : public ComboList {
  public:
    explicit QComboBoxList(QComboBox& box) : box_(box) {}
    int currentIndex() const override { return box_.currentIndex(); }
    void setCurrentIndex(int index) override { box_.setCurrentIndex(index); }
    int count() const override { return box_.count(); }
    int32_t itemData(int index) const override { return box_.itemData(index).toInt(); }
    void clear() override { box_.clear(); }
    void insertItem(int position, const std::string& text, int32_t data) override {
        box_.insertItem(position, QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())),
                        data);
    }

  private:
    QComboBox& box_;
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
