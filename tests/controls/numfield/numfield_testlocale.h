// Sets the numeric field's separator and negative sign for one test and puts the previous pair
// back afterwards, so a comma test cannot leak into the next one.
#pragma once

#include "controls/numfield/numengine.h"

namespace tgx::test {

class NumLocaleScope {
  public:
    explicit NumLocaleScope(QChar separator, QChar negative = u'-') {
        previous_ = {numfield::decimalSeparator(), numfield::negativeSign()};
        const numfield::NumLocale locale{separator, negative};
        numfield::setNumLocaleSource([locale] { return locale; });
        numfield::setNumLocale(locale);
    }
    ~NumLocaleScope() {
        numfield::setNumLocaleSource(nullptr);
        numfield::setNumLocale(previous_);
    }
    NumLocaleScope(const NumLocaleScope&) = delete;
    NumLocaleScope& operator=(const NumLocaleScope&) = delete;

  private:
    numfield::NumLocale previous_;
};

}  // namespace tgx::test
