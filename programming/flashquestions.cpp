#include "programming/flashquestions.h"

#include <string>
#include <utility>

#include "platform/modal.h"
#include "platform/msgbox.h"
#include "programming/progflash_logic.h"

namespace tgx {

void FlashQuestions::ask(std::function<void()> question) {
    // Asked of a person working in another window, the keys typed there would answer a box never
    // seen; nor does it open over a question of the person's own that stands open.
    if (personAsks_ == 0 && host_.personWithRun()) return askNow(question);
    waiting_ = std::move(question);
    host_.showQuestionWaiting(true);
}

void FlashQuestions::askNow(const std::function<void()>& question) {
    ++runAsks_;
    struct Asked {
        FlashQuestions& q;
        ~Asked() {
            --q.runAsks_;
            q.answered();
        }
    } asked{*this};
    standing_ = false;
    question();
}

void FlashQuestions::afterAsking(std::function<void()> then) {
    afterAsking_ = std::move(then);
    answered();
}

void FlashQuestions::answered() {
    if (asking() || !afterAsking_) return;
    const std::function<void()> then = std::exchange(afterAsking_, nullptr);
    then();
}

void FlashQuestions::withdraw() {
    if (!waiting_) return;
    waiting_ = nullptr;
    host_.showQuestionWaiting(false);
}

void FlashQuestions::askWaitingNow() {
    const std::function<void()> question = std::exchange(waiting_, nullptr);
    host_.showQuestionWaiting(false);
    askNow(question);
}

FlashQuestions::AfterFront FlashQuestions::askWaitingAndSetStepLine() {
    if (waiting_) {
        // The window came forward for a question the person asked for (a quit, a new run), or while
        // another box stands (the program's end asking whether to save): that one is answered first,
        // and the run's own waits for it.
        if (personAsks_ > 0 || DialogOpen()) return AfterFront::RunHeld;
        askWaitingNow();
        if (waiting_ || standing_ || state_ == FlashState::Idle) return AfterFront::RunHeld;
    }
    setStepLine();
    return AfterFront::RunGoesOn;
}

void FlashQuestions::setStepLine() {
    switch (LineOf(state_)) {
        case FlashLine::Loader:
            return host_.setLoaderLine();
        case FlashLine::DeviceManagement:
            return host_.setDmpLine();
        case FlashLine::StepsOwn:
            return;
    }
}

bool FlashQuestions::askPersons(bool bringForward, const std::function<void()>& comeForward,
                                const std::function<bool()>& questions) {
    bool stops = false;
    {
        const PersonAsks asked(*this);
        if (bringForward && comeForward) comeForward();
        stops = questions();
    }
    if (!stops) askWaitingInFront();
    return stops;
}

void FlashQuestions::askWaitingInFront() {
    if (waiting_ && host_.personWithRun()) askWaitingNow();
}

FlashQuestions::StopAnswer FlashQuestions::askStopping(bool askWhateverItLeaves) {
    for (;;) {
        const StopLeaves leaves = WhatStopLeaves(state_);
        const StopAnswer answer = askStoppingOnce(leaves, askWhateverItLeaves);
        if (answer != StopAnswer::Stop) return answer;
        // The run went on while the question was open: its blocks written, its reset gone out, or
        // ended, a Yes to what stopping left then is no Yes to what it leaves now.
        if (state_ == FlashState::Idle || WhatStopLeaves(state_) == leaves) return answer;
    }
}

FlashQuestions::StopAnswer FlashQuestions::askStoppingOnce(StopLeaves leaves, bool askWhateverItLeaves) {
    std::string holds;
    switch (leaves) {
        case StopLeaves::Nothing:
            if (!askWhateverItLeaves || state_ == FlashState::Idle) return StopAnswer::NothingAtStake;
            holds = "Flash Programming is not finished yet.";
            break;
        case StopLeaves::HalfWritten:
            holds =
                "The Flash is being Programmed. Stopping now leaves the Modem in its Boot Loader with its "
                "Firmware Half-Written:\r\nit will not run until its Flash is Programmed again.";
            break;
    }
    MsgBoxRequest r;
    r.text = holds + "\r\n\r\nDo you want to Stop Programming anyway?";
    r.title = "Program Flash";
    r.icon = MsgIcon::Exclamation;
    r.buttons = MsgButtons::YesNo;
    r.defaultButton = 2;
    const PersonAsks asked(*this);
    return ShowMessageBox(r) == MsgResult::Yes ? StopAnswer::Stop : StopAnswer::Keep;
}

}  // namespace tgx
