// The Diagnostic IDs and Alarms window: edits the diagnostics ID list (an address per ID, one entry
// the default) and the alarm limits on its own copy, opens and saves "*.dia" files. Its settings,
// restored at start-up, name the file that loads the tables for the whole program.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <string>

#include "diagnostics/formdiagfilt_logic.h"
#include "windowbase/modemform.h"
#include "windowbase/registrations.h"
#include "windowbase/shellhost.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tgx {

class Spinval;
class DiagFiltWindow;

class formDiagFilt : public QWidget, public LoadedWindow {
  public:
    static constexpr const char* kCaption = "Diagnostic IDs and Alarms";
    formDiagFilt(ShellHost& shell, DiagFiltWindow& entry);

    DiagFiltLogic logic;

    std::array<Spinval*, 8> alarmFields{};  // textLoRssi, textHiRssi, textLoTemp, ... textHiFwdP
    Spinval* textFilterID = nullptr;
    Spinval* textNvxAddr = nullptr;
    QComboBox* comboFilterIDs = nullptr;
    QRadioButton* optionDefault = nullptr;
    QPushButton *buttonAdd = nullptr, *buttonDelete = nullptr, *buttonOpen = nullptr, *buttonSave = nullptr,
                *buttonSaveAs = nullptr, *buttonOk = nullptr, *buttonCancel = nullptr;
    QLabel* labelFilename = nullptr;

    bool loaded() const override { return loaded_; }
    void activate() override;
    void Form_Load(QMdiSubWindow* sub);
    void Form_Activate() {}
    void Unload();

    void buttonAdd_Click();
    void buttonDelete_Click();
    void buttonOpen_Click();
    bool buttonSave_Click();
    bool buttonSaveAs_Click();
    void buttonOk_Click();
    void buttonCancel_Click();
    void optionDefault_Click();
    void comboFilterIDs_Click(int index);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void showIdList();
    void showLimits();
    DiagAlarmLimits fieldLimits() const;
    bool writeFile();
    // The user's close: false when the window stays open.
    bool queryUnload();

    ShellHost& shell_;
    DiagFiltWindow& entry_;
    QPointer<QMdiSubWindow> sub_;
    bool loaded_ = false;
    bool updating_ = false;
    bool closingByCode_ = false;
};

class DiagFiltWindow : public FormEntry<formDiagFilt> {
  public:
    explicit DiagFiltWindow(ShellHost& shell) : FormEntry(shell) {}
    ~DiagFiltWindow() override { unload(); }
    void show(const WindowOptions& options) override;
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override;
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override;

    std::string diaFileName;
    WindowPlace place;
    bool openedThisRun = false;
};

}  // namespace tgx
