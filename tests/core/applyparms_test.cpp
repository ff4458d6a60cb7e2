// Applying a loaded document onto the modem's record before programming: the messages of every
// variant and what each copies or keeps.
#include "core/applyparms.h"

#include <gtest/gtest.h>

#include "core/modes.h"
#include "deck/deck_fixture.h"
#include "deck/radiotables.h"

using namespace tgx;

namespace {

// The messages are compared character for character, so the line ends and the two spaces inside
// kTooLarge are part of the expectation.
constexpr const char* kBandwidth = "Channel Bandwidth Settings are NOT Compatible.\r\n";
constexpr const char* kType = "Radio Type Settings are NOT Compatible.\r\n";
constexpr const char* kRange = "Radio Range Settings are NOT Compatible.\r\n";
constexpr const char* kTooLarge = "Short ID Setting is too large.  It will be truncated\r\n";

// Supplies two records that differ in nearly every tested value: modem() is the one being
// programmed and document() the one loaded. A value found afterwards therefore tells which side it
// came from.
class ApplyLoaded : public test::FreshDeckTables {
  protected:
    void SetUp() override {
        test::FreshDeckTables::SetUp();
        InitRadioTables();
        // This switch is shared by all tests in the program, so it is cleared here and again in
        // TearDown(). Left on, it would let the next test copy the frequency warp as well.
        freqWarpEnabled = false;
    }
    void TearDown() override {
        freqWarpEnabled = false;
        test::FreshDeckTables::TearDown();
    }

    // A modem with 16 channels and extended IDs, of deck type 0, range 5.
    static RadioParms modem(int32_t deckType = 0, int32_t range = 5, int32_t bandwidth = 0) {
        RadioParms r;
        r.VersionInfo.modemTypeCode = 2;
        r.VersionInfo.firmwareVersion = 221;
        r.VersionInfo.serialNumber = 1234;
        r.RadioInfo.radioType = deckType;
        r.RadioInfo.radioRange = range;
        r.RadioInfo.channelBandwidth = bandwidth;
        r.RadioInfo.rssiCal = 5;
        r.Device0Parms.originAddress = 100;
        r.TableParms.RssiTableID = 77;
        // Adding the channel number makes every frequency unique, so a channel copied into the
        // wrong slot would be noticed.
        for (int c = 0; c < kChannelCount; ++c) {
            r.RadioInfo.channels[c].rxFrequency = 450000000 + c;
            r.RadioInfo.channels[c].txFrequency = 455000000 + c;
            r.RadioInfo.channels[c].frontEndSet = 9;
        }
        return r;
    }

    // Starts from modem() and so keeps the same deck type, range and bandwidth. Applying it gives
    // no compatibility message unless a test changes one of these.
    static RadioParms document() {
        RadioParms d = modem();
        d.VersionInfo.shortId = 42;
        d.VersionInfo.comment = "doc";
        d.VersionInfo.serialNumber = 99;
        d.VersionInfo.modemType = "Talvora-NVX";
        d.VersionInfo.modemTypeCode = 4;
        d.VersionInfo.firmwareVersion = 221;  // a Talvora-NVX below 9999: one channel
        d.RadioInfo.rssiCal = 50;
        d.RadioInfo.rssiThreshold = 30;
        d.RadioInfo.specialChanFreqWarp = 4;
        d.Device0Parms.originAddress = 42;
        d.Device0Parms.masterMode = true;
        d.Device0Parms.packetLength = 80;
        d.Device0Parms.netBaudRate = 7;
        d.Device0Parms.csmaModeForAcks = true;  // not a copied field
        d.Device1Parms.port.dcdSwitched = true;
        d.Device1Parms.port.dteBaudRate = 9;
        d.Device2Parms.port.dteBaudRate = 3;
        d.TableParms.RssiTableID = 5;
        for (int c = 0; c < kChannelCount; ++c) {
            d.RadioInfo.channels[c].rxFrequency = 460000000 + c;
            d.RadioInfo.channels[c].txFrequency = 465000000 + c;
            d.RadioInfo.channels[c].userPowerSet = 128;
            d.RadioInfo.channels[c].frequencyWarp = -5;
            d.RadioInfo.channels[c].frontEndSet = 77;
        }
        return d;
    }
};

}  // namespace

TEST_F(ApplyLoaded, CompatibilityMessages) {
    struct Case {
        RadioParms target, loaded;
        std::string expected;
    };
    // The three records below probe the address limits: 300 fits a modem with extended IDs but not
    // one with firmware 209, while 1024 is too large for both.
    RadioParms big = modem();
    big.Device0Parms.originAddress = 300;
    RadioParms huge = modem();
    huge.Device0Parms.originAddress = 1024;
    RadioParms narrowIds = modem();
    narrowIds.VersionInfo.firmwareVersion = 209;
    // Where both messages apply, bandwidth comes before type. Between deck types 3 and 4 the
    // bandwidths 0 and 2 also differ, yet only the type is reported; with a type 0 target both
    // are.
    const Case cases[] = {
        {modem(), modem(), ""},
        {modem(3, 5, 0), modem(4, 5, 2), kType},
        {modem(0, 5, 0), modem(3, 5, 2), std::string(kBandwidth) + kType},
        {modem(0, 5, 0), modem(0, 4, 0), kRange},
        {modem(), big, ""},
        {narrowIds, big, kTooLarge},
        {modem(), huge, kTooLarge},
        {narrowIds, huge, kTooLarge},
    };
    for (const Case& c : cases) {
        // Applying writes to the target, so each variant gets a fresh copy. All four must report
        // the same text for the same pair.
        RadioParms t = c.target;
        EXPECT_EQ(ApplyLoadedParms(t, c.loaded), c.expected);
        t = c.target;
        EXPECT_EQ(ApplyLoadedParmsKeepId(t, c.loaded), c.expected);
        t = c.target;
        EXPECT_EQ(ApplyLoadedParmsAll(t, c.loaded), c.expected);
        t = c.target;
        EXPECT_EQ(ApplyLoadedParmsNvx(t, c.loaded, true), c.expected);
    }
    // A wide-band target takes the document's bandwidth.
    RadioParms q657 = modem(3, 5, 0);
    ApplyLoadedParms(q657, modem(4, 5, 2));
    EXPECT_EQ(q657.RadioInfo.channelBandwidth, 2);
    // By contrast, a type 0 target keeps its own bandwidth of 0 although the document has 1.
    RadioParms q610 = modem(0, 5, 0);
    ApplyLoadedParms(q610, modem(0, 5, 1));
    EXPECT_EQ(q610.RadioInfo.channelBandwidth, 0);
}

TEST_F(ApplyLoaded, PlainCopyKeepsTheHardware) {
    RadioParms target = modem();
    const RadioParms doc = document();
    EXPECT_EQ(ApplyLoadedParms(target, doc), "");
    EXPECT_EQ(target.VersionInfo.shortId, 42);
    EXPECT_EQ(target.VersionInfo.comment, "doc");
    // The serial number and the model code describe the unit itself and stay as the modem had
    // them, as does the RSSI calibration of 5.
    EXPECT_EQ(target.VersionInfo.serialNumber, 1234);
    EXPECT_EQ(target.VersionInfo.modemTypeCode, 2);
    EXPECT_EQ(target.RadioInfo.rssiCal, 5);
    EXPECT_EQ(target.RadioInfo.rssiThreshold, 30);
    EXPECT_EQ(target.RadioInfo.specialChanFreqWarp, 4);
    EXPECT_EQ(target.Device0Parms.originAddress, 42);
    EXPECT_TRUE(target.Device0Parms.masterMode);
    EXPECT_FALSE(target.Device0Parms.csmaModeForAcks);
    // The document holds 80 here and a baud rate of 3 for the second port. Neither is copied, so
    // the target still shows the zeros it began with.
    EXPECT_EQ(target.Device0Parms.packetLength, 0);
    EXPECT_TRUE(target.Device1Parms.port.dcdSwitched);
    EXPECT_EQ(target.Device2Parms.port.dteBaudRate, 0);
    EXPECT_EQ(target.TableParms.RssiTableID, 77);
    // The document's modem has one channel: channel 0 copied, the rest at the defaults.
    const ChannelParms& c0 = target.RadioInfo.channels[0];
    EXPECT_EQ(c0.rxFrequency, 460000000);
    EXPECT_EQ(c0.userPowerSet, 128);
    // The front end setting belongs to the modem's own hardware and stays 9, not the document's
    // 77. The warp stays 0 and not -5 because freqWarpEnabled is off.
    EXPECT_EQ(c0.frontEndSet, 9);
    EXPECT_EQ(c0.frequencyWarp, 0);
    // Channel 1 keeps neither its former 450000001 nor the document's 460000001. It is reset to a
    // frequency reckoned from the table entry for this deck type, range and bandwidth.
    const int32_t low = workingRadioSpecs.RadioSpecs[RadioSpecIndex(0, 5, 0)].rxFrequency;
    EXPECT_EQ(target.RadioInfo.channels[1].rxFrequency, low + 25000 + 1000000);
    EXPECT_EQ(target.RadioInfo.channels[1].userPowerSet, 255);
}

// An empty CWID text in the document is stored as a blank, whatever the modem held.
TEST_F(ApplyLoaded, AnEmptyCwidIsStoredAsABlank) {
    // Each row gives the text the modem held, the text in the document and the text expected
    // afterwards.
    const struct {
        const char* modem;
        const char* document;
        const char* target;
    } cases[] = {
        {"", "", " "}, {"KX1ABC", "", " "}, {" ", "", " "}, {"", "KX1", "KX1"}, {"KX1ABC", "KX2", "KX2"}};
    using Apply = std::string (*)(RadioParms&, const RadioParms&);
    // The Nvx variant takes a third argument, so a lambda without captures wraps it; such a lambda
    // converts to the plain function pointer the array needs.
    const Apply variants[] = {
        ApplyLoadedParms, ApplyLoadedParmsKeepId, ApplyLoadedParmsAll,
        [](RadioParms& t, const RadioParms& l) { return ApplyLoadedParmsNvx(t, l, true); }};
    for (const auto& c : cases)
        for (const Apply apply : variants) {
            // One expectation serves five rows times four variants, so a failure has to name the
            // pair of texts it belongs to.
            SCOPED_TRACE(std::string(c.modem) + "|" + c.document);
            RadioParms target = modem();
            target.CwidInfo = {3, c.modem};
            RadioParms doc = modem();
            doc.CwidInfo = {7, c.document};
            apply(target, doc);
            // Compares the number along with the text: 7 has to come from the document even when
            // its text is empty and turns into a blank.
            EXPECT_EQ(target.CwidInfo, (CwidInfo{7, c.target}));
        }
}

TEST_F(ApplyLoaded, KeepIdSwapsFrequenciesForTheOtherRole) {
    RadioParms doc = document();
    // With one channel, as document() is set up, the loop below could check only channel 0.
    doc.VersionInfo.modemTypeCode = 2;  // sixteen channels
    RadioParms remote = modem();
    ASSERT_EQ(ApplyLoadedParmsKeepId(remote, doc), "");
    EXPECT_EQ(remote.VersionInfo.shortId, 0);
    EXPECT_EQ(remote.VersionInfo.comment, "");
    // The document belongs to a master and the target remains a remote. A remote has to receive
    // where the master sends, so 465000000 becomes its receive frequency and 460000000 its
    // transmit frequency.
    EXPECT_FALSE(remote.Device0Parms.masterMode);
    EXPECT_EQ(remote.Device0Parms.originAddress, 100);
    EXPECT_EQ(remote.Device0Parms.netBaudRate, 7);
    for (int c = 0; c < kChannelCount; ++c) {
        EXPECT_EQ(remote.RadioInfo.channels[c].rxFrequency, 465000000 + c);
        EXPECT_EQ(remote.RadioInfo.channels[c].txFrequency, 460000000 + c);
        EXPECT_EQ(remote.RadioInfo.channels[c].frequencyWarp, 0);
    }
    RadioParms master = modem();
    // With the same role on both sides the frequencies are taken over unswapped.
    master.Device0Parms.masterMode = true;
    // Turned on for this half alone: the same warp of -5 that was left out above is now copied.
    freqWarpEnabled = true;
    ApplyLoadedParmsKeepId(master, doc);
    EXPECT_EQ(master.RadioInfo.channels[15].rxFrequency, 460000015);
    EXPECT_EQ(master.RadioInfo.channels[15].frequencyWarp, -5);
}

TEST_F(ApplyLoaded, AllCopiesDeckChannelsAndTables) {
    RadioParms doc = document();
    // The differing deck type yields a message, but the message does not hold the copy back: the
    // target still ends up with type 2.
    doc.RadioInfo.radioType = 2;
    doc.TableParms.tablesValid = true;
    RadioParms target = modem();
    EXPECT_EQ(ApplyLoadedParmsAll(target, doc), kType);
    EXPECT_EQ(target.VersionInfo.modemType, "Talvora-NVX");
    EXPECT_EQ(target.VersionInfo.modemTypeCode, 4);
    // Even the variant that takes over the model leaves the serial number of the target in place.
    EXPECT_EQ(target.VersionInfo.serialNumber, 1234);
    EXPECT_EQ(target.RadioInfo.radioType, 2);
    // Here the calibration comes from the document, 50 in place of 5, unlike in the plain copy.
    EXPECT_EQ(target.RadioInfo.rssiCal, 50);
    EXPECT_EQ(target.RadioInfo.channels[0], doc.RadioInfo.channels[0]);
    // The document describes a modem with one channel, so channel 0 is copied whole and channel 1
    // is not.
    EXPECT_NE(target.RadioInfo.channels[1], doc.RadioInfo.channels[1]);
    EXPECT_EQ(target.TableParms, doc.TableParms);
}

TEST_F(ApplyLoaded, NvxFixedValues) {
    RadioParms doc = document();
    // The roles are opposite to begin with, the target being the master, and the target ends up
    // with the document's role.
    doc.Device0Parms.masterMode = false;
    RadioParms target = modem();
    target.VersionInfo.comment = "mine";
    target.Device0Parms.masterMode = true;
    // The last argument decides about the comment: true keeps the target's own, while false, used
    // at the end of the test, takes the document's.
    ASSERT_EQ(ApplyLoadedParmsNvx(target, doc, true), "");
    EXPECT_EQ(target.VersionInfo.comment, "mine");
    EXPECT_EQ(target.VersionInfo.shortId, 42);
    // The document has 4 here, and dcdSwitched set to true. This variant puts 0 and false in their
    // place and does not copy them.
    EXPECT_EQ(target.RadioInfo.specialChanFreqWarp, 0);
    EXPECT_EQ(target.RadioInfo.rssiThreshold, 30);
    // Channel 0 receives on 465000000, the frequency the document transmits on.
    EXPECT_EQ(target.RadioInfo.channels[0].rxFrequency, 465000000);
    EXPECT_FALSE(target.Device0Parms.masterMode);
    EXPECT_FALSE(target.Device1Parms.port.dcdSwitched);
    EXPECT_EQ(target.Device0Parms.ackWaitTimerMin, 3);
    EXPECT_EQ(target.Device0Parms.ackWaitTimerRange, 7);
    EXPECT_EQ(target.Device0Parms.broadcastRxAddress, 255);
    // The fixed value wins over both records: the document has 80 and the target 0. In the same
    // way the second port gets 15 although the document says 3.
    EXPECT_EQ(target.Device0Parms.packetLength, 192);
    EXPECT_EQ(target.Device0Parms.diagnosticsPort, 2);
    EXPECT_EQ(target.Device2Parms.port.dteBaudRate, 15);
    ApplyLoadedParmsNvx(target, doc, false);
    EXPECT_EQ(target.VersionInfo.comment, "doc");
}
