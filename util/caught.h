// The words of an exception a catch-all stops, for the warning it logs before it goes on.
#pragma once

#include <string>

namespace tgx {

// What the exception being handled says: its what(), or that it was of another type. Only for use
// inside a catch block.
std::string CaughtExceptionText();

}  // namespace tgx
