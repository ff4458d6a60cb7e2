/*
 * Shows a count in full decimal beside its low byte in hex: 300 gives "300" and "0x2C".
 */
#include "tuning/formcalibration.h"

namespace tgx {

void ShowCount(QLabel* decimal, QLabel* hex, int16_t value) {
    decimal->setText(QString::number(value));
    SetLatin1Text(hex, HexByteText(value));
}

}  // namespace tgx
