#include "link/recordsession.h"

#include "link/classcomm.h"

namespace tgx {

void RecordSession::taken(const classComm& port) {
    session_ = port.ModemSessionsOnLine().live();
    failed_ = refused_ = false;
}

void RecordSession::readEnded(bool refused) {
    refused_ = refused;
    failed_ = !refused;
}

bool RecordSession::current(const classComm& port) const {
    return port.ModemSessionsOnLine().isLive(session_);
}

bool RecordSession::readFirst(classComm& port, const QObject* window, Asker asker, bool readWaits,
                              const std::function<void()>& read) {
    if (current(port)) return true;
    // The loss of the line was told in the port's box; the line open again, the modem is read.
    if (readWaits || !port.GetCommPortOpen()) return false;
    // Asked under another run's hold, the read would only be refused again.
    if (port.AskLine(window, classComm::LineAct::Start).refused) {
        refused_ = true;
        return false;
    }
    // A modem that did not answer its read is not asked again and again by a poll, each time in a
    // box of its own.
    if (failed_ && !refused_ && asker == Asker::Window) return false;
    readStarted();
    read();
    return false;
}

}  // namespace tgx
