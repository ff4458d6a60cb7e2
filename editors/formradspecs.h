// The radio-spec table editor ("Setup Default Radio Frequencies and CNs"): a modal window that the
// About window opens on its key chord. It edits a private copy of workingRadioSpecs one deck type
// and range at a time; OK writes "radspecs.cfg" and then replaces the table in use.
#pragma once

#include <QDialog>
#include <array>

#include "editors/radspecs_logic.h"

class QComboBox;
class QPushButton;

namespace tgx {

class Spinval;

class formRadSpecs : public QDialog {
  public:
    // Shown application-modal without an owner, centred over `over` when given, and returned at
    // once; it deletes itself when it closes.
    static formRadSpecs* Open(QWidget* over);

    bool loaded = false;
    // Keeps no settings.
    void RestoreFormParameters(const std::string&, const std::string&) {}
    void SaveFormParameters(const std::string&, const std::string&) {}

    std::array<std::array<Spinval*, kTunePointCount>, kRsColumnCount> fields{};
    QComboBox* comboRadioType = nullptr;
    QComboBox* comboRadioRange = nullptr;
    QPushButton* buttonReset = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonCancel = nullptr;

    RadSpecsEditor& editor() { return editor_; }
    Spinval* field(RsColumn column, int point) const {
        return fields[static_cast<std::size_t>(column)][static_cast<std::size_t>(point)];
    }

    void buttonOkClick();
    void buttonCancelClick();
    void buttonResetClick();

  protected:
    void reject() override;  // Escape: the Cancel button
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

  private:
    formRadSpecs();
    void Form_Load();
    void render();

    RadSpecsEditor editor_;
    bool rendering_ = false;
};

}  // namespace tgx
