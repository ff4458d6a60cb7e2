// The program's main window with the simulated modem and its boot loader on a pseudo-terminal behind
// the primary port, DSR following the modem's power switch: the flash window's runs end to end
// through the termios layer, the operator switching the power whenever the run asks.
#pragma once

#include <QPushButton>
#include <utility>

#include "flash_fixture.h"
#include "programming/formprogflash.h"
#include "shell/shell_pty_fixture.h"

namespace tgx::test {

class FlashShellTest : public ShellPtyTest {
  public:
    void SetUp() override {
        ShellPtyTest::SetUp();
        if (IsSkipped()) return;
        firmwareFileName = WriteScratch(dir, "flash_shell_fw.bin", FirmwareFile());
        loader.setDsr = [this](bool on) {
            if (!power) return;
            power->power = on;
            power->poll();
        };
    }
    std::unique_ptr<platform::SerialPort> primaryControl() override {
        auto control = std::make_unique<PowerDsrPort>();
        control->inner.setDeviceOverride(modem.ptySlaveName());
        power = control.get();
        return control;
    }
    formProgFlash* flash() {
        auto* entry = dynamic_cast<ProgFlashWindow*>(tool(WindowId::formProgFlash));
        return entry ? entry->window() : nullptr;
    }
    // Runs the events until `done` holds or the flash window has closed; the operator switches the
    // power whenever the run asks, once what the program sent has crossed the line (a modem that
    // goes off takes nothing more, and what it took before was the modem's, not its loader's). The
    // tick a step waits for before it sends (the wake-up, the statistics, the formatting) comes at
    // once: the simulated loader is ready at once. False when neither came and the run took no step
    // (a block written, a state left) within the limit: the bound runs from the run's last step, since
    // a loaded machine takes minutes over a whole image where a stalled run takes no step at all.
    bool driveFlash(const std::function<bool()>& done, int limitMs = 90000) {
        for (;;) {
            const RunStep before = runStep();
            bool ended = false;
            const bool moved = waitFor(
                [&] {
                    formProgFlash* w = flash();
                    if (!w || !w->loaded()) return ended = true;
                    const bool crossed = lineCrossed();
                    const FlashState s = w->logic.flashState();
                    if (crossed && s == FlashState::PowerOffAwaited && loader.powered()) loader.powerOff();
                    if (crossed && s == FlashState::PowerOnAwaited && !loader.powered()) loader.powerOn();
                    const bool tickDue =
                        s == FlashState::WakeUpDue || s == FlashState::StatsDue || s == FlashState::FormatDue;
                    if (crossed && tickDue && w->timerResponse->isActive()) w->timerResponse_Timer();
                    // The operator comes to the run's window when its question waits for them.
                    if (bringWaitingForward && w->logic.questionWaiting())
                        tool(WindowId::formProgFlash)->focus();
                    if (done()) return ended = true;
                    return runStep() != before;
                },
                limitMs);
            if (ended) return true;
            if (!moved) return false;
        }
    }
    // Program Code > Program Firmware from the program's window, run to `block`, whose
    // acknowledgement the loader holds back: the modem stands in its boot loader, its image
    // half-written. The boxes shown on the way are cleared.
    void flashToHeldBlock(int block) {
        loader.holdAckOf = block;
        main->RunCommand("menuProgramFirmware");
        ASSERT_TRUE(flash() && flash()->loaded());
        ASSERT_TRUE(programActive());
        flash()->buttonOk->click();
        ASSERT_TRUE(driveFlash([&] { return loader.ackHeld(); })) << BoxTexts(boxes) << seen();
        boxes.clear();
    }
    // What marks a run's step: the state it stands in and the blocks the loader took.
    using RunStep = std::pair<int, int>;
    RunStep runStep() {
        formProgFlash* w = flash();
        return {w ? static_cast<int>(w->logic.flashState()) : -1, loader.blocksWritten};
    }
    // Every byte the program wrote has reached the modem.
    bool lineCrossed() const { return modem.bytesIn == power->written; }
    // Where a run that stopped moving stands: its state, and the bytes the port wrote against those
    // the modem took.
    std::string standing() {
        formProgFlash* w = flash();
        return " (flash state " +
               (w ? std::to_string(static_cast<int>(w->logic.flashState())) : std::string("gone")) +
               ", bytes written " + std::to_string(power->written) + ", taken by the modem " +
               std::to_string(modem.bytesIn) + ")";
    }
    bool flashClosed() {
        formProgFlash* w = flash();
        return !w || !w->loaded();
    }

    // driveFlash brings the flash window forward when a question of its run waits for it.
    bool bringWaitingForward = true;
    PowerDsrPort* power = nullptr;
    SimBootLoader loader{modem};
};

}  // namespace tgx::test
