/*
 * Builds the display texts for a radio's identity, the ports in use, the open files and the next
 * test number. Each function works from its arguments alone and keeps nothing between calls.
 */
#include "shell/identity.h"

#include <QString>
#include <cmath>
#include <cstdio>

#include "link/classcomm.h"
#include "util/numtext.h"
#include "util/radioid.h"

namespace tgx {

// Counts within 0 to 9999 and writes no leading zeros: "41" gives "42", "9999" gives "0", and a
// text that is no number counts as 0 and gives "1".
std::string NextTestNumberText(const std::string& current) {
    double value = 0;
    if (auto v = TextToDouble(current)) value = *v;
    double next = std::nearbyint(value + 1);
    next = std::fmod(next, 10000.0);
    // fmod keeps the sign of its first operand, so a negative result is moved up into the range:
    // "-5" gives -4, then 9996.
    if (next < 0) next += 10000.0;
    return std::to_string(static_cast<int>(next));
}

std::string PortDisplayText(bool useIp, bool useNvx, int portNumber) {
    // IP wins when both flags are set.
    const char* kind = useIp ? "IP" : useNvx ? "NVX" : "Com";
    return kind + std::to_string(portNumber);
}

std::string ComPortsText(const classComm& primary, const classComm& secondary) {
    auto part = [](const classComm& p) {
        return PortDisplayText(p.GetWorkingTcpUseIpPort(), p.GetWorkingTcpUseNvxPort(), p.portNumber);
    };
    return part(primary) + " / " + part(secondary);
}

namespace {
// Two digits is the least width, not a limit: 5 gives "05" and 123 stays "123".
std::string TwoDigits(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", value);
    return buf;
}
}  // namespace

std::string FilenamesText(const std::string& dataFileName, const std::string& testFileName, bool production) {
    // As they are: on a file system that tells letter cases apart, a name shown in lower case names
    // another file.
    std::string text = dataFileName;
    if (production) text += "   |   " + testFileName;
    return text;
}

IdentityTexts RadioIdentityTexts(const VersionInfo& version, const TableParms& tables, bool showTables,
                                 bool production) {
    IdentityTexts t;
    // Major 2, minor 5 and revision 7 read "2.05.07"; without a revision found, "2.05".
    t.version = version.modemType + " : " + std::to_string(version.firmwareMajorVersion) + "." +
                TwoDigits(version.firmwareMinorVersion);
    if (version.firmwareRevisionFound) t.version += "." + TwoDigits(version.firmwareRevision);
    t.version += " " + version.firmwareVersionString;
    t.shortId = std::to_string(version.shortId);
    char serial[32];
    // The serial number is a double; this format writes it as whole digits, without decimals or an
    // exponent.
    std::snprintf(serial, sizeof serial, "%.0f", version.serialNumber);
    t.serialNumber = IdToAlpha(version.serialNumber) + " - " + serial;
    t.boardRev = std::to_string(version.boardRev);
    // Unless both flags are set, the table text stays empty.
    if (showTables && production) {
        if (tables.tablesValid)
            t.tableInfo = "RSSI:" + std::to_string(tables.RssiTableID) +
                          "  Pwr:" + std::to_string(tables.PwrTableID) +
                          "\r\nTemp Comp:" + std::to_string(tables.RssiTempTableID);
        else
            t.tableInfo = "Invalid RSSI, Pwr and\r\nTemp Comp Tables!!";
    }
    return t;
}

}  // namespace tgx
