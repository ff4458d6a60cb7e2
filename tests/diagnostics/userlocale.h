// Runs a test under a user's decimal separator, taken the way the program takes it at start-up:
// from the platform's locale.
#pragma once

#include <optional>
#include <string>

#include "core/startup.h"
#include "platform/locale.h"
#include "util/numtext.h"

namespace tgx::test {

class UserLocale {
  public:
    explicit UserLocale(const std::string& separator) {
        platform::SetLocaleOverride(separator, "-");
        InitStartTables();
    }
    ~UserLocale() {
        platform::SetLocaleOverride(std::nullopt, std::nullopt);
        decimalSeparator = ".";
        negativeSign = "-";
    }
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;
};

}  // namespace tgx::test
