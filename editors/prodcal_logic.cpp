// The calibration points of the production test record editor: five power points on the Advanced
// tab; the RSSI threshold, six RSSI calibration points and the 6 x 6 temperature-compensation grid
// on the RSSI Info tab. Each list shows one point; choosing another files the shown values back
// under the point they belong to first.
#include <algorithm>
#include <cmath>
#include <string>

#include "diagnostics/diagconv.h"
#include "editors/prodfreqs_logic.h"

namespace tgx {

namespace {

constexpr int kPowerPoints = 5;
constexpr int kRssiPoints = 6;
constexpr int kTempPoints = 6;
// In tenths of a watt, so 7.5 W. It must equal the upper limit given to the PwrW slider in
// resetControls.
constexpr int kMaxPowerTenths = 75;
constexpr int kMaxRssiLevel = 90;

// The guard for list indexes, which may name no point; a negative index fails here before it is
// cast to an unsigned array index.
bool inRange(int index, int count) {
    return index >= 0 && index < count;
}

// A level outside the slider's range is shown at the nearer end: 120 shows as 90, and reading the
// controls back then files 90.
int levelOnSlider(int16_t level) {
    return std::clamp<int>(level, 0, kMaxRssiLevel);
}

// The labels count from zero and the item data equals the index, so "Point 3" is array element 3.
std::vector<std::pair<std::string, int32_t>> pointItems(int count) {
    std::vector<std::pair<std::string, int32_t>> items;
    for (int n = 0; n < count; ++n) items.emplace_back("Point " + std::to_string(n), n);
    return items;
}

}  // namespace

// Rounds instead of truncating because most tenths have no exact float: 4.7 W is held as about
// 4.6999998, which gives 46.999998 and must become 47, not 46. A record with 9.0 W gives 90 and is
// held at 75.
int PowerToSlider(float watts) {
    const double tenths = std::nearbyint(static_cast<double>(watts) / 0.1);
    if (!(tenths > 0)) return 0;  // below the slider, or no number at all
    return tenths > kMaxPowerTenths ? kMaxPowerTenths : static_cast<int>(tenths);
}

// The way back from PowerToSlider: 47 becomes 4.7 W. Power read from the slider is therefore in
// steps of 0.1 W.
float SliderToPower(int value) {
    return static_cast<float>(value * 0.1);
}

// ---- show and read ------------------------------------------------------------------------------

void ProdFreqsEditor::showPowerPoint(int point) {
    // A point out of range leaves the slider and field as they were.
    if (!inRange(point, kPowerPoints)) return;
    const auto i = static_cast<std::size_t>(point);
    slider(PfSlider::PwrW).set(PowerToSlider(editTestParms.powerCalPoints.powerW[i]));
    field(PfField::PwrCalA2D).setNumVal(editTestParms.powerCalPoints.powerAd[i]);
}

// The grid is indexed by RSSI point first and temperature point second. Both must be valid,
// otherwise the old reading stays in the field.
void ProdFreqsEditor::showTempCompReading(int rssiPoint, int tempPoint) {
    if (!inRange(rssiPoint, kRssiPoints) || !inRange(tempPoint, kTempPoints)) return;
    field(PfField::RssiTempCompA2D)
        .setNumVal(editTestParms.tempComp
                       .adPoints[static_cast<std::size_t>(rssiPoint)][static_cast<std::size_t>(tempPoint)]);
}

void ProdFreqsEditor::refreshTempCompLevel(int rssiPoint) {
    if (!inRange(rssiPoint, kRssiPoints)) return;
    // Taken from the compensation table's own levels, not from the calibration points;
    // rssiDbmValueChange and copyRssiLevels keep the two in line.
    labelRssiTempCompDbmValue =
        FormatRssiDbm(editTestParms.tempComp.rssiLevel[static_cast<std::size_t>(rssiPoint)]);
}

void ProdFreqsEditor::showCalibration() {
    // Shows the points the lists name at present and does not move the remembered indexes, so a
    // refresh does not change which point is chosen.
    TransceiverParms& r = editTestParms;
    showPowerPoint(list(PfList::PwrPoint).index);
    slider(PfSlider::RssiThreshold).set(levelOnSlider(r.rssiThreshold));
    const int i = list(PfList::RssiCalPoint).index;
    if (inRange(i, kRssiPoints)) {
        slider(PfSlider::RssiDbmValue)
            .set(levelOnSlider(r.rssiCalPoints.rssiLevel[static_cast<std::size_t>(i)]));
        field(PfField::RssiCalA2D).setNumVal(r.rssiCalPoints.rssiAd[static_cast<std::size_t>(i)]);
    }
    const int c = list(PfList::RssiTempPoint).index;
    if (inRange(c, kTempPoints))
        field(PfField::RssiTemp).setNumVal(r.tempComp.tempC[static_cast<std::size_t>(c)]);
    showTempCompReading(list(PfList::RssiTempCompPoint).index, c);
}

void ProdFreqsEditor::readCalibration() {
    // Files the controls under the points the lists name now. This holds only while the controls
    // still show those points; the click handlers, which run after a list has moved, use the
    // remembered indexes instead.
    TransceiverParms& r = editTestParms;
    const int p = list(PfList::PwrPoint).index;
    if (inRange(p, kPowerPoints)) {
        r.powerCalPoints.powerW[static_cast<std::size_t>(p)] = SliderToPower(slider(PfSlider::PwrW).value);
        int16_t& ad = r.powerCalPoints.powerAd[static_cast<std::size_t>(p)];
        // The stored reading is passed along as the value to keep, here and for the other number
        // fields.
        ad = fieldInt16(PfField::PwrCalA2D, ad);
    }
    // The threshold is a single value without a point list, so it needs no range check.
    r.rssiThreshold = static_cast<int16_t>(slider(PfSlider::RssiThreshold).value);
    const int i = list(PfList::RssiCalPoint).index;
    if (inRange(i, kRssiPoints)) {
        r.rssiCalPoints.rssiLevel[static_cast<std::size_t>(i)] =
            static_cast<int16_t>(slider(PfSlider::RssiDbmValue).value);
        int16_t& ad = r.rssiCalPoints.rssiAd[static_cast<std::size_t>(i)];
        ad = fieldInt16(PfField::RssiCalA2D, ad);
    }
    const int c = list(PfList::RssiTempPoint).index;
    if (inRange(c, kTempPoints)) {
        int16_t& t = r.tempComp.tempC[static_cast<std::size_t>(c)];
        t = fieldInt16(PfField::RssiTemp, t);
        const int row = list(PfList::RssiTempCompPoint).index;
        if (inRange(row, kRssiPoints)) {
            int16_t& ad = r.tempComp.adPoints[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)];
            ad = fieldInt16(PfField::RssiTempCompA2D, ad);
        }
    }
}

void ProdFreqsEditor::copyRssiLevels() {
    // The calibration levels are the master. SaveChanges calls this after ReadParameters, so a
    // level just read from the slider is included.
    editTestParms.tempComp.rssiLevel = editTestParms.rssiCalPoints.rssiLevel;
}

// ---- load ---------------------------------------------------------------------------------------

void ProdFreqsEditor::prepareCalibration() {
    const TransceiverParms& r = editTestParms;
    // The remembered indexes say whose values the controls hold. They start at 0 to match the
    // values shown next, and those are shown before the lists select point 0, so a handler filing
    // the controls would put point 0's own values back.
    powerPointIndex = rssiPointIndex = tempCompRssiIndex = tempPointIndex = 0;
    showPowerPoint(0);
    slider(PfSlider::RssiDbmValue).set(levelOnSlider(r.rssiCalPoints.rssiLevel[0]));
    field(PfField::RssiCalA2D).setNumVal(r.rssiCalPoints.rssiAd[0]);
    field(PfField::RssiTemp).setNumVal(r.tempComp.tempC[0]);
    field(PfField::RssiTempCompA2D).setNumVal(r.tempComp.adPoints[0][0]);
    list(PfList::PwrPoint).items = pointItems(kPowerPoints);
    list(PfList::PwrPoint).select(0);
    list(PfList::RssiCalPoint).items = pointItems(kRssiPoints);
    list(PfList::RssiCalPoint).select(0);
    list(PfList::RssiTempCompPoint).items = pointItems(kRssiPoints);
    list(PfList::RssiTempCompPoint).select(0);
    list(PfList::RssiTempPoint).items = pointItems(kTempPoints);
    list(PfList::RssiTempPoint).select(0);
    // Each value label shows its slider's value, also a slider still at its initial 0.
    labelPwrValue = FormatPowerWatts(static_cast<int16_t>(slider(PfSlider::PwrW).value));
    labelRssiThresholdDbmValue = FormatRssiDbm(static_cast<int16_t>(slider(PfSlider::RssiThreshold).value));
    labelRssiCalDbmValue = FormatRssiDbm(static_cast<int16_t>(slider(PfSlider::RssiDbmValue).value));
}

// ---- choosing a point ---------------------------------------------------------------------------

void ProdFreqsEditor::pwrPointClick() {
    // By now the list names the new point, while powerPointIndex still names the one on display.
    // Going from point 0 to 3 files the controls in element 0, shows element 3, then remembers 3.
    // Showing first would lose the edits to point 0.
    TransceiverParms& r = editTestParms;
    if (inRange(powerPointIndex, kPowerPoints)) {
        const auto old = static_cast<std::size_t>(powerPointIndex);
        r.powerCalPoints.powerW[old] = SliderToPower(slider(PfSlider::PwrW).value);
        r.powerCalPoints.powerAd[old] = fieldInt16(PfField::PwrCalA2D, r.powerCalPoints.powerAd[old]);
    }
    showPowerPoint(list(PfList::PwrPoint).index);
    powerPointIndex = static_cast<int16_t>(list(PfList::PwrPoint).index);
}

void ProdFreqsEditor::rssiCalPointClick() {
    TransceiverParms& r = editTestParms;
    // The old level and reading must be filed before the slider and field are overwritten below.
    if (inRange(rssiPointIndex, kRssiPoints)) {
        const auto old = static_cast<std::size_t>(rssiPointIndex);
        r.rssiCalPoints.rssiLevel[old] = static_cast<int16_t>(slider(PfSlider::RssiDbmValue).value);
        r.rssiCalPoints.rssiAd[old] = fieldInt16(PfField::RssiCalA2D, r.rssiCalPoints.rssiAd[old]);
    }
    const int i = list(PfList::RssiCalPoint).index;
    if (inRange(i, kRssiPoints)) {
        slider(PfSlider::RssiDbmValue)
            .set(levelOnSlider(r.rssiCalPoints.rssiLevel[static_cast<std::size_t>(i)]));
        field(PfField::RssiCalA2D).setNumVal(r.rssiCalPoints.rssiAd[static_cast<std::size_t>(i)]);
    }
    // Remembered even when nothing valid is chosen; the next click then finds an index out of
    // range and files nothing.
    rssiPointIndex = static_cast<int16_t>(i);
}

void ProdFreqsEditor::rssiTempPointClick() {
    TransceiverParms& r = editTestParms;
    // Only the temperature list has moved, so the row can be read from its list while the old
    // column comes from tempPointIndex. With row 2 and a change from temperature 1 to 4, the field
    // is filed in adPoints[2][1] and then shows adPoints[2][4].
    const int row = list(PfList::RssiTempCompPoint).index;
    if (inRange(tempPointIndex, kTempPoints)) {
        const auto old = static_cast<std::size_t>(tempPointIndex);
        r.tempComp.tempC[old] = fieldInt16(PfField::RssiTemp, r.tempComp.tempC[old]);
        if (inRange(row, kRssiPoints)) {
            int16_t& ad = r.tempComp.adPoints[static_cast<std::size_t>(row)][old];
            ad = fieldInt16(PfField::RssiTempCompA2D, ad);
        }
    }
    const int c = list(PfList::RssiTempPoint).index;
    if (inRange(c, kTempPoints))
        field(PfField::RssiTemp).setNumVal(r.tempComp.tempC[static_cast<std::size_t>(c)]);
    showTempCompReading(row, c);
    tempPointIndex = static_cast<int16_t>(c);
}

void ProdFreqsEditor::rssiTempCompPointClick() {
    TransceiverParms& r = editTestParms;
    // The mirror case of rssiTempPointClick: the column comes from its list and the old row from
    // tempCompRssiIndex. Moving from row 1 to 5 at temperature 3 files adPoints[1][3] and shows
    // adPoints[5][3].
    const int c = list(PfList::RssiTempPoint).index;
    if (inRange(tempCompRssiIndex, kRssiPoints) && inRange(c, kTempPoints)) {
        int16_t& ad =
            r.tempComp.adPoints[static_cast<std::size_t>(tempCompRssiIndex)][static_cast<std::size_t>(c)];
        ad = fieldInt16(PfField::RssiTempCompA2D, ad);
    }
    const int row = list(PfList::RssiTempCompPoint).index;
    showTempCompReading(row, c);
    // The level label belongs to the row, so it changes with it; the temperature field belongs to
    // the column and stays.
    refreshTempCompLevel(row);
    tempCompRssiIndex = static_cast<int16_t>(row);
}

// The RSSI calibration slider sets the level of its point in both tables at once.
void ProdFreqsEditor::rssiDbmValueChange() {
    TransceiverParms& r = editTestParms;
    const int v = slider(PfSlider::RssiDbmValue).value;
    labelRssiCalDbmValue = FormatRssiDbm(static_cast<int16_t>(v));
    const int i = list(PfList::RssiCalPoint).index;
    if (inRange(i, kRssiPoints)) {
        r.rssiCalPoints.rssiLevel[static_cast<std::size_t>(i)] = static_cast<int16_t>(v);
        r.tempComp.rssiLevel[static_cast<std::size_t>(i)] = static_cast<int16_t>(v);
    }
    // The grid's list may stand on another point than the calibration list. Its level is taken
    // over from the calibration table as well, and the label is redrawn, so when both lists name
    // point 2 the label follows the slider.
    const int row = list(PfList::RssiTempCompPoint).index;
    if (inRange(row, kRssiPoints)) {
        r.tempComp.rssiLevel[static_cast<std::size_t>(row)] =
            r.rssiCalPoints.rssiLevel[static_cast<std::size_t>(row)];
        refreshTempCompLevel(row);
    }
}

}  // namespace tgx
