/*
 * Checks a record's channel frequencies in a fixed sequence: receive restricted bands, receive
 * range, the same two for transmit, then special pairs and raster channel by channel. The passes
 * share result_, and a pass starts only while it is still kFrequenciesValid, so the first pass to
 * set it is the last to run. With messages a fault is shown and coded; silently the frequencies
 * are rewritten in place, so later passes judge the moved values. The limits come from tune points
 * 0 and 2 of the deck's plan.
 */
#include "deck/freqvalidate.h"

#include <string>

#include "core/features.h"
#include "core/freqtext.h"
#include "core/specialfreqs.h"
#include "deck/radiogeneral.h"
#include "deck/synth.h"
#include "deck/synthplan.h"
#include "platform/msgbox.h"

namespace tgx {

namespace {

constexpr int32_t kHardRangeMargin = 1200000;   // Hz beyond the working range: refused outright
constexpr int32_t kSoftRangeMargin = 120000;    // Hz beyond it: the user may override
constexpr int32_t kQ610Range0Width = 16000000;  // the Q610's range 0 receives over 16 MHz

const char* const kSpecialPairTail =
    "\r\nIf you want to use one of the Special Frequencies, both the Rx and Tx Frequencies must be the same";

// A frequency passes when it is a multiple of any one of the steps; it need not fit the others.
// silentStep is the spacing that silent correction rounds down to. In the rows below it is also
// one of the steps, so a rounded frequency passes the same test.
struct RasterRow {
    int32_t rxOffset;
    std::initializer_list<int32_t> steps;
    bool engineeringAddsQuarterStep;  // 2.5 kHz
    bool engineeringPassesAll;
    int32_t silentStep;
    const char* text;
};

// The channel raster of a deck type and range; nullptr where none is checked.
const RasterRow* rasterRow(int32_t deckType, int32_t range) {
    // The rows are static because the caller gets a pointer to one, and because steps does not own
    // its values: the array behind it lives only as long as the row.
    static const RasterRow kQ610{kRxOffsetQ610, {6250, 10000, 5000},
                                 true,          false,
                                 6250,          "is NOT on a 6.25, 10.00 or 5.00 kHz Channel Spacing."};
    static const RasterRow kQ620Wide{
        kRxOffsetQ620, {6250, 10000, 7500, 5000},
        false,         false,
        7500,          "is NOT on a 6.25, 10.00, 7.50 or 5.00 kHz Channel Spacing."};
    // The text names 10.00 kHz although the steps do not: a multiple of 10000 is also one of 5000,
    // so it passes.
    static const RasterRow kQ620Range9{kRxOffsetQ620, {6250, 5000},
                                       false,         false,
                                       6250,          "is NOT on a 6.25, 10.00 or 5.00 kHz Channel Spacing."};
    static const RasterRow kQ620{kRxOffsetQ620, {2500, 4000, 3125},
                                 false,         false,
                                 2500,          "is NOT on a 2.50, 3.125, or 4.00 kHZ Channel Spacing."};
    static const RasterRow kQ690{kRxOffsetQ690, {6250, 10000, 5000},
                                 true,          false,
                                 6250,          "is NOT on a 6.25, 10.00 or 5.00 kHz Channel Spacing."};
    static const RasterRow kWideBand{0, {1250}, false, true, 1250, "is NOT on a 1.25 kHz Channel Spacing."};
    switch (deckType) {
        case 0:
            return &kQ610;
        case 1:
            if (range == 4 || range == 5) return &kQ620Wide;
            return range == 9 ? &kQ620Range9 : &kQ620;
        case 2:
            return &kQ690;
        case 3:
        case 4:
            return &kWideBand;
        default:
            return nullptr;
    }
}

// Engineering mode only widens the test. On the Q610, a transmit frequency of 450002500 leaves
// 2500 over for 6250, 10000 and 5000, and passes in engineering mode alone.
bool onRaster(const RasterRow& row, int64_t s, bool engineering) {
    if (engineering && row.engineeringPassesAll) return true;
    for (int32_t step : row.steps)
        if (s % step == 0) return true;
    return engineering && row.engineeringAddsQuarterStep && s % 2500 == 0;
}

// Keeps the low 32 bits, so a value outside the int32_t range wraps instead of stopping at the
// limit: 4294967297 becomes 1.
int32_t clampToInt32(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

class Validation {
  public:
    Validation(RadioParms& parms, bool showMessages, bool engineering)
        : parms_(parms), radio_(parms.RadioInfo), show_(showMessages), engineering_(engineering) {
        t_ = radio_.radioType;
        r_ = radio_.radioRange;
        const RadioSpecPoint& low = synthplan::TunePoint(t_, r_, 0);
        const RadioSpecPoint& high = synthplan::TunePoint(t_, r_, 2);
        rxLow_ = low.rxFrequency;
        rxHigh_ = high.rxFrequency;
        txLow_ = low.txFrequency;
        txHigh_ = high.txFrequency;
        // The Q610's range 0 is narrowed for receive only: the top 16 MHz of the plan with
        // highBand set, the bottom 16 MHz without. The transmit limits stay as planned.
        if (t_ == 0 && r_ == 0) {
            if (radio_.highBand)
                rxLow_ = rxHigh_ - kQ610Range0Width;
            else
                rxHigh_ = rxLow_ + kQ610Range0Width;
        }
        // Without sixteen-channel support only channel 1 is checked and corrected; the other
        // entries of the record are left as they are.
        channels_ = SupportsSixteenChannels(parms_.VersionInfo) ? kChannelCount : 1;
    }

    int16_t run() {
        // A silent move out of a restricted band leaves the result valid, so the range pass that
        // follows still checks where the frequency landed.
        restrictedPass(false);
        if (result_ == kFrequenciesValid) rangePass(false);
        if (result_ == kFrequenciesValid) restrictedPass(true);
        if (result_ == kFrequenciesValid) rangePass(true);
        if (result_ == kFrequenciesValid) specialAndRasterPass();
        return result_;
    }

  private:
    int32_t& frequencyOf(int i, bool tx) {
        ChannelParms& c = radio_.channels[i];
        return tx ? c.txFrequency : c.rxFrequency;
    }
    // Channel index 2 gives 2 for transmit and 18 for receive. Transmit index 0 gives 0, the same
    // value as kSilentlyCorrected, so a caller needs to know which mode it asked for.
    int16_t codeOf(int i, bool tx) const { return static_cast<int16_t>(tx ? i : i + kRxFrequencyFault); }
    static std::string side(bool tx) { return tx ? "Tx" : "Rx"; }

    void restrictedPass(bool tx) {
        const int64_t low = tx ? txLow_ : rxLow_;
        const int64_t high = tx ? txHigh_ : rxHigh_;
        for (int i = 0; i < channels_; ++i) {
            int32_t& f = frequencyOf(i, tx);
            // The first band that holds the frequency decides; the break below skips the rest, so
            // a channel gets at most one box per side.
            for (const RestrictedBand& band : restrictedBands) {
                if (f < band.lowFrequency || f > band.highFrequency) continue;
                if (show_) {
                    MsgBox(side(tx) + " Frequency (" + FormatFreqMHz(f) + ")" +
                               " is in a Restricted Frequency Band (" + FormatFreqHz(band.lowFrequency) +
                               " - " + FormatFreqMHz(band.highFrequency) + ").",
                           MsgButtons::Ok, MsgIcon::Critical, "Invalid Frequency!");
                    // Later hits still get their box, but the code of the first one is kept.
                    if (result_ == kFrequenciesValid) result_ = codeOf(i, tx);
                } else {
                    // Out of the band on the side that stays inside the working range.
                    const int64_t up = int64_t{band.highFrequency} + band.guard;
                    // Above the band is preferred; below it is taken when the upper landing point
                    // lies more than the soft margin outside the range. With the range ending at
                    // 406000000, 406150000 exceeds the 406120000 limit, so the frequency goes
                    // below the band.
                    if (low - kSoftRangeMargin > up || up > high + kSoftRangeMargin)
                        f = clampToInt32(int64_t{band.lowFrequency} - band.guard);
                    else
                        f = clampToInt32(up);
                }
                break;
            }
        }
    }

    void rangePass(bool tx) {
        const int64_t low = tx ? txLow_ : rxLow_;
        const int64_t high = tx ? txHigh_ : rxHigh_;
        for (int i = 0; i < channels_; ++i) {
            int32_t& f = frequencyOf(i, tx);
            const std::string lead =
                side(tx) + " Frequency (" + FormatFreqMHz(f) + ") for Channel " + std::to_string(i + 1);
            // Both comparisons are strict: a frequency exactly 1.2 MHz beyond the range is not
            // refused here and falls to the soft check.
            if (f < low - kHardRangeMargin || f > high + kHardRangeMargin) {
                const bool tooLow = f < low - kHardRangeMargin;
                if (show_) {
                    MsgBox(lead + " is out of Working Range (" + (tooLow ? "too LOW" : "too HIGH") + ")!",
                           MsgButtons::Ok, MsgIcon::Critical, "Frequency Out Of Range!");
                    result_ = codeOf(i, tx);
                } else {
                    // The landing point is the outer edge of the hard margin: with the range
                    // starting at 450000000, 440000000 becomes 448800000.
                    f = clampToInt32(tooLow ? low - kHardRangeMargin : high + kHardRangeMargin);
                    result_ = kSilentlyCorrected;
                }
                return;
            }
            if (f < low - kSoftRangeMargin || f > high + kSoftRangeMargin) {
                // Silent mode leaves a frequency between the soft and hard margins unchanged and
                // unreported.
                if (!show_) continue;
                const bool tooLow = f < low - kSoftRangeMargin;
                const MsgResult answer = MsgBox(lead + (tooLow ? " is too LOW" : " is too HIGH") +
                                                    " for the Range Selected.\r\nDo you want to Override?",
                                                MsgButtons::YesNo, MsgIcon::None, "Frequency Out Of Range!");
                // Yes accepts this frequency only; the loop goes on, and another channel outside
                // the soft margin asks again.
                if (answer != MsgResult::Yes) {
                    result_ = codeOf(i, tx);
                    return;
                }
            }
        }
    }

    // A negative result means not found. Deck type 4 searches the listed frequencies by frequency
    // alone; the others search by deck type, range and bandwidth as well.
    int16_t lookUp(int32_t f) const {
        return t_ == 4 ? FindListedFreq(f) : FindSpecialFreq(f, t_, r_, radio_.channelBandwidth);
    }

    // False when validation ends here.
    bool specialPair(int i, int16_t rxFound, int16_t txFound) {
        int32_t& fr = radio_.channels[i].rxFrequency;
        int32_t& ft = radio_.channels[i].txFrequency;
        if (radio_.channelBandwidth != 2) {
            if (show_) {
                MsgBox(
                    "One of the Frequencies is a Special (Splinter) Frequency that is only valid in 6.25kHz "
                    "Channel Bandwidth Mode.\r\nIf you want to use one of the Special Frequencies, the "
                    "Channel "
                    "Bandwidth must be set to 6.25kHz",
                    MsgButtons::Ok, MsgIcon::None, "Invalid Channel Bandwidth!");
                result_ = kSpecialNeedsQuarter;
                return false;
            }
            // The bandwidth belongs to the whole record, so this change also applies to the
            // lookups of the channels still to come.
            radio_.channelBandwidth = 2;
        }
        // The pair is compared by table index, so equal results mean both sides hit the same
        // entry.
        if (rxFound == txFound) return true;
        std::string text;
        int16_t code;
        // The code names the side to change: transmit when receive is special, whether or not
        // transmit is too, and receive when only transmit is special.
        if (rxFound >= 0 && txFound >= 0) {
            text = "The Rx Frequency (" + FormatFreqMHz(fr) + ") " + "and Tx Frequency (" +
                   FormatFreqMHz(ft) + ") " + "are both Special (Splinter) Frequencies and are NOT the same.";
            code = codeOf(i, true);
        } else if (rxFound >= 0) {
            text = "The Rx Frequency (" + FormatFreqMHz(fr) + ") is a Special (Splinter) Frequency " +
                   "and Tx Frequency (" + FormatFreqMHz(ft) + ") is NOT.";
            code = codeOf(i, true);
        } else {
            text = "The Tx Frequency (" + FormatFreqMHz(ft) + ") is a Special (Splinter) Frequency " +
                   "and Rx Frequency (" + FormatFreqMHz(fr) + ") is NOT.";
            code = codeOf(i, false);
        }
        if (show_) {
            MsgBox(text + kSpecialPairTail, MsgButtons::Ok, MsgIcon::None, "Invalid Frequency Pair!");
            result_ = code;
            return false;
        }
        // Receive wins when both are special. The result stays as it was, so pairing alone is not
        // reported as a correction.
        if (rxFound >= 0)
            ft = fr;
        else
            fr = ft;
        return true;
    }

    // False when validation ends here.
    bool rasterCheck(int i, bool tx, const RasterRow& row) {
        int32_t& f = frequencyOf(i, tx);
        // The receive raster is counted from the frequency plus the deck's receive offset, so the
        // offset is added before the test and taken off again after rounding.
        const int64_t offset = tx ? 0 : row.rxOffset;
        const int64_t s = int64_t{f} + offset;
        if (onRaster(row, s, engineering_)) return true;
        if (show_) {
            MsgBox(side(tx) + " Frequency (" + FormatFreqMHz(f) + ") " + row.text, MsgButtons::Ok,
                   MsgIcon::None, "Invalid Frequency!");
            result_ = codeOf(i, tx);
            return false;
        }
        // Rounds down to the step: on a wide-band deck 450000600 has 600 left over for 1250 and
        // becomes 450000000.
        f = clampToInt32(s - s % row.silentStep - offset);
        result_ = kSilentlyCorrected;
        return true;
    }

    void specialAndRasterPass() {
        const RasterRow* row = rasterRow(t_, r_);
        for (int i = 0; i < channels_; ++i) {
            const int16_t rxFound = lookUp(radio_.channels[i].rxFrequency);
            const int16_t txFound = lookUp(radio_.channels[i].txFrequency);
            // A channel with a special frequency skips the raster, which it may not fit: 154463750
            // is no multiple of 2500, 4000 or 3125.
            if (rxFound >= 0 || txFound >= 0) {
                if (!specialPair(i, rxFound, txFound)) return;
                continue;
            }
            if (!row) continue;
            if (!rasterCheck(i, false, *row)) return;
            if (!rasterCheck(i, true, *row)) return;
        }
    }

    RadioParms& parms_;
    RadioInfo& radio_;
    bool show_;
    bool engineering_;
    int32_t t_ = 0, r_ = 0;
    // Held in 64 bits so that adding or subtracting the margins cannot overflow.
    int64_t rxLow_ = 0, rxHigh_ = 0, txLow_ = 0, txHigh_ = 0;
    int channels_ = 1;
    int16_t result_ = kFrequenciesValid;
};

}  // namespace

int16_t ValidateFrequencies(RadioParms& parms, bool showMessages, bool engineering) {
    return Validation(parms, showMessages, engineering).run();
}

}  // namespace tgx
