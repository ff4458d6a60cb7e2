// Change lists for display: records that differ in one field at a time.
#include "deck/changelists.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "deck/deck_fixture.h"
#include "deck/radiotables.h"

using namespace tgx;

namespace {

// Provides records whose sixteen channels all have different frequencies, on top of initialised
// deck tables.
class ChangeLists : public test::FreshDeckTables {
  protected:
    void SetUp() override {
        test::FreshDeckTables::SetUp();
        // Has to come after the base SetUp, which resets the very tables filled here.
        InitRadioTables();
    }

    static RadioParms modem(double firmware = 221) {
        RadioParms r;
        r.VersionInfo.modemTypeCode = 2;
        r.VersionInfo.firmwareVersion = firmware;
        r.RadioInfo.radioRange = 5;
        for (int c = 0; c < kChannelCount; ++c) {
            // Channels are 1 MHz apart, from 450.025 MHz to 465.025 MHz, so no two share a
            // frequency.
            r.RadioInfo.channels[c].rxFrequency = 450025000 + c * 1000000;
            r.RadioInfo.channels[c].txFrequency = 450025000 + c * 1000000;
        }
        return r;
    }
};

}  // namespace

TEST_F(ChangeLists, EqualRecordsListNothing) {
    const RadioParms r = modem();
    // The lists append to the caller's text, so with no differences the earlier content must
    // remain as it is.
    std::string text = "kept";
    EXPECT_FALSE(ListTuneChanges(r, r, text));
    EXPECT_EQ(ListDev0Changes(r, r, text), 0);
    EXPECT_EQ(ListDev1Changes(r, r, text), 0);
    EXPECT_EQ(ListDev2Changes(r, r, text), 0);
    EXPECT_EQ(text, "kept");
}

// A line gives the device, the register, then the first and second record's values as three
// digits. Each edit is made to the first record, so the new value stands on the left.
TEST_F(ChangeLists, DeviceLines) {
    struct Case {
        const char* what;
        void (*edit)(RadioParms&);
        const char* dev0;
        const char* dev1;
    };
    // Lines follow differing fields, even where the printed values agree: an origin of 256 has low
    // byte 0, so register 160 shows 000 / 000. Retries and the pre-CSMA flag have no line at all.
    // Three data bits are shifted up four places in register 120, and 3 * 16 = 48.
    const Case cases[] = {
        {"timeout", [](RadioParms& r) { r.Device0Parms.txTimeout = 30; }, "DEV0:031 = 030 / 000\r\n", ""},
        {"origin high bits", [](RadioParms& r) { r.Device0Parms.originAddress = 256; },
         "DEV0:160 = 000 / 000\r\n", ""},
        {"retries", [](RadioParms& r) { r.Device0Parms.maxTxRetries = 3; }, "", ""},
        {"pre-CSMA", [](RadioParms& r) { r.Device0Parms.disablePreCsmaDelay = true; }, "", ""},
        {"fan", [](RadioParms& r) { r.Device0Parms.txControlledFanValue = 7; }, "DEV0:220 = 007 / 000\r\n",
         ""},
        {"scan", [](RadioParms& r) { r.Device0Parms.channelScanTimeValue = 2; }, "DEV0:223 = 002 / 000\r\n",
         ""},
        {"dox", [](RadioParms& r) { r.Device1Parms.doxMode = true; }, "",
         "DEV1:175 = 001 / 130\r\nDEV1:250 = 032 / 000\r\n"},
        {"format", [](RadioParms& r) { r.Device1Parms.port.dataBits = 3; }, "", "DEV1:120 = 048 / 000\r\n"},
    };
    for (const Case& c : cases) {
        const RadioParms second = modem();
        RadioParms first = second;
        c.edit(first);
        std::string text;
        const std::string dev0 = c.dev0, dev1 = c.dev1;
        // The result is the number of lines, so it is checked against the line ends in the
        // expected text.
        EXPECT_EQ(ListDev0Changes(first, second, text), std::count(dev0.begin(), dev0.end(), '\n')) << c.what;
        EXPECT_EQ(text, dev0) << c.what;
        text.clear();
        EXPECT_EQ(ListDev1Changes(first, second, text), std::count(dev1.begin(), dev1.end(), '\n')) << c.what;
        EXPECT_EQ(text, dev1) << c.what;
    }
    // Feature conditions on both records, and the G's register 217.
    RadioParms g = modem(), g2 = modem();
    g.VersionInfo.modemTypeCode = g2.VersionInfo.modemTypeCode = 1;
    g.Device0Parms.txOnly = true;
    std::string text;
    EXPECT_EQ(ListDev0Changes(g, g2, text), 0);
    // The fan value differs, but its line needs firmware that supports it on both sides, and 203
    // on the second record is enough to drop it.
    RadioParms fan = modem(), noFan = modem(203);
    fan.Device0Parms.txControlledFanValue = 9;
    EXPECT_EQ(ListDev0Changes(fan, noFan, text), 0);
    RadioParms type4 = modem();
    type4.VersionInfo.modemTypeCode = 4;
    // A change of type lists registers 15 and 217 although both sides print the same value.
    EXPECT_EQ(ListDev0Changes(type4, modem(), text), 2);
    EXPECT_EQ(text, "DEV0:015 = 128 / 128\r\nDEV0:217 = 000 / 000\r\n");
}

TEST_F(ChangeLists, TuneLines) {
    const RadioParms second = modem();
    RadioParms first = second;
    first.RadioInfo.channels[0].rxGainSet = 9;
    std::string text;
    EXPECT_TRUE(ListTuneChanges(first, second, text));
    std::string expected;
    // One changed gain on channel 0 is reported for every channel, so the expected text names all
    // sixteen.
    for (int n = 0; n < kChannelCount; ++n) expected += "Freq:GainSet(" + std::to_string(n) + ")\r\n";
    EXPECT_EQ(text, expected);

    first = second;
    first.RadioInfo.modAdj[2] = 5;
    first.RadioInfo.rssiCal = 1;
    text.clear();
    EXPECT_TRUE(ListTuneChanges(first, second, text));
    // The order of the lines is fixed and does not follow the edits: the RSSI line comes first.
    // The two lines are 17 and 16 characters long, hence 33.
    EXPECT_EQ(text.substr(0, 33), "Tune:RssiCalAdj\r\nTune:ModAdj(2)\r\n");

    // With one record below the sixteen-channel firmware only channel 0 is compared.
    RadioParms old = modem(204);
    first = old;
    first.RadioInfo.channels[4].rxFrequency += 1000;
    text.clear();
    // The change is on channel 4, so at firmware 204 nothing is found; the same edit at 221 below
    // is reported.
    EXPECT_FALSE(ListTuneChanges(first, old, text));
    first = modem();
    first.RadioInfo.channels[4].rxFrequency += 1000;
    EXPECT_TRUE(ListTuneChanges(first, modem(), text));
    // The expected line has 16 characters, fewer than the 19 asked for, so this also proves that
    // no other line follows.
    EXPECT_EQ(text.substr(0, 19), "Freq:RxFreq(4)\r\n");
}
