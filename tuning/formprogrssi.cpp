/*
 * Lays out the RSSI and temperature read-outs and shows a raw temperature count both as hex and as
 * converted text. The shared poll helper rssiAfterTemperature holds that count to 0..255, so the
 * two hex digits carry all of it.
 */
#include "tuning/formprogrssi.h"

#include "deck/caltables.h"

namespace tgx {

formProgRssi::formProgRssi(ShellHost& shell, const WindowOptions& options)
    : CalibrationForm(shell, options,
                      {.caption = kCaption,
                       .programMode = ParmsRdWrMode::WriteCurrentProduction,
                       .waitForConnect = true}) {
    labelRssiA2D = new QLabel("0", this);
    labelRssiA2DHex = new QLabel("0x00", this);
    labelTemp = new QLabel("0 C", this);
    labelTempA2DHex = new QLabel("0x00", this);
    addRow("RSSI A/D Value:", labelRssiA2D, labelRssiA2DHex);
    addRow("Temperature:", labelTemp, labelTempA2DHex);
    placeButtons();
}

void formProgRssi::showTemperature(int16_t index) {
    SetLatin1Text(labelTempA2DHex, HexByteText(index));
    SetLatin1Text(labelTemp, TempIndexToText(index));
}

}  // namespace tgx
