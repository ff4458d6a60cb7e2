// The modem on a port's line, as the port knows it: one session per modem read, ended by whatever
// takes the modem out of what it was told (its line lost, its power off, its restart). A window keeps
// the session its record was read in, and asks the port, not its own flags, whether the modem on the
// line now is that one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/radioparms.h"

namespace tgx {

// What a whole read of a modem says it is: the banner's serial number (none for a modem fresh from the
// factory or a placeholder), model and firmware, and the deck plan its deck is built on.
struct ModemIdentity {
    std::optional<double> serialNumber;
    std::string model;
    int16_t firmwareMajor = 0;
    int16_t firmwareMinor = 0;
    int16_t firmwareRevision = 0;
    std::string firmwareText;
    int32_t radioType = 0;
    int32_t radioRange = 0;
    int32_t channelBandwidth = 0;
    bool operator==(const ModemIdentity&) const = default;
};
ModemIdentity IdentityOf(const RadioParms& read);

// A session's number; 0 is none (nothing read).
using ModemSessionId = uint64_t;

// How a session ended.
enum class ModemLeft {
    LineLost,  // the serial device went away: the modem that comes back may be any
    PowerOff,  // DSR dropped
    Restart,   // its restart message
};

class ModemSessions {
  public:
    // The modem on the line has left what it was told: the live session ends, and nothing read before
    // describes the modem on the line until it is read again.
    void end(ModemLeft how);
    // A station reset went to the modem on the line: the restart that answers it is the same modem's,
    // and a read after it that finds the same model, firmware and deck plan is that modem even
    // without a serial number. A lost line or the power going off in between undoes this.
    void resetAsked() { resetAsked_ = true; }
    // A reset went to the modem since it last left: its next restart answers it.
    bool resetPending() const { return resetAsked_; }
    // A whole read of the modem on the line: the session live now where the modem is the one read in
    // it, else a new one with this identity. Its number.
    ModemSessionId read(const RadioParms& record);
    // The session of the modem on the line; 0 when it has not been read since it last left.
    ModemSessionId live() const { return live_; }
    // How many times a modem on the line has left: a window that put the modem in a state (test mode,
    // a keying) compares this across its work.
    uint64_t departures() const { return departures_; }
    // Whether the modem on the line, as last read, is the modem session `read` was read from: the same
    // session, or a later one of a modem with the same serial number, model, firmware and deck plan,
    // or one that answered a reset asked of it. A modem without a serial number is never the same as
    // another read's.
    bool sameModem(ModemSessionId read) const;
    const ModemIdentity* identity(ModemSessionId session) const;
    // The unit the modem on the line answers as, from its banner on (-1: not known). A modem that
    // left may answer as another unit when it is back; a line closed, or a new connection on it, may
    // have another modem at its end, so those forget it too.
    double unit() const { return unit_; }
    void noteUnit(double unit) { unit_ = unit; }
    void forgetUnit() { unit_ = -1; }

  private:
    struct Session {
        ModemIdentity identity;
        // Sessions of one modem share this: the physical modem as far as the reads can tell.
        uint64_t modem = 0;
    };
    std::vector<Session> sessions_;  // session n at n - 1
    ModemSessionId live_ = 0;
    uint64_t departures_ = 0;
    uint64_t lastModem_ = 0;
    bool resetAsked_ = false;
    double unit_ = -1;
    // The session whose modem restarted on a reset asked of it, for the next read to continue.
    ModemSessionId resetFrom_ = 0;
};

}  // namespace tgx
