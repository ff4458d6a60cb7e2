#include "linktests/formlinktst.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "controls/numfield/spinval.h"
#include "core/modes.h"
#include "core/shortid.h"
#include "diagnostics/reportfile.h"
#include "link/commandsenders.h"
#include "linktests/packetrows.h"
#include "linktests/windowparts.h"
#include "platform/msgbox.h"
#include "transfer/formparmsgetcurrent.h"
#include "windowbase/comboboxes.h"
#include "windowbase/editops.h"
#include "windowbase/modemform.h"
#include "windowbase/shellhost.h"

namespace tgx {

namespace {

constexpr const char* kModemMissing = "Make sure Modem is Connected to Serial Cable and Power is Applied!";

std::string textOf(const QLabel* l) {
    return l->text().toLatin1().toStdString();
}

}  // namespace

formLinkTst::formLinkTst(ShellHost& shell, LinkMemory& memory)
    : LoadedForm(shell), settings_(memory), logic_(*memory.test), port_(&portPrimary()) {
    setWindowTitle(kCaption);
    FormRows rows(this);
    auto number = [this](int type, double max, int length) {
        auto* f = new Spinval(this);
        f->setNumType(type);
        f->setNumMin(0);
        f->setNumMax(max);
        f->setMaxLength(length);
        return f;
    };
    QLabel* l = rows.caption("&Local ID:");
    textLocalId = number(numfield::DecimalInteger, 254, 3);
    textLocalId->setNumMin(1);
    textLocalId->setText("1");
    textLocalId->setLocked(true);
    rows.field(textLocalId);
    l = rows.caption("&Remote ID:");
    comboRemoteIDs = new QComboBox(this);
    comboRemoteIDs->setEditable(true);
    l->setBuddy(comboRemoteIDs);
    rows.field(comboRemoteIDs);
    SetFirstFocus(this, comboRemoteIDs);
    rows.caption("# of Bloc&ks to Send:");
    textNbrOfBlocks = NewSendCountField(this);
    rows.field(textNbrOfBlocks);
    scrollBlockDelay = rows.scrollRow("Block &Delay (s):", "0.00 S", 40, labelBlockDelay);
    labelBlocksTxed = rows.valueRow("Blocks Tx'ed to Remote:", "0");
    labelResponsesRxed = rows.valueRow("Responses from Remote:", "0");
    labelBlocksRxed = rows.valueRow("Blocks Rx'ed from Remote:", "0");
    labelLinkQualityToRemote = rows.valueRow("Link Quality to Remote:", "0.000 %");
    labelLinkQualityFromRemote = rows.valueRow("Link Quality from Remote:", "0.000 %");
    labelOverallLinkQuality = rows.valueRow("Overall Link Quality:", "0.000 %");
    int b = 0;
    for (auto [button, text] : {std::pair{&buttonStart, "&Start"}, std::pair{&buttonPause, "P&ause"},
                                std::pair{&buttonClear, "C&lear"}, std::pair{&buttonSave, "Sa&ve"},
                                std::pair{&buttonClose, "&Close"}}) {
        *button = new QPushButton(QString::fromLatin1(text), this);
        rows.grid()->addWidget(*button, b++, 2);
    }
    buttonStart->setDefault(true);
    AddDefaultButtons(this, buttonStart, buttonClose);
    timerResponse = new QTimer(this);
    timerResponse->setTimerType(Qt::PreciseTimer);
    timerResponse->setInterval(4000);
    timerTestTx = new QTimer(this);
    timerTestTx->setTimerType(Qt::PreciseTimer);
    timerTestTx->setInterval(6000);
    connect(timerResponse, &QTimer::timeout, this, [this] { logic_.onResponseTimer(); });
    connect(timerTestTx, &QTimer::timeout, this, [this] { logic_.onTxTimer(); });
    connect(buttonStart, &QPushButton::clicked, this, [this] { buttonStart_Click(); });
    connect(buttonPause, &QPushButton::clicked, this, [this] { logic_.StopSendingBlocks(); });
    connect(buttonClear, &QPushButton::clicked, this, [this] { logic_.Clear(); });
    connect(buttonSave, &QPushButton::clicked, this, [this] { buttonSave_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { buttonClose_Click(); });
    connect(scrollBlockDelay, &QScrollBar::valueChanged, this,
            [this](int v) { labelBlockDelay->setText(Latin1Text(FixedText(0.25 * v, 2) + " S")); });
}

formLinkTst::~formLinkTst() {
    if (loaded_ && port_) {
        port_->ReleaseLineForRun(this);
        port_->DeRegisterForAll(this);
    }
}

bool formLinkTst::isActiveChild() const {
    return loaded_ && IsActiveChild(shell_, sub_);
}

bool formLinkTst::timeRuns() const {
    return loaded_ && WindowTimeRuns(this, isActiveChild(), RunHoldsLine(port_, this));
}

int32_t formLinkTst::blockDelayMs() const {
    return 250 * scrollBlockDelay->value();
}

void formLinkTst::load() {
    logic_.reopen();
    logic_.engineering = engineeringFlag;
    logic_.settingsFetched = false;
    logic_.testState = LinkState::FetchingSettings;
    logic_.startPending = logic_.endPending = false;
    drawRunState();
    logic_.Clear();
    if (port_) {
        port_->RegisterForDmpData(this, false);
        port_->RegisterForDsrChange(this, false);
    }
    textNbrOfBlocks->setNumVal(settings_.blocks);
    scrollBlockDelay->setValue(std::clamp<int>(settings_.blockDelay, 0, 40));
}

void formLinkTst::Form_Activate() {
    if (!loaded_ || !port_) return;
    port_->OverrideDmpSettings();
    static int16_t lastPortNumber = 0;
    if (port_->portNumber != lastPortNumber) {
        lastPortNumber = port_->portNumber;
        logic_.settingsFetched = false;
    }
    if (port_->GetWorkingTcpUseNvxPort()) {
        MsgBox(
            std::string(
                "Make sure the Port Selection is set to Com Port in the Utilities->Port Settings Screen!") +
            "\r\n" + kModemMissing);
        logic_.testState = LinkState::Idle;
        Unload();
        return;
    }
    if (!port_->GetDSR()) {
        // The port's own box about the line it tried again, where it showed one, is the one word.
        if (!port_->RetryFailureTold()) MsgBox(kModemMissing);
        logic_.testState = LinkState::Idle;
        Unload();
        return;
    }
    // A run that went on while the window stood elsewhere goes on: coming forward ends nothing.
    if (portRunUnderWay()) return;
    if (logic_.settingsFetched) {
        // A Start pressed while the settings were read begins here.
        logic_.PrepareTestRegisters();
        drawRunState();
    } else {
        fetchSettings();
    }
    FillRemoteIdList();
}

void formLinkTst::fetchSettings() {
    logic_.testState = LinkState::FetchingSettings;
    showRunState(logic_.SendingBlocks());
    logic_.settingsFetched = true;
    // Queued: opened from the first activation, the fetch window would go behind this one as its
    // opening brings it to the front, and would wait there unread while this one went idle.
    FetchCurrentSettings(shell_, this, CurrentParmsSet::Programmable, 0);
}

void formLinkTst::UpdateParms(bool& parmsWereFound, bool& /*typeMismatch*/) {
    if (!loaded_) return;
    if (!logic_.UpdateParms(parmsWereFound, currentParms)) return;
    SetupIdField(*textLocalId, logic_.modemParms.VersionInfo);
    textLocalId->setNumVal(logic_.modemParms.VersionInfo.shortId);
    if (isActiveChild()) Form_Activate();
}

void formLinkTst::FillRemoteIdList() {
    const int remembered = comboRemoteIDs->currentIndex();
    comboRemoteIDs->clear();
    QIdComboList list(*comboRemoteIDs);
    const auto local = static_cast<int32_t>(textLocalId->NumVal());
    for (int i = 0; i < diagIdList.diagIdCount && i < kDiagIdEntries; ++i) {
        const int32_t id = diagIdList.entries[static_cast<size_t>(i)].id;
        if (id != local && id <= 32767) AddIdToCombo(list, static_cast<int16_t>(id), false);
    }
    if (comboRemoteIDs->count() > 0)
        comboRemoteIDs->setCurrentIndex(std::clamp(remembered, 0, comboRemoteIDs->count() - 1));
}

void formLinkTst::unloaded() {
    timerResponse->stop();
    timerTestTx->stop();
    runHold_.release();
    if (port_) {
        port_->ReleaseLineForRun(this);
        port_->DeRegisterForAll(this);
    }
    settings_.blocks = textNbrOfBlocks->NumVal();
    settings_.blockDelay = static_cast<int16_t>(scrollBlockDelay->value());
}

void formLinkTst::closeEvent(QCloseEvent* event) {
    // The program's closing goes ahead at once: the test changed no register of the modem, so the
    // blocks only stop. A close left to the test's end would keep the program open.
    if (!loaded_ || shell_.closingDown()) {
        Unload();
        event->accept();
        return;
    }
    // The close box ends the test the way Close does; the window closes when that is done.
    event->ignore();
    logic_.EndLinkTest();
}

void formLinkTst::buttonStart_Click() {
    // A line whose device went away stays closed until a request tries it again; without this the
    // blocks of a test started once the cable is back would be dropped without a word.
    if (port_ && !port_->GetDSR()) {
        if (!port_ || !port_->RetryFailureTold()) MsgBox(kModemMissing);
        return;
    }
    // The press asks the line at once, whatever the test is doing: a Start that would wait for the
    // settings being read again (its click brought the window forward after a restart) or for the
    // last block is told now that another run holds the line, and nothing of it waits.
    if (port_) {
        const classComm::UserSend asked(*port_);
        if (port_->Refuses(this, classComm::LineAct::Send)) return;
    }
    logic_.StartLinkTest(comboRemoteIDs->currentText().toLatin1().toStdString(), textNbrOfBlocks->NumVal(),
                         blockDelayMs());
}

void formLinkTst::buttonClose_Click() {
    logic_.testState = LinkState::Idle;
    drawRunState();
    logic_.EndLinkTest();
}

// The blocks and the end-of-test reset hold the line: another window's bytes would cross the
// remote's answers, and the run goes on wherever the window stands. Only a person's press starts
// either, so a refusal is told.
bool formLinkTst::holdLine() {
    if (runHold_.held()) return true;
    if (!loaded_ || !port_) return false;
    QPointer<formLinkTst> self(this);
    runHold_ = port_->TakeHold(this, true, [self] {
        if (self && self->loaded_) self->logic_.LineLost();
    });
    return runHold_.held();
}

void formLinkTst::buttonSave_Click() {
    const std::string when = ReportStamp();
    SaveReport("Save Link Test File As", settings_.linkTestFile,
               {FormatLinkReportLine(
                   FixedText(textLocalId->NumVal(), 0),
                   comboRemoteIDs->currentText().toLatin1().toStdString(), textOf(labelBlocksTxed),
                   textOf(labelResponsesRxed), textOf(labelBlocksRxed), textOf(labelLinkQualityToRemote),
                   textOf(labelLinkQualityFromRemote), textOf(labelOverallLinkQuality), when)},
               {LinkReportHeader()});
}

void formLinkTst::RxDmpData(int rxDmpIndex) {
    const auto m = StoredDmpMessage(rxDmpIndex);
    if (m) logic_.RxDmpData(m->opCode, m->unitAddress, m->data);
}

void formLinkTst::RxDsrChange(bool& dsrFlag) {
    logic_.RxDsrChange(dsrFlag);
}

void formLinkTst::startResponseTimer(int intervalMs) {
    RestartTimer(*timerResponse, intervalMs);
}
void formLinkTst::stopResponseTimer() {
    timerResponse->stop();
}
void formLinkTst::startTxTimer(int intervalMs) {
    RestartTimer(*timerTestTx, intervalMs);
}
void formLinkTst::stopTxTimer() {
    timerTestTx->stop();
}

bool formLinkTst::sendCommand(const std::string& command, double unit, int16_t opcode) {
    if (!port_) return false;
    QPointer<classComm> port = port_;
    const int32_t before = port->GetSendFailures();
    // The run's own block, whichever window is in front as its timer fires.
    bool handed = false;
    {
        const classComm::ActingFor acting(*port, this);
        handed = SendDmpCommand(*port, command, unit, opcode);
    }
    return handed && port && port->GetSendFailures() == before;
}

bool formLinkTst::nvxPort() const {
    return port_ && port_->GetWorkingTcpUseNvxPort();
}

void formLinkTst::showCounts(double txed, double responses, double rxed) {
    labelBlocksTxed->setText(Latin1Text(FixedText(txed, 0)));
    labelResponsesRxed->setText(Latin1Text(FixedText(responses, 0)));
    labelBlocksRxed->setText(Latin1Text(FixedText(rxed, 0)));
}

void formLinkTst::showQualities(const LinkQualities& q) {
    labelLinkQualityToRemote->setText(Latin1Text(QualityText(q.toRemote)));
    labelLinkQualityFromRemote->setText(Latin1Text(QualityText(q.fromRemote)));
    labelOverallLinkQuality->setText(Latin1Text(QualityText(q.overall)));
}

void formLinkTst::showRunState(bool blocksGoing) {
    // A test whose state changed under the window: shown already, the keyboard stays where the
    // person is typing.
    if (buttonStart->isEnabled() == !blocksGoing && buttonPause->isEnabled() == blocksGoing) return;
    drawRunState();
}

void formLinkTst::drawRunState() {
    const bool enable = !logic_.SendingBlocks();
    // As it opens the keyboard is not here yet: it goes to the remote ID a person types first.
    ChangeControlsKeepingKeyboard(this, enable ? buttonStart : buttonPause, [&] {
        for (QWidget* w : {static_cast<QWidget*>(buttonStart), static_cast<QWidget*>(buttonSave),
                           static_cast<QWidget*>(textNbrOfBlocks), static_cast<QWidget*>(scrollBlockDelay)})
            w->setEnabled(enable);
        buttonPause->setEnabled(!enable);
    });
}

}  // namespace tgx
