// A window's record of the modem on its line: the session it was read in and how the window's last
// read of it ended. The one question every window asks before it acts on its modem, whatever drives
// it (a key, a poll, an activation, a hold ending): is the record the live session's, and if not,
// may the modem be read now.
#pragma once

#include <QPointer>
#include <functional>

#include "link/modemsession.h"

class QObject;

namespace tgx {

class classComm;

class RecordSession {
  public:
    // Who asks: a person (a key, a press, bringing the window forward) or the window by itself (a
    // poll, a timer, a hold given back).
    enum class Asker { Person, Window };

    // The record was just read from the modem on `port`'s line: it belongs to the live session.
    void taken(const classComm& port);
    // The window has no record (it loads, or what it read is another modem's).
    void forget() { session_ = 0; }
    // The window's read ended without a record: refused under another run's hold (asked again once
    // the line is free, whoever asks), or failed (asked again only where a person asks).
    void readEnded(bool refused);
    // A read of the window's starts: how the last one ended no longer holds.
    void readStarted() { failed_ = refused_ = false; }
    // The window's last read ended without a record, the modem silent (not refused under a hold).
    bool readFailed() const { return failed_; }
    // The session the record was read in; 0: none. Every send acting on the modem carries it.
    ModemSessionId session() const { return session_; }
    // The record describes the modem on the line now.
    bool current(const classComm& port) const;
    // The one question before a send to the modem: true where the record is current. Otherwise the
    // modem on the line is read first (`read`) where a read may go now (the window's read neither is
    // under way nor waits for it to come forward (`readWaits`), the line is open, no other run holds
    // it, and a read that failed is asked again only by a person), and nothing more is done; false.
    bool readFirst(classComm& port, const QObject* window, Asker asker, bool readWaits,
                   const std::function<void()>& read);

  private:
    ModemSessionId session_ = 0;
    bool failed_ = false;
    bool refused_ = false;
};

}  // namespace tgx
