// The production test record editor window ("Edit Production Parameters"): three tabs over a
// private copy of testParms, committed whole by OK and whenever another window is about to use the
// record (SaveChanges); UpdateChanges shows a record another window put there.
#pragma once

#include <QWidget>
#include <array>

#include "editors/editorwindow.h"
#include "editors/prodfreqs_logic.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabWidget;

namespace tgx {

class Spinval;
class formProdFreqs;

class ProdFreqsView : public QWidget {
  public:
    explicit ProdFreqsView(formProdFreqs& owner);

    QTabWidget* tabProductionFreqs = nullptr;
    std::array<Spinval*, kPfFieldCount> fields{};
    std::array<QComboBox*, static_cast<int>(PfList::Count)> lists{};
    std::array<QScrollBar*, static_cast<int>(PfSlider::Count)> sliders{};
    std::array<QGroupBox*, static_cast<int>(PfFrame::Count)> frames{};
    std::array<QLabel*, kTuneColumnCount> labelDefaultTune{};
    QRadioButton* optionSa7025Synth = nullptr;
    QRadioButton* optionSa7026Synth = nullptr;
    QLabel* labelPwrValue = nullptr;
    QLabel* labelRssiThresholdDbmValue = nullptr;
    QLabel* labelRssiCalDbmValue = nullptr;
    QLabel* labelRssiTempCompDbmValue = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonCancel = nullptr;

    Spinval* field(PfField id) const { return fields[static_cast<std::size_t>(id)]; }
    QComboBox* list(PfList id) const { return lists[static_cast<std::size_t>(id)]; }
    QScrollBar* slider(PfSlider id) const { return sliders[static_cast<std::size_t>(id)]; }

  private:
    QWidget* buildFrequenciesTab();
    QWidget* buildAdvancedTab();
    QWidget* buildRssiTab();
    Spinval* makeField(PfField id);
    QComboBox* makeList(PfList id);
    QScrollBar* makeSlider(PfSlider id);
    QGroupBox* makeFrame(PfFrame id, const char* caption);

    formProdFreqs& owner_;
};

class formProdFreqs : public EditorWindow {
  public:
    static constexpr const char* kCaption = "Edit Production Parameters";
    explicit formProdFreqs(ShellHost* shell) : EditorWindow(shell) {}

    std::string caption() const override { return kCaption; }
    void UpdateChanges() override;
    bool SaveChanges() override;

    ProdFreqsEditor& editor() { return editor_; }
    ProdFreqsView* view() const { return dynamic_cast<ProdFreqsView*>(viewWidget()); }
    bool rendering() const { return rendering_; }

    // The view's entry points for the user's actions; each ends by showing the new state.
    void listChosen(PfList id, int index);
    void sliderMoved(PfSlider id, int value);
    void tabChanged(int tab);
    void synthChosen(bool sa7026);
    void fieldChanged(PfField id, const QString& text);
    void buttonOkClick();
    void buttonCancelClick();

    void render();

  protected:
    QWidget* createView() override;
    void Form_Load() override;

  private:
    ProdFreqsEditor editor_;
    bool rendering_ = false;
};

}  // namespace tgx
