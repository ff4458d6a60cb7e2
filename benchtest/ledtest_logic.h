// The LED test: the modem's four bicolour LED pairs set by one "LED " command carrying the whole
// setting as a byte, one pair at a time, all four at once, or by a timed sweep that lights the pairs
// one after another in yellow, red and green in turn. One command at a time on the window's request
// engine, each confirmed by ":Ok".
#pragma once

#include <array>
#include <cstdint>

#include "link/classcomm.h"
#include "link/messagestores.h"
#include "link/requestengine.h"

namespace tgx {

// Option indices of a pair's colour.
enum LedColour : int { LedYellow = 0, LedRed = 1, LedGreen = 2, LedOff = 3 };
inline constexpr int kLedPairs = 4;
using LedColours = std::array<int, kLedPairs>;

// Pair 0 ("Run / Pwr") owns bits 7 and 6 ... pair 3 ("RD / TD") bits 1 and 0. Pairs 0 to 2 code
// Yellow 00, Red 01, Green 10, Off 11; pair 3 the same but Yellow 11 and Off 00.
uint8_t LedPairCode(int pair, int colour);
uint8_t LedByte(const LedColours& colours);
LedColours LedColoursOfByte(uint8_t byte);

// The sweeps: step 0 all off, steps 1 to 4 light the pairs from the first on, 5 to 7 put them out
// again from the first; in yellow, red and green.
using LedSweep = std::array<uint8_t, 8>;
const LedSweep& LedSweepOf(int colour);  // yellow, red, else green

class LedTestHost : public RequestHost {
  public:
    virtual bool isActiveChild() const = 0;
    virtual void incrementTestNumber(bool advance) = 0;
    void requestResent() override { incrementTestNumber(true); }
    virtual void closeWindow() = 0;
    // The pairs' option buttons and indicators, and the all-pairs choice, show the logic's state.
    virtual void showColours() = 0;
    // The sweep clock stops (the line refused a step, or was lost).
    virtual void stopSweep() = 0;
};

class LedTestLogic {
  public:
    // `cycleStep` outlives the window: the sweep goes on from where it stopped.
    LedTestLogic(LedTestHost& host, classComm& port, int& cycleStep)
        : host_(host), engine_(host, port), cycleStep_(cycleStep) {}

    LedColours colours{LedGreen, LedOff, LedOff, LedOff};
    int allColour = LedYellow;
    bool sweeping = false;

    bool busy() const { return engine_.busy(); }
    int retryCount() const { return engine_.retryCount(); }
    int cycleStep() const { return cycleStep_; }

    // A pair's option chosen: shown, and sent when nothing is outstanding (a later resend carries it
    // otherwise).
    void setPair(int pair, int colour);
    // A pair's indicator clicked: the next colour (Off, Green, Red, Yellow), only while idle.
    void clickIndicator(int pair);
    // The all-pairs choice: while the sweep runs it only picks the sweep's colour.
    void setAll(int colour);
    // Start: the sweep takes the line before it shows or sends anything, and false where another
    // run holds it (the person is told who). Stop, or the sweep's end, gives the line back.
    bool startSweep();
    void stopSweep();
    // A tick of the sweep clock that passed the window's gate.
    void sweepTick();
    void RxDmpData(const DmpMessage& message);
    void onResponseTimeout();
    void cancel() { engine_.cancel(); }

  private:
    void showByte(uint8_t byte);
    void sendLedByte();
    // A step the line refused, or the line lost, ends the sweep.
    void endSweepOn(RequestEvent event);

    LedTestHost& host_;
    RequestEngine engine_;
    int& cycleStep_;
    LineHold sweepHold_;
};

}  // namespace tgx
