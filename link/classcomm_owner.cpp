// Whose run the port's line is in: the holds taken on it (a line taken for a run, a run's hold, a
// window's request sequence), and the window acting on the port now.
#include <algorithm>
#include <optional>
#include <utility>

#include <QPointer>
#include <QVariant>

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

const QObject* classComm::CallUnderWay() const {
    if (actingFor_) return actingFor_;
    return runSending_ ? LineOwner() : nullptr;
}

classComm::ActingFor::ActingFor(classComm& port, const QObject* who)
    : port_(&port), before_(port.actingFor_) {
    port.actingFor_ = who;
}

classComm::ActingFor::~ActingFor() {
    if (port_) port_->actingFor_ = before_;
}

classComm::ForSession::ForSession(classComm& port, ModemSessionId session)
    : port_(&port), before_(port.sendingFor_) {
    port.sendingFor_ = session;
}

classComm::ForSession::~ForSession() {
    if (port_) port_->sendingFor_ = before_;
}

bool classComm::sessionRefused() {
    if (!sendingFor_ || modemSessions_.isLive(*sendingFor_)) return false;
    ++sendFailures_;
    ++sessionRefusals_;
    return true;
}

classComm::RunSend::RunSend(classComm& port, const QObject* run)
    : acting_(port, run), port_(&port), runSendingBefore_(port.runSending_) {
    port.runSending_ = true;
}

classComm::RunSend::~RunSend() {
    if (port_) port_->runSending_ = runSendingBefore_;
}

LineHold::LineHold(classComm& port, uint64_t id) : port_(&port), id_(id) {}

LineHold::LineHold(LineHold&& other) noexcept
    : port_(std::move(other.port_)), id_(std::exchange(other.id_, 0)) {}

LineHold& LineHold::operator=(LineHold&& other) noexcept {
    if (this == &other) return *this;
    release();
    port_ = std::move(other.port_);
    id_ = std::exchange(other.id_, 0);
    return *this;
}

bool LineHold::held() const {
    return id_ && port_ && port_->holdAlive(id_);
}

void LineHold::release() {
    if (id_ && port_) port_->releaseHold(id_);
    id_ = 0;
    port_.clear();
}

void LineHold::setExclusive(bool exclusive) {
    if (id_ && port_) port_->setHoldExclusive(id_, exclusive);
}

void LineHold::setKeptThroughLoss(bool kept) {
    if (id_ && port_) port_->setHoldKeptThroughLoss(id_, kept);
}

void LineHold::beginAttempt() {
    if (id_ && port_) port_->beginHoldAttempt(id_);
}

LineHold classComm::grant(Hold hold) {
    hold.id = ++lastHoldId_;
    hold.lossesAtAttempt = lineLosses_;
    holds_.push_back(std::move(hold));
    return LineHold(*this, lastHoldId_);
}

LineHold classComm::TakeHold(const QObject* run, bool person, std::function<void()> lost,
                             std::function<void()> regained) {
    // A run the port knows no window of (a logic driven by itself) holds nothing for others to ask
    // about; it is granted while no run holds the line, and a lost line ends it as any.
    if (!run) {
        if (LineOwner()) return {};
        return grant({.lost = std::move(lost), .regained = std::move(regained), .nameless = true});
    }
    // Asked as a send of the run's would be: the holder and the windows it opened for itself pass,
    // and the refusal is told where a person pressed the key, or where the take is part of a press or
    // a command of the person's under way (a window the menu opens entering test mode).
    std::optional<UserSend> asked;
    if (person) asked.emplace(*this);
    if (Refuses(run, LineAct::Send)) return {};
    return grant(
        {.run = const_cast<QObject*>(run), .lost = std::move(lost), .regained = std::move(regained)});
}

LineHold classComm::TakeLineForRun(const QObject* owner, std::function<bool(const QObject*)> worksThrough,
                                   std::function<void()> lost) {
    if (!owner) return {};
    return grant({.run = const_cast<QObject*>(owner),
                  .lost = std::move(lost),
                  .kind = HoldKind::WholeLine,
                  .worksThrough = std::move(worksThrough)});
}

LineHold classComm::HoldForSequence(const QObject* who) {
    if (!who || Refuses(who, LineAct::Start)) return {};
    return grant({.run = const_cast<QObject*>(who), .kind = HoldKind::Sequence});
}

const classComm::Hold* classComm::holding() const {
    const Hold* top = nullptr;
    for (const Hold& h : holds_)
        if (h.run && (!top || h.kind >= top->kind)) top = &h;
    return top;
}

void classComm::releaseHold(uint64_t id) {
    const uint64_t top = topHold();
    std::erase_if(holds_, [id](const Hold& h) { return h.id == id; });
    holdsGivenBack(top);
}

uint64_t classComm::topHold() const {
    const Hold* top = holding();
    return top ? top->id : 0;
}

// Told after the call that gave the hold back has ended: that call (a window's unload) may still
// be on its way out, and the run told may send.
void classComm::holdsGivenBack(uint64_t topBefore) {
    const uint64_t top = topHold();
    if (!top || top == topBefore) return;
    auto h = std::find_if(holds_.begin(), holds_.end(), [top](const Hold& hold) { return hold.id == top; });
    if (h == holds_.end() || !h->regained || h->id > topBefore) return;
    QTimer::singleShot(0, this, [this, top] {
        auto again =
            std::find_if(holds_.begin(), holds_.end(), [top](const Hold& hold) { return hold.id == top; });
        if (again == holds_.end() || !again->run || topHold() != top) return;
        const std::function<void()> regained = again->regained;
        regained();
    });
}

bool classComm::holdAlive(uint64_t id) const {
    return std::any_of(holds_.begin(), holds_.end(),
                       [id](const Hold& h) { return h.id == id && (h.run || h.nameless); });
}

void classComm::endHoldsOnLoss() {
    std::vector<Hold> ended;
    std::vector<uint64_t> kept;
    std::erase_if(holds_, [&](Hold& h) {
        // A line taken for a run lasts through the loss; its run is told as a kept hold's is.
        if (h.kind == HoldKind::WholeLine) kept.push_back(h.id);
        if (h.kind != HoldKind::Run) return false;
        if (h.keptThroughLoss) {
            kept.push_back(h.id);
            return false;
        }
        ended.push_back(std::move(h));
        return true;
    });
    QPointer<classComm> self(this);
    for (const Hold& h : ended)
        if (self && (h.run || h.nameless) && h.lost) h.lost();
    for (uint64_t id : kept) {
        if (!self) return;
        auto h = std::find_if(holds_.begin(), holds_.end(), [id](const Hold& hold) { return hold.id == id; });
        if (h == holds_.end() || !(h->run || h->nameless) || !h->lost) continue;
        const std::function<void()> lost = h->lost;
        lost();
    }
}

void classComm::setHoldKeptThroughLoss(uint64_t id, bool kept) {
    auto h = std::find_if(holds_.begin(), holds_.end(), [id](const Hold& hold) { return hold.id == id; });
    if (h != holds_.end()) h->keptThroughLoss = kept;
}

void classComm::beginHoldAttempt(uint64_t id) {
    auto h = std::find_if(holds_.begin(), holds_.end(), [id](const Hold& hold) { return hold.id == id; });
    if (h != holds_.end()) h->lossesAtAttempt = lineLosses_;
}

void classComm::setHoldExclusive(uint64_t id, bool exclusive) {
    auto h = std::find_if(holds_.begin(), holds_.end(), [id](const Hold& hold) { return hold.id == id; });
    if (h == holds_.end()) return;
    if (exclusive && !h->exclusive) dropQueuedBytes();
    h->exclusive = exclusive;
}

void classComm::ReleaseLineForRun(const QObject* owner) {
    const uint64_t top = topHold();
    std::erase_if(holds_, [&](const Hold& h) { return h.run ? h.run == owner : !h.nameless; });
    holdsGivenBack(top);
}

// The last hold granted of the highest kind: a run's hold was granted over an earlier one only as
// that run opened it, and a sequence under a run's hold acts in that run.
const QObject* classComm::LineOwner() const {
    const Hold* h = holding();
    return h ? h->run.data() : nullptr;
}

classComm::LineAnswer classComm::AskLine(const QObject* who, LineAct act) const {
    LineAnswer answer;
    const Hold* hold = holding();
    // Only a line taken for a run refuses another window's opening on it.
    if (hold && act == LineAct::Open && hold->kind != HoldKind::WholeLine) hold = nullptr;
    answer.holder = hold ? hold->run.data() : nullptr;
    if (!answer.holder && (act == LineAct::Reopen || act == LineAct::Swap) && runHooks().runOnLine)
        answer.holder = runHooks().runOnLine(act == LineAct::Reopen ? this : nullptr);
    if (!answer.holder) return answer;
    if (who == answer.holder) {
        answer.refused = false;
    } else if (!who || !OpenedForRun(who, answer.holder)) {
        // Only the run and the windows it opened for itself act on its line, never a window of the
        // same kind the user opened.
        answer.refused = true;
    } else if (hold) {
        answer.refused = hold->worksThrough && !hold->worksThrough(who);
    }
    // While the modem may be in its loader only the run's own bytes go out.
    if (!answer.refused && act == LineAct::Send && hold && hold->exclusive && !runSending_)
        answer.refused = answer.loaderOnly = true;
    // Nothing of a run's attempt goes out after a loss it was under way at, reopened line or not.
    if (!answer.refused && act == LineAct::Send && hold && hold->kind == HoldKind::WholeLine &&
        hold->lossesAtAttempt != lineLosses_)
        answer.refused = answer.attemptLost = true;
    return answer;
}

bool classComm::Refuses(const QObject* who, LineAct act, RefusalFront front) {
    const LineAnswer answer = AskLine(who, act);
    if (!answer.refused) return false;
    // The loader's hold refuses what the run's own windows send outside a RunSend, and a run's lost
    // attempt what it would still send: no one to tell.
    if (!answer.loaderOnly && !answer.attemptLost) tellRefusal(answer.holder, who, act, front);
    return true;
}

bool classComm::actorRefused(LineAct act) {
    if (!LineOwner()) return false;
    // A person's Send that no window answers for is no run's: the window in front may be the run's
    // while the Send was pressed in another.
    const QObject* who = act == LineAct::Send && PersonAsking() && !actingFor_ ? nullptr : Actor();
    return Refuses(who, act);
}

// The one place a refusal is told.
void classComm::tellRefusal(const QObject* owner, const QObject* who, LineAct act, RefusalFront front) {
    const auto& refused = runHooks().refused;
    // A change of the ports is a person's command, told each time; the window that asked may keep the
    // front for the user to go on in.
    if (act == LineAct::Reopen || act == LineAct::Swap) {
        if (refused)
            refused(owner, who, true, front == RefusalFront::RunningWindow);
        else
            MsgBox(RunRefusalText("another window's run"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    // A window's own change of its line's settings is told by no box: its activation sets its line
    // as it comes forward, and one that only listens (a terminal opened to watch a run) may come
    // forward or open to hear what passes. What it would send next is told where a person asked.
    if (act == LineAct::SetLine) return;
    if (act != LineAct::PersonSetsLine) ++sendFailures_;
    // Told only where a person's own press, key or menu choice asked, once for it. What a window does
    // by itself is refused in silence, wherever it stands: its poll or timer, its activation, its
    // answer to a reply or a restart (a settings fetch it opens), a run's own step.
    const bool tell = takePersonAsk();
    // Told, the run that holds the line comes forward once the box is answered: the user looks for
    // it there. Untold, the front stays where the person works: moved under their hands, the next
    // key they type would reach the run's window and key or unkey its transmitter.
    if (refused)
        refused(owner, who, tell, tell);
    else if (tell)
        MsgBox(RunRefusalText("another window's run"), MsgButtons::Ok, MsgIcon::Critical);
}

namespace {

const char* const kOpenedForRun = "tgxOpenedForRun";

}  // namespace

// A window keeps the whole line of runs it was opened for, its opener's and theirs: a copy the
// production test's calibration opened works for the production test's run even once that
// calibration has closed.
void MarkOpenedForRun(QObject* window, const QObject* run) {
    if (!window) return;
    QVariantList openers;
    if (run) {
        openers.append(QVariant::fromValue(QPointer<QObject>(const_cast<QObject*>(run))));
        openers.append(run->property(kOpenedForRun).toList());
    }
    window->setProperty(kOpenedForRun, openers);
}

bool OpenedForRun(const QObject* who, const QObject* run) {
    if (!who || !run) return false;
    const QVariantList openers = who->property(kOpenedForRun).toList();
    return std::any_of(openers.begin(), openers.end(), [run](const QVariant& opener) {
        return opener.value<QPointer<QObject>>().data() == run;
    });
}

const QObject* OpenerOf(const QObject* who) {
    const QVariantList openers = who ? who->property(kOpenedForRun).toList() : QVariantList();
    return openers.isEmpty() ? nullptr : openers.front().value<QPointer<QObject>>().data();
}

}  // namespace tgx
