// The calibration table record: the three tables of a RadioParms with their IDs as the 779 bytes
// the modem keeps (read and written in 32-byte blocks), protected by a CRC-32.
#pragma once

#include <cstdint>

#include "core/radioparms.h"
#include "util/bytes.h"

namespace tgx {

inline constexpr int kTableRecordBytes = 779;
inline constexpr int kTableRecordCrcAt = 775;

// Fills the record's TableParms from bytes read from the modem; when the CRC does not match (a
// short list included) the tables, IDs and count are cleared and tablesValid is False.
void ApplyTableList(RadioParms& parms, ConstByteSpan bytes);

// Writes positions 0..778 (nothing beyond) and returns 779; a buffer shorter than that is left
// untouched and 0 is returned.
int16_t EncodeTableRecord(ByteSpan bytes, const RadioParms& parms);

}  // namespace tgx
