// Whose run the port's line is in: the run that holds it, a window's request sequence, and the
// window acting on the port now.
#include <algorithm>
#include <utility>

#include "link/classcomm.h"
#include "link/portswap.h"

namespace tgx {

namespace {

LineRunHooks& runHooks() {
    static LineRunHooks h;
    return h;
}

}  // namespace

void SetLineRunHooks(LineRunHooks hooks) {
    runHooks() = std::move(hooks);
}

const QObject* classComm::Actor() const {
    if (actingFor_) return actingFor_;
    const auto& front = runHooks().windowInFront;
    return front ? front() : nullptr;
}

classComm::ActingFor::ActingFor(classComm& port, const QObject* who)
    : port_(&port), before_(port.actingFor_) {
    port.actingFor_ = who;
}

classComm::ActingFor::~ActingFor() {
    if (port_) port_->actingFor_ = before_;
}

classComm::RunSend::RunSend(classComm& port, const QObject* run)
    : acting_(port, run), port_(&port), runSendingBefore_(port.runSending_) {
    port.runSending_ = true;
}

classComm::RunSend::~RunSend() {
    if (port_) port_->runSending_ = runSendingBefore_;
}

void classComm::TakeLineForRun(const QObject* owner, std::function<bool(const QObject*)> worksThrough) {
    lineOwner_ = const_cast<QObject*>(owner);
    runWorksThrough_ = std::move(worksThrough);
}

void classComm::HoldLineWhile(const QObject* owner, std::function<bool()> holding,
                              std::function<bool(const QObject*)> worksThrough) {
    std::erase_if(holdsWhile_, [&](const HoldWhile& h) { return !h.owner || h.owner == owner; });
    holdsWhile_.push_back({const_cast<QObject*>(owner), std::move(holding), std::move(worksThrough)});
}

void classComm::SetRunHoldExclusive(bool exclusive) {
    if (exclusive && !runExclusive_) dropQueuedBytes();
    runExclusive_ = exclusive && lineOwner_;
}

void classComm::ReleaseLineForRun(const QObject* owner) {
    std::erase_if(holdsWhile_, [&](const HoldWhile& h) { return !h.owner || h.owner == owner; });
    if (lineOwner_ != owner) return;
    lineOwner_.clear();
    runWorksThrough_ = nullptr;
    runExclusive_ = false;
}

const QObject* classComm::LineOwner() const {
    if (lineOwner_) return lineOwner_.data();
    for (const HoldWhile& h : holdsWhile_)
        if (h.owner && h.holding && h.holding()) return h.owner.data();
    // A window's request sequence under way holds the line until it ends: what another window sends
    // meanwhile would cross its replies.
    if (sequenceOwner_ && sequenceUnderWay_ && sequenceUnderWay_()) return sequenceOwner_.data();
    return nullptr;
}

bool classComm::LineRefuses(const QObject* who) const {
    const QObject* owner = LineOwner();
    if (!owner || who == owner) return false;
    if (!who) return true;
    if (owner == lineOwner_.data()) return !(runWorksThrough_ && runWorksThrough_(who));
    for (const HoldWhile& h : holdsWhile_)
        if (h.owner == owner && h.worksThrough && h.worksThrough(who)) return false;
    return true;
}

bool classComm::SequenceMayStart(const QObject* who, std::function<bool()> underWay) {
    if (RefusedForRun(who)) return false;
    sequenceOwner_ = const_cast<QObject*>(who);
    sequenceUnderWay_ = std::move(underWay);
    return true;
}

void classComm::tellRefusal(const QObject* owner, const QObject* who) {
    const bool person = std::exchange(userSend_, false);
    ++sendFailures_;
    // Each run (each sequence) is told afresh.
    if (owner != toldFor_) {
        toldOfRun_.clear();
        toldFor_ = owner;
    }
    // One box for each run: a window refused may set others going (the current-settings window a
    // diagnostics window reads through), and a refused window coming forward again says nothing new.
    // A window behind the others that acts by itself (on a line change, a reply) stays paused
    // without a word; one in front is told.
    const auto& front = runHooks().windowInFront;
    if (!person && front && front() != who) return;
    const bool tell = person || toldOfRun_.empty();
    if (std::find(toldOfRun_.begin(), toldOfRun_.end(), who) == toldOfRun_.end())
        toldOfRun_.emplace_back(who);
    // Told or not, the run is given the front again: a window that came forward and was refused
    // would otherwise keep it, and the run's own time-outs count only in front.
    if (const auto& refused = runHooks().refused)
        refused(owner, who, tell);
    else if (tell)
        MsgBox(RunRefusalText("another window's run"), MsgButtons::Ok, MsgIcon::Critical);
}

bool classComm::refusedForRunHold() {
    if (!LineOwner()) return false;
    // A person's Send that no window answers for is no run's: the window in front may be the run's
    // while the Send was pressed in another.
    const QObject* who = userSend_ && !actingFor_ ? nullptr : Actor();
    if (LineRefuses(who)) {
        tellRefusal(LineOwner(), who);
        return true;
    }
    // While the modem may be in its loader only the run's own bytes go out.
    return runExclusive_ && !runSending_;
}

// Told by no box of its own: a window's activation sets its line as it comes to the front, and one
// that only listens may come forward. What it would send next is told.
bool classComm::settingsRefusedForRun() {
    return LineOwner() && LineRefuses(Actor());
}

bool classComm::RefusedForRun(const QObject* who) {
    if (!LineRefuses(who)) return false;
    tellRefusal(LineOwner(), who);
    return true;
}

}  // namespace tgx
