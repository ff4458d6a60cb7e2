// The diagnostics ID list: the units the diagnostics windows poll, each with the IPv4 address that
// reaches it. The alarm and filter editor (diagnostics/) fills it and the short-ID routines read it,
// so it lives with the model below both.
#pragma once

#include <array>
#include <cstdint>

namespace tgx {

inline constexpr int kDiagIdEntries = 1024;
inline constexpr uint16_t kDiagIdFree = 65535;

struct DiagIdEntry {
    uint16_t id = kDiagIdFree;
    double ipAddress = -1;  // unsigned 32-bit; -1: none
};

struct DiagIdList {
    std::array<DiagIdEntry, kDiagIdEntries> entries{};
    int16_t diagDefaultIndex = 0;
    double diagIdZeroAddress = -1;  // the address of ID 0 (the default entry's); -1: none
    int16_t diagIdCount = 0;
};

inline DiagIdList diagIdList;

}  // namespace tgx
