#include "programming/registerwindows.h"

#include "transfer/windowregistry.h"

namespace tgx {

// Adds each window as it is built: formProgFlash, formProgCommentID, formProgSN.
void RegisterProgrammingWindows(WindowRegistry& /*registry*/) {}

}  // namespace tgx
