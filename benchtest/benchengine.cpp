#include "benchtest/benchengine.h"

#include <cmath>

#include "deck/tuneconv.h"
#include "diagnostics/diagconv.h"
#include "diagnostics/diagformat.h"

namespace tgx {

namespace {

TestModeProtocolOptions benchOptions(bool engineering) {
    TestModeProtocolOptions options;
    if (engineering)
        options.pendingOrder = {Pending::Retune, Pending::RetuneNewDac, Pending::ParameterBlock,
                                Pending::TxOn,   Pending::TxOff,        Pending::Reading};
    return options;
}

TestModeFrameOptions benchFrameOptions() {
    TestModeFrameOptions options;
    options.parmSet = CurrentParmsSet::Programmable;
    options.takeParmsAfterDsrBack = true;
    return options;
}

// Watts as whole tenths, nearest with halves to even, kept within the raw value's range.
int16_t wattsToTenths(float watts) {
    const double tenths = std::nearbyint(static_cast<double>(watts) * 10.0);
    if (!(tenths > -32768.0)) return -32768;
    if (tenths > 32767.0) return 32767;
    return static_cast<int16_t>(tenths);
}

}  // namespace

BenchTestEngine::BenchTestEngine(BenchHost& host, classComm& port, bool engineering)
    : protocol(host, port, *this, benchOptions(engineering)),
      frame(host, protocol, *this, benchFrameOptions()),
      host_(host) {}

void BenchTestEngine::load() {
    diagToggle = false;
    frame.load();
}

void BenchTestEngine::unload() {
    protocol.stop();
    protocol.clearTestModeList();
}

void BenchTestEngine::sendTxOn() {
    // No key acts on a modem the window has not read (its read under way, refused or failed): the
    // press changes nothing, and where another run holds the line it is told as any press under it.
    if (!protocol.parmsArrived) {
        protocol.refusedToPerson();
        return;
    }
    protocol.txMode = host_.transmitMode();
    // Keyed now, or once the line is back and test mode has been entered again.
    enterAgainAfterRestart();
    protocol.sendTxOn();
}

void BenchTestEngine::sendTxOff() {
    // A modem the window never read, nor keyed, is sent nothing, not even the unkeying.
    if (!protocol.parmsArrived && !protocol.txOn()) {
        protocol.refusedToPerson();
        return;
    }
    protocol.sendTxOff();
}

void BenchTestEngine::onPoll() {
    // The modem is read again, and test mode entered again, whether or not the diagnostics are polled.
    if (!host_.runGoesOn() || !protocol.idle() || !frame.readFirst(RecordSession::Asker::Window)) return;
    if (enterAgainAfterRestart() || !host_.diagEnabled()) return;
    Reading reading = Reading::Diag;
    if (diagToggle) {
        if (protocol.txOn())
            reading = host_.peakAndRevPwr() ? Reading::RvPower : Reading::FwPower;
        else
            reading = host_.peakAndRevPwr() ? Reading::Peak : Reading::Rssi;
    }
    diagToggle = !diagToggle;
    if (host_.pollThroughLink(ReadingCommand(reading))) return;
    protocol.requestReading(reading);
}

void BenchTestEngine::refreshTuneRecord(bool newDacValues) {
    protocol.txMode = host_.transmitMode();
    host_.fillTuneRecord(protocol.tuneRecord, newDacValues);
    protocol.tuneRecord.TxSelected = protocol.txOn();
    host_.showAdjustValues();
}

void BenchTestEngine::transmitterChanged(bool txOn) {
    protocol.tuneRecord.TxSelected = txOn;
    host_.showTransmitter(txOn);
    host_.showAdjustValues();
}

void BenchTestEngine::readingTaken(Reading reading, const ReadingValue& value,
                                   const std::string& messageText) {
    switch (reading) {
        case Reading::FwPower:
        case Reading::RvPower: {
            const int16_t percent = PowerPercent(value.value);
            if (host_.dbmPwr()) {
                const int16_t tenths = wattsToTenths(value.value);
                host_.showLevel(FormatPowerDbm(tenths), percent);
                host_.readingTaken(reading, PowerRawToDbm(tenths), messageText);
            } else {
                host_.showLevel(FormatPattern(value.value, "0.0 W"), percent);
                host_.readingTaken(reading, value.value, messageText);
            }
            return;
        }
        case Reading::Rssi:
            host_.showLevel(FormatPattern(value.value, "0 dBm"),
                            RssiPercent(static_cast<int16_t>(value.value)));
            host_.readingTaken(reading, value.value, messageText);
            return;
        case Reading::Peak:
            host_.showLevel(FormatPattern(value.value, "0.0 V"), VppPercent(value.value));
            return;
        case Reading::Diag:
            diagRecord = value.diag;
            if (frame.parmsValid) host_.showDiagnostics(diagRecord);
            return;
        default:
            return;
    }
}

void BenchTestEngine::parmsTaken() {
    ParmsToTune(protocol.tuneRecord, protocol.windowParms, 0);
    host_.takeParms(protocol.tuneRecord, protocol.windowParms);
}

}  // namespace tgx
