/*
 * Keeps incoming diagnostics records in a store and shows them in a grid that is redrawn in
 * batches. Received DMP, CR/LF and UDP data passes to logic; recordDecoded puts a decoded record
 * in store and marks the grid dirty, and the next timerGrid tick resets the model through
 * flushGrid. The filter and display controls act on store, which must have their state before
 * redisplay rebuilds the rows. OnlineWindow holds what lasts from one opening to the next:
 * Form_Load takes the choices from it, unloading writes them back, and its own methods exchange
 * them with the settings file.
 */
#include "diagnostics/formonline.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

#include "controls/numfield/spinval.h"
#include "core/inifile.h"
#include "core/modes.h"
#include "core/shortid.h"
#include "diagnostics/diagreports.h"
#include "platform/latin1.h"
#include "platform/msgbox.h"
#include "platform/progdir.h"
#include "transfer/formparmsgetcurrent.h"
#include "util/numtext.h"
#include "windowbase/comboboxes.h"
#include "windowbase/editops.h"

namespace tgx {

namespace {

// The last entry heads the extra column that columnCount adds for engineering. The other blank
// ones must stay at the positions listed in kAlarmColumns, because paintSection draws the heading
// on their left over them.
constexpr std::array<const char*, kOnlineColumns + 1> kHeadings{
    "Short ID",     "Temp\n(C)", "",           "Batt\n(V)", "", "Local\nRSSI", "", "FwdP\n(W)", "", "RevP",
    "Remote\nRSSI", "",          "Rx Quality", "Time",      ""};

// Each mark belongs to the column just before it: 2 marks the temperature in column 1, and 11 the
// remote RSSI in column 10. RevP in column 9 has no mark.
constexpr std::array<int, 5> kAlarmColumns{2, 4, 6, 8, 11};

bool IsAlarmColumn(int column) {
    return std::find(kAlarmColumns.begin(), kAlarmColumns.end(), column) != kAlarmColumns.end();
}

// An alarm mark's narrow column stands under the heading of the quantity it marks, so that it does
// not read as an empty column of its own between two of data.
class OnlineHeader : public QHeaderView {
  public:
    explicit OnlineHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        // first and last are the ends of a shared heading. For forward power, column 7 and its
        // mark 8 both give 7 and 8; column 9 has no partner and gives 9 and 9, which leaves its
        // rectangle unchanged.
        const int first = IsAlarmColumn(logicalIndex) ? logicalIndex - 1 : logicalIndex;
        const int last = IsAlarmColumn(logicalIndex + 1) ? logicalIndex + 1 : logicalIndex;
        // Both columns draw the one heading across the two, each as much of it as it has to repaint.
        QRect whole = rect;
        // Each end moves by the distance between this section's edge and the pair's edge. With
        // column 7 at x 300, 50 wide, and column 8 at 350, 14 wide, painting 8 moves the left from
        // 350 to 300, and painting 7 moves the right from 349 to 363. Both thus work with 300 to
        // 363, and the text lands in the same place.
        whole.setLeft(rect.left() - (sectionViewportPosition(logicalIndex) - sectionViewportPosition(first)));
        whole.setRight(rect.right() + sectionViewportPosition(last) + sectionSize(last) -
                       sectionViewportPosition(logicalIndex) - sectionSize(logicalIndex));
        // The section passed is first, not logicalIndex: an alarm column's own heading is blank,
        // so the text has to come from the column on its left.
        QHeaderView::paintSection(painter, whole, first);
    }
};

// The grid asks for the width of all its columns, so that its window shows every column where the
// client area has the room; it scrolls sideways only where it has not.
class OnlineGridView : public QTableView {
  public:
    using QTableView::QTableView;
    QSize sizeHint() const override {
        QSize hint = QTableView::sizeHint();
        int width = 2 * frameWidth();
        // Room for the vertical bar is counted even while the bar is not showing, so that its
        // appearance does not take width from the columns and force sideways scrolling.
        if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            width += verticalScrollBar()->sizeHint().width();
        for (int c = 0; c < horizontalHeader()->count(); ++c)
            if (!isColumnHidden(c)) width += columnWidth(c);
        hint.setWidth(std::max(hint.width(), width));
        return hint;
    }
};

}  // namespace

// A valid parent has no rows because the table is flat. The count comes from gridRows, not
// rowsInUse, and data() leaves a row at or past rowsInUse blank.
int OnlineGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : store_.gridRows();
}

int OnlineGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kOnlineColumns + (store_.engineering ? 1 : 0);
}

QVariant OnlineGridModel::data(const QModelIndex& index, int role) const {
    // Alignment is answered before the row check, so it holds for blank rows too.
    if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole || index.row() >= store_.rowsInUse()) return {};
    return Latin1Text(store_.rows()[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())]);
}

// A section equal to kOnlineColumns is accepted, because kHeadings has one entry more than that
// for the engineering column.
QVariant OnlineGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section > kOnlineColumns)
        return {};
    return QString(kHeadings[static_cast<size_t>(section)]);
}

// The rows change in the store without the model being told, so a full reset makes the view ask
// again for the row count and the cells.
void OnlineGridModel::refresh() {
    beginResetModel();
    endResetModel();
}

formOnLine::formOnLine(ShellHost& shell, OnlineWindow& entry) : ModemForm(shell), entry_(entry) {
    setWindowTitle(kCaption);
    // The grid stands above the controls, whose columns it does not share: its width is its own.
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Must be set before the width loop below, which asks the model for its column count;
    // otherwise the extra column would get no width there.
    store.engineering = engineeringFlag;
    model = new OnlineGridModel(store, this);
    gridRxData = new OnlineGridView(this);
    // Column widths are kept by the header, so it has to be replaced before they are set.
    gridRxData->setHorizontalHeader(new OnlineHeader(gridRxData));
    gridRxData->setModel(model);
    gridRxData->verticalHeader()->hide();
    gridRxData->setSelectionMode(QAbstractItemView::NoSelection);
    gridRxData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Nothing in the grid takes a key: Tab moves on to the controls below it.
    gridRxData->setTabKeyNavigation(false);
    // The alarm marks have narrow columns of their own; every column is at least as wide as its
    // heading in this font. Set before the window takes its size, which is the grid's whole width.
    for (int c = 0; c < model->columnCount(); ++c) {
        // Column 13 holds the time and starts from 150, an alarm column from 14 and the others,
        // the engineering column included, from 50. A heading that needs more wins.
        const int design = c == 13 ? 150 : IsAlarmColumn(c) ? 14 : 50;
        gridRxData->setColumnWidth(c, std::max(design, gridRxData->horizontalHeader()->sectionSizeHint(c)));
    }
    outer->addWidget(gridRxData);
    outer->addLayout(grid);

    checkPause = new QCheckBox("P&ause", this);
    checkDmpMode = new QCheckBox("DMP &Mode", this);
    checkDmpMode->setVisible(false);
    buttonStartOnlineNVX = new QPushButton("Start", this);
    buttonStopOnlineNVX = new QPushButton("Stop", this);
    grid->addWidget(checkPause, 1, 0);
    grid->addWidget(checkDmpMode, 1, 1);
    grid->addWidget(buttonStartOnlineNVX, 1, 2);
    grid->addWidget(buttonStopOnlineNVX, 1, 3);

    auto* frameFilter = new QGroupBox("F&ilter:", this);
    auto* filter = new QVBoxLayout(frameFilter);
    optionIdSelected = new QRadioButton("Selected ID", frameFilter);
    optionIdList = new QRadioButton("ID List", frameFilter);
    optionIdOff = new QRadioButton("Off (All IDs)", frameFilter);
    optionIdOff->setChecked(true);
    for (QRadioButton* o : {optionIdSelected, optionIdList, optionIdOff}) filter->addWidget(o);
    grid->addWidget(frameFilter, 2, 0);
    // Radio buttons exclude one another within one parent, so a group box of its own keeps the
    // display choice independent of the filter choice.
    auto* frameDisplay = new QGroupBox("Displa&y:", this);
    auto* display = new QVBoxLayout(frameDisplay);
    optionDisplaySlot = new QRadioButton("Slotted (by ID)", frameDisplay);
    optionDisplayScroll = new QRadioButton("Scroll (by Time)", frameDisplay);
    optionDisplayScroll->setChecked(true);
    display->addWidget(optionDisplaySlot);
    display->addWidget(optionDisplayScroll);
    grid->addWidget(frameDisplay, 2, 1);

    auto* ids = new QGridLayout;
    comboFilterIDs = new QComboBox(this);
    auto* labelList = new QLabel("Filter ID Li&st:", this);
    labelList->setBuddy(comboFilterIDs);
    textLocalId = new Spinval(this);
    textLocalId->setNumMin(1);
    textLocalId->setNumMax(254);
    textLocalId->setLocked(true);
    textLocalId->setText("1");
    auto* labelLocal = new QLabel("L&ocal ID:", this);
    labelLocal->setBuddy(textLocalId->textDigits());
    labelTestCount = new QLabel("0", this);
    labelTestCount->setVisible(engineeringFlag);
    ids->addWidget(labelLocal, 0, 0);
    ids->addWidget(textLocalId, 0, 1);
    ids->addWidget(labelList, 1, 0);
    ids->addWidget(comboFilterIDs, 1, 1);
    ids->addWidget(labelTestCount, 2, 1);
    grid->addLayout(ids, 2, 2, 1, 2);

    grid->addWidget(new QLabel("Progress:", this), 3, 0);
    panelProgress = new QProgressBar(this);
    panelProgress->setRange(0, 100);
    grid->addWidget(panelProgress, 3, 1);
    buttonClear = new QPushButton("C&lear", this);
    buttonSave = new QPushButton("Sa&ve", this);
    buttonClose = new QPushButton("&Close", this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {buttonClear, buttonSave, buttonClose}) buttons->addWidget(b);
    grid->addLayout(buttons, 3, 2, 1, 2);

    timerResponse->setInterval(2000);
    timerGrid = new QTimer(this);
    // Not started here: Form_Load does that once logic has loaded.
    timerGrid->setInterval(kOnlineGridFlushMs);
    connect(timerGrid, &QTimer::timeout, this, [this] { flushGrid(); });
    connect(timerResponse, &QTimer::timeout, this, [this] { timerResponse_Timer(); });
    // toggled also reports a change made by code, so logic.pause follows the box however it is
    // set.
    connect(checkPause, &QCheckBox::toggled, this, [this](bool on) { logic.pause = on; });
    connect(checkDmpMode, &QCheckBox::clicked, this, [this](bool on) { logic.dmpModeClicked(on); });
    connect(buttonStartOnlineNVX, &QPushButton::clicked, this, [this] { logic.startNvx(this); });
    connect(buttonStopOnlineNVX, &QPushButton::clicked, this, [this] { logic.stopNvx(); });
    // clicked, unlike toggled, is not sent by setChecked, so restoring the choices in Form_Load
    // starts no redisplay. It also runs optionsChanged once per click, not once for the button
    // going off and again for the one going on.
    for (QRadioButton* o :
         {optionIdSelected, optionIdList, optionIdOff, optionDisplaySlot, optionDisplayScroll})
        connect(o, &QRadioButton::clicked, this, [this] { optionsChanged(); });
    connect(comboFilterIDs, &QComboBox::activated, this, [this] {
        // Under the other filters a new ID changes nothing on view. It is not lost: optionsChanged
        // reads the box again when Selected ID is clicked.
        if (optionIdSelected->isChecked()) optionsChanged();
    });
    connect(buttonClear, &QPushButton::clicked, this, [this] { buttonClear_Click(); });
    connect(buttonSave, &QPushButton::clicked, this, [this] { buttonSave_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { Unload(); });
    AddDefaultButtons(this, nullptr, buttonClose);
}

// Copies the controls into store, rebuilds its rows and draws them at once instead of waiting for
// the timer.
void formOnLine::optionsChanged() {
    store.filter = optionIdSelected->isChecked() ? OnlineFilter::SelectedId
                   : optionIdList->isChecked()   ? OnlineFilter::IdList
                                                 : OnlineFilter::Off;
    store.slotted = optionDisplaySlot->isChecked();
    store.comboText = comboFilterIDs->currentText().toLatin1().toStdString();
    setCursor(Qt::BusyCursor);
    store.redisplay();
    unsetCursor();
    // Set by hand, because flushGrid returns without drawing when the flag is clear.
    gridDirty_ = true;
    flushGrid();
    // Has to follow flushGrid, which may scroll to the bottom. A changed view starts at its top
    // until the next flush with new data.
    gridRxData->scrollToTop();
}

// However many records arrive between two ticks, they cost one model reset. A tick with nothing
// new returns at once and leaves the scroll position alone.
void formOnLine::flushGrid() {
    if (!gridDirty_) return;
    gridDirty_ = false;
    model->refresh();
    // Only the scrolling display follows the newest data, and only from kOnlineBaseRows rows in
    // use; the slotted one stays where the user left it.
    if (!store.slotted && store.rowsInUse() >= kOnlineBaseRows) gridRxData->scrollToBottom();
}

void formOnLine::Form_Load(QMdiSubWindow* sub) {
    loadBase(sub);
    entry_.openedThisRun = true;
    checkDmpMode->setVisible(engineeringFlag);
    checkDmpMode->setEnabled(engineeringFlag);
    // When loading fails the window unloads itself, and nothing after that may touch it, hence the
    // return.
    if (!logic.load(this)) {
        Unload();
        return;
    }
    // Emptying the store first means the choices below can be set without a redisplay.
    buttonClear_Click();
    // Should a settings file have both filter flags on, ID List wins, since checking it second
    // unchecks Selected ID.
    if (entry_.filterIdSelected) optionIdSelected->setChecked(true);
    if (entry_.filterIdList) optionIdList->setChecked(true);
    if (entry_.slottedDisplay) optionDisplaySlot->setChecked(true);
    // setChecked does not run optionsChanged, so the choices are copied into store here.
    store.filter = optionIdSelected->isChecked() ? OnlineFilter::SelectedId
                   : optionIdList->isChecked()   ? OnlineFilter::IdList
                                                 : OnlineFilter::Off;
    store.slotted = optionDisplaySlot->isChecked();
    timerGrid->start();
}

void formOnLine::Form_Activate() {
    if (loaded()) logic.activate();
}

void formOnLine::timerResponse_Timer() {
    onTime([this] { logic.responseTimeout(); });
}

void formOnLine::buttonClear_Click() {
    store.clear();
    // The text must stay a plain number: decodeFailed reads it back to count on.
    labelTestCount->setText("0");
    gridDirty_ = true;
    flushGrid();
}

void formOnLine::buttonSave_Click() {
    // Brings the grid up to date with the store before the file is chosen, so that records waiting
    // for the next tick are on view too.
    flushGrid();
    if (ChooseReportFile(ReportKind::Online, entry_.onlineFileName)) {
        if (store.rowsInUse() == 0) {
            MsgBox("There is no Online Diagnostics to save yet!");
        } else {
            setCursor(Qt::BusyCursor);
            WriteReportFile(ReportKind::Online, entry_.onlineFileName, OnlineReportText(store.rows()));
            // loaded() is asked again after the write, and once more below, so that the controls
            // are left alone if the window was unloaded meanwhile.
            if (loaded()) unsetCursor();
        }
    }
    if (loaded()) panelProgress->setValue(0);
}

void formOnLine::RxDmpData(int rxDmpIndex) {
    // An index that yields no stored message is dropped here, before logic sees it.
    if (auto m = StoredDmpMessage(rxDmpIndex)) logic.rxDmpData(*m);
}

void formOnLine::RxCrLfData(std::string rxStr) {
    logic.rxCrLfData(rxStr);
}

void formOnLine::RxUdpData(std::string& rxStr, std::string tmpPeerAddrStr, int tmpPeerPort) {
    logic.rxUdpData(rxStr, tmpPeerAddrStr, tmpPeerPort);
}

void formOnLine::UpdateParms(bool& parmsWereFound, bool&) {
    // When the window is not loaded, parmsWereFound keeps the caller's value.
    if (loaded()) logic.updateParms(parmsWereFound);
}

void formOnLine::fetchCurrentParms() {
    // Shown once this activation is over, so that the read window keeps the front and reads.
    FetchCurrentSettings(shell_, this, CurrentParmsSet::Programmable, 0);
}

void formOnLine::showLocalId(const VersionInfo& version) {
    // Goes first, so that the ID is put into a field already set up for this version.
    SetupIdField(*textLocalId, version);
    textLocalId->setNumVal(version.shortId);
}

void formOnLine::showNvxButtons(bool visible, bool enabled) {
    for (QPushButton* b : {buttonStartOnlineNVX, buttonStopOnlineNVX}) {
        b->setVisible(visible);
        b->setEnabled(enabled);
    }
}

// Rebuilds the box from diagIdList and keeps the chosen position, not the chosen ID: after the
// list is edited, the same position may hold another one.
void formOnLine::fillFilterCombo() {
    const int remembered = comboFilterIDs->currentIndex();
    {
        const QSignalBlocker block(comboFilterIDs);
        comboFilterIDs->clear();
        QIdComboList list(*comboFilterIDs);
        // The second limit keeps a count larger than the table from reading past its end.
        for (int i = 0; i < diagIdList.diagIdCount && i < kDiagIdEntries; ++i)
            AddIdToCombo(list, DiagEntryId(diagIdList.entries[static_cast<size_t>(i)]), false);
        const int n = comboFilterIDs->count();
        // An empty box gets -1. With nothing chosen before, the first entry is taken; otherwise
        // the old position is cut to the last one, so position 4 in a list now of 3 becomes 2.
        comboFilterIDs->setCurrentIndex(n == 0 ? -1 : remembered < 0 ? 0 : std::min(remembered, n - 1));
    }
    store.comboText = comboFilterIDs->currentText().toLatin1().toStdString();
    // The text is refreshed under every filter, but the rows depend on it only under Selected ID,
    // so only then are they rebuilt.
    if (optionIdSelected->isChecked()) optionsChanged();
}

void formOnLine::recordDecoded(const OnlineDiagRecord& record) {
    // Only marks the grid, leaving the drawing to flushGrid. A record for which store() returns
    // false causes no redraw.
    if (store.store(record)) gridDirty_ = true;
}

void formOnLine::decodeFailed() {
    if (!engineeringFlag) return;
    // The label itself is the counter: its text is read, raised by one and written back, so "41"
    // becomes "42".
    labelTestCount->setText(QString::number(labelTestCount->text().toLongLong() + 1));
}

// Stops the grid timer first, then saves the place and the choices while the subwindow and the
// controls can still be read, and lets logic go last.
void formOnLine::unloading() {
    timerGrid->stop();
    TakeWindowPlace(sub_, entry_.place);
    entry_.filterIdSelected = optionIdSelected->isChecked();
    entry_.filterIdList = optionIdList->isChecked();
    entry_.slottedDisplay = optionDisplaySlot->isChecked();
    logic.unload(this);
}

// One form exists at a time: a second call brings the open one to the front.
void OnlineWindow::show(const WindowOptions&) {
    if (loaded()) {
        focus();
        return;
    }
    auto* form = new formOnLine(shell_, *this);
    // The place is applied in the callback because the subwindow it needs exists only once open
    // has made it.
    open(form, [this](QMdiSubWindow* sub) { PutWindowAtPlace(sub, place); });
}

void OnlineWindow::RestoreFormParameters(const std::string& fileName, const std::string& sectionName) {
    ReadWindowPlace(fileName, sectionName, place);
    // On and off as "True" and "False", or as numbers (non-zero on) where an older file has them.
    ReadIniField(fileName, sectionName, "ID List", filterIdList);
    ReadIniField(fileName, sectionName, "ID Selected", filterIdSelected);
    ReadIniField(fileName, sectionName, "Slotted Display", slottedDisplay);
    // Without a stored name the report goes to the default file in the program folder.
    onlineFileName = ReadIniValue(fileName, sectionName, "Online Diagnostics File",
                                  platform::ProgramFolder() + "/" + kDefaultOnlineReport);
}

void OnlineWindow::SaveFormParameters(const std::string& fileName, const std::string& sectionName) {
    // If the window was not opened in this run, the stored settings are left untouched. The
    // choices written below are those last restored or copied by unloading, so changes in a form
    // still open are not among them.
    if (!openedThisRun) return;
    WriteWindowPlace(fileName, sectionName, place);
    WriteSetting(fileName, sectionName, "ID List", filterIdList);
    WriteSetting(fileName, sectionName, "ID Selected", filterIdSelected);
    WriteSetting(fileName, sectionName, "Slotted Display", slottedDisplay);
    WriteSetting(fileName, sectionName, "Online Diagnostics File", onlineFileName);
}

}  // namespace tgx
