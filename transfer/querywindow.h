// The query windows (version, list information, memory read): their host, the read-out form of the
// version and list windows, and the tool-window entry that keeps a query window's saved position from
// start-up to shut-down while the widget exists only when loaded.
#pragma once

#include <QLabel>
#include <string>

#include "core/inifile.h"
#include "transfer/query_logic.h"
#include "util/numtext.h"
#include "windowbase/keptwindow.h"
#include "windowbase/modemform.h"
#include "windowbase/windowplace.h"

class QPushButton;

namespace tgx {

void SetLatin1Text(QLabel* label, const std::string& text);

using QueryForm = ModemForm<QueryHost>;

// The version and list windows: a read-out over OK and Close; Close puts back the DMP baud rate a
// running request's search may have moved.
class ReadoutForm : public QueryForm {
  public:
    ReadoutForm(ShellHost& shell, const char* caption, const char* prompt);

    QLabel* labelRead = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonClose = nullptr;

    void buttonOk_Click() {
        asPersonAsked([this] {
            if (onPort()) startRequest();
        });
    }
    void buttonClose_Click();
    void showText(const std::string& text, bool centred) override;

  protected:
    // Load after the base's: keeps the baud rate and clears the status-bar counter.
    void loadReadout(QMdiSubWindow* sub);
    virtual void startRequest() = 0;
    virtual bool requestRunning() const = 0;

    int32_t savedDmpBaudRate_ = 0;
};

// The tool-window entry of one query window: the window keeps its place for the run.
template <typename Form>
using QueryWindow = KeptWindow<Form, WindowMemory>;

}  // namespace tgx
