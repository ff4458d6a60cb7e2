#include "link/modemsession.h"

#include "core/replies.h"

namespace tgx {

ModemIdentity IdentityOf(const RadioParms& read) {
    const VersionInfo& v = read.VersionInfo;
    const RadioInfo& r = read.RadioInfo;
    return {.serialNumber = BannerSerialNumber(v),
            .model = v.modemType,
            .firmwareMajor = v.firmwareMajorVersion,
            .firmwareMinor = v.firmwareMinorVersion,
            .firmwareRevision = v.firmwareRevision,
            .firmwareText = v.firmwareVersionString,
            .radioType = r.radioType,
            .radioRange = r.radioRange,
            .channelBandwidth = r.channelBandwidth};
}

void ModemSessions::resetAsked() {
    resetAsked_ = true;
    keyingSent(false);
}

void ModemSessions::keyingSent(bool keyed) {
    if (keyed && live_)
        keyedModem_ = sessions_[live_ - 1].modem;
    else if (!keyed && live_ && keyedModem_ == sessions_[live_ - 1].modem)
        keyedModem_ = 0;
}

void ModemSessions::end(ModemLeft how) {
    ++departures_;
    // A modem that restarted comes back unkeyed; one whose line went, whose DSR fell (its power, or
    // only the cable) or that the port closed on may still be transmitting.
    if (how == ModemLeft::Restart && live_ && keyedModem_ == sessions_[live_ - 1].modem) keyedModem_ = 0;
    // Only a restart that answers a reset asked of the modem is known to be the same modem's; a modem
    // that lost its line or its power may come back as any other.
    resetFrom_ = how == ModemLeft::Restart && resetAsked_ && live_ ? live_ : 0;
    resetAsked_ = false;
    live_ = 0;
    unit_ = -1;
}

ModemSessionId ModemSessions::read(const RadioParms& record) {
    const ModemIdentity identity = IdentityOf(record);
    // Nothing took the modem away since its last read: it is the same modem, read again.
    if (live_ && sessions_[live_ - 1].identity == identity) return live_;
    uint64_t modem = 0;
    if (resetFrom_ && sessions_[resetFrom_ - 1].identity == identity) {
        modem = sessions_[resetFrom_ - 1].modem;
    } else if (identity.serialNumber) {
        for (auto s = sessions_.rbegin(); s != sessions_.rend(); ++s)
            if (s->identity == identity) {
                modem = s->modem;
                break;
            }
    }
    if (!modem) modem = ++lastModem_;
    resetFrom_ = 0;
    sessions_.push_back({identity, modem});
    live_ = sessions_.size();
    if (keyedModem_ && keyedModem_ == modem) {
        keyedModem_ = 0;
        if (unkeyModemBack_) unkeyModemBack_();
    }
    return live_;
}

bool ModemSessions::sameModem(ModemSessionId read) const {
    if (!live_ || !read || read > sessions_.size()) return false;
    return sessions_[read - 1].modem == sessions_[live_ - 1].modem;
}

const ModemIdentity* ModemSessions::identity(ModemSessionId session) const {
    if (!session || session > sessions_.size()) return nullptr;
    return &sessions_[session - 1].identity;
}

}  // namespace tgx
