// A TCP modem that never stops sending: the port reads a few chunks per turn of the event loop, so
// a request's time-out still fires on time while every decoder is busy, and what waits unread
// stays bounded.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "link/dmpframe.h"
#include "link/syncframe.h"
#include "port_fixture.h"
#include "testsupport.h"

namespace tgx::test {
namespace {

// Counts what it is handed without keeping it; each raw chunk is one read of the port.
struct CountingWindow : QObject, CommCallbacks {
    long long calls = 0;
    long long reads = 0;
    std::function<void()> onRead;
    void RxDecodedData(int&, int&, std::vector<int16_t>&) override { ++calls; }
    void RxDmpData(int) override { ++calls; }
    void RxCrLfData(std::string) override { ++calls; }
    void RxSRecordData(int) override { ++calls; }
    void RxRawData(std::string&) override {
        ++calls;
        ++reads;
        if (onRead) onRead();
    }
};

// A peer on loopback that writes `block` again and again from its own thread until stopped.
class Flooder {
  public:
    explicit Flooder(std::string block) : block_(std::move(block)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 1) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            const int c = accept(listener_, nullptr, nullptr);
            if (c < 0) return;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (!stop_ && std::chrono::steady_clock::now() < until) {
                const ssize_t n = send(c, block_.data(), block_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n > 0)
                    sent_ += n;
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            flooding_ = false;
            close(c);
        });
    }
    ~Flooder() {
        stop_ = true;
        shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        close(listener_);
    }
    int port() const { return port_; }
    bool flooding() const { return flooding_; }
    long long sent() const { return sent_; }

  private:
    std::string block_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false}, flooding_{true};
    std::atomic<long long> sent_{0};
    std::thread thread_;
};

std::string mixedTraffic() {
    const int16_t payload[] = {0x10, 1, 2};
    const std::string unit = std::string(1, kNak) + MessSyncEsc(payload, SyncEscSettings{}) + "L\r\n";
    std::string block;
    while (block.size() < 65536) block += unit;
    return block;
}

TEST(PortFlood, ATimeOutFiresOnTimeWhileEveryDecoderIsFlooded) {
    ScriptedMessageBoxes boxes;
    Flooder modem(mixedTraffic());
    ASSERT_NE(modem.port(), 0);
    platform::FakeSerialPort serial;
    platform::NetSocket tcp;
    auto port = std::make_unique<classComm>();
    port->InitCommCtrl(&serial, 0, 1, nullptr);
    port->InitTcpCtrl(&tcp);
    port->tcpRemoteHost = "127.0.0.1";
    port->tcpRemotePort = modem.port();
    port->tcpUseIpPort = true;
    port->RestoreTcpUseIpPort();
    CountingWindow w;
    for (auto list : {classComm::DecodedData, classComm::DmpData, classComm::RxCrLf, classComm::SRecord,
                      classComm::RawData})
        port->Register(list, &w);
    ASSERT_TRUE(port->GetCommPortOpen()) << boxes.shown().size();
    ASSERT_TRUE(runEventsUntil([&] { return w.calls > 1000; }));

    // The time-out of a request sent now fires at the next turn of the event loop once it is due:
    // the port reads no more than a few chunks of the flood after that, however busy the machine
    // (each turn takes a few from each of its sources; a port that read what waits until none was
    // left would read up to the socket's limit, some fifty).
    constexpr int kTimeoutMs = 300;
    constexpr int kFewChunks = 16;
    QElapsedTimer clock;
    clock.start();
    bool fired = false, firedDuringFlood = false;
    long long readsAtDue = -1, readsAfterDue = -1;
    w.onRead = [&] {
        if (readsAtDue < 0 && clock.elapsed() >= kTimeoutMs) readsAtDue = w.reads - 1;
    };
    QTimer::singleShot(kTimeoutMs, Qt::PreciseTimer, [&] {
        fired = true;
        firedDuringFlood = modem.flooding();
        if (readsAtDue < 0) readsAtDue = w.reads;
        readsAfterDue = w.reads - readsAtDue;
    });
    ASSERT_TRUE(runEventsUntil([&] { return fired; }));
    EXPECT_TRUE(firedDuringFlood);
    EXPECT_LE(readsAfterDue, kFewChunks) << "reads of the flood after the time-out was due";
    RecordProperty("reads_after_due", static_cast<int>(readsAfterDue));
    EXPECT_GT(w.calls, 1000);
    port.reset();
}

// Unread input stops at the socket's limit; the peer is held back, nothing is dropped.
TEST(PortFlood, WhatWaitsUnreadStaysBounded) {
    Flooder modem(std::string(65536, 'x'));
    ASSERT_NE(modem.port(), 0);
    platform::NetSocket tcp;
    bool connected = false;
    uint64_t events = 0;
    tcp.onConnect = [&] { connected = true; };
    tcp.onRead = [&] { ++events; };  // takes nothing
    tcp.setAddressFamily(platform::kAddressFamilyInet);
    tcp.setProtocol(platform::kProtocolDefault);
    tcp.setSocketType(platform::kSocketTypeStream);
    tcp.setHostName("127.0.0.1");
    tcp.setRemotePort(platform::ToControlPort(modem.port()));
    tcp.connect();
    ASSERT_TRUE(runEventsUntil([&] { return connected; }, 5000));
    // The peer never stops: only the socket's limit ends the reads, which go up to it.
    ASSERT_TRUE(runEventsUntil([&] { return tcp.inputCount() >= platform::NetSocket::kReceiveLimit; }))
        << tcp.inputCount();
    EXPECT_GT(events, 0u);
    const std::string waiting = tcp.read(4 << 20);
    EXPECT_GT(waiting.size(), 0u);
    EXPECT_LE(static_cast<int64_t>(waiting.size()), platform::NetSocket::kReceiveLimit);
    EXPECT_EQ(static_cast<int64_t>(waiting.size()), platform::NetSocket::kReceiveLimit) << "read up to it";
    EXPECT_GT(modem.sent(), 0);
    tcp.onRead = nullptr;
    tcp.abort();
}

}  // namespace
}  // namespace tgx::test
