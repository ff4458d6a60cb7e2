// The frame of the four calibration windows: the three prompt lines on top, the rows each window
// adds below them, and the row of buttons (OK, the window's own, Clear where its logic has one,
// Cancel); the test-mode window base handing the logic its events; and the result programmed
// through the Parms Read/Write window. Each window gives its logic, its rows and its read-outs.
#pragma once

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <initializer_list>
#include <string>
#include <vector>

#include "testmode/testmodeform.h"
#include "transfer/querywindow.h"
#include "tuning/calibration.h"
#include "windowbase/editops.h"

namespace tgx {

// A count as a decimal number, and beside it "0x" and its low byte.
void ShowCount(QLabel* decimal, QLabel* hex, int16_t value);

// What a calibration window tells its frame.
struct CalibrationWindowSetup {
    const char* caption;
    ParmsRdWrMode programMode;    // the Parms Read/Write window's operation for the result
    bool dsrEvents = true;        // the logic follows the DSR line
    bool waitForConnect = false;  // time-outs also wait while a connection is being made
};

// `Logic` is a CalibrationLogic<Host> built from the window and its port.
template <typename Host, typename Logic>
class CalibrationForm : public TestModeForm<Host> {
    using Base = TestModeForm<Host>;

  public:
    CalibrationForm(ShellHost& shell, const WindowOptions& options, const CalibrationWindowSetup& setup)
        : Base(shell), options_(options), setup_(setup) {
        this->setWindowTitle(setup.caption);
        this->waitForConnect = setup.waitForConnect;
        grid_ = new QGridLayout(this);
        labelProg = new QLabel("Getting Modem Settings...", this);
        labelFreq = new QLabel("Please Wait", this);
        labelLevel = new QLabel("......................", this);
    }

    Logic logic{*this, this->port()};

    QLabel* labelProg = nullptr;
    QLabel* labelFreq = nullptr;
    QLabel* labelLevel = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonCancel = nullptr;
    QPushButton* buttonClear = nullptr;  // only where the logic has a Clear

    void Form_Load(QMdiSubWindow* sub) {
        this->loadTest(sub, setup_.dsrEvents);
        logic.rxFreqOffset = options_.rxFreqOffset;
        logic.txFreqOffset = options_.txFreqOffset;
        logic.load();
    }

    // CalibrationHost
    void showProg(const std::string& text) override { SetLatin1Text(labelProg, text); }
    void showFreq(const std::string& text) override { SetLatin1Text(labelFreq, text); }
    void showLevel(const std::string& text) override { SetLatin1Text(labelLevel, text); }
    void enableOk(bool enabled) override {
        buttonOk->setEnabled(enabled);
        if (enabled) buttonOk->setFocus();
    }
    bool programParms(const RadioParms& parms) override {
        return ProgramThroughParmsRdWr(this->shell_, parms, setup_.programMode, this);
    }
    // The modem is held in test mode for the calibration.
    bool portRunUnderWay() const override { return logic.protocol.testUnderWay() || Base::portRunUnderWay(); }
    const TestModeProtocol& testProtocol() const override { return logic.protocol; }

  protected:
    // What the opener gave.
    const WindowOptions& options() const { return options_; }
    // A row below the prompt: its caption (none: the column stays empty) and one or two read-outs.
    void addRow(const char* caption, QWidget* value, QWidget* second = nullptr) {
        const int row = 3 + rows_++;
        if (caption) grid_->addWidget(new QLabel(caption, this), row, 0);
        grid_->addWidget(value, row, 1);
        if (second) grid_->addWidget(second, row, 2);
    }
    // The last step of a window's constructor: the buttons below the rows, OK, the window's own,
    // Clear and Cancel, in this order across the window and for the Tab key, and the prompt lines
    // across as many columns.
    void placeButtons(std::initializer_list<QPushButton*> own = {}) {
        buttonOk = new QPushButton("&OK", this);
        QObject::connect(buttonOk, &QPushButton::clicked, this, [this] { okClicked(); });
        std::vector<QPushButton*> row{buttonOk};
        row.insert(row.end(), own.begin(), own.end());
        if constexpr (requires(Logic & l) { l.buttonClear(); }) {
            buttonClear = new QPushButton("C&lear", this);
            QObject::connect(buttonClear, &QPushButton::clicked, this, [this] { logic.buttonClear(); });
            row.push_back(buttonClear);
        }
        buttonCancel = new QPushButton("&Cancel", this);
        // The logic's own Cancel may ask first; otherwise the window closes, which ends its work.
        QObject::connect(buttonCancel, &QPushButton::clicked, this, [this] {
            if constexpr (requires(Logic & l) { l.buttonCancel(); })
                logic.buttonCancel();
            else
                this->Unload();
        });
        row.push_back(buttonCancel);
        const int columns = static_cast<int>(row.size());
        const int buttonRow = 3 + rows_;
        for (int i = 0; i < columns; ++i) {
            grid_->addWidget(row[static_cast<size_t>(i)], buttonRow, i);
            if (i > 0) QWidget::setTabOrder(row[static_cast<size_t>(i - 1)], row[static_cast<size_t>(i)]);
        }
        AddDefaultButtons(this, buttonOk, buttonCancel);
        grid_->addWidget(labelProg, 0, 0, 1, columns);
        grid_->addWidget(labelFreq, 1, 0, 1, columns);
        grid_->addWidget(labelLevel, 2, 0, 1, columns);
    }
    // OK: a port closed because its device failed is tried once more first.
    virtual void okClicked() {
        if (PortReadyForStep(logic.protocol.port())) logic.buttonOk();
    }

    void activated() override { logic.activate(); }
    void responseTimeout() override { logic.onTimeout(); }
    void diagnosticsTick() override { logic.onPoll(); }
    void received(const DmpMessage& message) override { logic.onMessage(message); }
    void dsrChanged(bool dsr) override { logic.dsrChanged(dsr); }
    void parmsArrived(bool found) override { logic.updateParms(found); }
    void unloading() override {
        // Whichever way the window closes: the power window's transmitter is not left on.
        logic.leave();
        Base::unloading();
    }
    void endWorkOnQuit() override { logic.protocol.leaveOnQuit(); }

  private:
    WindowOptions options_;
    CalibrationWindowSetup setup_;
    QGridLayout* grid_ = nullptr;
    int rows_ = 0;
};

}  // namespace tgx
