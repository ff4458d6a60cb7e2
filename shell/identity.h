// The texts of the main window's status bar and identity frame, as plain functions of the values
// they show.
#pragma once

#include <string>

#include "core/radioparms.h"

namespace tgx {

class classComm;

// The retry counter after one more resend: 1 to 9999, then 0 again.
std::string NextTestNumberText(const std::string& current);

// "Com1", "IP1" or "NVX1"; a port flagged both for TCP/IP and NVX shows IP.
std::string PortDisplayText(bool useIp, bool useNvx, int portNumber);
std::string ComPortsText(const classComm& primary, const classComm& secondary);

std::string FilenamesText(const std::string& dataFileName, const std::string& testFileName, bool production);

struct IdentityTexts {
    std::string version, shortId, serialNumber, boardRev, tableInfo;
};
IdentityTexts RadioIdentityTexts(const VersionInfo& version, const TableParms& tables, bool showTables,
                                 bool production);

}  // namespace tgx
