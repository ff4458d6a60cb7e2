#include "windowbase/modemform.h"

#include "link/formsocketdialog.h"

namespace tgx {

std::optional<DmpMessage> StoredDmpMessage(int rxDmpIndex) {
    if (rxDmpIndex < 0 || rxDmpIndex >= kStoreSlots) return std::nullopt;
    return receivedMessageStores().dmpMessages[rxDmpIndex];
}

bool ConnectWaitOpen() {
    return formSocketDialog::loaded();
}

bool IsActiveChild(const ShellHost& shell, const QMdiSubWindow* sub) {
    return sub && shell.mdiArea()->activeSubWindow() == sub;
}

}  // namespace tgx
