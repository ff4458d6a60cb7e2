// The modem/radio parameter editor window: four tabs over a private copy of the document record,
// committed whole when its frequencies pass. The logic lives in radioparms_map.h; this window only
// mirrors it onto widgets and passes the user's actions back.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <string>

#include "editors/editorwindow.h"
#include "editors/radioparms_map.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabWidget;

namespace tgx {

class Spinval;
class formRadioParms;

// The widget of the window; exists only while the window is loaded.
class RadioParmsView : public QWidget {
  public:
    explicit RadioParmsView(formRadioParms& owner);
    ~RadioParmsView() override;

    QTabWidget* tabModemRadioParms = nullptr;
    std::array<QComboBox*, static_cast<int>(Cb::Count)> combos{};
    std::array<QScrollBar*, static_cast<int>(Sl::Count)> sliders{};
    std::array<QLabel*, static_cast<int>(Sl::Count)> sliderLabels{};
    std::array<QRadioButton*, static_cast<int>(Op::Count)> options{};
    std::array<QCheckBox*, static_cast<int>(Ck::Count)> checks{};
    std::array<Spinval*, static_cast<int>(Fd::Count)> fields{};
    std::array<QGroupBox*, static_cast<int>(Fr::Count)> frames{};
    std::array<QWidget*, 4> tabFrames{};
    std::array<QLabel*, kFreqRows> labelFreqChanNum{};
    QGroupBox* frameMultiChan = nullptr;
    QLineEdit* textComment = nullptr;
    QLineEdit* textSerNum = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonCancel = nullptr;
    QPushButton* buttonDefaultFreqs = nullptr;

    // Copies the text of a dragged control onto a target that takes drops, and focuses the target.
    // False when the target takes no drops.
    bool dropOnto(QWidget* target, QWidget* source);
    bool acceptsDrop(const QWidget* target) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build();
    QWidget* buildModemTab();
    QWidget* buildComTab();
    QWidget* buildRadioTab();
    QWidget* buildFreqTab();
    QComboBox* makeCombo(Cb id);
    QScrollBar* makeSlider(Sl id, Qt::Orientation orientation = Qt::Horizontal);
    QRadioButton* makeOption(Op id);
    QCheckBox* makeCheck(Ck id, const char* caption);
    Spinval* makeField(Fd id);
    void startDrag(QWidget* source);
    QWidget* dragSourceOf(QObject* watched) const;

    formRadioParms& owner_;
};

class formRadioParms : public EditorWindow {
  public:
    static constexpr const char* kCaption = "Setup Modem/Radio Parameters";
    explicit formRadioParms(ShellHost* shell) : EditorWindow(shell) {}  // null: a top-level window (tests)

    std::string caption() const override { return kCaption; }
    void UpdateChanges() override;
    bool SaveChanges() override;
    void SelectFrequencyInError(int16_t freqIndex) override;

    RadioParmsEditor& editor() { return editor_; }
    RadioParmsView* view() const { return dynamic_cast<RadioParmsView*>(viewWidget()); }

    // The view's entry points for the user's actions; each ends by showing the new state.
    void comboActivated(Cb id, int index);
    void sliderMoved(Sl id, int value, bool scrolling);
    void optionClicked(Op id);
    void checkClicked(Ck id, bool checked);
    void tabChanged(int tab);
    void fieldChanged(Fd id, const QString& text);
    void commentChanged(const QString& text);
    void fieldFocused(Fd id);
    bool previewKey(int keyCode, int shift);
    void buttonOkClick();
    void buttonCancelClick();
    void buttonDefaultFreqsClick();

    // Pushes the editor's state onto the widgets, then gives the focus it asks for.
    void render();
    bool rendering() const { return rendering_; }

  protected:
    QWidget* createView() override;
    void Form_Load() override;

  private:
    RadioParmsEditor editor_;
    bool rendering_ = false;
};

}  // namespace tgx
