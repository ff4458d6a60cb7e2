// The version request as a plain state machine on the window's request engine: the banner (with the
// DMP baud-rate search), then the board revision where the firmware answers it, shown as five lines.
// Nothing is stored.
#pragma once

#include <string>

#include "core/radioparms.h"
#include "link/messagestores.h"
#include "transfer/query_logic.h"

namespace tgx {

class VerReqstLogic {
  public:
    VerReqstLogic(QueryHost& host, classComm& port) : host_(host), engine_(host, port) {}

    enum State { Idle = 0, Banner = 1, BoardRev = 2 };

    double dstID = 0;

    void ok();
    void RxDmpData(const DmpMessage& message);
    void onResponseTimeout();
    void reset();

    int requestState() const { return requestState_; }
    int retryCount() const { return engine_.retryCount(); }
    const VersionInfo& versionRecord() const { return versionRecord_; }

    static std::string ResultText(const VersionInfo& v);

  private:
    Request request(State state);
    // The request ended without its answer (its message shown, or the line's own): the window closes.
    void failed();

    QueryHost& host_;
    RequestEngine engine_;
    int requestState_ = Idle;
    VersionInfo versionRecord_;
};

}  // namespace tgx
