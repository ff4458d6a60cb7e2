/*
 * Builds the four-page window for editing a radio modem's parameters and carries the traffic
 * between its widgets and the editor object holding their state. A user action runs from a
 * widget's signal or the event filter to a method of the window, which changes the editor and
 * usually calls render; render copies the editor's controls back into the widgets, with rendering_
 * set so that its writes are not taken for input. Edits stay in the editor until SaveChanges
 * commits them and copies the result to workingParms. The view must be fully built before render
 * runs, because render dereferences the widget slots unchecked.
 */
#include "editors/formradioparms.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValidator>
#include <cmath>

#include "controls/numfield/focusreason.h"
#include "controls/numfield/spinval.h"
#include "platform/help.h"
#include "util/cp1252.h"
#include "util/numtext.h"
#include "windowbase/textfit.h"

namespace tgx {

namespace {

// Marks a drag that startDrag began. The drag handlers test only that the format is present; the
// drop takes its source widget from the event, not from the bytes stored under this format.
constexpr const char* kDragFormat = "application/x-talvoragx-field";

// Turns a control id into the index of its widget and state arrays, so the enumerators have to
// stay contiguous from zero, with Count last.
int I(auto id) {
    return static_cast<int>(id);
}

// The buddy is what makes an "&" in the caption work: Qt moves the focus to the buddy when the
// shortcut is pressed, and a label without one has no shortcut.
QLabel* Caption(const char* text, QWidget* buddy = nullptr) {
    auto* l = new QLabel(QString::fromLatin1(text));
    if (buddy) l->setBuddy(buddy);
    return l;
}

// A form's rows, one under the other: caption, field and an optional third column.
struct FormRows {
    // The grid belongs to its frame. After the last add, row is the next free row, which the
    // callers use to place groups that are not in the caption and field pattern.
    QGridLayout* grid;
    int row = 0;
    void add(const char* caption, QWidget* w, QWidget* extra = nullptr) {
        grid->addWidget(Caption(caption, w), row, 0);
        grid->addWidget(w, row, 1);
        if (extra) grid->addWidget(extra, row, 2);
        ++row;
    }
};

// The comment goes to the file and the modem as Windows-1252 bytes: a character the code page does
// not hold is replaced by "?" as it is typed or pasted, where the user sees it.
class CodePageValidator final : public QValidator {
  public:
    using QValidator::QValidator;
    // Repairs the text in place and accepts it every time, so it never blocks a keystroke. The
    // caret is recounted from the converted text before it: with "a", a two-unit character and the
    // caret at 3, the text becomes "a?" and the caret moves to 2.
    State validate(QString& input, int& pos) const override {
        const std::u16string text = input.toStdU16String();
        bool replaced = false;
        const std::string bytes = Utf16ToCp1252(text, '?', &replaced);
        if (replaced) {
            // Characters before the caret that were one pair of halves are now one character.
            const std::string head = Utf16ToCp1252(std::u16string_view(text).substr(0, pos));
            input = QString::fromStdU16String(Cp1252ToUtf16(bytes));
            pos = static_cast<int>(head.size());
        }
        return Acceptable;
    }
};

}  // namespace

// ---- View ---------------------------------------------------------------------------------------

RadioParmsView::RadioParmsView(formRadioParms& owner) : owner_(owner) {
    setWindowTitle(formRadioParms::kCaption);
    setProperty("HelpContextID", kHelpRadioParms);
    build();
    // Installed on the application so that keys are seen whichever child of the view has the
    // focus. It comes after build, so the filter's lookups find the widgets in place.
    qApp->installEventFilter(this);
}

RadioParmsView::~RadioParmsView() {
    // Taken out while the view is still whole: the base class destroys the child widgets later,
    // and events sent then must not reach a filter that reads them.
    qApp->removeEventFilter(this);
}

// Creates the box empty and files it under its id; render supplies the items, selection and
// enabled state.
QComboBox* RadioParmsView::makeCombo(Cb id) {
    auto* box = new QComboBox;
    combos[I(id)] = box;
    // activated is emitted for the user's choice only, not for setCurrentIndex, so no check of
    // rendering() is needed here. The box is also the connection's context, which ends the
    // connection with it.
    QObject::connect(box, &QComboBox::activated, box,
                     [this, id](int index) { owner_.comboActivated(id, index); });
    return box;
}

QScrollBar* RadioParmsView::makeSlider(Sl id, Qt::Orientation orientation) {
    auto* bar = new QScrollBar(orientation);
    sliders[I(id)] = bar;
    if (orientation == Qt::Horizontal) bar->setMinimumWidth(140);
    // valueChanged also fires for values set by the program, hence the check. isSliderDown tells
    // the owner whether the thumb is still being dragged or the change came from an arrow, a page
    // click or a key.
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [this, id, bar](int v) {
        if (!owner_.rendering()) owner_.sliderMoved(id, v, bar->isSliderDown());
    });
    // Releasing the thumb ends a drag: that is the value change that moves the focus back.
    QObject::connect(bar, &QScrollBar::sliderReleased, bar, [this, id, bar] {
        if (!owner_.rendering() && id == Sl::FreqChannels) owner_.sliderMoved(id, bar->value(), false);
    });
    return bar;
}

// The button has no caption until render gives it one. With exclusivity off, clicking a selected
// button clears it on screen, and the render that follows the click puts back what the editor
// holds.
QRadioButton* RadioParmsView::makeOption(Op id) {
    auto* button = new QRadioButton;
    button->setAutoExclusive(false);  // the editor decides which one is selected
    options[I(id)] = button;
    QObject::connect(button, &QRadioButton::clicked, button, [this, id] { owner_.optionClicked(id); });
    return button;
}

QCheckBox* RadioParmsView::makeCheck(Ck id, const char* caption) {
    auto* box = new QCheckBox(QString::fromLatin1(caption));
    checks[I(id)] = box;
    QObject::connect(box, &QCheckBox::clicked, box, [this, id](bool on) { owner_.checkClicked(id, on); });
    return box;
}

// Creates a numeric field from the settings the editor holds for it. Change is hooked up after the
// settings, so applying them does not report edits to the owner. render later refreshes only the
// maximum and the length, so a change to another setting after this point would not show.
Spinval* RadioParmsView::makeField(Fd id) {
    auto* f = new Spinval;
    fields[I(id)] = f;
    const numfield::NumSettings& s = owner_.editor().field(id).settings;
    f->setNumType(s.NumType);
    f->setNumFormat(s.NumFormat);
    f->setNumMin(s.NumMin);
    f->setNumMax(s.NumMax);
    f->setMaxLength(s.MaxLength);
    f->setNumIncUpDn(s.NumIncUpDn);
    f->setNumIncPageUpDn(s.NumIncPageUpDn);
    f->setNumIncCtrlUpDn(s.NumIncCtrlUpDn);
    f->setNumIncCtrlPageUpDn(s.NumIncCtrlPageUpDn);
    f->Change = [this, id, f] { owner_.fieldChanged(id, f->Text()); };
    f->DblClick = [this, f] { startDrag(f); };
    // The filter goes on the inner digits box because that is the widget that gets the focus;
    // dragSourceOf maps it back to its Spinval.
    f->textDigits()->installEventFilter(this);
    f->textDigits()->setAcceptDrops(false);  // drops are ours: they replace the whole text
    return f;
}

void RadioParmsView::build() {
    // The value labels exist before the rows that place them beside their sliders.
    for (QLabel*& label : sliderLabels) {
        label = new QLabel(this);
        label->setMinimumWidth(60);
    }
    auto* top = new QVBoxLayout(this);
    // The order in which pages are added is the tab number used by tabChanged, by the editor's tab
    // and by tabFrames, so a page moved here has to move there too.
    tabModemRadioParms = new QTabWidget;
    // A page taller than the client area scrolls rather than squeeze its rows.
    tabModemRadioParms->addTab(ScrollingFrame(buildModemTab()), "&Modem");
    tabModemRadioParms->addTab(ScrollingFrame(buildComTab()), "COM/Analo&g");
    tabModemRadioParms->addTab(ScrollingFrame(buildRadioTab()), "Rad&io");
    tabModemRadioParms->addTab(ScrollingFrame(buildFreqTab()), "Fre&quencies");
    // Connected once the pages are in, so that adding the first page, which makes it current, is
    // not reported as the user's choice of a tab.
    QObject::connect(tabModemRadioParms, &QTabWidget::currentChanged, tabModemRadioParms, [this](int tab) {
        if (owner_.rendering()) return;
        // The page turned away from is disabled: the keyboard on it (or left on the window's frame)
        // goes to the tabs, as a click on a tab takes it, rather than along the focus chain out of
        // the window, where Return and Escape no longer reach it.
        QWidget* frame = parentWidget() ? parentWidget() : this;
        // Focus that is in another window, or already on the page turned to, is left where it is.
        QWidget* focus = QApplication::focusWidget();
        if (focus && frame->isAncestorOf(focus) && !tabModemRadioParms->currentWidget()->isAncestorOf(focus))
            tabModemRadioParms->tabBar()->setFocus(Qt::OtherFocusReason);
        // Comes after the focus move, because this call renders and so disables the old page; Qt
        // would then move the focus off that page by itself.
        owner_.tabChanged(tab);
    });
    top->addWidget(tabModemRadioParms);
    auto* buttons = new QHBoxLayout;
    buttonOk = new QPushButton("&OK");
    buttonCancel = new QPushButton("&Cancel");
    buttons->addStretch();
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonCancel);
    top->addLayout(buttons);
    QObject::connect(buttonOk, &QPushButton::clicked, buttonOk, [this] { owner_.buttonOkClick(); });
    QObject::connect(buttonCancel, &QPushButton::clicked, buttonCancel,
                     [this] { owner_.buttonCancelClick(); });
}

// Builds the page for tab 0. Each make call both creates a widget and files it under its id, so an
// id must be used once over the four pages: a second call would replace the first widget in the
// arrays and render would no longer update it.
QWidget* RadioParmsView::buildModemTab() {
    auto* page = new QWidget;
    auto* frame = new QGroupBox("Modem Parameters:");
    tabFrames[0] = frame;
    auto* g = new QGridLayout(frame);
    FormRows rows{g};
    rows.add("Modem Type:", makeCombo(Cb::ModemType));
    rows.add("Board Rev:", makeField(Fd::ModemBoardRev));
    fields[I(Fd::ModemBoardRev)]->setLocked(true);
    rows.add("Short I&D:", makeField(Fd::ShortID));
    textSerNum = new QLineEdit;
    textSerNum->setReadOnly(true);
    textSerNum->setMaxLength(24);
    textSerNum->installEventFilter(this);
    rows.add("Serial No:", textSerNum);
    textComment = new QLineEdit;
    textComment->setMaxLength(24);
    textComment->setValidator(new CodePageValidator(textComment));
    textComment->installEventFilter(this);
    // textChanged fires for setText as well as for typing, so the check keeps render's own writes
    // from coming back as edits.
    QObject::connect(textComment, &QLineEdit::textChanged, textComment, [this](const QString& t) {
        if (!owner_.rendering()) owner_.commentChanged(t);
    });
    rows.add("Commen&t:", textComment);
    rows.add("Station I&D (CWID):", makeField(Fd::Cwid));
    // The key is passed by reference, which lets the editor's rule for this field change it before
    // the field acts on it.
    fields[I(Fd::Cwid)]->KeyPress = [](int& key) { RadioParmsEditor::CwidKeyPress(key); };
    rows.add("CWID Interval (minutes) (&0 = Disabled):", makeSlider(Sl::CwidInterval),
             sliderLabels[I(Sl::CwidInterval)]);
    rows.add("Networ&k Speed:", makeCombo(Cb::NetBaudRate));
    rows.add("Compatibi&lity:", makeCombo(Cb::TalvoraGCompatibility));
    rows.add("&Sleep Mode:", makeCombo(Cb::SleepMode));
    rows.add("Data De&livery:", makeCombo(Cb::DataDelivery));
    rows.add("Acti&vity Timeout (Sec):", makeSlider(Sl::ActivityTimeout),
             sliderLabels[I(Sl::ActivityTimeout)]);
    rows.add("Suspend Pe&riod (mS) (0 = Disabled):", makeSlider(Sl::SuspendPeriod),
             sliderLabels[I(Sl::SuspendPeriod)]);
    rows.add("Extended Pream&ble (mS):", makeSlider(Sl::ExtTxTurnOn), sliderLabels[I(Sl::ExtTxTurnOn)]);
    auto* unit = new QGroupBox("Unit T&ype:");
    auto* ul = new QHBoxLayout(unit);
    ul->addWidget(makeOption(Op::Remote));
    ul->addWidget(makeOption(Op::Master));
    // rows.row now points below the last captioned row, so these three share one row of their own.
    g->addWidget(unit, rows.row, 0);
    g->addWidget(makeCheck(Ck::InvertData, "Encode Data"), rows.row, 1);
    g->addWidget(makeCheck(Ck::TxOnlineDiag, "T&x Online Diags"), rows.row, 2);
    auto* l = new QVBoxLayout(page);
    l->addWidget(frame);
    l->addStretch();
    return page;
}

// Builds the page for tab 1.
QWidget* RadioParmsView::buildComTab() {
    auto* page = new QWidget;
    // A plain widget around the three group boxes, so that the single setEnabled that render makes
    // through tabFrames greys the whole page.
    auto* frame = new QWidget;
    tabFrames[1] = frame;
    auto* outer = new QGridLayout(frame);
    auto* comm = new QGroupBox("Communication Parameters:");
    auto* g = new QGridLayout(comm);
    FormRows rows{g};
    rows.add("DTE Baud &Rate:", makeCombo(Cb::DteBaudRate));
    rows.add("D&TE Data Format:", makeCombo(Cb::DataFormat));
    rows.add("&Break:", makeCombo(Cb::TxBreak));
    rows.add("&Data Fwd Timer:", makeCombo(Cb::DataFwdTimerFast));
    rows.add("Deferred Rx-Data Deli&very (mS):", makeSlider(Sl::DeferredDelivery),
             sliderLabels[I(Sl::DeferredDelivery)]);
    auto* tx = new QGroupBox("T&x Control:");
    auto* txl = new QHBoxLayout(tx);
    txl->addWidget(makeOption(Op::RTS));
    txl->addWidget(makeOption(Op::DOX));
    auto* dcd = new QGroupBox("DCD Contro&l:");
    auto* dcdl = new QHBoxLayout(dcd);
    dcdl->addWidget(makeOption(Op::DcdActive));
    dcdl->addWidget(makeOption(Op::DcdSwitched));
    g->addWidget(tx, rows.row, 0);
    g->addWidget(dcd, rows.row, 1);
    outer->addWidget(comm, 0, 0, 1, 2);

    auto* a1 = new QGroupBox("External I/O &1 (Green):");
    auto* a1l = new QVBoxLayout(a1);
    for (Op id : {Op::Ext1Input, Op::Ext1FanCtrl, Op::Ext1Output, Op::Ext1ChanSelect})
        a1l->addWidget(makeOption(id));
    a1l->addWidget(new QLabel("Tx Controlled Fan Timeout (Sec):"));
    auto* fan = new QHBoxLayout;
    fan->addWidget(makeSlider(Sl::TxFanCtrlValue));
    fan->addWidget(sliderLabels[I(Sl::TxFanCtrlValue)]);
    a1l->addLayout(fan);
    auto* a2 = new QGroupBox("External I/O &2 (White):");
    auto* a2l = new QVBoxLayout(a2);
    for (Op id : {Op::Ext2Input, Op::Ext2RxTpOutput, Op::Ext2AntCtrl, Op::Ext2Output, Op::Ext2ChanSelect})
        a2l->addWidget(makeOption(id));
    outer->addWidget(a1, 1, 0);
    outer->addWidget(a2, 1, 1);
    outer->addWidget(
        new QLabel("* Note:  Control Selection depends on H/W Configuration.\nDO NOT Change in Field !"), 2,
        0, 1, 2);
    auto* l = new QVBoxLayout(page);
    l->addWidget(frame);
    l->addStretch();
    return page;
}

// Builds the page for tab 2.
QWidget* RadioParmsView::buildRadioTab() {
    auto* page = new QWidget;
    auto* frame = new QGroupBox("Radio Parameters:");
    tabFrames[2] = frame;
    auto* g = new QGridLayout(frame);
    FormRows rows{g};
    rows.add("Ra&dio:", makeCombo(Cb::RadioType));
    rows.add("R&ange:", makeCombo(Cb::RadioRange));
    rows.add("Channel &BW:", makeCombo(Cb::ChanBandwidth));
    rows.add("Carrier &Sense:", makeSlider(Sl::RssiThreshold), sliderLabels[I(Sl::RssiThreshold)]);
    rows.add("&Tx Timeout (Sec) (0 = Disabled):", makeSlider(Sl::TxTimeout), sliderLabels[I(Sl::TxTimeout)]);
    rows.add("Se&lected Channel:", makeCombo(Cb::SelectedChan));
    rows.add("Chan Scan Time (Sec) (&0 = Disabled):", makeSlider(Sl::ChanScanTime),
             sliderLabels[I(Sl::ChanScanTime)]);
    rows.add("Chan Select &Voltage (V):", makeSlider(Sl::ChanSelectVoltage),
             sliderLabels[I(Sl::ChanSelectVoltage)]);

    // Makes a captioned box of radio buttons and files it for render to enable or disable. render
    // dereferences a box for each Fr id below Count, so a new id needs a call here; passing
    // Fr::Count itself gives a box that is not filed.
    auto group = [&](Fr id, const char* caption, std::initializer_list<Op> ops) {
        auto* box = new QGroupBox(QString::fromLatin1(caption));
        if (id != Fr::Count) frames[I(id)] = box;
        auto* bl = new QVBoxLayout(box);
        for (Op op : ops) bl->addWidget(makeOption(op));
        return box;
    };
    auto* groups = new QGridLayout;
    groups->addWidget(group(Fr::RxHighLow, "Tune Range", {Op::LoRxBand, Op::HiRxBand}), 0, 0);
    groups->addWidget(group(Fr::Sa702xSynth, "Synthesizer", {Op::Sa7025Synth, Op::Sa7026Synth}), 0, 1);
    groups->addWidget(group(Fr::XcvrType, "Transceiver T&ype:", {Op::Transceiver, Op::TxOnly, Op::RxOnly}), 1,
                      0);
    groups->addWidget(group(Fr::CsmaMode, "Disable T&x w/Carrier Present:",
                            {Op::CsmaDisabled, Op::CsmaBuffer, Op::CsmaDiscard}),
                      1, 1);
    auto* warp = new QGroupBox("Frequency Warp");
    warp->setToolTip("Adjusts the TalvoraGX's operating frequency");
    auto* wl = new QHBoxLayout(warp);
    wl->addWidget(makeCheck(Ck::EnableFreqWarp, "Enable Adjust"));
    checks[I(Ck::EnableFreqWarp)]->setToolTip("Click to adjust the TalvoraGX's operating frequency");
    wl->addWidget(makeField(Fd::FreqWarp));
    fields[I(Fd::FreqWarp)]->setToolTip("Adjusts the TalvoraGX's operating frequency");
    groups->addWidget(warp, 2, 0, 1, 2);
    g->addLayout(groups, rows.row, 0, 1, 3);
    auto* l = new QVBoxLayout(page);
    l->addWidget(frame);
    l->addStretch();
    return page;
}

// Builds the page for tab 3. The rows are a fixed set of kFreqRows widgets; scrolling does not
// move them but changes the channel labels and values that render puts in them.
QWidget* RadioParmsView::buildFreqTab() {
    auto* page = new QWidget;
    auto* frame = new QGroupBox("Radio Frequencies:");
    tabFrames[3] = frame;
    auto* fl = new QVBoxLayout(frame);
    frameMultiChan = new QGroupBox("Multi Channel:");
    auto* rows = new QGridLayout(frameMultiChan);
    rows->addWidget(new QLabel("Chan:"), 0, 0);
    rows->addWidget(new QLabel("Rx Frequency:"), 0, 1);
    rows->addWidget(new QLabel("Tx Frequency:"), 0, 2);
    rows->addWidget(new QLabel("Tx Power:"), 0, 3);
    // Grid row 0 holds the headings, so channel row r sits at r + 1: the first at 1, the second at
    // 2. The scroll bar below starts at row 1 for the same reason and spans all the channel rows.
    for (int r = 0; r < kFreqRows; ++r) {
        labelFreqChanNum[r] = new QLabel;
        rows->addWidget(labelFreqChanNum[r], r + 1, 0);
        rows->addWidget(makeField(RxFreq(r)), r + 1, 1);
        rows->addWidget(makeField(TxFreq(r)), r + 1, 2);
        rows->addWidget(makeField(PwrSetting(r)), r + 1, 3);
        labelFreqChanNum[r]->setBuddy(fields[I(RxFreq(r))]);
    }
    rows->addWidget(makeSlider(Sl::FreqChannels, Qt::Vertical), 1, 4, kFreqRows, 1);
    fl->addWidget(frameMultiChan);
    buttonDefaultFreqs = new QPushButton("Default Fre&q");
    QObject::connect(buttonDefaultFreqs, &QPushButton::clicked, buttonDefaultFreqs,
                     [this] { owner_.buttonDefaultFreqsClick(); });
    fl->addWidget(buttonDefaultFreqs, 0, Qt::AlignLeft);
    // The notes wrap to the page's width: on one line each, the longer one made the page wider than a
    // small screen's client area, and it was read only by scrolling sideways.
    for (const char* note :
         {"Note:  Frequencies are in MHz.",
          "Note:  Tx Power (0 - 255) is a ratio of Full Power.  Where 255 is Full Power and "
          "128 is less than Half Power."}) {
        auto* label = new QLabel(note);
        label->setWordWrap(true);
        fl->addWidget(label);
    }
    auto* l = new QVBoxLayout(page);
    l->addWidget(frame);
    l->addStretch();
    return page;
}

// Maps an event's receiver to the widget that stands for it in a drag or a focus change: a text
// box is itself, a Spinval's inner digits box becomes the Spinval. Anything else gives null, which
// the callers have to expect.
QWidget* RadioParmsView::dragSourceOf(QObject* watched) const {
    if (watched == textComment || watched == textSerNum) return static_cast<QWidget*>(watched);
    for (Spinval* f : fields)
        if (f && f->textDigits() == watched) return f;
    return nullptr;
}

// The serial number, board revision and frequency warp may be dragged from but not dropped on. A
// null target matches no field and is refused, so the result of dragSourceOf can be passed in
// directly.
bool RadioParmsView::acceptsDrop(const QWidget* target) const {
    if (target == textComment) return true;
    if (target == textSerNum || target == fields[I(Fd::ModemBoardRev)] || target == fields[I(Fd::FreqWarp)])
        return false;
    for (Spinval* f : fields)
        if (f == target) return true;
    return false;
}

// A null pointer or a widget of another kind gives an empty string, because qobject_cast returns
// null for both.
static QString TextOf(const QWidget* w) {
    if (auto* f = qobject_cast<const Spinval*>(w)) return f->Text();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    return {};
}

// Replaces the target's whole text with the source's and gives it the focus. With a null source
// nothing is copied, yet the focus still moves and the result is true; false means only that the
// target takes no drops.
bool RadioParmsView::dropOnto(QWidget* target, QWidget* source) {
    if (!acceptsDrop(target)) return false;
    if (source) {
        const QString text = TextOf(source);
        if (auto* f = qobject_cast<Spinval*>(target))
            f->setText(text);
        else if (auto* e = qobject_cast<QLineEdit*>(target))
            e->setText(text.left(e->maxLength()));
    }
    if (auto* f = qobject_cast<Spinval*>(target))
        f->textDigits()->setFocus(Qt::OtherFocusReason);
    else
        target->setFocus(Qt::OtherFocusReason);
    return true;
}

// Runs the drag to its end: exec returns after the drop or the cancel, and events are handled
// meanwhile. Qt deletes the drag object, which in turn owns the mime data. Only copying is
// offered, so the source keeps its text, and the plain text lets other programs take it.
void RadioParmsView::startDrag(QWidget* source) {
    auto* drag = new QDrag(source);
    auto* mime = new QMimeData;
    mime->setData(kDragFormat, QByteArray::number(reinterpret_cast<quintptr>(source)));
    mime->setText(TextOf(source));
    drag->setMimeData(mime);
    drag->setPixmap(source->grab().scaledToHeight(16));
    drag->exec(Qt::CopyAction);
}

// Sees the events of every object in the application, so anything outside this view is passed on
// first. True ends the event's handling. A box that also has this filter installed on itself comes
// through a second time when the first pass returns false, so work done before such a return must
// bear repeating.
bool RadioParmsView::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool mine = widget && (widget == this || isAncestorOf(widget));
    if (!mine) return false;
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // The editor gets first choice of each key; Return and Escape are looked at only when
            // it declines.
            if (owner_.previewKey(virtualKeyFromQt(key->key()), shiftStateFromQt(key->modifiers())))
                return true;
            // Enter on the numeric keypad carries KeypadModifier, so that is let through too. With
            // Shift, Ctrl or Alt held, these keys go on to the focused widget.
            if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
                if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                    // Return on a button is meant for that button (Return on Cancel must not
                    // program); anywhere else it is OK's.
                    auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
                    (focused && isAncestorOf(focused) ? focused : buttonOk)->click();
                    return true;
                }
                if (key->key() == Qt::Key_Escape) {
                    buttonCancel->click();
                    return true;
                }
            }
            return false;
        }
        case QEvent::FocusIn: {
            QWidget* source = dragSourceOf(watched);
            // A menu that borrowed the keyboard (Edit's, for Copy) hands back a box whose selection
            // stays what it was.
            const bool fromMenu = MenuBorrowsFocus(static_cast<QFocusEvent*>(event)->reason());
            if ((source == textComment || source == textSerNum) && !fromMenu) {
                auto* e = static_cast<QLineEdit*>(source);
                e->setSelection(0, static_cast<int>(e->text().size()));
            }
            // Here source is null for widgets that are neither fields nor text boxes; no built
            // field is null, so nothing matches then.
            for (int i = 0; i < I(Fd::Count); ++i)
                if (fields[i] == source) owner_.fieldFocused(static_cast<Fd>(i));
            return false;
        }
        // Consumed so that the line edit does not also select the word under the pointer. The
        // numeric fields start their drags through DblClick instead.
        case QEvent::MouseButtonDblClick:
            if (watched == textComment || watched == textSerNum) {
                startDrag(static_cast<QWidget*>(watched));
                return true;
            }
            return false;
        // One cast serves both cases, since Qt derives the enter event from the move event.
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (e->mimeData()->hasFormat(kDragFormat) && acceptsDrop(dragSourceOf(watched))) {
                e->acceptProposedAction();
                return true;
            }
            // Returning true after ignoring keeps the widget's own handler out; a line edit would
            // otherwise accept plain text and insert it at the caret.
            e->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            QWidget* target = dragSourceOf(watched);
            // Qt gives a null source when the drag began in another application; dropOnto allows
            // for that.
            auto* source = qobject_cast<QWidget*>(e->source());
            if (target && dropOnto(target, source)) e->acceptProposedAction();
            return true;
        }
        default:
            return false;
    }
}

// ---- Window -------------------------------------------------------------------------------------

QWidget* formRadioParms::createView() {
    return new RadioParmsView(*this);
}

// UpdateChanges stops before its own render unless loaded() holds, and the range list is filled
// after it in either case, so the closing render is needed to show that list.
void formRadioParms::Form_Load() {
    editor_.Load();
    UpdateChanges();
    editor_.FillRangeList();
    render();
}

// The comment window is told first, and even when this window is not loaded, because it has to
// follow the record on its own account. Only a loaded window then takes workingParms into its
// editor, replacing what was being edited.
void formRadioParms::UpdateChanges() {
    if (shell_)
        if (ToolWindow* commentId = shell_->toolWindow(WindowId::formProgCommentID))
            commentId->UpdateChanges();
    if (!loaded()) return;
    editor_.UpdateChanges(workingParms);
    render();
}

// Returns true only if the edits were accepted and are now in workingParms. A refused commit
// leaves workingParms as it was, so a caller that gets false must not go on as if the record were
// up to date.
bool formRadioParms::SaveChanges() {
    if (!loaded()) return false;
    const int code = editor_.Commit();
    // Rendered before the result is looked at, so that a focus request or a changed control left
    // by a refused commit reaches the screen too.
    render();
    if (code != kCommitted) return false;
    workingParms = editor_.editParms;
    if (shell_) shell_->ShowRadioIdentity(editor_.editParms.VersionInfo, editor_.editParms.TableParms, false);
    return true;
}

void formRadioParms::SelectFrequencyInError(int16_t freqIndex) {
    if (!loaded()) return;
    // Callers hand in a frequency field's index; an index past the last field (255 among them)
    // still shows the frequency rows, scrolled to the end, with no field focused.
    editor_.SelectFrequencyInError(freqIndex);
    render();
}

// Like the handlers below it, this changes the editor and then renders everything, since one
// choice may alter lists, limits or enabled states elsewhere in the window.
void formRadioParms::comboActivated(Cb id, int index) {
    editor_.selectCombo(id, index);
    render();
}

// Dragging the channel scroll bar from 0 to 5 sends its values with scrolling true, and the editor
// then holds 5. The release sends 5 again with scrolling false, which matches and takes the first
// branch. An arrow click brings a value the editor does not hold yet, so it goes to setSlider.
void formRadioParms::sliderMoved(Sl id, int value, bool scrolling) {
    if (id == Sl::FreqChannels && !scrolling && value == editor_.slider(id).value) {
        // The release after a drag: the rows are filled already, only the focus goes back.
        editor_.focus = FocusRequest{FocusRequest::Field, editor_.lastFocusedField, Cb::ModemType, false};
    } else {
        editor_.setSlider(id, value, scrolling);
    }
    render();
}

void formRadioParms::optionClicked(Op id) {
    editor_.selectOption(id);
    render();
}

void formRadioParms::checkClicked(Ck id, bool checked) {
    editor_.setCheck(id, checked);
    render();
}

void formRadioParms::tabChanged(int tab) {
    editor_.selectTab(tab);
    render();
}

// Stores the text without rendering, so other controls follow at the next render. render does not
// block the fields' notifications, so the flag test is what keeps its writes from being stored as
// typing.
void formRadioParms::fieldChanged(Fd id, const QString& text) {
    if (!rendering_) editor_.setFieldText(id, text);
}

// The rendering() check is made by the view's handler, so another caller would have to make its
// own.
void formRadioParms::commentChanged(const QString& text) {
    editor_.c.comment = text;
}

void formRadioParms::fieldFocused(Fd id) {
    editor_.fieldGotFocus(id);
}

// True tells the event filter to consume the key. A key the editor declines changes nothing and
// costs no render.
bool formRadioParms::previewKey(int keyCode, int shift) {
    if (!editor_.PreviewKey(keyCode, shift)) return false;
    render();
    return true;
}

void formRadioParms::buttonOkClick() {
    RadioParmsView* v = view();
    if (!v) return;
    // Taking the focus makes the field being edited complete its entry first.
    v->buttonOk->setFocus(Qt::OtherFocusReason);
    // A refused commit leaves the window open, with the editor's state already rendered. Nothing
    // touches the view after unload.
    if (SaveChanges()) unload();
}

void formRadioParms::buttonCancelClick() {
    // Uncommitted edits live only in editor_, so closing without SaveChanges leaves workingParms
    // alone.
    unload();
}

void formRadioParms::buttonDefaultFreqsClick() {
    editor_.DefaultFrequencies();
    render();
}

// Copies the editor's controls into the widgets, then carries out the pending focus request. It
// does nothing without a view, in which case the request stays in the editor.
void formRadioParms::render() {
    RadioParmsView* v = view();
    if (!v) return;
    rendering_ = true;
    const EditorControls& c = editor_.c;
    for (int i = 0; i < I(Cb::Count); ++i) {
        QComboBox* box = v->combos[i];
        const ComboState& s = c.combos[i];
        QSignalBlocker block(box);
        // The list is rebuilt only if an item's text or data differs. Data is compared too,
        // because two lists can read alike and still stand for different values.
        bool same = box->count() == static_cast<int>(s.items.size());
        for (int k = 0; same && k < box->count(); ++k)
            same = box->itemText(k) == s.items[k].first && box->itemData(k).toInt() == s.items[k].second;
        if (!same) {
            box->clear();
            for (const auto& [text, data] : s.items) box->addItem(text, data);
        }
        // Set after the items, since clear() drops the current index.
        box->setCurrentIndex(s.index);
        box->setEnabled(s.enabled);
    }
    for (int i = 0; i < I(Sl::Count); ++i) {
        QScrollBar* bar = v->sliders[i];
        const SliderState& s = c.sliders[i];
        QSignalBlocker block(bar);
        // The range goes before the value, because Qt clamps a value to the range in force: moving
        // from 0-10 to 0-50 with a value of 40, the reverse order would leave 10.
        bar->setRange(s.min, s.max);
        bar->setSingleStep(s.smallStep);
        bar->setPageStep(std::max(s.largeStep, 1));
        // During a drag the thumb belongs to the user; writing the value back would pull it from
        // under the pointer.
        if (!bar->isSliderDown()) bar->setValue(s.value);
        bar->setEnabled(s.enabled);
        bar->setVisible(s.visible);
        v->sliderLabels[i]->setText(s.label);
    }
    for (int i = 0; i < I(Op::Count); ++i) {
        QRadioButton* b = v->options[i];
        const OptionState& s = c.options[i];
        QSignalBlocker block(b);
        b->setText(s.caption);
        b->setChecked(s.selected);
        b->setEnabled(s.enabled);
    }
    for (int i = 0; i < I(Ck::Count); ++i) {
        QCheckBox* b = v->checks[i];
        QSignalBlocker block(b);
        b->setChecked(c.checks[i].checked);
        b->setEnabled(c.checks[i].enabled);
        b->setVisible(c.checks[i].visible);
    }
    for (int i = 0; i < I(Fd::Count); ++i) {
        Spinval* f = v->fields[i];
        const FieldState& s = c.fields[i];
        // The limits are brought up to date before the text, so the new text meets the limits that
        // go with it and not those of the previous state.
        if (f->NumMax() != s.settings.NumMax) f->setNumMax(s.settings.NumMax);
        if (f->MaxLength() != s.settings.MaxLength) f->setMaxLength(s.settings.MaxLength);
        if (f->Text() != s.text) f->textDigits()->setText(s.text);
        f->setEnabled(s.enabled);
        f->setVisible(s.visible);
    }
    for (int i = 0; i < I(Fr::Count); ++i) v->frames[i]->setEnabled(c.frames[i]);
    // One entry for each page made by the four build methods, in tab order.
    for (int i = 0; i < 4; ++i) v->tabFrames[i]->setEnabled(c.tabFrames[i]);
    for (int r = 0; r < kFreqRows; ++r) {
        v->labelFreqChanNum[r]->setText(c.rowLabels[r]);
        // The first row stays in view when the extra rows are hidden. The visibility of the fields
        // beside the labels comes from their own state above.
        v->labelFreqChanNum[r]->setVisible(r == 0 || c.extraRowsVisible);
    }
    v->frameMultiChan->setTitle(c.multiChanCaption);
    // Written only when different, because setText on a line edit sends the caret to the end,
    // which would disturb someone typing in the middle of the comment.
    if (v->textComment->text() != c.comment) v->textComment->setText(c.comment);
    v->textSerNum->setText(c.serNum);
    {
        // Without the blocker, showing the editor's tab would emit currentChanged, the signal that
        // reports the user's choice of a tab.
        QSignalBlocker block(v->tabModemRadioParms);
        v->tabModemRadioParms->setCurrentIndex(c.tab);
    }
    // Cleared before the focus moves, so that notifications set off by the move, such as a field
    // completing its entry, count as real input again.
    rendering_ = false;

    // Taken and cleared before it is acted on: the focus change can lead back into the editor, and
    // a request left in place would pull the focus again at the next render.
    const FocusRequest request = editor_.focus;
    editor_.focus = {};
    if (request.kind == FocusRequest::Field) {
        // This works only now that the tab is showing and the field is enabled, as Qt gives no
        // focus to a disabled widget. The digits box is focused last, so it ends up with the
        // keyboard.
        Spinval* f = v->fields[I(request.field)];
        f->setFocus(Qt::OtherFocusReason);
        f->textDigits()->setFocus(Qt::OtherFocusReason);
        if (request.selectAll) {
            f->setSelStart(0);
            f->setSelLength(static_cast<int>(f->Text().size()));
        }
    } else if (request.kind == FocusRequest::Combo) {
        v->combos[I(request.combo)]->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace tgx
