/*
 * Plays the modem's side of a link: it answers received commands with framed replies and produces
 * online diagnostics packets. RxDmpData tries whole-command matches first, then matches on a piece
 * of the text, and replies go out through emuSendReply, which also counts them. Measured values
 * come from the shared ranges, which move on as they are reported, while settings come from
 * emuUnit. TxComplete sends second parts that had to wait for the port and, when no delay is set,
 * the next online packet. The emuState value decides which of these paths are open.
 */
#include "diagnostics/emulator.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/devicelists.h"
#include "core/modes.h"
#include "core/parmlists.h"
#include "core/replies.h"
#include "core/rssiconv.h"
#include "core/tuneparms.h"
#include "deck/deckimage.h"
#include "deck/tuneconv.h"
#include "diagnostics/diagconv.h"
#include "diagnostics/diagformat.h"
#include "link/classcomm.h"
#include "link/dmpframe.h"
#include "util/bytes.h"
#include "util/radioid.h"

namespace tgx {

namespace {

// Also the opcode an incoming message without data must carry to be answered with the banner.
constexpr int kReplyOpcode = 's';
constexpr int kRemoteOkOpcode = 'a';
constexpr int kRestartReplyOpcode = 'r';
constexpr int kOnlineDiagOpcode = 'g';
constexpr int kEmuBlockBytes = 40;
// The largest unsigned 32-bit number. The packet count stops here even when no limit is set.
constexpr double kCountCeiling = 4294967295.0;
// The modem's own approximation of pi in its sample tables.
constexpr double kModemPi = 3.141592;
// A multiple of both sample batches: a counter is back where it began after 96 replies of 16
// samples or 48 replies of 32.
constexpr int kSampleWrap = 1536;

bool contains(std::string_view text, std::string_view piece) {
    return text.find(piece) != std::string_view::npos;
}

// The mask keeps the low byte, so the result stays within two digits: 300 is sent as 44, and -1 as
// 255.
std::string hex2(int value) {
    return ByteToHex(static_cast<int16_t>(value & 0xFF));
}
std::string hex4(int32_t value) {
    return WordToHex(value & 0xFFFF);
}

}  // namespace

std::string EmuNumber(double value, std::string_view pattern) {
    return FormatWirePattern(value, pattern);
}

// Gives the ID a reply must bear, or -1 when the message is for no unit played here. Address 0
// stands for the master. With master 5 and remote IDs 10 to 20, 0 gives 5, 12 gives 12 and 7 gives
// -1. Callers test for -1 before they format the ID.
float ModemEmulator::emuAddressedTo(double address) const {
    if (address == 0) return masterId;
    const EmuRange& remote = ranges[kRemoteIdRange];
    if (address == masterId || (remote.start <= address && address <= remote.end))
        return static_cast<float>(address);
    return -1;
}

// The port is asked for anew at each send and may be null, in which case the character is dropped.
void ModemEmulator::sendCharacter(int16_t c) {
    if (classComm* port = link_.emulatorPort()) port->SendCharacter(c, PortTxMode::Dmp);
}

void ModemEmulator::sendString(const std::string& text, PortTxMode txMode) {
    if (classComm* port = link_.emulatorPort()) port->SendString(text, txMode);
}

// Sends an ACK, then the framed reply, then counts one packet. The sub-address reaches the frame
// only on the secondary port; elsewhere it is 0. Without a port nothing is sent or counted.
void ModemEmulator::emuSendReply(const std::string& text, int opcode, int subAddress) {
    classComm* port = link_.emulatorPort();
    if (!port) return;
    // Sending the ACK can lead to the port object being deleted. The QPointer then turns null, and
    // the return below keeps the dead port from being used for the frame.
    QPointer<classComm> guard(port);
    sendCharacter(kAck);
    if (!guard) return;
    const int sub = link_.onSecondaryPort() ? subAddress : 0;
    sendString(MessDmp(text, masterId, opcode, sub, port->GetWorkingTcpUseNvxPort()), PortTxMode::Dmp);
    emuCountPacket();
}

void ModemEmulator::emuCountPacket() {
    // A packetsToSend of 0 sets no limit, which leaves only the ceiling. The call that finds the
    // limit reached stops the test and leaves the count as it is.
    if ((packetsToSend > 0 && packetsTxed_ >= packetsToSend) || packetsTxed_ >= kCountCeiling) {
        link_.stopTest();
        return;
    }
    packetsTxed_ += 1;
    link_.showPacketsTxed(packetsTxed_);
}

void ModemEmulator::emuOkReply(double address, bool remoteFlag, int subAddress) {
    const float matched = emuAddressedTo(address);
    if (matched == -1) return;
    // The remote opcode needs both the flag and a matched ID other than the master's. With master
    // 5, a flagged command to 12 is answered with 'a', and one to 5 with 's'.
    const int opcode = remoteFlag && matched != masterId ? kRemoteOkOpcode : kReplyOpcode;
    emuSendReply(EmuNumber(matched, "000") + ":Ok", opcode, subAddress);
}

void ModemEmulator::emuResetReply(int /*subAddress*/) {
    // The restart message carries no sub-address on a port that passes one on.
    emuSendReply("", kRestartReplyOpcode, -1);
    // Goes out as a bare character after the restart frame, so it is not counted as a packet.
    sendCharacter(kEnq);
}

// Puts the generator back to its first values and writes the master ID into both places emuUnit
// keeps it, so settings built from emuUnit agree with the address used in replies. The lock state,
// memory byte and sample counters are not rewound.
void ModemEmulator::emuResetGenerator() {
    for (EmuRange& r : ranges) r.current = r.start;
    goodCounter_ = 0;
    totalCounter_ = 0;
    packetsTxed_ = 0;
    link_.showPacketsTxed(0);
    emuUnit.VersionInfo.shortId = masterId;
    emuUnit.Device0Parms.originAddress = masterId;
}

void ModemEmulator::emuAdvanceValues() {
    for (EmuRange& r : ranges) r.step();
    // Both counters run 0 to 15 and then return to 0, because the binary online packet has four
    // bits for each.
    goodCounter_ = static_cast<int16_t>((goodCounter_ + 1) % 16);
    totalCounter_ = static_cast<int16_t>((totalCounter_ + 1) % 16);
}

// ---- replies ------------------------------------------------------------------------------------

std::string ModemEmulator::bannerReply(const std::string& a) const {
    const VersionInfo& v = emuUnit.VersionInfo;
    std::string t = a + ":VANTORELL v" + EmuNumber(v.firmwareMajorVersion, "0") + "." +
                    EmuNumber(v.firmwareMinorVersion, "00");
    // The revision is optional: without it the version text stops after the two-digit minor
    // number.
    if (v.firmwareRevisionFound) t += "." + EmuNumber(v.firmwareRevision, "00");
    t += v.firmwareVersionString + " " + v.modemType + " " + IdToAlpha(v.serialNumber) + " \"" + v.comment +
         "\"";
    return t;
}

std::string ModemEmulator::listReply(const std::string& a) const {
    const ListInfo& l = emuUnit.ListInfo;
    std::string t = a + ": V" + EmuNumber(l.majorVersion, "0") + "." + EmuNumber(l.minorVersion, "00") +
                    " P=" + hex4(l.packetsSent) + " A=" + hex4(l.packetsAccepted) +
                    " R=" + hex4(l.retriesSent) + " N=" + hex4(l.noAcknowledges) + " US=00" +
                    " RT=" + DWordToHex(l.runningTime) + " MT=" + hex2(l.maxTries) +
                    " SM=" + hex2(l.stationMode) + " T1=" + hex2(l.txTurnOn) + " X" + hex2(l.txMultiplier) +
                    " T2=" + hex2(l.txTurnOff) + " PM=" + hex2(l.parmsVer) + " RM=" + hex2(l.radioVer) +
                    " DM=" + hex2(l.diagsVer) + " BF=" + hex4(l.buffersFree);
    // The delta and the sub-band mask appear only when their found flags are set, so the reply's
    // length varies with the unit's settings.
    if (l.buffersFreeDeltaFound) t += "+" + hex4(l.buffersFreeDelta);
    t += "/" + hex4(l.buffersTotal);
    if (l.subBandMaskFound) t += " SB=" + hex4(l.subBandMask);
    t += '\r';
    return t;
}

std::string ModemEmulator::cwidReply(const std::string& a) const {
    const CwidInfo& c = emuUnit.CwidInfo;
    return a + ":CWID is  " + EmuNumber(c.interval, "000") + ",\"" + c.string + "\",K";
}

std::string ModemEmulator::deviceReply(const std::string& a, int device) const {
    ParmList list;
    // The builders return the index of the last entry, not a count, hence the "<=" in the loop.
    // The second test there keeps the index inside the list.
    const int16_t last = device == 0 ? BuildDev0List(list, emuUnit) : BuildDev1List(list, emuUnit);
    std::string t = a + (device == 0 ? ":Device  0" : ":Device  1") + "\r";
    for (int i = 0; i <= last && i < static_cast<int>(list.size()); ++i) {
        t += EmuNumber(list[static_cast<size_t>(i)].parmNumber, "000") + ":" +
             EmuNumber(list[static_cast<size_t>(i)].parmValue, "000");
        // Four entries make a row: a CR follows entries 3, 7 and so on, a comma the others, and
        // nothing follows the last. Six entries give a row of four and a row of two.
        if (i < last) t += i % 4 == 3 ? "\r" : ", ";
    }
    return t;
}

// Builds the keyed text answer to "DIAG" from the current range values without moving them; the
// caller advances them afterwards. The RSSI ranges hold positive levels here, so 85 is reported as
// minus 85.
std::string ModemEmulator::diagReply(const std::string& a) const {
    const float t = TempFromByte(value(kTempRange));
    std::string text = a + ":Unit ID=" + a + "," +
                       "FPWR=" + EmuNumber(PowerWattsFromRaw(value(kFwdPowerRange)), "00.0") + "," +
                       "RPWR=" + EmuNumber(PowerWattsFromRaw(value(kRevPowerRange)), "00.0") + "," +
                       "RSSI=" + EmuNumber(-value(kRssiRange), "000") + "," +
                       "Remote RSSI=" + EmuNumber(-value(kRemoteRssiRange), "000") + ",";
    // The plus sign is written by hand for temperatures above 0 only, so 0 goes out unsigned.
    text += t > 0 ? "TEMP=+" + EmuNumber(t, "000") : "TEMP=" + EmuNumber(t, "000");
    text += std::string(",") + "SWB+=" + EmuNumber(BatteryVoltsFromRaw(value(kSupplyRange)), "00.0") + "," +
            "PEAK=" + EmuNumber(AnalogVoltsFromRaw(value(kPeakRange)), "00.0") + "," +
            "EXT1=" + EmuNumber(AnalogVoltsFromRaw(value(kExt1Range)), "00.0") + "," +
            "EXT2=" + EmuNumber(AnalogVoltsFromRaw(value(kExt2Range)), "00.0") + "," +
            "Good=" + EmuNumber(goodCounter_, "000") + "," + "Total=" + EmuNumber(totalCounter_, "000");
    return text;
}

void ModemEmulator::setOutputBoxesFromConfig() {
    const int io = emuUnit.Device0Parms.externalIo;
    // Box 1 needs bit 16 set, bit 64 clear and a grounded Ext1 value; box 2 uses bits 32 and 128
    // with Ext2. An externalIo of 16 lets box 1 follow its input, while 80 (16 + 64) keeps it off.
    link_.setOutputBox(1, (io & 16) && !(io & 64) && IsAnalogInputGrounded(value(kExt1Range)));
    link_.setOutputBox(2, (io & 32) && !(io & 128) && IsAnalogInputGrounded(value(kExt2Range)));
}

// A deck read is answered in two messages. This one sends the header block, and TxComplete sends
// the synthesizer block once the port is done.
void ModemEmulator::sendDeckFirst(float matched, int subAddress) {
    TuneParms tune;
    ParmsToTune(tune, emuUnit, 0);
    std::array<int16_t, kEmuBlockBytes> block{};
    const int16_t n = BuildDeckHeader(block, tune);
    emuSendReply(EmuNumber(matched, "000") + ":Radio Deck  0\r000:" + IntArrayToHexText(block, n),
                 kReplyOpcode, subAddress);
    // Set after the header is handed to the port, with the matched ID kept for the check made
    // before the second part.
    pendingDeckReplies_ = 1;
    pendingDeckAddress_ = matched;
}

void ModemEmulator::sendDeckSecond() {
    const double address = pendingDeckAddress_;
    pendingDeckAddress_ = 0;
    // The master ID or the remote range may have changed since the header went out, so the address
    // is matched again. If it no longer matches, the second part is dropped.
    if (emuAddressedTo(address) == -1) return;
    TuneParms tune;
    ParmsToTune(tune, emuUnit, 0);
    std::array<int16_t, kEmuBlockBytes> block{};
    const int16_t n = BuildDeckSynth(block, tune, true, true, engineeringFlag);
    emuSendReply("001:" + IntArrayToHexText(block, n), kReplyOpcode, 0);
}

// ---- the interpreter ----------------------------------------------------------------------------

void ModemEmulator::RxDmpData(const DmpMessage& message) {
    // While stopped or paused, a message is ignored altogether, without even an ACK.
    if (emuState == EmuTest::Stopped || link_.paused()) return;
    std::string data = message.data;
    // Drops the first CR and whatever follows it, since exactCommand compares the whole text:
    // "LIST\r" must become "LIST". Data that starts with a CR counts as empty below.
    if (const size_t cr = data.find('\r'); cr != std::string::npos) data.resize(cr);
    if (message.opCode == kAck) return;
    const double address = message.unitAddress;
    // What the reply frames carry on the secondary port: every reply but the restart message says 0.
    constexpr int kReplySub = 0;
    if (data.empty()) {
        if (message.opCode != kReplyOpcode) return;
        const float matched = emuAddressedTo(address);
        if (matched != -1) emuSendReply(bannerReply(EmuNumber(matched, "000")), kReplyOpcode, kReplySub);
        return;
    }
    // Whole matches must come first: "GETHEARDSYNC W" also contains "GETHEARDSYNC ", which
    // pieceCommand would answer with samples instead of the sync word. A command neither function
    // knows gets no answer.
    if (exactCommand(data, address, kReplySub)) return;
    pieceCommand(data, address, kReplySub);
}

// True means the command is known, not that it was answered: one addressed to another unit also
// returns true, which keeps pieceCommand from trying it.
bool ModemEmulator::exactCommand(const std::string& data, double address, int sub) {
    const float matched = emuAddressedTo(address);
    const bool addressed = matched != -1;
    const std::string a = addressed ? EmuNumber(matched, "000") : std::string();
    auto reply = [&](const std::string& text) {
        if (addressed) emuSendReply(text, kReplyOpcode, sub);
    };
    auto ok = [&] { emuOkReply(address, false, sub); };
    auto oneOf = [&data](std::initializer_list<std::string_view> commands) {
        return std::find(commands.begin(), commands.end(), data) != commands.end();
    };

    if (data == "GETRev") {
        reply(a + ":" + EmuNumber(emuUnit.VersionInfo.boardRev, "0"));
    } else if (data == "LIST") {
        reply(listReply(a));
    } else if (data == "CWID") {
        reply(cwidReply(a));
    } else if (data == "DECK00NOVPARD") {
        if (addressed) sendDeckFirst(matched, sub);
    } else if (data == "DEV00NOVPARD") {
        reply(deviceReply(a, 0));
    } else if (data == "DEV01NOVPARD") {
        reply(deviceReply(a, 1));
    } else if (oneOf({"DEV00SAVE",   "DEV00NOVSAVE", "DEV01NOVSAVE", "DECK00NOVSAVE", "DECK00NOVTABLESAVE",
                      "NOVSAVE",     "ADJUSTFLAT",   "MODSET",       "GAINRXSET",     "CSSET",
                      "ADJUSTFRONT", "ADJTXFREQ",    "VCORXSET",     "VCOTXSET",      "FRACRXSET",
                      "FRACTXSET",   "TXOFF",        "ONTP",         "INITHEARDSYNC", "FACTORYDEFAULTS"})) {
        // These commands are only confirmed; nothing in emuUnit changes.
        ok();
    } else if (data == "GETRawRSSI") {
        if (!addressed) return true;
        reply(a + ":Raw_RSSI: " + hex2(value(kRssiRange)));
        // Stepping after the reply makes this request report the current value and the next
        // request the following one. The other single-value requests work the same way.
        stepRange(kRssiRange);
    } else if (data == "GETRawTEMP") {
        if (!addressed) return true;
        reply(a + ":Raw_Temperature: " + hex2(value(kTempRange)));
        stepRange(kTempRange);
    } else if (data == "GETRawFWPOWER") {
        if (!addressed) return true;
        reply(a + ":Raw_Forward Power: " + hex2(value(kFwdPowerRange)));
        stepRange(kFwdPowerRange);
    } else if (data == "DIAG") {
        // Outside the offline test the command is taken without an answer, and the values stay
        // where they are.
        if (!addressed || emuState != EmuTest::Offline) return true;
        reply(diagReply(a));
        // A reply holding one space is still owed; TxComplete sends it after the diagnostics text.
        pendingBlankReplies_ = 1;
        // Must run before the values advance, so that the boxes show the same Ext1 and Ext2 values
        // the reply gave.
        setOutputBoxesFromConfig();
        emuAdvanceValues();
    } else if (data == "GETRSSI") {
        if (!addressed) return true;
        reply(a + ":RSSI: " + EmuNumber(-value(kRssiRange), "000") + " Dbm");
        stepRange(kRssiRange);
    } else if (data == "GETFWPOWER") {
        if (!addressed) return true;
        reply(a + ":Forward Power: " + EmuNumber(value(kFwdPowerRange) / 10.0, "0.0 Watts"));
        stepRange(kFwdPowerRange);
    } else if (data == "GETRVPOWER") {
        if (!addressed) return true;
        reply(a + ":Reverse Power: " + EmuNumber(value(kRevPowerRange) / 10.0, "0.0 Watts"));
        stepRange(kRevPowerRange);
    } else if (data == "LOCKSTATE") {
        if (!addressed) return true;
        // Successive requests alternate between 000 and 255, so a caller sees both lock states.
        reply(a + ":Lock state: " + (lockToggle ? "000" : "255"));
        lockToggle = !lockToggle;
    } else if (data == "GETPEAK") {
        if (!addressed) return true;
        reply(a + ":Peak: " + EmuNumber(AnalogVoltsFromRaw(value(kPeakRange)), "00.0 Volts"));
        stepRange(kPeakRange);
    } else if (data == "EXT1S" || data == "EXT1C" || data == "EXT2S" || data == "EXT2C") {
        ok();
        // The fourth character is the box number and the fifth the state: "EXT2C" clears box 2,
        // "EXT1S" sets box 1.
        link_.setOutputBox(data[3] == '1' ? 1 : 2, data[4] == 'S');
    } else if (data == "SPECTRUM") {
        // The one command here that passes the remote flag, so a remote unit confirms it with the
        // 'a' opcode.
        emuOkReply(address, true, sub);
    } else if (data == "GETHEARDSYNC W") {
        if (!addressed) return true;
        reply(a + ":" + hex4(heardSyncWord));
        // The word changes between requests only in debug mode, going from 65535 back to 0.
        if (debugFlag) heardSyncWord = (heardSyncWord + 1) % 65536;
    } else if (oneOf({"STATIONRESET", "XSTATIONRESET 00", "XSTATIONRESET 80"})) {
        if (addressed) emuResetReply(sub);
    } else {
        return false;
    }
    return true;
}

// Looks for a piece anywhere in the text, and the first branch that fits wins, so the order of
// branches matters: "COMMENT:CWID x" is confirmed as a comment and does not reach the CWID branch.
// The result means the same as in exactCommand.
bool ModemEmulator::pieceCommand(const std::string& data, double address, int sub) {
    auto any = [&data](std::initializer_list<std::string_view> pieces) {
        return std::any_of(pieces.begin(), pieces.end(),
                           [&data](std::string_view p) { return contains(data, p); });
    };
    const float matched = emuAddressedTo(address);
    const bool addressed = matched != -1;
    const std::string a = addressed ? EmuNumber(matched, "000") : std::string();

    if (any({"COMMENT:", "DEV00NOVSET ", "DEV01NOVSET ", "DECK00NOVSET 00:", "DECK00NOVSET ",
             "DECK00NOVTABLESET ", "DEV00SET "}) ||
        any({"TXON ", "TJDECK00SET 00:", "TJDECK00SET 01:", "DECK00SET 00:", "DECK00SET 01:"}) ||
        any({"ChannelRX ", "ChannelTX "}) || any({"INITTALVORA "})) {
        emuOkReply(address, false, sub);
    } else if (any({"CWID "})) {
        if (!addressed) return true;
        // Runs before the reply is built, so the answer reads back what emuUnit holds after the
        // command, as later "CWID" requests do.
        ParseCwidReply(emuUnit.CwidInfo, data);
        emuSendReply(cwidReply(a), kReplyOpcode, sub);
    } else if (any({"DECK00NOVTABLEGET "})) {
        if (!addressed) return true;
        // The address is four hex digits: all of them are kept (the reply names 0000 to FFFF).
        const int32_t tableAddress =
            HexToWord(std::string_view(data).substr(data.size() - std::min<size_t>(4, data.size())));
        // The table always reads as 32 zero bytes, two digits each, whatever address was asked
        // for.
        emuSendReply(a + ":Radio Deck 0 Table\r" + hex4(tableAddress) + ":" + std::string(64, '0'),
                     kReplyOpcode, sub);
    } else if (any({"LISTX "})) {
        if (!addressed) return true;
        // The order on the wire is ACK, one online diagnostics packet, a second ACK from
        // emuSendReply, then the list. Only the list is counted as a packet.
        sendCharacter(kAck);
        emuOnlineDmpPacket(address);
        emuSendReply(listReply(a), kReplyOpcode, sub);
    } else if (any({"GETHEARDSYNC "})) {
        if (!addressed) return true;
        std::string t = a + ":";
        for (int i = 0; i < 16; ++i) {
            // A sine wave in steps of 10 degrees between 250 and 1750, so it stays positive and
            // fits four hex digits: sample 0 gives 1000 (03E8), sample 9 gives 1750 (06D6).
            const double v = 750 * std::sin(heardSyncSample * 10 * kModemPi / 180) + 1000;
            t += hex4(static_cast<int32_t>(std::nearbyint(v))) + " ";
            // The counter is kept between replies, so the next one continues the wave where this
            // one ended.
            heardSyncSample = std::fmod(heardSyncSample + 1, kSampleWrap);
        }
        emuSendReply(t, kReplyOpcode, sub);
    } else if (any({"GETSPECTRUM "})) {
        if (!addressed) return true;
        std::string t = a + ":";
        for (int i = 0; i < 32; ++i) {
            // Runs from 55 to 125 in steps of 5 degrees, which fits two hex digits: sample 0 gives
            // 90 (5A), sample 18 gives 55 (37).
            const double v = 90 - 35 * std::sin(spectrumSample * 5 * kModemPi / 180);
            t += hex2(static_cast<int>(std::nearbyint(v))) + " ";
            spectrumSample = std::fmod(spectrumSample + 1, kSampleWrap);
        }
        emuSendReply(t, kReplyOpcode, sub);
    } else if (any({"MEM "})) {
        if (!addressed) return true;
        // The address is the last four characters, or the whole text if it is shorter: "MEM 1A2B"
        // reads 1A2B.
        const int32_t memAddress =
            HexToWord(std::string_view(data).substr(data.size() - std::min<size_t>(4, data.size())));
        std::string t = a + ":" + hex4(memAddress);
        for (int i = 0; i < 16; ++i) t += " " + hex2(memByte);
        emuSendReply(t, kReplyOpcode, sub);
        // All 16 bytes of a reply are equal, and the value rises by one per reply, from 255 back
        // to 0, so repeated reads can be told apart.
        memByte = static_cast<int16_t>((memByte + 1) % 256);
    } else {
        return false;
    }
    return true;
}

// ---- follow-ups and the online test --------------------------------------------------------------

void ModemEmulator::TxComplete() {
    // With no delay set, the end of one packet starts the next. The tick may stop the test, which
    // is why emuState is read again for each step below.
    if (emuState == EmuTest::Online && packetDelayMs == 0) emuOnlineTick(0);
    if (emuState == EmuTest::Offline && pendingBlankReplies_ != 0) {
        // Counted down before sending, so that the completion of this blank reply does not send
        // another.
        --pendingBlankReplies_;
        emuSendReply(" ", kReplyOpcode, 0);
    }
    if (emuState != EmuTest::Stopped && pendingDeckReplies_ != 0) {
        --pendingDeckReplies_;
        sendDeckSecond();
    }
}

void ModemEmulator::emuOnlineTick(double address) {
    if (emuState == EmuTest::Stopped) return;
    // The offline state does not wait for timeRuns, but a pause holds back both states. When held
    // back, the active timer is started and neither the values nor the count move.
    if ((link_.timeRuns() || emuState == EmuTest::Offline) && !link_.paused()) {
        if (onlineDmp)
            emuOnlineDmpPacket(address);
        else
            emuOnlineTextPacket();
        // Advancing after the send means the first packet carries the start values. Counting comes
        // last, since it can stop the test.
        emuAdvanceValues();
        emuCountPacket();
    } else {
        link_.startActiveTimer();
    }
}

std::string ModemEmulator::onlineTextLine() const {
    const float t = TempFromByte(value(kTempRange));
    std::string line = EmuNumber(value(kRemoteIdRange), "0000") + ",";
    // Here 0 takes the plus sign too, unlike in the "DIAG" reply.
    line += t >= 0 ? EmuNumber(t, "+000") : EmuNumber(t, "000");
    line += "," + EmuNumber(BatteryVoltsFromRaw(value(kSupplyRange)), "00.0") + "," +
            EmuNumber(value(kRemoteRssiRange) - 130, "000") + "," +
            EmuNumber(value(kRssiRange) - 130, "000") + "," +
            EmuNumber(PowerWattsFromRaw(value(kFwdPowerRange)), "00.0") + "," +
            EmuNumber((value(kRevPowerRange) & 1) ? 64 : 0, "0") + "," + EmuNumber(goodCounter_, "000") +
            "," + EmuNumber(totalCounter_, "000") + "\r";
    return line;
}

// Packs one measurement into eight bytes. These may include zero bytes, so the result must be
// handled by its length and not as a C string.
std::string ModemEmulator::onlineDmpBytes() const {
    // A level above 130 has no raw byte: it reads as the weakest level the packet can carry.
    auto raw = [](int16_t level) { return static_cast<char>(std::clamp<int>(RssiToRaw(level), 0, 255)); };
    const int id = value(kRemoteIdRange);
    std::string bytes;
    // The ID goes high byte first: 300 becomes 1 and 44.
    bytes += static_cast<char>((id / 256) & 255);
    bytes += static_cast<char>(id & 255);
    bytes += static_cast<char>(value(kTempRange) & 255);
    bytes += static_cast<char>(value(kSupplyRange) & 255);
    bytes += raw(value(kRemoteRssiRange));
    bytes += raw(value(kRssiRange));
    // Forward power has the low six bits, and bit 64 tells whether the reverse value is odd:
    // forward 45 with reverse 3 gives 109. A forward value above 63 loses its higher bits.
    bytes += static_cast<char>((value(kFwdPowerRange) & 63) + ((value(kRevPowerRange) & 1) ? 64 : 0));
    // The good count takes the upper four bits and the total the lower four: 3 and 3 give 51.
    bytes += static_cast<char>((goodCounter_ & 15) * 16 + (totalCounter_ & 15));
    return bytes;
}

void ModemEmulator::emuOnlineTextPacket() {
    link_.stopActiveTimer();
    // Text packets go out unframed and without a preceding ACK, in the mode that buffers and skips
    // the handshake.
    sendString(onlineTextLine(), PortTxMode::BufferedNoHandshake);
}

// The frame carries the address exactly as passed in, which is 0 when TxComplete starts the
// packet; the unit's own ID is in the first two data bytes.
void ModemEmulator::emuOnlineDmpPacket(double address) {
    link_.stopActiveTimer();
    classComm* port = link_.emulatorPort();
    if (!port) return;
    sendString(MessDmp(onlineDmpBytes(), address, kOnlineDiagOpcode, 0, port->GetWorkingTcpUseNvxPort()),
               PortTxMode::Dmp);
}

}  // namespace tgx
