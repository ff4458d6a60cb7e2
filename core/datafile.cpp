#include "core/datafile.h"
#include "platform/ini.h"

#include <QCursor>
#include <QGuiApplication>
#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "core/filefields.h"
#include "core/fileload.h"
#include "core/transceiver.h"
#include "core/util/radioid.h"

namespace tgx {

using namespace filefields;

namespace {

const Key<ListInfo> kListKeys[] = {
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

const Key<CwidInfo> kCwidKeys[] = {
    {"Interval", &CwidInfo::interval},
    {"String", &CwidInfo::string},
};

// The first seven keys come before the bandwidth selection is derived; "Tx-Only" precedes "Rx-Only".
const Key<Device0Parms> kDevice0Keys[] = {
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
    {"External IO", &Device0Parms::externalIo},
    {"Tx Controlled Fan Value", &Device0Parms::txControlledFanValue},
    {"Selected Channel Index", &Device0Parms::selectedChannelIndex},
    {"Channel Select Voltage Value", &Device0Parms::channelSelectVoltageValue},
    {"Channel Scan Time Value", &Device0Parms::channelScanTimeValue},
};
constexpr std::size_t kDevice0KeysBeforeBandwidth = 7;

const Key<PortParms> kPortKeys[] = {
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

template <typename S>
std::string keyOf(std::span<const Key<S>> keys, int16_t S::*field) {
    for (const Key<S>& k : keys)
        if (const auto* member = std::get_if<int16_t S::*>(&k.field); member && *member == field)
            return k.key;
    return {};
}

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

const char* const kRadioSection = "Radio Parameters";
const char* const kTableSections[] = {"Tables", "Power Table", "RSSI Table", "RSSI Temp Table"};
const char* const kChannelKeys[] = {"Rx Frequency",   "Front-End Set",  "Rx-Gain Set",      "Tx Frequency",
                                    "Modulation Set", "User Power Set", "Power Set",        "Power Meter",
                                    "Frequency Warp", "Deviation Set",  "Deviation Adjust", "Rx-Gain Adjust"};

std::string channelSection(int channel) {
    char name[24];
    std::snprintf(name, sizeof name, "Channel %02d", channel + 1);
    return name;
}

// The seven per-point sections of the radio part and the triples they hold.
struct TripleSection {
    const char* section;
    Triple RadioInfo::*triple;
    Triple FcAdjustBlock::*fc;
};
constexpr TripleSection kTripleSections[] = {
    {"Front-End Adj", &RadioInfo::frontEndAdj, nullptr}, {"Mod Adj", &RadioInfo::modAdj, nullptr},
    {"Power Adj", &RadioInfo::powerAdj, nullptr},        {"Rx FC 8 Adj", nullptr, &FcAdjustBlock::RxMod8},
    {"Rx FC 5 Adj", nullptr, &FcAdjustBlock::RxMod5},    {"Tx FC 8 Adj", nullptr, &FcAdjustBlock::TxMod8},
    {"Tx FC 5 Adj", nullptr, &FcAdjustBlock::TxMod5},
};

Triple& tripleOf(RadioInfo& radio, const TripleSection& s) {
    return s.triple ? radio.*s.triple : radio.fcAdjust.*s.fc;
}
const Triple& tripleOf(const RadioInfo& radio, const TripleSection& s) {
    return s.triple ? radio.*s.triple : radio.fcAdjust.*s.fc;
}

// The arrow with hourglass while the file is written, where there is a screen to show it on.
class BusyCursor {
  public:
    BusyCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (shown_) QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    }
    ~BusyCursor() {
        if (shown_) QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

  private:
    bool shown_;
};

// --- writing ---

void writeVersion(const std::string& f, const VersionInfo& v) {
    const std::string s = "Version Parameters";
    WriteBatchedValue(f, s, "Short ID", v.shortId);
    WriteBatchedValue(f, s, "Modem Type", std::string_view(v.modemType));
    WriteBatchedValue(f, s, "Firmware Major Version", v.firmwareMajorVersion);
    WriteBatchedValue(f, s, "Firmware Minor Version", v.firmwareMinorVersion);
    WriteBatchedValue(f, s, "Firmware Revision", v.firmwareRevision);
    WriteBatchedValue(f, s, "Firmware Revision Found", v.firmwareRevisionFound);
    WriteBatchedValue(f, s, "Firmware Version String", std::string_view(v.firmwareVersionString));
    WriteBatchedValue(f, s, "Serial Number", std::string_view(IdToAlpha(v.serialNumber)));
    WriteBatchedValue(f, s, "Comment", std::string_view(v.comment));
    WriteBatchedValue(f, s, "Board Rev", v.boardRev);
}

void writeRadio(const std::string& f, const RadioInfo& r) {
    const std::string s = kRadioSection;
    WriteBatchedValue(f, s, "Channel Bandwidth", r.channelBandwidth);
    WriteBatchedValue(f, s, "High Band", r.highBand);
    WriteBatchedValue(f, s, "SA7026 Synth", r.sa7026Synth);
    WriteBatchedValue(f, s, "Radio Type", r.radioType);
    WriteBatchedValue(f, s, "Radio Range", r.radioRange);
    WriteBatchedValue(f, s, "RSSI Cal", r.rssiCal);
    WriteBatchedValue(f, s, "Power Cal", r.powerCal);
    WriteRssiThreshold(f, s, "RSSI Threshold", r.rssiThreshold);
    WriteBatchedValue(f, s, "Special Chan Freq Warp", r.specialChanFreqWarp);
    if (IsWideBandDeck(r.radioType)) {
        WriteBatchedValue(f, s, "Q6x7 25kHz Available", r.q6x7Bw25kAvailable);
        WriteBatchedValue(f, s, "Q6x7 12_5kHz Available", r.q6x7Bw12p5kAvailable);
        WriteBatchedValue(f, s, "Q6x7 6_25kHz Available", r.q6x7Bw6p25kAvailable);
        WriteBatchedValue(f, s, "Q657 Alt Dev Set", r.q657AltDevSet);
        WriteBatchedValue(f, s, "Q657 Alt Gain Set", r.q657AltGainSet);
    }
    for (const TripleSection& t : kTripleSections)
        for (int p = 0; p < kTunePointCount; ++p)
            WriteBatchedValue(f, t.section, TunePointName(static_cast<int16_t>(p)), tripleOf(r, t)[p]);
}

void writeChannel(const std::string& f, const std::string& s, const ChannelParms& c) {
    WriteFrequency(f, s, "Rx Frequency", c.rxFrequency);
    WriteBatchedValue(f, s, "Front-End Set", c.frontEndSet);
    WriteBatchedValue(f, s, "Rx-Gain Set", c.rxGainSet);
    WriteFrequency(f, s, "Tx Frequency", c.txFrequency);
    WriteBatchedValue(f, s, "Modulation Set", c.modulationSet);
    WriteBatchedValue(f, s, "User Power Set", c.userPowerSet);
    WriteBatchedValue(f, s, "Power Set", c.powerSet);
    WriteBatchedValue(f, s, "Power Meter", c.powerMeter);
    WriteBatchedValue(f, s, "Frequency Warp", c.frequencyWarp);
    WriteBatchedValue(f, s, "Deviation Set", c.deviationSet);
    WriteBatchedValue(f, s, "Deviation Adjust", c.deviationAdjust);
    WriteBatchedValue(f, s, "Rx-Gain Adjust", c.rxGainAdjust);
}

void writeTable(const std::string& f, const std::string& s, int32_t id, std::span<const int16_t> entries) {
    WriteBatchedValue(f, s, "Table ID", id);
    for (int row = 0; row < 16; ++row) WriteHexRow(f, s, RowKey(row), entries.subspan(row * 16, 16));
}

void writeTables(const std::string& f, const TableParms& t) {
    if (!t.tablesValid) {
        // A record without valid tables must not pick up an earlier save's tables on the next load.
        for (const char* section : kTableSections) DeleteBatchedSection(f, section);
        return;
    }
    WriteBatchedValue(f, "Tables", "Number of Tables", t.NumTablesPresent);
    writeTable(f, "Power Table", t.PwrTableID, t.PwrTable);
    writeTable(f, "RSSI Table", t.RssiTableID, t.RssiTable);
    writeTable(f, "RSSI Temp Table", t.RssiTempTableID,
               std::span<const int16_t>(t.RssiTempTable[0].data(), 256));
}

// --- reading ---

void readVersion(const std::string& f, VersionInfo& v) {
    const std::string s = "Version Parameters";
    ReadIniField(f, s, "Short ID", v.shortId);
    ReadIniField(f, s, "Modem Type", v.modemType);
    v.modemTypeCode = ModemTypeCodeOf(v.modemType);
    ReadIniField(f, s, "Firmware Major Version", v.firmwareMajorVersion);
    ReadIniField(f, s, "Firmware Minor Version", v.firmwareMinorVersion);
    ReadIniField(f, s, "Firmware Revision", v.firmwareRevision);
    ReadIniField(f, s, "Firmware Revision Found", v.firmwareRevisionFound);
    v.firmwareVersion = FirmwareVersionOf(v);
    ReadIniField(f, s, "Firmware Version String", v.firmwareVersionString);
    v.serialNumber =
        AlphaToId(ReadIniValue(f, s, "Serial Number", std::string_view(IdToAlpha(v.serialNumber))));
    ReadIniField(f, s, "Comment", v.comment);
    ReadIniField(f, s, "Board Rev", v.boardRev);
}

void readBandwidth(const std::string& f, RadioInfo& r) {
    bool fullChannel = r.channelBandwidth == 0;
    ReadIniField(f, kRadioSection, "Full Channel", fullChannel);
    int32_t bandwidth = r.channelBandwidth;
    if (auto v = TextToDouble(ReadIniValue(f, kRadioSection, "Channel Bandwidth", -1)))
        if (auto code = RoundToInt<int32_t>(*v)) bandwidth = *code;
    r.channelBandwidth = bandwidth == -1 ? (fullChannel ? 0 : 1) : bandwidth;
}

void readRadio(const std::string& f, RadioInfo& r) {
    const std::string s = kRadioSection;
    readBandwidth(f, r);
    ReadIniField(f, s, "High Band", r.highBand);
    ReadIniField(f, s, "SA7026 Synth", r.sa7026Synth);
    ReadDeckType(f, s, "Radio Type", r.radioType);
    ReadRange(f, s, "Radio Range", r.radioRange);
    ReadIniField(f, s, "RSSI Cal", r.rssiCal);
    ReadIniField(f, s, "Power Cal", r.powerCal);
    ReadRssiThreshold(f, s, "RSSI Threshold", r.rssiThreshold);
    ReadIniField(f, s, "Special Chan Freq Warp", r.specialChanFreqWarp);
    if (IsWideBandDeck(r.radioType)) {
        ReadIniField(f, s, "Q6x7 25kHz Available", r.q6x7Bw25kAvailable);
        ReadIniField(f, s, "Q6x7 12_5kHz Available", r.q6x7Bw12p5kAvailable);
        ReadIniField(f, s, "Q6x7 6_25kHz Available", r.q6x7Bw6p25kAvailable);
        ReadIniField(f, s, "Q657 Alt Dev Set", r.q657AltDevSet);
        ReadIniField(f, s, "Q657 Alt Gain Set", r.q657AltGainSet);
    }
    for (const TripleSection& t : kTripleSections)
        for (int p = 0; p < kTunePointCount; ++p)
            ReadIniField(f, t.section, TunePointName(static_cast<int16_t>(p)), tripleOf(r, t)[p]);
}

void readChannel(const std::string& f, const std::string& s, ChannelParms& c) {
    ReadFrequency(f, s, "Rx Frequency", c.rxFrequency);
    ReadIniField(f, s, "Front-End Set", c.frontEndSet);
    ReadIniField(f, s, "Rx-Gain Set", c.rxGainSet);
    ReadFrequency(f, s, "Tx Frequency", c.txFrequency);
    ReadIniField(f, s, "Modulation Set", c.modulationSet);
    ReadIniField(f, s, "User Power Set", c.userPowerSet);
    ReadIniField(f, s, "Power Set", c.powerSet);
    ReadIniField(f, s, "Power Meter", c.powerMeter);
    ReadIniField(f, s, "Frequency Warp", c.frequencyWarp);
    ReadIniField(f, s, "Deviation Set", c.deviationSet);
    ReadIniField(f, s, "Deviation Adjust", c.deviationAdjust);
    if (c.deviationAdjust == 0) c.deviationAdjust = c.deviationSet;
    ReadIniField(f, s, "Rx-Gain Adjust", c.rxGainAdjust);
    if (c.rxGainAdjust == 0) c.rxGainAdjust = c.rxGainSet;
}

// An "Rx Frequency" in the radio section marks the older layout of one channel for all sixteen.
bool hasSingleChannelLayout(const std::string& f) {
    const auto v = TextToDouble(ReadIniValue(f, kRadioSection, "Rx Frequency", -1));
    return v && *v > -1;
}

void readChannels(const std::string& f, RadioInfo& r) {
    if (hasSingleChannelLayout(f)) {
        readChannel(f, kRadioSection, r.channels[0]);
        for (int i = 1; i < kChannelCount; ++i) r.channels[i] = r.channels[0];
        return;
    }
    for (int i = 0; i < kChannelCount; ++i) readChannel(f, channelSection(i), r.channels[i]);
}

void readDevice0(const std::string& f, RadioParms& parms) {
    const std::string s = "Device 0 Parameters";
    Device0Parms& d0 = parms.Device0Parms;
    const std::span<const Key<Device0Parms>> keys(kDevice0Keys);
    ReadKeys(f, s, keys.first(kDevice0KeysBeforeBandwidth), d0);
    SetBandwidthSelection(parms);
    for (const Key<Device0Parms>& k : keys.subspan(kDevice0KeysBeforeBandwidth)) {
        if (std::get_if<int16_t Device0Parms::*>(&k.field) &&
            *std::get_if<int16_t Device0Parms::*>(&k.field) == &Device0Parms::externalIo) {
            int16_t mask = -1;
            ReadIniField(f, s, k.key, mask);
            if (mask == -1) {
                mask = 0;
                for (const ExternalIoKey& old : kExternalIoKeys) {
                    bool set = false;
                    ReadIniField(f, s, old.key, set);
                    if (set) mask = static_cast<int16_t>(mask | old.bits);
                }
            }
            d0.externalIo = mask;
            continue;
        }
        ReadKey(f, s, k, d0);
    }
}

void readTable(const std::string& f, const std::string& s, int32_t& id, std::span<int16_t> entries) {
    ReadIniField(f, s, "Table ID", id);
    for (int row = 0; row < 16; ++row) ReadHexRow(f, s, RowKey(row), entries.subspan(row * 16, 16));
}

void readTables(const std::string& f, TableParms& t) {
    t.NumTablesPresent = 3;
    readTable(f, "Power Table", t.PwrTableID, t.PwrTable);
    readTable(f, "RSSI Table", t.RssiTableID, t.RssiTable);
    readTable(f, "RSSI Temp Table", t.RssiTempTableID, std::span<int16_t>(t.RssiTempTable[0].data(), 256));
    t.tablesValid = t.PwrTableID != 0 && t.RssiTableID != 0 && t.RssiTempTableID != 0;
}

// The sections the reader takes values from ("Radio Types" is a legend and "Tables" is not read).
const std::vector<std::string>& dataFileSections() {
    static const std::vector<std::string> sections = [] {
        std::vector<std::string> names = {"Version Parameters", "List Parameters", "CWID Parameters",
                                          kRadioSection};
        for (const TripleSection& t : kTripleSections) names.emplace_back(t.section);
        for (int i = 0; i < kChannelCount; ++i) names.push_back(channelSection(i));
        for (const char* s : {"Device 0 Parameters", "Device 1 Parameters", "Device 2 Parameters"})
            names.emplace_back(s);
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
    BusyCursor busy;
    WriteRadioTypesLegend(f);
    writeVersion(f, parms.VersionInfo);
    WriteKeys(f, "List Parameters", std::span<const Key<ListInfo>>(kListKeys), parms.ListInfo);
    WriteKeys(f, "CWID Parameters", std::span<const Key<CwidInfo>>(kCwidKeys), parms.CwidInfo);
    writeRadio(f, parms.RadioInfo);
    for (int i = 0; i < kChannelCount; ++i) writeChannel(f, channelSection(i), parms.RadioInfo.channels[i]);
    // The older single-channel keys would override the sixteen sections on the next load.
    for (const char* key : kChannelKeys) DeleteBatchedKey(f, kRadioSection, key);
    WriteKeys(f, "Device 0 Parameters", std::span<const Key<Device0Parms>>(kDevice0Keys), parms.Device0Parms);
    const Device1Parms& d1 = parms.Device1Parms;
    WriteBatchedValue(f, "Device 1 Parameters", "Escape Character", d1.escapeCharacter);
    WriteKeys(f, "Device 1 Parameters", std::span<const Key<PortParms>>(kPortKeys), d1.port);
    WriteBatchedValue(f, "Device 1 Parameters", "DOX Mode", d1.doxMode);
    const Device2Parms& d2 = parms.Device2Parms;
    WriteKeys(f, "Device 2 Parameters", std::span<const Key<PortParms>>(kPortKeys), d2.port);
    WriteBatchedValue(f, "Device 2 Parameters", "NVX Mode", d2.nvxMode);
    WriteBatchedValue(f, "Device 2 Parameters", "Long Header Mode", d2.longHeaderMode);
    writeTables(f, parms.TableParms);
    return batch.commit();
}

std::string Device0FieldKey(int16_t Device0Parms::*field) {
    return keyOf(std::span<const Key<Device0Parms>>(kDevice0Keys), field);
}

std::string PortFieldKey(int16_t PortParms::*field) {
    return keyOf(std::span<const Key<PortParms>>(kPortKeys), field);
}

FileLoadResult LoadDataFile(RadioParms& parms, const std::string& fileName) {
    // Hundreds of keys are read one by one with nothing in between: one look at the file serves them.
    const ini::ReadScope oneLook;
    FileLoadResult result =
        PrepareFileForReading(fileName, kFormatFileMaxBytes, dataFileSections(), "a user data file");
    if (!result) return result;
    const std::string& f = fileName;
    readVersion(f, parms.VersionInfo);
    ReadKeys(f, "List Parameters", std::span<const Key<ListInfo>>(kListKeys), parms.ListInfo);
    ReadKeys(f, "CWID Parameters", std::span<const Key<CwidInfo>>(kCwidKeys), parms.CwidInfo);
    readRadio(f, parms.RadioInfo);
    readChannels(f, parms.RadioInfo);
    readDevice0(f, parms);
    Device1Parms& d1 = parms.Device1Parms;
    ReadIniField(f, "Device 1 Parameters", "Escape Character", d1.escapeCharacter);
    ReadKeys(f, "Device 1 Parameters", std::span<const Key<PortParms>>(kPortKeys), d1.port);
    ReadIniField(f, "Device 1 Parameters", "DOX Mode", d1.doxMode);
    Device2Parms& d2 = parms.Device2Parms;
    ReadKeys(f, "Device 2 Parameters", std::span<const Key<PortParms>>(kPortKeys), d2.port);
    ReadIniField(f, "Device 2 Parameters", "NVX Mode", d2.nvxMode);
    ReadIniField(f, "Device 2 Parameters", "Long Header Mode", d2.longHeaderMode);
    readTables(f, parms.TableParms);
    return result;
}

}  // namespace tgx
