#include "core/startup.h"

#include "core/util/bittables.h"
#include "core/util/crc32.h"
#include "core/util/numtext.h"
#include "platform/locale.h"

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
