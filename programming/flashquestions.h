// When a flash run may ask the person, and what an answer given late means. A question of the run
// (the cable to the setup port, a failure and its retry, a restart that never came, the parameters
// that could not be read, the extended preamble, the run's end) is asked only with the person in the
// run and never over a question of the person's own (a quit, a close, a new run): otherwise it
// waits, the run held where it stands, until the window comes forward. A question of the person's
// own is answered against the run as it stands when the answer comes.
#pragma once

#include <cstdint>
#include <functional>

namespace tgx {

class FlashHost;
enum class FlashState : int32_t;
enum class StopLeaves;

class FlashQuestions {
  public:
    // `state` is the run's step, read as each question is asked and answered.
    FlashQuestions(FlashHost& host, const FlashState& state) : host_(host), state_(state) {}

    // A question of the run waits for its window to come to the front.
    bool waiting() const { return static_cast<bool>(waiting_); }
    // A question of the run's, or of the person's own about the run, is being asked: what ends the run
    // meanwhile asks nothing more, over the box or after it.
    bool asking() const { return runAsks_ > 0 || personAsks_ > 0; }
    // Asks `question` now where the person works in the run and has no question of their own open;
    // otherwise it waits, said by the window and the status bar.
    void ask(std::function<void()> question);
    // Said by a question of the run: its answer leaves the run standing where it was asked, and the
    // window's coming forward that asked it takes the run no further.
    void leaveStanding() { standing_ = true; }
    // The run ended or moved past the question that waited: it is withdrawn unasked.
    void withdraw();

    // What the run does once its window has come forward and its waiting question, if any, was asked.
    enum class AfterFront {
        RunGoesOn,  // from its step, on that step's line, which is set
        RunHeld,    // a question of the person's own stands (theirs is answered first), the answer
                    // left the run where it stood or ended it, or another question waits
    };
    // The window came to the front, by whatever road: the question that waited is asked now, and the
    // line of the step the run then stands at is set where the run goes on.
    AfterFront askWaitingAndSetStepLine();
    // Sets the line of the step the run stands at.
    void setStepLine();
    // Runs `then` once no question of the run's or of the person's is being asked: at once where none
    // is, else as the last of them is answered.
    void afterAsking(std::function<void()> then);

    // The person's own questions about the run (`questions`: true stops it). The window comes forward
    // first where `bringForward`; its activation asks nothing of the run's meanwhile. Kept, the
    // question of the run that waited is asked after, in front.
    bool askPersons(bool bringForward, const std::function<void()>& comeForward,
                    const std::function<bool()>& questions);
    // The answer to whether to stop the run.
    enum class StopAnswer {
        Keep,            // No: the run goes on
        Stop,            // Yes: the person stops the run here
        NothingAtStake,  // nothing asked: stopping leaves nothing behind
    };
    // Whether to stop the run, telling what stopping leaves now. The run goes on while the question
    // is open: a Yes counts for what it was asked about, and where the run has moved past that, what
    // stopping leaves then is asked in its own words, or nothing where nothing is at stake.
    // `askWhateverItLeaves` asks even a run that leaves nothing behind (a new run would drop it).
    StopAnswer askStopping(bool askWhateverItLeaves);
    // The person's question kept the run: a question of the run that waited meanwhile is asked now,
    // with the person in the run.
    void askWaitingInFront();

    // While one lives the person is asked a question of their own about the run: the run's questions
    // wait meanwhile.
    class PersonAsks {
      public:
        explicit PersonAsks(FlashQuestions& q) : q_(q) { ++q_.personAsks_; }
        ~PersonAsks() {
            --q_.personAsks_;
            q_.answered();
        }
        PersonAsks(const PersonAsks&) = delete;
        PersonAsks& operator=(const PersonAsks&) = delete;

      private:
        FlashQuestions& q_;
    };

  private:
    void askNow(const std::function<void()>& question);
    // A question was answered: what waits for the last of them runs once none is being asked.
    void answered();
    void askWaitingNow();
    // One question of stopping, in the words of what stopping leaves (`leaves`); NothingAtStake where
    // it is not asked.
    StopAnswer askStoppingOnce(StopLeaves leaves, bool askWhateverItLeaves);

    FlashHost& host_;
    const FlashState& state_;
    std::function<void()> waiting_;
    int runAsks_ = 0;
    bool standing_ = false;
    int personAsks_ = 0;
    std::function<void()> afterAsking_;
};

}  // namespace tgx
