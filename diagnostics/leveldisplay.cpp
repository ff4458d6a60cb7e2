/*
 * Puts level texts and bar values on a window's widgets: reset picks the idle texts and hands
 * their reading to show.
 */
#include "diagnostics/leveldisplay.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>

#include "diagnostics/diagconv.h"
#include "platform/latin1.h"

namespace tgx {

void LevelDisplay::reset(bool transmitting) const {
    const LevelDisplayTexts t =
        IdleLevelDisplay(transmitting, checkPeakAndRevPwr->isChecked(), checkDbmPwr->isChecked());
    labelXcvrStatus->setText(Latin1Text(t.xcvrStatus));
    checkPeakAndRevPwr->setText(Latin1Text(t.peakAndRevCaption));
    labelTitleLevel->setText(Latin1Text(t.title));
    show(t.reading, t.percent);
}

// Title and box captions stay as reset left them, so reset is needed when keying changes.
void LevelDisplay::show(const std::string& reading, int percent) const {
    labelCurrentLevel->setText(Latin1Text(reading));
    panelCurrentLevel->setValue(percent);
}

}  // namespace tgx
