/*
 * Converts the three calibration tables between a RadioParms and the byte record of the modem.
 * Both directions use the same offsets and the same CRC call, so a layout change has to be made in
 * both functions. Decoding fills the tables before it checks the CRC and wipes them again on a
 * mismatch, so the caller gets either tables that passed the check or cleared ones.
 */
#include "core/caltable.h"

#include "util/crc32.h"

namespace tgx {

namespace {

// Byte 0 is the table count and the three IDs start at 1, 3 and 5, so the tables begin at 7. Each
// holds 256 bytes: 7 + 256 = 263, 263 + 256 = 519, and 519 + 256 = 775 is where the CRC starts.
constexpr int kRssiTableAt = 7;
constexpr int kTempTableAt = 263;
constexpr int kPowerTableAt = 519;

}  // namespace

void ApplyTableList(RadioParms& parms, ConstByteSpan bytes) {
    TableParms& t = parms.TableParms;
    if (bytes.size() < static_cast<size_t>(kTableRecordBytes)) {
        // Too short to hold a record: nothing the CRC could vouch for.
        t.NumTablesPresent = 0;
        t.RssiTableID = t.RssiTempTableID = t.PwrTableID = 0;
        t.RssiTable.fill(0);
        t.RssiTempTable = Grid16{};
        t.PwrTable.fill(0);
        t.tablesValid = false;
        return;
    }
    t.NumTablesPresent = bytes[0];
    t.RssiTableID = BytesToInt(bytes, 1) & 0xFFFF;
    t.RssiTempTableID = BytesToInt(bytes, 3) & 0xFFFF;
    t.PwrTableID = BytesToInt(bytes, 5) & 0xFFFF;
    for (int n = 0; n < 256; ++n) t.RssiTable[n] = bytes[kRssiTableAt + n];
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) t.RssiTempTable[r][c] = bytes[kTempTableAt + 16 * r + c];
    for (int n = 0; n < 256; ++n) t.PwrTable[n] = bytes[kPowerTableAt + n];

    const uint32_t crc = UpdateCrc32(bytes, kTableRecordCrcAt, RecordCrcStart(), 0);
    // This value stays in the record even when the check fails, whereas a list that is too short
    // leaves the earlier one alone.
    t.tablesCrc = BytesToDouble(bytes, kTableRecordCrcAt);
    // A double holds any 32-bit value exactly, so == needs no tolerance here.
    if (static_cast<double>(crc) == t.tablesCrc) {
        t.tablesValid = true;
        return;
    }
    t.NumTablesPresent = 0;
    t.RssiTableID = t.RssiTempTableID = t.PwrTableID = 0;
    t.RssiTable.fill(0);
    t.RssiTempTable = Grid16{};
    t.PwrTable.fill(0);
    t.tablesValid = false;
}

int16_t EncodeTableRecord(ByteSpan bytes, const RadioParms& parms) {
    if (bytes.size() < static_cast<size_t>(kTableRecordBytes)) return 0;
    const TableParms& t = parms.TableParms;
    bytes[0] = t.NumTablesPresent;
    IntToBytes(bytes, t.RssiTableID, 1);
    IntToBytes(bytes, t.RssiTempTableID, 3);
    IntToBytes(bytes, t.PwrTableID, 5);
    for (int n = 0; n < 256; ++n) bytes[kRssiTableAt + n] = t.RssiTable[n];
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) bytes[kTempTableAt + 16 * r + c] = t.RssiTempTable[r][c];
    for (int n = 0; n < 256; ++n) bytes[kPowerTableAt + n] = t.PwrTable[n];
    const uint32_t crc = UpdateCrc32(bytes, kTableRecordCrcAt, RecordCrcStart(), 0);
    DoubleToBytes(bytes, crc, kTableRecordCrcAt);
    return kTableRecordBytes;
}

}  // namespace tgx
