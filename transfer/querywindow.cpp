#include "transfer/querywindow.h"

#include <QCloseEvent>
#include <QTimer>

#include "link/classcomm.h"
#include "transfer/parmsread.h"

namespace tgx {

QueryForm::QueryForm(MDIMain& main) : main_(main) {
    timerResponse = new QTimer(this);
    timerResponse->setInterval(kResponseTimeoutMs);
}

QueryForm::~QueryForm() {
    if (loaded_) portPrimary().DeRegisterForAll(this);
}

void QueryForm::loadBase(QMdiSubWindow* sub) {
    sub_ = sub;
    loaded_ = true;
    portPrimary().RegisterForDmpData(this, false);
}

void QueryForm::Form_Activate() {
    timerResponse->setInterval(ResponseIntervalMs());
    portPrimary().OverrideDmpSettings();
}

bool QueryForm::isActiveChild() const {
    return sub_ && main_.mdiArea()->activeSubWindow() == sub_;
}

void QueryForm::startResponseTimer() {
    timerResponse->start();
}

void QueryForm::stopResponseTimer() {
    timerResponse->stop();
}

void QueryForm::incrementTestNumber(bool advance) {
    main_.IncrementTestNumber(advance);
}

void QueryForm::Unload() {
    if (!loaded_) return;
    if (onUnload) onUnload();
    loaded_ = false;
    timerResponse->stop();
    unloading();
    portPrimary().DeRegisterForAll(this);
    if (sub_) sub_->deleteLater();
}

void QueryForm::closeEvent(QCloseEvent* event) {
    Unload();
    event->accept();
}

}  // namespace tgx
