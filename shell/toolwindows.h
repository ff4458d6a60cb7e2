// The tool windows as the main window sees them: one entry per window, in the order their
// settings sections are read and written, and the bookkeeping of which are open. A window that is
// not built yet has no factory; its menu items stay visible but disabled until it gets one.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tgx {

class MDIMain;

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
    int32_t parmMode = 0;
    bool autoStart = false;
    bool autoReset = false;
    bool promptProgChans = false;
    bool check4ParmChanges = false;
    int32_t dstID = 0;
    int32_t nvxShortID = 0;
    FlashJob flash;
};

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
    virtual int32_t parmMode() const { return 0; }
    virtual std::string caption() const { return {}; }
    virtual void RestoreFormParameters(const std::string& /*fileName*/, const std::string& /*sectionName*/) {}
    virtual void SaveFormParameters(const std::string& /*fileName*/, const std::string& /*sectionName*/) {}
    // The editors: refresh from the shared record, and commit into it (false: refused).
    virtual void UpdateChanges() {}
    virtual bool SaveChanges() { return true; }
    virtual void RegisterForParms(ParmsReceiver* /*receiver*/) {}
};

using ToolWindowFactory = std::function<std::unique_ptr<ToolWindow>(MDIMain& main)>;

struct ToolWindowEntry {
    WindowId id;
    const char* name;
    const char* section;        // nullptr: keeps no settings
    ToolWindowFactory factory;  // empty: not built yet
};

// The table, in settings order. This is the one place where a newly built window is added.
const std::array<ToolWindowEntry, kWindowCount>& ToolWindowTable();
const ToolWindowEntry& ToolWindowInfo(WindowId id);
bool ToolWindowBuilt(WindowId id);

// Tests put a window of their own in place of an entry's factory; an empty one restores it.
void SetToolWindowFactoryForTests(WindowId id, ToolWindowFactory factory);

// The windows of one main window: created from the table at start-up, ended at shut-down.
class WindowBook {
  public:
    void create(MDIMain& main);
    void clear();
    ToolWindow* get(WindowId id) const { return windows_[static_cast<int>(id)].get(); }
    bool loaded(WindowId id) const;

    // A loaded window comes to the front; otherwise it is shown with the options. False when the
    // window is not built.
    bool showOrFocus(WindowId id, const WindowOptions& options = {});

    // The window is opened afresh for a new job: a loaded one is closed first, unless it is busy,
    // in which case it only comes to the front. Returns whether the window was (re)opened.
    bool openAfresh(WindowId id, const WindowOptions& options);

    void restoreAll(const std::string& fileName);
    void saveAll(const std::string& fileName);

  private:
    std::array<std::unique_ptr<ToolWindow>, kWindowCount> windows_;
};

}  // namespace tgx
