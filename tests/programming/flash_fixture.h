// The flash run's logic on the real primary port object: a fake window host, the fake serial
// control (or a pseudo-terminal) with the simulated modem and its boot loader at the far end.
// Time-outs are given by hand once nothing is on its way; the power is switched when the run asks.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <optional>
#include <string>
#include <vector>

#include "core/filenames.h"
#include "core/modes.h"
#include "core/radioparms.h"
#include "flashline.h"
#include "link/classcomm.h"
#include "link/messagestores.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/serial.h"
#include "portforwarder.h"
#include "programming/bootloader.h"
#include "programming/flashimage.h"
#include "programming/progflash_logic.h"
#include "ptylink.h"
#include "simmodem.h"
#include "simmodem/bootloader.h"
#include "testsupport.h"

namespace tgx::test {

// The Parms Read/Write operations a flash run asks for: the factory defaults, and the restore of the
// kept parameters.
using RdWrModes = std::vector<ParmsRdWrMode>;
inline constexpr ParmsRdWrMode kDefaults = ParmsRdWrMode::FactoryDefaults;
inline constexpr ParmsRdWrMode kRestore = ParmsRdWrMode::CopyAllUnattended;

// A firmware image as a build would leave it: code in two banks, each bank's CRC at 0xC00.
inline std::string FirmwareFile(const std::string& model = "Talvora-GX", int banks = 2,
                                int codeLength = 29691, size_t size = 65536) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    bytes.replace(0x2000, model.size() + 1, model + std::string(1, '\0'));
    FlashImage image(kImageSize, 255);
    std::copy(bytes.begin(), bytes.end(), image.begin());
    for (int b = 0; b < banks && (b + 1) * kImageBankSize <= static_cast<int>(size); ++b) {
        const int o = b * kImageBankSize;
        image[static_cast<size_t>(o + 0xC04)] = static_cast<uint8_t>(codeLength & 255);
        image[static_cast<size_t>(o + 0xC05)] = static_cast<uint8_t>(codeLength >> 8);
        image[static_cast<size_t>(o + 0xC0E)] = static_cast<uint8_t>(banks);
        const uint32_t crc = FlashBlockCrc(std::string_view(
            reinterpret_cast<const char*>(image.data()) + o + 0xC04, static_cast<size_t>(codeLength)));
        for (int k = 0; k < 4; ++k)
            image[static_cast<size_t>(o + 0xC00 + k)] = static_cast<uint8_t>(crc >> (8 * k));
    }
    return std::string(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size));
}

// Boot code: one bank, its banner near the end.
inline std::string BootFile(const std::string& banner = "Bootloader v1.07 Feb 2005") {
    std::string bytes = FirmwareFile("Talvora-GX", 1, 29691, 32768);
    bytes.replace(0x7F00 - 64, 64, std::string(64, '\0'));  // no stray "B" in front of it
    bytes.replace(0x7F00, banner.size() + 16, banner + std::string(16, '\0'));
    // The banner lies inside the code: the CRC follows it.
    const uint32_t crc = FlashBlockCrc(std::string_view(bytes).substr(0xC04, 29691));
    for (int k = 0; k < 4; ++k)
        bytes[static_cast<size_t>(0xC00 + k)] = static_cast<char>((crc >> (8 * k)) & 255);
    return bytes;
}

// FirmwareFile() as the loader must hold it once written: the two banks' sectors from 0xC00 on, each
// bank's CRC over its code at its start; the loader's sectors 280 to 511 and 536 to 767.
inline std::string ExpectedFirmwareSectors() {
    FlashImage image(kImageSize, 255);
    const std::string file = FirmwareFile();
    std::copy(file.begin(), file.end(), image.begin());
    std::string all;
    for (int b = 0; b < 2; ++b)
        all += std::string(reinterpret_cast<const char*>(image.data()) + b * 32768 + 24 * 128, 232 * 128);
    return all;
}

// A file of the test's own, where no other test run writes.
inline std::string WriteScratch(const ScratchDir& dir, const std::string& name, const std::string& bytes) {
    const std::string path = dir.path(name);
    writeFile(path, bytes);
    return path;
}

struct FakeFlashHost : FlashLineHost {
    bool active = true;
    int continuesDue = 0;
    bool timerRunning = false;
    int intervalMs = 0;
    double timerStarted = 0;
    bool settle = false;
    bool closed = false;
    bool okEnabled = true;
    int testNumber = 0;
    int percent = 0;
    std::string labelProgram, labelBootInfo;
    std::vector<CurrentParmsSet> reads;  // what was asked of the current-settings window
    std::vector<ParmsRdWrMode> rdwrs;    // and of the Parms Read/Write window
    int saves = 0;
    std::vector<std::string> sent;
    std::vector<std::string> lines;  // the lines the run set, in order

    void sendToLoader(const std::string& bytes) override {
        sent.push_back(bytes);
        FlashLineHost::sendToLoader(bytes);
    }
    void setLoaderLine() override {
        lines.push_back("loader");
        FlashLineHost::setLoaderLine();
    }
    void setDmpLine() override {
        lines.push_back("device management");
        FlashLineHost::setDmpLine();
    }
    bool isActiveChild() const override { return active; }
    // The logic's own tests drive the front by hand: the run goes on as its window is in front.
    bool runGoesOn() const override { return active; }
    void continueSoon() override { ++continuesDue; }
    void startResponseTimer(int ms) override {
        timerRunning = true;
        intervalMs = ms;
        timerStarted = platform::MonotonicSeconds();
    }
    void stopResponseTimer() override { timerRunning = false; }
    void requestResent() override { incrementTestNumber(true); }
    void startTickTimer(int) override {}
    void stopTickTimer() override {}
    void startSettleDelay(int) override { settle = true; }
    void setLabelProgram(const std::string& t) override { labelProgram = t; }
    void setLabelBootInfo(const std::string& t) override { labelBootInfo = t; }
    void setPercent(int p) override { percent = p; }
    void setOkEnabled(bool e) override { okEnabled = e; }
    void closeWindow() override { closed = true; }
    void incrementTestNumber(bool advance) override { testNumber = advance ? testNumber + 1 : 0; }
    void readCurrentParameters(CurrentParmsSet set) override { reads.push_back(set); }
    void openParmsRdWr(ParmsRdWrMode mode) override { rdwrs.push_back(mode); }
    bool saveFileAs() override {
        ++saves;
        return true;
    }
    void displayFilenames() override {}
};

// A pseudo-terminal has no DSR line: this control runs the termios port on one and lets DSR follow
// the simulated power switch.
class PowerDsrPort : public platform::SerialPort {
  public:
    PowerDsrPort() {
        inner.onEvent = [this](platform::CommEvent e) { raise(e); };
    }
    bool setSettings(const platform::LineSettings& s) override {
        return inner.setSettings(s) && acceptSettings(s);
    }
    bool open() override {
        ++opens;
        return inner.open();
    }
    void close() override { inner.close(); }
    bool isOpen() const override { return inner.isOpen(); }
    void setRts(bool on) override { inner.setRts(on); }
    void setDtr(bool on) override { inner.setDtr(on); }
    void setHandshaking(int mode) override { inner.setHandshaking(mode); }
    void setBreak(bool on) override { inner.setBreak(on); }
    bool write(std::string_view bytes) override {
        const bool taken = inner.write(bytes);
        if (taken) written += bytes.size();
        return taken;
    }
    int outputCount() const override { return inner.outputCount(); }
    void discardOutput() override { inner.discardOutput(); }
    std::string readAll() override { return inner.readAll(); }
    bool cts() override { return inner.cts(); }
    bool dsr() override { return power; }
    bool cd() override { return inner.cd(); }
    void poll() override {
        inner.poll();
        if (power != lastPower_) {
            lastPower_ = power;
            raise(platform::CommEvent::DsrChanged);
        }
    }

    platform::TermiosSerialPort inner;
    bool power = true;
    int opens = 0;         // the port opened on the line
    uint64_t written = 0;  // bytes the port wrote to the line

  private:
    bool lastPower_ = true;
};

class FlashTest : public ::testing::Test {
  protected:
    virtual bool onPty() const { return false; }
    void SetUp() override {
        productionFlag = engineeringFlag = debugFlag = false;
        if (onPty()) {
            if (!modem.openPty()) GTEST_SKIP() << "no pseudo-terminal available";
            pty.inner.setDeviceOverride(modem.ptySlaveName());
            bind(pty);
            ASSERT_TRUE(portPrimary().GetCommPortOpen()) << pty.inner.lastError();
            loader.setDsr = [this](bool on) {
                pty.power = on;
                pty.poll();
            };
        } else {
            bind(fake);
            modem.attach(fake);
            loader.setDsr = [this](bool on) {
                fake.dsrLine = on;
                fake.poll();
            };
        }
        firmwareFileName = WriteScratch(scratch, "flash_test_fw.bin", FirmwareFile());
        bootFileName = WriteScratch(scratch, "flash_test_boot.bin", BootFile());
        modemParms.VersionInfo.modemTypeCode = ModemTypeCodeOf(modemParms.VersionInfo.modemType);
        workingParms = currentParms = RadioParms{};
        dataFileName = "/tmp/doc/site.dat";
    }
    void TearDown() override {
        portPrimary().DeRegisterForAll(&forwarder);
        ReleaseCommPorts();
        productionFlag = engineeringFlag = debugFlag = false;
        workingParms = currentParms = RadioParms{};
    }
    void bind(platform::SerialPort& control) {
        portPrimary().DeRegisterForAll(&forwarder);
        portPrimary().InitCommCtrl(&control, 0, 1, nullptr);
        host.port = &portPrimary();
        host.callbacks = &forwarder;
        forwarder.to = [this](const DmpMessage& m) { logic.rxDmpData(m); };
        forwarder.raw = [this](const std::string& s) { logic.rxRawData(s); };
        forwarder.dsr = [this](bool on) { logic.rxDsrChange(on); };
        portPrimary().RegisterForDmpData(&forwarder, false);
        portPrimary().OverrideDmpSettings();
    }

    // What the Parms windows would do: read the modem (found or not), run the factory defaults or
    // program the record.
    bool answerParmsWindows() {
        if (!host.reads.empty() && (logic.flashState() == FlashState::ReadingParms ||
                                    logic.flashState() == FlashState::ParmsReadingBack)) {
            host.reads.clear();
            const bool found =
                logic.flashState() == FlashState::ParmsReadingBack ? !failReadBacks : readsFail == 0;
            if (logic.flashState() == FlashState::ReadingParms && readsFail > 0) --readsFail;
            if (found) currentParms = modemParms;
            logic.updateParms(found, false);
            return true;
        } else if (!host.rdwrs.empty() && (logic.flashState() == FlashState::DefaultsRunning ||
                                           logic.flashState() == FlashState::ParmsRestoring)) {
            const ParmsRdWrMode mode = host.rdwrs.back();
            host.rdwrs.clear();
            rdwrModes.push_back(mode);
            if (mode == ParmsRdWrMode::FactoryDefaults) {
                RadioParms defaults;
                defaults.VersionInfo = modemParms.VersionInfo;
                modemParms = defaults;
            }
            if (mode == ParmsRdWrMode::CopyAllUnattended) modemParms = workingParms;
            logic.programmingComplete(true);
            return true;
        }
        return false;
    }

    // Runs until the window closes, goes idle again or reaches stopAt; a quiet line lets the response
    // timer fire. Returns the ticks given.
    int run(int maxTimeouts = 200, double seconds = 60) {
        int timeouts = 0;
        QElapsedTimer guard;
        guard.start();
        while (!host.closed && guard.elapsed() < seconds * 1000 && logic.flashState() != stopAt) {
            if (host.settle) {
                host.settle = false;
                logic.onSettled();
            }
            waitForEvents();
            // The modem's restart message, awaited, is on its way once the line is switched back.
            const auto restartComing = [&] {
                return loader.restartAwaited() && logic.flashState() == FlashState::RestartAwaited;
            };
            if (modem.pendingReplies() > 0 || restartComing()) continue;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (modem.pendingReplies() > 0 || restartComing()) continue;
            // Bytes cross the kernel: the line is quiet once each end has taken all the other sent.
            if (onPty() && !LineAtRest(portPrimary(), modem)) continue;
            if (logic.flashState() == FlashState::PowerOffAwaited && loader.powered()) {
                loader.powerOff();
                continue;
            }
            if (logic.flashState() == FlashState::PowerOnAwaited && !loader.powered()) {
                loader.powerOn();
                continue;
            }
            if (answerParmsWindows()) continue;
            if (logic.flashState() == FlashState::Idle) break;
            if (host.settle) continue;
            if (!host.timerRunning) {
                if (logic.flashState() == FlashState::ParmsKept ||
                    logic.flashState() == FlashState::DefaultsDone ||
                    logic.flashState() == FlashState::ParmsRestored ||
                    logic.flashState() == FlashState::ParmsCompared) {
                    logic.activate();
                    continue;
                }
                break;
            }
            if (++timeouts > maxTimeouts) break;
            logic.onTimer();
        }
        return timeouts;
    }

    void start(const FlashJob& job) {
        host.closed = false;
        logic.load(job);
        logic.ok();
    }
    static FlashJob Firmware() {
        FlashJob j;
        j.progAppCode = true;
        j.checkExtTurnOn = true;
        return j;
    }
    std::string boxTexts() const {
        std::string all;
        for (const auto& b : boxes.shown()) all += b.text + "|";
        return all;
    }
    std::string written() const {
        std::string all;
        for (const auto& w : fake.writes) all += w;
        return all;
    }
    std::string expectedFirmwareSectors() const { return ExpectedFirmwareSectors(); }

    ScratchDir scratch;
    platform::FakeSerialPort fake;
    PowerDsrPort pty;
    SimModem modem;
    SimBootLoader loader{modem};
    FakeFlashHost host;
    ProgFlashLogic logic{host};
    PortForwarder forwarder;
    ScriptedMessageBoxes boxes;
    RadioParms modemParms = SimModem::DefaultRecord();
    std::vector<ParmsRdWrMode> rdwrModes;
    int readsFail = 0;                 // reads before the programming that find nothing
    bool failReadBacks = false;        // every read after it finds nothing
    std::optional<FlashState> stopAt;  // a step the run stops at
};

}  // namespace tgx::test
