// The modem's boot loader, beside the simulated modem: a power cycle (seen by the program on DSR)
// wakes it; "BOOT-ME!" gets its banner, "I" its flash statistics, each "W" block is checked by its
// CRC, written and acknowledged "0>", "EnVR" erases the stored parameters, and "R" restarts the
// modem into its normal protocol. Faults: a dropped acknowledgement, "0>" split over two reads,
// silence, and any flash geometry.
#pragma once

#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "simmodem.h"

namespace tgx::test {

class SimBootLoader {
  public:
    explicit SimBootLoader(SimModem& modem);
    ~SimBootLoader();

    // The power switch. While off the modem hears nothing; switching on wakes the loader, which
    // listens at 38400 baud until "R".
    void powerOff();
    void powerOn();
    bool powered() const { return powered_; }
    // How the DSR line follows the power (a fake control's line, a pseudo-terminal wrapper's).
    std::function<void(bool on)> setDsr;

    // The geometry it reports.
    int productCode = 0x80, bootInterfaceVersion = 3, banksOfFlash = 4;
    int sectorsPerBank = 256, bytesPerSector = 128, startAddress = 0xC00, firstBank = 0;
    std::string bannerLine = "Bootloader v1.05 Jan 2003";

    // Faults.
    int dropAcks = 0;          // the next n blocks are written but not acknowledged
    bool splitAck = false;     // "0" and ">" arrive in two reads
    bool silent = false;       // answers nothing at all
    bool answersErase = true;  // false: erases, but says nothing
    // false: "R" leaves the modem without a restart message. The message goes out once the program
    // has switched its end of the line back from the loader's rate (it hears nothing before that).
    bool restarts = true;
    // "R" was taken and the restart message waits for the program to switch the line back.
    bool restartAwaited() const { return lineWatch_.isActive(); }
    // The acknowledgement of this block is held back until releaseAck(): the run waits for it while
    // the test looks. Meanwhile every request the loader takes is listed in heardWhileHeld ("W" and
    // the block number for a block, the request's text otherwise, "?" and the byte's code for noise).
    int holdAckOf = -1;
    bool ackHeld() const { return ackHeld_; }
    void releaseAck();
    std::vector<std::string> heardWhileHeld;

    // What happened.
    std::map<int, std::string> sectors;  // block number -> data written
    int blocksWritten = 0, crcErrors = 0, wakeUps = 0, statsRequests = 0, erases = 0, resets = 0;
    int noise = 0;  // bytes that begin no request
    // The bytes of consecutive sectors as written, 0xFF where nothing was.
    std::string readBack(int firstSector, int count) const;

  private:
    void receive(std::string_view bytes);
    bool takeOne();  // false: wait for more bytes
    void answer(const std::string& text, int delayMs = 0);
    std::string statistics() const;
    void restartOnceLineIsBack();

    QPointer<SimModem> modem_;  // a test may end the modem first
    void heard(const std::string& request);

    bool powered_ = true;
    bool awake_ = false;
    bool ackHeld_ = false;
    std::string input_;
    QTimer lineWatch_;  // looks at the line's rate after "R" until the program switches it back
};

}  // namespace tgx::test
