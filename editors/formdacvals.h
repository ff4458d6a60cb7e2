// The default DAC values editor window ("Edit DAC Values"): the production test and tuning windows
// open it; OK commits its working copy into dacDefaults and tells those windows.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>

#include "editors/dacvals_logic.h"
#include "editors/editorwindow.h"

class QPushButton;

namespace tgx {

class Spinval;
class formDacVals;

class DacValsView : public QWidget {
  public:
    explicit DacValsView(formDacVals& owner);

    std::array<Spinval*, kDacFieldCount> fields{};
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonCancel = nullptr;
    QPushButton* buttonDefault = nullptr;
};

class formDacVals : public EditorWindow {
  public:
    static constexpr const char* kCaption = "Edit DAC Values";
    explicit formDacVals(ShellHost* shell) : EditorWindow(shell) {}

    std::string caption() const override { return kCaption; }
    void UpdateChanges() override;
    bool SaveChanges() override;

    DacValsEditor& editor() { return editor_; }
    DacValsView* view() const { return dynamic_cast<DacValsView*>(viewWidget()); }

    void buttonOkClick();
    void buttonCancelClick();
    void buttonDefaultClick();
    void fieldChanged(int field, const QString& text);
    void Form_Activate() override;

  protected:
    QWidget* createView() override;
    void Form_Load() override;

  private:
    // The tuning or production test window, when it is there and takes DAC values.
    DacValuesPeer* peer(WindowId id) const;
    bool wideBandDacs() const;
    void render();

    DacValsEditor editor_;
    bool rendering_ = false;
};

}  // namespace tgx
