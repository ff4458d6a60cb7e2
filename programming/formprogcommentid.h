// The short ID and comment window, and the window half it shares with the serial-number window:
// the fetch of current settings on activation, the gated response timer, F9, DSR and the port
// registrations, and the tool-window entry that keeps the position and the port number last seen
// from one opening to the next.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <string>

#include "controls/numfield/spinval.h"
#include "core/inifile.h"
#include "programming/progcommentid_logic.h"
#include "transfer/formparmsgetcurrent.h"
#include "util/numtext.h"
#include "windowbase/fielddrag.h"
#include "windowbase/keptwindow.h"
#include "windowbase/modemform.h"

namespace tgx {

// What an identity window keeps for the whole run.
struct IdentityMemory : WindowMemory {
    int16_t lastPortNumber = 0;
};

QString Latin1ToQString(const std::string& text);
std::string QStringToLatin1(const QString& text);

template <typename Logic>
class IdentityForm : public ModemForm<IdentityHost>, public ParmsReceiver {
  protected:
    // Before the logic, which keeps a reference into it.
    IdentityMemory& memory_;

  public:
    IdentityForm(ShellHost& shell, IdentityMemory& memory) : ModemForm(shell), memory_(memory) {
        connect(timerResponse, &QTimer::timeout, this,
                [this] { onTime([this] { logic.onResponseTimeout(); }); });
        auto* f9 = new QShortcut(QKeySequence(Qt::Key_F9), this);
        f9->setContext(Qt::WidgetWithChildrenShortcut);
        connect(f9, &QShortcut::activated, this, [this] { logic.FetchCurrentParms(); });
        // Escape closes the window as its Close button does.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        escape->setContext(Qt::WidgetWithChildrenShortcut);
        connect(escape, &QShortcut::activated, this, [this] { Unload(); });
        drag_ = new FieldDragCopy(this);
    }

    Logic logic{*this, port(), memory_.lastPortNumber};

    void Form_Load(QMdiSubWindow* sub) {
        loadBase(sub);
        port().RegisterForDsrChange(this, false);
        timerResponse->stop();
        logic.load();
    }
    void registerWithPort() override {
        port().RegisterForDmpData(this, false);
        port().RegisterForDsrChange(this, false);
    }
    void Form_Activate() {
        if (!loaded()) return;
        ModemForm::Form_Activate();
        logic.activate();
    }

    // CommCallbacks
    void RxDmpData(int rxDmpIndex) override {
        if (auto message = StoredDmpMessage(rxDmpIndex)) logic.RxDmpData(*message);
    }
    void RxDsrChange(bool& dsrFlag) override { logic.RxDsrChange(dsrFlag); }

    // ParmsReceiver
    void UpdateParms(bool& parmsWereFound, bool& /*typeMismatch*/) override {
        if (!logic.UpdateParms(parmsWereFound)) return;
        ShowFields();
        if (isActiveChild()) Form_Activate();
    }

    // IdentityHost
    void fetchCurrentParms() override {
        FetchCurrentSettings(shell_, this, CurrentParmsSet::Programmable, 0);
    }
    void showRecord() override { ShowFields(); }

  protected:
    virtual void ShowFields() = 0;

    FieldDragCopy* drag_ = nullptr;
};

class formProgCommentID : public IdentityForm<ProgCommentIdLogic> {
  public:
    static constexpr const char* kCaption = "Program Comment / ID";
    formProgCommentID(ShellHost& shell, IdentityMemory& memory);

    QLabel* labelProgress = nullptr;
    QLineEdit* textSerNum = nullptr;
    Spinval* textShortID = nullptr;
    QPushButton* buttonProgShortId = nullptr;
    QLineEdit* textComment = nullptr;
    QPushButton* buttonProgCommentStr = nullptr;
    QPushButton* buttonClose = nullptr;

    void buttonProgShortId_Click();
    void buttonProgCommentStr_Click();
    void UpdateChanges();
    void showProgress(const std::string& text) override;

  protected:
    void ShowFields() override;

  private:
    bool ReadFields();

    QString idleCaption_;
};

// The tool-window entry of an identity window.
template <typename Form>
class IdentityWindow : public KeptWindow<Form, IdentityMemory> {
  public:
    using KeptWindow<Form, IdentityMemory>::KeptWindow;
    void UpdateChanges() override {
        if constexpr (requires(Form & f) { f.UpdateChanges(); })
            if (this->loaded()) this->window_->UpdateChanges();
    }
};

using ProgCommentIdWindow = IdentityWindow<formProgCommentID>;

}  // namespace tgx
