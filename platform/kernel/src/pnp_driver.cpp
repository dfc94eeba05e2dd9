// Loading the driver module named by its service key, calling its entry point, and unloading it
// when no device of it is left.
#include "pnp.h"

#include "checker.h"
#include "machine_lookup.h"

#include "velm/win32/registry.h"
#include "velm/win32/text.h"

#include <dlfcn.h>

namespace velm::kernel {
namespace {

const char16_t kServiceKey[] = u"\\Registry\\Machine\\SYSTEM\\CurrentControlSet\\Services\\VELMKD";

// The value is UTF-16, so its byte count is halved. A bare name such as "abc.so" is looked for
// beside the kernel library, while a path with a slash is used as it stands. A missing value or
// one under two bytes gives the default name.
std::string driver_image_path() {
    namespace reg = win32::registry;
    reg::KeyId key;
    reg::Value value;
    if (reg::open_key(kServiceKey, &key) == ERROR_SUCCESS &&
        reg::query_value(key, u"ImagePath", &value) == ERROR_SUCCESS && value.data.size() >= 2) {
        std::u16string text(reinterpret_cast<const char16_t*>(value.data.data()),
                            value.data.size() / 2);
        // Drops the terminator stored with the string; without one, find returns npos and the
        // whole text is kept.
        text = text.substr(0, text.find(u'\0'));
        std::string path = win32::to_utf8(text);
        if (path.find('/') != std::string::npos)
            return path;
        return kernel_directory() + "/" + path;
    }
    return kernel_directory() + "/libVELMKD.so";
}

} // namespace

NTSTATUS PnpManager::load_driver() {
    // A loaded driver is kept, so calling this again does not run its entry point twice.
    if (driver_)
        return STATUS_SUCCESS;
    std::string path = driver_path_.empty() ? driver_image_path() : driver_path_;
    module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module_) {
        report(test::ReportKind::BadHandle, std::string("driver not loaded: ") + dlerror());
        return STATUS_OBJECT_NAME_NOT_FOUND;
    }
    auto entry = reinterpret_cast<PDRIVER_INITIALIZE>(dlsym(module_, "DriverEntry"));
    if (!entry) {
        dlclose(module_);
        module_ = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    driver_ = std::make_shared<Driver>();
    driver_object_ = std::make_unique<DRIVER_OBJECT>();
    driver_extension_ = std::make_unique<DRIVER_EXTENSION>();
    driver_object_->Type = 4;
    driver_object_->Size = sizeof(DRIVER_OBJECT);
    driver_object_->DriverExtension = driver_extension_.get();
    driver_extension_->DriverObject = driver_object_.get();
    driver_object_->DriverInit = entry;
    driver_->wdm = driver_object_.get();
    registry_path_ = kServiceKey;
    // Lengths are in bytes, two per character. The structure lives only for this call, but its
    // buffer belongs to the manager.
    UNICODE_STRING registry{(USHORT)(registry_path_.size() * 2),
                            (USHORT)(registry_path_.size() * 2), registry_path_.data()};
    // Set before the entry point runs, because WdfDriverCreate looks up the current driver from
    // within it.
    set_current_driver(driver_.get());
    NTSTATUS status = entry(driver_object_.get(), &registry);
    // An entry point that succeeds without creating its framework driver counts as failed.
    // unload_driver then undoes the partial load.
    if (!NT_SUCCESS(status) || !driver_->handle) {
        unload_driver();
        return NT_SUCCESS(status) ? STATUS_UNSUCCESSFUL : status;
    }
    return STATUS_SUCCESS;
}

// The unload callback runs while the driver's handle still exists, then the framework object is
// deleted, then DriverUnload is called. The module is closed last, since the callbacks are code
// inside it.
void PnpManager::unload_driver() {
    if (!driver_)
        return;
    if (driver_->handle && driver_->config.EvtDriverUnload)
        driver_->config.EvtDriverUnload((WDFDRIVER)(void*)driver_->handle);
    if (driver_->handle)
        delete_object(driver_.get());
    if (driver_object_ && driver_object_->DriverUnload)
        driver_object_->DriverUnload(driver_object_.get());
    set_current_driver(nullptr);
    driver_.reset();
    driver_object_.reset();
    driver_extension_.reset();
    if (module_)
        dlclose(module_);
    module_ = nullptr;
}

void PnpManager::unload_driver_when_unused() {
    // A single node that still has its device object keeps the driver loaded.
    for (auto& n : nodes_)
        if (n->fdo)
            return;
    unload_driver();
}

} // namespace velm::kernel
