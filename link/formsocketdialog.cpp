/*
 * Runs one modal dialog per Show() call and polls for the outcome of a TCP connect instead of
 * acting on it inside the port's callbacks. load() registers the dialog with the port, exec()
 * spins the event loop, the first show event queues activate(), and unload() takes the dialog off
 * the port again. The callbacks and the cancel paths only set flags while the timer runs; pass()
 * reads them and finish() closes. The file-level count and pointer let one dialog open inside
 * another's event loop.
 */
#include "link/formsocketdialog.h"

#include <QFontMetrics>

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "link/classcomm.h"
#include "platform/latin1.h"
#include "platform/modal.h"
#include "platform/socket.h"

namespace tgx {

namespace {

int openDialogs = 0;
// Show() saves and restores this like a stack. With two nested dialogs openDialogs is 2, and
// closing the inner one leaves 1, so loaded() stays true until the outer one has closed.
formSocketDialog* innermost = nullptr;
int passIntervalMs = formSocketDialog::kPassMs;

// Layout sizes are given in twips; 15 twips make a pixel at the usual 96 dpi.
constexpr int px(int twips) {
    return twips / 15;
}

}  // namespace

bool formSocketDialog::loaded() {
    return openDialogs > 0;
}

formSocketDialog* formSocketDialog::current() {
    return innermost;
}

void formSocketDialog::setPassIntervalMs(int ms) {
    // Zero or a negative value restores the normal pass. activate() reads the interval again, so a
    // change takes effect until the wait starts.
    passIntervalMs = ms > 0 ? ms : kPassMs;
}

std::string formSocketDialog::ConnectText(const std::string& host, int32_t port) {
    return "Connecting to Host (Remote)\r\nAddress: " + host + "\r\nPort: " + std::to_string(port);
}

formSocketDialog::formSocketDialog() : QDialog(ProgramWindow()) {
    setWindowTitle(QString());
    setModal(true);
    // 284 by 89 pixels.
    setFixedSize(px(4260), px(1335));
    labelDialog = new QLabel(QStringLiteral("....."), this);
    labelDialog->setGeometry(px(210), px(105), px(3795), px(750));
    buttonCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    buttonCancel->setGeometry(px(1365), px(945), px(1485), px(330));
    // Enter therefore gives up the connect, just as a click does.
    buttonCancel->setDefault(true);
    buttonCancel->setAutoDefault(true);
    connect(buttonCancel, &QPushButton::clicked, this, [this] { giveUp(); });
    passTimer_.setInterval(passIntervalMs);
    connect(&passTimer_, &QTimer::timeout, this, [this] { pass(); });
}

formSocketDialog::~formSocketDialog() = default;

void formSocketDialog::Show(int32_t socketType, bool blocking, int16_t comIntfcId, bool makeConnection,
                            const std::string& labelText, classComm* port) {
    formSocketDialog dialog;
    dialog.SocketType = socketType;
    dialog.Blocking = blocking;
    dialog.ComIntfcId = comIntfcId;
    dialog.MakeConnection = makeConnection;
    dialog.port_ = port ? port : (comIntfcId == 1 ? &portSecondary() : &portPrimary());
    dialog.labelText_ = labelText;
    QString shown = Latin1Text(labelText);
    // A host name longer than the window shows with its middle left out, on its own line.
    QStringList lines = shown.remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    const QFontMetrics metrics(dialog.labelDialog->font());
    for (QString& line : lines) line = metrics.elidedText(line, Qt::ElideMiddle, dialog.labelDialog->width());
    dialog.labelDialog->setText(lines.join(QLatin1Char('\n')));

    const ModalScope modal;
    formSocketDialog* outer = innermost;
    innermost = &dialog;
    ++openDialogs;
    dialog.load();
    dialog.exec();
    // The port knows this stack object as a registered window, so it must be taken off before the
    // dialog goes out of scope, however exec() ended.
    dialog.unload();
    --openDialogs;
    innermost = outer;
}

void formSocketDialog::load() {
    loaded_ = true;
    if (SocketType == kSocketTcp && MakeConnection && port_) {
        QPointer<formSocketDialog> self(this);
        // Registering comes before activate() starts the connect, so events raised during the
        // start already reach the dialog. The port is tested again before the second call, as
        // port_ turns null if the port object is deleted.
        port_->RegisterForTcpConnect(this, false, false);
        if (port_) port_->RegisterForTcpData(this, false, false);
    }
}

void formSocketDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can be shown more than once, but the connect or set-up must start only once.
    if (activated_) return;
    activated_ = true;
    // The work starts once the window is up, from the dialog's own event loop.
    QTimer::singleShot(0, this, [this] { activate(); });
}

void formSocketDialog::activate() {
    if (!port_) {
        finish();
        return;
    }
    switch (SocketType) {
        case kSocketTcp:
            if (MakeConnection) {
                // Cleared before the start, since MakeTcpConnection may raise events before it
                // returns; clearing afterwards would lose them.
                counter_ = 0;
                connectedSeen_ = false;
                errorSeen_ = false;
                if (!port_->MakeTcpConnection(false)) {
                    finish();
                    return;
                }
                // Events that arrived inside the start (a fake peer answering at once) count.
                if (!loaded_ || connectedSeen_ || errorSeen_) {
                    finish();
                    return;
                }
                passTimer_.setInterval(passIntervalMs);
                passTimer_.start();
                return;
            }
            port_->SetupTcpConnection(false);
            break;
        case kSocketUdp:
            // With MakeConnection set there is nothing to do here for UDP or ICMP: the dialog just
            // closes and the channel opens its control itself.
            if (!MakeConnection) port_->SetupUdpConnection();
            break;
        case kSocketIcmp:
            if (!MakeConnection) port_->SetupIcmpConnection();
            break;
        default:
            break;
    }
    finish();
}

void formSocketDialog::pass() {
    // Tested before the count, so a connection that arrives during the last pass still ends the
    // wait as seen.
    if (!loaded_ || connectedSeen_ || errorSeen_ || !port_) {
        finish();
        return;
    }
    if (++counter_ >= kWaitPasses) {
        // passes() reads 1000 only after the limit ran out; a wait that ended otherwise leaves at
        // most 499.
        counter_ = 1000;
        finish();
    }
}

// Can be called repeatedly: stopping an idle timer does nothing, and a dialog already closed is
// left alone. The result code 0 says nothing about the outcome.
void formSocketDialog::finish() {
    passTimer_.stop();
    if (isVisible()) done(0);
}

void formSocketDialog::giveUp() {
    loaded_ = false;
    // The wait notices at its next pass; a set-up dialog is already closing.
    if (!passTimer_.isActive()) finish();
}

// Qt sends the window's close button here too. The base class is not called, so during a wait the
// window stays up until the next pass.
void formSocketDialog::reject() {
    giveUp();
}

void formSocketDialog::keyPressEvent(QKeyEvent* event) {
    // Only Shift, Ctrl and Alt are looked at, so Escape with the keypad flag set still gives up.
    if (event->key() == Qt::Key_Escape &&
        (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
        giveUp();
        return;
    }
    QDialog::keyPressEvent(event);
}

void formSocketDialog::unload() {
    loaded_ = false;
    passTimer_.stop();
    if (SocketType == kSocketTcp && MakeConnection && port_) port_->DeRegisterForAllTcp(this, false);
}

void formSocketDialog::TcpConnect(bool tmpConnected) {
    // A report of false is ignored and the wait goes on.
    if (tmpConnected) connectedSeen_ = true;
}

void formSocketDialog::TcpLastError(int& errCode, std::string&) {
    // Other errors do not end the wait; it then runs on to a connection, a cancel or the limit.
    if (errCode == platform::kSocketErrorConnectFailed || errCode == platform::kSocketErrorTimedOut)
        errorSeen_ = true;
}

}  // namespace tgx
