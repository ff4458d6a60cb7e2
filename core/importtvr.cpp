/*
 * Fills a RadioParms record from an older setup export, an INI-format file whose keys mostly sit
 * in one section. ImportSetupFile checks the file first, then runs the readers for identity, deck,
 * device 0, device 1 and tables, all of them writing into the caller's record. A read generally
 * offers the field's present value as the default, so an absent key changes nothing, though some
 * fields are set to constants or derived from others. Order matters inside the readers: the deck
 * type comes before the range code, and both come before the radio-spec lookup.
 */
#include "core/importtvr.h"

#include <array>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "core/deckcodes.h"
#include "core/devicelists.h"
#include "core/filefields.h"
#include "core/fileload.h"
#include "core/inifile.h"
#include "core/rssiconv.h"
#include "platform/ini.h"
#include "util/bytes.h"
#include "util/radioid.h"

namespace tgx {

using namespace filefields;

namespace {

const std::string kDefault = "Default Section";
const std::string kSetup = "VANTORELL SETUP2";

template <typename S>
using Bits = std::initializer_list<std::pair<int, bool S::*>>;

// A key carrying several Booleans as bits; the default is the bits of those set now.
template <typename S>
void readPacked(const std::string& f, const std::string& key, S& s, Bits<S> bits) {
    // The present Booleans are packed first, so an absent key unpacks to the same ones. Bits of
    // the file's value that no mask names are dropped.
    int16_t value = 0;
    for (const auto& [mask, field] : bits)
        if (s.*field) value = static_cast<int16_t>(value | mask);
    ReadIniField(f, kDefault, key, value);
    // Every listed field is rewritten from the final value. For the key "Dev 0 Tx inhibit", 144
    // (16 + 128) sets both of its fields, while 128 sets txSenseActiveLow and clears txInhibit.
    for (const auto& [mask, field] : bits) s.*field = (value & mask) != 0;
}

// One text of the type code key, with the deck type and the channel bandwidth it stands for;
// bandwidth is 0 for a text without a suffix, 1 for "-12K" and 2 for "-20K".
struct TypeCode {
    const char* text;
    int32_t deckType, bandwidth;
};
constexpr TypeCode kTypeCodes[] = {
    {"Q610", 0, 0},     {"Q610-12K", 0, 1}, {"Q610-20K", 0, 2}, {"Q620", 1, 0},     {"Q620-12K", 1, 1},
    {"Q620-20K", 1, 2}, {"Q690", 2, 0},     {"Q690-12K", 2, 1}, {"Q690-20K", 2, 2}, {"Q657", 3, 0},
    {"Q657-12K", 3, 1}, {"Q657-20K", 3, 2}, {"Q647", 4, 0},     {"Q647-12K", 4, 1}, {"Q647-20K", 4, 2},
};

// MHz as decimal text to whole Hz; the default is the present value in MHz.
void readMHz(const std::string& f, const std::string& section, const std::string& key, int32_t& hz) {
    // "406.0125" becomes 406012500. A text that is no number, or is out of range for int32_t once
    // scaled, leaves hz as it was.
    ReadFrequency(f, section, key, hz);
}

void readIdentity(const std::string& f, VersionInfo& v) {
    ReadIniField(f, kDefault, "Dev 0 Original Address", v.shortId);
    ReadIniField(f, kDefault, "PRODUCT", v.modemType);
    const std::string& m = v.modemType;
    // The order of the tests matters: the GX name contains the G name, so testing G first would
    // give a GX modem code 1. An unknown name gets 2, the same code as GX. With no PRODUCT key,
    // the code is worked out again from the name the record already holds.
    if (m.find("Talvora-NVX") != std::string::npos)
        v.modemTypeCode = 4;
    else if (m.find("Talvora-K") != std::string::npos)
        v.modemTypeCode = 3;
    else if (m.find("Talvora-GX") != std::string::npos)
        v.modemTypeCode = 2;
    else if (m.find("Talvora-G") != std::string::npos)
        v.modemTypeCode = 1;
    else
        v.modemTypeCode = 2;
    ReadIniField(f, kDefault, "MAJOR VERSION", v.firmwareMajorVersion);

    const std::string m2 =
        ReadIniValue(f, kDefault, "MINOR VERSION",
                     std::string_view(std::to_string(v.firmwareMinorVersion) + v.firmwareVersionString));
    const size_t point = m2.find('.');
    size_t p = 0;  // the point's 1-based position; 0 when there is none
    if (point != std::string::npos) {
        p = point + 1;
        // For "6.12R" p is 2: the minor number is read from "6.", point included, the revision
        // from the two characters "12", and "R" is left as the suffix. A part that does not
        // convert keeps its old value.
        if (auto minor = TextToInt16(m2.substr(0, p))) v.firmwareMinorVersion = *minor;
        if (auto rev = TextToInt16(m2.substr(p, 2))) v.firmwareRevision = *rev;
        v.firmwareRevisionFound = true;
    } else if (auto minor = TextToInt16(m2)) {
        // Without a point the text can only give the minor number; the revision and
        // firmwareRevisionFound stay as they were.
        v.firmwareMinorVersion = *minor;
    }
    // Computed from the record, so it has to follow the reads of the major, minor and revision
    // numbers.
    v.firmwareVersion = FirmwareVersionOf(v);
    // Signed arithmetic, because a short text makes this negative: "6.1" gives 3 - 2 - 2 = -1 and
    // keeps the old version string. "6.12" gives 0, which empties the string, and "6.12R" gives 1,
    // which makes it "R".
    const long suffix = static_cast<long>(m2.size()) - static_cast<long>(p) - 2;
    if (suffix >= 0) v.firmwareVersionString = m2.substr(m2.size() - static_cast<size_t>(suffix));

    // The default is the present serial number as text and goes through the same conversion as a
    // stored one, so an absent key relies on AlphaToId undoing IdToAlpha.
    v.serialNumber = AlphaToId(
        ReadIniValue(f, kDefault, "ELECTRONIC SERIAL NUMBER", std::string_view(IdToAlpha(v.serialNumber))));
    ReadIniField(f, kDefault, "COMMENT", v.comment);
    // Not read from the file: an import sets it to 0 whatever the record held.
    v.boardRev = 0;
}

void readDeck(const std::string& f, RadioInfo& r) {
    // An absent type code keeps the deck type and bandwidth; only a text outside the table falls
    // back to a half-channel Q610.
    constexpr std::string_view kAbsent = "\x01";
    const std::string type = ReadIniValue(f, kSetup, "Deck 0 Radio Type Code", kAbsent);
    if (type != kAbsent) {
        // Both are set before the search, since a loop that finds no match writes nothing. The
        // comparison is exact, so a text that differs only in case counts as unknown.
        r.radioType = 0;
        r.channelBandwidth = 1;
        for (const TypeCode& t : kTypeCodes)
            if (type == t.text) {
                r.radioType = t.deckType;
                r.channelBandwidth = t.bandwidth;
            }
    }
    // The type code and these two band limits are in the setup section; the deck's other keys are
    // in the default one.
    readMHz(f, kSetup, "Deck 0 Chan00 Lowest Frequency", r.lowestFrequency);
    readMHz(f, kSetup, "Deck 0 Chan00 Highest Frequency", r.highestFrequency);

    // The default code is built with the deck type chosen above, so this cannot move ahead of the
    // type lookup. Encoding the present range and band first lets an absent key go through
    // DecodeRangeCode like a stored code.
    int16_t range = EncodeRangeCode(r.radioType, r.radioRange, r.highBand);
    ReadIniField(f, kDefault, "Deck 0 Chan00 Radio Range Code", range);
    DecodeRangeCode(r, range);
    r.sa7026Synth = false;
    ReadIniField(f, kDefault, "Deck 0 Chan00 Rssi Meter Factor", r.rssiCal);
    ReadIniField(f, kDefault, "Deck 0 Chan00 Power Meter Factor", r.powerCal);

    // The leading space belongs to the key, as in "Deck 0 Chan00 Flatness Tuning Mid".
    static constexpr const char* kPoints[] = {" Low", " Mid", " High"};
    for (int p = 0; p < kTunePointCount; ++p) {
        ReadIniField(f, kDefault, std::string("Deck 0 Chan00 Front End Tuning") + kPoints[p],
                     r.frontEndAdj[p]);
        ReadIniField(f, kDefault, std::string("Deck 0 Chan00 Flatness Tuning") + kPoints[p], r.modAdj[p]);
        ReadIniField(f, kDefault, std::string("Deck 0 Chan00 Power Normalization") + kPoints[p],
                     r.powerAdj[p]);
        // The FC values come from workingRadioSpecs, not from the file, so the result depends on
        // the specs loaded when the import runs. The test keeps an unknown deck type or range from
        // forming an index into that table; the FC values then stay as they were.
        if (IsDeckType(r.radioType) && IsRange(r.radioRange)) {
            const RadioSpecPoint& s =
                workingRadioSpecs.RadioSpecs[RadioSpecIndex(r.radioType, r.radioRange, p)];
            r.fcAdjust.RxMod8[p] = s.rxFc8;
            r.fcAdjust.RxMod5[p] = s.rxFc5;
            r.fcAdjust.TxMod8[p] = s.txFc8;
            r.fcAdjust.TxMod5[p] = s.txFc5;
        }
    }

    // Converted to the file's scale for the default and back after the read, the same steps as
    // ReadRssiThreshold.
    int16_t threshold = RssiFromRaw(r.rssiThreshold);
    ReadIniField(f, kDefault, "Deck 0 Chan00 CS", threshold);
    r.rssiThreshold = RssiToRaw(threshold);
    r.specialChanFreqWarp = 0;

    ChannelParms& c = r.channels[0];
    readMHz(f, kDefault, "Deck 0 Chan00 Receive Frequency", c.rxFrequency);
    ReadIniField(f, kDefault, "Deck 0 Chan00 Rx Front End Tuning", c.frontEndSet);
    ReadIniField(f, kDefault, "Deck 0 Chan00 Rx Gain", c.rxGainSet);
    readMHz(f, kDefault, "Deck 0 Chan00 Transmit Frequency", c.txFrequency);
    ReadIniField(f, kDefault, "Deck 0 Chan00 Tx Flatness Tuning", c.modulationSet);
    ReadIniField(f, kDefault, "Deck 0 Chan00 Tx Users Power Setting", c.userPowerSet);
    ReadIniField(f, kDefault, "Deck 0 Chan00 Tx Power Setting", c.powerSet);
    ReadIniField(f, kDefault, "Deck 0 Chan00 Tx Power Meter For Freq", c.powerMeter);
    // The file holds the warp plus 128, so 128 means no warp and 100 means -28. The sum is kept in
    // 32 bits because a warp near the top of int16_t would not fit once 128 is added.
    int32_t adjust = c.frequencyWarp + 128;
    ReadIniField(f, kDefault, "Deck 0 Chan00 Tx Frequency Adjust", adjust);
    // A result outside int16_t keeps the old warp: 32895 gives 32767 and is taken, 32896 is not.
    if (adjust - 128 >= INT16_MIN && adjust - 128 <= INT16_MAX)
        c.frequencyWarp = static_cast<int16_t>(adjust - 128);
    ReadIniField(f, kDefault, "Deck 0 Chan00 Tx Modulation", c.deviationSet);
    // The two adjust fields have no key of their own here and start equal to the set values, so
    // they must follow those reads.
    c.deviationAdjust = c.deviationSet;
    c.rxGainAdjust = c.rxGainSet;
    // The file is read for channel 0 only, and the other channels become copies of it, losing what
    // they held. This has to stay after the last change to c, or the copies would miss it.
    for (int i = 1; i < kChannelCount; ++i) r.channels[i] = c;
}

void readDevice0(const std::string& f, RadioParms& parms) {
    using D = Device0Parms;
    D& d = parms.Device0Parms;
    auto plain = [&](const char* key, int16_t& field) { ReadIniField(f, kDefault, key, field); };
    plain("Dev 0 Maxtrys", d.maxTxRetries);
    plain("Dev 0 Mintrys", d.minTxRetries);
    plain("Dev 0 Loopback", d.loopBack);
    plain("Dev 0 Turnon Delay", d.txTurnOn);
    plain("Dev 0 Transmit Turnoff", d.txTurnOff);
    plain("Dev 0 Tx Control", d.txTurnOnResolution);
    readPacked<D>(f, "Dev 0 Tx inhibit", d, {{16, &D::txInhibit}, {128, &D::txSenseActiveLow}});
    // Takes the whole record, which is why this reader is given RadioParms and not just its device
    // block. The deck has been read by this point.
    SetBandwidthSelection(parms);
    plain("Dev 0 Hot Carrier Hang", d.fastPeakDetectTime);
    plain("Dev 0 Network Baud Rate", d.netBaudRate);
    plain("Dev 0 Trunking Debounce", d.turnOnDebounce);
    readPacked<D>(f, "Dev 0 Scrambler/Inverter", d,
                  {{1, &D::scrambler}, {2, &D::inverter}, {16, &D::sendScrambledFlags}});
    plain("Dev 0 Ackwait Minimum", d.ackWaitTimerMin);
    plain("Dev 0 Ackwait Range", d.ackWaitTimerRange);
    plain("Dev 0 CSMA Minimum", d.csmaTimerMin);
    plain("Dev 0 CSMA Range", d.csmaTimerRange);
    plain("Dev 0 Error Alert", d.errorAlertDuration);
    plain("Dev 0 Max Tx On Time", d.txTimeout);
    plain("Dev 0 Beacon Interval", d.beaconInterval);
    {
        // Unpacked by hand and not through readPacked, because the value itself is needed once
        // more after the loop.
        int16_t mode = 0;
        const std::pair<int, bool D::*> bits[] = {{1, &D::csmaMode},
                                                  {2, &D::csmaModeForAcks},
                                                  {4, &D::csmaDiscardMode},
                                                  {8, &D::masterMode},
                                                  {32, &D::fullDuplex},
                                                  {64, &D::txDiagnostics},
                                                  {128, &D::selectiveDataDelivery}};
        for (const auto& [mask, field] : bits)
            if (d.*field) mode = static_cast<int16_t>(mode | mask);
        ReadIniField(f, kDefault, "Dev 0 Station Mode", mode);
        for (const auto& [mask, field] : bits) d.*field = (mode & mask) != 0;
        // Either bit 1 or bit 16 turns csmaMode on. A value of 16 leaves it false in the loop,
        // which looks at bit 1 alone, so this line must come after the loop to set it.
        d.csmaMode = (mode & 17) != 0;
    }
    plain("Dev 0 Max Queue Length", d.maxQueueLength);
    plain("Dev 0 Min Queue Length", d.minQueueLength);
    plain("Dev 0 Min Free Memory", d.minFreeQueueLength);
    plain("Dev 0 Original Address", d.originAddress);
    plain("Dev 0 Switch Mode", d.switchMode);
    plain("Dev 0 Broadcast Rx Addr.", d.broadcastRxAddress);
    plain("Dev 0 Packet Length", d.packetLength);
    plain("Dev 0 Number of Buffers", d.numberOfBuffers);
    plain("Dev 0 Par 209", d.temperatureCheckTimer);
    plain("Dev 0 Suspend time", d.suspendPeriod);
    plain("Dev 0 Par 211", d.sleepCount1);
    plain("Dev 0 Par 212", d.sleepCount2);
    plain("Dev 0 Par 213", d.sleepCount3);
    plain("Dev 0 Par 214", d.wakeupCount);
    plain("Dev 0 Activity timeout", d.activityTimeout);
    plain("Dev 0 Par 216", d.rtsCtsDelay);
    readPacked<D>(f, "Dev 0 Tx/Rx and Compatibility Modes", d,
                  {{1, &D::talvoraGCompatibility}, {2, &D::txOnly}, {4, &D::rxOnly}, {128, &D::invertData}});
    plain("Dev 0 Par 218", d.diagnosticsPort);
    plain("Dev 0 Rx Tp Connector", d.externalIo);
    // No key is read for these four; an import gives them fixed values whatever the record held.
    d.txControlledFanValue = 10;
    d.selectedChannelIndex = 0;
    d.channelSelectVoltageValue = 25;
    d.channelScanTimeValue = 0;
}

void readDevice1(const std::string& f, Device1Parms& d1) {
    using P = PortParms;
    P& p = d1.port;
    auto plain = [&](const char* key, int16_t& field) { ReadIniField(f, kDefault, key, field); };
    plain("Dev 1 Command Access", d1.escapeCharacter);
    readPacked<P>(f, "Dev 1 Input Echo", p,
                  {{1, &P::echoInput}, {2, &P::echoCommand}, {4, &P::echoEscapeCharacter}});
    // Only bit 2 is looked at; a value of 1 turns crForwardControl off.
    readPacked<P>(f, "Dev 1 Data Forwarding", p, {{2, &P::crForwardControl}});
    plain("Dev 1 Idle Timer", p.dataForwardTimer);
    readPacked<P>(f, "Dev 1 Input Flow Control", p, {{1, &P::txXonXoffFlowControl}});
    readPacked<P>(f, "Dev 1 Break Action", p,
                  {{4, &P::txBreakCharacter}, {8, &P::enterCommandModeWithBreakCharacter}});
    readPacked<P>(f, "Dev 1 Discard Output", p, {{1, &P::discardRxData}});
    plain("Dev 1 DTE Baud Rate", p.dteBaudRate);
    readPacked<P>(f, "Dev 1 Output Flow Ctrl", p, {{1, &P::rxXonXoffFlowControl}});
    readPacked<P>(f, "Dev 1 Linefeed Insertion", p,
                  {{1, &P::rxLfInsert}, {2, &P::txLfInsert}, {4, &P::echoLf}});
    plain("Dev 1 Backspace Char.", p.backSpaceCharacter);
    plain("Dev 1 Line Delete Char.", p.lineDeleteCharacter);
    // Two bits each: parity in bits 0-1, stop bits in 2-3, data bits in 4-5. Parity 0, stop 1 and
    // data 3 pack to 0 + 4 + 48 = 52, and 52 unpacks to the same three. After the import each
    // field is within 0 to 3.
    int16_t format =
        static_cast<int16_t>((p.parityBits & 3) + ((p.stopBits * 4) & 12) + ((p.dataBits * 16) & 48));
    ReadIniField(f, kDefault, "Dev 1 Word/Stop/Parity", format);
    p.parityBits = static_cast<int16_t>(format & 3);
    p.stopBits = static_cast<int16_t>((format & 12) / 4);
    p.dataBits = static_cast<int16_t>((format & 48) / 16);
    // One key fills both forward characters. Each read has its own field as the default, so an
    // absent key leaves two different characters different.
    plain("Dev 1 Aux. Data Forward", p.txForwardCharacter1);
    plain("Dev 1 Aux. Data Forward", p.txForwardCharacter2);
    readPacked<P>(f, "Dev 1 Suspend Output", p, {{1, &P::suspendOutput}});
    readPacked<P>(f, "Dev 1 Device Mode", p,
                  {{1, &P::rxCurrentDestinationOnly},
                   {2, &P::identifyPacketSource},
                   {4, &P::dmpMode},
                   {128, &P::narRequired}});
    plain("Dev 1 Break Duration", p.breakDuration);
    plain("Dev 1 Input Flow Wait", p.inputFlowControlWait);
    plain("Dev 1 Input XOFF Char", p.inputXoffCharacter);
    plain("Dev 1 Input XON Char", p.inputXonCharacter);
    plain("Dev 1 Output XOFF Char", p.outputXoffCharacter);
    plain("Dev 1 Output XON Char", p.outputXonCharacter);
    plain("Dev 1 Destination Station", p.destinationStationAddress);
    plain("Dev 1 Destination Device", p.destinationDeviceNumber);
    // Only bit 128 is tested afterwards, so 128 and 130 both switch it on and 1 switches it off.
    // The defaults 130 and 1 give back the present setting.
    int16_t dcd = p.dcdSwitched ? 130 : 1;
    ReadIniField(f, kDefault, "Dev 1 DCD Control", dcd);
    p.dcdSwitched = (dcd & 128) != 0;
    plain("Dev 1 Forwarding Length", p.dataForwardLength);
    // Bit 32 alone carries doxMode, which belongs to the device block and not to its port; other
    // bits are ignored.
    int16_t reserved = d1.doxMode ? 32 : 0;
    ReadIniField(f, kDefault, "Dev 1 Reserved", reserved);
    d1.doxMode = (reserved & 32) != 0;
}

// Each row replaces only the entries its text gives: a short or missing row keeps the table's
// present values, as the data file does, rather than repeating another row's.
void readTable(const std::string& f, const std::string& section, int32_t& id, std::span<int16_t> entries) {
    ReadIniField(f, section, "Table ID", id);
    for (int row = 0; row < 16; ++row) {
        char key[16];
        // The key holds the row's first entry number in decimal: "DATA 000", "DATA 016" and so on
        // to "DATA 240".
        std::snprintf(key, sizeof key, "DATA %03d", row * 16);
        // Row 3 fills entries 48 to 63. The subspan needs all 256 entries to exist, so a caller
        // must not pass a shorter span.
        SplitToIntArray(entries.subspan(static_cast<size_t>(row) * 16, 16),
                        ReadIniValue(f, section, key, std::string_view()), 0);
    }
}

}  // namespace

FileLoadResult ImportSetupFile(RadioParms& parms, const std::string& fileName) {
    // Hundreds of keys are read one by one with nothing in between: one look at the file serves them.
    const ini::ReadScope oneLook;
    // A key in any one of these is enough for the file to be accepted, so the readers below must
    // cope with whole sections being absent.
    static const std::string kSections[] = {kDefault, kSetup, "RSSI TABLE", "RSSI COMPENSATION TABLE",
                                            "POWER TABLE"};
    FileLoadResult result =
        PrepareFileForReading(fileName, kFormatFileMaxBytes, kSections, "a Talvora setup export");
    // A missing or refused file leaves here before parms is touched; from the next step on, fields
    // are replaced in place one by one.
    if (!result) return result;
    const std::string& f = fileName;
    readIdentity(f, parms.VersionInfo);
    readDeck(f, parms.RadioInfo);
    readDevice0(f, parms);
    readDevice1(f, parms.Device1Parms);
    TableParms& t = parms.TableParms;
    // Set to 3 even where the file lacks a table's section; tablesValid below is what depends on
    // the IDs.
    t.NumTablesPresent = 3;
    readTable(f, "RSSI TABLE", t.RssiTableID, t.RssiTable);
    // This table is indexed by row first, so the span of 256 entries that readTable needs is made
    // from the start of row 0.
    readTable(f, "RSSI COMPENSATION TABLE", t.RssiTempTableID,
              std::span<int16_t>(t.RssiTempTable[0].data(), 256));
    readTable(f, "POWER TABLE", t.PwrTableID, t.PwrTable);
    // A single zero ID makes the whole set invalid. An ID whose key is absent is the one the
    // record already had.
    t.tablesValid = t.RssiTableID != 0 && t.RssiTempTableID != 0 && t.PwrTableID != 0;
    // Comes after readDevice0, which has stored the turn-on delay and its resolution.
    SplitTxTurnOn(parms);
    return result;
}

}  // namespace tgx
