// The Offline Link Test window: test blocks to a remote modem over the radio through the local
// modem on the primary port, with the counts, the three link qualities and a report. The logic does
// the work; the window maps its controls onto it.
#pragma once

#include <QPointer>

#include "link/callbacks.h"
#include "link/classcomm.h"
#include "linktests/linktest_logic.h"
#include "windowbase/keptwindow.h"
#include "windowbase/loadedform.h"
#include "windowbase/modemform.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;

namespace tgx {

class Spinval;

// What the window keeps for the whole run: its settings and the test, whose counts outlast the
// window (the entry's logic).
struct LinkMemory : LinkSettings {
    LinkTestLogic* test = nullptr;

    void restore(const std::string& fileName, const std::string& section) {
        RestoreLinkSettings(*this, fileName, section);
    }
    void save(const std::string& fileName, const std::string& section) const {
        SaveLinkSettings(*this, fileName, section);
    }
};

class formLinkTst : public LoadedForm, public CommCallbacks, public LinkHost, public ParmsReceiver {
  public:
    static constexpr const char* kCaption = "Offline Link Test";
    formLinkTst(ShellHost& shell, LinkMemory& memory);
    ~formLinkTst() override;

    Spinval *textLocalId, *textNbrOfBlocks;
    QComboBox* comboRemoteIDs;
    QScrollBar* scrollBlockDelay;
    QLabel *labelBlockDelay, *labelBlocksTxed, *labelResponsesRxed, *labelBlocksRxed;
    QLabel *labelLinkQualityToRemote, *labelLinkQualityFromRemote, *labelOverallLinkQuality;
    QPushButton *buttonStart, *buttonPause, *buttonClear, *buttonSave, *buttonClose;
    QTimer *timerResponse, *timerTestTx;

    // Blocks on their way or the end-of-test reset (the settings fetch runs in its own window, and
    // a modem switched off runs nothing).
    bool portRunUnderWay() const {
        using S = LinkState;
        const S s = logic_.testState;
        return loaded_ && s != S::Idle && s != S::FetchingSettings && s != S::SettingsFetched &&
               s != S::PoweredOff;
    }
    void Form_Activate() override;
    // The settings fetch ended; a window closed meanwhile is no longer registered with it.
    void UpdateParms(bool& parmsWereFound, bool& typeMismatch) override;
    void FillRemoteIdList();
    void buttonStart_Click();
    void buttonClose_Click();
    void buttonSave_Click();
    int32_t blockDelayMs() const;

    void RxDmpData(int rxDmpIndex) override;
    void RxDsrChange(bool& dsrFlag) override;

    // LinkHost
    bool timeRuns() const override;
    bool isActiveChild() const;
    void startResponseTimer(int intervalMs) override;
    void stopResponseTimer() override;
    void startTxTimer(int intervalMs) override;
    void stopTxTimer() override;
    bool sendCommand(const std::string& command, double unit, int16_t opcode) override;
    bool nvxPort() const override;
    void fetchSettings() override;
    void closeWindow() override { Unload(); }
    void showCounts(double txed, double responses, double rxed) override;
    void showQualities(const LinkQualities& q) override;
    void showRunState(bool blocksGoing) override;
    // Draws the buttons and fields from the test's state, the keyboard going to the button that acts
    // next where it is in the window (the window's own roads: its load, its activation, Close).
    void drawRunState();
    void incrementTestNumber() override { shell_.IncrementTestNumber(true); }
    bool holdLine() override;
    void releaseLine() override { runHold_.release(); }

  protected:
    void load() override;
    void unloaded() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    LinkSettings& settings_;
    LinkTestLogic& logic_;
    QPointer<classComm> port_;
    // The run's hold on the line, from its Start (or the reset at its end) to its end.
    LineHold runHold_;
};

// The tool-window entry: keeps the settings and the test's counts while the window is closed.
class LinkWindow : public KeptWindow<formLinkTst, LinkMemory>, public LinkHost {
  public:
    explicit LinkWindow(ShellHost& shell) : KeptWindow(shell) { memory_.test = &logic_; }
    LinkSettings& settings() { return memory_; }
    LinkTestLogic& logic() { return logic_; }

    // While the window is closed the logic's host is this entry, which does nothing.
    bool timeRuns() const override { return false; }
    void startResponseTimer(int) override {}
    void stopResponseTimer() override {}
    void startTxTimer(int) override {}
    void stopTxTimer() override {}
    bool sendCommand(const std::string&, double, int16_t) override { return false; }
    bool nvxPort() const override { return false; }
    void fetchSettings() override {}
    void closeWindow() override {}
    void showCounts(double, double, double) override {}
    void showQualities(const LinkQualities&) override {}
    void showRunState(bool) override {}
    void incrementTestNumber() override {}
    bool holdLine() override { return false; }

  private:
    // Forwards to the open window, or to this entry while none is open.
    class Relay : public LinkHost {
      public:
        explicit Relay(LinkWindow& w) : w_(w) {}
        LinkHost& to() const {
            if (w_.window_ && w_.window_->loaded()) return *w_.window_;
            return w_;
        }
        bool timeRuns() const override { return to().timeRuns(); }
        void startResponseTimer(int ms) override { to().startResponseTimer(ms); }
        void stopResponseTimer() override { to().stopResponseTimer(); }
        void startTxTimer(int ms) override { to().startTxTimer(ms); }
        void stopTxTimer() override { to().stopTxTimer(); }
        bool sendCommand(const std::string& c, double u, int16_t o) override {
            return to().sendCommand(c, u, o);
        }
        bool nvxPort() const override { return to().nvxPort(); }
        void fetchSettings() override { to().fetchSettings(); }
        void closeWindow() override { to().closeWindow(); }
        void showCounts(double a, double b, double c) override { to().showCounts(a, b, c); }
        void showQualities(const LinkQualities& q) override { to().showQualities(q); }
        void showRunState(bool going) override { to().showRunState(going); }
        void incrementTestNumber() override { to().incrementTestNumber(); }
        bool holdLine() override { return to().holdLine(); }
        void releaseLine() override { to().releaseLine(); }

      private:
        LinkWindow& w_;
    };
    Relay relay_{*this};
    LinkTestLogic logic_{relay_};
};

}  // namespace tgx
