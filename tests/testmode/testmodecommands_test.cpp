// The test-mode commands: texts, wrap rules, reading parsers, the reset choice, and what goes on the
// wire for each sender on a serial and an NVX link.
#include "testmode/testmodecommands.h"
#include "core/freqtext.h"
#include "core/writeplans.h"
#include "deck/deckimage.h"
#include "link/commandsenders.h"
#include "testmode_fixture.h"

namespace tgx::test {

TEST(TestCommands, TextsAndWraps) {
    EXPECT_EQ(TxOnText(3), "TXON 3");
    // The mode goes out as its number, so this also pins the enumerator's value: a renumbered enum
    // would key the modem in another mode.
    EXPECT_EQ(TxOnText(static_cast<int32_t>(TxMode::NoModulation)), "TXON 5");
    // Signed settings wrap as an 8-bit two's-complement value instead of stopping at the ends: 120
    // + 10 is 130, and 130 - 256 gives -126; going down, -130 + 256 gives 126.
    const std::pair<int, int> signedCases[] = {{127, 127},  {128, -128},      {-129, 127},
                                               {-130, 126}, {120 + 10, -126}, {-128 + 255, 127},
                                               {0, 0},      {-128, -128}};
    for (auto [in, out] : signedCases) EXPECT_EQ(WrapSignedSetting(in), out) << in;
    EXPECT_EQ(WrapByteSetting(0 + 255), 255);
    // Unsigned settings wrap modulo 256: 250 + 10 is 260, which leaves 4.
    EXPECT_EQ(WrapByteSetting(250 + 10), 4);
    EXPECT_EQ(std::string(AdjustInfo(AdjustCommand::RssiCal).text), "CSSET");
    EXPECT_TRUE(AdjustInfo(AdjustCommand::RssiCal).headerBlock);
    // Of the adjustments checked here, only RssiCal carries a header block; the flag must stay off
    // for these.
    for (AdjustCommand c : {AdjustCommand::FreqWarp, AdjustCommand::FrontEnd, AdjustCommand::RxGain,
                            AdjustCommand::Deviation, AdjustCommand::ModFlatness})
        EXPECT_FALSE(AdjustInfo(c).headerBlock);
}

TEST(TestCommands, GeneratorFrequencyIsAboveByTheChannelWidth) {
    // The expected texts go through the same formatter, so only the offset is under test: 20 kHz
    // above the channel for ChanBW 0, 10 kHz for ChanBW 2.
    TuneParms tune;
    tune.ChanBW = 0;
    EXPECT_EQ(GeneratorFreqText(tune, 450000000), FormatFreqMHz(450020000));
    tune.ChanBW = 2;
    EXPECT_EQ(GeneratorFreqText(tune, 450000000), FormatFreqMHz(450010000));
}

TEST(TestCommands, StationResetForTheModemAndLink) {
    struct Case {
        int32_t type;
        int16_t major, minor;
        bool nvx;
        const char* command;
        int limit;
    };
    // For type 2 the firmware decides: 2.3 gets the X command with a wait limit of 4, while 2.2
    // gets the plain one with 10. Type 1 stays with the plain command even at 9.9.
    const Case cases[] = {
        {2, 2, 3, false, "XSTATIONRESET 00", 4}, {2, 2, 2, false, "STATIONRESET", 10},
        {3, 1, 0, false, "XSTATIONRESET 00", 4}, {4, 1, 0, true, "STATIONRESET", 10},
        {1, 9, 9, false, "STATIONRESET", 10},
    };
    for (const Case& c : cases) {
        VersionInfo v;
        v.modemTypeCode = c.type;
        v.firmwareMajorVersion = c.major;
        v.firmwareMinorVersion = c.minor;
        // Derived from the record, so it is set only after the type and the major and minor
        // numbers are in place.
        v.firmwareVersion = FirmwareVersionOf(v);
        const StationReset r = StationResetFor(v, c.nvx);
        EXPECT_EQ(r.command, c.command) << c.type << " " << c.major << "." << c.minor;
        EXPECT_EQ(r.restartWaitLimit, c.limit);
    }
}

// Building the pairs must not turn the record that is later programmed into a test-mode record.
TEST(TestCommands, TestModePairsLeaveTheRecordAlone) {
    RadioParms parms = SimModem::DefaultRecord();
    // Both fields get values other than off and zero, so that a builder clearing them in the
    // record itself, rather than only in the pairs, would show up in the comparison with the copy.
    parms.Device0Parms.sendScrambledFlags = true;
    parms.Device0Parms.txTimeout = 30;
    const RadioParms before = parms;
    const ParmList pairs = TestModePairs(parms);
    EXPECT_EQ(pairs, (ParmList{{19, 0}, {31, 0}}));
    EXPECT_EQ(parms, before);
}

TEST(TestCommands, ReadingsAreWholeOnlyWhenTheirTextIs) {
    struct Case {
        Reading reading;
        const char* first;
        const char* rest;
        float value;
    };
    // Each reply is cut where a hasty parser could go wrong: "-9" already looks like a number, but
    // the whole answer is -90. The raw readings are hexadecimal, so "80" means 128.
    const Case cases[] = {
        {Reading::Rssi, "001:RSSI: -9", "0 dBm", -90},
        {Reading::FwPower, "001:Forward Power: 5.", "0 Watts", 5.0f},
        {Reading::RvPower, "001:Reverse Pow", "er: 0.2 Watts", 0.2f},
        {Reading::Peak, "001:peak: 2.5 vol", "ts", 2.5f},
        {Reading::RawRssi, "001:Raw_", "RSSI: 5A", 0x5A},
        {Reading::RawTemp, "001:Raw_Temp", "erature: 55", 0x55},
        {Reading::RawFwPower, "001:Raw_Forward ", "Power: 80", 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ReadingCommand(c.reading));
        // The first part alone must give no value, so a caller can keep collecting text until the
        // answer is complete.
        EXPECT_FALSE(ParseReading(c.reading, c.first));
        const auto whole = ParseReading(c.reading, std::string(c.first) + c.rest);
        ASSERT_TRUE(whole);
        EXPECT_FLOAT_EQ(whole->value, c.value);
    }
    // 0 dBm is what the parser gives for a missing answer: never a reading.
    EXPECT_FALSE(ParseReading(Reading::Rssi, "001:RSSI: 0 dBm"));
    // The same rule for the diagnostic line: its first four fields are well formed, but the line
    // is refused because the rest, up to TOTAL, has not come.
    EXPECT_FALSE(ParseReading(Reading::Diag, ":UNIT ID=1,FPWR=1.0,RPWR=0.0,RSSI=-90"));
    const auto diag = ParseReading(
        Reading::Diag,
        ":UNIT "
        "ID=7,FPWR=1.0,RPWR=0.0,RSSI=-90,TEMP=25,SWB+=13.8,PEAK=2.5,EXT1=0.0,EXT2=5.0,GOOD=10,TOTAL=12");
    ASSERT_TRUE(diag);
    EXPECT_EQ(diag->diag.unitId, 7);
    EXPECT_EQ(diag->diag.rssi, -90);
}

using TestCommandWire = SimModemTest;

TEST_F(TestCommandWire, SerialFramesAndNvxLines) {
    TuneParms tune;
    ParmsToTune(tune, SimModem::DefaultRecord(), 0);
    // The expected header is built from the same tune record that the sender gets below; its hex
    // text has two characters per byte.
    std::array<int16_t, 129> block{};
    const int16_t headerBytes = BuildDeckHeader(block, tune);
    const std::string headerHex = IntArrayToHexText(block, headerBytes);

    const struct {
        std::function<bool(classComm&)> send;
        std::string text;
    } cases[] = {
        {[](classComm& p) {
             // Item and value are each padded to three digits: {19, 0} becomes 019:000.
             return SendTestPair(p, {19, 0});
         },
         "DEV00SET 019:000"},
        {[](classComm& p) {
             return SendTestPair(p, {31, 0});
         },
         "DEV00SET 031:000"},
        {[](classComm& p) { return SendTestCommand(p, TxOnText(3)); }, "TXON 3"},
        {[](classComm& p) { return SendTestCommand(p, ReadingCommand(Reading::RawFwPower)); },
         "GETRawFWPOWER"},
        {[&](classComm& p) { return SendTestDeckHeader(p, kTestDeckHeaderCommand, tune); },
         "TJDECK00SET 00:" + headerHex},
    };
    // Makes sure the expected text covers the whole block before it is compared with what was
    // sent.
    ASSERT_EQ(headerHex.size(), 2u * static_cast<size_t>(headerBytes));
    for (const auto& c : cases) {
        fake.writes.clear();
        ASSERT_TRUE(c.send(portPrimary()));
        ASSERT_EQ(fake.writes.size(), 1u);
        // On the serial link the text travels inside a frame with a trailing XOR check byte, all
        // in one write.
        EXPECT_EQ(fake.writes[0], TestFrameBytes(c.text));
    }
    // From here the same senders run over the fake TCP socket, where the text goes out as a bare
    // line ending in CR LF, without frame or check byte.
    useNvx();
    for (const auto& c : cases) {
        tcp.writes.clear();
        ASSERT_TRUE(c.send(portPrimary()));
        ASSERT_EQ(tcp.writes.size(), 1u);
        EXPECT_EQ(tcp.writes[0], c.text + "\r\n");
    }
}

// A deck type without a radio plan builds no block: nothing goes out.
TEST_F(TestCommandWire, NoDeckBlockWithoutAPlan) {
    TuneParms tune;
    tune.RadioType = 9;
    // Drops anything written during set-up, so that an empty list at the end speaks for these two
    // senders alone.
    fake.writes.clear();
    EXPECT_FALSE(SendTestDeckHeader(portPrimary(), kTestDeckHeaderCommand, tune));
    EXPECT_FALSE(SendTestDeckSynth(portPrimary(), kTestDeckSynthCommand, tune));
    EXPECT_TRUE(fake.writes.empty());
}

}  // namespace tgx::test
