/*
 * Stores a RadioParms as an INI file and reads one back. Tables of key names and member pointers
 * describe the sections, and the section templates run them through a Writing or a Reading side,
 * so both directions share their key names. Saving gathers its writes in a batch that is committed
 * at the end, while loading first checks that the file is usable and then replaces fields one by
 * one. Reading order matters: the radio section brings the deck type that decides which further
 * keys are read, and some fields are derived from others once those are in.
 */
#include "core/datafile.h"
#include "platform/ini.h"

#include <QCursor>
#include <QGuiApplication>
#include <array>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "core/filefields.h"
#include "core/fileload.h"
#include "core/transceiver.h"
#include "util/radioid.h"

namespace tgx {

using namespace filefields;

namespace {

// Each row pairs a key's text with the member that holds its value. Existing files contain that
// text, so after a change to it their value counts as absent and a load leaves the field as it
// was.
constexpr Key<ListInfo> kListKeys[] = {
    {"Short ID", &ListInfo::shortId},
    {"Major Version", &ListInfo::majorVersion},
    {"Minor Version", &ListInfo::minorVersion},
    {"Packets Sent", &ListInfo::packetsSent},
    {"Packets Accepted", &ListInfo::packetsAccepted},
    {"Retries Sent", &ListInfo::retriesSent},
    {"No Acknowledges", &ListInfo::noAcknowledges},
    {"Unit Status", &ListInfo::unitStatus},
    {"ROM Checksum Error", &ListInfo::romChecksumError},
    {"RAM Checksum Error", &ListInfo::ramChecksumError},
    {"NOV RAM CRC Error", &ListInfo::novRamCrcError},
    {"Tx Fuse Error", &ListInfo::txFuseError},
    {"Tx SWR Error", &ListInfo::txSwrError},
    {"NOV RAM Battery Error", &ListInfo::novRamBatteryError},
    {"Running Time", &ListInfo::runningTime},
    {"Max Tries", &ListInfo::maxTries},
    {"Station Mode", &ListInfo::stationMode},
    {"Tx Turn ON", &ListInfo::txTurnOn},
    {"Tx Multiplier", &ListInfo::txMultiplier},
    {"Tx Turn Off", &ListInfo::txTurnOff},
    {"Parms Ver", &ListInfo::parmsVer},
    {"Radio Ver", &ListInfo::radioVer},
    {"Diags Ver", &ListInfo::diagsVer},
    {"Buffers Free", &ListInfo::buffersFree},
    {"Buffers Free Delta", &ListInfo::buffersFreeDelta},
    {"Buffers Free Delta Found", &ListInfo::buffersFreeDeltaFound},
    {"Buffers Total", &ListInfo::buffersTotal},
    {"Sub-Band Mask", &ListInfo::subBandMask},
    {"Sub-Band Mask Found", &ListInfo::subBandMaskFound},
};

constexpr Key<CwidInfo> kCwidKeys[] = {
    {"Interval", &CwidInfo::interval},
    {"String", &CwidInfo::string},
};

// The older layout's keys for "External IO", with the bits each stands for.
struct ExternalIoKey {
    const char* key;
    int16_t bits;
};
constexpr ExternalIoKey kExternalIoKeys[] = {
    {"Rx TP", 1},
    {"Fan Control", 10},
    {"Antenna Switch", 4},
    {"Analog 1 Output", 16},
    {"Analog 2 Output", 32},
};

// A file of the older layout has no "External IO" but a key for each output instead.
void readExternalIo(const std::string& f, std::string_view s, const char* key, Device0Parms& d0) {
    // -1 stands for a missing "External IO" key. When the key exists, the present field value
    // becomes the fallback, so text that cannot be read does not start the search for the older
    // keys.
    int16_t mask = -1;
    // A value that cannot be read keeps the field, as any other does.
    if (ini::GetProfileString(f, s, key)) mask = d0.externalIo;
    ReadIniField(f, s, key, mask);
    // Builds the mask from the older keys, where an absent one counts as off. With "Rx TP" and
    // "Analog 1 Output" on, the result is 1 | 16 = 17. If none of them is in the file either, the
    // field ends as 0 and does not keep its earlier value.
    if (mask == -1) {
        mask = 0;
        for (const ExternalIoKey& old : kExternalIoKeys) {
            bool set = false;
            ReadIniField(f, s, old.key, set);
            if (set) mask = static_cast<int16_t>(mask | old.bits);
        }
    }
    d0.externalIo = mask;
}

// "Tx-Only" precedes "Rx-Only".
constexpr Key<Device0Parms> kDevice0Keys[] = {
    {"Max Tx Retries", &Device0Parms::maxTxRetries},
    {"Min Tx Retries", &Device0Parms::minTxRetries},
    {"Loop Back", &Device0Parms::loopBack},
    {"Tx Turn-On", &Device0Parms::txTurnOn},
    {"Extended Tx Turn-On", &Device0Parms::extendedTxTurnOn},
    {"Tx Turn-Off", &Device0Parms::txTurnOff},
    {"Tx Turn-On Resolution", &Device0Parms::txTurnOnResolution},
    {"Tx Inhibit", &Device0Parms::txInhibit},
    {"Tx Sense Active Low", &Device0Parms::txSenseActiveLow},
    {"Fast Peak Detect Time", &Device0Parms::fastPeakDetectTime},
    {"Net Baud Rate", &Device0Parms::netBaudRate},
    {"Turn-On Debounce", &Device0Parms::turnOnDebounce},
    {"Scrambler", &Device0Parms::scrambler},
    {"Inverter", &Device0Parms::inverter},
    {"Send Scrambled Flags", &Device0Parms::sendScrambledFlags},
    {"ACK Wait Timer Min", &Device0Parms::ackWaitTimerMin},
    {"ACK Wait Timer Range", &Device0Parms::ackWaitTimerRange},
    {"CSMA Timer Min", &Device0Parms::csmaTimerMin},
    {"CSMA Timer Range", &Device0Parms::csmaTimerRange},
    {"Error Alert Duration", &Device0Parms::errorAlertDuration},
    {"Tx Timeout", &Device0Parms::txTimeout},
    {"Beacon Interval", &Device0Parms::beaconInterval},
    {"CSMA Mode", &Device0Parms::csmaMode},
    {"CSMA Mode For Acks", &Device0Parms::csmaModeForAcks},
    {"CSMA Discard Mode", &Device0Parms::csmaDiscardMode},
    {"Master Mode", &Device0Parms::masterMode},
    {"Disable Pre-CSMA Delay", &Device0Parms::disablePreCsmaDelay},
    {"Full Duplex", &Device0Parms::fullDuplex},
    {"Tx Diagnostics", &Device0Parms::txDiagnostics},
    {"Selective Data Delivery", &Device0Parms::selectiveDataDelivery},
    {"Max Queue Length", &Device0Parms::maxQueueLength},
    {"Min Queue Length", &Device0Parms::minQueueLength},
    {"Min Free Queue Length", &Device0Parms::minFreeQueueLength},
    {"Origin Address", &Device0Parms::originAddress},
    {"Switch Mode", &Device0Parms::switchMode},
    {"Broadcast Rx Address", &Device0Parms::broadcastRxAddress},
    {"Packet Length", &Device0Parms::packetLength},
    {"Number of Buffers", &Device0Parms::numberOfBuffers},
    {"Temperature Check Timer", &Device0Parms::temperatureCheckTimer},
    {"Suspend Period", &Device0Parms::suspendPeriod},
    {"Sleep Count 1", &Device0Parms::sleepCount1},
    {"Sleep Count 2", &Device0Parms::sleepCount2},
    {"Sleep Count 3", &Device0Parms::sleepCount3},
    {"Wakeup Count", &Device0Parms::wakeupCount},
    {"Activity Timeout", &Device0Parms::activityTimeout},
    {"RTS-CTS Delay", &Device0Parms::rtsCtsDelay},
    {"Talvora-G Compatibility", &Device0Parms::talvoraGCompatibility},
    {"Tx-Only", &Device0Parms::txOnly},
    {"Rx-Only", &Device0Parms::rxOnly},
    {"Invert Data", &Device0Parms::invertData},
    {"Diagnostics Port", &Device0Parms::diagnosticsPort},
    {"External IO", &Device0Parms::externalIo, Format::Plain, readExternalIo},
    {"Tx Controlled Fan Value", &Device0Parms::txControlledFanValue},
    {"Selected Channel Index", &Device0Parms::selectedChannelIndex},
    {"Channel Select Voltage Value", &Device0Parms::channelSelectVoltageValue},
    {"Channel Scan Time Value", &Device0Parms::channelScanTimeValue},
};

// Devices 1 and 2 both use this table, each in its own section, so a row added here appears in
// both. Fields that only one of the two has are handled singly in device1Section and
// device2Section.
constexpr Key<PortParms> kPortKeys[] = {
    {"Echo Input", &PortParms::echoInput},
    {"Echo Command", &PortParms::echoCommand},
    {"Echo Escape Character", &PortParms::echoEscapeCharacter},
    {"CR Forward Control", &PortParms::crForwardControl},
    {"Data Forward Timer", &PortParms::dataForwardTimer},
    {"Tx XON-XOFF Flow Control", &PortParms::txXonXoffFlowControl},
    {"Tx Break Character", &PortParms::txBreakCharacter},
    {"Enter Command Mode With Break Character", &PortParms::enterCommandModeWithBreakCharacter},
    {"Discard Rx Data", &PortParms::discardRxData},
    {"DTE Baud Rate", &PortParms::dteBaudRate},
    {"Rx XON-XOFF Flow Control", &PortParms::rxXonXoffFlowControl},
    {"Rx LF Insert", &PortParms::rxLfInsert},
    {"Tx LF Insert", &PortParms::txLfInsert},
    {"Echo LF", &PortParms::echoLf},
    {"Back Space Character", &PortParms::backSpaceCharacter},
    {"Line Delete Character", &PortParms::lineDeleteCharacter},
    {"Parity Bits", &PortParms::parityBits},
    {"Stop Bits", &PortParms::stopBits},
    {"Data Bits", &PortParms::dataBits},
    {"Tx Forward Character 1", &PortParms::txForwardCharacter1},
    {"Tx Forward Character 2", &PortParms::txForwardCharacter2},
    {"Suspend Output", &PortParms::suspendOutput},
    {"Rx Current Destination Only", &PortParms::rxCurrentDestinationOnly},
    {"Identify Packet Source", &PortParms::identifyPacketSource},
    {"DMP Mode", &PortParms::dmpMode},
    {"NAR Required", &PortParms::narRequired},
    {"Break Duration", &PortParms::breakDuration},
    {"Input Flow Control Wait", &PortParms::inputFlowControlWait},
    {"Input XOFF Character", &PortParms::inputXoffCharacter},
    {"Input XON Character", &PortParms::inputXonCharacter},
    {"Output XOFF Character", &PortParms::outputXoffCharacter},
    {"Output XON Character", &PortParms::outputXonCharacter},
    {"Destination Station Address", &PortParms::destinationStationAddress},
    {"Destination Device Number", &PortParms::destinationDeviceNumber},
    {"DCD Switched", &PortParms::dcdSwitched},
    {"Deferred Data Delivery", &PortParms::deferredDataDelivery},
    {"Data Forward Length", &PortParms::dataForwardLength},
};

const char* const kVersionSection = "Version Parameters";
const char* const kRadioSection = "Radio Parameters";
const char* const kDevice0Section = "Device 0 Parameters";
const char* const kDevice1Section = "Device 1 Parameters";
const char* const kDevice2Section = "Device 2 Parameters";
// This list only feeds dataFileSections. The code that reads and writes the tables repeats the
// names as literals, so a renamed section has to be changed there too.
const char* const kTableSections[] = {"Tables", "Power Table", "RSSI Table", "RSSI Temp Table"};

// The serial number as the modem shows it, in letters.
void readSerialNumber(const std::string& f, std::string_view s, const char* key, VersionInfo& v) {
    v.serialNumber = AlphaToId(ReadIniValue(f, s, key, std::string_view(IdToAlpha(v.serialNumber))));
}
void writeSerialNumber(const std::string& f, std::string_view s, const char* key, const VersionInfo& v) {
    WriteBatchedValue(f, s, key, std::string_view(IdToAlpha(v.serialNumber)));
}

// modemTypeCode and firmwareVersion have no row because LoadDataFile works them out from the
// fields read here. Storing them as well would allow a file in which the two disagree.
constexpr Key<VersionInfo> kVersionKeys[] = {
    {"Short ID", &VersionInfo::shortId},
    {"Modem Type", &VersionInfo::modemType},
    {"Firmware Major Version", &VersionInfo::firmwareMajorVersion},
    {"Firmware Minor Version", &VersionInfo::firmwareMinorVersion},
    {"Firmware Revision", &VersionInfo::firmwareRevision},
    {"Firmware Revision Found", &VersionInfo::firmwareRevisionFound},
    {"Firmware Version String", &VersionInfo::firmwareVersionString},
    {"Serial Number", &VersionInfo::serialNumber, Format::Plain, readSerialNumber, writeSerialNumber},
    {"Comment", &VersionInfo::comment},
    {"Board Rev", &VersionInfo::boardRev},
};

// The bandwidth code; a file of the older layout has only "Full Channel" (full or half).
void readBandwidth(const std::string& f, std::string_view s, const char* key, RadioInfo& r) {
    bool fullChannel = r.channelBandwidth == 0;
    ReadIniField(f, s, "Full Channel", fullChannel);
    int32_t bandwidth = r.channelBandwidth;
    std::optional<int32_t> code;
    // An absent key yields -1, which converts like any number and selects the older setting below.
    // Text that is no number leaves code empty; the present bandwidth is then kept and the value
    // is noted as unread.
    if (auto v = TextToDouble(ReadIniValue(f, s, key, -1))) code = RoundToInt<int32_t>(*v);
    if (code)
        bandwidth = *code;
    else
        NoteUnreadValue(f, s, key, std::to_string(bandwidth));
    // Without a code in the file, "Full Channel" on gives 0 and off gives 1. A code other than -1
    // wins: 2 stays 2 whatever "Full Channel" says.
    r.channelBandwidth = bandwidth == -1 ? (fullChannel ? 0 : 1) : bandwidth;
}

constexpr Key<RadioInfo> kRadioKeys[] = {
    {"Channel Bandwidth", &RadioInfo::channelBandwidth, Format::Plain, readBandwidth},
    {"High Band", &RadioInfo::highBand},
    {"SA7026 Synth", &RadioInfo::sa7026Synth},
    {"Radio Type", &RadioInfo::radioType, Format::DeckType},
    {"Radio Range", &RadioInfo::radioRange, Format::Range},
    {"RSSI Cal", &RadioInfo::rssiCal},
    {"Power Cal", &RadioInfo::powerCal},
    {"RSSI Threshold", &RadioInfo::rssiThreshold, Format::RssiThreshold},
    {"Special Chan Freq Warp", &RadioInfo::specialChanFreqWarp},
};

// The radio section's keys of the wide-band decks only, after the others.
constexpr Key<RadioInfo> kWideBandKeys[] = {
    {"Q6x7 25kHz Available", &RadioInfo::q6x7Bw25kAvailable},
    {"Q6x7 12_5kHz Available", &RadioInfo::q6x7Bw12p5kAvailable},
    {"Q6x7 6_25kHz Available", &RadioInfo::q6x7Bw6p25kAvailable},
    {"Q657 Alt Dev Set", &RadioInfo::q657AltDevSet},
    {"Q657 Alt Gain Set", &RadioInfo::q657AltGainSet},
};

// Each channel's section; the older layout held one channel's keys in the radio section.
constexpr Key<ChannelParms> kChannelKeys[] = {
    {"Rx Frequency", &ChannelParms::rxFrequency, Format::Frequency},
    {"Front-End Set", &ChannelParms::frontEndSet},
    {"Rx-Gain Set", &ChannelParms::rxGainSet},
    {"Tx Frequency", &ChannelParms::txFrequency, Format::Frequency},
    {"Modulation Set", &ChannelParms::modulationSet},
    {"User Power Set", &ChannelParms::userPowerSet},
    {"Power Set", &ChannelParms::powerSet},
    {"Power Meter", &ChannelParms::powerMeter},
    {"Frequency Warp", &ChannelParms::frequencyWarp},
    {"Deviation Set", &ChannelParms::deviationSet},
    {"Deviation Adjust", &ChannelParms::deviationAdjust},
    {"Rx-Gain Adjust", &ChannelParms::rxGainAdjust},
};

static_assert(FormatsFit(kListKeys) && FormatsFit(kCwidKeys) && FormatsFit(kDevice0Keys) &&
              FormatsFit(kPortKeys) && FormatsFit(kVersionKeys) && FormatsFit(kRadioKeys) &&
              FormatsFit(kWideBandKeys) && FormatsFit(kChannelKeys));

// Channels count from 0 in the record and from 01 in the file: index 0 is "Channel 01" and index
// 15 is "Channel 16". Even the longest int needs only 8 + 11 characters and the terminator, which
// fits the 24 bytes.
std::string channelSection(int channel) {
    char name[24];
    std::snprintf(name, sizeof name, "Channel %02d", channel + 1);
    return name;
}

// The seven per-point sections of the radio part and the triples they hold.
constexpr TripleSection<RadioInfo> kTripleSections[] = {
    {"Front-End Adj", &RadioInfo::frontEndAdj, nullptr}, {"Mod Adj", &RadioInfo::modAdj, nullptr},
    {"Power Adj", &RadioInfo::powerAdj, nullptr},        {"Rx FC 8 Adj", nullptr, &FcAdjustBlock::RxMod8},
    {"Rx FC 5 Adj", nullptr, &FcAdjustBlock::RxMod5},    {"Tx FC 8 Adj", nullptr, &FcAdjustBlock::TxMod8},
    {"Tx FC 5 Adj", nullptr, &FcAdjustBlock::TxMod5},
};

// --- the sections, each described once for both the Reading and the Writing side ---

template <typename Side, typename Radio>
void radioSections(const Side& side, Radio& r) {
    // These keys come first because "Radio Type" is among them. While loading, the wide-band test
    // that follows must see the deck type from the file, not the one the record held before;
    // otherwise the wide-band keys would be read or skipped for the wrong deck.
    side.keys(kRadioSection, kRadioKeys, r);
    if (IsWideBandDeck(r.radioType)) side.keys(kRadioSection, kWideBandKeys, r);
    TripleSections(side, kTripleSections, r);
}

// The record type is deduced along with the side: const when SaveDataFile passes its parameters,
// plain when LoadDataFile does. Code added to these templates therefore cannot assign to the
// record directly and still compile for both.
template <typename Side, typename Device1>
void device1Section(const Side& side, Device1& d1) {
    side.value(kDevice1Section, "Escape Character", d1.escapeCharacter);
    side.keys(kDevice1Section, kPortKeys, d1.port);
    side.value(kDevice1Section, "DOX Mode", d1.doxMode);
}

template <typename Side, typename Device2>
void device2Section(const Side& side, Device2& d2) {
    side.keys(kDevice2Section, kPortKeys, d2.port);
    side.value(kDevice2Section, "NVX Mode", d2.nvxMode);
    side.value(kDevice2Section, "Long Header Mode", d2.longHeaderMode);
}

// Handles an ID and then 256 entries as 16 rows of 16; row 3, for example, covers entries 48 to
// 63. The span refers to the table inside the record and must hold at least 256 entries, since
// subspan does not check its range.
template <typename Side, typename Id, typename Entries>
void tableSection(const Side& side, const char* s, Id& id, Entries entries) {
    side.value(s, "Table ID", id);
    for (int row = 0; row < 16; ++row) side.hexRow(s, RowKey(row), entries.subspan(row * 16, 16));
}

// The three table sections; the "Tables" section before them is written only.
template <typename Side, typename Tables>
void tableSections(const Side& side, Tables& t) {
    tableSection(side, "Power Table", t.PwrTableID, std::span(t.PwrTable));
    tableSection(side, "RSSI Table", t.RssiTableID, std::span(t.RssiTable));
    // This table is a 16 by 16 grid, so it is viewed as one run of 256 entries starting at row 0.
    // That needs the rows to lie next to each other without gaps; entry 35 is then row 2, column
    // 3.
    tableSection(side, "RSSI Temp Table", t.RssiTempTableID, std::span(t.RssiTempTable[0].data(), 256));
}

// --- writing ---

// The arrow with hourglass while the file is written, where there is a screen to show it on.
class BusyCursor {
  public:
    // A program may have no application object or only a QCoreApplication, for instance in a test.
    // The cast gives null in both cases and no cursor is touched.
    BusyCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (shown_) QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    }
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore. shown_
    // remembers whether this object pushed one, and the destructor makes up for it however the
    // scope is left.
    ~BusyCursor() {
        if (shown_) QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore a second time and could take away a cursor that other code had set.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

  private:
    bool shown_;
};

// Only valid tables are written; a file's tables stay where the record has none to write.
void writeTables(const std::string& f, const TableParms& t) {
    if (!t.tablesValid) return;
    // Loading does not use this count: readTables sets 3 regardless. The tables' CRC is not
    // written at all.
    WriteBatchedValue(f, "Tables", "Number of Tables", t.NumTablesPresent);
    tableSections(Writing{f}, t);
}

// --- reading ---

void readChannel(const Reading& in, const std::string& s, ChannelParms& c) {
    in.keys(s, kChannelKeys, c);
    // An adjust of 0 counts as not set and takes the matching set value, so "Deviation Set" 96
    // with "Deviation Adjust" 0 loads as 96 and 96. The test looks at the field after reading:
    // when the key is absent, a nonzero adjust already in the record stays.
    if (c.deviationAdjust == 0) c.deviationAdjust = c.deviationSet;
    if (c.rxGainAdjust == 0) c.rxGainAdjust = c.rxGainSet;
}

// An "Rx Frequency" in the radio section marks the older layout of one channel for all sixteen.
bool hasSingleChannelLayout(const std::string& f) {
    // An absent key gives the fallback -1 and fails the test below. Text that is no number fails
    // it too, and the channels are then read from their own sections.
    const auto v = TextToDouble(ReadIniValue(f, kRadioSection, "Rx Frequency", -1));
    return v && *v > -1;
}

void readChannels(const Reading& in, RadioInfo& r) {
    if (hasSingleChannelLayout(in.file)) {
        readChannel(in, kRadioSection, r.channels[0]);
        // Copies the whole channel, so fields without a key in the file also become alike on all
        // channels.
        for (int i = 1; i < kChannelCount; ++i) r.channels[i] = r.channels[0];
        return;
    }
    for (int i = 0; i < kChannelCount; ++i) readChannel(in, channelSection(i), r.channels[i]);
}

void readTables(const Reading& in, TableParms& t) {
    t.NumTablesPresent = 3;
    tableSections(in, t);
    // No CRC is read from the file, so validity rests on the IDs. A single ID of 0 marks all three
    // tables invalid, though the entries read stay in the record. Where a table section is absent,
    // the ID already in the record takes part in the decision.
    t.tablesValid = t.PwrTableID != 0 && t.RssiTableID != 0 && t.RssiTempTableID != 0;
}

// The sections the reader takes values from ("Radio Types" is a legend and "Tables" is not read).
const std::vector<std::string>& dataFileSections() {
    // Built on the first call and then shared by reference. LoadDataFile passes the list on as the
    // sections that mark a data file, so a new section that is to be read belongs here as well.
    static const std::vector<std::string> sections = [] {
        std::vector<std::string> names = {kVersionSection, "List Parameters", "CWID Parameters",
                                          kRadioSection};
        for (const TripleSection<RadioInfo>& t : kTripleSections) names.emplace_back(t.section);
        for (int i = 0; i < kChannelCount; ++i) names.push_back(channelSection(i));
        for (const char* s : {kDevice0Section, kDevice1Section, kDevice2Section}) names.emplace_back(s);
        for (const char* s : kTableSections)
            if (std::string_view(s) != "Tables") names.emplace_back(s);
        return names;
    }();
    return sections;
}

}  // namespace

bool SaveDataFile(const std::string& fileName, const RadioParms& parms) {
    // A file far larger than a data file is refused rather than read whole to keep its other keys.
    ini::LoadProfile(fileName, kFormatFileMaxBytes);
    ini::WriteBatch batch(fileName);
    const std::string& f = fileName;
    const Writing out{f};
    // Lives until the return value has been computed, so the cursor also covers the commit, where
    // the file is stored.
    BusyCursor busy;
    WriteRadioTypesLegend(f);
    out.keys(kVersionSection, kVersionKeys, parms.VersionInfo);
    out.keys("List Parameters", kListKeys, parms.ListInfo);
    out.keys("CWID Parameters", kCwidKeys, parms.CwidInfo);
    radioSections(out, parms.RadioInfo);
    for (int i = 0; i < kChannelCount; ++i)
        out.keys(channelSection(i), kChannelKeys, parms.RadioInfo.channels[i]);
    // The older single-channel keys would override the sixteen sections on the next load.
    for (const Key<ChannelParms>& k : kChannelKeys) DeleteBatchedKey(f, kRadioSection, k.key);
    out.keys(kDevice0Section, kDevice0Keys, parms.Device0Parms);
    device1Section(out, parms.Device1Parms);
    device2Section(out, parms.Device2Parms);
    writeTables(f, parms.TableParms);
    return batch.commit();
}

// Looks the member up in the table that names the keys in the file, so the name shown to the user
// matches what the file contains. Members of other types than int16_t do not fit the parameter.
std::string Device0FieldKey(int16_t Device0Parms::*field) {
    return KeyOf(std::span<const Key<Device0Parms>>(kDevice0Keys), field);
}

std::string PortFieldKey(int16_t PortParms::*field) {
    return KeyOf(std::span<const Key<PortParms>>(kPortKeys), field);
}

FileLoadResult LoadDataFile(RadioParms& parms, const std::string& fileName) {
    // Hundreds of keys are read one by one with nothing in between: one look at the file serves them.
    const ini::ReadScope oneLook;
    FileLoadResult result =
        PrepareFileForReading(fileName, kFormatFileMaxBytes, dataFileSections(), "a user data file");
    // Nothing has been put into parms yet, so a missing or refused file leaves the record as it
    // was. Past this point values go in one at a time, and the earlier record can no longer be had
    // back.
    if (!result) return result;
    // Has to exist before the first key is read, so that values the readers cannot use are
    // collected; take() hands them to the caller at the end.
    UnreadValueLog unread(fileName);
    const Reading in{fileName};
    VersionInfo& v = parms.VersionInfo;
    in.keys(kVersionSection, kVersionKeys, v);
    // Both derived values are computed from the version fields, so they must follow the read
    // above. Done earlier, they would describe the modem the record held before.
    v.modemTypeCode = ModemTypeCodeOf(v.modemType);
    v.firmwareVersion = FirmwareVersionOf(v);
    // The serial a file names was not read from a modem in this run; it names the modem the file
    // was read from all the same.
    v.serialNumberFound = false;
    in.keys("List Parameters", kListKeys, parms.ListInfo);
    in.keys("CWID Parameters", kCwidKeys, parms.CwidInfo);
    radioSections(in, parms.RadioInfo);
    readChannels(in, parms.RadioInfo);
    in.keys(kDevice0Section, kDevice0Keys, parms.Device0Parms);
    // Takes the whole record, so it runs when the radio section and device 0 have both been read.
    // setDevice0Defaults also calls it after its device 0 fields are set.
    SetBandwidthSelection(parms);
    device1Section(in, parms.Device1Parms);
    device2Section(in, parms.Device2Parms);
    readTables(in, parms.TableParms);
    result.unread = unread.take();
    return result;
}

}  // namespace tgx
