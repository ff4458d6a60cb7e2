#include "platform/netmodule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QtGlobal>
#include <vector>

#include "platform/progdir.h"

namespace tgx::platform {

namespace {

std::string& testFolder() {
    static std::string folder;
    return folder;
}

struct Loaded {
    NetModule* module = nullptr;
    std::string error;
};

Loaded Load() {
    // Beside the program, where every build and every copy of it puts the module: nothing but the
    // program's own folder chooses the code loaded.
    std::vector<std::string> places{ExecutableFolder()};
    if (!testFolder().empty()) places.push_back(testFolder());
    std::string reasons;
    for (const std::string& folder : places) {
        const std::string file = folder + "/" + kNetModuleFile;
        if (::access(file.c_str(), F_OK) != 0) continue;
        void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            reasons += std::string(" ") + (why ? why : file.c_str()) + ".";
            continue;
        }
        // Never unloaded: its sockets and Qt's own records of its classes live as long as the program.
        using Entry = NetModule* (*)();
        auto entry = reinterpret_cast<Entry>(::dlsym(handle, kNetModuleEntry));
        if (NetModule* module = entry ? entry() : nullptr) return {module, {}};
        reasons += " " + file + " is not the program's network module.";
    }
    Loaded failed;
    failed.error = std::string("The network part of the program, ") + kNetModuleFile +
                   ", could not be loaded, so no IP port or local conversation can be opened." +
                   (reasons.empty() ? std::string(" It was not found beside the program: copy it there with "
                                                  "the program.")
                                    : reasons);
    qWarning("%s", failed.error.c_str());
    return failed;
}

}  // namespace

void SetNetModuleFolderForTests(const std::string& folder) {
    testFolder() = folder;
}

NetModule* LoadNetModule(std::string* error) {
    // Loaded once, on the UI thread, the first time anything asks.
    static const Loaded loaded = Load();
    if (!loaded.module && error) *error = loaded.error;
    return loaded.module;
}

}  // namespace tgx::platform
