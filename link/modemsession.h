// The modem on a port's line, as the port knows it: one session per modem read, ended by whatever
// takes the modem out of what it was told or may put another modem there (its line lost, its power
// off, its restart, the port closed, a new connection). A window keeps the session its record was
// read in, every send that acts on the modem carries it, and the port sends it only while that
// session is live.
#pragma once

#include <cstdint>
#include <functional>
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
    // The port closed (to open again, perhaps on another device or with other settings), or a new
    // connection at the far end of a network link: the modem there may be any.
    Reopened,
};

class ModemSessions {
  public:
    // The modem on the line has left what it was told: the live session ends, and nothing read before
    // describes the modem on the line until it is read again.
    void end(ModemLeft how);
    // A station reset went to the modem on the line: the restart that answers it is the same modem's,
    // and a read after it that finds the same model, firmware and deck plan is that modem even
    // without a serial number. A lost line or the power going off in between undoes this. The reset
    // also unkeys the modem.
    void resetAsked();
    // A reset went to the modem since it last left: its next restart answers it.
    bool resetPending() const { return resetAsked_; }
    // A keying (`keyed`) or an unkeying went to the modem on the line: a modem keyed in one session
    // may still be keyed when it is read again in another (its line lost and back under power), and
    // is unkeyed then before anything else (`onKeyedModemBack`). Its restart unkeys it.
    void keyingSent(bool keyed);
    // Called as a read finds a modem keyed in an earlier session and not unkeyed since: the port sends
    // it its unkeying.
    void onKeyedModemBack(std::function<void()> unkey) { unkeyModemBack_ = std::move(unkey); }
    // A whole read of the modem on the line: the session live now where the modem is the one read in
    // it, else a new one with this identity. Its number.
    ModemSessionId read(const RadioParms& record);
    // The session of the modem on the line; 0 when it has not been read since it last left.
    ModemSessionId live() const { return live_; }
    // A record read in `session` describes the modem on the line: that session is still live.
    bool isLive(ModemSessionId session) const { return session && session == live_; }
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
    // The modem (as `Session::modem`) keyed and not unkeyed since; 0: none.
    uint64_t keyedModem_ = 0;
    std::function<void()> unkeyModemBack_;
};

}  // namespace tgx
