// The modem-control line test: which Tx mode each list item stands for, applying the chosen modes
// and wanted lines to both ports, the continuous toggling of each line, the progress count and the
// drawing colours. Widget-free; the window owns the timers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "terminals/portsettings_logic.h"

namespace tgx {

class classComm;

// "No HS", "RTS/CTS HS", "Flow Control HS" (the buffered modes) and "DMP HS" (DtrOn), each valued
// by its mode's number.
ChoiceList LineTestTxModeChoices();
// The item a port's Tx mode opens on: the item at half the mode (0 and 1 open on "No HS", 2 and 3 on
// "RTS/CTS HS", up to 6 and 7 on "DMP HS"); a mode above the DMP mode opens on "No HS", and the DMP
// mode itself on no item.
std::optional<int> LineTestTxModeIndex(PortTxMode txModeValue);

enum class TestLine { PrimaryDtr, PrimaryRts, SecondaryDtr, SecondaryRts };
inline constexpr int kTestLineCount = 4;

// What the window holds for one port.
struct LineTestPort {
    // A list without a selection stands for mode 0 until an item is chosen.
    PortTxMode txMode = PortTxMode::SyncEscNoHandshake;
    bool dtr = false;
    bool rts = false;
};

// The period of a toggling line: the toggle time in whole milliseconds, at least 1.
int ToggleIntervalMs(double seconds);

// The 16-colour palette the drawing steps through, as 0xRRGGBB.
uint32_t PaletteColour(int index);

// What outlives the window within one run: the line states the toggling set last, the progress and
// the colour.
struct LineTestState {
    std::array<bool, kTestLineCount> lineState{};
    int testPanelPercent = 0;
    int colorIndex = 0;
};
LineTestState& lineTestState();

class LineTestLogic {
  public:
    LineTestLogic(classComm& primary, classComm& secondary, LineTestState& state)
        : primary_(primary), secondary_(secondary), state_(state) {}

    // Applies each port's chosen Tx mode and wanted lines; with `forceRts` false, a port on
    // "Flow Control HS" leaves RTS to its handshaking.
    void ApplyLineSettings(bool forceRts, const LineTestPort& p, const LineTestPort& s);
    // A toggle timer's tick: inverts the line, sets it and returns the progress value to show.
    int tick(TestLine line);
    // Sets the line on or off.
    void setLine(TestLine line, bool on);
    void pulse(TestLine line, double seconds);
    // The progress to show now; the next one follows, 0 after 100.
    int StepTestPanel();
    // The next drawing colour: blue first, black after bright white.
    uint32_t nextColour();
    // The port whose line `line` is.
    classComm& portOf(TestLine line) const;

  private:
    static bool isRts(TestLine line) {
        return line == TestLine::PrimaryRts || line == TestLine::SecondaryRts;
    }

    classComm& primary_;
    classComm& secondary_;
    LineTestState& state_;
};

}  // namespace tgx
