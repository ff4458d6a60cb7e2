// What the version, list information and memory read windows share: the host their request logic
// drives, and the unit address their requests go to on the port's link.
#pragma once

#include <string>

#include "core/radioparms.h"
#include "link/requestengine.h"

namespace tgx {

class QueryHost : public RequestHost {
  public:
    virtual bool isActiveChild() const = 0;
    // The main window's status-bar counter of resends: cleared (false) or advanced (true).
    virtual void incrementTestNumber(bool advance) = 0;
    void requestResent() override { incrementTestNumber(true); }
    virtual void closeWindow() = 0;
    // The window's read-out; a progress note is centred, a result left-aligned.
    virtual void showText(const std::string& text, bool centred) = 0;
};

// The banner request's address: -1 (the bare line) on an NVX port, else unit 0.
double QueryUnitAddress(const classComm& port);

// The version banner's request to the unit: the bare command line (on an NVX link "TVR_BANNER").
bool SendBannerRequest(classComm& port, double dstID);
// That request, its reply read into `version`, which must outlive it.
Request BannerRequest(double dstID, VersionInfo& version);

inline constexpr char kNoDsrText[] = "Make sure Modem is Connected to Serial Cable and Power is Applied!";

}  // namespace tgx
