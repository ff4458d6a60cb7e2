// Receive dispatch throughput: DMP frames through ProcessRx to two registered windows, the path
// every modem reply takes.
#include <benchmark/benchmark.h>

#include <memory>

#include "benchapp.h"

#include "link/classcomm.h"
#include "link/dmpframe.h"
#include "platform/msgbox.h"
#include "platform/serial.h"

namespace {

struct CountingWindow : tgx::CommCallbacks {
    int64_t calls = 0;
    size_t bytes = 0;
    void RxDmpData(int index) override {
        ++calls;
        bytes += tgx::receivedMessageStores().dmpMessages[index].data.size();
    }
};

void BM_DispatchDmpFrames(benchmark::State& state) {
    tgx::bench::EnsureApplication();
    tgx::ScriptedMessageBoxes boxes;
    tgx::platform::FakeSerialPort fake;
    auto port = std::make_unique<tgx::classComm>();
    port->InitCommCtrl(&fake, 0, 1, nullptr);
    CountingWindow a, b;
    port->RegisterForDmpData(&a);
    port->RegisterForDmpData(&b);
    // Replies of type "r" are not acknowledged, so only the dispatch is measured.
    std::string chunk;
    for (int i = 0; i < static_cast<int>(state.range(0)); ++i)
        chunk += tgx::MessDmp("RSSI=-087 FWD=2.0 REV=0.1 TEMP=031 BATT=13.6:Ok", 4660, 'r', 0);
    for (auto _ : state) {
        std::string rx = chunk;
        port->ProcessRx(rx);
        benchmark::DoNotOptimize(a.calls);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(chunk.size()));
    port.reset();
}
BENCHMARK(BM_DispatchDmpFrames)->Arg(1)->Arg(8)->Arg(32);

}  // namespace
