// What the port settings dialog shows of the two port objects and what its OK writes back: the
// choice lists of each field, the values of each side and of the advanced settings, the dialog's own
// swap, and the apply sequence (close the ports in use, write, reopen). Widget-free.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/txmodes.h"

namespace tgx {

class classComm;

enum class PortKind { Com, Ip, Nvx };

// The fixed remote port of the NVX mode.
inline constexpr int32_t kNvxRemotePort = 6666;
// The least IP reply interval, and the most the dialog's field takes (600 s).
inline constexpr int32_t kMinIpResponseMs = 1500;
inline constexpr int32_t kMaxIpResponseMs = 600000;

// One item of a drop-down list: its text and the value it stands for.
struct Choice {
    std::string text;
    int32_t value = 0;
    bool operator==(const Choice&) const = default;
};
using ChoiceList = std::vector<Choice>;
// A list item that stands for a Tx mode, valued by the mode's number.
inline Choice TxModeChoice(const char* text, PortTxMode mode) {
    return {text, static_cast<int32_t>(mode)};
}

ChoiceList PortNumberChoices();                // "COM1" to "COM32"
ChoiceList BaudRateChoices(bool engineering);  // ascending
ChoiceList DataBitsChoices(bool engineering);  // "7", "8" or "4" to "8"
ChoiceList ParityChoices();                    // "None", "Odd", "Even", valued by their lower-case letter
ChoiceList StopBitsChoices();                  // "1", "2"
ChoiceList DtrChoices();                       // "No" 0, "Yes" 1
ChoiceList TxModeChoices();                    // the seven modes 0 to 6
ChoiceList DmpBaudRateChoices();               // "110" to "115200"

// The position of `value` in the list. A value the list has no item for is added as an item of its
// own (`extraText`, or the value's decimal text), so the dialog shows what is stored and OK keeps it.
int SelectChoice(ChoiceList& list, int32_t value, const std::string& extraText = {});

// What one side of the dialog shows.
struct PortSide {
    int32_t portNumber = 1;
    int32_t baudRate = 9600;
    int32_t dataBits = 8;
    int32_t parity = 'n';  // the lower-case first letter of the parity text
    int32_t stopBits = 1;
    bool dtrEnabled = false;
    int32_t txMode = static_cast<int32_t>(PortTxMode::BufferedNoHandshake);  // as the list holds it
    std::string host;
    int32_t remotePort = 23;  // the remembered remote port, not the 6666 shown for NVX
    PortKind kind = PortKind::Com;
    bool operator==(const PortSide&) const = default;
};

// The advanced settings, shown from the primary port and applied to both.
struct AdvancedSettings {
    bool ignoreDcd = true;
    double dcdTimeout = 1.5;
    int32_t syncChar = 186;
    int32_t escChar = 218;
    double ctsTimeout = 1.0;
    int32_t ipResponseMs = kMinIpResponseMs;
    int32_t dmpBaudRate = 9600;
    bool operator==(const AdvancedSettings&) const = default;
};

struct PortSettingsValues {
    PortSide primary;
    PortSide secondary;
    AdvancedSettings advanced;
    bool operator==(const PortSettingsValues&) const = default;
};

PortSide ReadPortSide(const classComm& port);
AdvancedSettings ReadAdvancedSettings(const classComm& port);
PortSettingsValues ReadPortSettings(const classComm& primary, const classComm& secondary);

// Seconds in the field to the port's milliseconds: rounded to the nearest, never below 1500.
int32_t IpResponseMsFromSeconds(double seconds);
// The dialog's swap: the two sides change places with everything they show, the remembered remote
// ports included, whatever kind either side is.
void SwapSides(PortSettingsValues& values);

enum class ApplyResult { Applied, SamePortNumbers, RefusedForRun };
// OK: refuses two sides on one COM number, and (as every change of the ports, link/portswap.h) a
// change while a window's run works with a port (the dialog keeps the front); otherwise closes both ports,
// writes into each side only what differs between `shown` (what the dialog was filled with) and `edited`
// (what it holds now) and the advanced settings of `edited` whole into both ports, makes the configured IP
// and NVX choices the working ones and reopens the ports that were in use; then `closeDialog` runs while the
// ports hold their retries, so that the window that comes to the front takes a reopen that failed as told.
ApplyResult ApplyPortSettings(classComm& primary, classComm& secondary, const PortSettingsValues& shown,
                              const PortSettingsValues& edited,
                              const std::function<void()>& closeDialog = {});

}  // namespace tgx
