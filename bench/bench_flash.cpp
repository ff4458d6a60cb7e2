// A full firmware image flashed through the simulated boot loader pacing its line at 38400 baud.
// Reported: the time from the first block to the reset over the time the bytes of that stretch
// need on the wire in both directions (near 1: the program never keeps the line waiting); the
// waits the sequence makes on purpose (one response interval before the wake-up, the statistics
// and the first block; the settling and the modem's restart after "R") are counted apart.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>
#include <functional>
#include <utility>

#include "benchapp.h"
#include "core/filenames.h"
#include "core/radioparms.h"
#include "flashline.h"
#include "link/classcomm.h"
#include "link/messagestores.h"
#include "platform/msgbox.h"
#include "platform/serial.h"
#include "programming/bootloader.h"
#include "programming/flashimage.h"
#include "programming/progflash_logic.h"
#include "simmodem.h"
#include "simmodem/bootloader.h"

namespace {

using namespace tgx;

constexpr int kLoaderBaud = 38400;

// A firmware file of two full banks, each with its CRC at 0xC00.
std::string FirmwareFile() {
    FlashImage image(65536);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>((i * 7 + i / 256) & 0xFF);
    const std::string model = "Talvora-GX";
    std::copy(model.begin(), model.end(), image.begin() + 0x2000);
    image[0x2000 + model.size()] = 0;
    for (int b = 0; b < 2; ++b) {
        const size_t o = static_cast<size_t>(b) * 32768;
        image[o + 0xC04] = 29691 & 255;
        image[o + 0xC05] = 29691 >> 8;
        image[o + 0xC0E] = 2;
        const uint32_t crc =
            FlashBlockCrc(std::string_view(reinterpret_cast<const char*>(image.data()) + o + 0xC04, 29691));
        for (int k = 0; k < 4; ++k)
            image[o + 0xC00 + static_cast<size_t>(k)] = static_cast<uint8_t>(crc >> (8 * k));
    }
    return std::string(image.begin(), image.end());
}

// The window's side: real timers, the Parms windows answering at once, the moments that split the
// run into its waits and its transfer.
struct BenchHost : test::FlashLineHost {
    ProgFlashLogic* logic = nullptr;
    QTimer timer;
    bool closed = false;
    double poweredAt = 0, firstBlockAt = -1, resetAt = -1;
    uint64_t bytesAtFirstBlock = 0, bytesAtReset = 0;
    std::function<uint64_t()> lineBytes;
    QElapsedTimer clock;

    BenchHost() {
        QObject::connect(&timer, &QTimer::timeout, [this] { logic->onTimer(); });
        clock.start();
    }
    double now() const { return clock.nsecsElapsed() / 1e9; }
    void sendToLoader(const std::string& bytes) override {
        if (bytes[0] == 'W' && firstBlockAt < 0) {
            firstBlockAt = now();
            bytesAtFirstBlock = lineBytes();
        }
        if (bytes == kResetRequest) {
            resetAt = now();
            bytesAtReset = lineBytes();
        }
        FlashLineHost::sendToLoader(bytes);
    }
    bool isActiveChild() const override { return true; }
    bool runGoesOn() const override { return true; }
    void continueSoon() override {
        QTimer::singleShot(0, [this] { logic->continueAfterStep(); });
    }
    void startResponseTimer(int ms) override { timer.start(ms); }
    void stopResponseTimer() override { timer.stop(); }
    void requestResent() override {}
    void startTickTimer(int) override {}
    void stopTickTimer() override {}
    void startSettleDelay(int ms) override {
        QTimer::singleShot(ms, [this] { logic->onSettled(); });
    }
    void setLabelProgram(const std::string&) override {}
    void setLabelBootInfo(const std::string&) override {}
    void setPercent(int) override {}
    void setOkEnabled(bool) override {}
    void closeWindow() override { closed = true; }
    void incrementTestNumber(bool) override {}
    void readCurrentParameters(CurrentParmsSet) override {
        QTimer::singleShot(0, [this] {
            currentParms = test::SimModem::DefaultRecord();
            logic->updateParms(true, false);
        });
    }
    void openParmsRdWr(ParmsRdWrMode) override {
        QTimer::singleShot(0, [this] { logic->programmingComplete(true); });
    }
    bool saveFileAs() override { return true; }
    void displayFilenames() override {}
};

struct Forwarder : CommCallbacks {
    ProgFlashLogic* logic = nullptr;
    void RxRawData(std::string& s) override { logic->rxRawData(s); }
    void RxDsrChange(bool& f) override { logic->rxDsrChange(f); }
    void RxDmpData(int index) override { logic->rxDmpData(receivedMessageStores().dmpMessages[index]); }
};

void BM_FirmwareThroughTheBootLoader(benchmark::State& state) {
    bench::EnsureApplication();
    ScriptedMessageBoxes boxes;
    // A folder of its own, removed with what is in it when the benchmark ends.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        state.SkipWithError("no temporary folder for the firmware file");
        return;
    }
    const std::string path = (scratch.path() + "/firmware.bin").toStdString();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << FirmwareFile();
    const std::string previousFirmware = std::exchange(firmwareFileName, path);
    double taken = 0, wire = 0, before = 0, after = 0, perAck = 0;
    int failures = 0;
    for (auto _ : state) {
        platform::FakeSerialPort fake;
        test::SimModem modem;
        modem.attach(fake);
        test::SimBootLoader loader(modem);
        loader.setDsr = [&fake](bool on) {
            fake.dsrLine = on;
            fake.poll();
        };
        BenchHost host;
        ProgFlashLogic logic(host);
        Forwarder forwarder;
        host.port = &portPrimary();
        host.callbacks = &forwarder;
        host.logic = &logic;
        host.lineBytes = [&modem] { return modem.bytesIn + modem.bytesOut; };
        forwarder.logic = &logic;
        portPrimary().InitCommCtrl(&fake, 0, 1, nullptr);
        portPrimary().RegisterForDmpData(&forwarder, false);
        portPrimary().OverrideDmpSettings();
        modem.paceBaud = kLoaderBaud;

        FlashJob job;
        job.progAppCode = true;
        logic.load(job);
        logic.ok();
        QTimer guard;
        guard.setSingleShot(true);
        guard.start(120000);
        while (!host.closed && guard.isActive()) {
            if (logic.flashState() == FlashState::PowerOffAwaited && loader.powered()) loader.powerOff();
            if (logic.flashState() == FlashState::PowerOnAwaited && !loader.powered()) {
                host.poweredAt = host.now();
                loader.powerOn();
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const double end = host.now();
        const double seconds = host.resetAt - host.firstBlockAt;
        const double wireSeconds =
            static_cast<double>(host.bytesAtReset - host.bytesAtFirstBlock) * 10.0 / kLoaderBaud;
        state.SetIterationTime(seconds);
        taken += seconds;
        wire += wireSeconds;
        before += host.firstBlockAt - host.poweredAt;
        after += end - host.resetAt;
        perAck += (seconds - wireSeconds) / std::max(1, loader.blocksWritten);
        failures += loader.blocksWritten != 464 || boxes.shown().size() != 1 ||
                    boxes.shown()[0].text != "Flash Programming Complete.";
        boxes.clear();
        portPrimary().DeRegisterForAll(&forwarder);
        ReleaseCommPorts();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ratio"] = wire > 0 ? taken / wire : 0;
    state.counters["wire_s"] = wire / n;
    state.counters["waits_before_s"] = before / n;
    state.counters["restart_s"] = after / n;
    state.counters["gap_per_block_ms"] = perAck / n * 1000;
    state.counters["failed"] = failures;
    firmwareFileName = previousFirmware;
}

// A run takes about twenty seconds on the paced line: five repetitions give mean, median and spread.
BENCHMARK(BM_FirmwareThroughTheBootLoader)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime();

}  // namespace
