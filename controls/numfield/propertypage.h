// The design-time property page of the numeric field: edits the ten number settings of the first
// selected field, filtering each of its own fields with the number engine, and applies them to it.
#pragma once

#include "controls/numfield/spinvalapi.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include "controls/numfield/numengine.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tgx {

class Spinval;

class TGX_SPINVAL_API PropertySpinval : public QDialog {
    Q_OBJECT

  public:
    explicit PropertySpinval(QWidget* parent = nullptr);
    ~PropertySpinval() override;

    // ---- The design environment's side of the page ----
    void setSelectedControls(const QList<Spinval*>& controls);  // then runs SelectionChanged
    QList<Spinval*> SelectedControls() const;
    void SelectionChanged();
    void ApplyChanges();
    bool Changed() const { return changed_; }
    void setChanged(bool changed);

    const numfield::NumSettings& pageSettings() const { return pageSettings_; }

    QComboBox* comboNumType = nullptr;
    QLineEdit* txtNumFormat = nullptr;
    QLineEdit* txtNumMin = nullptr;
    QLineEdit* txtNumMax = nullptr;
    QLineEdit* txtMaxLength = nullptr;
    QLineEdit* txtText = nullptr;
    QLineEdit* txtNumIncUpDn = nullptr;
    QLineEdit* txtNumIncPageUpDn = nullptr;
    QLineEdit* txtNumIncCtrlUpDn = nullptr;
    QLineEdit* txtNumIncCtrlPageUpDn = nullptr;
    QPushButton* buttonAbout = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonCancel = nullptr;
    QPushButton* buttonApply = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class Use { Typing, Commit };
    numfield::NumSettings editSettings(const QLineEdit* field, Use use) const;
    bool isStepField(const QLineEdit* field) const;
    QList<QLineEdit*> textFields() const;
    void RefreshFields();
    void typeChoice(int index);
    void fieldChanged(QLineEdit* field);
    void commit(QLineEdit* field);
    bool filterKey(QLineEdit* field, QKeyEvent* event);

    numfield::NumSettings pageSettings_;
    bool changed_ = false;
    QList<QPointer<Spinval>> selected_;
};

}  // namespace tgx
