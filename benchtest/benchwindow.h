// The tool-window entry of the bench test windows: the widget exists while the window is loaded,
// while what the window keeps for the whole run (its position, its settings and any state that
// lasts from one opening to the next) lives here, handed to each new widget.
#pragma once

#include <QMdiSubWindow>
#include <string>

#include "core/inifile.h"
#include "core/util/numtext.h"
#include "transfer/modemform.h"

namespace tgx {

// What every bench window keeps; a window's own kept state derives from it.
struct BenchMemory {
    virtual ~BenchMemory() = default;
    WindowPlace place;
    bool wasLoaded = false;  // the settings are written only once the window was opened in the run

    virtual void restore(const std::string& fileName, const std::string& section) {
        ReadWindowPlace(fileName, section, place);
    }
    virtual void save(const std::string& fileName, const std::string& section) const {
        WriteWindowPlace(fileName, section, place);
    }
};

// What the engineering and production test windows keep: the primary port's number at the last
// activation (a modem on another port is another modem).
struct BenchTestMemory : BenchMemory {
    int16_t lastPortNumber = 0;
};

template <typename Form, typename Memory>
class BenchWindow : public FormEntry<Form> {
    using FormEntry<Form>::window_;

  public:
    explicit BenchWindow(ShellHost& shell) : FormEntry<Form>(shell) {}
    ~BenchWindow() override { this->unload(); }
    void show(const WindowOptions&) override {
        if (this->loaded()) {
            this->focus();
            return;
        }
        auto* form = new Form(this->shell_, memory_);
        this->open(form, [this, form](QMdiSubWindow* sub) {
            KeepWindowPlace(form->onUnload, sub, memory_.place);
            memory_.wasLoaded = true;
        });
    }
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override {
        memory_.restore(fileName, sectionName);
    }
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override {
        if (memory_.wasLoaded) memory_.save(fileName, sectionName);
    }
    Memory& memory() { return memory_; }

  private:
    Memory memory_;
};

}  // namespace tgx
