// The diagnostics poll of the offline window: the local modem, the selected remote unit or every
// unit of the list in turn, a remote unit's version and device 0 settings read before its first
// DIAG, and how a poll ends (done, stopped, its unit passed over, or its line gone).
#include <algorithm>
#include <cmath>
#include <string>

#include "diagnostics/endlessdiag.h"
#include "diagnostics/offline_logic.h"

namespace tgx {

namespace {

int Percent(int done, int total) {
    if (total <= 0) return 0;
    return static_cast<int>(std::min(100.0, std::nearbyint(100.0 * done / total)));
}

}  // namespace

void OfflineLogic::requestUnitVersion() {
    const bool nvx = nvxLink();
    begin(kOffVersion, sending(kOffVersion, nvx ? "TVR_BANNER" : "", nvx ? nvxUnitAddress_ : unitAddress_));
}

void OfflineLogic::requestUnitDevice0() {
    device0List_.clear();
    begin(kOffDevice0, sending(kOffDevice0, "DEV00NOVPARD", nvxLink() ? nvxUnitAddress_ : unitAddress_));
}

void OfflineLogic::sendDiag() {
    sendToUnit("DIAG", kOffDiagAck, kOffDiagReply);
}

void OfflineLogic::setPollProgress() {
    host_.setProgress(Percent(pollProgressCount_ + 1, pollUnitCount_));
}

void OfflineLogic::startDiagsPoll(bool clearFirst) {
    if (!idle()) {
        diagPending_ = true;
        return;
    }
    if (!localSelected && selectedIndex < 0 && !listAll) {
        diagPending_ = false;
        return;
    }
    if (clearFirst && !HoldUnitDisplay(diagPending_)) host_.clearUnitDisplay();
    savedListIndex_ = selectedIndex;
    pollProgressCount_ = 0;
    if (localSelected || listAll) {
        addressLocal();
        listPollActive_ = !localSelected;
        pollUnitCount_ = listPollActive_ ? static_cast<int>(remoteIds_.size()) + 1 : 1;
        if (listPollActive_) {
            setPollProgress();
        } else {
            host_.setProgress(0);
        }
    } else {
        addressSelected();
        listPollActive_ = false;
        pollUnitCount_ = 1;
        host_.setProgress(0);
    }
    if (nvxLink() && !connectNvxUnit(unitAddress_)) {
        diagPending_ = false;
        return;
    }
    askUnit(diagPending_, kPollFirstUnit, EndlessDiagPoll());
}

// The poll is under way before its request goes out: a request the port refuses ends it. A unit
// whose information is not known yet is asked for it first; `waiting` brings its DIAG once it is in,
// and, when `askAgain`, the DIAG after this one.
void OfflineLogic::askUnit(bool& waiting, OfflinePoll diagMode, bool askAgain) {
    host_.setBusy(true);
    if (!records_[static_cast<size_t>(recordIndex_)].configKnown) {
        pollMode_ = kPollUnitInfo;
        waiting = true;
        requestUnitVersion();
    } else {
        pollMode_ = diagMode;
        waiting = askAgain;
        sendDiag();
    }
}

void OfflineLogic::selectListItem(int index) {
    selectedIndex = index;
    host_.selectRemote(index);
    showCurrentUnit();
}

void OfflineLogic::endPoll() {
    selectListItem(savedListIndex_);
    pollMode_ = kPollNone;
    host_.setProgress(0);
}

void OfflineLogic::pollNextRemote(bool sameUnit) {
    if (stopPending_) {
        runPendingRequests();
        return;
    }
    if (!sameUnit) {
        pollProgressCount_ = recordIndex_ + 1;
        setPollProgress();
        if (recordIndex_ >= static_cast<int>(remoteIds_.size())) {
            endPoll();
            runPendingRequests();
            return;
        }
        selectListItem(recordIndex_);
        ++recordIndex_;
        if (!HoldUnitDisplay(diagPending_)) host_.clearUnitDisplay();
    }
    if (recordIndex_ == 0) {
        addressLocal();
    } else {
        unitAddress_ = remoteIds_[static_cast<size_t>(recordIndex_ - 1)];
        records_[static_cast<size_t>(recordIndex_)].diag.unitId = unitAddress_;
    }
    if (nvxLink() && !connectNvxUnit(unitAddress_)) {
        endPoll();
        runPendingRequests();
        return;
    }
    askUnit(nextRemotePending_, kPollListUnit);
}

void OfflineLogic::abandonPollIfUnsent() {
    // A poll whose request the port could not send (its device went away, which the port has told
    // once) ends here rather than run on over the dead line from unit to unit.
    if (std::exchange(sendRefused_, false) && pollMode_ != kPollNone) abandonPoll();
}

void OfflineLogic::abandonPoll() {
    enterState(kOffIdle);
    host_.stopResponseTimer();
    diagPending_ = nextRemotePending_ = stopPending_ = ext1Pending_ = ext2Pending_ = false;
    if (pollMode_ != kPollNone) endPoll();
    host_.setBusy(false);
}

void OfflineLogic::stopPoll() {
    if (pollMode_ != kPollNone) {
        stopPending_ = true;
    } else {
        stopPending_ = false;
    }
}

void OfflineLogic::unitInfoFailed() {
    if (recordIndex_ == 0) {
        enterState(kOffIdle);
        host_.closeWindow();
        return;
    }
    host_.setBusy(false);
    diagPending_ = false;
    // The unit is passed over: what waited for its information is dropped, and a list poll goes on
    // with the next unit rather than asking this one again.
    ext1Pending_ = ext2Pending_ = false;
    if (nextRemotePending_ && listPollActive_) {
        nextRemotePending_ = false;
        enterState(kOffIdle);
        pollNextRemote(false);
        return;
    }
    nextRemotePending_ = false;
    pollMode_ = kPollNone;
    runPendingRequests();
}

ReplyVerdict OfflineLogic::diagReply(const DmpMessage& m, std::string& collected) {
    if (!IsTextReply(m)) return ReplyVerdict::Ignored;
    collected += m.data;
    DiagValues v;
    if (ParseDiagUnitReply(v, collected)) {
        // The reply to this DIAG fills the record of the unit it was sent to, whichever unit ID it
        // names (the record shows the ID as the reply gave it).
        records_[static_cast<size_t>(recordIndex_)].diag = v;
        return ReplyVerdict::Complete;
    }
    if (collected.find("Invalid command") != std::string::npos) {
        // Left in flight: the refusal counts as one of its resends.
        diagRefused_ = true;
        return ReplyVerdict::Collecting;
    }
    return ReplyVerdict::Partial;
}

// Sent again at once without showing in the test counter; bounded like a resend after a time-out,
// so that a unit that never knows DIAG is let go.
void OfflineLogic::diagRefused() {
    if (engine_.retryCount() < kOfflineResends && !stopPending_) {
        resendBy(Resend::Quiet, [this] { sendDiag(); });
        return;
    }
    engine_.cancel();
    if (listPollActive_ && pollMode_ == kPollListUnit) {
        pollNextRemote(false);
    } else {
        runPendingRequests();
    }
}

}  // namespace tgx
