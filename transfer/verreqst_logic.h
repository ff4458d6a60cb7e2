// The version request as a plain state machine: the banner (with the DMP baud-rate search), then
// the board revision where the firmware answers it, shown as five lines. Nothing is stored.
#pragma once

#include <string>

#include "core/radioparms.h"
#include "link/messagestores.h"
#include "transfer/query_logic.h"

namespace tgx {

class VerReqstLogic {
  public:
    explicit VerReqstLogic(QueryHost& host) : host_(host) {}

    enum State { Idle = 0, Banner = 1, BoardRev = 2 };

    double dstID = 0;

    void ok();
    void RxDmpData(const DmpMessage& message);
    void onResponseTimeout();
    void reset() { requestState_ = Idle; }

    int requestState() const { return requestState_; }
    int retryCount() const { return retryCount_; }
    const VersionInfo& versionRecord() const { return versionRecord_; }

    static std::string ResultText(const VersionInfo& v);

  private:
    void sendBanner();
    void sendBoardRev();
    void fail(const char* text);

    QueryHost& host_;
    int requestState_ = Idle;
    int retryCount_ = 0;
    std::string replyText_;
    VersionInfo versionRecord_;
};

}  // namespace tgx
