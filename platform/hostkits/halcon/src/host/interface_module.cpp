// Loading an interface module and initialising its class record through FGInit.
#include "host.h"

#include "velm/win32/text.h"

#include <filesystem>

namespace velm::halconhost {
namespace {

namespace fs = std::filesystem;

HMODULE load_path(const std::string& path) {
    return LoadLibraryW(win32::to_utf16(path).c_str());
}

// The program's own path, empty when unknown.
fs::path program_path() {
    WCHAR buffer[4096];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    // A path that doesn't fit is cut off and the returned length equals the buffer size, 4096.
    // Such a path counts as unknown rather than being used truncated.
    if (length == 0 || length >= std::size(buffer))
        return {};
    return fs::path(win32::to_utf8(std::u16string_view(buffer, length)));
}

HMODULE load_module(const std::string& name) {
    // These names go to the loader unchanged, without the prefix and without the second try in
    // lib/.
    if (name.find('/') != std::string::npos || name.ends_with(".so"))
        return load_path(name);
    const std::string file = "hAcq" + name;
    if (HMODULE module = load_path(file))
        return module;
    const fs::path program = program_path();
    if (program.empty())
        return nullptr;
    // For a program at /opt/app/bin/tool and the name Cam, this tries /opt/app/lib/hAcqCam.so.
    return load_path((program.parent_path().parent_path() / "lib" / (file + ".so")).string());
}

} // namespace

std::unique_ptr<InterfaceModule> InterfaceModule::load(const std::string& name,
                                                       int32_t host_version, HAcqErr& result,
                                                       std::string& error) {
    // Set up front so that every early return below carries it. FGInit's own error number appears
    // only in the text.
    result = HACQ_ERR_NO_INTERFACE;
    // Owned from the start, so each early return unloads the module through the destructor.
    std::unique_ptr<InterfaceModule> loaded(new InterfaceModule);
    loaded->module_ = load_module(name);
    if (!loaded->module_) {
        error = "the interface " + name + " does not load (error " +
                std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    auto fg_init = reinterpret_cast<HAcqFGInit>(GetProcAddress(loaded->module_, "FGInit"));
    if (!fg_init) {
        error = "the interface " + name + " has no FGInit";
        return nullptr;
    }
    HAcqProcRecord proc{"FGInit"};
    // The record is a zeroed union with room for either layout, so FGInit can fill it before the
    // version is known.
    const HAcqErr init = fg_init(&proc, reinterpret_cast<HAcqClass*>(&loaded->record_));
    if (init != HACQ_OK) {
        error = "FGInit of " + name + " failed (" + std::to_string(init) + ")";
        return nullptr;
    }
    // The version is readable through v3 whichever layout was filled, since the fields before the
    // defaults are shared.
    if (loaded->version() != host_version) {
        error = "the interface " + name + " is of version " + std::to_string(loaded->version()) +
                ", the host of version " + std::to_string(host_version);
        return nullptr;
    }
    if (!loaded->head().enabled) {
        error = "the interface " + name + " is not enabled";
        return nullptr;
    }
    result = HACQ_OK;
    return loaded;
}

InterfaceModule::~InterfaceModule() {
    // NULL when load_module() found nothing.
    if (module_)
        FreeLibrary(module_);
}

const Hcpar* InterfaceModule::defaults() const {
    // From the defaults on the layouts differ, so the version picks the union member to read.
    return version() == 4 ? record_.v4.defaults : record_.v3.defaults;
}

} // namespace velm::halconhost
