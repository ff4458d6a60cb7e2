// Feeds arbitrary bytes to the "*.dia" reader as a file: it may not crash, the ID table it fills
// keeps its used entries first, and the table written and read again is the same. An input that
// starts with "[" is the whole file; any other is cut at its line ends into the values of the
// keys the reader looks for, so that the values themselves get fuzzed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/shortid.h"
#include "diagnostics/diafile.h"
#include "fuzz/fuzzfiles.h"
#include "platform/ini.h"

namespace {

void sameTables(const tgx::DiagIdList& a, const tgx::DiagIdList& b) {
    for (size_t i = 0; i < a.entries.size(); ++i)
        if (a.entries[i].id != b.entries[i].id || a.entries[i].ipAddress != b.entries[i].ipAddress)
            tgx::fuzz::FailInput();
    if (a.diagIdCount != b.diagIdCount || a.diagDefaultIndex != b.diagDefaultIndex ||
        tgx::FindIpAddressForId(a, 0) != tgx::FindIpAddressForId(b, 0))
        tgx::fuzz::FailInput();
}

std::string diaFile(const std::string& input) {
    return tgx::fuzz::FileFromInput(
        input, {"[Alarms]\r\nLow RSSI=", "\r\nHigh Battery=", "\r\n[Filters]\r\nFilter IDs 00=",
                "\r\nFilter IDs 01=", "\r\n[IP Addrs]\r\nIP Addr 00=", "\r\nIP Addr 01=",
                "\r\n[Defaults]\r\nIndex="});
}

void readDia(const tgx::fuzz::ScratchFolder& scratch, const std::string& bytes) {
    const std::string file = scratch.path("in.dia");
    const std::string saved = scratch.freshFile("saved.dia");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    tgx::ini::ClearProfileCache();
    // Nothing else touches the files while an input runs: each is looked at once, not once a key.
    const tgx::ini::ReadScope reads;

    tgx::DiagIdList table;
    tgx::DiagAlarmLimits limits;
    tgx::readDiaFile(file, table, limits);
    if (table.diagIdCount < 0 || table.diagIdCount > tgx::kDiagIdEntries) tgx::fuzz::FailInput();
    for (int i = 0; i < tgx::kDiagIdEntries; ++i)
        if (tgx::IsFreeEntry(table.entries[static_cast<size_t>(i)]) != (i >= table.diagIdCount))
            tgx::fuzz::FailInput();

    if (!tgx::writeDiaFile(saved, table, limits)) tgx::fuzz::FailInput();
    tgx::ini::ClearProfileCache();
    tgx::DiagIdList again;
    tgx::readDiaFile(saved, again, limits);
    sameTables(table, again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const tgx::fuzz::ScratchFolder scratch("fuzz_diafile_");
    const std::string text(reinterpret_cast<const char*>(data), size);
    readDia(scratch, diaFile(text));
    return 0;
}
