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
    int16_t left = 0, top = 0;
    bool wasLoaded = false;  // the settings are written only once the window was opened in the run

    virtual void restore(const std::string& fileName, const std::string& section) {
        if (auto v = TextToInt16(ReadIniValue(fileName, section, "Left", left))) left = *v;
        if (auto v = TextToInt16(ReadIniValue(fileName, section, "Top", top))) top = *v;
    }
    virtual void save(const std::string& fileName, const std::string& section) const {
        WriteSetting(fileName, section, "Left", left);
        WriteSetting(fileName, section, "Top", top);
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
            form->onUnload = [this, sub] {
                if (!sub->isMinimized()) {
                    memory_.left = static_cast<int16_t>(sub->x());
                    memory_.top = static_cast<int16_t>(sub->y());
                }
            };
            sub->move(memory_.left, memory_.top);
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
