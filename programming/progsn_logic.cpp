#include "programming/progsn_logic.h"

#include <cmath>

#include "core/features.h"
#include "core/replies.h"
#include "core/shortid.h"
#include "util/bytes.h"
#include "util/crc32.h"

namespace tgx {

SerialInitRecord BuildSerialInitRecord(uint32_t serialNumber, int32_t shortId, bool extendedShortId) {
    SerialInitRecord r{};
    for (int i = 0; i < 4; ++i)
        r[static_cast<size_t>(i)] = static_cast<int16_t>((serialNumber >> (8 * i)) & 255u);
    r[4] = static_cast<int16_t>(shortId & 255);
    r[5] = extendedShortId ? static_cast<int16_t>((shortId & 1023) / 256) : int16_t{0};
    // UpdateCrc32 hands its register back byte-reversed: written most significant byte first, it
    // lands least significant byte first.
    const uint32_t crc = UpdateCrc32(r, 9, RecordCrcStart(), 0);
    for (int i = 0; i < 4; ++i)
        r[static_cast<size_t>(9 + i)] = static_cast<int16_t>((crc >> (24 - 8 * i)) & 255u);
    return r;
}

std::string SerialInitCommand(const SerialInitRecord& record) {
    return "INITTALVORA " + IntArrayToHexText(record, kSerialInitRecordBytes);
}

bool ProgSnLogic::BuildInitCommand(double serialNumber, double shortIdValue) {
    const double rounded = std::nearbyint(shortIdValue);
    const int16_t id = rounded < -32768 ? -32768 : rounded > 32767 ? 32767 : static_cast<int16_t>(rounded);
    if (!ValidateShortId(id, ShortIdLimit(snParms.VersionInfo), true)) return false;
    initSerial_ = ToUint32(serialNumber);
    initShortId_ = id;
    initCommand = SerialInitCommand(
        BuildSerialInitRecord(initSerial_, initShortId_, SupportsExtendedShortId(snParms.VersionInfo)));
    return true;
}

bool ProgSnLogic::Init(double serialNumber, double shortIdValue) {
    if (!BuildInitCommand(serialNumber, shortIdValue)) return false;
    SendInit();
    return true;
}

void ProgSnLogic::SendInit() {
    if (initCommand.empty() || !lineReady()) return;
    // The modem on the line may not be the one the command was built for (another one put on the
    // line since the fetch, or none fetched yet): its banner comes first, and the record is built
    // again for the short IDs that modem takes.
    writeAfterBanner(IdState::InitSent, [this]() -> std::optional<Request> {
        const VersionInfo& modem = modemOnLine();
        if (!ValidateShortId(initShortId_, ShortIdLimit(modem), true)) return std::nullopt;
        initCommand = SerialInitCommand(
            BuildSerialInitRecord(initSerial_, initShortId_, SupportsExtendedShortId(modem)));
        sentSerial_ = initSerial_;
        // The modem keeps the record as it takes it: it owes no save, but an initialisation cut
        // short is told as the failed write it is.
        return writeRequest(textRequest(initCommand, "Init Command"), 0);
    });
}

// A modem that already gives the serial number this window sent (its initialisation went in, and
// the answer or the reset was cut short) is the modem the window was programming.
bool ProgSnLogic::showsModemOnLine() {
    const std::optional<double> serial = BannerSerialNumber(modemOnLine());
    return IdentityLogic::showsModemOnLine() || (serial && serial == sentSerial_);
}

void ProgSnLogic::answered(IdState state) {
    if (state != IdState::InitSent) return;
    writesSaved();
    SendStationReset();
}

std::string ProgSnLogic::stepText(IdState state) const {
    switch (state) {
        case IdState::InitSent:
            return "Programming Serial Number.  Please Wait....";
        case IdState::Resetting:
            return "Resetting Modem.  Please Wait....";
        case IdState::AwaitingRestart:
            return "Waiting for Restart.  Please Wait....";
        case IdState::AwaitingReady:
            return "Restart Received.  Please Wait....";
        default:
            return {};
    }
}

}  // namespace tgx
