/*
 * Builds the text of test-mode commands, hands them to the port's device-management senders, and
 * turns collected reply text back into values. The send functions fix the unit, so a caller
 * supplies only the command and its data, and their bool result is the sender's own. A reading
 * takes two steps: ReadingCommand gives the text to send, then ParseReading is tried on what has
 * been collected until it yields a value. The rest is arithmetic for settings and frequencies,
 * plus small lookups. Nothing here keeps state between calls, so the caller must remember which
 * reading it asked for.
 */
#include "testmode/testmodecommands.h"

#include "core/features.h"
#include "core/freqtext.h"
#include "core/writeplans.h"
#include "link/commandsenders.h"

namespace tgx {

namespace {

constexpr double kTestUnit = 0;
constexpr int32_t kFullBandwidthGeneratorOffsetHz = 20000;
constexpr int32_t kNarrowGeneratorOffsetHz = 10000;
constexpr int kXResetWaitLimit = 4;
constexpr int kResetWaitLimit = 10;

}  // namespace

std::string TxOnText(int32_t mode) {
    return kTxOnCommand + std::to_string(mode);
}

bool SendTestCommand(classComm& port, const std::string& text) {
    return SendDmpCommand(port, text, kTestUnit, kTextOpcode);
}

bool SendTestPair(classComm& port, const ParmPair& pair) {
    return SendDmpParmValue(port, kDevSetCommand, pair.parmNumber, pair.parmValue, kTestUnit);
}

bool SendTestDeckHeader(classComm& port, const std::string& command, const TuneParms& tune) {
    return SendDmpDeckHeader(port, command, tune, kTestUnit);
}

bool SendTestDeckSynth(classComm& port, const std::string& command, const TuneParms& tune) {
    return SendDmpDeckSynth(port, command, tune, kTestUnit, true);
}

const char* ReadingCommand(Reading reading) {
    switch (reading) {
        case Reading::Rssi:
            return "GETRSSI";
        case Reading::FwPower:
            return "GETFWPOWER";
        case Reading::RvPower:
            return "GETRVPOWER";
        case Reading::Peak:
            return "GETPEAK";
        case Reading::RawRssi:
            return "GETRawRSSI";
        case Reading::RawTemp:
            return "GETRawTEMP";
        case Reading::RawFwPower:
            return "GETRawFWPOWER";
        case Reading::Diag:
            return "DIAG";
    }
    return "";
}

// Each parser marks a missing answer with its own value, so the cases that return early test
// theirs, while those that break share the -1 test at the end.
std::optional<ReadingValue> ParseReading(Reading reading, const std::string& collected) {
    ReadingValue v;
    switch (reading) {
        case Reading::Rssi: {
            const int16_t dbm = ParseRssiReply(collected);
            // Zero stands for no answer, so a genuine 0 dBm cannot be told from an incomplete
            // reply.
            if (dbm == 0) return std::nullopt;
            v.value = dbm;
            return v;
        }
        case Reading::FwPower:
        case Reading::RvPower:
            v.value = ParsePowerReply(collected);
            break;
        case Reading::Peak:
            v.value = ParsePeakReply(collected);
            break;
        case Reading::RawRssi:
            v.value = ParseRawRssiReply(collected);
            break;
        case Reading::RawFwPower:
            v.value = ParseRawPowerReply(collected);
            break;
        case Reading::RawTemp: {
            const int16_t raw = ParseRawTempReply(collected);
            // Tested here and not below, because -1 is passed on as a valid raw temperature.
            if (raw == -1000) return std::nullopt;
            v.value = raw;
            return v;
        }
        case Reading::Diag:
            if (!ParseDiagUnitReply(v.diag, collected)) return std::nullopt;
            return v;
    }
    if (v.value == -1) return std::nullopt;
    return v;
}

int32_t OffsetFrequency(int32_t frequency, int32_t offset) {
    // Added in 64 bits, since overflow of a signed 32-bit sum is undefined: 2147483000 plus 1000
    // is seen to exceed 2147483647, and 2147483000 comes back.
    const int64_t sum = static_cast<int64_t>(frequency) + offset;
    return sum < INT32_MIN || sum > INT32_MAX ? frequency : static_cast<int32_t>(sum);
}

AdjustCommandInfo AdjustInfo(AdjustCommand command) {
    switch (command) {
        case AdjustCommand::FreqWarp:
            return {"ADJTXFREQ", false};
        case AdjustCommand::FrontEnd:
            return {"ADJUSTFRONT", false};
        case AdjustCommand::RxGain:
            return {"GAINRXSET", false};
        case AdjustCommand::Deviation:
            return {"MODSET", false};
        case AdjustCommand::ModFlatness:
            return {"ADJUSTFLAT", false};
        case AdjustCommand::RssiCal:
            return {"CSSET", true};
    }
    return {"", false};
}

int16_t WrapSignedSetting(int value) {
    // The remainder keeps the sign of value, hence a correction on either side: 128 becomes -128,
    // -129 becomes 127, and 300 becomes 44.
    int v = value % 256;
    if (v > 127) v -= 256;
    if (v < -128) v += 256;
    return static_cast<int16_t>(v);
}

int16_t WrapByteSetting(int value) {
    // Wraps at both ends: 256 becomes 0 and -1 becomes 255.
    return static_cast<int16_t>(value & 255);
}

std::string GeneratorFreqText(const TuneParms& tune, int32_t frequency) {
    const int32_t offset = tune.ChanBW == 0 ? kFullBandwidthGeneratorOffsetHz : kNarrowGeneratorOffsetHz;
    return FormatFreqMHz(static_cast<int32_t>(static_cast<int64_t>(frequency) + offset));
}

StationReset StationResetFor(const VersionInfo& version, bool nvxLink) {
    // The wait limit belongs to the chosen command, so the two are returned together.
    if (SupportsXStationReset(version, nvxLink)) return {"XSTATIONRESET 00", kXResetWaitLimit};
    return {"STATIONRESET", kResetWaitLimit};
}

ParmList TestModePairs(const RadioParms& parms) {
    // Whatever the builder changes in this copy ends with the call; only the list is returned.
    RadioParms scratch = parms;
    ParmList list;
    BuildTestModeDevList(list, scratch, false);
    return list;
}

}  // namespace tgx
