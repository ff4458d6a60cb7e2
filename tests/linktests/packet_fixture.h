// The packet test engine on fake ports and a fake window, driven by a tick pump. A port can hand
// what it sends straight to the engine as the other end would (Y-cable, or the far port's echo),
// after a change a test makes to it (lost, short, spoilt packets).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/syncframe.h"
#include "linktests/packettest_logic.h"
#include "platform/clock.h"

namespace tgx::test {

struct SentMessage {
    int16_t opcode;
    std::vector<int16_t> data;
    PortTxMode mode;
};

class FakePacketPort : public PacketPort {
  public:
    int bits = 8;
    double bps = 960;
    bool failSends = false;
    std::vector<SentMessage> sent;
    std::vector<std::string> texts;
    // What the far end makes of each message; nullopt: it is lost.
    std::function<void(const SentMessage&)> onSend;

    int dataBits() const override { return bits; }
    int compensatedSyncChar() const override { return GetCompensatedSyncChar(SyncEscSettings{bits}); }
    int compensatedEscChar() const override { return GetCompensatedEscChar(SyncEscSettings{bits}); }
    double bytesPerSecond() const override { return bps; }
    bool sendMessage(int16_t opcode, ConstByteSpan data, PortTxMode txMode) override {
        if (failSends) return false;
        sent.push_back({opcode, {data.begin(), data.end()}, txMode});
        if (onSend) onSend(sent.back());
        return true;
    }
    bool sendText(const std::string& text, PortTxMode) override {
        if (failSends) return false;
        texts.push_back(text);
        return true;
    }
};

class FakePacketHost : public PacketHost {
  public:
    bool active = true;
    PacketStats shown;
    std::vector<bool> stops;  // resumable flag of each runStopped
    int starts = 0;
    std::vector<std::pair<int, int>> steps;
    std::vector<bool> secondaryPrepared;
    double calculatedTicks = -1;
    int32_t hostTicks = -1;
    double returnTime = -1;
    std::function<void(int16_t, int16_t)> onStep;

    bool timeRuns() const override { return active; }
    // Bumped at each (re)start: a timer restarted during a tick has its next tick a full tick later.
    int starts_[3] = {0, 0, 0};
    void startTimer(PacketTimer t) override { ++starts_[static_cast<int>(t)]; }
    void stopTimer(PacketTimer) override {}
    void showCounts(const PacketStats& s) override { shown = s; }
    void showPercentages(const PacketStats&) override {}
    void showCalculatedTicks(double t) override { calculatedTicks = t; }
    void showHostTicks(int32_t t) override { hostTicks = t; }
    void showReturnTime(double s) override { returnTime = s; }
    void runStarted() override { ++starts; }
    void runStopped(bool resumable) override { stops.push_back(resumable); }
    void showStep(int16_t d, int16_t b) override {
        steps.emplace_back(d, b);
        if (onStep) onStep(d, b);
    }
    void prepareSecondary(bool force) override { secondaryPrepared.push_back(force); }
};

class PacketEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine.sizes = {4, 8, 16, 32, 64, 128, 256};
        engine.dataBytesPerPacket = 64;
        platform::SetMonotonicSource([this] { return now; });
    }
    void TearDown() override { platform::SetMonotonicSource({}); }

    // The Y-cable: every host packet comes back to the primary port, changed by `change`.
    void yCable(std::function<std::optional<std::vector<int16_t>>(std::vector<int16_t>)> change = {}) {
        primary.onSend = [this, change](const SentMessage& m) {
            std::optional<std::vector<int16_t>> back = m.data;
            if (change) back = change(m.data);
            if (back) later(m.opcode, *back);
        };
    }
    // What a port sends arrives within the tick, never inside the send.
    void echoBack(FakePacketPort& port) {
        port.onSend = [this](const SentMessage& m) { later(m.opcode, m.data); };
    }
    void later(int opcode, const std::vector<int16_t>& data) { pending.emplace_back(opcode, data); }
    // Delivers what was on its way when called.
    void flush() {
        auto now = std::move(pending);
        pending.clear();
        for (const auto& [op, data] : now) deliver(op, data);
    }
    void deliver(int opcode, const std::vector<int16_t>& data) {
        engine.RxDecodedData(opcode, static_cast<int>(data.size()), data);
    }
    // One 125 ms tick of each running timer.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            now += 0.125;
            flush();
            const int gen[3] = {host.starts_[0], host.starts_[1], host.starts_[2]};
            for (PacketTimer t : {PacketTimer::TestTx, PacketTimer::Response, PacketTimer::TestRx})
                if (host.starts_[static_cast<int>(t)] == gen[static_cast<int>(t)]) engine.onTick(t);
        }
    }
    bool anyTimer() const {
        return engine.timerRunning(PacketTimer::TestTx) || engine.timerRunning(PacketTimer::Response) ||
               engine.timerRunning(PacketTimer::TestRx);
    }
    void startSingle(PacketConfig config, double packets) {
        engine.config = config;
        engine.packetsField = packets;
        int16_t a = 0, b = 0, c = 0, d = 0;
        engine.start(0, 0, a, b, c, d);
    }

    double now = 1000.0;
    std::vector<std::pair<int, std::vector<int16_t>>> pending;
    FakePacketHost host;
    FakePacketPort primary, secondary;
    PacketTestEngine engine{host, primary, secondary};
};

}  // namespace tgx::test
