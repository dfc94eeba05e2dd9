// The device-I/O provider seam. The kernel layer implements DeviceIoProvider and registers it
// when it is loaded; the user-mode layer loads it by name ("libvelmkernel.so" beside
// libvelmwin32.so, or VELMORA_KERNEL_LIBRARY) on the first device path or SetupAPI call and never
// links it. The seam carries plain data only, so that it could later run over a socket.
#pragma once

#include "velm_basetypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velm::win32 {

// True for "\\.\NAME" and "\\?\..." paths that name devices (not "\\?\C:\..." file paths).
VELM_API bool is_device_path(std::u16string_view path);

// Opens a device path through the provider. Returns a handle, or INVALID_HANDLE_VALUE with the
// last error set (ERROR_FILE_NOT_FOUND when no provider or no such device).
VELM_API HANDLE open_device_path(std::u16string_view path, DWORD access, DWORD share,
                                 DWORD flags_and_attributes);

// The Win32 error of an NTSTATUS (the subset the system meets; unknown values give 317).
VELM_API DWORD win32_error_from_ntstatus(NTSTATUS status);

enum class DeviceIoKind : uint8_t { DeviceControl, Read, Write };

// Buffers are the caller's; the provider copies or locks them as the transfer method says.
struct DeviceIoRequest {
    DeviceIoKind kind = DeviceIoKind::DeviceControl;
    ULONG code = 0;
    const void* input = nullptr;
    ULONG input_length = 0;
    void* output = nullptr;
    ULONG output_length = 0;
};

// One per request; called exactly once, on any thread, after the output has been written.
class DeviceIoCompletion {
public:
    virtual void completed(NTSTATUS status, ULONG_PTR information) = 0;

protected:
    ~DeviceIoCompletion() = default;
};

struct DeviceInterfaceEntry {
    std::u16string path; // "\\?\..." user-mode path
    bool active = false;
};

class DeviceIoProvider {
public:
    virtual ~DeviceIoProvider() = default;
    // STATUS_SUCCESS and a file id, or the failure status.
    virtual NTSTATUS open(std::u16string_view path, DWORD access, DWORD share, uint64_t* file) = 0;
    // Cancels the file's pending requests, runs the close callbacks, then returns.
    virtual void close(uint64_t file) = 0;
    // STATUS_PENDING while the request is pending (the completion comes later), else the final
    // status, the completion having been called already. request_id is chosen by the caller.
    virtual NTSTATUS submit(uint64_t file, uint64_t request_id, const DeviceIoRequest& request,
                            DeviceIoCompletion* completion) = 0;
    // Asks for the cancellation of a pending request; unknown ids are ignored.
    virtual void cancel(uint64_t file, uint64_t request_id) = 0;
    // Interfaces of a class in a stable order (present ones only, or also past ones).
    virtual std::vector<DeviceInterfaceEntry> interfaces(const GUID& interface_class,
                                                         bool present_only) = 0;
};

// Registers the provider (nullptr unregisters). Interface arrivals and removals come back
// through notify_device_interface_change, which raises WM_DEVICECHANGE.
VELM_API void register_device_provider(DeviceIoProvider* provider);
VELM_API void notify_device_interface_change(const GUID& interface_class, std::u16string_view path,
                                             bool arrival);

} // namespace velm::win32
