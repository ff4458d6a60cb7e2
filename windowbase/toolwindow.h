// The tool windows as every window folder and the shell see them: the id, name and settings section
// of each tool window (in the order the sections are read and written), the public variables an
// opener sets before showing one, and the interface a tool window offers the shell and the other
// windows. Each window folder registers the windows it builds (windowbase/windowregistry.h); a window
// no folder has registered yet has no factory, and its menu items stay visible but disabled.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "windowbase/parmmodes.h"

class QObject;
class QWidget;

namespace tgx {

class CommCallbacks;
class classComm;

enum class WindowId {
    formRadioParms,
    formVerReqst,
    formListRequest,
    formProgCommentID,
    formPortSettings,
    formComStats,
    formLinkTst,
    formOffLine,
    formOnLine,
    formDiagFilt,
    formUserTest,
    formPingTest,
    terminalTextPrimary,
    terminalTextSecondary,
    terminalTextTcp,
    terminalTextUdp,
    terminalHexPrimary,
    terminalHexSecondary,
    terminalHexTcp,
    terminalHexUdp,
    formProgFlash,
    formProdTest,
    formProdFreqs,
    formTune,
    formDacVals,
    formRxGain,
    formProgRssi,
    formProgPwr,
    formTestLEDs,
    formProgSN,
    formEngTest,
    formTempComp,
    formMemRead,
    formPacketTst,
    formTstArray,
    formDiagTst,
    formPortTest,
    formMicroScada,
    formParmsRdWr,
    formParmsGetCurrent,  // keeps no settings
    Count,
    None = Count
};
inline constexpr int kWindowCount = static_cast<int>(WindowId::Count);

// What the flash window is told to do.
struct FlashJob {
    bool autoStart = false;
    bool progBootCode = false;
    bool progAppCode = false;
    bool progChanTable = false;
    bool progEraseParms = false;
    bool checkExtTurnOn = false;
    bool upgradeBootCode = false;
    bool readBootCodeVerOnly = false;
    bool operator==(const FlashJob&) const = default;
};

// The public variables that openers set before showing a window; each window reads the ones it has.
struct WindowOptions {
    ParmsRdWrMode parmMode = ParmsRdWrMode::None;             // the Parms Read/Write window's
    CurrentParmsSet currentParmsSet = CurrentParmsSet::None;  // the current-settings window's
    bool autoStart = false;
    bool autoReset = false;
    bool promptProgChans = false;
    bool check4ParmChanges = false;
    int32_t dstID = 0;
    int32_t nvxShortID = 0;
    FlashJob flash;
    // The calibration windows the production test window opens: offsets (Hz) added to the tune
    // point's frequencies, and the receive-gain goal (volts peak-to-peak).
    int32_t rxFreqOffset = 0;
    int32_t txFreqOffset = 0;
    float autoRxGainVpp = 0.0f;
    // The run the window is opened for (its opener's window, as the ports know it): only the windows
    // a run opens for itself act on its line with it. Null: opened by the user.
    const QObject* forRun = nullptr;
};

// The options with which the production test window opens the power, RSSI and receive-gain windows
// (F8, F7, F4): the offsets of its lists (Hz) and the receive-gain goal.
WindowOptions CalibrationOptions(int32_t rxFreqOffset, int32_t txFreqOffset, float autoRxGainVpp = 0.0f);

// The options with which a window has the Parms Read/Write window run `mode` by itself: it starts at
// once and resets the modem without asking or reporting, and checks no open editor first.
// `nvxShortID` is the unit's own Short ID, the document's "Origin Address".
WindowOptions UnattendedTransferOptions(ParmsRdWrMode mode, int32_t nvxShortID);

// A window that wants the modem's current parameters once a read ends.
class ParmsReceiver {
  public:
    virtual ~ParmsReceiver() = default;
    virtual void UpdateParms(bool& parmsWereFound, bool& typeMismatch) = 0;
};

// One tool window for the whole run. The object lives from start-up to shut-down and keeps the
// window's restored settings; the widget itself exists only while the window is loaded.
class ToolWindow {
  public:
    virtual ~ToolWindow() = default;
    virtual bool loaded() const = 0;
    // Loads the window when needed and shows it modeless, taking the options it knows.
    virtual void show(const WindowOptions& options) = 0;
    virtual void focus() = 0;   // brings a loaded window to the front
    virtual void unload() = 0;  // closes it; a window whose unload refuses stays loaded
    // True while the window runs a job that closing it would cut short.
    virtual bool busy() const { return false; }
    // The program is about to quit and close the window with it (the user's "Save Data" question is
    // answered): a window whose run that cuts short asks now, once, what its own closing would ask,
    // and leaves the modem as it must be left, before any window closes. The windows' closing
    // itself then asks nothing. `documentOffered`: the quit asked whether to save the document, and
    // the user answered; a window asks nothing more about saving it.
    virtual void quitting(bool /*documentOffered*/) {}
    // The program's end was cancelled, its questions answered: what the window held back for them
    // (a question of its run that waits for its window in front) goes on.
    virtual void endCancelled() {}
    // Asked before anything else when the program is about to quit: a window whose run the quit
    // would cut short asks the user in a box, telling what its modem would be left holding; every
    // such question can be cancelled, and false (cancelled) keeps the program and the run going.
    // `documentOffered` as for quitting.
    virtual bool askWhetherToQuit(bool /*documentOffered*/) { return true; }
    // Asked before the window is opened afresh (its menu command chosen again) over a run it has under
    // way: the window asks in a box whether to stop that run, and false (No, or Cancel to what the run
    // would leave) keeps the window and its run going. A run is never dropped unasked.
    virtual bool askWhetherToOpenAfresh() { return true; }
    // True while the window's run works with a modem on a port (a transfer, a test the modem is
    // held in, a request awaiting its answer, a poll between two of its requests; not a window that
    // only listens): a change of the ports would cut the rest of it off or move it to the other modem
    // halfway, and is refused (link/portswap.h).
    virtual bool portRunUnderWay() const { return false; }
    // The loaded window as the port objects know it (what it registers with them); nullptr for a
    // window that registers with no port.
    virtual const CommCallbacks* portCallbacks() const { return nullptr; }
    // True while the window's run holds the line of `port` for itself (a flash run, whose modem is
    // taken into its boot loader): every other window that works on that line is refused, naming
    // this one.
    virtual bool runHoldsLine(const classComm& /*port*/) const { return false; }
    // Whether window `id` works on the held line for the run, now: a window the run opened to read
    // or program the modem for it.
    virtual bool runWorksThrough(WindowId /*id*/) const { return false; }
    virtual ParmsRdWrMode parmMode() const { return ParmsRdWrMode::None; }
    virtual std::string caption() const { return {}; }
    virtual void RestoreFormParameters(const std::string& /*fileName*/, const std::string& /*sectionName*/) {}
    virtual void SaveFormParameters(const std::string& /*fileName*/, const std::string& /*sectionName*/) {}
    // The editors: refresh from the shared record, and commit into it (false: refused).
    virtual void UpdateChanges() {}
    virtual bool SaveChanges() { return true; }
    // The parameter editor: shows the field of a frequency that failed validation (the validation's
    // code: 0 to 15 a channel's transmit frequency, 16 to 31 its receive frequency).
    virtual void SelectFrequencyInError(int16_t /*freqIndex*/) {}
    virtual void RegisterForParms(ParmsReceiver* /*receiver*/) {}
    // The serial terminals: a text of another window's to show among what the port receives (the
    // array test's separators between arrays).
    virtual void RxSpecial(const std::string& /*text*/) {}
    // The terminals: empties the receive pane and restarts the receive numbering, as Clear Rx does.
    virtual void ClearRxData() {}
    // Whether `widget` is this loaded window's: the shell finds the window in front by it.
    virtual bool holdsWidget(const QWidget* /*widget*/) const { return false; }
    // The loaded window's activation, as when it comes to the front: what it sets on its port is put
    // in force again (after a swap of the ports, on the port's new line).
    virtual void runActivation() {}
};

// While one lives, a window brought to the front runs no activation: a refusal shows the window whose
// run it is, and showing it must not start that run over (a test started again, a step's buttons
// enabled).
class QuietFront {
  public:
    QuietFront();
    ~QuietFront();
    QuietFront(const QuietFront&) = delete;
    QuietFront& operator=(const QuietFront&) = delete;
};
bool FrontIsQuiet();

struct ToolWindowEntry {
    WindowId id;
    const char* name;
    const char* section;  // nullptr: keeps no settings
};

// Every tool window, in settings order, which is WindowId order: ToolWindowInfo takes a window's
// row by its id's number.
const std::array<ToolWindowEntry, kWindowCount>& ToolWindowTable();
const ToolWindowEntry& ToolWindowInfo(WindowId id);

}  // namespace tgx
