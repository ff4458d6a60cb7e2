// The level display shared by the offline diagnostics, user test and bench test windows: each text
// reaches its own widget, and the two boxes are read for what they choose.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>

#include "diagnostics/leveldisplay.h"

namespace tgx::test {

TEST(LevelDisplay, IdleTextsAndReadingsReachTheirOwnWidgets) {
    QLabel status, title, reading;
    QCheckBox peakAndRev, dbm;
    QProgressBar bar;
    bar.setRange(0, 100);
    const LevelDisplay level{.labelXcvrStatus = &status,
                             .labelTitleLevel = &title,
                             .labelCurrentLevel = &reading,
                             .checkPeakAndRevPwr = &peakAndRev,
                             .checkDbmPwr = &dbm,
                             .panelCurrentLevel = &bar};
    // Only the peak / reverse box ticked: a swap of the two boxes would show forward power in dBm.
    peakAndRev.setChecked(true);
    level.show("2.5 W", 40);
    level.reset(true);
    EXPECT_EQ(status.text(), "Tx'ing");
    EXPECT_EQ(peakAndRev.text(), "Re&v Pwr");
    EXPECT_EQ(dbm.text(), "");
    EXPECT_EQ(title.text(), "Rev Pwr");
    EXPECT_EQ(reading.text(), "0.0 W");
    EXPECT_EQ(bar.value(), 0);

    level.show("-85 dBm", 56);
    EXPECT_EQ(reading.text(), "-85 dBm");
    EXPECT_EQ(bar.value(), 56);
    EXPECT_EQ(title.text(), "Rev Pwr");
}

}  // namespace tgx::test
