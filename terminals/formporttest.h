// The modem-control line test: DTR and RTS of both serial ports pulsed once or toggled by a timer
// each, the Tx mode of each port chosen for the test, a progress panel stepped by every toggle and
// a drawing of random points. It reads and sends no data.
#pragma once

#include <QImage>
#include <array>
#include <functional>

#include "link/callbacks.h"
#include "terminals/porttest_logic.h"
#include "transfer/querywindow.h"
#include "windowbase/loadedform.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tgx {

class Spinval;

// Where the Test button's points go: an image kept at the area's size, painted as it is.
class PointCanvas : public QWidget {
  public:
    explicit PointCanvas(QWidget* parent);
    void plot(int x, int y, uint32_t rgb);
    const QImage& image() const { return image_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QImage image_;
};

class formPortTest : public LoadedForm, public CommCallbacks {
  public:
    static constexpr const char* kCaption = "Port Test";
    formPortTest(ShellHost& shell, const WindowOptions& options);
    ~formPortTest() override;

    QGroupBox* framePrimaryPort = nullptr;
    QGroupBox* frameSecondaryPort = nullptr;
    QComboBox* comboPrimaryTxMode = nullptr;
    QComboBox* comboSecondaryTxMode = nullptr;
    // Primary DTR, primary RTS, secondary DTR, secondary RTS: by TestLine.
    std::array<QCheckBox*, kTestLineCount> checkLine{};
    std::array<QPushButton*, kTestLineCount> buttonToggle{};
    std::array<QTimer*, kTestLineCount> timerToggle{};
    QCheckBox* checkContinuousToggling = nullptr;
    Spinval* textToggleTime = nullptr;
    QProgressBar* panelTest = nullptr;
    QPushButton* buttonTest = nullptr;
    PointCanvas* canvas = nullptr;
    QTimer* timerDraw = nullptr;

    void Form_Activate() override;
    void ApplyLineSettings(bool forceRts);
    void asSelf(const std::function<void()>& set);
    void buttonToggle_Click(TestLine line);
    void checkLine_Click(TestLine line);
    void checkContinuousToggling_Click();
    void comboTxMode_Click(QComboBox* combo, classComm& port);
    void timerToggle_Timer(TestLine line);
    void buttonTest_Click();
    bool drawingActive() const { return drawingActive_; }
    // While a line toggles by its timer or a pulse is out: a port closed, reopened or swapped halfway
    // would leave the line it drove as the toggle left it and drive the other port's.
    bool portRunUnderWay() const;
    uint32_t drawingColour() const { return colour_; }

  protected:
    void load() override;
    void unloaded() override;

  private:
    LineTestPort portChoice(QComboBox* combo, TestLine dtr, TestLine rts) const;
    void stopToggling(TestLine line);
    // A person's press on `port`'s lines, asked of the port as the change it makes: true where a run
    // holds that line, which the person is told in one box, and the press changes nothing.
    bool pressRefused(classComm& port);
    void drawPoints();

    LineTestLogic logic_;
    int pulses_ = 0;  // pulses under way, one inside another's wait
    // The mode each list shows as set, to show again where a run refused the person's choice.
    int primaryModeShown_ = -1, secondaryModeShown_ = -1;
    bool drawingActive_ = false;
    uint32_t colour_ = 0;
};

using PortTestWindow = QueryWindow<formPortTest>;

}  // namespace tgx
