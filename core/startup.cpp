#include "core/startup.h"

#include "platform/locale.h"
#include "util/bittables.h"
#include "util/crc32.h"
#include "util/numtext.h"

namespace tgx {

void InitStartTables() {
    FillBitTables();
    BuildCrc32Table(kCrc32Polynomial);
    decimalSeparator = GetUserLocaleString(platform::kLocaleDecimalSeparator);
    negativeSign = GetUserLocaleString(platform::kLocaleNegativeSign);
    // Number text needs both marks; a platform without them writes the ASCII ones.
    if (decimalSeparator.empty()) decimalSeparator = ".";
    if (negativeSign.empty()) negativeSign = "-";
}

std::string GetUserLocaleString(int itemType) {
    return platform::LocaleItem(itemType);
}

}  // namespace tgx
