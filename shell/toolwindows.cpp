/*
 * Finds the factory for each tool window, builds the windows and steers how they are opened,
 * closed, restored and saved. A factory or command set for tests goes before the registered one.
 * WindowBook::create asks for the factories once, so it must run before the other WindowBook
 * methods have windows to work on, and a factory changed later does not alter windows already
 * made. A window without a factory leaves its slot as it was, and the methods here check for null
 * before using one.
 */
#include "shell/toolwindows.h"

namespace tgx {

namespace {

// A test's own factory; an empty one stands for a window no folder built.
std::array<std::optional<ToolWindowFactory>, kWindowCount>& TestFactories() {
    static std::array<std::optional<ToolWindowFactory>, kWindowCount> factories;
    return factories;
}

std::map<std::string, MenuCommand>& TestCommands() {
    static std::map<std::string, MenuCommand> commands;
    return commands;
}

const ToolWindowFactory& FactoryOf(WindowId id) {
    // There are three cases: no value means the registry decides, an empty factory means the
    // window counts as unbuilt, and a filled one is used in place of the registered one. The id is
    // an array index here, so None must be ruled out by the caller.
    const auto& test = TestFactories()[static_cast<int>(id)];
    return test ? *test : RegisteredWindows().factory(id);
}

}  // namespace

const WindowRegistry& RegisteredWindows() {
    static const WindowRegistry registry = [] {
        WindowRegistry r;
        RegisterWindowFolders(r);
        return r;
    }();
    return registry;
}

bool ToolWindowBuilt(WindowId id) {
    return id != WindowId::None && static_cast<bool>(FactoryOf(id));
}

const MenuCommand* RegisteredMenuCommand(const std::string& menuName) {
    if (auto it = TestCommands().find(menuName); it != TestCommands().end()) return &it->second;
    const auto& registered = RegisteredWindows().commands();
    auto it = registered.find(menuName);
    return it == registered.end() ? nullptr : &it->second;
}

void SetToolWindowFactoryForTests(WindowId id, ToolWindowFactory factory) {
    auto& test = TestFactories()[static_cast<int>(id)];
    if (factory)
        test = std::move(factory);
    else
        test.reset();
}

void SetToolWindowUnbuiltForTests(WindowId id) {
    TestFactories()[static_cast<int>(id)] = ToolWindowFactory();
}

void SetMenuCommandForTests(const std::string& menuName, MenuCommand command) {
    if (command)
        TestCommands()[menuName] = std::move(command);
    else
        TestCommands().erase(menuName);
}

void WindowBook::create(ShellHost& shell) {
    for (const auto& entry : ToolWindowTable())
        if (const auto& factory = FactoryOf(entry.id)) windows_[static_cast<int>(entry.id)] = factory(shell);
}

void WindowBook::clear() {
    for (auto& w : windows_) w.reset();
}

bool WindowBook::loaded(WindowId id) const {
    const ToolWindow* w = id == WindowId::None ? nullptr : get(id);
    return w && w->loaded();
}

void WindowBook::runActivationOf(const QWidget* widget) {
    if (!widget) return;
    // Only the first loaded window that holds the widget is activated.
    for (const auto& w : windows_)
        if (w && w->loaded() && w->holdsWidget(widget)) {
            w->runActivation();
            return;
        }
}

bool WindowBook::showOrFocus(WindowId id, const WindowOptions& options) {
    ToolWindow* w = id == WindowId::None ? nullptr : get(id);
    if (!w) return false;
    if (w->loaded()) {
        w->focus();
    } else {
        // Named so that it lives until the end of this block and covers the call to show; an
        // unnamed temporary would be gone before it.
        const OpeningForRun opening(options.forRun);
        w->show(options);
    }
    return true;
}

bool WindowBook::openAfresh(WindowId id, const WindowOptions& options) {
    ToolWindow* w = id == WindowId::None ? nullptr : get(id);
    if (!w) return false;
    if (w->loaded()) {
        // Closing a window in the middle of writing a modem's flash can leave the modem unusable.
        if (w->busy()) {
            w->focus();
            return false;
        }
        if (!w->askWhetherToOpenAfresh()) return false;
        w->unload();
        // The window can still be loaded after unload, and then it is brought to the front and not
        // shown anew.
        if (w->loaded()) {
            w->focus();
            return false;
        }
    }
    const OpeningForRun opening(options.forRun);
    w->show(options);
    return true;
}

void WindowBook::restoreAll(const std::string& fileName) {
    // Windows without a section have nowhere to keep settings and are passed over, here and in
    // saveAll.
    for (const auto& entry : ToolWindowTable())
        if (ToolWindow* w = get(entry.id); w && entry.section)
            w->RestoreFormParameters(fileName, entry.section);
}

void WindowBook::saveAll(const std::string& fileName) {
    for (const auto& entry : ToolWindowTable())
        if (ToolWindow* w = get(entry.id); w && entry.section) w->SaveFormParameters(fileName, entry.section);
}

}  // namespace tgx
