// Hands what a port object receives to the sequence under test, as the window's callbacks do: each
// kind the test gives a function for goes to it, the rest is dropped. A device-management message
// goes as a copy of its slot in the shared store.
#pragma once

#include <functional>
#include <string>

#include "link/callbacks.h"
#include "link/messagestores.h"

namespace tgx::test {

struct PortForwarder : CommCallbacks {
    std::function<void(const DmpMessage&)> to;  // the device-management messages
    std::function<void(bool)> dsr;
    std::function<void(const std::string&)> raw;
    std::function<void(const std::string&)> crlf;
    std::function<void(const std::string& data, const std::string& peer, int port)> udp;

    void RxDmpData(int index) override {
        const DmpMessage m = receivedMessageStores().dmpMessages[index];
        if (to) to(m);
    }
    void RxDsrChange(bool& on) override {
        if (dsr) dsr(on);
    }
    void RxRawData(std::string& text) override {
        if (raw) raw(text);
    }
    void RxCrLfData(std::string line) override {
        if (crlf) crlf(line);
    }
    void RxUdpData(std::string& data, std::string peer, int port) override {
        if (udp) udp(data, peer, port);
    }
};

}  // namespace tgx::test
