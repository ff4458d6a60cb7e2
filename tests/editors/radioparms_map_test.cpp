// The parameter editor's logic without widgets: record -> controls -> record, the tables of
// lists, formats, I/O bits and slider texts, the dependent settings and the commit.
#include "editors/radioparms_map.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/defaults.h"
#include "core/features.h"
#include "core/modes.h"
#include "core/specialfreqs.h"
#include "deck/deck_fixture.h"
#include "deck/radiotables.h"
#include "link/portfeatures.h"
#include "platform/msgbox.h"

using namespace tgx;

namespace {

// The type code alone does not settle what a modem can do: the two GX entries share type 2, and
// their firmware separates single channel from multi-channel behaviour in the tests below.
struct Modem {
    int32_t type;
    double firmware;
};
// Talvora-G, an old and a current GX, K, NVX.
constexpr Modem kG{1, 100}, kOldGX{2, 203}, kGX{2, 221}, kK{3, 9999}, kNVX{4, 100};

class EditorMap : public test::FreshDeckTables {
  protected:
    // Stands in for the user at message boxes. A test queues its answer before the action that
    // asks, and shown() lists what came up.
    ScriptedMessageBoxes boxes;
    RadioParmsEditor ed;

    void SetUp() override {
        test::FreshDeckTables::SetUp();
        decimalSeparator = ".";
        InitRadioTables();
    }
    void TearDown() override {
        // These flags are globals that tests switch on and that reading the controls can change.
        // Left set, they would unlock choices in a later test that expects field mode.
        productionFlag = engineeringFlag = freqWarpEnabled = false;
        test::FreshDeckTables::TearDown();
    }

    // A valid document for the modem and deck: defaults, frequencies from the plan.
    static RadioParms Record(Modem m, int32_t deck = 0, int32_t range = 5) {
        RadioParms p;
        p.RadioInfo.radioType = deck;
        p.RadioInfo.radioRange = range;
        // Deck type and range are in the record before the defaults are built and the frequencies
        // planned. The modem's own fields follow the defaults, so they stand whatever the defaults
        // put there.
        BuildDefaultParameters(p, true);
        p.VersionInfo.modemTypeCode = m.type;
        p.VersionInfo.firmwareVersion = m.firmware;
        // The largest unsigned 32-bit number, which a signed 32-bit integer could not hold; the
        // round trip must bring it back exactly.
        p.VersionInfo.serialNumber = 4294967295.0;
        p.VersionInfo.comment = "north ridge";
        p.RadioInfo.channelBandwidth = 1;
        SetDefaultFrequencies(p);
        // With bandwidth 1 the speed list of a Talvora-G holds just code 3 (4800), while the other
        // modems also have 7 (9600). A code outside the list would come back changed and spoil the
        // round trip.
        p.Device0Parms.netBaudRate = m.type == 1 ? 3 : 7;
        SetBandwidthSelection(p);
        return p;
    }
    // Brings the editor to the same starting state for each test that opens a record. The range
    // list is filled last, when the record whose range it must select is already shown.
    void open(const RadioParms& p) {
        ed.Load();
        ed.UpdateChanges(p);
        ed.FillRangeList();
    }
    // Returns a copy, so a test can keep what was read and go on editing.
    RadioParms readBack() {
        ed.ReadParameters();
        return ed.editParms;
    }
    QString label(Sl id) { return ed.slider(id).label; }
};

// ---- Round trips ------------------------------------------------------------------------------

TEST_F(EditorMap, RoundTripChangesNothingForEveryModemAndDeck) {
    struct Deck {
        int32_t type, range;
    };
    // Production mode unlocks controls that field mode locks. A locked control must still give
    // back its value, so both modes run the same comparison.
    for (bool production : {false, true}) {
        productionFlag = production;
        for (Modem m : {kG, kOldGX, kGX, kK, kNVX}) {
            for (Deck d : {Deck{0, 5}, Deck{1, 4}, Deck{2, 5}, Deck{3, 5}, Deck{4, 4}}) {
                SCOPED_TRACE(testing::Message() << "modem " << m.type << "/" << m.firmware << " deck "
                                                << d.type << " production " << production);
                RadioParms p = Record(m, d.type, d.range);
                if (m.type == 1) p.Device0Parms.talvoraGCompatibility = true;  // a G modem always is
                // What the modem cannot do is cleared in the record first, because the editor does
                // not write such settings back and the comparison would fail on them.
                if (!SupportsCsmaModes(p.VersionInfo))
                    p.Device0Parms.csmaMode = p.Device0Parms.csmaDiscardMode = false;
                if (!PrimarySupportsCwid(p.VersionInfo)) p.CwidInfo = {};
                // Of the I/O bits a Talvora-G keeps just bit 0, the receive test point output; the
                // external I/O test below shows 0xFF coming back as 0x01.
                if (m.type == 1) p.Device0Parms.externalIo &= 0x01;
                // Swapping in a new editor drops the lists, selections and texts of the previous
                // combination, so each one is tested from the start.
                RadioParmsEditor fresh;
                std::swap(ed, fresh);
                open(p);
                const RadioParms back = readBack();
                // The parts are compared before the whole so that a failure names the section that
                // differs.
                EXPECT_TRUE(back.VersionInfo == p.VersionInfo);
                EXPECT_TRUE(back.CwidInfo == p.CwidInfo);
                EXPECT_TRUE(back.RadioInfo == p.RadioInfo);
                EXPECT_TRUE(back.Device0Parms == p.Device0Parms);
                EXPECT_TRUE(back.Device1Parms == p.Device1Parms);
                EXPECT_TRUE(back == p);
                EXPECT_TRUE(boxes.shown().empty());
            }
        }
    }
}

TEST_F(EditorMap, ShownValuesReadBackAsTheRecordHoldsThem) {
    // Each case: what the record holds, what the controls show, what comes back.
    struct Case {
        const char* name;
        std::function<void(RadioParms&)> set;
        std::function<void(RadioParmsEditor&)> shown;
        std::function<void(const RadioParms&)> back;
    };
    // Many cases come back changed, because a control holds fewer values than the record. A
    // forward timer of 9 counts as fast and returns 5, while 10 counts as normal and returns 15; a
    // turn-on of 7 sits on slider step 1 and returns 5; DTE code 11 is not listed, selects 19200
    // and returns 15.
    const std::vector<Case> cases = {
        {"sleep enabled", [](RadioParms& p) { p.Device0Parms.activityTimeout = 0; },
         [](RadioParmsEditor& e) {
             // An activity timeout of 0 is what marks sleep as enabled; there is no separate flag
             // in this case. The suspend period of 2 is shown in steps of 50, hence "100".
             EXPECT_EQ(e.combo(Cb::SleepMode).index, 1);
             EXPECT_EQ(e.slider(Sl::SuspendPeriod).label, "100");
             EXPECT_EQ(e.slider(Sl::ActivityTimeout).label, "0");
             EXPECT_FALSE(e.slider(Sl::ChanScanTime).enabled);
         },
         [](const RadioParms& p) {
             EXPECT_EQ(p.Device0Parms.activityTimeout, 0);
             EXPECT_EQ(p.Device0Parms.suspendPeriod, 2);
         }},
        {"sleep disabled", [](RadioParms& p) { p.Device0Parms.activityTimeout = 30; },
         [](RadioParmsEditor& e) {
             EXPECT_EQ(e.combo(Cb::SleepMode).index, 0);
             EXPECT_EQ(e.slider(Sl::ActivityTimeout).value, 30);
         },
         [](const RadioParms& p) { EXPECT_EQ(p.Device0Parms.activityTimeout, 30); }},
        {"preamble", [](RadioParms& p) { p.Device0Parms.extendedTxTurnOn = 7; },
         [](RadioParmsEditor& e) { EXPECT_EQ(e.slider(Sl::ExtTxTurnOn).value, 1); },
         [](const RadioParms& p) { EXPECT_EQ(p.Device0Parms.extendedTxTurnOn, 5); }},
        {"fast forward", [](RadioParms& p) { p.Device1Parms.port.dataForwardTimer = 9; },
         [](RadioParmsEditor& e) { EXPECT_EQ(e.combo(Cb::DataFwdTimerFast).index, 1); },
         [](const RadioParms& p) { EXPECT_EQ(p.Device1Parms.port.dataForwardTimer, 5); }},
        {"normal forward", [](RadioParms& p) { p.Device1Parms.port.dataForwardTimer = 10; },
         [](RadioParmsEditor& e) { EXPECT_EQ(e.combo(Cb::DataFwdTimerFast).index, 0); },
         [](const RadioParms& p) { EXPECT_EQ(p.Device1Parms.port.dataForwardTimer, 15); }},
        {"unknown modem type", [](RadioParms& p) { p.VersionInfo.modemTypeCode = 6; },
         [](RadioParmsEditor& e) {
             // The "Unknown" item carries 5, yet the record must get its 6 back: a type the list
             // lacks is shown as unknown and not overwritten.
             EXPECT_EQ(e.combo(Cb::ModemType).items[e.combo(Cb::ModemType).index].first, "Unknown");
         },
         [](const RadioParms& p) { EXPECT_EQ(p.VersionInfo.modemTypeCode, 6); }},
        {"unknown radio type", [](RadioParms& p) { p.RadioInfo.radioType = 9; },
         [](RadioParmsEditor& e) {
             // Unlike an unknown modem type, a deck type beyond the list is replaced: 9 selects
             // the last deck type, and 4 is what gets written.
             EXPECT_EQ(e.combo(Cb::RadioType).items[e.combo(Cb::RadioType).index].first, "VHF-DB");
         },
         [](const RadioParms& p) { EXPECT_EQ(p.RadioInfo.radioType, 4); }},
        {"odd DTE rate", [](RadioParms& p) { p.Device1Parms.port.dteBaudRate = 11; },
         [](RadioParmsEditor& e) { EXPECT_EQ(e.combo(Cb::DteBaudRate).index, 4); },
         [](const RadioParms& p) { EXPECT_EQ(p.Device1Parms.port.dteBaudRate, 15); }},
        {"parity 2", [](RadioParms& p) { p.Device1Parms.port.parityBits = 2; },
         [](RadioParmsEditor& e) {
             // The format rows use parity codes 0, 1 and 3. Code 2 matches none of them and is
             // taken as no parity, so it returns as 0.
             EXPECT_TRUE(
                 e.combo(Cb::DataFormat).items[e.combo(Cb::DataFormat).index].first.contains("No Parity"));
         },
         [](const RadioParms& p) { EXPECT_EQ(p.Device1Parms.port.parityBits, 0); }},
        {"wide band, half and quarter offered",
         [](RadioParms& p) {
             // Bandwidth 0 does not survive here: the list settles on half, so 1 is read back, and
             // the three selection flags must follow with just the 12.5 kHz one set.
             p.RadioInfo.radioType = 3;
             p.RadioInfo.q6x7Bw12p5kAvailable = p.RadioInfo.q6x7Bw6p25kAvailable = true;
             p.RadioInfo.channelBandwidth = 0;
         },
         [](RadioParmsEditor& e) {
             EXPECT_EQ(e.combo(Cb::ChanBandwidth).items[e.combo(Cb::ChanBandwidth).index].first,
                       "Half (12.50 kHz)");
             EXPECT_TRUE(e.combo(Cb::ChanBandwidth).enabled);
         },
         [](const RadioParms& p) {
             EXPECT_EQ(p.RadioInfo.channelBandwidth, 1);
             EXPECT_TRUE(p.Device0Parms.bwSelect12p5k);
             EXPECT_FALSE(p.Device0Parms.bwSelect25k || p.Device0Parms.bwSelect6p25k);
         }},
        {"net rate not listed, quarter",
         [](RadioParms& p) {
             // The quarter channel list holds codes 1 and 3, so 8 falls back to its first entry,
             // 1. The next case falls the other way: the half channel list holds 3 and 7, and the
             // unlisted 5 selects the second entry, 7.
             p.RadioInfo.channelBandwidth = 2;
             p.Device0Parms.netBaudRate = 8;
         },
         [](RadioParmsEditor& e) { EXPECT_EQ(e.combo(Cb::NetBaudRate).index, 0); },
         [](const RadioParms& p) { EXPECT_EQ(p.Device0Parms.netBaudRate, 1); }},
        {"net rate not listed, half", [](RadioParms& p) { p.Device0Parms.netBaudRate = 5; },
         [](RadioParmsEditor& e) { EXPECT_EQ(e.combo(Cb::NetBaudRate).index, 1); },
         [](const RadioParms& p) { EXPECT_EQ(p.Device0Parms.netBaudRate, 7); }},
        {"cwid on at interval 0",
         [](RadioParms& p) {
             // Interval 0 locks the text field, but the text must stay in the record.
             p.CwidInfo.interval = 0;
             p.CwidInfo.string = "KB1XYZ";
         },
         [](RadioParmsEditor& e) { EXPECT_FALSE(e.field(Fd::Cwid).enabled); },
         [](const RadioParms& p) {
             EXPECT_EQ(p.CwidInfo.interval, 0);
             EXPECT_EQ(p.CwidInfo.string, "KB1XYZ");
         }},
        {"serial number text", [](RadioParms& p) { p.VersionInfo.serialNumber = 4294967295.0; },
         [](RadioParmsEditor& e) { EXPECT_EQ(e.c.serNum, "4294967295 - OOOOOOOO"); },
         [](const RadioParms&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RadioParms p = Record(kGX);
        // Applied after Record has set its frequencies and bandwidth flags, so the odd value
        // reaches the editor as it is, even where it contradicts them.
        c.set(p);
        RadioParmsEditor fresh;
        std::swap(ed, fresh);
        open(p);
        // The controls are checked before readBack, so the checks see what opening the record
        // produced and not an effect of reading it.
        c.shown(ed);
        c.back(readBack());
    }
}

TEST_F(EditorMap, SingleChannelModemShowsAndWritesChannelOneOnly) {
    RadioParms p = Record(kOldGX);
    p.RadioInfo.channels[0].frequencyWarp = 3;
    open(p);
    EXPECT_FALSE(ed.multiChannelRows);
    EXPECT_EQ(ed.c.multiChanCaption, "Single Channel:");
    EXPECT_FALSE(ed.field(RxFreq(1)).visible);
    // With one channel there is nothing to scroll to, so the slider has no travel.
    EXPECT_EQ(ed.slider(Sl::FreqChannels).max, 0);
    // Enabling the warp asks for confirmation, so the answer has to be queued before the box is
    // ticked.
    boxes.queueAnswer(MsgResult::Ok);
    ed.setCheck(Ck::EnableFreqWarp, true);
    ed.setFieldText(Fd::FreqWarp, "-7");
    ed.setFieldText(RxFreq(0), "450.012500");
    ed.setFieldText(RxFreq(1), "460.000000");  // hidden: never read
    const RadioParms back = readBack();
    EXPECT_EQ(back.RadioInfo.channels[0].rxFrequency, 450012500);
    EXPECT_EQ(back.RadioInfo.channels[1], p.RadioInfo.channels[1]);
    EXPECT_EQ(back.RadioInfo.channels[0].frequencyWarp, -7);
    EXPECT_EQ(back.RadioInfo.channels[1].frequencyWarp, p.RadioInfo.channels[1].frequencyWarp);
    // Reading the controls carries the state of the check box into the global flag.
    EXPECT_TRUE(freqWarpEnabled);
}

TEST_F(EditorMap, WarpIsWrittenOnlyWhileEnabled) {
    // Starts with the flag set to show that it does not tick the box: the typed 12 is not written,
    // and after the read the flag is false.
    freqWarpEnabled = true;
    RadioParms p = Record(kGX);
    open(p);
    ed.setFieldText(Fd::FreqWarp, "12");
    EXPECT_EQ(readBack().RadioInfo.channels, p.RadioInfo.channels);
    EXPECT_FALSE(freqWarpEnabled);

    boxes.queueAnswer(MsgResult::Ok);
    ed.setCheck(Ck::EnableFreqWarp, true);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Enable Frequency Warp Adjustment");
    EXPECT_EQ(boxes.shown()[0].defaultButton, 2);
    EXPECT_TRUE(ed.field(Fd::FreqWarp).enabled);
    // A multi-channel modem gets the one warp value in all its channels, where the single channel
    // modem above changes channel one alone.
    for (const ChannelParms& c : readBack().RadioInfo.channels) EXPECT_EQ(c.frequencyWarp, 12);

    // One answer is queued for two changes: it is meant for the ticking, as removing the tick is
    // not expected to ask. Cancel must leave the box unticked and the field locked.
    boxes.queueAnswer(MsgResult::Cancel);
    ed.setCheck(Ck::EnableFreqWarp, false);
    ed.setCheck(Ck::EnableFreqWarp, true);
    EXPECT_FALSE(ed.check(Ck::EnableFreqWarp).checked);
    EXPECT_FALSE(ed.field(Fd::FreqWarp).enabled);
}

// ---- Tables -----------------------------------------------------------------------------------

TEST_F(EditorMap, DataFormatRowsMapBothWays) {
    open(Record(kGX));
    // Goes from row to codes and back to the row, so two rows with the same three codes would fail
    // here.
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        ed.selectCombo(Cb::DataFormat, i);
        const PortParms back = readBack().Device1Parms.port;
        EXPECT_EQ(back.parityBits, kDataFormats[i].parity);
        EXPECT_EQ(back.stopBits, kDataFormats[i].stop);
        EXPECT_EQ(back.dataBits, kDataFormats[i].data);
        EXPECT_EQ(DataFormatIndex(back.parityBits, back.stopBits, back.dataBits), i);
        const QString text = kDataFormats[i].text;
        // Ties each row's wording to its codes: data 2 is seven bits, parity 3 is even and 1 is
        // odd, stop 3 is two stop bits. A text moved to another row would break this even if the
        // codes still map both ways.
        EXPECT_EQ(text.startsWith("7 Bits"), back.dataBits == 2);
        EXPECT_EQ(text.contains("Even"), back.parityBits == 3);
        EXPECT_EQ(text.contains("Odd"), back.parityBits == 1);
        EXPECT_EQ(text.endsWith("2 Stop"), back.stopBits == 3);
    }
}

TEST_F(EditorMap, ExternalIoShownAndReadByModemAbilities) {
    // io is what the record holds, ext1 and ext2 the option selected for each line, and back the
    // value written from those options.
    struct Case {
        Modem modem;
        int16_t io;
        Op ext1, ext2;
        int16_t back;
    };
    const Case cases[] = {
        {kGX, 0x50, Op::Ext1ChanSelect, Op::Ext2Input, 0x40},
        {kNVX, 0x50, Op::Ext1Output, Op::Ext2Input, 0x10},  // no sixteen channels
        {kGX, 0x02, Op::Ext1FanCtrl, Op::Ext2Input, 0x0A},
        {kGX, 0x08, Op::Ext1FanCtrl, Op::Ext2Input, 0x0A},
        {kGX, 0xA4, Op::Ext1Input, Op::Ext2ChanSelect, 0x80},
        {kGX, 0x25, Op::Ext1Input, Op::Ext2Output, 0x20},
        {kGX, 0x05, Op::Ext1Input, Op::Ext2AntCtrl, 0x04},
        {kGX, 0x01, Op::Ext1Input, Op::Ext2RxTpOutput, 0x01},
        {Modem{2, 210}, 0x30, Op::Ext1Input, Op::Ext2Input, 0x00},  // outputs not selectable
        {kG, 0xFF, Op::Ext1Input, Op::Ext2RxTpOutput, 0x01},
        {kG, 0xFE, Op::Ext1Input, Op::Ext2Input, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "modem " << c.modem.type << " io " << c.io);
        RadioParms p = Record(c.modem);
        p.Device0Parms.externalIo = c.io;
        RadioParmsEditor fresh;
        std::swap(ed, fresh);
        open(p);
        EXPECT_TRUE(ed.selected(c.ext1));
        EXPECT_TRUE(ed.selected(c.ext2));
        EXPECT_EQ(readBack().Device0Parms.externalIo, c.back);
    }
    // What a Talvora-G may not choose is locked.
    for (Op id : {Op::Ext1Output, Op::Ext2Output, Op::Ext1FanCtrl, Op::Ext2AntCtrl, Op::Ext1ChanSelect,
                  Op::Ext2ChanSelect})
        EXPECT_FALSE(ed.option(id).enabled);
    // The loop ends on a Talvora-G record, and that is the editor looked at here; moving another
    // modem to the end of the table would break these checks.
    EXPECT_TRUE(ed.option(Op::Ext2RxTpOutput).enabled);
}

TEST_F(EditorMap, SliderLabelTexts) {
    struct Case {
        Sl slider;
        int value;
        const char* text;
    };
    // Each slider has its own scale: scan time 20 per step (3 is "60"), suspend period 50, turn-on
    // 5, voltage a tenth, and the threshold is the value minus 130. Scan time 2 is the exception:
    // it reads "0" and not "40", as it is the off position.
    const Case cases[] = {
        {Sl::ChanScanTime, 2, "0"},         {Sl::ChanScanTime, 3, "60"},
        {Sl::ChanScanTime, 250, "5000"},    {Sl::SuspendPeriod, 240, "12000"},
        {Sl::ExtTxTurnOn, 20, "100"},       {Sl::ChanSelectVoltage, 100, "10.0"},
        {Sl::ChanSelectVoltage, 0, "0.0"},  {Sl::ChanSelectVoltage, 37, "3.7"},
        {Sl::RssiThreshold, 0, "-130 dBm"}, {Sl::RssiThreshold, 90, "-40 dBm"},
        {Sl::CwidInterval, 17, "17"},       {Sl::TxTimeout, 120, "120"},
    };
    for (const Case& c : cases) EXPECT_EQ(SliderLabelText(c.slider, c.value), c.text) << c.text;
    // Changed last because it affects the decimal texts from here on. SetUp puts the point back
    // for the next test.
    decimalSeparator = ",";
    EXPECT_EQ(SliderLabelText(Sl::ChanSelectVoltage, 100), "10,0");
}

TEST_F(EditorMap, FixedListContents) {
    // Joins text and data of all items into one string, so order, wording, codes and number of
    // items are compared together.
    auto texts = [&](Cb id) {
        QStringList out;
        for (const auto& [text, data] : ed.combo(id).items) out << text + "=" + QString::number(data);
        return out.join(",");
    };
    // These lists are complete in a new editor, before a record is opened. The deck type,
    // bandwidth and range lists are checked after open because they go with the record.
    EXPECT_EQ(texts(Cb::ModemType), "None=0,Talvora-G=1,Talvora-GX=2,Talvora-K=3,Talvora-NVX=4,Unknown=5");
    EXPECT_EQ(texts(Cb::DteBaudRate), "1200=3,2400=12,4800=13,9600=14,19200=15");
    EXPECT_EQ(texts(Cb::TalvoraGCompatibility), "Talvora-GX=0,Talvora-G=1");
    EXPECT_EQ(ed.combo(Cb::SelectedChan).items.size(), 16u);
    open(Record(kGX));
    EXPECT_EQ(texts(Cb::RadioType), "UHF=0,VHF=1,900 MHz=2,UHF-DB=3,VHF-DB=4");
    EXPECT_EQ(texts(Cb::ChanBandwidth), "Full (25.00 kHz)=0,Half (12.50 kHz)=1,Quarter (6.25 kHz)=2");
    EXPECT_EQ(texts(Cb::RadioRange), "0=0,1=1,2=2,3=3,4=4,5=5,6=6,7=7,8=8");
    EXPECT_EQ(ed.combo(Cb::RadioRange).data(), 5);
    EXPECT_EQ(ed.c.rowLabels[0], "&1:");

    struct Speeds {
        bool g;
        int32_t bw;
        const char* items;
    };
    // Under the Talvora-G rule quarter channel offers the same single speed as half channel, and
    // full channel lacks 19200.
    for (const Speeds& s : {Speeds{true, 0, "4800 Full Chan=3,9600 Full Chan=7"},
                            Speeds{true, 1, "4800 Half Chan=3"}, Speeds{true, 2, "4800 Half Chan=3"},
                            Speeds{false, 0, "4800 Full Chan=3,9600 Full Chan=7,19200 Full Chan=8"},
                            Speeds{false, 1, "4800 Half Chan=3,9600 Half Chan=7"},
                            Speeds{false, 2, "2400 Quarter Chan=1,4800 Quarter Chan=3"}}) {
        QStringList out;
        for (const auto& [text, data] : NetworkSpeedItems(s.g, s.bw))
            out << text + "=" + QString::number(data);
        EXPECT_EQ(out.join(","), s.items);
    }
}

// ---- Dependent settings -----------------------------------------------------------------------

TEST_F(EditorMap, BandwidthAndCompatibilityDriveNetworkSpeeds) {
    // Without this flag the bandwidth list is locked, as the field mode test shows.
    productionFlag = true;
    open(Record(kGX));
    ed.selectCombo(Cb::ChanBandwidth, 2);  // quarter
    // Quarter channel has no Talvora-G form, so compatibility is switched back to GX and locked
    // until a wider channel is chosen.
    EXPECT_EQ(ed.combo(Cb::TalvoraGCompatibility).index, 0);
    EXPECT_FALSE(ed.combo(Cb::TalvoraGCompatibility).enabled);
    EXPECT_EQ(ed.combo(Cb::NetBaudRate).items[0].first, "2400 Quarter Chan");
    EXPECT_EQ(ed.combo(Cb::NetBaudRate).index, 0);
    // Data inversion goes with the 2400 quarter channel speed and disappears as soon as 4800 is
    // selected.
    EXPECT_TRUE(ed.check(Ck::InvertData).visible);
    ed.selectCombo(Cb::NetBaudRate, 1);
    EXPECT_FALSE(ed.check(Ck::InvertData).visible);
    EXPECT_FALSE(ed.check(Ck::InvertData).enabled);

    ed.selectCombo(Cb::ChanBandwidth, 1);
    ed.selectCombo(Cb::NetBaudRate, 0);  // 4800 half
    ed.selectCombo(Cb::ChanBandwidth, 0);
    // A matching code is not enough to carry a speed over: 4800 half and 4800 full are both 3, yet
    // the selection goes to the last full channel speed. 9600 full, chosen next, is the same item
    // in both lists and stays.
    EXPECT_EQ(ed.combo(Cb::NetBaudRate).items[ed.combo(Cb::NetBaudRate).index].first, "19200 Full Chan");
    EXPECT_TRUE(ed.combo(Cb::TalvoraGCompatibility).enabled);
    ed.selectCombo(Cb::NetBaudRate, 1);  // 9600 full: kept when the list still has it
    ed.selectCombo(Cb::TalvoraGCompatibility, 1);
    EXPECT_EQ(ed.combo(Cb::NetBaudRate).items.size(), 2u);
    EXPECT_EQ(ed.combo(Cb::NetBaudRate).index, 1);
    ed.selectCombo(Cb::ChanBandwidth, 1);
    EXPECT_EQ(ed.combo(Cb::NetBaudRate).items[ed.combo(Cb::NetBaudRate).index].first, "4800 Half Chan");
}

TEST_F(EditorMap, RadioTypeChangeRefillsRangesAndBandwidths) {
    productionFlag = true;
    open(Record(kGX, 0, 0));
    EXPECT_TRUE(ed.c.frames[static_cast<int>(Fr::RxHighLow)]);
    ed.selectCombo(Cb::RadioType, 2);  // 900 MHz: ranges 4 and 5
    EXPECT_EQ(ed.combo(Cb::RadioRange).items.size(), 2u);
    // Range 0 does not exist for 900 MHz, so the selection moves up to the first range offered, 4.
    EXPECT_EQ(ed.combo(Cb::RadioRange).data(), 4);
    EXPECT_FALSE(ed.c.frames[static_cast<int>(Fr::RxHighLow)]);
    EXPECT_EQ(ed.combo(Cb::ChanBandwidth).items.size(), 3u);
    EXPECT_EQ(ed.combo(Cb::ChanBandwidth).items[ed.combo(Cb::ChanBandwidth).index].first, "12.5 kHz");
    ed.selectCombo(Cb::RadioType, 3);
    EXPECT_EQ(ed.combo(Cb::ChanBandwidth).items.size(), 2u);
    EXPECT_EQ(ed.combo(Cb::ChanBandwidth).items[ed.combo(Cb::ChanBandwidth).index].first, "25.0 kHz");
    // The new deck type selects a full channel, and the speed list must have been refilled for it
    // as well.
    EXPECT_EQ(ed.combo(Cb::NetBaudRate).items[ed.combo(Cb::NetBaudRate).index].first, "19200 Full Chan");
    const RadioParms back = readBack();
    EXPECT_EQ(back.RadioInfo.radioType, 3);
    EXPECT_TRUE(back.Device0Parms.bwSelect25k);

    // Without a range selection a type change does nothing.
    ed.combo(Cb::RadioRange).index = -1;
    // auto makes a copy here. A reference would follow the list and compare it with itself.
    const auto before = ed.combo(Cb::ChanBandwidth).items;
    ed.selectCombo(Cb::RadioType, 0);
    EXPECT_EQ(ed.combo(Cb::ChanBandwidth).items, before);
}

TEST_F(EditorMap, FieldModeLocksDeckChoices) {
    // Same deck and range as in the test before, where the high/low frame was enabled; the missing
    // production flag is what locks it here.
    open(Record(kGX, 0, 0));
    for (Cb id : {Cb::RadioType, Cb::RadioRange, Cb::ChanBandwidth, Cb::ModemType})
        EXPECT_FALSE(ed.combo(id).enabled);
    EXPECT_FALSE(ed.c.frames[static_cast<int>(Fr::RxHighLow)]);
    EXPECT_FALSE(ed.option(Op::Sa7026Synth).enabled);
}

TEST_F(EditorMap, TalvoraGModemTypeLocksItsOptions) {
    engineeringFlag = true;
    RadioParms p = Record(kGX);
    p.Device0Parms.externalIo = 0x06;
    p.Device0Parms.txOnly = true;
    open(p);
    ASSERT_TRUE(ed.selected(Op::Ext1FanCtrl));
    ed.selectCombo(Cb::ModemType, 1);
    EXPECT_TRUE(ed.selected(Op::Ext1Input));
    EXPECT_TRUE(ed.selected(Op::Ext2Input));
    EXPECT_TRUE(ed.selected(Op::Transceiver));
    EXPECT_FALSE(ed.c.frames[static_cast<int>(Fr::XcvrType)]);
    EXPECT_FALSE(ed.combo(Cb::TalvoraGCompatibility).enabled);
    EXPECT_EQ(ed.combo(Cb::NetBaudRate).items.size(), 1u);  // half channel under the G rule
    ed.selectCombo(Cb::ModemType, 2);
    // Going back to a GX unlocks the options again; the test does not ask for the earlier
    // selections to return.
    EXPECT_TRUE(ed.option(Op::Ext1FanCtrl).enabled);
    EXPECT_TRUE(ed.c.frames[static_cast<int>(Fr::XcvrType)]);
}

TEST_F(EditorMap, UnitTypeSleepAndScanTime) {
    RadioParms p = Record(kGX);
    p.Device0Parms.channelScanTimeValue = 10;
    open(p);
    EXPECT_TRUE(ed.slider(Sl::ChanScanTime).enabled);
    EXPECT_EQ(label(Sl::ChanScanTime), "200");
    ed.selectCombo(Cb::SleepMode, 1);
    EXPECT_FALSE(ed.slider(Sl::ChanScanTime).enabled);
    // Sleep and scanning exclude each other, so the slider is put on 2, its off position, as well
    // as locked.
    EXPECT_EQ(ed.slider(Sl::ChanScanTime).value, 2);
    EXPECT_EQ(label(Sl::SuspendPeriod), "100");
    EXPECT_EQ(label(Sl::ActivityTimeout), "0");
    ed.selectOption(Op::Master);
    // A master does not sleep: the list is set to disabled and locked. Going to remote unlocks it
    // but leaves sleep disabled, so scanning is available again and the activity timeout shows 5.
    EXPECT_EQ(ed.combo(Cb::SleepMode).index, 0);
    EXPECT_FALSE(ed.combo(Cb::SleepMode).enabled);
    EXPECT_FALSE(ed.slider(Sl::ChanScanTime).enabled);
    ed.selectOption(Op::Remote);
    EXPECT_TRUE(ed.combo(Cb::SleepMode).enabled);
    EXPECT_EQ(ed.combo(Cb::SleepMode).index, 0);
    EXPECT_TRUE(ed.slider(Sl::ChanScanTime).enabled);
    EXPECT_EQ(label(Sl::ActivityTimeout), "5");
}

TEST_F(EditorMap, ChannelSelectLinesLockTheSelectedChannel) {
    RadioParms p = Record(kGX);
    // The list has sixteen channels, positions 0 to 15, so 20 is shown as the last one.
    p.Device0Parms.selectedChannelIndex = 20;
    p.Device0Parms.channelSelectVoltageValue = 33;
    open(p);
    EXPECT_EQ(ed.combo(Cb::SelectedChan).index, 15);
    EXPECT_FALSE(ed.slider(Sl::ChanSelectVoltage).enabled);
    ed.selectCombo(Cb::SelectedChan, 4);
    ed.selectOption(Op::Ext2ChanSelect);
    // While the input lines choose the channel, the list shows channel one and is locked. The 4
    // has to be remembered apart from the list, or the return to input below could not bring it
    // back.
    EXPECT_EQ(ed.combo(Cb::SelectedChan).index, 0);
    EXPECT_FALSE(ed.combo(Cb::SelectedChan).enabled);
    EXPECT_TRUE(ed.slider(Sl::ChanSelectVoltage).enabled);
    EXPECT_EQ(label(Sl::ChanSelectVoltage), "3.3");
    EXPECT_FALSE(ed.slider(Sl::ChanScanTime).enabled);
    ed.selectOption(Op::Ext2Input);  // the choice made before the lock comes back
    EXPECT_EQ(ed.combo(Cb::SelectedChan).index, 4);

    RadioParmsEditor fresh;
    std::swap(ed, fresh);
    // A single channel modem has no channel to choose or scan, so these controls are locked
    // whatever the I/O lines are set to.
    open(Record(kOldGX));
    EXPECT_FALSE(ed.combo(Cb::SelectedChan).enabled);
    EXPECT_FALSE(ed.slider(Sl::ChanScanTime).enabled);
    EXPECT_FALSE(ed.slider(Sl::ChanSelectVoltage).enabled);
    EXPECT_FALSE(ed.option(Op::Ext1ChanSelect).enabled);
}

TEST_F(EditorMap, OptionGroupHandlers) {
    RadioParms p = Record(kGX);
    p.Device0Parms.txControlledFanValue = 40;
    open(p);
    ed.selectOption(Op::DOX);
    ed.selectOption(Op::DcdActive);
    ed.selectOption(Op::RTS);
    // RTS does not allow the active DCD choice, so the selection is moved as well as locked.
    // Returning to DOX unlocks the choice but does not restore it.
    EXPECT_TRUE(ed.selected(Op::DcdSwitched));
    EXPECT_FALSE(ed.option(Op::DcdActive).enabled);
    ed.selectOption(Op::DOX);
    EXPECT_TRUE(ed.option(Op::DcdActive).enabled);
    EXPECT_TRUE(ed.selected(Op::DcdSwitched));

    ed.selectOption(Op::Ext1FanCtrl);
    EXPECT_TRUE(ed.slider(Sl::TxFanCtrlValue).enabled);
    EXPECT_EQ(label(Sl::TxFanCtrlValue), "40");
    EXPECT_EQ(readBack().Device0Parms.txControlledFanValue, 40);
    ed.selectOption(Op::Ext1Output);
    EXPECT_FALSE(ed.slider(Sl::TxFanCtrlValue).enabled);
    // The label shows "0" while the fan is not selected, but the slider's 40 is what gets read.
    // Writing the label's value would lose the setting.
    EXPECT_EQ(label(Sl::TxFanCtrlValue), "0");
    EXPECT_EQ(readBack().Device0Parms.txControlledFanValue, 40);  // kept for when the fan comes back

    // Firmware without fan control: the slider stays locked at "0".
    RadioParmsEditor fresh;
    std::swap(ed, fresh);
    open(Record(kOldGX));
    // Selecting the option in the editor is not enough: the slider also depends on the firmware.
    ed.selectOption(Op::Ext1FanCtrl);
    EXPECT_FALSE(ed.slider(Sl::TxFanCtrlValue).enabled);
    EXPECT_EQ(label(Sl::TxFanCtrlValue), "0");
    EXPECT_EQ(ed.option(Op::Ext1FanCtrl).caption, "Temp Controlled Fan *");

    ed.setSlider(Sl::CwidInterval, 0);
    EXPECT_FALSE(ed.field(Fd::Cwid).enabled);
}

TEST_F(EditorMap, StationIdKeysColonToAtAreDiscarded) {
    for (int key = 32; key < 127; ++key) {
        // CwidKeyPress changes its argument in place. Passing the loop variable would set it to 0
        // at the first discarded key and the loop would not end.
        int k = key;
        RadioParmsEditor::CwidKeyPress(k);
        // 58 to 64 are the characters from colon to at sign, between the digits and the capital
        // letters. 0 marks the key as discarded; the other printable keys pass unchanged.
        EXPECT_EQ(k, key >= 58 && key <= 64 ? 0 : key) << key;
    }
}

// ---- Rows, keys, commit -----------------------------------------------------------------------

TEST_F(EditorMap, ScrolledRowsKeepWhatWasTyped) {
    open(Record(kGX));
    ed.fieldGotFocus(TxFreq(2));
    ed.setFieldText(TxFreq(1), "451.500000");  // channel 2
    ed.setSlider(Sl::FreqChannels, 5);
    // Row r shows channel position plus r plus 1: at position 5 the four rows are channels 6 to 9.
    EXPECT_EQ(ed.c.rowLabels[0], "&6:");
    EXPECT_EQ(ed.c.rowLabels[3], "&9:");
    EXPECT_EQ(ed.focus.kind, FocusRequest::Field);
    // Scrolling asks for the focus to go back to the field that had it, although that row now
    // belongs to another channel.
    EXPECT_EQ(ed.focus.field, TxFreq(2));
    ed.setSlider(Sl::FreqChannels, 9, true);  // dragging the thumb: no focus change
    // 9 + 3 + 1 is channel 13. The ampersand marks the shortcut key and stands before the last
    // digit.
    EXPECT_EQ(ed.c.rowLabels[3], "1&3:");
    ed.focus = {};
    ed.setSlider(Sl::FreqChannels, 0);
    EXPECT_EQ(ed.field(TxFreq(1)).text, "451.500000");
    // The typed text was filed under channel 2 by the scroll itself; nothing in this test calls
    // ReadParameters.
    EXPECT_EQ(ed.editParms.RadioInfo.channels[1].txFrequency, 451500000);
}

TEST_F(EditorMap, PageKeysMoveRowsOnlyOnTheFrequencyTab) {
    open(Record(kGX));
    // 34 is the Page Down key code and 33 is Page Up. The result tells whether the editor used the
    // key; false leaves it to the control.
    EXPECT_FALSE(ed.PreviewKey(34, 0));  // Modem tab
    ed.selectTab(3);
    // The key counts as used even when there is no row left to move to, and the first receive
    // field is selected again.
    EXPECT_TRUE(ed.PreviewKey(33, 0));  // already at the top: only refocuses
    EXPECT_EQ(ed.slider(Sl::FreqChannels).value, 0);
    EXPECT_TRUE(ed.focus.selectAll);
    EXPECT_EQ(ed.focus.field, RxFreq(0));
    EXPECT_TRUE(ed.PreviewKey(34, 0));
    EXPECT_EQ(ed.slider(Sl::FreqChannels).value, 1);
    EXPECT_FALSE(ed.PreviewKey(34, 2));  // with Ctrl the field steps
    EXPECT_EQ(ed.slider(Sl::FreqChannels).value, 1);
}

TEST_F(EditorMap, FrequencyInErrorScrollsAndFocuses) {
    open(Record(kGX));
    // Codes 0 to 15 are the transmit frequencies and 16 to 31 the receive ones. Code 5 is transmit
    // on the sixth channel, which is scrolled to the top row.
    ed.SelectFrequencyInError(5);
    EXPECT_EQ(ed.c.tab, 3);
    EXPECT_TRUE(ed.c.tabFrames[3]);
    EXPECT_FALSE(ed.c.tabFrames[0]);
    EXPECT_EQ(ed.slider(Sl::FreqChannels).value, 5);
    EXPECT_EQ(ed.focus.field, TxFreq(0));
    ed.SelectFrequencyInError(30);
    // 30 - 16 is channel index 14. With four rows for sixteen channels the slider ends at 12, so
    // the faulty field is in row 2 and not at the top.
    EXPECT_EQ(ed.slider(Sl::FreqChannels).value, 12);
    EXPECT_EQ(ed.focus.field, RxFreq(2));
    ed.focus = {};
    // 255 names no frequency, so the tab stays and no focus is requested. ShowValidationFault
    // handles that code itself and leads to the bandwidth list.
    ed.SelectFrequencyInError(255);
    EXPECT_EQ(ed.c.tab, 3);
    EXPECT_EQ(ed.focus.kind, FocusRequest::None);
    // The fault as shown for a validation code: 255 is the bandwidth, not a field.
    ed.ShowValidationFault(255);
    EXPECT_EQ(ed.c.tab, 2);
    EXPECT_EQ(ed.focus.kind, FocusRequest::Combo);
    EXPECT_EQ(ed.focus.combo, Cb::ChanBandwidth);
    ed.ShowValidationFault(17);
    EXPECT_EQ(ed.c.tab, 3);
    EXPECT_EQ(ed.focus.field, RxFreq(0));
}

TEST_F(EditorMap, CommitValidatesAndShowsTheFault) {
    RadioParms p = Record(kGX);
    open(p);
    EXPECT_EQ(ed.Commit(), kCommitted);
    EXPECT_TRUE(ed.editParms == p);

    ed.setSlider(Sl::FreqChannels, 2);
    ed.setFieldText(RxFreq(1), "300.000000");  // channel 4, far outside the range
    const int code = ed.Commit();
    // Position 2 plus row 1 is channel index 3, and receive codes start at 16.
    EXPECT_EQ(code, 16 + 3);
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_EQ(ed.c.tab, 3);
    EXPECT_EQ(ed.focus.field, RxFreq(0));
    // The rows have moved by one to bring the faulty channel to the top, so the typed text must
    // now be in row 0.
    EXPECT_EQ(ed.slider(Sl::FreqChannels).value, 3);
    EXPECT_EQ(ed.field(RxFreq(0)).text, "300.000000");  // the edit is kept
}

TEST_F(EditorMap, InvalidShortIdIsRefusedNotReplaced) {
    struct Case {
        Modem modem;
        const char* text;
        bool accepted;
        const char* message;
    };
    // 0 and 255 are refused as reserved values, larger ones by the modem's limit: 300 is too large
    // for the old GX, which ends at 254, and fine for the current one, which ends at 1023.
    const Case cases[] = {
        {kGX, "0", false, "An ID of 0 is an Invalid Short ID!"},
        {kGX, "255", false, "An ID of 255 is an Invalid Short ID!"},
        {kOldGX, "300", false, "An ID of 300 is too Large of a Short ID!"},
        {kGX, "1024", false, "An ID of 1024 is too Large of a Short ID!"},
        {kGX, "300", true, nullptr},
        {kOldGX, "254", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RadioParms p = Record(c.modem);
        // The ID is kept in two places, and both start at 17 so that a refused text can be seen to
        // change neither.
        p.Device0Parms.originAddress = 17;
        p.VersionInfo.shortId = 17;
        RadioParmsEditor fresh;
        std::swap(ed, fresh);
        // The message boxes are shared by the cases, unlike the editor, and the count of one below
        // would otherwise include earlier messages.
        boxes.clear();
        open(p);
        EXPECT_EQ(ed.field(Fd::ShortID).settings.NumMax, SupportsExtendedShortId(p.VersionInfo) ? 1023 : 254);
        // Leaves the tab with the ID field, so that the jump back to tab 0 after a refusal can be
        // seen.
        ed.selectTab(3);
        ed.setFieldText(Fd::ShortID, c.text);
        const int code = ed.Commit();
        if (c.accepted) {
            EXPECT_EQ(code, kCommitted);
            EXPECT_EQ(ed.editParms.Device0Parms.originAddress, QString(c.text).toInt());
            EXPECT_EQ(ed.editParms.VersionInfo.shortId, QString(c.text).toInt());
            continue;
        }
        EXPECT_EQ(code, kShortIdRejected);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, c.message);
        EXPECT_EQ(ed.editParms.Device0Parms.originAddress, 17);
        EXPECT_EQ(ed.editParms.VersionInfo.shortId, 17);
        EXPECT_EQ(ed.c.tab, 0);
        EXPECT_EQ(ed.focus.field, Fd::ShortID);
    }
}

TEST_F(EditorMap, DefaultFrequenciesComeFromThePlan) {
    RadioParms p = Record(kGX);
    // Makes the channels differ from the plan before the editor opens them, so the test would fail
    // if DefaultFrequencies did nothing.
    for (ChannelParms& c : p.RadioInfo.channels) c.userPowerSet = 10;
    open(p);
    // Typed but not read, this must be replaced on screen too and not filed over the new defaults.
    ed.setFieldText(PwrSetting(0), "99");
    ed.DefaultFrequencies();
    RadioParms expected = p;
    SetDefaultFrequencies(expected);
    EXPECT_EQ(ed.editParms.RadioInfo.channels, expected.RadioInfo.channels);
    EXPECT_EQ(ed.field(PwrSetting(0)).text, "255");
}

}  // namespace
