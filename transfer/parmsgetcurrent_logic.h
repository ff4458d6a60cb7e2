// The current-settings fetch as a plain state machine: reads the modem on the primary port by itself
// (the programmable set, with the calibration tables when asked), replaces currentParms whole after
// a complete read and ends; nothing is ever written to the modem.
#pragma once

#include <cstdint>

#include "transfer/parmsread.h"
#include "windowbase/parmmodes.h"

namespace tgx {

class GetCurrentHost : public TransferHost {
  public:
    virtual void closeWindow() = 0;
};

class ParmsGetCurrentLogic {
  public:
    ParmsGetCurrentLogic(GetCurrentHost& host, classComm& port)
        : host_(host), engine_(host, port), reader_(host, engine_) {}

    CurrentParmsSet parmsSet = CurrentParmsSet::None;
    double dstID = 0;
    bool readSucceeded = false;
    bool modemTypeMismatch = false;

    void reset();
    // The auto-start tick once the window is at the front.
    void autoStart();
    void RxDmpData(const DmpMessage& message);
    void onResponseTimeout();
    void cancel();

    // The step whose reply is awaited; Idle between reads.
    ReadStep step() const { return reader_.step(); }
    bool running() const { return step() != ReadStep::Idle; }
    const ParmsReader& reader() const { return reader_; }

  private:
    void fail(const char* text);

    GetCurrentHost& host_;
    RequestEngine engine_;
    ParmsReader reader_;
};

}  // namespace tgx
