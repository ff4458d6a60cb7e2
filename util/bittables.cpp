/*
 * Computes both tables by repeated doubling and halving; every entry reads zero until
 * FillBitTables has run, and repeated calls write the same values.
 */
#include "util/bittables.h"

namespace tgx {

std::array<int32_t, 16> bitMaskTable{};
std::array<int16_t, 8> bitValueTable{};

void FillBitTables() {
    int32_t mask = 1;
    for (auto& entry : bitMaskTable) {
        entry = mask;
        mask *= 2;
    }
    int16_t value = 128;
    for (auto& entry : bitValueTable) {
        entry = value;
        value = static_cast<int16_t>(value / 2);
    }
}

}  // namespace tgx
