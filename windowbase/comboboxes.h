// The windows' adapters from a real combo box to the lists the model's selector routines fill
// (ComboList for the deck-type and range selectors, IdComboList for the short-ID boxes). Item texts
// are Latin-1 bytes.
#pragma once

#include <QComboBox>
#include <QString>
#include <cstdint>
#include <string>

#include "core/combolist.h"
#include "core/shortid.h"
#include "platform/latin1.h"

namespace tgx {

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
        box_.insertItem(position, Latin1Text(text),
                        data);
    }

  private:
    QComboBox& box_;
};

class QIdComboList final : public IdComboList {
  public:
    explicit QIdComboList(QComboBox& box) : box_(box) {}
    int count() const override { return box_.count(); }
    std::string itemText(int index) const override { return box_.itemText(index).toLatin1().toStdString(); }
    int currentIndex() const override { return box_.currentIndex(); }
    void setCurrentIndex(int index) override { box_.setCurrentIndex(index); }
    void addItem(const std::string& text, int32_t data) override {
        box_.addItem(Latin1Text(text), data);
    }
    void removeItem(int index) override { box_.removeItem(index); }

  private:
    QComboBox& box_;
};

// Selects the first entry whose item data is `data`, else the entry at `otherwise` (-1: the last).
inline void SelectItemData(QComboBox* box, int32_t data, int otherwise = -1) {
    int index = box->findData(data);
    if (index < 0) index = otherwise < 0 ? box->count() - 1 : otherwise;
    box->setCurrentIndex(index);
}

// The item data of the selected entry; `otherwise` when none is selected.
inline int32_t SelectedItemData(const QComboBox* box, int32_t otherwise = -1) {
    return box->currentIndex() < 0 ? otherwise : box->itemData(box->currentIndex()).toInt();
}

}  // namespace tgx
