// The device register maps: full lists built from a record, lists applied back, and the turn-on
// and turn-off values.
#include "core/devicelists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tgx;

namespace {

// Modem type and firmware decide which registers a list carries and which ones are taken back, so
// tests set them through here and leave the other fields at their defaults.
RadioParms modem(int32_t type, double firmware) {
    RadioParms r;
    r.VersionInfo.modemTypeCode = type;
    r.VersionInfo.firmwareVersion = firmware;
    return r;
}

// A record whose device fields all differ from zero and from each other where they can.
RadioParms busyRecord() {
    RadioParms r = modem(2, 221);
    Device0Parms& d = r.Device0Parms;
    // Numbers the fields from 1 to 34 in the order listed, so that two registers swapped in a
    // build or an apply show up. selectedChannelIndex becomes 32 this way, beyond the sixteen
    // channels, which the misfit test has to correct.
    int16_t n = 1;
    for (int16_t* f : {&d.maxTxRetries,         &d.minTxRetries,         &d.loopBack,
                       &d.txTurnOnResolution,   &d.fastPeakDetectTime,   &d.turnOnDebounce,
                       &d.ackWaitTimerMin,      &d.ackWaitTimerRange,    &d.csmaTimerMin,
                       &d.csmaTimerRange,       &d.errorAlertDuration,   &d.txTimeout,
                       &d.beaconInterval,       &d.maxQueueLength,       &d.minQueueLength,
                       &d.minFreeQueueLength,   &d.switchMode,           &d.broadcastRxAddress,
                       &d.packetLength,         &d.numberOfBuffers,      &d.temperatureCheckTimer,
                       &d.suspendPeriod,        &d.sleepCount1,          &d.sleepCount2,
                       &d.sleepCount3,          &d.wakeupCount,          &d.activityTimeout,
                       &d.rtsCtsDelay,          &d.diagnosticsPort,      &d.externalIo,
                       &d.txControlledFanValue, &d.selectedChannelIndex, &d.channelSelectVoltageValue,
                       &d.channelScanTimeValue})
        *f = n++;
    // Register 10 carries the sum of the first two, 10 + 7 = 17. The 10 equals the base turn-on
    // for this speed and bandwidth, so splitting 17 again gives the same pair.
    d.txTurnOn = 10;
    d.extendedTxTurnOn = 7;
    d.txTurnOff = 8;
    d.netBaudRate = 5;
    d.scrambler = d.sendScrambledFlags = true;
    d.csmaMode = d.csmaDiscardMode = d.masterMode = d.selectiveDataDelivery = true;
    // Larger than one byte on purpose: 700 is 2 * 256 + 188, so it needs both address registers,
    // 159 for the 2 and 160 for the 188.
    d.originAddress = 700;
    d.talvoraGCompatibility = d.invertData = true;
    d.txInhibit = true;
    r.RadioInfo.channelBandwidth = 1;
    // Both ports get the same values; what sets the two device records apart is assigned after the
    // loop.
    for (PortParms* p : {&r.Device1Parms.port, &r.Device2Parms.port}) {
        p->echoCommand = p->crForwardControl = p->enterCommandModeWithBreakCharacter = p->echoLf = true;
        p->narRequired = p->dmpMode = p->suspendOutput = p->discardRxData = true;
        p->dataForwardTimer = 11;
        p->dteBaudRate = 7;
        p->parityBits = 2;
        p->stopBits = 1;
        p->dataBits = 3;
        p->txForwardCharacter1 = 13;
        p->txForwardCharacter2 = 10;
        p->destinationStationAddress = 44;
        p->deferredDataDelivery = 1;
        p->dataForwardLength = 99;
        p->dcdSwitched = true;
    }
    r.Device1Parms.escapeCharacter = 43;
    r.Device1Parms.doxMode = true;
    r.Device2Parms.longHeaderMode = true;
    return r;
}

// Keeps list order, duplicates and the closing 255, so a count over the result tells whether a
// register was written at all, whatever its value.
std::vector<int16_t> registers(const ParmList& list) {
    std::vector<int16_t> out;
    for (const ParmPair& p : list) out.push_back(p.parmNumber);
    return out;
}

}  // namespace

// Builds the three lists, checks chosen registers by number, then applies the lists to an almost
// empty record and compares whole device structs. A wrong register is thus caught even where build
// and apply agree with each other.
TEST(DeviceLists, BuildAndApplyRoundTrip) {
    const RadioParms original = busyRecord();
    ParmList dev0, dev1, dev2;
    EXPECT_EQ(BuildDev0List(dev0, original), 43);
    EXPECT_EQ(BuildDev1List(dev1, original), 29);
    EXPECT_EQ(BuildDev2List(dev2, original), 28);
    // Each built list ends with the pair 255, 0.
    for (const ParmList* l : {&dev0, &dev1, &dev2}) EXPECT_EQ(l->back(), (ParmPair{255, 0}));
    // The last argument is the answer for a register that is not in the list. The tests pass -1,
    // which none of the registers expected here holds, so it stands for absence.
    EXPECT_EQ(FindParmPair(dev0, 10, -1), 17);
    EXPECT_EQ(FindParmPair(dev0, 13, -1), 16);
    EXPECT_EQ(FindParmPair(dev0, 19, -1), 17);
    EXPECT_EQ(FindParmPair(dev0, 130, -1), 1 + 4 + 8 + 128);
    EXPECT_EQ(FindParmPair(dev0, 159, -1), 2);
    EXPECT_EQ(FindParmPair(dev0, 160, -1), 700 & 255);
    EXPECT_EQ(FindParmPair(dev0, 217, -1), 129);
    EXPECT_EQ(FindParmPair(dev1, 120, -1), 2 + 4 + 48);
    EXPECT_EQ(FindParmPair(dev1, 175, -1), 130);
    EXPECT_EQ(FindParmPair(dev1, 250, -1), 32);
    EXPECT_EQ(FindParmPair(dev2, 250, -1), 128);
    EXPECT_EQ(FindParmPair(dev2, 1, -1), -1);

    // The target needs the same modem type, firmware and bandwidth before anything is applied:
    // they govern which registers are accepted and how the speed code and the turn-on total are
    // read.
    RadioParms target = modem(2, 221);
    target.RadioInfo.channelBandwidth = 1;
    ApplyDev0List(target, dev0);
    ApplyDev1List(target, dev1);
    ApplyDev2List(target, dev2);
    // The turn-on total comes back split at the base of a half channel.
    RadioParms expected = original;
    expected.Device0Parms.txTurnOn = 10;
    expected.Device0Parms.extendedTxTurnOn = 7;
    // Whole structs are compared, so a field that busyRecord sets but no register carries back
    // would fail here. Anyone who adds a field there has to add its register as well.
    EXPECT_EQ(target.Device0Parms, expected.Device0Parms);
    EXPECT_EQ(target.Device1Parms, expected.Device1Parms);
    EXPECT_EQ(target.Device2Parms, expected.Device2Parms);
}

TEST(DeviceLists, FeatureGatedRegisters) {
    // Only the version part is replaced. The device fields keep their non-zero values, so a
    // register missing from the list is missing because of the modem type and not because its
    // field was empty.
    RadioParms g = busyRecord();
    g.VersionInfo = modem(1, 9999).VersionInfo;
    ParmList list;
    BuildDev0List(list, g);
    const auto regs = registers(list);
    for (int16_t absent : {159, 209, 217, 220, 221, 222, 223})
        EXPECT_EQ(std::count(regs.begin(), regs.end(), absent), 0) << absent;
    // The same settings gave 141 on the modem with the feature; without it the bits 1 and 4 are
    // gone and 136 is left.
    EXPECT_EQ(FindParmPair(list, 130, -1), 8 + 128);  // no CSMA bits without the feature
    BuildDev1List(list, g);
    EXPECT_EQ(FindParmPair(list, 177, -1), -1);

    // Applied lists still set 209 and 217 on a Talvora-G record; 220 to 223 need their features.
    RadioParms target = modem(1, 9999);
    // A value other than the 77 in the list, so that ignoring register 220 can be told from
    // storing it.
    target.Device0Parms.txControlledFanValue = 5;
    // With 159 ignored the address is just the 255 of register 160; had both been used it would be
    // 3 * 256 + 255 = 1023. The 6 in register 217 sets txOnly and rxOnly together.
    ApplyDev0List(target, {{209, 9}, {217, 6}, {220, 77}, {130, 16}, {159, 3}, {160, 255}, {255, 0}});
    EXPECT_EQ(target.Device0Parms.temperatureCheckTimer, 9);
    EXPECT_TRUE(target.Device0Parms.txOnly && target.Device0Parms.rxOnly);
    EXPECT_EQ(target.Device0Parms.txControlledFanValue, 5);
    EXPECT_FALSE(target.Device0Parms.csmaMode);
    EXPECT_EQ(target.Device0Parms.originAddress, 255);

    RadioParms ext = modem(2, 221);
    // Nearly the same registers on a modem that has the features: now 159 counts, 220 is stored
    // and the CSMA bit is taken. The list has no closing 255 pair, and applying it does not depend
    // on one.
    ApplyDev0List(ext, {{130, 16}, {159, 3}, {160, 255}, {220, 77}});
    EXPECT_TRUE(ext.Device0Parms.csmaMode);
    EXPECT_EQ(ext.Device0Parms.originAddress, 1023);
    EXPECT_EQ(ext.Device0Parms.txControlledFanValue, 77);
}

TEST(DeviceLists, SpeedCodeOfRegister15) {
    struct Case {
        int32_t type;
        double firmware;
        int32_t bandwidth;
        int16_t net;
        int16_t code;
    };
    // On modem type 2, bandwidth 0 adds 128 to the speed, so 7 becomes 135, and bandwidth 2 sends
    // 3 as 132 and 7 as 129. Type 4 with firmware 101 has no quarter channel and sends 3
    // unchanged. Types 1 and 3 never add the bit here. 200 already contains 128, so it stays 200.
    const Case cases[] = {
        {2, 204, 2, 3, 132}, {2, 204, 2, 7, 129},   {2, 204, 0, 7, 135}, {2, 204, 1, 7, 7},
        {4, 101, 2, 3, 3},   {4, 101, 0, 7, 135},   {4, 102, 0, 7, 135}, {1, 9999, 0, 7, 7},
        {3, 9999, 0, 7, 7},  {2, 204, 0, 200, 200},
    };
    for (const Case& c : cases) {
        RadioParms r = modem(c.type, c.firmware);
        r.RadioInfo.channelBandwidth = c.bandwidth;
        r.Device0Parms.netBaudRate = c.net;
        ParmList list;
        BuildDev0List(list, r);
        EXPECT_EQ(FindParmPair(list, 15, -1), c.code) << c.type << " " << c.bandwidth << " " << c.net;
    }
    // Reading back needs the bandwidth as well: on a quarter channel 132 means speed 3.
    RadioParms quarter = modem(2, 204);
    quarter.RadioInfo.channelBandwidth = 2;
    ApplyDev0List(quarter, {{15, 132}});
    EXPECT_EQ(quarter.Device0Parms.netBaudRate, 3);
    // The mapping does not reverse for each speed: 7 was sent as 129 above, but 129 is read as 1.
    ApplyDev0List(quarter, {{15, 129}});
    EXPECT_EQ(quarter.Device0Parms.netBaudRate, 1);
}

// Applying a list also recomputes values that depend on others, even when the list is empty. The
// first half collects those changes one by one and then shows that nothing else in device 0 moved.
TEST(DeviceLists, EmptyListRederivesOnlyTheDerivedValues) {
    RadioParms r = busyRecord();
    r.VersionInfo = modem(2, 204).VersionInfo;  // no extended short ID
    r.RadioInfo.radioType = 3;
    r.RadioInfo.channelBandwidth = 0;
    // Two selection flags at once is a state that applying has to resolve: one flag is kept, the
    // other cleared, and the bandwidth changes from 0 to match.
    r.Device0Parms.bwSelect12p5k = r.Device0Parms.bwSelect6p25k = true;
    r.Device0Parms.txTurnOn = 30;
    r.Device0Parms.extendedTxTurnOn = 0;
    RadioParms before = r;
    ApplyDev0List(r, {});
    EXPECT_EQ(r.RadioInfo.channelBandwidth, 1);  // the first flag set wins
    EXPECT_TRUE(r.Device0Parms.bwSelect12p5k);
    EXPECT_FALSE(r.Device0Parms.bwSelect6p25k);
    // Without the extended short ID just the low byte of the address survives: 700 becomes 188.
    EXPECT_EQ(r.Device0Parms.originAddress, 700 & 255);
    EXPECT_EQ(r.Device0Parms.txTurnOn, 10);
    // The total of 30 is divided anew into the base of 10 and a remainder of 20; the sum stays the
    // same.
    EXPECT_EQ(r.Device0Parms.extendedTxTurnOn, 20);
    // Puts back the fields checked above, so that the comparison of the whole struct covers the
    // remaining ones. A newly derived value has to be checked and restored here too.
    r.Device0Parms.bwSelect12p5k = before.Device0Parms.bwSelect12p5k;
    r.Device0Parms.bwSelect6p25k = before.Device0Parms.bwSelect6p25k;
    r.Device0Parms.originAddress = before.Device0Parms.originAddress;
    r.Device0Parms.txTurnOn = 30;
    r.Device0Parms.extendedTxTurnOn = 0;
    EXPECT_EQ(r.Device0Parms, before.Device0Parms);

    // Q610: the selection flags are cleared; a missing 175 keeps "DCD Switched" either way.
    RadioParms q610 = busyRecord();
    q610.Device0Parms.bwSelect25k = true;
    // Both flags are off, the state for which a device 1 list would carry 130 and switch
    // dcdSwitched on when applied. An absent register must not have that effect.
    q610.Device1Parms.doxMode = false;
    q610.Device1Parms.port.dcdSwitched = false;
    const RadioParms dev1Before = q610;
    ApplyDev0List(q610, {});
    ApplyDev1List(q610, {});
    EXPECT_FALSE(q610.Device0Parms.bwSelect25k);
    EXPECT_EQ(q610.Device1Parms, dev1Before.Device1Parms);
}

TEST(DeviceLists, DcdRegister175) {
    RadioParms r;
    ParmList list;
    // With doxMode off, device 1 writes 130, and reading 130 back turns dcdSwitched on. A build
    // followed by an apply can therefore change this flag.
    r.Device1Parms.doxMode = false;
    BuildDev1List(list, r);
    EXPECT_EQ(FindParmPair(list, 175, -1), 130);
    ApplyDev1List(r, list);
    EXPECT_TRUE(r.Device1Parms.port.dcdSwitched);
    // With doxMode on, device 1 writes 1 once its own dcdSwitched is off.
    r.Device1Parms.port.dcdSwitched = false;
    r.Device1Parms.doxMode = true;
    BuildDev1List(list, r);
    EXPECT_EQ(FindParmPair(list, 175, -1), 1);
    BuildDev2List(list, r);
    EXPECT_EQ(FindParmPair(list, 175, -1), 1);
    // Device 2 goes by the flag of its own port: the register was 1 before this line and is 130
    // after it.
    r.Device2Parms.port.dcdSwitched = true;
    BuildDev2List(list, r);
    EXPECT_EQ(FindParmPair(list, 175, -1), 130);
}

TEST(DeviceLists, TurnOnAndTurnOff) {
    struct Case {
        int32_t bandwidth;
        int16_t net, dte, on, off;
    };
    // Turn-on is 45 for speeds 1 and 3 at bandwidth 2 and 10 in the other rows. Turn-off is 25
    // wherever the DTE rate is 3; at DTE rate 9 it follows speed and bandwidth, from 12 at the
    // slowest row down to 5.
    const Case cases[] = {
        {2, 1, 9, 45, 12}, {2, 3, 3, 45, 25}, {2, 3, 9, 45, 8},  {2, 4, 9, 10, 8},
        {0, 8, 3, 10, 25}, {0, 8, 9, 10, 5},  {0, 7, 3, 10, 25}, {1, 7, 9, 10, 8},
    };
    for (const Case& c : cases) {
        RadioParms r;
        r.RadioInfo.channelBandwidth = c.bandwidth;
        r.Device0Parms.netBaudRate = c.net;
        // The DTE rate that counts for the turn-off time is the one of device 1's port.
        r.Device1Parms.port.dteBaudRate = c.dte;
        EXPECT_EQ(GetTxTurnOn(r), c.on);
        EXPECT_EQ(GetTxTurnOff(r), c.off);
    }
    RadioParms r;
    r.RadioInfo.channelBandwidth = 2;
    r.Device0Parms.netBaudRate = 3;
    // A total of 30 lies below the base of 45 for this speed. The base is still stored in full and
    // the extension stops at 0 instead of going to -15, so here the sum grows from 30 to 45.
    r.Device0Parms.txTurnOn = 30;
    SplitTxTurnOn(r);
    EXPECT_EQ(r.Device0Parms.txTurnOn, 45);
    EXPECT_EQ(r.Device0Parms.extendedTxTurnOn, 0);
}

// A value its register cannot hold would reach the modem as another number: -5 as 251, a speed code
// of 133 as 5 with the wide-band bit. Every number field of a listed register is checked and each
// misfit named once, in list order; Boolean bits and registers the list does not carry are not.
TEST(DeviceLists, FieldsTheirRegistersCannotHoldAreNamed) {
    struct Case {
        const char* field;
        int device;
        std::function<void(RadioParms&)> set;
        int value, lowest, highest;
    };
    // Limits follow the room in the register: 255 for a whole byte, 3 for two bits, 127 for a
    // speed that shares its byte with the 128 bit. For register 10 the room is 255 - 10 = 245. An
    // extension of -5 is named although the sum of 5 would fit, because the field itself may not
    // be negative.
    const Case cases[] = {
        {"Max Tx Retries", 0, [](RadioParms& r) { r.Device0Parms.maxTxRetries = 256; }, 256, 0, 255},
        {"Tx Timeout", 0, [](RadioParms& r) { r.Device0Parms.txTimeout = -5; }, -5, 0, 255},
        // Register 10 carries the sum with "Tx Turn-On" (10 here).
        {"Extended Tx Turn-On", 0, [](RadioParms& r) { r.Device0Parms.extendedTxTurnOn = -5; }, -5, 0, 245},
        {"Extended Tx Turn-On", 0, [](RadioParms& r) { r.Device0Parms.extendedTxTurnOn = 246; }, 246, 0, 245},
        {"Net Baud Rate", 0, [](RadioParms& r) { r.Device0Parms.netBaudRate = 133; }, 133, 0, 127},
        {"Selected Channel Index", 0, [](RadioParms& r) { r.Device0Parms.selectedChannelIndex = 16; }, 16, 0,
         15},
        {"Origin Address", 0, [](RadioParms& r) { r.Device0Parms.originAddress = -5; }, -5, 0, 32767},
        {"Escape Character", 1, [](RadioParms& r) { r.Device1Parms.escapeCharacter = 300; }, 300, 0, 255},
        {"Break Duration", 1, [](RadioParms& r) { r.Device1Parms.port.breakDuration = -5; }, -5, 0, 255},
        {"Parity Bits", 2, [](RadioParms& r) { r.Device2Parms.port.parityBits = 4; }, 4, 0, 3},
        {"Data Bits", 2, [](RadioParms& r) { r.Device2Parms.port.dataBits = -1; }, -1, 0, 3},
    };
    // The common starting record must be free of misfits, as each case below changes one field and
    // expects exactly one report.
    RadioParms good = busyRecord();
    // busyRecord leaves 32 here, which would be reported in each device 0 case since the highest
    // index is 15.
    good.Device0Parms.selectedChannelIndex = 5;  // an index into the sixteen channels
    for (int device = 0; device < 3; ++device) {
        ParmList list;
        (device == 0 ? BuildDev0List : device == 1 ? BuildDev1List : BuildDev2List)(list, good);
        EXPECT_TRUE(FindRegisterMisfits(good, device, list).empty()) << device;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        RadioParms r = good;
        c.set(r);
        ParmList list;
        (c.device == 0 ? BuildDev0List : c.device == 1 ? BuildDev1List : BuildDev2List)(list, r);
        // The list only tells which registers count; the reported value comes from the record.
        // That is why the device number, the list and the record must belong together, and why the
        // list is built after the field was changed.
        const auto misfits = FindRegisterMisfits(r, c.device, list);
        // An assertion that ends the test, because the next line takes the address of the first
        // element.
        ASSERT_EQ(misfits.size(), 1u);
        const RegisterMisfit* misfit = &misfits[0];
        EXPECT_EQ(misfit->device, c.device);
        EXPECT_EQ(misfit->field, c.field);
        EXPECT_EQ(misfit->value, c.value);
        EXPECT_EQ(misfit->lowest, c.lowest);
        EXPECT_EQ(misfit->highest, c.highest);
    }

    // Several misfits of one device are all named.
    RadioParms several = good;
    several.Device0Parms.txTimeout = 400;
    several.Device0Parms.maxTxRetries = -1;
    several.Device0Parms.activityTimeout = 999;
    ParmList severalList;
    BuildDev0List(severalList, several);
    std::vector<std::string> named;
    for (const RegisterMisfit& m : FindRegisterMisfits(several, 0, severalList)) named.push_back(m.field);
    // Sorted before the comparison, so the expected names need not follow the order of the
    // registers.
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, (std::vector<std::string>{"Activity Timeout", "Max Tx Retries", "Tx Timeout"}));

    // A Short ID above the limit is cut on purpose (the source check warns of it).
    RadioParms r = good;
    // 1500 is within the 0 to 32767 accepted for this field, although registers 159 and 160 will
    // not carry it whole; a negative address is reported, as the case of -5 shows.
    r.Device0Parms.originAddress = 1500;
    ParmList list;
    BuildDev0List(list, r);
    EXPECT_TRUE(FindRegisterMisfits(r, 0, list).empty());
    // Only what the list carries counts: a change list without register 31.
    r.Device0Parms.txTimeout = -5;
    // A short list that holds one register and the closing pair. The -5 in the record goes
    // unreported because its register is not among them.
    list = {{19, 17}, {255, 0}};
    EXPECT_TRUE(FindRegisterMisfits(r, 0, list).empty());
}
