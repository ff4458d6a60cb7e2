// What one opening of the two parameter windows does: the operation the Parms Read/Write window
// runs, and the set the current-settings window reads. Openers name them here; the window's own
// number of each operation is its enumerator's value, in the order of the window's captions.
#pragma once

#include <cstdint>

namespace tgx {

// The Parms Read/Write window's operation. None is what an unloaded window holds; the window refuses
// it (and any value past the last) as an invalid mode.
enum class ParmsRdWrMode : int32_t {
    None = 0,
    TalvoraReset = 1,             // the reset prompt and the reset, nothing read
    FactoryDefaults = 2,          // the factory-defaults command
    Read = 3,                     // the programmable set into the current record and the document
    ReadAll = 4,                  // the same with the calibration tables
    ReadProduction = 5,           // the set with the tables into the production test record
    Copy = 6,                     // the document's programmable set into the modem
    CopyAll = 7,                  // the document with its tables, each misfit confirmed
    CopyAllUnattended = 8,        // as CopyAll with no message box: the restore after a flash
    CopyProduction = 9,           // the production editor's record, with the tables the modem holds
    ProgramKeepingId = 10,        // the document, keeping the modem's Short ID and comment
    Program = 11,                 // the document with the window's Short ID, comment and unit type
    CopyNvx = 12,                 // the document into an NVX modem under the given Short ID
    ProgramNvx = 13,              // the same as a remote, keeping the modem's comment
    CopyCurrentProduction = 14,   // the current record's production set, deck image always
    WriteCurrentProduction = 15,  // the same with the RSSI, temperature and power tables
    WriteDefaults = 16,           // the document's set and then the current record's production set
    Last = WriteDefaults
};

// What the current-settings window reads. None is what an unloaded window holds, and is refused.
enum class CurrentParmsSet : int32_t {
    None = 0,
    Programmable = 1,  // the programmable set
    WithTables = 2,    // the programmable set and the three calibration tables
};

}  // namespace tgx
