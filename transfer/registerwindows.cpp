/*
 * Ties the id of each transfer and query window to a factory, through which the registry can build
 * that window's entry for a given shell.
 */
#include "transfer/registerwindows.h"

#include <memory>

#include "transfer/formlistrequest.h"
#include "transfer/formmemread.h"
#include "transfer/formparmsgetcurrent.h"
#include "transfer/formparmsrdwr.h"
#include "transfer/formverreqst.h"
#include "windowbase/windowregistry.h"

namespace tgx {

void RegisterTransferWindows(WindowRegistry& registry) {
    using W = WindowId;
    // The factories capture nothing: the shell comes as an argument, so registering needs no shell
    // yet.
    registry.addWindow(W::formVerReqst, [](ShellHost& s) { return std::make_unique<VerReqstWindow>(s); });
    registry.addWindow(W::formListRequest,
                       [](ShellHost& s) { return std::make_unique<ListRequestWindow>(s); });
    registry.addWindow(W::formMemRead, [](ShellHost& s) { return std::make_unique<MemReadWindow>(s); });
    registry.addWindow(W::formParmsRdWr, [](ShellHost& s) { return std::make_unique<ParmsRdWrWindow>(s); });
    registry.addWindow(W::formParmsGetCurrent,
                       [](ShellHost& s) { return std::make_unique<ParmsGetCurrentWindow>(s); });
}

}  // namespace tgx
