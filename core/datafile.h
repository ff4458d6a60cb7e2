// The user data file ("*.dat"): one RadioParms as an INI file, written key by key in place and
// read back with every absent key leaving its field as it was; older layouts read too.
#pragma once

#include <string>

#include "core/fileload.h"
#include "core/radioparms.h"

namespace tgx {

// Writes the record. Keys of an older layout that would override what was just written on the
// next load are removed, as are the table sections when the record holds no valid tables.
// False when the file could not be written (the file is stored once, whole, at the end).
bool SaveDataFile(const std::string& fileName, const RadioParms& parms);

// Reads the file over the record. Missing when there is no such file; Refused when it cannot be
// read, is far larger than a data file can be, or holds none of a data file's sections. Either
// way the record is untouched.
FileLoadResult LoadDataFile(RadioParms& parms, const std::string& fileName);

// The key a 16-bit field is stored under, to name the field to the user: a field of device 0, or
// one of the port block that devices 1 and 2 share. Empty for a field the file does not hold.
std::string Device0FieldKey(int16_t Device0Parms::*field);
std::string PortFieldKey(int16_t PortParms::*field);

}  // namespace tgx
