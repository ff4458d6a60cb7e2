// The tool-window entry of a window whose widget exists only while it is loaded, while what the
// window keeps for the whole run (its place, its settings and any state that lasts from one opening
// to the next) lives in the entry and is handed to each new widget.
#pragma once

#include <QMdiSubWindow>
#include <string>
#include <type_traits>

#include "windowbase/modemform.h"
#include "windowbase/windowplace.h"

namespace tgx {

// What a kept window keeps at the least, its place; a window that keeps more derives from it and
// reads and writes the rest with its section.
struct WindowMemory {
    virtual ~WindowMemory() = default;
    WindowPlace place;

    virtual void restore(const std::string& fileName, const std::string& section) {
        ReadWindowPlace(fileName, section, place);
    }
    virtual void save(const std::string& fileName, const std::string& section) const {
        WriteWindowPlace(fileName, section, place);
    }
};

// `Memory` holds the window's `place` and reads and writes its section with `restore` and `save`.
// Each new widget is made as `Form(shell, options)` where the form takes the options it is opened
// with (the query and calibration windows, which keep nothing but their place), else as
// `Form(shell, memory)`.
template <typename Form, typename Memory>
class KeptWindow : public FormEntry<Form> {
  public:
    explicit KeptWindow(ShellHost& shell) : FormEntry<Form>(shell) {}
    // The window's unload writes its place into the memory, so it goes while the memory still exists.
    ~KeptWindow() override { this->unload(); }
    void show(const WindowOptions& options) override {
        if (this->loaded()) {
            this->focus();
            return;
        }
        Form* form;
        if constexpr (std::is_constructible_v<Form, ShellHost&, const WindowOptions&>)
            form = new Form(this->shell_, options);
        else
            form = new Form(this->shell_, memory_);
        this->open(form, [this, form](QMdiSubWindow* sub) {
            KeepWindowPlace(form->onUnload, sub, memory_.place);
            opened_ = true;
        });
    }
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override {
        memory_.restore(fileName, sectionName);
    }
    // A window not opened in this run leaves its section as the file has it.
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override {
        if (opened_) memory_.save(fileName, sectionName);
    }
    Memory& memory() { return memory_; }
    const Memory& memory() const { return memory_; }

  protected:
    Memory memory_;

  private:
    bool opened_ = false;
};

}  // namespace tgx
