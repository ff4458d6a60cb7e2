/*
 * Builds the three-tab production frequencies window and passes its events to the editor logic,
 * which holds the state of the controls. A list, slider, tab or synthesizer event updates the
 * editor and then redraws the whole view through render(); typing updates the editor alone.
 * rendering_ keeps widget changes made by render() from returning as user input. Form_Load fills
 * the editor from testParms, and SaveChanges or OK writes the result back.
 */
#include "editors/formprodfreqs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/numfield/spinval.h"
#include "editors/editorwidgets.h"
#include "windowbase/editops.h"
#include "windowbase/fielddrag.h"

namespace tgx {

namespace {

// Turns an enumerator of any of the control enums into an int for loops and comparisons.
int I(auto id) {
    return static_cast<int>(id);
}

QLabel* Plain(const char* text) {
    return new QLabel(QString::fromLatin1(text));
}

}  // namespace

// ---- view ---------------------------------------------------------------------------------------

ProdFreqsView::ProdFreqsView(formProdFreqs& owner) : owner_(owner) {
    setWindowTitle(formProdFreqs::kCaption);
    auto* drag = new FieldDragCopy(this);
    // Fields, lists and sliders are created before the tabs, because the tab builders only look
    // them up and place them.
    for (int i = 0; i < kPfFieldCount; ++i) drag->add(makeField(static_cast<PfField>(i)));
    for (int i = 0; i < I(PfList::Count); ++i) makeList(static_cast<PfList>(i));
    for (int i = 0; i < I(PfSlider::Count); ++i) makeSlider(static_cast<PfSlider>(i));

    auto* top = new QVBoxLayout(this);
    tabProductionFreqs = new QTabWidget;
    tabProductionFreqs->addTab(buildFrequenciesTab(), "Fre&quencies");
    tabProductionFreqs->addTab(buildAdvancedTab(), "Ad&vanced");
    tabProductionFreqs->addTab(buildRssiTab(), "RSS&I Info");
    // Connected after the tabs are added: the first addTab makes page 0 current and would
    // otherwise report a tab change while the view is still being built.
    QObject::connect(tabProductionFreqs, &QTabWidget::currentChanged, this, [this](int tab) {
        if (!owner_.rendering()) owner_.tabChanged(tab);
    });
    top->addWidget(tabProductionFreqs);
    buttonOk = new QPushButton("&OK");
    buttonCancel = new QPushButton("&Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonCancel);
    top->addLayout(buttons);
    QObject::connect(buttonOk, &QPushButton::clicked, this, [this] { owner_.buttonOkClick(); });
    QObject::connect(buttonCancel, &QPushButton::clicked, this, [this] { owner_.buttonCancelClick(); });
    AddDefaultButtons(this, buttonOk, buttonCancel);
}

Spinval* ProdFreqsView::makeField(PfField id) {
    // The first text and limits come from the editor's state, and Change is attached only
    // afterwards, so setting them reports nothing.
    Spinval* f = MakeSpinval(owner_.editor().field(id));
    fields[static_cast<std::size_t>(id)] = f;
    // Reports every change, the ones from render() included; fieldChanged sorts those out.
    f->Change = [this, id, f] { owner_.fieldChanged(id, f->Text()); };
    return f;
}

QComboBox* ProdFreqsView::makeList(PfList id) {
    auto* box = new QComboBox;
    lists[static_cast<std::size_t>(id)] = box;
    // activated is raised by the user's choice alone, even of the item already selected, and not
    // by setCurrentIndex. That is why this slot needs no check of rendering().
    QObject::connect(box, &QComboBox::activated, this,
                     [this, id](int index) { owner_.listChosen(id, index); });
    return box;
}

QScrollBar* ProdFreqsView::makeSlider(PfSlider id) {
    auto* bar = new QScrollBar(Qt::Horizontal);
    bar->setMinimumWidth(140);
    sliders[static_cast<std::size_t>(id)] = bar;
    // valueChanged is raised by changes from code as well as by the user, so the check of
    // rendering() belongs here.
    QObject::connect(bar, &QScrollBar::valueChanged, this, [this, id](int v) {
        if (!owner_.rendering()) owner_.sliderMoved(id, v);
    });
    return bar;
}

QGroupBox* ProdFreqsView::makeFrame(PfFrame id, const char* caption) {
    auto* frame = new QGroupBox(QString::fromLatin1(caption));
    // Kept by its id so that render() can enable or disable the whole group, which takes the
    // controls inside with it.
    frames[static_cast<std::size_t>(id)] = frame;
    return frame;
}

// Lays out the first tab: list selectors and synthesizer choice in the top two rows, test
// frequencies and default tune values side by side below. The fields and sliders exist already;
// only captions, radio buttons and containers are made here.
QWidget* ProdFreqsView::buildFrequenciesTab() {
    auto* page = new QWidget;
    QGroupBox* frame = makeFrame(PfFrame::FrequencySettings, "Frequency Settings:");
    auto* g = new QGridLayout(frame);
    g->addWidget(BuddyCaption("Ra&dio:", list(PfList::RadioType)), 0, 0);
    g->addWidget(list(PfList::RadioType), 0, 1);
    g->addWidget(BuddyCaption("R&ange:", list(PfList::RadioRange)), 1, 0);
    g->addWidget(list(PfList::RadioRange), 1, 1);
    g->addWidget(BuddyCaption("&Rx Offset:", list(PfList::RxOffset)), 0, 2);
    g->addWidget(list(PfList::RxOffset), 0, 3);
    g->addWidget(BuddyCaption("&Tx Offset:", list(PfList::TxOffset)), 1, 2);
    g->addWidget(list(PfList::TxOffset), 1, 3);
    auto* synth = new QGroupBox("Synthesi&zer");
    auto* sl = new QVBoxLayout(synth);
    optionSa7025Synth = new QRadioButton("SA7025");
    optionSa7026Synth = new QRadioButton("SA7026/SA8026");
    sl->addWidget(optionSa7025Synth);
    sl->addWidget(optionSa7026Synth);
    // clicked is not raised by setChecked, so render() can set these buttons without calling
    // synthChosen.
    QObject::connect(optionSa7025Synth, &QRadioButton::clicked, this, [this] { owner_.synthChosen(false); });
    QObject::connect(optionSa7026Synth, &QRadioButton::clicked, this, [this] { owner_.synthChosen(true); });
    // Spans rows 0 and 1 in column 4, beside the two rows of lists.
    g->addWidget(synth, 0, 4, 2, 1);

    auto* freqs = new QGridLayout;
    freqs->addWidget(Plain("Test Frequencies"), 0, 0, 1, 3);
    freqs->addWidget(Plain("Chan"), 1, 0);
    freqs->addWidget(Plain("Rx Frequency"), 1, 1);
    freqs->addWidget(Plain("Tx Frequency:"), 1, 2);
    const std::array<const char*, kTunePointCount> rows{"&Low:", "&Mid:", "&High:"};
    // Rows 0 and 1 hold the headings, so the Low, Mid and High points go to rows 2, 3 and 4. The
    // row's caption leads to its Rx field.
    for (int p = 0; p < kTunePointCount; ++p) {
        freqs->addWidget(BuddyCaption(rows[static_cast<std::size_t>(p)], field(RxFreqField(p))), p + 2, 0);
        freqs->addWidget(field(RxFreqField(p)), p + 2, 1);
        freqs->addWidget(field(TxFreqField(p)), p + 2, 2);
    }
    // Takes columns 0 to 2 of row 2, leaving columns 3 and 4 to the tune values.
    g->addLayout(freqs, 2, 0, 1, 3);

    auto* tune = new QGridLayout;
    tune->addWidget(Plain("Default Tune Values"), 0, 0, 1, kTuneColumnCount);
    for (int k = 0; k < kTuneColumnCount; ++k) {
        // Created without text, because the column headings are part of the editor's state and
        // render() fills them in.
        labelDefaultTune[static_cast<std::size_t>(k)] = new QLabel;
        tune->addWidget(labelDefaultTune[static_cast<std::size_t>(k)], 1, k, Qt::AlignHCenter);
        // The same p + 2 offset as in the frequency grid puts each tune value in the row number of
        // its test point.
        for (int p = 0; p < kTunePointCount; ++p) tune->addWidget(field(TuneField(k, p)), p + 2, k);
    }
    // Row 5 is the first one free under the three points, and the slider runs across all the tune
    // columns.
    tune->addWidget(slider(PfSlider::TuneParms), 5, 0, 1, kTuneColumnCount);
    g->addLayout(tune, 2, 3, 1, 2);

    auto* l = new QVBoxLayout(page);
    l->addWidget(frame);
    l->addStretch();
    return page;
}

// Lays out the second tab: the power point with its slider and A/D value above, the six adjustment
// fields below.
QWidget* ProdFreqsView::buildAdvancedTab() {
    auto* page = new QWidget;
    QGroupBox* power = makeFrame(PfFrame::PwrSettings, "Power Settings:");
    auto* pg = new QGridLayout(power);
    // Empty until render() writes the power the editor reports.
    labelPwrValue = new QLabel;
    pg->addWidget(BuddyCaption("Power Po&int:", list(PfList::PwrPoint)), 0, 0);
    pg->addWidget(list(PfList::PwrPoint), 0, 1);
    pg->addWidget(Plain("Power (W):"), 1, 0);
    pg->addWidget(slider(PfSlider::PwrW), 1, 1);
    pg->addWidget(labelPwrValue, 1, 2);
    pg->addWidget(BuddyCaption("Power &A/D Value:", field(PfField::PwrCalA2D)), 2, 0);
    pg->addWidget(field(PfField::PwrCalA2D), 2, 1);

    QGroupBox* advanced = makeFrame(PfFrame::AdvancedSettings, "Advanced Settings:");
    auto* ag = new QGridLayout(advanced);
    // Pairs caption and field id, so the order here decides only the place on the page and not
    // which value a field edits.
    const std::array<std::pair<const char*, PfField>, 6> items{{{"&Rx Gain Adj:", PfField::GainAdj},
                                                                {"&Tx Deviation Adj:", PfField::DevAdj},
                                                                {"R&SSI Cal Adj:", PfField::RssiCalAdj},
                                                                {"Power Ca&l Adj:", PfField::PwrCalAdj},
                                                                {"Freq Warp A&dj:", PfField::FreqWarpAdj},
                                                                {"R&x Gain Vpp:", PfField::RxGainVpp}}};
    for (int i = 0; i < 6; ++i) {
        const auto& [caption, id] = items[static_cast<std::size_t>(i)];
        // Fills two blocks of three rows, a caption column and a field column in each: i = 4 goes
        // to row 1, caption in column 2 and field in column 3.
        ag->addWidget(BuddyCaption(caption, field(id)), i % 3, 2 * (i / 3));
        ag->addWidget(field(id), i % 3, 2 * (i / 3) + 1);
    }
    auto* l = new QVBoxLayout(page);
    l->addWidget(power);
    l->addWidget(advanced);
    l->addStretch();
    return page;
}

// Lays out the third tab: temperature compensation across the top, threshold and calibration side
// by side beneath it. The three dBm labels start empty and get their text from render().
QWidget* ProdFreqsView::buildRssiTab() {
    auto* page = new QWidget;
    QGroupBox* temp = makeFrame(PfFrame::RssiTempComp, "RSSI Temperature Compensation:");
    auto* tg = new QGridLayout(temp);
    labelRssiTempCompDbmValue = new QLabel;
    tg->addWidget(BuddyCaption("&Temp Point:", list(PfList::RssiTempPoint)), 0, 0);
    tg->addWidget(list(PfList::RssiTempPoint), 0, 1);
    tg->addWidget(BuddyCaption("Te&mperature (C):", field(PfField::RssiTemp)), 1, 0);
    tg->addWidget(field(PfField::RssiTemp), 1, 1);
    tg->addWidget(Plain("C"), 1, 2);
    tg->addWidget(BuddyCaption("R&SSI Point:", list(PfList::RssiTempCompPoint)), 2, 0);
    tg->addWidget(list(PfList::RssiTempCompPoint), 2, 1);
    tg->addWidget(labelRssiTempCompDbmValue, 2, 2);
    tg->addWidget(BuddyCaption("RSSI &A/D Value:", field(PfField::RssiTempCompA2D)), 3, 0);
    tg->addWidget(field(PfField::RssiTempCompA2D), 3, 1);

    QGroupBox* threshold = makeFrame(PfFrame::RssiThreshold, "RSSI Threshold");
    auto* hg = new QGridLayout(threshold);
    // Shows the value for the slider to its left, which has no number of its own.
    labelRssiThresholdDbmValue = new QLabel;
    hg->addWidget(BuddyCaption("RSSI (&dBm):", slider(PfSlider::RssiThreshold)), 0, 0);
    hg->addWidget(slider(PfSlider::RssiThreshold), 0, 1);
    hg->addWidget(labelRssiThresholdDbmValue, 0, 2);

    QGroupBox* cal = makeFrame(PfFrame::RssiCal, "RSSI Calibration");
    auto* cg = new QGridLayout(cal);
    labelRssiCalDbmValue = new QLabel;
    cg->addWidget(BuddyCaption("R&SSI Point:", list(PfList::RssiCalPoint)), 0, 0);
    cg->addWidget(list(PfList::RssiCalPoint), 0, 1);
    cg->addWidget(BuddyCaption("RSSI (dB&m):", slider(PfSlider::RssiDbmValue)), 1, 0);
    cg->addWidget(slider(PfSlider::RssiDbmValue), 1, 1);
    cg->addWidget(labelRssiCalDbmValue, 1, 2);
    cg->addWidget(BuddyCaption("RSSI &A/D Value:", field(PfField::RssiCalA2D)), 2, 0);
    cg->addWidget(field(PfField::RssiCalA2D), 2, 1);

    auto* l = new QVBoxLayout(page);
    l->addWidget(temp);
    // A nested row, so that these two groups share the width while the group above keeps it to
    // itself.
    auto* row = new QHBoxLayout;
    row->addWidget(threshold);
    row->addWidget(cal);
    l->addLayout(row);
    l->addStretch();
    return page;
}

// ---- window -------------------------------------------------------------------------------------

QWidget* formProdFreqs::createView() {
    // The view takes its first field texts from the editor as it stands; Form_Load then loads the
    // record and redraws, before the window is shown.
    return new ProdFreqsView(*this);
}

void formProdFreqs::Form_Load() {
    // Load first and render after, since render() reads nothing but the editor.
    editor_.Load(testParms);
    render();
}

// Gives the editor the present testParms and redraws; while the window is closed nothing is done,
// as the next Form_Load reads testParms anyway.
void formProdFreqs::UpdateChanges() {
    if (!loaded()) return;
    editor_.UpdateChanges(testParms);
    render();
}

// Writes straight into testParms, so a later Cancel does not take these values back. A closed
// window returns true without writing, because the editor may still hold values from an earlier
// opening.
bool formProdFreqs::SaveChanges() {
    if (!loaded()) return true;
    testParms = editor_.SaveChanges();
    return true;
}

// Redraws everything rather than one box, so whatever the choice altered in other controls appears
// too.
void formProdFreqs::listChosen(PfList id, int index) {
    editor_.chooseItem(id, index);
    render();
}

// Reached only from the user's movement, since makeSlider's slot filters out render(). The redraw
// is harmless during a drag: ShowSlider does not set the value of a slider that is held down.
void formProdFreqs::sliderMoved(PfSlider id, int value) {
    editor_.moveSlider(id, value);
    render();
}

// Tells the editor which tab is open; without this, the next render() would switch back to the tab
// it last knew.
void formProdFreqs::tabChanged(int tab) {
    editor_.selectTab(tab);
    render();
}

// True stands for the SA7026/SA8026 button, false for the SA7025 one; render() then sets both from
// the editor.
void formProdFreqs::synthChosen(bool sa7026) {
    editor_.chooseSynth(sa7026);
    render();
}

// The only handler without a redraw, so the text is left as the user types it. Without the check,
// text set by render() would be taken for typing.
void formProdFreqs::fieldChanged(PfField id, const QString& text) {
    if (!rendering_) editor_.typeInto(id, text);
}

void formProdFreqs::buttonOkClick() {
    if (!loaded()) return;
    // Take the values before unload(), while the window still counts as loaded.
    testParms = editor_.SaveChanges();
    unload();
}

// Leaves testParms as it is; the editor's unsaved state is replaced at the next Form_Load.
void formProdFreqs::buttonCancelClick() {
    unload();
}

// Copies the editor's whole state onto the widgets and does nothing when there is no view. It must
// not be left early once rendering_ is set, or later input would go on being ignored.
void formProdFreqs::render() {
    ProdFreqsView* v = view();
    if (!v) return;
    // Needed above all for the numeric fields, whose Change is not blocked by ShowField as the
    // signals of lists and sliders are.
    rendering_ = true;
    for (int i = 0; i < kPfFieldCount; ++i)
        ShowField(v->fields[static_cast<std::size_t>(i)], editor_.fields[static_cast<std::size_t>(i)]);
    for (int i = 0; i < I(PfList::Count); ++i)
        ShowList(v->lists[static_cast<std::size_t>(i)], editor_.lists[static_cast<std::size_t>(i)]);
    for (int i = 0; i < I(PfSlider::Count); ++i)
        ShowSlider(v->sliders[static_cast<std::size_t>(i)], editor_.sliders[static_cast<std::size_t>(i)]);
    // A disabled group box also disables the controls in it, whatever their own enabled state.
    for (int i = 0; i < I(PfFrame::Count); ++i)
        v->frames[static_cast<std::size_t>(i)]->setEnabled(editor_.frameEnabled[static_cast<std::size_t>(i)]);
    for (int k = 0; k < kTuneColumnCount; ++k)
        v->labelDefaultTune[static_cast<std::size_t>(k)]->setText(
            QString::fromLatin1(editor_.labelDefaultTune[static_cast<std::size_t>(k)].c_str()));
    // The two buttons exclude each other within their group box, so the call that passes true also
    // unchecks the other one; Qt ignores an attempt to uncheck the button that is currently
    // checked.
    v->optionSa7026Synth->setChecked(editor_.sa7026Selected);
    v->optionSa7025Synth->setChecked(!editor_.sa7026Selected);
    auto text = [](const std::string& s) { return QString::fromLatin1(s.c_str()); };
    // These labels come ready as text from the editor; nothing is computed or formatted here.
    v->labelPwrValue->setText(text(editor_.labelPwrValue));
    v->labelRssiThresholdDbmValue->setText(text(editor_.labelRssiThresholdDbmValue));
    v->labelRssiCalDbmValue->setText(text(editor_.labelRssiCalDbmValue));
    v->labelRssiTempCompDbmValue->setText(text(editor_.labelRssiTempCompDbmValue));
    {
        // setCurrentIndex would raise currentChanged; the braces end the blocking as soon as the
        // tab is set.
        QSignalBlocker block(v->tabProductionFreqs);
        v->tabProductionFreqs->setCurrentIndex(editor_.tab);
    }
    rendering_ = false;
}

}  // namespace tgx
