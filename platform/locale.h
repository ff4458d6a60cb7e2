// The user's number format: decimal separator and negative sign, from the environment's locale
// (LC_ALL, LC_NUMERIC, LANG) unless a test has put its own in place.
#pragma once

#include <optional>
#include <string>

namespace tgx::platform {

// Locale item codes the program asks for.
inline constexpr int kLocaleDecimalSeparator = 14;
inline constexpr int kLocaleNegativeSign = 81;

// The item as Latin-1 text; "" for an item the platform does not supply.
std::string LocaleItem(int item);

// Replaces the environment's answers until reset with std::nullopt.
void SetLocaleOverride(std::optional<std::string> decimalSeparator, std::optional<std::string> negativeSign);

}  // namespace tgx::platform
