#include "platform/locale.h"

#include <QLocale>

namespace tgx::platform {

namespace {
std::optional<std::string> overrideDecimal, overrideNegative;

// A mark outside Latin-1 (some locales use U+2212 for minus) has no single-byte form; the
// ASCII mark means the same to every reader of our files.
std::string latin1Mark(const QString& mark, const char* fallback) {
    if (mark.size() == 1 && mark.at(0).unicode() < 256)
        return std::string(1, static_cast<char>(mark.at(0).unicode()));
    return fallback;
}
}  // namespace

std::string LocaleItem(int item) {
    const QLocale system = QLocale::system();
    switch (item) {
        case kLocaleDecimalSeparator:
            return overrideDecimal ? *overrideDecimal : latin1Mark(system.decimalPoint(), ".");
        case kLocaleNegativeSign:
            return overrideNegative ? *overrideNegative : latin1Mark(system.negativeSign(), "-");
        default:
            return "";
    }
}

void SetLocaleOverride(std::optional<std::string> decimalSeparator, std::optional<std::string> negativeSign) {
    overrideDecimal = std::move(decimalSeparator);
    overrideNegative = std::move(negativeSign);
}

}  // namespace tgx::platform
