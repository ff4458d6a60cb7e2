// The serial-number initialisation: a 13-byte record of serial number and short ID with a CRC-32
// that starts from the record start value the modem shares, sent as "INITTALVORA " and its hex, then
// the reset and the waits for the restart and the ready answer.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "programming/identity_logic.h"

namespace tgx {

inline constexpr int kSerialInitRecordBytes = 13;
using SerialInitRecord = std::array<int16_t, kSerialInitRecordBytes>;

// Serial number least significant byte first, the short ID's low byte and (extended short IDs
// only) its bits 8 and 9, three zero bytes, and the CRC-32 of those nine bytes from RecordCrcStart(),
// least significant byte first.
SerialInitRecord BuildSerialInitRecord(uint32_t serialNumber, int32_t shortId, bool extendedShortId);
// "INITTALVORA " and the record as 26 upper-case hex digits.
std::string SerialInitCommand(const SerialInitRecord& record);

class ProgSnLogic : public IdentityLogic {
  public:
    using IdentityLogic::IdentityLogic;

    RadioParms snParms;
    // The last command built; empty until one is.
    std::string initCommand;

    // Builds initCommand from the field values; false (the short ID refused with its message, the
    // last command kept) when the short ID does not pass. A request under way goes on: its time-out
    // keeps running and a resend repeats what was sent.
    bool BuildInitCommand(double serialNumber, double shortIdValue);
    // Init: builds and sends, replacing any request under way; false when the short ID was refused.
    bool Init(double serialNumber, double shortIdValue);
    // Sends the command last built, replacing any request under way: once the banner is in, built
    // again for the modem on the line; nothing when that is not the modem the window shows.
    void SendInit();

  protected:
    RadioParms& record() override { return snParms; }
    bool showsModemOnLine() override;
    void answered(IdState state) override;
    std::string stepText(IdState state) const override;

  private:
    // The serial number and short ID the last command was built from.
    uint32_t initSerial_ = 0;
    int16_t initShortId_ = 0;
    // The serial number this window last sent a modem.
    std::optional<double> sentSerial_;
};

}  // namespace tgx
