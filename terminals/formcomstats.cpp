/*
 * Shows both ports side by side and pulls fresh snapshots on a timer, so nothing here relies on a
 * port announcing a change. The constructor builds the two panels and leaves the timer idle;
 * load() starts it and draws the first snapshot, and unloaded() stops it. On a tick,
 * ReadPortStats() fills a panel's view, from which the labels and boxes are set and to which a
 * clicked box returns.
 */
#include "terminals/formcomstats.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/modes.h"
#include "link/classcomm.h"
#include "platform/latin1.h"

namespace tgx {

namespace {

constexpr int kRefreshMs = 50;

}  // namespace

formComStats::formComStats(ShellHost& shell, const WindowOptions&) : LoadedForm(shell) {
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    auto* panels = new QHBoxLayout;
    primary = buildPanel("Primary");
    secondary = buildPanel("Secondary");
    panels->addWidget(primary.frame);
    panels->addWidget(secondary.frame);
    layout->addLayout(panels);
    buttonClose = new QPushButton("&Close", this);
    buttonClose->setToolTip("Close the Window");
    layout->addWidget(buttonClose, 0, Qt::AlignHCenter);
    connect(buttonClose, &QPushButton::clicked, this, [this] { Unload(); });
    auto* escape = new QAction(this);
    escape->setShortcut(Qt::Key_Escape);
    connect(escape, &QAction::triggered, this, [this] { Unload(); });
    // An action answers its shortcut once it belongs to a widget; without this, Escape would not
    // close the window.
    addAction(escape);
    connect(primary.buttonClear, &QPushButton::clicked, this, [this] { buttonClear_Click(true); });
    connect(secondary.buttonClear, &QPushButton::clicked, this, [this] { buttonClear_Click(false); });
    // It only shows the ports' state, so it refreshes behind other windows and under dialogs too.
    timerPolling = new QTimer(this);
    timerPolling->setInterval(kRefreshMs);
    connect(timerPolling, &QTimer::timeout, this, [this] { timerPolling_Timer(); });
}

formComStats::PortPanel formComStats::buildPanel(const char* name) {
    PortPanel p;
    const bool isPrimary = std::string(name) == "Primary";
    p.frame = new QGroupBox(QString("%1 Port - COM%2").arg(name).arg(isPrimary ? 1 : 2), this);
    auto* grid = new QGridLayout(p.frame);
    grid->addWidget(new QLabel("Baud Rate:", p.frame), 0, 0);
    p.labelBaudRate = new QLabel("0", p.frame);
    grid->addWidget(p.labelBaudRate, 0, 1);
    const char* lines[5][2] = {{"RTS", "Request To Send Status"},
                               {"DTR", "Data Terminal Ready Status"},
                               {"CTS", "Clear To Send Status"},
                               {"DSR", "Data Set Ready Status"},
                               {"DCD", "Data Carrier Detect Status"}};
    auto* boxes = new QHBoxLayout;
    for (int i = 0; i < 5; ++i) {
        p.lineBoxes[i] = new QCheckBox(lines[i][0], p.frame);
        p.lineBoxes[i]->setToolTip(lines[i][1]);
        boxes->addWidget(p.lineBoxes[i]);
        // A click changes no line: the box goes back to what the port shows.
        connect(p.lineBoxes[i], &QCheckBox::clicked, this, [this, isPrimary, i] {
            // The panel is looked up among the members at click time, because p is a local that
            // buildPanel() returns by value and a reference to it would dangle.
            PortPanel& panel = isPrimary ? primary : secondary;
            // setChecked() emits no clicked signal, so this does not run the handler again.
            panel.lineBoxes[i]->setChecked(panel.view.open && panel.view.lines[i]);
        });
    }
    grid->addLayout(boxes, 1, 0, 1, 2);
    // Adds one row, hands the value label back through the reference and returns the caption
    // label, which the dribble row keeps so that load() can hide both together.
    auto counter = [&](int row, const char* caption, const char* tip, QLabel*& value) {
        auto* label = new QLabel(caption, p.frame);
        value = new QLabel("0", p.frame);
        value->setToolTip(tip);
        grid->addWidget(label, row, 0);
        grid->addWidget(value, row, 1);
        return label;
    };
    counter(2, "Bytes Tx'ed:", "Total Number of Bytes Transmitted", p.labelBytesTxed);
    counter(3, "Bytes Rx'ed:", "Total Number of Bytes Recieved", p.labelBytesRxed);
    counter(4, "Framing Errors:", "Total Number of Framing Errors", p.labelFramingErrors);
    p.labelDribbleBytesDescription =
        counter(5, "Dribble Bytes:", "Total Number of Dribble Bits", p.labelDribbleBytes);
    p.buttonClear = new QPushButton("C&lear Stats", p.frame);
    p.buttonClear->setToolTip(QString("Clear the Statistics for %1 Port").arg(name));
    grid->addWidget(p.buttonClear, 6, 0, 1, 2);
    return p;
}

void formComStats::load() {
    // Zero differs from a real port number, so the first refresh replaces the COM titles of
    // buildPanel() with ones that suit the port's kind.
    primary.shownPortNumber = 0;
    secondary.shownPortNumber = 0;
    // Taken before the first tick can append a peer address, so later captions start from the
    // plain title.
    baseCaption_ = windowTitle();
    for (PortPanel* p : {&primary, &secondary}) {
        p->labelDribbleBytes->setVisible(engineeringFlag);
        p->labelDribbleBytesDescription->setVisible(engineeringFlag);
    }
    timerPolling->start();
    timerPolling_Timer();
}

void formComStats::unloaded() {
    timerPolling->stop();
}

void formComStats::timerPolling_Timer() {
    classComm& p = portPrimary();
    // PeerCaption() gives nothing without a connected peer, and the title then stays as it was;
    // refresh() puts the plain one back when the primary port is closed.
    if (engineeringFlag)
        if (auto caption = PeerCaption(baseCaption_.toStdString(), p)) setWindowTitle(Latin1Text(*caption));
    refresh(primary, p, "Primary Port - ", true);
    refresh(secondary, portSecondary(), "Secondary Port - ", false);
}

void formComStats::refresh(PortPanel& panel, classComm& port, const char* prefix, bool ofPrimary) {
    if (port.portNumber != panel.shownPortNumber) {
        panel.frame->setTitle(Latin1Text(PortFrameCaption(prefix, port)));
        panel.shownPortNumber = port.portNumber;
    }
    panel.view = ReadPortStats(port);
    if (!panel.view.open && ofPrimary) setWindowTitle(baseCaption_);
    // A closed port's view holds false for the five lines and "0" for the texts, so the lines
    // below reset the panel as well.
    panel.frame->setEnabled(panel.view.open);
    panel.labelBaudRate->setText(Latin1Text(panel.view.baudRate));
    for (int i = 0; i < 5; ++i) panel.lineBoxes[i]->setChecked(panel.view.lines[i]);
    showCounters(panel, panel.view);
}

void formComStats::showCounters(PortPanel& panel, const PortStatsView& v) {
    panel.labelBytesTxed->setText(Latin1Text(v.txBytes));
    panel.labelBytesRxed->setText(Latin1Text(v.rxBytes));
    panel.labelFramingErrors->setText(Latin1Text(v.framingErrors));
    panel.labelDribbleBytes->setText(Latin1Text(v.dribbleBytes));
}

void formComStats::buttonClear_Click(bool ofPrimary) {
    classComm& port = ofPrimary ? portPrimary() : portSecondary();
    // If the port did not clear its statistics the shown counters stay; otherwise they are read
    // back at once, without waiting for the next tick.
    if (!port.ClearCommStats()) return;
    PortPanel& panel = ofPrimary ? primary : secondary;
    panel.view = ReadPortStats(port);
    showCounters(panel, panel.view);
}

}  // namespace tgx
