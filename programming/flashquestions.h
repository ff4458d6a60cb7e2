// When a flash run may ask the person, and what an answer given late means. A question of the run
// (a failure and its retry, a restart that never came, the parameters that could not be read, the
// extended preamble, the run's end) is asked only with the person in the run and never over a
// question of the person's own (a quit, a close, a new run): otherwise it waits, the run held where
// it stands, until the window comes forward. A question of the person's own is answered against the
// run as it stands when the answer comes.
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
    // The run ended or moved past the question that waited: it is withdrawn unasked.
    void withdraw();

    // The window came to the front: the question that waited is asked first, and the run goes on
    // from where the answer leaves it, on the line of the step it then stands at. False where the
    // run does not go on here: a question of the person's own stands (theirs is answered first), the
    // answer ended the run, or another question waits.
    bool comeForward();
    // Sets the line of the step the run stands at.
    void setStepLine();

    // The person's own questions about the run (`questions`: true stops it). The window comes forward
    // first where `bringForward`; its activation asks nothing of the run's meanwhile. Kept, the
    // question of the run that waited is asked after, in front.
    bool askPersons(bool bringForward, const std::function<void()>& comeForward,
                    const std::function<bool()>& questions);
    // Whether to stop the run, telling what stopping leaves now; true where nothing is at stake and
    // nothing is asked. The run goes on while the question is open: a Yes counts for what it was
    // asked about, and where the run has moved past that, what stopping leaves then is asked in its
    // own words, or nothing where nothing is at stake. `askWhateverItLeaves` asks even a run that
    // leaves nothing behind (a new run would drop it).
    bool askStopping(bool askWhateverItLeaves);
    // The person's question kept the run: a question of the run that waited meanwhile is asked now,
    // with the person in the run.
    void askWaitingInFront();

    // While one lives the person is asked a question of their own about the run: the run's questions
    // wait meanwhile.
    class PersonAsks {
      public:
        explicit PersonAsks(FlashQuestions& q) : depth_(q.personAsks_) { ++depth_; }
        ~PersonAsks() { --depth_; }
        PersonAsks(const PersonAsks&) = delete;
        PersonAsks& operator=(const PersonAsks&) = delete;

      private:
        int& depth_;
    };

  private:
    void askNow(const std::function<void()>& question);
    void askWaitingNow();
    // One question of stopping, in the words of what stopping leaves (`leaves`).
    bool askStoppingOnce(StopLeaves leaves, bool askWhateverItLeaves);

    FlashHost& host_;
    const FlashState& state_;
    std::function<void()> waiting_;
    int runAsks_ = 0;
    int personAsks_ = 0;
};

}  // namespace tgx
