#include "diagnostics/diagtables.h"

#include <algorithm>
#include <utility>

namespace tgx {

void setDefaultEntry(DiagIdList& table, int16_t index) {
    if (index < 0) index = 0;
    table.diagDefaultIndex = index;
    // The list keeps only the default entry's address, as the address of ID 0: -1 where that entry
    // has none, or where the index names no entry.
    const double address = index < kDiagIdEntries ? table.entries[static_cast<size_t>(index)].ipAddress : -1;
    table.diagIdZeroAddress = address >= 0 ? address : -1;
}

void sortIdTable(DiagIdList& table) {
    const int count = std::min<int>(table.diagIdCount, kDiagIdEntries);
    auto& e = table.entries;
    for (int i = 0; i < count - 1; ++i) {
        for (int j = count - 1; j > i; --j) {
            if (DiagEntryId(e[static_cast<size_t>(j)]) >= DiagEntryId(e[static_cast<size_t>(i)])) continue;
            std::swap(e[static_cast<size_t>(i)], e[static_cast<size_t>(j)]);
            if (table.diagDefaultIndex == i)
                setDefaultEntry(table, static_cast<int16_t>(j));
            else if (table.diagDefaultIndex == j)
                setDefaultEntry(table, static_cast<int16_t>(i));
        }
    }
}

}  // namespace tgx
