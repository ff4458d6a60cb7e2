// The Online Diagnostics window: shows the reports units send by themselves as they arrive, filtered
// by unit and alarm-marked, in a grid of one row per report or one per unit; saves a report. Thin over
// OnlineLogic and OnlineStore; the grid is a model over the store, refreshed on a short timer so a
// burst of reports costs one redraw.
#pragma once

#include <QAbstractTableModel>
#include <string>

#include "diagnostics/online_logic.h"
#include "link/requestengine.h"
#include "windowbase/modemform.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;

namespace tgx {

class Spinval;
class OnlineWindow;

// Update interval of the grid (milliseconds).
inline constexpr int kOnlineGridFlushMs = 50;

class OnlineGridModel : public QAbstractTableModel {
  public:
    explicit OnlineGridModel(const OnlineStore& store, QObject* parent = nullptr)
        : QAbstractTableModel(parent), store_(store) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Shows what the store holds now.
    void refresh();

  private:
    const OnlineStore& store_;
};

struct OnlineFormHost : RequestHost, OnlineHost {};

class formOnLine : public ModemForm<OnlineFormHost>, public ParmsReceiver {
  public:
    static constexpr const char* kCaption = "Online Diagnostics";
    formOnLine(ShellHost& shell, OnlineWindow& entry);

    OnlineLogic logic{*this, port()};
    OnlineStore store;
    OnlineGridModel* model = nullptr;

    QTableView* gridRxData = nullptr;
    QCheckBox *checkPause = nullptr, *checkDmpMode = nullptr;
    QPushButton *buttonStartOnlineNVX = nullptr, *buttonStopOnlineNVX = nullptr, *buttonClear = nullptr,
                *buttonSave = nullptr, *buttonClose = nullptr;
    QRadioButton *optionIdSelected = nullptr, *optionIdList = nullptr, *optionIdOff = nullptr,
                 *optionDisplaySlot = nullptr, *optionDisplayScroll = nullptr;
    QComboBox* comboFilterIDs = nullptr;
    Spinval* textLocalId = nullptr;
    QLabel* labelTestCount = nullptr;
    QProgressBar* panelProgress = nullptr;
    QTimer* timerGrid = nullptr;

    void Form_Load(QMdiSubWindow* sub);
    void Form_Activate();
    void timerResponse_Timer();
    void buttonClear_Click();
    void buttonSave_Click();
    // The grid shows what arrived since its last refresh.
    void flushGrid();

    void RxDmpData(int rxDmpIndex) override;
    void RxCrLfData(std::string rxStr) override;
    void RxUdpData(std::string& rxStr, std::string tmpPeerAddrStr, int tmpPeerPort) override;
    void UpdateParms(bool& parmsWereFound, bool& typeMismatch) override;
    bool portRunUnderWay() const override { return logic.requestUnderWay(); }

    // OnlineHost
    void fetchCurrentParms() override;
    void showLocalId(const VersionInfo& version) override;
    void showNvxButtons(bool visible, bool enabled) override;
    void fillFilterCombo() override;
    void recordDecoded(const OnlineDiagRecord& record) override;
    void decodeFailed() override;

  private:
    void unloading() override;
    void optionsChanged();

    OnlineWindow& entry_;
    bool gridDirty_ = false;
};

class OnlineWindow : public FormEntry<formOnLine> {
  public:
    explicit OnlineWindow(ShellHost& shell) : FormEntry(shell) {}
    ~OnlineWindow() override { unload(); }
    void show(const WindowOptions& options) override;
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override;
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override;

    std::string onlineFileName;
    WindowPlace place;
    bool filterIdList = false, filterIdSelected = false, slottedDisplay = false;
    bool openedThisRun = false;
};

}  // namespace tgx
