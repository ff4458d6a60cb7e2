// The modem parameter record (RadioParms): identity, status list, CWID, radio deck with sixteen
// channels, the three devices and the calibration tables, plus the document and modem instances.
// A plain value type: assigning one copies every field, texts included.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/transceiver.h"

namespace tgx {

// Fields carry the name of their data-file key ("Short ID" is shortId); fields no file stores are
// marked as derived.

struct VersionInfo {
    int32_t shortId = 0;
    std::string modemType;
    int32_t modemTypeCode = 0;  // derived from modemType: 1 G, 2 GX, 3 K, 4 NVX, 5 other
    int16_t firmwareMajorVersion = 0;
    int16_t firmwareMinorVersion = 0;
    int16_t firmwareRevision = 0;
    bool firmwareRevisionFound = false;
    double firmwareVersion = 0.0;  // derived: major x 100 + minor + revision / 100
    std::string firmwareVersionString;
    double serialNumber = 0.0;  // unsigned 32-bit
    // The serial number is one a modem's banner gave in a read: no file stores this. A file's
    // serial number still names the modem it was read from (RecordSerialNumber).
    bool serialNumberFound = false;
    std::string comment;
    int16_t boardRev = 0;
    bool operator==(const VersionInfo&) const = default;
};

struct ListInfo {
    int32_t shortId = 0;
    int16_t majorVersion = 0;
    int16_t minorVersion = 0;
    int32_t packetsSent = 0;
    int32_t packetsAccepted = 0;
    int32_t retriesSent = 0;
    int32_t noAcknowledges = 0;
    int16_t unitStatus = 0;
    bool romChecksumError = false;
    bool ramChecksumError = false;
    bool novRamCrcError = false;
    bool txFuseError = false;
    bool txSwrError = false;
    bool novRamBatteryError = false;
    double runningTime = 0.0;
    int16_t maxTries = 0;
    int16_t stationMode = 0;
    int16_t txTurnOn = 0;
    int16_t txMultiplier = 0;
    int16_t txTurnOff = 0;
    int16_t parmsVer = 0;
    int16_t radioVer = 0;
    int16_t diagsVer = 0;
    int32_t buffersFree = 0;
    int32_t buffersFreeDelta = 0;
    bool buffersFreeDeltaFound = false;
    int32_t buffersTotal = 0;
    int32_t subBandMask = 0;
    bool subBandMaskFound = false;
    bool operator==(const ListInfo&) const = default;
};

struct CwidInfo {
    int16_t interval = 0;
    std::string string;
    bool operator==(const CwidInfo&) const = default;
};

struct ChannelParms {
    int32_t rxFrequency = 0;  // Hz
    int32_t txFrequency = 0;  // Hz
    int16_t frontEndSet = 0;
    int16_t rxGainSet = 0;
    int16_t modulationSet = 0;
    int16_t userPowerSet = 0;
    int16_t powerSet = 0;
    int16_t powerMeter = 0;
    int16_t frequencyWarp = 0;
    int16_t deviationSet = 0;
    int16_t deviationAdjust = 0;
    int16_t rxGainAdjust = 0;
    bool operator==(const ChannelParms&) const = default;
};

inline constexpr int kChannelCount = 16;

struct RadioInfo {
    int32_t channelBandwidth = 0;  // 0 full (25 kHz), 1 half (12.5 kHz), 2 quarter (6.25 kHz)
    bool highBand = false;
    bool sa7026Synth = false;
    int32_t radioType = 0;
    int32_t lowestFrequency = 0;   // not stored in the data file
    int32_t highestFrequency = 0;  // not stored in the data file
    int32_t radioRange = 0;
    int16_t rssiCal = 0;
    int16_t powerCal = 0;
    Triple frontEndAdj{};
    Triple modAdj{};
    Triple powerAdj{};
    int16_t rssiThreshold = 0;  // raw RSSI scale; the file holds 130 - raw
    int16_t specialChanFreqWarp = 0;
    FcAdjustBlock fcAdjust{};
    bool q6x7Bw25kAvailable = false;
    bool q6x7Bw12p5kAvailable = false;
    bool q6x7Bw6p25kAvailable = false;
    int16_t q657AltDevSet = 0;
    int16_t q657AltGainSet = 0;
    std::array<ChannelParms, kChannelCount> channels{};  // channels 1..16
    bool operator==(const RadioInfo&) const = default;
};

struct Device0Parms {
    int16_t maxTxRetries{};
    int16_t minTxRetries{};
    int16_t loopBack{};
    int16_t txTurnOn{};
    int16_t extendedTxTurnOn{};
    int16_t txTurnOff{};
    int16_t txTurnOnResolution{};
    // Channel bandwidth selection of a wide-band deck; derived, not stored in the data file.
    bool bwSelect25k{};
    bool bwSelect12p5k{};
    bool bwSelect6p25k{};
    bool txInhibit{};
    bool txSenseActiveLow{};
    int16_t fastPeakDetectTime{};
    int16_t netBaudRate{};
    int16_t turnOnDebounce{};
    bool scrambler{};
    bool inverter{};
    bool sendScrambledFlags{};
    int16_t ackWaitTimerMin{};
    int16_t ackWaitTimerRange{};
    int16_t csmaTimerMin{};
    int16_t csmaTimerRange{};
    int16_t errorAlertDuration{};
    int16_t txTimeout{};
    int16_t beaconInterval{};
    bool csmaMode{};
    bool csmaModeForAcks{};
    bool csmaDiscardMode{};
    bool masterMode{};
    bool disablePreCsmaDelay{};
    bool fullDuplex{};
    bool txDiagnostics{};
    bool selectiveDataDelivery{};
    int16_t maxQueueLength{};
    int16_t minQueueLength{};
    int16_t minFreeQueueLength{};
    int16_t originAddress{};
    int16_t switchMode{};
    int16_t broadcastRxAddress{};
    int16_t packetLength{};
    int16_t numberOfBuffers{};
    int16_t temperatureCheckTimer{};
    int16_t suspendPeriod{};
    int16_t sleepCount1{};
    int16_t sleepCount2{};
    int16_t sleepCount3{};
    int16_t wakeupCount{};
    int16_t activityTimeout{};
    int16_t rtsCtsDelay{};
    bool talvoraGCompatibility{};
    bool rxOnly{};
    bool txOnly{};
    bool invertData{};
    int16_t diagnosticsPort{};
    int16_t externalIo{};
    int16_t txControlledFanValue{};
    int16_t selectedChannelIndex{};
    int16_t channelSelectVoltageValue{};
    int16_t channelScanTimeValue{};
    bool operator==(const Device0Parms&) const = default;
};

struct PortParms {
    bool echoInput{};
    bool echoCommand{};
    bool echoEscapeCharacter{};
    bool crForwardControl{};
    int16_t dataForwardTimer{};
    bool txXonXoffFlowControl{};
    bool txBreakCharacter{};
    bool enterCommandModeWithBreakCharacter{};
    bool discardRxData{};
    int16_t dteBaudRate{};
    bool rxXonXoffFlowControl{};
    bool rxLfInsert{};
    bool txLfInsert{};
    bool echoLf{};
    int16_t backSpaceCharacter{};
    int16_t lineDeleteCharacter{};
    int16_t parityBits{};
    int16_t stopBits{};
    int16_t dataBits{};
    int16_t txForwardCharacter1{};
    int16_t txForwardCharacter2{};
    bool suspendOutput{};
    bool rxCurrentDestinationOnly{};
    bool identifyPacketSource{};
    bool dmpMode{};
    bool narRequired{};
    int16_t breakDuration{};
    int16_t inputFlowControlWait{};
    int16_t inputXoffCharacter{};
    int16_t inputXonCharacter{};
    int16_t outputXoffCharacter{};
    int16_t outputXonCharacter{};
    int16_t destinationStationAddress{};
    int16_t destinationDeviceNumber{};
    bool dcdSwitched{};
    int16_t deferredDataDelivery{};
    int16_t dataForwardLength{};
    bool operator==(const PortParms&) const = default;
};

struct Device1Parms {
    int16_t escapeCharacter = 0;
    PortParms port{};
    bool doxMode = false;
    bool operator==(const Device1Parms&) const = default;
};

struct Device2Parms {
    PortParms port{};
    bool nvxMode = false;
    bool longHeaderMode = false;
    bool operator==(const Device2Parms&) const = default;
};

struct TableParms {
    int16_t NumTablesPresent = 0;
    int32_t RssiTableID = 0;
    int32_t RssiTempTableID = 0;
    int32_t PwrTableID = 0;
    std::array<int16_t, 256> RssiTable{};
    Grid16 RssiTempTable{};  // (row, column)
    std::array<int16_t, 256> PwrTable{};
    double tablesCrc = 0.0;  // unsigned 32-bit, as it came from the modem; not stored in the data file
    bool tablesValid = false;
    bool operator==(const TableParms&) const = default;
};

struct RadioParms {
    tgx::VersionInfo VersionInfo{};
    tgx::ListInfo ListInfo{};
    tgx::CwidInfo CwidInfo{};
    tgx::RadioInfo RadioInfo{};
    tgx::Device0Parms Device0Parms{};
    tgx::Device1Parms Device1Parms{};
    tgx::Device2Parms Device2Parms{};
    tgx::TableParms TableParms{};
    bool operator==(const RadioParms&) const = default;
};

// The document and the modem's parameters; both live for the whole run.
inline RadioParms workingParms;
inline RadioParms currentParms;

// The modem type code of a model name, exact match: NVX 4, K 3, GX 2, G 1; anything else 2.
int32_t ModemTypeCodeOf(std::string_view modemType);
// major x 100 + minor + revision / 100.
double FirmwareVersionOf(const VersionInfo& version);
// The one bandwidth selection flag of a wide-band deck matching the channel bandwidth; none for
// the other deck types.
void SetBandwidthSelection(RadioParms& parms);

}  // namespace tgx
