/*
 * Converts the parameter record to and from the register lists of the modem's three devices. A
 * table of register numbers per device kind drives both directions: building encodes each carried
 * register, applying looks each one up in the list and decodes it into the record. A register is
 * tried first as a plain number field, then as a set of flag bits, and what remains has its own
 * case. Applying to device 0 also changes the channel bandwidth in the record, which the speed and
 * turn-on values depend on. The misfit check uses the same field lookups to compare record values
 * with register ranges.
 */
#include "core/devicelists.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/datafile.h"
#include "core/features.h"

namespace tgx {

namespace {

// One Boolean field carried as one bit of a register.
template <typename S>
using BitField = std::pair<int, bool S::*>;

// ORs together the masks of the fields that are true. With kReg2, echoInput and
// echoEscapeCharacter set and echoCommand clear give 1 | 4 = 5.
template <typename S>
int16_t packBits(const S& s, std::initializer_list<BitField<S>> bits) {
    int value = 0;
    for (const auto& [mask, field] : bits)
        if (s.*field) value |= mask;
    return static_cast<int16_t>(value);
}

// Overwrites every listed field, so a clear bit turns its field off, and ignores bits without a
// field. With kReg2, value 6 clears echoInput and sets the other two.
template <typename S>
void unpackBits(S& s, int value, std::initializer_list<BitField<S>> bits) {
    for (const auto& [mask, field] : bits) s.*field = (value & mask) != 0;
}

// Type codes 2 and 4 are the GX and the NVX, as in the thresholds of core/features.cpp.
bool isGxOrNvx(const RadioParms& r) {
    return r.VersionInfo.modemTypeCode == 2 || r.VersionInfo.modemTypeCode == 4;
}

// The order counts when a list is applied: 13 sets the channel bandwidth that the decoding of 15
// reads, so 13 must stay ahead of 15. A register added here also needs an entry in dev0Plain or a
// case in both Dev0RegisterValue and ApplyDev0List; otherwise it is sent as 0 and ignored when
// read.
constexpr int16_t kDev0Registers[] = {1,   2,   3,   10,  11,  12,  13,  14,  15,  16,  19,
                                      20,  21,  22,  23,  26,  31,  33,  130, 140, 141, 142,
                                      159, 160, 164, 165, 200, 205, 209, 210, 211, 212, 213,
                                      214, 215, 216, 217, 218, 219, 220, 221, 222, 223};

// Serves both ports; portCarried drops the registers that a device or its firmware lacks.
constexpr int16_t kPortRegisters[] = {1,   2,   3,   4,   5,   7,   8,   11,  12,  13,
                                      16,  17,  120, 121, 122, 125, 130, 140, 141, 150,
                                      151, 152, 153, 160, 161, 175, 177, 200, 250};

// Plain 16-bit values of device 0, by register.
int16_t Device0Parms::*dev0Plain(int16_t reg) {
    using D = Device0Parms;
    // A null result tells the callers that the register is composed of several fields, holds flags
    // or needs its own encoding, as 10, 13, 15, 19, 130, 159, 160 and 217 do.
    switch (reg) {
        case 1:
            return &D::maxTxRetries;
        case 2:
            return &D::minTxRetries;
        case 3:
            return &D::loopBack;
        case 11:
            return &D::txTurnOff;
        case 12:
            return &D::txTurnOnResolution;
        case 14:
            return &D::fastPeakDetectTime;
        case 16:
            return &D::turnOnDebounce;
        case 20:
            return &D::ackWaitTimerMin;
        case 21:
            return &D::ackWaitTimerRange;
        case 22:
            return &D::csmaTimerMin;
        case 23:
            return &D::csmaTimerRange;
        case 26:
            return &D::errorAlertDuration;
        case 31:
            return &D::txTimeout;
        case 33:
            return &D::beaconInterval;
        case 140:
            return &D::maxQueueLength;
        case 141:
            return &D::minQueueLength;
        case 142:
            return &D::minFreeQueueLength;
        case 164:
            return &D::switchMode;
        case 165:
            return &D::broadcastRxAddress;
        case 200:
            return &D::packetLength;
        case 205:
            return &D::numberOfBuffers;
        case 209:
            return &D::temperatureCheckTimer;
        case 210:
            return &D::suspendPeriod;
        case 211:
            return &D::sleepCount1;
        case 212:
            return &D::sleepCount2;
        case 213:
            return &D::sleepCount3;
        case 214:
            return &D::wakeupCount;
        case 215:
            return &D::activityTimeout;
        case 216:
            return &D::rtsCtsDelay;
        case 218:
            return &D::diagnosticsPort;
        case 219:
            return &D::externalIo;
        case 220:
            return &D::txControlledFanValue;
        case 221:
            return &D::selectedChannelIndex;
        case 222:
            return &D::channelSelectVoltageValue;
        case 223:
            return &D::channelScanTimeValue;
        default:
            return nullptr;
    }
}

// One map does for both ports because each device holds its own PortParms; the member pointer is
// applied to whichever one is meant.
int16_t PortParms::*portPlain(int16_t reg) {
    using P = PortParms;
    switch (reg) {
        case 4:
            return &P::dataForwardTimer;
        case 11:
            return &P::dteBaudRate;
        case 16:
            return &P::backSpaceCharacter;
        case 17:
            return &P::lineDeleteCharacter;
        case 121:
            return &P::txForwardCharacter1;
        case 122:
            return &P::txForwardCharacter2;
        case 140:
            return &P::breakDuration;
        case 141:
            return &P::inputFlowControlWait;
        case 150:
            return &P::inputXoffCharacter;
        case 151:
            return &P::inputXonCharacter;
        case 152:
            return &P::outputXoffCharacter;
        case 153:
            return &P::outputXonCharacter;
        case 160:
            return &P::destinationStationAddress;
        case 161:
            return &P::destinationDeviceNumber;
        case 177:
            return &P::deferredDataDelivery;
        case 200:
            return &P::dataForwardLength;
        default:
            return nullptr;
    }
}

using P = PortParms;
// At namespace scope the array behind each initializer list lives as long as the list, which is
// why portBits may hand out pointers to them.
const std::initializer_list<BitField<P>> kReg2 = {
    {1, &P::echoInput}, {2, &P::echoCommand}, {4, &P::echoEscapeCharacter}};
const std::initializer_list<BitField<P>> kReg3 = {{2, &P::crForwardControl}};
const std::initializer_list<BitField<P>> kReg5 = {{1, &P::txXonXoffFlowControl}};
const std::initializer_list<BitField<P>> kReg7 = {{4, &P::txBreakCharacter},
                                                  {8, &P::enterCommandModeWithBreakCharacter}};
const std::initializer_list<BitField<P>> kReg8 = {{1, &P::discardRxData}};
const std::initializer_list<BitField<P>> kReg12 = {{1, &P::rxXonXoffFlowControl}};
const std::initializer_list<BitField<P>> kReg13 = {{1, &P::rxLfInsert}, {2, &P::txLfInsert}, {4, &P::echoLf}};
const std::initializer_list<BitField<P>> kReg125 = {{1, &P::suspendOutput}};
const std::initializer_list<BitField<P>> kReg130 = {{1, &P::rxCurrentDestinationOnly},
                                                    {2, &P::identifyPacketSource},
                                                    {4, &P::dmpMode},
                                                    {128, &P::narRequired}};

// Covers only the registers made up wholly of flags; 120, 175 and 250 also return null here and
// are handled case by case in portValue and applyPortList.
const std::initializer_list<BitField<P>>* portBits(int16_t reg) {
    switch (reg) {
        case 2:
            return &kReg2;
        case 3:
            return &kReg3;
        case 5:
            return &kReg5;
        case 7:
            return &kReg7;
        case 8:
            return &kReg8;
        case 12:
            return &kReg12;
        case 13:
            return &kReg13;
        case 125:
            return &kReg125;
        case 130:
            return &kReg130;
        default:
            return nullptr;
    }
}

using D = Device0Parms;
const std::initializer_list<BitField<D>> kDev0Reg19 = {
    {1, &D::scrambler}, {2, &D::inverter}, {16, &D::sendScrambledFlags}};
// Register 130 is split into two tables because the CSMA bits count only with firmware that
// supports them. The masks do not overlap, so the two packed values can be ORed.
const std::initializer_list<BitField<D>> kDev0Reg130Plain = {
    {8, &D::masterMode}, {32, &D::fullDuplex}, {64, &D::txDiagnostics}, {128, &D::selectiveDataDelivery}};
const std::initializer_list<BitField<D>> kDev0Reg130Csma = {
    {1, &D::csmaMode}, {2, &D::csmaModeForAcks}, {4, &D::csmaDiscardMode}};
const std::initializer_list<BitField<D>> kDev0Reg217 = {
    {1, &D::talvoraGCompatibility}, {2, &D::txOnly}, {4, &D::rxOnly}, {128, &D::invertData}};

// Decides whether BuildDev0List includes a register. ApplyDev0List asks it only for registers 220
// and above, so 209 and 217 are applied from a list whatever the modem type.
bool dev0Carried(const RadioParms& r, int16_t reg) {
    switch (reg) {
        case 159:
            return SupportsExtendedShortId(r.VersionInfo);
        case 209:
        case 217:
            return isGxOrNvx(r);
        case 220:
            return SupportsFanControl(r.VersionInfo);
        case 221:
        case 222:
        case 223:
            return SupportsSixteenChannels(r.VersionInfo);
        default:
            return true;
    }
}

enum class PortDevice { Dev1, Dev2 };

// The escape character of register 1 is a field of Device1Parms and has no counterpart in device
// 2.
bool portCarried(const RadioParms& r, PortDevice device, int16_t reg) {
    if (reg == 1) return device == PortDevice::Dev1;
    if (reg == 177) return SupportsDeferredDelivery(r.VersionInfo);
    return true;
}

// Returns a reference into the record, so it must not outlive it.
const PortParms& portOf(const RadioParms& r, PortDevice device) {
    return device == PortDevice::Dev1 ? r.Device1Parms.port : r.Device2Parms.port;
}

// Encodes one port register from the record without asking whether the device carries it; that is
// left to buildPortList. A register without any mapping gives 0.
int16_t portValue(const RadioParms& r, PortDevice device, int16_t reg) {
    const PortParms& p = portOf(r, device);
    if (auto field = portPlain(reg)) return p.*field;
    if (auto bits = portBits(reg)) return packBits(p, *bits);
    switch (reg) {
        case 1:
            return r.Device1Parms.escapeCharacter;
        case 120:
            // Parity takes bits 0-1, stop bits 2-3 and data bits 4-5. Parity 2, stop 1 and data 3
            // give 2 + 4 + 48 = 54. The masks keep an oversized field from spilling into its
            // neighbour.
            return static_cast<int16_t>((p.parityBits & 3) + ((p.stopBits * 4) & 12) +
                                        ((p.dataBits * 16) & 48));
        case 175:
            // On device 1 the value is 1 only when DCD is not switched and DOX mode is on; each
            // other combination gives 130. Device 2 has no DOX mode and follows dcdSwitched alone.
            if (device == PortDevice::Dev1) return !p.dcdSwitched && r.Device1Parms.doxMode ? 1 : 130;
            return p.dcdSwitched ? 130 : 1;
        case 250:
            // Register 250 has a different layout per device: DOX mode is bit 32 on device 1,
            // while device 2 uses bit 1 for NVX mode and bit 128 for long headers.
            if (device == PortDevice::Dev1) return r.Device1Parms.doxMode ? 32 : 0;
            return static_cast<int16_t>((r.Device2Parms.nvxMode ? 1 : 0) |
                                        (r.Device2Parms.longHeaderMode ? 128 : 0));
        default:
            return 0;
    }
}

int16_t buildPortList(ParmList& list, const RadioParms& r, PortDevice device) {
    list.clear();
    for (int16_t reg : kPortRegisters)
        if (portCarried(r, device, reg)) AddParmPair(list, reg, portValue(r, device, reg));
    AddParmPair(list, 255, 0);
    // Leaves the end pair out of the count: a device 2 list without register 177 holds 27
    // registers and the end pair, and the result is 27.
    return static_cast<int16_t>(list.size() - 1);
}

// Decodes in the same order of cases as portValue encodes, so a change to one layout must be made
// in both. There is no feature check here: a 177 in the list is stored whatever the firmware.
void applyPortList(RadioParms& r, PortDevice device, const ParmList& list) {
    PortParms& p = device == PortDevice::Dev1 ? r.Device1Parms.port : r.Device2Parms.port;
    for (int16_t reg : kPortRegisters) {
        // Without this skip, a register 1 in a device 2 list would overwrite the escape character
        // of device 1.
        if (reg == 1 && device != PortDevice::Dev1) continue;
        // The fallback is the record's present value in encoded form, so a register the list lacks
        // goes through the same decoding as one it holds.
        int16_t fallback = portValue(r, device, reg);
        // A missing register keeps its field: DEV1's 175 also encodes the DOX mode, so its build
        // value would not bring "DCD Switched" back unchanged.
        if (reg == 175) fallback = p.dcdSwitched ? 130 : 1;
        const int16_t value = FindParmPair(list, reg, fallback);
        if (auto field = portPlain(reg)) {
            p.*field = value;
        } else if (auto bits = portBits(reg)) {
            unpackBits(p, value, *bits);
        } else if (reg == 1) {
            r.Device1Parms.escapeCharacter = value;
        } else if (reg == 120) {
            // Reverses the packing of portValue: 54 gives parity 2, stop 4 / 4 = 1 and data 48 /
            // 16 = 3.
            p.parityBits = static_cast<int16_t>(value & 3);
            p.stopBits = static_cast<int16_t>((value & 12) / 4);
            p.dataBits = static_cast<int16_t>((value & 48) / 16);
        } else if (reg == 175) {
            // Only bit 128 is tested, so 130 sets the field and 1 clears it.
            p.dcdSwitched = (value & 128) != 0;
        } else if (reg == 250) {
            if (device == PortDevice::Dev1) {
                r.Device1Parms.doxMode = (value & 32) != 0;
            } else {
                r.Device2Parms.nvxMode = (value & 1) != 0;
                r.Device2Parms.longHeaderMode = (value & 128) != 0;
            }
        }
    }
}

// Without allFlags only the widest selected bandwidth is encoded, so the register never carries
// two selections; with it each set flag gets its bit. With 25k and 12.5k both set, the results are
// 1 and 3 before the two transmit bits are added.
int16_t reg13Value(const Device0Parms& d, bool allFlags) {
    int value = 0;
    if (allFlags) {
        value = (d.bwSelect25k ? 1 : 0) | (d.bwSelect12p5k ? 2 : 0) | (d.bwSelect6p25k ? 4 : 0);
    } else if (d.bwSelect25k) {
        value = 1;
    } else if (d.bwSelect12p5k) {
        value = 2;
    } else if (d.bwSelect6p25k) {
        value = 4;
    }
    if (d.txInhibit) value |= 16;
    if (d.txSenseActiveLow) value |= 128;
    return static_cast<int16_t>(value);
}

// A number field one register carries, with what the register holds of it.
struct FieldFit {
    // The data-file key, which FindRegisterMisfits also compares to report a field only once.
    std::string key;
    int value;
    // Both bounds are inclusive.
    int lowest, highest;
};

// Record fields are wider than a register: 300 can stand in the record but is above this limit.
constexpr int kByteMax = 255;

// Lists the number fields behind one register, with their values from the record. Registers that
// hold only flags, and the end pair's 255, give an empty result.
std::vector<FieldFit> dev0Fits(const RadioParms& r, int16_t reg) {
    const Device0Parms& d = r.Device0Parms;
    if (auto field = dev0Plain(reg))
        // The selected channel is an index into the sixteen.
        return {{Device0FieldKey(field), d.*field, 0, reg == 221 ? kChannelCount - 1 : kByteMax}};
    switch (reg) {
        case 10:  // the sum of the two
            // The extension may use only what the base leaves of the byte: with a base of 45 its
            // limit is 210. The max keeps a negative base from raising that limit above 255.
            return {{Device0FieldKey(&D::txTurnOn), d.txTurnOn, 0, kByteMax},
                    {Device0FieldKey(&D::extendedTxTurnOn), d.extendedTxTurnOn, 0,
                     kByteMax - std::max<int>(d.txTurnOn, 0)}};
        case 15:  // bit 7 of the speed code is the bandwidth's
            return {{Device0FieldKey(&D::netBaudRate), d.netBaudRate, 0, 127}};
        // Both address registers report the same field, and the caller drops the second report.
        case 159:
        case 160:
            // A Short ID above the limit is cut to its low bits on purpose, after the source check's
            // warning; only a negative one would come out as another unit.
            return {{Device0FieldKey(&D::originAddress), d.originAddress, 0, INT16_MAX}};
        default:
            return {};
    }
}

std::vector<FieldFit> portFits(const RadioParms& r, PortDevice device, int16_t reg) {
    const PortParms& p = portOf(r, device);
    if (auto field = portPlain(reg)) return {{PortFieldKey(field), p.*field, 0, kByteMax}};
    switch (reg) {
        case 1:
            return {{"Escape Character", r.Device1Parms.escapeCharacter, 0, kByteMax}};
        case 120:  // two bits each
            return {{PortFieldKey(&P::parityBits), p.parityBits, 0, 3},
                    {PortFieldKey(&P::stopBits), p.stopBits, 0, 3},
                    {PortFieldKey(&P::dataBits), p.dataBits, 0, 3}};
        default:
            return {};
    }
}

}  // namespace

// Takes only the register numbers from the list; the values checked are those of the record, so
// the list should have been built from that same record. Any device number other than 0 and 1 is
// treated as 2.
std::vector<RegisterMisfit> FindRegisterMisfits(const RadioParms& record, int device, const ParmList& list) {
    std::vector<RegisterMisfit> misfits;
    for (const ParmPair& pair : list) {
        const std::vector<FieldFit> fits =
            device == 0
                ? dev0Fits(record, pair.parmNumber)
                : portFits(record, device == 1 ? PortDevice::Dev1 : PortDevice::Dev2, pair.parmNumber);
        for (const FieldFit& f : fits)
            if ((f.value < f.lowest || f.value > f.highest) &&
                std::none_of(misfits.begin(), misfits.end(),
                             [&](const RegisterMisfit& m) { return m.field == f.key; }))
                misfits.push_back({device, f.key, f.value, f.lowest, f.highest});
    }
    return misfits;
}

// Encodes the register whether or not the modem carries it, since only BuildDev0List applies
// dev0Carried. ApplyDev0List uses it for most of its fallback values.
int16_t Dev0RegisterValue(const RadioParms& r, int16_t reg) {
    const Device0Parms& d = r.Device0Parms;
    if (auto field = dev0Plain(reg)) return d.*field;
    switch (reg) {
        case 10:
            // The register holds the total turn-on time, which the record keeps in two parts: 45
            // and 15 are sent as 60.
            return static_cast<int16_t>(d.txTurnOn + d.extendedTxTurnOn);
        case 13:
            return reg13Value(d, false);
        // The low seven bits are the speed code. On a GX or NVX, bandwidth 0 adds 128, so speed 5
        // becomes 133. Bandwidth 2, where supported, replaces the whole value: speed 3 gives 132
        // and any other speed 129.
        case 15: {
            int value = d.netBaudRate & 127;
            if (isGxOrNvx(r)) {
                const int32_t bw = r.RadioInfo.channelBandwidth;
                if (SupportsQuarterChannel(r.VersionInfo) && bw == 2)
                    value = d.netBaudRate == 3 ? 132 : 129;
                else if (bw == 0)
                    value |= 128;
            }
            return static_cast<int16_t>(value);
        }
        case 19:
            return packBits(d, kDev0Reg19);
        case 130: {
            int value = packBits(d, kDev0Reg130Plain);
            if (SupportsCsmaModes(r.VersionInfo)) value |= packBits(d, kDev0Reg130Csma);
            return static_cast<int16_t>(value);
        }
        // The address is cut to ten bits and shared by two registers: for 700, register 159 holds
        // 2 and register 160 holds 188, as 2 * 256 + 188 = 700.
        case 159:
            return static_cast<int16_t>((d.originAddress & 1023) >> 8);
        case 160:
            return static_cast<int16_t>(d.originAddress & 255);
        case 217:
            return packBits(d, kDev0Reg217);
        default:
            return 0;
    }
}

int16_t Dev1RegisterValue(const RadioParms& record, int16_t reg) {
    return portValue(record, PortDevice::Dev1, reg);
}

int16_t Dev2RegisterValue(const RadioParms& record, int16_t reg) {
    return portValue(record, PortDevice::Dev2, reg);
}

int16_t BuildDev0List(ParmList& list, const RadioParms& record) {
    list.clear();
    for (int16_t reg : kDev0Registers)
        if (dev0Carried(record, reg)) AddParmPair(list, reg, Dev0RegisterValue(record, reg));
    AddParmPair(list, 255, 0);
    return static_cast<int16_t>(list.size() - 1);
}

int16_t BuildDev1List(ParmList& list, const RadioParms& record) {
    return buildPortList(list, record, PortDevice::Dev1);
}

int16_t BuildDev2List(ParmList& list, const RadioParms& record) {
    return buildPortList(list, record, PortDevice::Dev2);
}

// Updates the record register by register, so later steps see what earlier ones stored.
void ApplyDev0List(RadioParms& r, const ParmList& list) {
    Device0Parms& d = r.Device0Parms;
    const VersionInfo& v = r.VersionInfo;
    for (int16_t reg : kDev0Registers) {
        // Registers from 220 up are ignored on a modem without the feature, even when the list
        // holds them. Register 159 is skipped because the step for 160 reads both halves of the
        // address.
        if ((reg >= 220 && !dev0Carried(r, reg)) || (reg == 159)) continue;
        if (reg == 160) {
            // With extended IDs, 2 in register 159 and 188 in 160 give 512 + 188 = 700; the mask
            // keeps two bits of the high part. Without them the base stays 0 and the address comes
            // from register 160 alone.
            int base = 0;
            if (SupportsExtendedShortId(v)) {
                const int high = FindParmPair(list, 159, Dev0RegisterValue(r, 159));
                base = (high * 256) & 1023;
            }
            d.originAddress = static_cast<int16_t>(base + FindParmPair(list, 160, Dev0RegisterValue(r, 160)));
            continue;
        }
        // Register 15 falls back to the bare speed code because its encoding at bandwidth 2 loses
        // information: speed 5 would be encoded as 129 and come back as 1.
        const int16_t fallback = reg == 13   ? reg13Value(d, true)
                                 : reg == 15 ? d.netBaudRate
                                             : Dev0RegisterValue(r, reg);
        const int16_t value = FindParmPair(list, reg, fallback);
        if (auto field = dev0Plain(reg)) {
            d.*field = value;
            continue;
        }
        switch (reg) {
            case 10:
                // Holds the whole total for now; SplitTxTurnOn divides it at the end.
                d.txTurnOn = value;
                break;
            case 13: {
                // All three selections are cleared first so that at most one is set afterwards.
                d.bwSelect25k = d.bwSelect12p5k = d.bwSelect6p25k = false;
                d.txInhibit = (value & 16) != 0;
                d.txSenseActiveLow = (value & 128) != 0;
                const int32_t deck = r.RadioInfo.radioType;
                // For other radio types the selections stay cleared and the record keeps its
                // channel bandwidth.
                if (deck != 3 && deck != 4) break;
                // The lowest set bit wins: a value of 6 selects 12.5k and bandwidth 1. With none
                // of the three bits set, the bandwidth stays as it was.
                if (value & 1) {
                    d.bwSelect25k = true;
                    r.RadioInfo.channelBandwidth = 0;
                } else if (value & 2) {
                    d.bwSelect12p5k = true;
                    r.RadioInfo.channelBandwidth = 1;
                } else if (value & 4) {
                    d.bwSelect6p25k = true;
                    r.RadioInfo.channelBandwidth = 2;
                }
                break;
            }
            case 15: {
                int speed = value;
                // Uses the bandwidth that register 13 may just have changed. At bandwidth 2, 132
                // stands for speed 3, and masking alone would turn it into 4. Otherwise the mask
                // strips the bandwidth bit, so 133 becomes 5.
                if (r.RadioInfo.channelBandwidth == 2) {
                    if (speed == 132) speed = 3;
                    if (speed == 129) speed = 1;
                }
                d.netBaudRate = static_cast<int16_t>(speed & 127);
                break;
            }
            case 19:
                unpackBits(d, value, kDev0Reg19);
                break;
            case 130:
                unpackBits(d, value, kDev0Reg130Plain);
                if (SupportsCsmaModes(v)) {
                    unpackBits(d, value, kDev0Reg130Csma);
                    // Replaces the result of unpackBits for this field: bit 16 turns CSMA mode on
                    // as well as bit 1, although building sends only bit 1.
                    d.csmaMode = (value & 17) != 0;
                } else {
                    d.csmaMode = d.csmaModeForAcks = d.csmaDiscardMode = false;
                }
                break;
            case 217:
                unpackBits(d, value, kDev0Reg217);
                break;
            default:
                break;
        }
    }
    // Must come after the loop, because the base depends on the bandwidth and speed that registers
    // 13 and 15 settle.
    SplitTxTurnOn(r);
}

void ApplyDev1List(RadioParms& record, const ParmList& list) {
    applyPortList(record, PortDevice::Dev1, list);
}

void ApplyDev2List(RadioParms& record, const ParmList& list) {
    applyPortList(record, PortDevice::Dev2, list);
}

// The base is 45 only at bandwidth 2 with a speed code up to 3, and 10 in every other case.
int16_t GetTxTurnOn(const RadioParms& r) {
    return r.RadioInfo.channelBandwidth == 2 && r.Device0Parms.netBaudRate <= 3 ? 45 : 10;
}

// A DTE rate code of device 1 up to 3 gives 25, except at bandwidth 2 with speed code 0 or 1,
// where the result is 12 whatever the DTE rate. With a faster DTE it is 8, or 5 for speed codes
// above 7 outside bandwidth 2.
int16_t GetTxTurnOff(const RadioParms& r) {
    const int16_t net = r.Device0Parms.netBaudRate;
    const bool slowDte = r.Device1Parms.port.dteBaudRate <= 3;
    if (r.RadioInfo.channelBandwidth == 2) {
        if (net <= 1) return 12;
        return slowDte ? 25 : 8;
    }
    if (net > 7) return slowDte ? 25 : 5;
    return slowDte ? 25 : 8;
}

// On entry txTurnOn must hold the total. A total of 60 with base 45 becomes 45 and 15; a total of
// 5 with base 10 is raised to 10 with no extension. A second call in a row would find only the
// base and set the extension to 0.
void SplitTxTurnOn(RadioParms& r) {
    Device0Parms& d = r.Device0Parms;
    const int16_t base = GetTxTurnOn(r);
    const int extension = d.txTurnOn - base;
    d.extendedTxTurnOn = static_cast<int16_t>(extension < 0 ? 0 : extension);
    d.txTurnOn = base;
}

}  // namespace tgx
