#include "tuning/formprogrssi.h"

#include "deck/caltables.h"

namespace tgx {

formProgRssi::formProgRssi(ShellHost& shell, const WindowOptions&)
    : CalibrationForm(shell, {.caption = "Calibrate RSSI Table", .programMode = 15, .waitForConnect = true}) {
    labelRssiA2D = new QLabel("0", this);
    labelRssiA2DHex = new QLabel("0x00", this);
    labelTemp = new QLabel("0 C", this);
    labelTempA2DHex = new QLabel("0x00", this);
    addRow("RSSI A/D Value:", labelRssiA2D, labelRssiA2DHex);
    addRow("Temperature:", labelTemp, labelTempA2DHex);
    placeButtons();
}

void formProgRssi::Form_Load(QMdiSubWindow* sub) {
    logic.rxFreqOffset = rxFreqOffset;
    logic.txFreqOffset = txFreqOffset;
    CalibrationForm::Form_Load(sub);
}

void formProgRssi::showTemperature(int16_t index) {
    SetLatin1Text(labelTempA2DHex, HexByteText(index));
    SetLatin1Text(labelTemp, TempIndexToText(index));
}

bool OpenProgRssi(ShellHost& shell, int32_t rxFreqOffset, int32_t txFreqOffset) {
    ToolWindow* window = shell.toolWindow(WindowId::formProgRssi);
    if (!window) return false;
    if (window->loaded()) window->unload();
    formProgRssi::rxFreqOffset = rxFreqOffset;
    formProgRssi::txFreqOffset = txFreqOffset;
    return shell.showOrFocus(WindowId::formProgRssi);
}

}  // namespace tgx
