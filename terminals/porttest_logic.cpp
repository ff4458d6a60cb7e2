/*
 * Sets and toggles DTR and RTS on two ports and counts progress and colours for the window.
 * ApplyLineSettings sets up both ports; tick, setLine and pulse then act on one line, with portOf
 * choosing the port and isRts the signal. The counters live in a LineTestState held by reference,
 * so they carry on when a new LineTestLogic is given the same one.
 */
#include "terminals/porttest_logic.h"

#include <cmath>

#include "link/classcomm.h"

namespace tgx {

namespace {

void applyPort(classComm& port, bool forceRts, const LineTestPort& choice) {
    port.OverrideHandshaking(choice.txMode, false, 0);
    if (forceRts || choice.txMode != PortTxMode::BufferedFlowControl) port.SetRtsSignal(choice.rts);
    port.SetDtrSignal(choice.dtr);
}

}  // namespace

ChoiceList LineTestTxModeChoices() {
    using M = PortTxMode;
    return {TxModeChoice("No HS", M::BufferedNoHandshake), TxModeChoice("RTS/CTS HS", M::BufferedRtsCts),
            TxModeChoice("Flow Control HS", M::BufferedFlowControl), TxModeChoice("DMP HS", M::DtrOn)};
}

std::optional<int> LineTestTxModeIndex(PortTxMode txModeValue) {
    const auto mode = static_cast<int32_t>(txModeValue);
    // Integer division pairs the modes: 4 and 5 both give item 2. Dmp is not above itself, so it
    // is halved to an index past the last item and gives nullopt.
    const int32_t index = (mode > static_cast<int32_t>(PortTxMode::Dmp) ? 0 : mode) / 2;
    if (index < 0 || index >= static_cast<int32_t>(LineTestTxModeChoices().size())) return std::nullopt;
    return index;
}

int ToggleIntervalMs(double seconds) {
    const double ms = std::nearbyint(seconds * 1000.0);
    // The negated test also sends NaN to 1. Examples: 0.25 s gives 250, 9 s is cut to 5000.
    if (!(ms >= 1)) return 1;
    return ms > 5000 ? 5000 : static_cast<int>(ms);
}

uint32_t PaletteColour(int index) {
    static constexpr std::array<uint32_t, 16> palette = {
        0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
        0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    return palette[static_cast<size_t>(index & 15)];
}

LineTestState& lineTestState() {
    static LineTestState state;
    return state;
}

void LineTestLogic::ApplyLineSettings(bool forceRts, const LineTestPort& p, const LineTestPort& s) {
    applyPort(primary_, forceRts, p);
    applyPort(secondary_, forceRts, s);
}

classComm& LineTestLogic::portOf(TestLine line) const {
    return line == TestLine::PrimaryDtr || line == TestLine::PrimaryRts ? primary_ : secondary_;
}

void LineTestLogic::setLine(TestLine line, bool on) {
    classComm& port = portOf(line);
    isRts(line) ? port.SetRtsSignal(on) : port.SetDtrSignal(on);
}

// Inverts the remembered state, not one read from the port; setLine and pulse leave that memory
// alone.
int LineTestLogic::tick(TestLine line) {
    bool& state = state_.lineState[static_cast<size_t>(line)];
    state = !state;
    setLine(line, state);
    return StepTestPanel();
}

void LineTestLogic::pulse(TestLine line, double seconds) {
    classComm& port = portOf(line);
    isRts(line) ? port.ToggleRtsSignal(seconds) : port.ToggleDtrSignal(seconds);
}

// Returns the value before the step, so the sequence runs 99, 100, 0.
int LineTestLogic::StepTestPanel() {
    const int shown = state_.testPanelPercent;
    state_.testPanelPercent = (state_.testPanelPercent + 1) % 101;
    return shown;
}

uint32_t LineTestLogic::nextColour() {
    state_.colorIndex = (state_.colorIndex + 1) % 16;
    return PaletteColour(state_.colorIndex);
}

}  // namespace tgx
