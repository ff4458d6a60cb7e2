// The property page of the form-sizer control: eight boxes over its size limits, in twips.
#pragma once

#include "controls/framesizer/framefitapi.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace tgx {

class controlFramefit;

class TGX_FRAMEFIT_API pageFramefit : public QDialog {
    Q_OBJECT

  public:
    explicit pageFramefit(QWidget* parent = nullptr);

    // The controls the page edits; the boxes show the first one's values.
    void setSelectedControls(const QList<controlFramefit*>& controls);

    // Writes the boxes into the first selected control, each through its setter, minimum before
    // maximum. Every box is checked first: when one does not hold a whole number nothing is
    // written, that box gets the focus and false is returned.
    bool applyChanges();

    // True once the user has edited a box since the page was filled or applied.
    bool isChanged() const { return changed_; }

    // The box and label of a property, by the property's name; null for an unknown name.
    QLineEdit* box(const QString& property) const;
    QLabel* label(const QString& property) const;
    QLabel* errorLabel() const { return lblError_; }

  signals:
    void changedStateChanged(bool changed);

  private:
    void fill();
    void setChanged(bool changed);

    QList<QPointer<controlFramefit>> selected_;
    QList<QLineEdit*> boxes_;  // in the order the page writes them
    QList<QLabel*> labels_;
    QLabel* lblError_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    bool changed_ = false;
    bool filling_ = false;
};

}  // namespace tgx
