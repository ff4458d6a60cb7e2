// A port object on the fake serial control, and a window that records every callback it gets.
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/classcomm.h"
#include "platform/msgbox.h"
#include "platform/serial.h"

namespace tgx::test {

// Each override reduces its callback to one short string, so a test can compare a whole sequence
// of calls at once: op 16 with a length of 2 is logged as "Decoded:16/2". The data values
// themselves are not recorded.
struct RecordingWindow : QObject, CommCallbacks {
    std::vector<std::string> log;
    std::function<void(const std::string&)> onCall;  // runs inside each callback

    // The entry is in the log before the hook runs, so a hook sees its own call there. The test of
    // onCall is needed because calling an empty std::function throws.
    void note(std::string what) {
        log.push_back(what);
        if (onCall) onCall(what);
    }
    void RxDecodedData(int& op, int& len, std::vector<int16_t>&) override {
        note("Decoded:" + std::to_string(op) + "/" + std::to_string(len));
    }
    void RxDecodedDataRS485(int& op, int&, std::vector<int16_t>&, int32_t& src) override {
        note("RS485:" + std::to_string(op) + "<" + std::to_string(src));
    }
    void RxDmpData(int index) override { note("Dmp:" + std::to_string(index)); }
    void RxSRecordData(int index) override { note("SRec:" + std::to_string(index)); }
    void RxRawData(std::string& s) override { note("Raw:" + s); }
    void RxCrLfData(std::string s) override { note("Line:" + s); }
    void RxBreakSignal() override { note("Break"); }
    void RxCtsChange(bool& f) override { note(f ? "CTS=1" : "CTS=0"); }
    void RxDcdChange(bool& f) override { note(f ? "DCD=1" : "DCD=0"); }
    void RxDsrChange(bool& f) override { note(f ? "DSR=1" : "DSR=0"); }
    void TxCtsTimeout() override { note("CtsTimeout"); }
    void TxComplete() override { note("TxComplete"); }
};

// The port is declared last and so destroyed first, while the fake control it was given and the
// message boxes still exist.
class PortTest : public ::testing::Test {
  protected:
    ScriptedMessageBoxes boxes;
    platform::FakeSerialPort fake;
    std::unique_ptr<classComm> port = std::make_unique<classComm>();

    // A derived fixture with its own SetUp must call this one before it uses the port.
    void SetUp() override { port->InitCommCtrl(&fake, 0, 1, nullptr); }

    // Calls the timer handler directly, so no real time passes and no event loop is needed.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) port->timerCtrl_Timer();
    }
    std::string shownTexts() const {
        std::string all;
        for (const auto& b : boxes.shown()) all += b.text + "|";
        return all;
    }
    std::string allWrites() const {
        std::string all;
        for (const auto& w : fake.writes) all += w;
        return all;
    }
};

}  // namespace tgx::test
