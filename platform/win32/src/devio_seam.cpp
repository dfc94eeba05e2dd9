// The device-I/O seam: finds the provider (loading the kernel layer by name), opens device
// paths, maps NTSTATUS to Win32 errors and passes interface notifications on.
#include "devio_file.h"

#include "handleapi.h"
#include "velm/win32/device_notify.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <mutex>

namespace velm::win32 {
namespace {

// The mutex is built on first use and is not destroyed, so a library's static initialiser or a
// late exit handler can still lock it.
std::mutex& provider_lock() {
    static auto* m = new std::mutex;
    return *m;
}
// Both globals are zero before any initialiser runs, so a provider registered from another static
// initialiser is not overwritten later. They are read and written under provider_lock.
DeviceIoProvider* g_provider;
bool g_load_tried;

// A non-empty VELMORA_KERNEL_LIBRARY wins over the other choices. An empty value counts as unset.
std::string kernel_library() {
    if (const char* env = std::getenv("VELMORA_KERNEL_LIBRARY"); env && *env)
        return env;
    // dladdr on this function's own address gives the file that contains it, so a copy running
    // from /opt/app/lib/x.so looks for /opt/app/lib/libvelmkernel.so. When that fails, the bare
    // name leaves the search to the dynamic loader.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&kernel_library), &info) && info.dli_fname)
        return (std::filesystem::path(info.dli_fname).parent_path() / "libvelmkernel.so").string();
    return "libvelmkernel.so";
}

// Takes the text after the four-character prefix. "C:" and "C:\dir" match, while "COM1" does not
// because its second character is not a colon.
bool is_drive_path(std::u16string_view rest) {
    return rest.size() >= 2 && rest[1] == u':' &&
           ((rest[0] >= u'a' && rest[0] <= u'z') || (rest[0] >= u'A' && rest[0] <= u'Z'));
}

} // namespace

bool is_device_path(std::u16string_view path) {
    if (!path.starts_with(u"\\\\.\\") && !path.starts_with(u"\\\\?\\"))
        return false;
    // Drive paths behind a device prefix go to the ordinary file code. The bare prefix leaves an
    // empty rest, which is no drive and so counts as a device path.
    return !is_drive_path(path.substr(4));
}

// A later registration replaces the earlier one. The pointer is stored as is, and nothing here
// deletes it.
void register_device_provider(DeviceIoProvider* provider) {
    std::lock_guard guard(provider_lock());
    g_provider = provider;
}

DeviceIoProvider* device_provider() {
    {
        // This lock must be released before dlopen: the library registers during loading through
        // register_device_provider, which takes the same non-recursive mutex and would deadlock.
        std::lock_guard guard(provider_lock());
        if (g_provider || g_load_tried)
            return g_provider;
        // Set before the load, so a failed attempt is not repeated. Later calls then return null
        // until some provider registers itself.
        g_load_tried = true;
    }
    // The kernel layer registers itself from its static initialiser.
    dlopen(kernel_library().c_str(), RTLD_NOW | RTLD_GLOBAL);
    // The dlopen result is not looked at. Success is judged by whether g_provider has been filled
    // in.
    std::lock_guard guard(provider_lock());
    return g_provider;
}

void notify_device_interface_change(const GUID& interface_class, std::u16string_view path,
                                    bool arrival) {
    raise_device_interface_change(interface_class, path, arrival);
}

HANDLE open_device_path(std::u16string_view path, DWORD access, DWORD share,
                        DWORD flags_and_attributes) {
    DeviceIoProvider* provider = device_provider();
    if (!provider) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    uint64_t id = 0;
    NTSTATUS status = provider->open(path, access, share, &id);
    // Negative means the top bit is set, so 0x80000005 fails the open just as 0xC0000022 does,
    // while 0x00000103 would pass.
    if (status < 0) {
        SetLastError(win32_error_from_ntstatus(status));
        return INVALID_HANDLE_VALUE;
    }
    // Bit 0x40000000 of the flags makes the DeviceFile overlapped; the other bits are not used
    // here.
    auto file = std::make_shared<DeviceFile>(id, (flags_and_attributes & 0x40000000u) != 0);
    HANDLE h = insert_handle(file);
    if (!h) {
        // Without a handle nobody could close the device later, so the id the provider has just
        // opened is given back here.
        provider->close(id);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

// The status is compared as unsigned because labels from 0x80000000 up do not fit a signed 32-bit
// value. Several statuses can share one error: 0xC000000E, 0xC000000F and 0xC0000034 all become
// ERROR_FILE_NOT_FOUND. A status without its own case ends as 317, so a new one must be added here
// to be told apart.
DWORD win32_error_from_ntstatus(NTSTATUS status) {
    switch ((uint32_t)status) {
    case 0x00000000:
        return ERROR_SUCCESS;
    case 0x00000103:
        return ERROR_IO_PENDING;
    case 0x00000102:
        return ERROR_TIMEOUT;
    case 0x80000005:
        return ERROR_MORE_DATA;
    case 0x80000011:
        return ERROR_BUSY;
    case 0x8000001A:
        return ERROR_NO_MORE_ITEMS;
    case 0xC0000001:
        return ERROR_GEN_FAILURE;
    case 0xC0000002:
        return ERROR_INVALID_FUNCTION;
    case 0xC0000005:
        return ERROR_NOACCESS;
    case 0xC0000008:
        return ERROR_INVALID_HANDLE;
    case 0xC000000D:
        return ERROR_INVALID_PARAMETER;
    case 0xC000000E:
        return ERROR_FILE_NOT_FOUND;
    case 0xC000000F:
        return ERROR_FILE_NOT_FOUND;
    case 0xC0000010:
        return ERROR_INVALID_FUNCTION;
    case 0xC0000011:
        return ERROR_HANDLE_EOF;
    case 0xC0000017:
        return ERROR_NOT_ENOUGH_MEMORY;
    case 0xC0000022:
        return ERROR_ACCESS_DENIED;
    case 0xC0000023:
        return ERROR_INSUFFICIENT_BUFFER;
    case 0xC0000024:
        return ERROR_INVALID_HANDLE;
    case 0xC0000033:
        return ERROR_INVALID_NAME;
    case 0xC0000034:
        return ERROR_FILE_NOT_FOUND;
    case 0xC0000035:
        return ERROR_ALREADY_EXISTS;
    case 0xC000003A:
        return ERROR_PATH_NOT_FOUND;
    case 0xC0000043:
        return ERROR_SHARING_VIOLATION;
    case 0xC0000056:
        return ERROR_ACCESS_DENIED;
    case 0xC000009A:
        return ERROR_NO_SYSTEM_RESOURCES;
    case 0xC00000A3:
        return ERROR_NOT_READY;
    case 0xC00000B5:
        return ERROR_SEM_TIMEOUT;
    case 0xC00000BB:
        return ERROR_NOT_SUPPORTED;
    case 0xC00000C0:
        return ERROR_DEV_NOT_EXIST;
    case 0xC00000E5:
        return ERROR_INTERNAL_ERROR;
    case 0xC00000E8:
        return ERROR_INVALID_USER_BUFFER;
    case 0xC0000120:
        return ERROR_OPERATION_ABORTED;
    case 0xC0000182:
        return ERROR_INVALID_PARAMETER;
    case 0xC0000184:
        return ERROR_BAD_COMMAND;
    case 0xC0000185:
        return ERROR_IO_DEVICE;
    case 0xC0000225:
        return ERROR_NOT_FOUND;
    case 0xC00002B6:
        return ERROR_DEVICE_REMOVED;
    default:
        return 317; // ERROR_MR_MID_NOT_FOUND
    }
}

} // namespace velm::win32
