// The RSSI Temp Comp window: the calibration frame over TempCompLogic, with the stored point, the
// temperature and RSSI readings, and Skip and Skip to End beside OK.
#pragma once

#include <QLabel>
#include <QPushButton>

#include "tuning/formcalibration.h"
#include "tuning/tempcomp_logic.h"

namespace tgx {

class formTempComp : public CalibrationForm<TempCompHost, TempCompLogic> {
  public:
    static constexpr const char* kCaption = "RSSI Temp Comp";
    formTempComp(ShellHost& shell, const WindowOptions& options);

    QLabel* labelSavedA2D = nullptr;
    QLabel* labelTemp = nullptr;
    QLabel* labelRssiA2D = nullptr;
    QPushButton* buttonSkip = nullptr;
    QPushButton* buttonSkipToEnd = nullptr;

    // TempCompHost
    void showSavedA2D(int16_t value) override { labelSavedA2D->setText(QString::number(value)); }
    void showTemperature(int16_t index) override;
    void showRssiA2D(int16_t value) override { labelRssiA2D->setText(QString::number(value)); }
};

using TempCompWindow = QueryWindow<formTempComp>;

}  // namespace tgx
