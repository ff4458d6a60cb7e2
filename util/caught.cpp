/*
 * Rethrows the exception being handled to recover its type; with none in flight, `throw;` ends the
 * program.
 */
#include "util/caught.h"

#include <exception>

namespace tgx {

std::string CaughtExceptionText() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an exception that is no std::exception";
    }
}

}  // namespace tgx
