// Feeds arbitrary bytes to the diagnostics parsers: the measurement reply parsers, the online
// packet and line decoders and the "*.dia" reader. None may crash or read outside its input; a
// decoded report holds only values its format can carry; and a "*.dia" file read, written and
// read again gives the same ID table.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/shortid.h"
#include "diagnostics/diafile.h"
#include "diagnostics/diagreplies.h"
#include "diagnostics/onlinediag.h"
#include "platform/ini.h"

namespace {

struct ScratchFiles {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("fuzz_diagnostics_" + std::to_string(getpid()));
    ScratchFiles() { std::filesystem::create_directories(dir); }
    ~ScratchFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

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
    const bool shaped = text.size() == 8 || (text.size() == 9 && text[8] == '\r');
    if (packet != shaped) std::abort();
    if (packet && (r.unitId > 1023 || r.goodCount > 15 || r.totalCount > 15 || r.fwdPower > 63)) std::abort();
    if (tgx::DecodeDiagLine(r, text, tgx::kDefaultAlarmLimits, 1.0) && (r.unitId < 0 || r.unitId > 1023))
        std::abort();
}

void sameTables(const tgx::DiagIdList& a, const tgx::DiagIdList& b) {
    for (size_t i = 0; i < a.entries.size(); ++i)
        if (a.entries[i].id != b.entries[i].id || a.entries[i].ipAddress != b.entries[i].ipAddress)
            std::abort();
    if (a.diagIdCount != b.diagIdCount || a.diagDefaultIndex != b.diagDefaultIndex ||
        tgx::FindIpAddressForId(a, 0) != tgx::FindIpAddressForId(b, 0))
        std::abort();
}

void readDia(const ScratchFiles& scratch, const std::string& bytes) {
    const std::string file = (scratch.dir / "in.dia").string();
    const std::string saved = (scratch.dir / "saved.dia").string();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    std::filesystem::remove(saved);
    tgx::ini::ClearProfileCache();

    tgx::DiagIdList table;
    tgx::DiagAlarmLimits limits;
    tgx::readDiaFile(file, table, limits);
    if (table.diagIdCount < 0 || table.diagIdCount > tgx::kDiagIdEntries) std::abort();
    for (int i = 0; i < tgx::kDiagIdEntries; ++i)
        if (tgx::IsFreeEntry(table.entries[static_cast<size_t>(i)]) != (i >= table.diagIdCount)) std::abort();

    if (!tgx::writeDiaFile(saved, table, limits)) std::abort();
    tgx::ini::ClearProfileCache();
    tgx::DiagIdList again;
    tgx::readDiaFile(saved, again, limits);
    sameTables(table, again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFiles scratch;
    const std::string text(reinterpret_cast<const char*>(data), size);
    parseReplies(text);
    decodeReports(text);
    // Packets come as eight or nine bytes: try the input's start at those lengths too.
    for (size_t n : {size_t{8}, size_t{9}})
        if (size >= n) decodeReports(text.substr(0, n));
    readDia(scratch, text);
    return 0;
}
