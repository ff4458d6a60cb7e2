#include "windowbase/modemform.h"

#include "link/formsocketdialog.h"

#include <QPointer>
#include <algorithm>
#include <vector>

#include "platform/modal.h"

namespace tgx {

std::optional<DmpMessage> StoredDmpMessage(int rxDmpIndex) {
    if (rxDmpIndex < 0 || rxDmpIndex >= kStoreSlots) return std::nullopt;
    return receivedMessageStores().dmpMessages[rxDmpIndex];
}

namespace {

std::vector<const QObject*>& ownCalls() {
    static std::vector<const QObject*> calls;
    return calls;
}

std::vector<QPointer<classComm>>& portsOfWindows() {
    static std::vector<QPointer<classComm>> ports;
    return ports;
}

// Whose call a box opens inside: the windows' own calls under way, and each port's.
std::vector<const QObject*> CallsUnderWay() {
    std::vector<const QObject*> calls = ownCalls();
    for (const QPointer<classComm>& port : portsOfWindows())
        if (const QObject* who = port ? port->CallUnderWay() : nullptr) calls.push_back(who);
    return calls;
}

}  // namespace

OwnCall::OwnCall(const QObject* who) {
    ownCalls().push_back(who);
}

OwnCall::~OwnCall() {
    ownCalls().pop_back();
}

void WindowWorksOn(classComm& port) {
    static const bool probing = [] {
        SetModalOpenersProbe(CallsUnderWay);
        return true;
    }();
    (void)probing;
    auto& ports = portsOfWindows();
    std::erase_if(ports, [](const QPointer<classComm>& p) { return !p; });
    if (std::find(ports.begin(), ports.end(), &port) == ports.end()) ports.emplace_back(&port);
}

bool BoxHoldsTimeBack(const QObject* window, const std::function<bool()>& holdsLine) {
    if (ModalOpenInsideCallOf(window)) return true;
    return ModalLoopOpen() && !holdsLine();
}

bool ConnectWaitOpen() {
    return formSocketDialog::loaded();
}

bool IsActiveChild(const ShellHost& shell, const QMdiSubWindow* sub) {
    return sub && shell.mdiArea()->activeSubWindow() == sub;
}

}  // namespace tgx
