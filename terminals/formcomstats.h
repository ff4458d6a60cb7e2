// The port statistics window: both ports' state, lines and counters side by side, refreshed every
// 50 ms. It only watches: it registers with no port and changes no line.
#pragma once

#include <array>

#include "terminals/comstats_logic.h"
#include "transfer/querywindow.h"
#include "windowbase/loadedform.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

namespace tgx {

class formComStats : public LoadedForm {
  public:
    static constexpr const char* kCaption = "Port Statistics";
    formComStats(ShellHost& shell, const WindowOptions& options);

    struct PortPanel {
        QGroupBox* frame = nullptr;
        QLabel* labelBaudRate = nullptr;
        std::array<QCheckBox*, 5> lineBoxes{};  // RTS, DTR, CTS, DSR, DCD
        QLabel* labelBytesTxed = nullptr;
        QLabel* labelBytesRxed = nullptr;
        QLabel* labelFramingErrors = nullptr;
        QLabel* labelDribbleBytes = nullptr;
        QLabel* labelDribbleBytesDescription = nullptr;
        QPushButton* buttonClear = nullptr;
        int shownPortNumber = 0;
        PortStatsView view;
    };

    PortPanel primary;
    PortPanel secondary;
    QPushButton* buttonClose = nullptr;
    QTimer* timerPolling = nullptr;

    void timerPolling_Timer();
    void buttonClear_Click(bool ofPrimary);

  protected:
    void load() override;
    void unloaded() override;

  private:
    PortPanel buildPanel(const char* name);
    void refresh(PortPanel& panel, classComm& port, const char* prefix, bool ofPrimary);
    void showCounters(PortPanel& panel, const PortStatsView& v);

    QString baseCaption_;
};

using ComStatsWindow = QueryWindow<formComStats>;

}  // namespace tgx
