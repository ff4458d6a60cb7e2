/*
 * Turns a request for a message box into a single answer, from a real Qt box or from an installed
 * handler. Both convenience calls build a request and end in ShowMessageBox, which counts a modal
 * loop and then picks the route. The button list made from the request is shared by the Qt box,
 * the default answer and the Escape answer, so all three agree on which buttons exist and in what
 * order. The scripted double plugs into the same handler slot and falls back on the same default
 * answer.
 */
#include "platform/msgbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

#include "platform/help.h"
#include "platform/latin1.h"
#include "platform/modal.h"

namespace tgx {

namespace {

MsgBoxHandler& handlerSlot() {
    static MsgBoxHandler handler;
    return handler;
}

// The order is what `defaultButton` counts along, and the list is never empty, so callers may take
// its front or back unchecked.
std::vector<MsgResult> buttonsOf(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::Ok:
            return {MsgResult::Ok};
        case MsgButtons::OkCancel:
            return {MsgResult::Ok, MsgResult::Cancel};
        case MsgButtons::AbortRetryIgnore:
            return {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore};
        case MsgButtons::YesNoCancel:
            return {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
        case MsgButtons::YesNo:
            return {MsgResult::Yes, MsgResult::No};
        case MsgButtons::RetryCancel:
            return {MsgResult::Retry, MsgResult::Cancel};
    }
    return {MsgResult::Ok};
}

QMessageBox::StandardButton standardButton(MsgResult r) {
    switch (r) {
        case MsgResult::Ok:
            return QMessageBox::Ok;
        case MsgResult::Cancel:
            return QMessageBox::Cancel;
        case MsgResult::Abort:
            return QMessageBox::Abort;
        case MsgResult::Retry:
            return QMessageBox::Retry;
        case MsgResult::Ignore:
            return QMessageBox::Ignore;
        case MsgResult::Yes:
            return QMessageBox::Yes;
        case MsgResult::No:
            return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

// A file's name is shown through the status bar's own helper.
QString textShown(const std::string& text, MsgTextCoding coding) {
    return coding == MsgTextCoding::System ? PathText(text) : Latin1Text(text);
}

// Without a Cancel the last button stands in: YesNo gives No, AbortRetryIgnore gives Ignore.
MsgResult escapeAnswer(const std::vector<MsgResult>& buttons) {
    for (MsgResult r : buttons)
        if (r == MsgResult::Cancel) return r;
    return buttons.back();
}

MsgResult showQtBox(const MsgBoxRequest& request) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return DefaultAnswer(request);
    // Made on the heap: the parent window may close while the box is open and take the box with it.
    QPointer<QMessageBox> guard = new QMessageBox(DialogParent());
    QMessageBox& box = *guard;
    box.setWindowTitle(textShown(request.title, request.coding));
    box.setText(textShown(request.text, request.coding));
    switch (request.icon) {
        case MsgIcon::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        case MsgIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case MsgIcon::Exclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case MsgIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MsgIcon::None:
            break;
    }
    const auto buttons = buttonsOf(request.buttons);
    for (MsgResult r : buttons) box.addButton(standardButton(r));
    // Default and Escape are looked up among the buttons already on the box, so both must be set
    // after the loop that adds them.
    box.setDefaultButton(standardButton(DefaultAnswer(request)));
    box.setEscapeButton(box.button(standardButton(escapeAnswer(buttons))));
    // Help opens the box's topic and leaves the question open: Qt closes a box on any of its
    // buttons, so the box comes back until one of the answers is chosen. F1 does the same in place.
    QAbstractButton* help = nullptr;
    if (request.helpContext != 0) {
        help = box.addButton(QMessageBox::Help);
        auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), &box);
        QObject::connect(f1, &QShortcut::activated, &box, [&] { ShowHelpContext(request.helpContext); });
    }
    for (;;) {
        box.exec();
        // The box was destroyed during its own loop, so `box` now refers to nothing and must not
        // be touched.
        if (!guard) return escapeAnswer(buttons);
        if (!help || box.clickedButton() != help) break;
        ShowHelpContext(request.helpContext);
    }
    // Stays the answer if the box ended without one of the listed buttons being clicked.
    MsgResult answer = escapeAnswer(buttons);
    auto* clicked = box.clickedButton();
    for (MsgResult r : buttons)
        if (clicked == box.button(standardButton(r))) answer = r;
    // The buttons belong to the box, so they are compared before it goes; otherwise it would
    // linger until its parent closes.
    delete guard.data();
    return answer;
}

}  // namespace

// `defaultButton` counts from 1: with YesNoCancel, 3 becomes index 2, Cancel. A number outside the
// list, such as 0 or 4, gives the first button.
MsgResult DefaultAnswer(const MsgBoxRequest& request) {
    const auto buttons = buttonsOf(request.buttons);
    const int index = request.defaultButton - 1;
    if (index >= 0 && index < static_cast<int>(buttons.size())) return buttons[static_cast<size_t>(index)];
    return buttons.front();
}

// The scope is opened before the handler is consulted, so ModalLoopOpen is true under a scripted
// answer as well.
MsgResult ShowMessageBox(const MsgBoxRequest& request) {
    const ModalScope modal;
    if (auto& handler = handlerSlot()) return handler(request);
    return showQtBox(request);
}

// The request holds icon before buttons, the reverse of the parameters here.
MsgResult MsgBox(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& title,
                 int defaultButton, int helpContext) {
    return ShowMessageBox({text, title, icon, buttons, defaultButton, helpContext, MsgTextCoding::Bytes});
}

MsgResult MsgBoxNamingFiles(const std::string& text, MsgButtons buttons, MsgIcon icon,
                            const std::string& title, int defaultButton, int helpContext) {
    return ShowMessageBox({text, title, icon, buttons, defaultButton, helpContext, MsgTextCoding::System});
}

std::string ShownText(const MsgBoxRequest& request) {
    return textShown(request.text, request.coding).toUtf8().toStdString();
}

void SetMessageBoxHandler(MsgBoxHandler handler) {
    handlerSlot() = std::move(handler);
}

// The handler keeps `this`, so the object must live while installed. The queue is read after
// `onShow`, which can therefore still queue the answer to the very box it is told about.
ScriptedMessageBoxes::ScriptedMessageBoxes() {
    SetMessageBoxHandler([this](const MsgBoxRequest& request) {
        shown_.push_back(request);
        if (onShow) onShow(request);
        if (answers_.empty()) return DefaultAnswer(request);
        MsgResult answer = answers_.front();
        answers_.pop_front();
        return answer;
    });
}

// Empties the slot rather than restoring an earlier handler, so nested scripts do not stack.
ScriptedMessageBoxes::~ScriptedMessageBoxes() {
    SetMessageBoxHandler({});
}

}  // namespace tgx
