// The kernel layer's side of the device-I/O seam: registered when the library loads, it boots
// the kernel on first use and removes every device when the process ends.
#include "io_manager.h"
#include "object_namespace.h"
#include "pnp.h"

#include "velm/kernel/test_api.h"

namespace velm::kernel {
namespace {

class Provider final : public win32::DeviceIoProvider {
public:
    NTSTATUS open(std::u16string_view path, DWORD, DWORD, uint64_t* file) override {
        if (!ensure_booted())
            return STATUS_OBJECT_NAME_NOT_FOUND;
        return io_open(nt_path_of_user_path(path), UserMode, file);
    }
    void close(uint64_t file) override { io_close(file); }
    NTSTATUS submit(uint64_t file, uint64_t request_id, const win32::DeviceIoRequest& request,
                    win32::DeviceIoCompletion* completion) override {
        return io_submit(file, request_id, request, completion);
    }
    void cancel(uint64_t file, uint64_t request_id) override { io_cancel(file, request_id); }
    std::vector<win32::DeviceInterfaceEntry> interfaces(const GUID& guid,
                                                        bool present_only) override {
        ensure_booted();
        return interface_list(guid, present_only);
    }
};

struct Registration {
    Provider provider;
    Registration() { win32::register_device_provider(&provider); }
    ~Registration() {
        test::shutdown();
        win32::register_device_provider(nullptr);
    }
};

Registration g_registration;

} // namespace
} // namespace velm::kernel
