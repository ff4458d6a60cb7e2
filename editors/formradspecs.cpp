/*
 * Builds the fixed-size dialog in code and keeps its widgets in step with editor_, which holds the
 * values being edited. Typing in a field goes straight into the editor's field text through its
 * Change callback. Choosing a type or range, or pressing Reset, changes the editor first, and
 * render() then copies its state back onto the widgets. OK and Cancel ask the editor whether the
 * window may close. The rendering_ flag separates text set by render() from text typed by the
 * user.
 */
#include "editors/formradspecs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "controls/numfield/spinval.h"
#include "core/radiospecfile.h"
#include "editors/editorwidgets.h"
#include "windowbase/editops.h"
#include "windowbase/fielddrag.h"
#include "windowbase/textfit.h"

namespace tgx {

namespace {

// Positions below are in twips: at 96 dpi a pixel is 1440 / 96 = 15 twips. The division is
// integral, so a size that is not a multiple of 15 loses its remainder; the window's 7875 x 2730
// gives exactly 525 x 182 pixels.
constexpr int kTwipsPerPixel = 15;

QRect Twips(int left, int top, int width, int height) {
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel, height / kTwipsPerPixel};
}

QLabel* Label(QWidget* parent, const char* text, QRect where, Qt::Alignment align = Qt::AlignLeft) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setGeometry(where);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

// One left edge per RsColumn value and one top per tune point, so the order here must follow the
// enum and the row captions.
constexpr std::array<int, kRsColumnCount> kFieldLefts{735, 2100, 3570, 4305, 5040, 5775, 6510, 7245};
constexpr std::array<int, kTunePointCount> kRowTops{1260, 1575, 1890};

}  // namespace

formRadSpecs* formRadSpecs::Open(QWidget* over) {
    auto* w = new formRadSpecs;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::ApplicationModal);
    // Filled before it is shown, so the window never appears with empty lists.
    w->Form_Load();
    if (over) CenterForm(over, w);
    // Having no owner, the window is nobody's to return to: the window it came from (the About box)
    // takes the keyboard back once it goes, however it closes.
    if (QWidget* before = QApplication::activeWindow())
        connect(w, &QObject::destroyed, before, [before] { before->activateWindow(); });
    // The active window was looked up before this call, because afterwards it could be this dialog
    // itself. Passing that window as the connection's context drops the connection if it is
    // destroyed first, so the lambda cannot reach a dead widget.
    w->show();
    FitWindow(w);
    w->activateWindow();
    return w;
}

formRadSpecs::formRadSpecs() {
    setWindowTitle("Setup Default Radio Frequencies and CNs");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint);
    setFixedSize(7875 / kTwipsPerPixel, 2730 / kTwipsPerPixel);

    comboRadioType = new QComboBox(this);
    comboRadioType->setGeometry(Twips(1260, 105, 1170, 315));
    comboRadioRange = new QComboBox(this);
    comboRadioRange->setGeometry(Twips(1260, 420, 1170, 315));
    // The buddy makes the ampersand letter work: Alt+D moves the focus to the type list.
    Label(this, "Ra&dio:", Twips(315, 150, 855, 315))->setBuddy(comboRadioType);
    Label(this, "Ran&ge:", Twips(315, 465, 855, 315))->setBuddy(comboRadioRange);
    Label(this, "OK:", Twips(2625, 105, 750, 225));
    Label(this, "Exit and Save", Twips(3360, 105, 1800, 225));
    Label(this, "Cancel:", Twips(2625, 315, 750, 225));
    Label(this, "Exit and Don't Save", Twips(3360, 315, 1800, 225));
    const std::array<const char*, 9> headings{
        "Chan:", "Rx Frequency:", "Tx Frequency:", "RxCN:", "TxCN:", "RxFC8:", "TxFC8:", "RxFC5:", "TxFC5:"};
    const std::array<int, 9> headingLefts{105, 735, 2100, 3465, 4200, 4935, 5670, 6405, 7140};
    const std::array<int, 9> headingWidths{540, 1275, 1275, 645, 645, 645, 645, 645, 645};
    for (std::size_t i = 0; i < headings.size(); ++i)
        Label(this, headings[i], Twips(headingLefts[i], 945, headingWidths[i], 225),
              i >= 3 ? Qt::AlignHCenter : Qt::AlignLeft);
    const std::array<const char*, kTunePointCount> rows{"&Low:", "&Mid:", "&High:"};
    const std::array<int, kTunePointCount> rowCaptionTops{1305, 1620, 1935};

    auto* drag = new FieldDragCopy(this);
    for (int c = 0; c < kRsColumnCount; ++c)
        for (int p = 0; p < kTunePointCount; ++p) {
            Spinval* f = MakeSpinval(editor_.field(static_cast<RsColumn>(c), p));
            f->setParent(this);
            // The first two columns hold frequencies and are 78 pixels wide; the other six are 29.
            f->setGeometry(Twips(kFieldLefts[static_cast<std::size_t>(c)],
                                 kRowTops[static_cast<std::size_t>(p)], c < 2 ? 1170 : 435, 285));
            fields[static_cast<std::size_t>(c)][static_cast<std::size_t>(p)] = f;
            // While render() runs, the text comes from the editor and must not be written back to
            // it. The captured pointer stays valid because the field is a child of this window.
            f->Change = [this, c, p, f] {
                if (!rendering_) editor_.field(static_cast<RsColumn>(c), p).text = f->Text();
            };
            drag->add(f);
        }
    for (int p = 0; p < kTunePointCount; ++p)
        Label(this, rows[static_cast<std::size_t>(p)],
              Twips(105, rowCaptionTops[static_cast<std::size_t>(p)], 540, 225))
            ->setBuddy(field(RsColumn::RxFreq, p));

    buttonReset = new QPushButton("&Reset Defaults", this);
    buttonReset->setGeometry(Twips(3570, 2310, 1485, 330));
    buttonOk = new QPushButton("&OK", this);
    buttonOk->setGeometry(Twips(5775, 2310, 870, 330));
    buttonOk->setDefault(true);
    buttonCancel = new QPushButton("&Cancel", this);
    buttonCancel->setGeometry(Twips(6825, 2310, 870, 330));

    // Tab starts at Reset, passes the other buttons and both lists, then goes down each column,
    // Low to High, before moving to the next one.
    QWidget* previous = buttonReset;
    auto chain = [&previous](QWidget* next) {
        setTabOrder(previous, next);
        previous = next;
    };
    chain(buttonOk);
    chain(buttonCancel);
    chain(comboRadioType);
    chain(comboRadioRange);
    for (auto& column : fields)
        for (Spinval* f : column) chain(f);

    connect(buttonOk, &QPushButton::clicked, this, [this] { buttonOkClick(); });
    connect(buttonCancel, &QPushButton::clicked, this, [this] { buttonCancelClick(); });
    connect(buttonReset, &QPushButton::clicked, this, [this] { buttonResetClick(); });
    // QComboBox emits activated only for a choice by the user, so render() may refill the lists
    // without coming back here.
    connect(comboRadioType, &QComboBox::activated, this, [this](int index) {
        editor_.chooseType(index);
        render();
    });
    connect(comboRadioRange, &QComboBox::activated, this, [this](int index) {
        editor_.chooseRange(index);
        render();
    });
}

void formRadSpecs::Form_Load() {
    loaded = true;
    editor_.Load(workingRadioSpecs);
    render();
}

void formRadSpecs::buttonOkClick() {
    // On any other result the dialog stays open and shows what the editor's state has become.
    if (editor_.Ok(workingRadioSpecs, RadioSpecsFileName()) == RadSpecsEditor::Exit::Close)
        done(Accepted);
    else
        render();
}

void formRadSpecs::buttonCancelClick() {
    if (editor_.Cancel() == RadSpecsEditor::Exit::Close) done(Rejected);
}

void formRadSpecs::buttonResetClick() {
    // Only the editor's values are replaced here; workingRadioSpecs is not touched until OK.
    editor_.Reset(defaultRadioSpecs);
    render();
}

void formRadSpecs::reject() {
    // QDialog calls reject() for Escape. The cancel path ends in done(), not in reject(), so this
    // does not recurse.
    buttonCancelClick();
}

// The close box drops the edits without a question.
void formRadSpecs::closeEvent(QCloseEvent* event) {
    // Accepting here without the base class handler keeps reject() out of it, so editor_.Cancel()
    // is not asked.
    loaded = false;
    event->accept();
}

void formRadSpecs::done(int result) {
    // The buttons and Escape leave through here, the close box through closeEvent, so both clear
    // the flag.
    loaded = false;
    QDialog::done(result);
}

void formRadSpecs::render() {
    rendering_ = true;
    ShowList(comboRadioType, editor_.comboRadioType);
    ShowList(comboRadioRange, editor_.comboRadioRange);
    for (int c = 0; c < kRsColumnCount; ++c)
        for (int p = 0; p < kTunePointCount; ++p)
            ShowField(field(static_cast<RsColumn>(c), p), editor_.field(static_cast<RsColumn>(c), p));
    rendering_ = false;
}

}  // namespace tgx
