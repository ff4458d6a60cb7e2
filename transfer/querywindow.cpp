#include "transfer/querywindow.h"

#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/latin1.h"
#include "util/cp1252.h"
#include "windowbase/editops.h"

namespace tgx {

void SetLatin1Text(QLabel* label, const std::string& text) {
    label->setText(Latin1Text(text));
}

ReadoutForm::ReadoutForm(ShellHost& shell, const char* caption, const char* prompt) : QueryForm(shell) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    labelRead = new QLabel(prompt, this);
    labelRead->setAlignment(Qt::AlignCenter);
    layout->addWidget(labelRead);
    auto* buttons = new QHBoxLayout;
    buttonOk = new QPushButton("&OK", this);
    buttonClose = new QPushButton("&Close", this);
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonClose);
    layout->addLayout(buttons);
    connect(buttonOk, &QPushButton::clicked, this, [this] { buttonOk_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { buttonClose_Click(); });
    AddDefaultButtons(this, buttonOk, buttonClose);
}

void ReadoutForm::loadReadout(QMdiSubWindow* sub) {
    loadBase(sub);
    savedDmpBaudRate_ = port().dmpBaudRate;
    shell_.IncrementTestNumber(false);
}

void ReadoutForm::buttonClose_Click() {
    if (requestRunning() && port_) port_->SetDmpBaudRate(savedDmpBaudRate_);
    Unload();
}

void ReadoutForm::showText(const std::string& text, bool centred) {
    labelRead->setAlignment(centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    // The modem's texts (its comment above all) are in the code page the parameter editor and the
    // comment window read them in.
    labelRead->setText(QString::fromStdU16String(Cp1252ToUtf16(text)));
    // The answer has more lines than the prompt the window was sized for: it grows to show them all
    // (never shrinks, so a size the user chose stays).
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
        sub && !sub->isMaximized() && !sub->isMinimized()) {
        if (QLayout* l = layout()) l->activate();
        sub->resize(sub->size().expandedTo(sub->sizeHint()));
        // One standing at the client area's edge would grow its buttons out of reach.
        KeepInsideParent(sub);
    }
}

}  // namespace tgx
