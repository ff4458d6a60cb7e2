// The level display the offline diagnostics, user test and bench test windows show alike: the
// transceiver status, the bar with its title and reading, and the two boxes that choose what the
// bar measures. Each window lays the widgets out its own way and names them here.
#pragma once

#include <string>

class QCheckBox;
class QLabel;
class QProgressBar;

namespace tgx {

struct LevelDisplay {
    QLabel *labelXcvrStatus = nullptr, *labelTitleLevel = nullptr, *labelCurrentLevel = nullptr;
    QCheckBox *checkPeakAndRevPwr = nullptr, *checkDbmPwr = nullptr;
    QProgressBar* panelCurrentLevel = nullptr;

    // What the display shows with nothing measured yet, for the transmitter keyed or not and the
    // two boxes as they are ticked.
    void reset(bool transmitting) const;
    void show(const std::string& reading, int percent) const;
};

// The display over the widgets of a window that holds them under these names.
template <typename Form>
LevelDisplay LevelDisplayOf(const Form& form) {
    return {.labelXcvrStatus = form.labelXcvrStatus,
            .labelTitleLevel = form.labelTitleLevel,
            .labelCurrentLevel = form.labelCurrentLevel,
            .checkPeakAndRevPwr = form.checkPeakAndRevPwr,
            .checkDbmPwr = form.checkDbmPwr,
            .panelCurrentLevel = form.panelCurrentLevel};
}

}  // namespace tgx
