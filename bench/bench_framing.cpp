// Decode throughput of each framing decoder on a long stream of valid frames, fed in chunks of
// about what one receive event brings at the fastest line speed (a fifth of a second at 115200
// baud). Frames are sized so that no chunk holds more than the 32 messages a feed completes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "link/framing.h"

namespace {

using namespace tgx;

constexpr size_t kStreamBytes = 1 << 20;
constexpr size_t kChunk = 2048;

// Whole units are appended until the size is reached, so the stream overshoots by less than one
// unit and never ends inside a frame. An empty unit would loop forever.
std::string Repeat(const std::string& unit) {
    std::string stream;
    while (stream.size() < kStreamBytes) stream += unit;
    return stream;
}

// The decoder behind feed lives outside the loop because a frame can straddle two chunks, or two
// passes only at a frame boundary. Chunks are views into stream, and substr shortens the last one.
template <typename Feed>
void Run(benchmark::State& state, const std::string& stream, Feed feed) {
    int64_t messages = 0;
    for (auto _ : state) {
        for (size_t at = 0; at < stream.size(); at += kChunk)
            messages += feed(std::string_view(stream).substr(at, kChunk)).count;
    }
    state.counters["messages"] =
        benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
    // The real stream size is counted, not kStreamBytes, because Repeat overshoots.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}

// One byte value per element, 0 to 255. As 37 is odd, values repeat only after 256 elements:
// element 7 is 259 & 255 = 3.
std::vector<int16_t> Payload(size_t n) {
    std::vector<int16_t> p;
    for (size_t i = 0; i < n; ++i) p.push_back(static_cast<int16_t>((i * 37) & 255));
    return p;
}

void BM_SyncEscDecoder(benchmark::State& state) {
    const SyncEscSettings settings;
    const std::string stream = Repeat(MessSyncEsc(Payload(200), settings));
    // Static, so the store is built once and kept when the library calls this function again with
    // more iterations.
    static MessageStore<DecodedMessage> store;
    SyncEscDecoder decoder(store, kPrimarySlotBase);
    Run(state, stream, [&](std::string_view chunk) { return decoder.feed(chunk, settings); });
}
BENCHMARK(BM_SyncEscDecoder);

void BM_SyncEscRS485Decoder(benchmark::State& state) {
    const SyncEscSettings settings;
    const std::vector<int16_t> data = Payload(200);
    const std::string stream = Repeat(MessSyncEscRS485(0x10, kOwnStationAddress, data, settings));
    static MessageStore<DecodedMessageRS485> store;
    SyncEscRS485Decoder decoder(store, kPrimarySlotBase);
    Run(state, stream, [&](std::string_view chunk) { return decoder.feed(chunk, settings); });
}
BENCHMARK(BM_SyncEscRS485Decoder);

void BM_DmpDecoder(benchmark::State& state) {
    std::string text;
    // Lines of 21 bytes for one-digit numbers and 22 for the rest give 430 bytes of text per
    // frame.
    for (int i = 0; i < 20; ++i) text += "PARAMETER " + std::to_string(i) + " = 12345\r\n";
    const std::string stream = Repeat(MessDmp(text, 0x1A2B, 's', 0));
    static MessageStore<DmpMessage> store;
    DmpDecoder decoder(store, kPrimarySlotBase);
    Run(state, stream, [&](std::string_view chunk) { return decoder.feed(chunk); });
}
BENCHMARK(BM_DmpDecoder);

void BM_SRecordDecoder(benchmark::State& state) {
    // The 64 data bytes take 128 hex digits, so a 2048-byte chunk completes 16 records at most.
    const std::string stream = Repeat(MessSRecord(0x1000, Payload(64)).line() + "\r\n");
    static MessageStore<SRecordMessage> store;
    SRecordDecoder decoder(store, kPrimarySlotBase);
    Run(state, stream, [&](std::string_view chunk) { return decoder.feed(chunk); });
}
BENCHMARK(BM_SRecordDecoder);

// The line is 81 bytes long, so a chunk can hold 26 line ends at most, still under the limit of
// 32. This decoder takes no message store.
void BM_CrLfDecoder(benchmark::State& state) {
    const std::string stream =
        Repeat("RSSI -87 dBm, TEMP 31 C, VOLTS 13.8, FREQ 450.125000 MHz, POWER 2.0 W, ERRORS 0\r\n");
    CrLfDecoder decoder;
    Run(state, stream, [&](std::string_view chunk) { return decoder.feed(chunk); });
}
BENCHMARK(BM_CrLfDecoder);

}  // namespace
