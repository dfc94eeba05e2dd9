// Loading an adaptor module by path and finding its exports.
#include "toolbox.h"

#include "velm/win32/text.h"

namespace velm::imaqhost {
namespace {

// Turns a module path into a live adaptor in three steps: load the library, look up its exports by
// name, then initialize it. A failure at either of the first two returns null with an error, and
// the destructor undoes only as much as was reached.
template <class F> void bind(HMODULE module, F& function, const char* name) {
    function = reinterpret_cast<F>(GetProcAddress(module, name));
}

} // namespace

std::unique_ptr<AdaptorModule> AdaptorModule::load(const std::string& path, std::string& error) {
    std::unique_ptr<AdaptorModule> loaded(new AdaptorModule);
    loaded->module_ = LoadLibraryW(win32::to_utf16(path).c_str());
    if (!loaded->module_) {
        error = "the module does not load (error " + std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    bind(loaded->module_, loaded->initialize_, "initializeAdaptor");
    bind(loaded->module_, loaded->uninitialize_, "uninitializeAdaptor");
    bind(loaded->module_, loaded->get_avail_hw, "getAvailHW");
    bind(loaded->module_, loaded->get_device_attributes, "getDeviceAttributes");
    bind(loaded->module_, loaded->create_instance, "createInstance");
    // GetProcAddress gives null for a name it does not find, so this check must come before the
    // first call through any of these pointers.
    if (!loaded->initialize_ || !loaded->uninitialize_ || !loaded->get_avail_hw ||
        !loaded->get_device_attributes || !loaded->create_instance) {
        error = "the module is not an adaptor: an export is missing";
        return nullptr; // frees the module, without initializing it
    }
    loaded->initialize_();
    loaded->initialized_ = true;
    return loaded;
}

AdaptorModule::~AdaptorModule() {
    if (!module_)
        return;
    // A module refused for a missing export was never initialized, and its uninitialize_ may
    // itself be null.
    if (initialized_)
        uninitialize_();
    FreeLibrary(module_);
}

} // namespace velm::imaqhost
