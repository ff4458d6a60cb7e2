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

void BoxesAskCallsOn(classComm& port) {
    // Each box asks as it opens, from the first port on.
    static const bool probing = [] {
        SetModalOpenersProbe(CallsUnderWay);
        return true;
    }();
    (void)probing;
    auto& ports = portsOfWindows();
    std::erase_if(ports, [](const QPointer<classComm>& p) { return !p; });
    if (std::find(ports.begin(), ports.end(), &port) == ports.end()) ports.emplace_back(&port);
}

bool RunHoldsLine(const classComm* port, const QObject* window) {
    if (!port || !window) return false;
    // Asked as a change of the line's settings: the question that only a run's hold refuses (a change
    // of the ports is refused by any run on the line as well, a send also by the loader's hold).
    return port->AskLine(window, classComm::LineAct::SetLine).actsUnderHold();
}

bool DialogHoldsTimeBack(const QObject* window, bool runHolds, bool waitsForConnect) {
    if (waitsForConnect && ConnectWaitOpen()) return true;
    if (ModalOpenInsideCallOf(window)) return true;
    return DialogOpen() && !runHolds;
}

bool WindowTimeRuns(const QObject* window, bool inFront, bool runHolds, bool waitsForConnect) {
    return (inFront || runHolds) && !DialogHoldsTimeBack(window, runHolds, waitsForConnect);
}

bool ConnectWaitOpen() {
    return formSocketDialog::loaded();
}

bool IsActiveChild(const ShellHost& shell, const QMdiSubWindow* sub) {
    return sub && shell.mdiArea()->activeSubWindow() == sub;
}

}  // namespace tgx
