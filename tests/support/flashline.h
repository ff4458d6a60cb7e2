// What a flash run asks of its window about the line, answered on a real port object: the boot
// loader's line and the modem's, and who listens on them. The flash tests and the flash benchmark
// share it, so that both drive the port as the window does.
#pragma once

#include <string>

#include "link/classcomm.h"
#include "programming/progflash_logic.h"

namespace tgx::test {

struct FlashLineHost : FlashHost {
    classComm* port = nullptr;
    CommCallbacks* callbacks = nullptr;

    void sendToLoader(const std::string& bytes) override {
        port->SendString(bytes, PortTxMode::BufferedNoHandshake);
    }
    bool dsr() const override { return port->GetDSR(); }
    bool openPortForRun() override {
        port->CloseCommPort();
        port->OpenCommPort(true);
        return true;
    }
    void setLoaderLine() override {
        port->OverrideHandshaking(PortTxMode::BufferedNoHandshake, false, 0);
        port->OverrideSettings(38400, false, 8, 1, "n");
    }
    void setDmpLine() override { port->OverrideDmpSettings(); }
    void listenToLoader() override {
        port->RegisterForRawData(callbacks, false);
        port->RegisterForDsrChange(callbacks, false);
        port->DeRegisterForDmpData(callbacks);
    }
    void stopDsr() override { port->DeRegisterForDsrChange(callbacks); }
    void listenToModem() override {
        port->RegisterForDmpData(callbacks, false);
        port->DeRegisterForRawData(callbacks);
    }
    void deRegisterAll() override { port->DeRegisterForAll(callbacks); }
};

}  // namespace tgx::test
