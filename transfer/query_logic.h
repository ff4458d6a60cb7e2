// What the version, list information and memory read windows share: the host their request logic
// drives, and the unit address their requests go to on the primary port's link.
#pragma once

#include <string>

namespace tgx {

class QueryHost {
  public:
    virtual ~QueryHost() = default;
    virtual void startResponseTimer() = 0;
    virtual void stopResponseTimer() = 0;
    virtual bool isActiveChild() const = 0;
    // The main window's status-bar counter of resends: cleared (false) or advanced (true).
    virtual void incrementTestNumber(bool advance) = 0;
    virtual void closeWindow() = 0;
    // The window's read-out; a progress note is centred, a result left-aligned.
    virtual void showText(const std::string& text, bool centred) = 0;
};

// An NVX port carries plain text lines: a frame to unit 0 would never reach a type-4 modem there.
double QueryUnitAddress();

inline constexpr char kNoDsrText[] = "Make sure Modem is Connected to Serial Cable and Power is Applied!";

}  // namespace tgx
