/*
 * Shows one power level in two linked fields, where a change in either one recalculates the other.
 * Two flags stop the fields from driving each other in a circle: while one conversion writes its
 * result, the opposite one is switched off. The window's place and last level live in a file-wide
 * state that outlasts the window: the constructor reads it, closeEvent fills it, and the static
 * restore and save methods move the place from and to a settings file.
 */
#include "shell/formdbm.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <cmath>

#include "controls/numfield/spinval.h"
#include "core/inifile.h"
#include "windowbase/fielddrag.h"
#include "windowbase/windowplace.h"

namespace tgx {

namespace {
struct DbmState {
    bool openedThisRun = false;
    WindowPlace place;
    // 0 stands for no level yet; it lies below the field's minimum of 10.
    double lastDbm = 0;
};
DbmState state;
constexpr int kEnterKey = 13;
}  // namespace

double DbmToWatts(double dbm) {
    // For 30 dBm: 10^3 x 0.001 = 1 W.
    return std::pow(10.0, dbm / 10.0) * 0.001;
}

double WattsToDbm(double watts) {
    // Written as a negated test so that NaN also gives 0, as zero and negative powers do.
    if (!(watts > 0)) return 0;
    // For 1 W: ln(1000) / ln(10) = 3, times 10 gives 30 dBm.
    return 10.0 * (std::log(watts / 0.001) / std::log(10.0));
}

formDbmConv::formDbmConv(QWidget* parent) : QWidget(parent) {
    setWindowTitle("dBm Converter");
    setAttribute(Qt::WA_DeleteOnClose);
    textDbm = new Spinval(this);
    textDbm->setNumType(12);
    textDbm->setNumFormat("0.0");
    textDbm->setNumMin(10);
    textDbm->setNumMax(50);
    textDbm->setMaxLength(4);
    textDbm->setNumIncUpDn(0.1);
    textDbm->setNumIncPageUpDn(1);
    textDbm->setAlignment(1);
    textDbm->setText("30.0");
    textWatts = new Spinval(this);
    textWatts->setNumType(12);
    textWatts->setNumFormat("0.00");
    // The limits match those of the dBm field: 10 dBm is 0.01 W and 50 dBm is 100 W.
    textWatts->setNumMin(0.01);
    textWatts->setNumMax(100);
    textWatts->setMaxLength(7);
    textWatts->setNumIncUpDn(0.01);
    textWatts->setNumIncPageUpDn(0.1);
    textWatts->setAlignment(1);
    textWatts->setText("1.00");
    auto* buttonCalcWatts = new QPushButton("Calc Watts", this);
    auto* buttonCalcDbm = new QPushButton("Calc dBm", this);
    auto* buttonClose = new QPushButton("&Close", this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("dBm:", this), 0, 0);
    grid->addWidget(textDbm, 0, 1);
    grid->addWidget(buttonCalcWatts, 0, 2);
    grid->addWidget(new QLabel("Watts:", this), 1, 0);
    grid->addWidget(textWatts, 1, 1);
    grid->addWidget(buttonCalcDbm, 1, 2);
    grid->addWidget(buttonClose, 2, 2);

    connect(buttonCalcWatts, &QPushButton::clicked, this, [this] { CalcWatts(); });
    connect(buttonCalcDbm, &QPushButton::clicked, this, [this] { CalcDbm(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { close(); });
    textDbm->Change = [this] { CalcWatts(); };
    textWatts->Change = [this] {
        // A text shorter than four characters is taken as still being typed: "1.5" leaves the dBm
        // field alone, "1.50" converts. Enter converts at any length.
        if (textWatts->Text().size() >= 4) CalcDbm();
    };
    textDbm->KeyDown = [this](int& keyCode, int&) {
        if (keyCode != kEnterKey) return;
        CalcWatts();
        textDbm->setFocus();
    };
    textWatts->KeyDown = [this](int& keyCode, int&) {
        if (keyCode != kEnterKey) return;
        CalcDbm();
        textWatts->setFocus();
    };
    auto* drag = new FieldDragCopy(this);
    drag->add(textDbm);
    drag->add(textWatts);

    PutWindowAtPlace(this, state.place);
    loaded = true;
    state.openedThisRun = true;
    // Both flags are false up to here, so nothing during construction starts a conversion. They
    // must be set before the last level is put back, or the watts would not follow it.
    wattsCalcEnabled_ = true;
    dbmCalcEnabled_ = true;
    if (state.lastDbm != 0) textDbm->setNumVal(state.lastDbm);
}

formDbmConv::~formDbmConv() {
    // The fields go before this window's members are gone; no conversion may run from them.
    textDbm->Change = nullptr;
    textWatts->Change = nullptr;
    loaded = false;
}

void formDbmConv::CalcWatts() {
    if (!wattsCalcEnabled_) return;
    const double watts = DbmToWatts(textDbm->NumVal());
    // Without this the write below could come back through Change and overwrite the level being
    // typed with one from rounded watts: 10.2 dBm is about 0.0105 W, shown as 0.01, which is 10.0
    // dBm.
    dbmCalcEnabled_ = false;
    textWatts->setNumVal(watts);
    dbmCalcEnabled_ = true;
}

void formDbmConv::CalcDbm() {
    if (!dbmCalcEnabled_) return;
    const double dbm = WattsToDbm(textWatts->NumVal());
    wattsCalcEnabled_ = false;
    textDbm->setNumVal(dbm);
    wattsCalcEnabled_ = true;
}

void formDbmConv::closeEvent(QCloseEvent* event) {
    // Inside an MDI area the subwindow around this widget is what the user moves, so its place is
    // the one to keep.
    QWidget* frame = parentWidget() && parentWidget()->inherits("QMdiSubWindow") ? parentWidget() : this;
    TakeWindowPlace(frame, state.place);
    loaded = false;
    state.lastDbm = textDbm->NumVal();
    event->accept();
}

void formDbmConv::ResetRunStateForTests() {
    state = DbmState{};
}

void formDbmConv::RestoreFormParameters(const std::string& fileName, const std::string& sectionName) {
    // Fills only the shared state; the next window to be constructed takes its place from there.
    ReadWindowPlace(fileName, sectionName, state.place);
}

void formDbmConv::SaveFormParameters(const std::string& fileName, const std::string& sectionName) {
    // If the window was never opened in this run, the file keeps what it has.
    if (!state.openedThisRun) return;
    WriteWindowPlace(fileName, sectionName, state.place);
}

}  // namespace tgx
