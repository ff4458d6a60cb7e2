// Parsers of the modem's short text replies (version banner, board revision, LIST, CWID and the
// calibration-table blocks). Each takes the pending reply text of a read step and returns what is
// still to be parsed: the empty text once the reply was recognised and the record filled, else the
// text to keep waiting on. They show nothing and report no failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/radioparms.h"
#include "util/bytes.h"

namespace tgx {

// The lines of one reply: from the unit number before the first `keyword` (or the start of the
// text) up to, not including, CR number extraLines + 1 when at least extraLines + 2 CRs follow,
// else to the end; followed by `terminator`. Empty (without terminator) when there is no keyword.
std::string ExtractReplySection(std::string_view reply, std::string_view keyword, std::string_view terminator,
                                int16_t extraLines);

std::string ParseVersionReply(VersionInfo& version, std::string_view reply);
// The serial number a modem holds until it is given its own ("P").
inline constexpr double kFactorySerialNumber = 0;
// The serial number that tells the modem apart, as its banner gave it and ParseVersionReply read it
// into the record; none for a banner without one (all of those read as 0), for the factory's
// placeholder, or for a record no banner filled.
std::optional<double> BannerSerialNumber(const VersionInfo& version);
// The modem a record names by its serial number, whether a banner gave it or a data file kept it;
// none for the factory's placeholder (or a record that holds no number).
std::optional<double> RecordSerialNumber(const VersionInfo& version);
// Whether a record is the modem whose banner was just read: a record naming the serial number that
// banner gives of the modem's own (its read, or its own data file); where the banner gives none, or
// the factory's, a record naming none, of the same model and firmware, as nothing else tells such
// modems apart. A record that shows no modem (ShowsNoModem) is none of them.
bool ShowsModem(const VersionInfo& shown, const VersionInfo& onLine);
// A record no modem filled and no file named: nothing read yet.
bool ShowsNoModem(const VersionInfo& shown);
// Whether writing a record meant for one modem would write another: the record names a modem by its
// serial number and the banner just read is not that modem's. A record that names none (a template,
// a modem fresh from the factory) is written to whichever modem is on the line.
bool NamesAnotherModem(const VersionInfo& record, const VersionInfo& onLine);
// The board revision; a reply for another unit than version.shortId is not taken.
std::string ParseKeyedValueReply(VersionInfo& version, std::string_view reply);
std::string ParseListInfoReply(ListInfo& list, std::string_view reply);
std::string ParseCwidReply(CwidInfo& cwid, std::string_view reply);
// One 32-byte block of the calibration table, stored from element blockNumber x 32 on.
std::string ParseDeckTableReply(ByteSpan tableBytes, std::string_view reply, int16_t blockNumber);

// A decimal number on the wire: "." as the point, blanks and line ends around it allowed, rounded
// half to even; nothing when it is no number or does not fit.
template <typename Int>
std::optional<Int> WireDecimal(std::string_view text);

}  // namespace tgx
