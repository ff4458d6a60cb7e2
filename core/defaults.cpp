/*
 * Fills a RadioParms with default values, either completely or only in the parts that do not
 * describe the unit itself. The radio values come from the shared workingRadioSpecs, looked up by
 * the deck type and range already in the record, so those two must be set before a full build. The
 * remaining values are constants. The steps run in a fixed order because later ones use what
 * earlier ones stored, such as the channels that copy the radio's adjusts.
 */
#include "core/defaults.h"

#include "core/specialfreqs.h"
#include "core/transceiver.h"

namespace tgx {

namespace {

void setVersionDefaults(VersionInfo& v) {
    v.shortId = 1;
    v.modemType = "Talvora-GX";
    v.modemTypeCode = 2;
    v.firmwareMajorVersion = 2;
    v.firmwareMinorVersion = 12;
    v.firmwareRevision = 0;
    v.firmwareRevisionFound = false;
    // Computed from the record, so it has to follow the version fields set above.
    v.firmwareVersion = FirmwareVersionOf(v);
    v.firmwareVersionString.clear();
    v.serialNumber = 0;
    v.comment = "Comment.";
    v.boardRev = 0;
}

void setRadioDefaults(RadioParms& parms) {
    RadioInfo& radio = parms.RadioInfo;
    const TransceiverParms& specs = workingRadioSpecs;
    // Deck type and range are read from the record and not reset, because they pick the default
    // points. A pair outside the plan skips that lookup, yet the settings after it are still
    // applied.
    const int32_t deckType = radio.radioType;
    const int32_t range = radio.radioRange;
    radio.channelBandwidth = 1;
    radio.highBand = false;
    radio.sa7026Synth = false;
    // Outside the plan there is no point to look up: those fields keep their values.
    if (IsDeckType(deckType) && IsRange(range)) {
        // Points 0 and 2 supply the lowest and highest frequency, both from their receive side.
        // The loop below then copies the four FC values of each point to the entry with the same
        // index.
        const RadioSpecPoint& low = specs.RadioSpecs[RadioSpecIndex(deckType, range, 0)];
        const RadioSpecPoint& high = specs.RadioSpecs[RadioSpecIndex(deckType, range, 2)];
        radio.lowestFrequency = low.rxFrequency;
        radio.highestFrequency = high.rxFrequency;
        for (int p = 0; p < kTunePointCount; ++p) {
            const RadioSpecPoint& point = specs.RadioSpecs[RadioSpecIndex(deckType, range, p)];
            radio.fcAdjust.RxMod8[p] = point.rxFc8;
            radio.fcAdjust.RxMod5[p] = point.rxFc5;
            radio.fcAdjust.TxMod8[p] = point.txFc8;
            radio.fcAdjust.TxMod5[p] = point.txFc5;
        }
    }
    radio.rssiCal = specs.rssiCal;
    radio.powerCal = specs.powerCal;
    radio.frontEndAdj = specs.frontEndDacAdj;
    radio.modAdj = specs.modDacAdj;
    radio.powerAdj = specs.powerDacAdj;
    radio.rssiThreshold = specs.rssiThreshold;
    const bool wideBand = IsWideBandDeck(deckType);
    radio.q6x7Bw25kAvailable = false;
    radio.q6x7Bw12p5kAvailable = wideBand;
    radio.q6x7Bw6p25kAvailable = false;
    radio.specialChanFreqWarp = 0;
    radio.q657AltDevSet = 0;
    radio.q657AltGainSet = 0;

    // Runs after the frequency limits and the bandwidth are in the record. The channel loop that
    // follows sets no frequencies, so it leaves the result of this call alone.
    SetDefaultFrequencies(parms);
    for (ChannelParms& channel : radio.channels) {
        // Index 0 is the low tune point, so each channel starts from the low value of the three.
        // The source is the adjusts stored a few lines above; if the loop ran before them, the
        // channels would get the previous values.
        channel.frontEndSet = radio.frontEndAdj[0];
        channel.rxGainSet = 128;
        channel.rxGainAdjust = 128;
        channel.modulationSet = radio.modAdj[0];
        channel.powerSet = radio.powerAdj[0];
        channel.powerMeter = 0;
        channel.frequencyWarp = specs.freqWarp;
        channel.deviationSet = 96;
        channel.deviationAdjust = 96;
    }
}

void setDevice0Defaults(RadioParms& parms, bool fullDefaults) {
    Device0Parms& d0 = parms.Device0Parms;
    // Saved because the assignments below set the address to 1 in either mode. With fullDefaults
    // false, a unit at address 7 ends at 7 again; with true it ends at 1.
    const int16_t originAddress = d0.originAddress;
    d0.maxTxRetries = 15;
    d0.minTxRetries = 0;
    d0.loopBack = 0;
    d0.txTurnOn = 10;
    d0.extendedTxTurnOn = 5;
    d0.txTurnOff = 5;
    d0.txTurnOnResolution = 0;
    d0.txInhibit = false;
    d0.txSenseActiveLow = false;
    d0.fastPeakDetectTime = 6;
    d0.netBaudRate = 8;
    d0.turnOnDebounce = 2;
    d0.scrambler = true;
    d0.inverter = false;
    d0.sendScrambledFlags = false;
    d0.ackWaitTimerMin = 9;
    d0.ackWaitTimerRange = 7;
    d0.csmaTimerMin = 3;
    d0.csmaTimerRange = 31;
    d0.errorAlertDuration = 75;
    d0.txTimeout = 30;
    d0.beaconInterval = 1;
    d0.csmaMode = false;
    d0.csmaModeForAcks = false;
    d0.csmaDiscardMode = false;
    d0.masterMode = false;
    d0.disablePreCsmaDelay = false;
    d0.fullDuplex = false;
    d0.txDiagnostics = true;
    d0.selectiveDataDelivery = false;
    d0.maxQueueLength = 15;
    d0.minQueueLength = 12;
    d0.minFreeQueueLength = 5;
    d0.originAddress = 1;
    d0.switchMode = 0;
    d0.broadcastRxAddress = 255;
    d0.packetLength = 32;
    d0.numberOfBuffers = 175;
    d0.temperatureCheckTimer = 1;
    d0.suspendPeriod = 0;
    d0.sleepCount1 = 0;
    d0.sleepCount2 = 0;
    d0.sleepCount3 = 0;
    d0.wakeupCount = 2;
    d0.activityTimeout = 5;
    d0.rtsCtsDelay = 4;
    d0.talvoraGCompatibility = false;
    d0.rxOnly = false;
    d0.txOnly = false;
    d0.invertData = false;
    d0.diagnosticsPort = 2;
    d0.externalIo = 0;
    d0.txControlledFanValue = 10;
    d0.selectedChannelIndex = 0;
    d0.channelSelectVoltageValue = 25;
    d0.channelScanTimeValue = 0;
    if (!fullDefaults) d0.originAddress = originAddress;
    // Called in both modes. When the radio defaults were skipped, the record still has its earlier
    // channel bandwidth at this point.
    SetBandwidthSelection(parms);
}

// The two serial ports start alike; they differ only in their forwarding, addressing and mode.
PortParms defaultPort() {
    // dataForwardTimer, identifyPacketSource, dmpMode and the two destination fields are not set
    // here; setPortDefaults fills them for each port.
    PortParms port;
    port.echoInput = false;
    port.echoCommand = false;
    port.echoEscapeCharacter = false;
    port.crForwardControl = false;
    port.txXonXoffFlowControl = false;
    port.txBreakCharacter = false;
    port.enterCommandModeWithBreakCharacter = false;
    port.discardRxData = false;
    port.dteBaudRate = 14;
    port.rxXonXoffFlowControl = false;
    port.rxLfInsert = false;
    port.txLfInsert = false;
    port.echoLf = false;
    port.backSpaceCharacter = 0;
    port.lineDeleteCharacter = 0;
    port.parityBits = 0;
    port.stopBits = 1;
    port.dataBits = 3;
    port.txForwardCharacter1 = 0;
    port.txForwardCharacter2 = 0;
    port.suspendOutput = false;
    port.rxCurrentDestinationOnly = false;
    port.narRequired = false;
    port.breakDuration = 2;
    port.inputFlowControlWait = 2;
    port.inputXoffCharacter = 19;
    port.outputXoffCharacter = 19;
    port.inputXonCharacter = 17;
    port.outputXonCharacter = 17;
    port.dcdSwitched = true;
    port.deferredDataDelivery = 0;
    port.dataForwardLength = 0;
    return port;
}

void setPortDefaults(Device1Parms& d1, Device2Parms& d2) {
    d1.escapeCharacter = 0;
    d1.doxMode = true;
    // Replaces the whole port, so the lines with this port's own values have to come after it. The
    // same holds for d2 below.
    d1.port = defaultPort();
    d1.port.dataForwardTimer = 15;
    d1.port.identifyPacketSource = false;
    d1.port.dmpMode = false;
    d1.port.destinationStationAddress = 255;
    d1.port.destinationDeviceNumber = 1;
    d2.port = defaultPort();
    d2.port.dataForwardTimer = 5;
    d2.port.identifyPacketSource = true;
    d2.port.dmpMode = true;
    d2.port.destinationStationAddress = 0;
    d2.port.destinationDeviceNumber = 2;
    d2.nvxMode = false;
    d2.longHeaderMode = true;
}

}  // namespace

// With fullDefaults false the version data, the radio data and the origin address are kept, while
// the list, CWID, port and table data are reset all the same. The radio defaults run before device
// 0, whose last step takes the whole record and so finds the new bandwidth there.
void BuildDefaultParameters(RadioParms& parms, bool fullDefaults) {
    if (fullDefaults) setVersionDefaults(parms.VersionInfo);
    parms.ListInfo = ListInfo{};
    parms.CwidInfo = CwidInfo{};
    if (fullDefaults) setRadioDefaults(parms);
    setDevice0Defaults(parms, fullDefaults);
    setPortDefaults(parms.Device1Parms, parms.Device2Parms);
    const double tablesCrc = parms.TableParms.tablesCrc;  // came with the modem's tables; no default
    parms.TableParms = TableParms{};
    parms.TableParms.tablesCrc = tablesCrc;
}

}  // namespace tgx
