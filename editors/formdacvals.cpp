/*
 * Connects the default DAC values logic to its window and to the global dacDefaults. Typed text
 * goes from the widgets into the editor's fields, and render() carries the editor's state back to
 * the widgets. The numbers are read from the text only on OK or SaveChanges, and only OK writes
 * dacDefaults, after which loaded peer windows are told to take the new values.
 */
#include "editors/formdacvals.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/numfield/spinval.h"
#include "core/modes.h"
#include "editors/editorwidgets.h"
#include "windowbase/editops.h"
#include "windowbase/fielddrag.h"

namespace tgx {

namespace {

// In the order of DacRow, since the row number indexes this array.
constexpr std::array<const char*, kDacRowCount> kRowCaptions{
    "&Power:", "&Modulation:", "Front-En&d:", "Rx FC &8:", "Rx FC &5:", "Tx FC &8:", "Tx FC &5:"};
// In the order of the field numbers from kDacGainAdj on.
constexpr std::array<const char*, 5> kSingleCaptions{
    "&Rx Gain Adj:", "&Tx Deviation Adj:", "RSSI C&al Adj:", "Power Cal Ad&j:", "Fre&q Warp Adj:"};

}  // namespace

DacValsView::DacValsView(formDacVals& owner) {
    setWindowTitle(formDacVals::kCaption);
    auto* drag = new FieldDragCopy(this);
    for (int i = 0; i < kDacFieldCount; ++i) {
        Spinval* f = MakeSpinval(owner.editor().fields[static_cast<std::size_t>(i)]);
        fields[static_cast<std::size_t>(i)] = f;
        // Attached after MakeSpinval has set the first text, so that text is not reported as an
        // edit.
        f->Change = [&owner, i, f] { owner.fieldChanged(i, f->Text()); };
        drag->add(f);
    }
    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel("Enter Default DAC Values from ATS Slip and Default Tuning Values"));
    auto* body = new QHBoxLayout;
    auto* grid = new QGridLayout;
    const std::array<const char*, kTunePointCount> columns{"Low", "Mid", "High"};
    for (int p = 0; p < kTunePointCount; ++p)
        grid->addWidget(new QLabel(columns[static_cast<std::size_t>(p)]), 0, p + 1, Qt::AlignHCenter);
    for (int row = 0; row < kDacRowCount; ++row) {
        // The row's caption has its Low field as buddy, so the access key leads there; row 2 gives
        // field 2 * 3 + 0 = 6.
        Spinval* first = fields[static_cast<std::size_t>(DacGridField(static_cast<DacRow>(row), 0))];
        grid->addWidget(BuddyCaption(kRowCaptions[static_cast<std::size_t>(row)], first), row + 1, 0);
        for (int p = 0; p < kTunePointCount; ++p)
            grid->addWidget(fields[static_cast<std::size_t>(DacGridField(static_cast<DacRow>(row), p))],
                            row + 1, p + 1);
    }
    body->addLayout(grid);
    auto* singles = new QGridLayout;
    for (int k = 0; k < 5; ++k) {
        // With k = 4 this is field 21 + 4 = 25, the warp adjustment, matching the last caption.
        Spinval* f = fields[static_cast<std::size_t>(kDacGainAdj + k)];
        singles->addWidget(BuddyCaption(kSingleCaptions[static_cast<std::size_t>(k)], f), k, 0);
        singles->addWidget(f, k, 1);
    }
    body->addLayout(singles);
    top->addLayout(body);

    buttonOk = new QPushButton("&OK");
    buttonOk->setToolTip("Close the Window and Save the Data");
    buttonCancel = new QPushButton("&Cancel");
    buttonCancel->setToolTip("Close the Window and Do NOT Save the Data");
    buttonDefault = new QPushButton("Defau&lt");
    buttonDefault->setToolTip("Use Default Values from the Test File");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(buttonDefault);
    buttons->addStretch();
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonCancel);
    top->addLayout(buttons);
    QObject::connect(buttonOk, &QPushButton::clicked, this, [&owner] { owner.buttonOkClick(); });
    QObject::connect(buttonCancel, &QPushButton::clicked, this, [&owner] { owner.buttonCancelClick(); });
    QObject::connect(buttonDefault, &QPushButton::clicked, this, [&owner] { owner.buttonDefaultClick(); });
    AddDefaultButtons(this, buttonOk, buttonCancel);
}

QWidget* formDacVals::createView() {
    return new DacValsView(*this);
}

// Null without a shell, and also when the window is absent or does not implement DacValuesPeer,
// since dynamic_cast passes null through.
DacValuesPeer* formDacVals::peer(WindowId id) const {
    return shell_ ? dynamic_cast<DacValuesPeer*>(shell_->toolWindow(id)) : nullptr;
}

// Only the tuning window is asked, whether or not it is loaded; without it the answer is false.
bool formDacVals::wideBandDacs() const {
    const DacValuesPeer* tune = peer(WindowId::formTune);
    return tune && (tune->displayQ657Dacs() || tune->displayQ647Dacs());
}

void formDacVals::Form_Load() {
    editor_.Load(dacDefaults, productionFlag, wideBandDacs());
    render();
}

void formDacVals::Form_Activate() {
    // Redraws only when another window's values replaced the working copy; otherwise typed entries
    // stay untouched.
    if (editor_.Activate(dacDefaults)) render();
}

// Shows the working copy again, so text typed since it was last read is replaced.
void formDacVals::UpdateChanges() {
    if (!loaded()) return;
    editor_.ShowDacValues();
    render();
}

// Reads the fields into the working copy only; dacDefaults keeps its values until OK.
bool formDacVals::SaveChanges() {
    if (loaded()) editor_.ReadDacValues();
    return true;
}

void formDacVals::fieldChanged(int field, const QString& text) {
    // Text set by render() can come back through Change and is ignored here. The user's text is
    // stored unparsed, so half-typed numbers are no concern yet.
    if (!rendering_) editor_.fields[static_cast<std::size_t>(field)].text = text;
}

void formDacVals::buttonOkClick() {
    if (!loaded()) return;
    // Commit before the loop: UpdateDacValues takes no argument, so the peers rely on dacDefaults
    // being new already.
    dacDefaults = editor_.Ok();
    for (WindowId id : {WindowId::formProdTest, WindowId::formTune}) {
        ToolWindow* w = shell_ ? shell_->toolWindow(id) : nullptr;
        // A non-null p means the shell and the window exist, so w may be used; unloaded windows
        // are not told.
        if (DacValuesPeer* p = peer(id); p && w->loaded()) p->UpdateDacValues();
    }
    unload();
}

void formDacVals::buttonCancelClick() {
    unload();
}

void formDacVals::buttonDefaultClick() {
    if (!loaded()) return;
    // Changes only the working copy and the fields shown, so Cancel still discards it. Which
    // fields are enabled stays as Load decided.
    editor_.Default(testParms, wideBandDacs());
    render();
}

void formDacVals::render() {
    DacValsView* v = view();
    // There is no view before the first opening or after an unload.
    if (!v) return;
    rendering_ = true;
    for (int i = 0; i < kDacFieldCount; ++i) {
        ShowField(v->fields[static_cast<std::size_t>(i)], editor_.fields[static_cast<std::size_t>(i)]);
    }
    v->buttonDefault->setVisible(editor_.buttonDefaultVisible);
    v->buttonDefault->setEnabled(editor_.buttonDefaultVisible);
    rendering_ = false;
}

}  // namespace tgx
