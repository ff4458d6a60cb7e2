// Feeds arbitrary bytes to the diagnostics reply parsers and the online packet and line
// decoders: none may crash or read outside its input, and a decoded report holds only values its
// format can carry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "diagnostics/diagreplies.h"
#include "diagnostics/onlinediag.h"

namespace {

void parseReplies(const std::string& text) {
    tgx::ParseRssiReply(text);
    tgx::ParseRawRssiReply(text);
    tgx::ParseRawPowerReply(text);
    tgx::ParseRawTempReply(text);
    tgx::ParsePowerReply(text);
    tgx::ParsePeakReply(text);
    int32_t address = -1;
    tgx::ParseMemReadReply(address, text);
    if (address < -1 || address > 65535) std::abort();
    tgx::DiagValues values;
    if (tgx::ParseDiagUnitReply(values, text) && (values.unitId < 0 || values.unitId > 1023)) std::abort();
}

void decodeReports(const std::string& text) {
    tgx::OnlineDiagRecord r;
    const bool packet = tgx::DecodeDiagPacket(r, text, tgx::kDefaultAlarmLimits, 1.0);
    // Eight bytes, alone or followed by a carriage return and whatever comes after it.
    const bool shaped = text.size() == 8 || (text.size() > 8 && text[8] == '\r');
    if (packet != shaped) std::abort();
    if (packet && (r.unitId > 1023 || r.goodCount > 15 || r.totalCount > 15 || r.fwdPower > 63)) std::abort();
    if (tgx::DecodeDiagLine(r, text, tgx::kDefaultAlarmLimits, 1.0) && (r.unitId < 0 || r.unitId > 1023))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    parseReplies(text);
    decodeReports(text);
    // Packets come as eight or nine bytes: try the input's start at those lengths too.
    for (size_t n : {size_t{8}, size_t{9}})
        if (size >= n) decodeReports(text.substr(0, n));
    return 0;
}
