/*
 * Builds the RSSI temperature compensation window by adding three reading rows and two skip
 * buttons to the shared calibration frame; clicks go to the logic object, and its readings come
 * back into the labels.
 */
#include "tuning/formtempcomp.h"

#include "deck/caltables.h"

namespace tgx {

formTempComp::formTempComp(ShellHost& shell, const WindowOptions& options)
    : CalibrationForm(shell, options,
                      {.caption = kCaption,
                       .programMode = ParmsRdWrMode::WriteCurrentProduction,
                       .waitForConnect = true}) {
    labelSavedA2D = new QLabel("0", this);
    labelTemp = new QLabel("0 C", this);
    labelRssiA2D = new QLabel("0", this);
    buttonSkip = new QPushButton("S&kip", this);
    buttonSkipToEnd = new QPushButton("&Skip to End", this);
    buttonSkipToEnd->setToolTip("Skips to End to Build and/or Program Temperature Table.");
    addRow("Saved A/D:", labelSavedA2D);
    addRow("Temperature:", labelTemp);
    addRow("RSSI A/D Value:", labelRssiA2D);
    connect(buttonSkip, &QPushButton::clicked, this, [this] { logic.buttonSkip(); });
    connect(buttonSkipToEnd, &QPushButton::clicked, this, [this] { logic.buttonSkipToEnd(); });
    placeButtons({buttonSkip, buttonSkipToEnd});
}

void formTempComp::showTemperature(int16_t index) {
    // The value is an index, not degrees, so it goes through TempIndexToText, while the two A/D
    // readings are shown as plain numbers.
    SetLatin1Text(labelTemp, TempIndexToText(index));
}

}  // namespace tgx
