// RegisterDeviceNotificationW, UnregisterDeviceNotification and the delivery of device-interface
// arrivals and removals to the registered windows.
#include "velm/win32/device_notify.h"

#include "dbt.h"
#include "handleapi.h"
#include "message_send.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace velm::win32 {
namespace {

// With all_classes set, interface_class is stored but does not affect matching.
struct Registration {
    HWND window{};
    GUID interface_class{};
    bool all_classes = false;
};

// The map key is the handle value itself. Values go 0x5000, 0x5008 and so on and are not reused,
// so a stale handle cannot remove a later registration.
struct Registrations {
    std::mutex lock;
    std::map<uintptr_t, Registration> entries;
    uintptr_t next = 0x5000;
};

Registrations& registrations() {
    static auto* r = new Registrations;
    return *r;
}

// Bytes before the variable-length name. Sizes are computed from here because the structure's own
// size includes one name character and padding.
constexpr size_t kNameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name);

// ERROR_SUCCESS when the filter asks for device-interface notifications.
DWORD check_filter(const void* filter) {
    auto* header = static_cast<const DEV_BROADCAST_HDR*>(filter);
    // The size is checked before the type is read, and the type before anything beyond the common
    // header.
    if (!header || header->dbch_size < sizeof(DEV_BROADCAST_HDR))
        return ERROR_INVALID_DATA;
    if (header->dbch_devicetype == DBT_DEVTYP_HANDLE)
        return ERROR_NOT_SUPPORTED; // nothing raises handle notifications
    // The filter must reach through the class GUID, which registration reads. The name may be
    // absent.
    if (header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE || header->dbch_size < kNameOffset)
        return ERROR_INVALID_DATA;
    return ERROR_SUCCESS;
}

// Returns the first error found, with ERROR_SUCCESS being zero, so the caller can test the result
// directly. Flags come first because they decide what kind of handle the recipient is.
DWORD check_request(HANDLE recipient, const void* filter, DWORD flags) {
    if (flags & ~DWORD(DEVICE_NOTIFY_SERVICE_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES))
        return ERROR_INVALID_PARAMETER;
    if (flags & DEVICE_NOTIFY_SERVICE_HANDLE)
        return ERROR_NOT_SUPPORTED; // there are no services
    if (!IsWindow(static_cast<HWND>(recipient)))
        return ERROR_INVALID_WINDOW_HANDLE;
    return check_filter(filter);
}

// Returns a copy so that the lock is free while messages are sent. A window with two matching
// registrations appears twice and is notified twice.
std::vector<HWND> recipients(const GUID& interface_class) {
    auto& r = registrations();
    std::lock_guard guard(r.lock);
    std::vector<HWND> found;
    for (auto& [value, entry] : r.entries)
        if (entry.all_classes || entry.interface_class == interface_class)
            found.push_back(entry.window);
    return found;
}

// One record per recipient, so that no window sees another's changes.
std::shared_ptr<std::vector<uint64_t>> make_record(const GUID& interface_class,
                                                   std::u16string_view path) {
    // Allocates at least the full structure, even for a short path. For 10 characters the record
    // needs 28 + 22 = 50 bytes, which rounds up to seven 8-byte words.
    size_t bytes = std::max(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W),
                            kNameOffset + (path.size() + 1) * sizeof(WCHAR));
    // The 64-bit elements give the record its alignment. They start as zero, which supplies the
    // name's terminator and the reserved field.
    auto storage = std::make_shared<std::vector<uint64_t>>((bytes + 7) / 8);
    auto* record = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(storage->data());
    // Reports the exact length with the terminator, not the rounded allocation.
    record->dbcc_size = static_cast<DWORD>(kNameOffset + (path.size() + 1) * sizeof(WCHAR));
    record->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    record->dbcc_classguid = interface_class;
    std::memcpy(record->dbcc_name, path.data(), path.size() * sizeof(WCHAR));
    return storage;
}

} // namespace

size_t raise_device_interface_change(const GUID& interface_class, std::u16string_view device_path,
                                     bool arrival) {
    WPARAM event = arrival ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE;
    size_t delivered = 0;
    for (HWND window : recipients(interface_class)) {
        auto record = make_record(interface_class, device_path);
        // Taken before the record is moved away. Moving the shared pointer leaves the data at the
        // same address.
        auto lparam = reinterpret_cast<LPARAM>(record->data());
        if (user::send_notification(window, WM_DEVICECHANGE, event, lparam, std::move(record)))
            ++delivered;
    }
    // Counts notifications whose send succeeded, which may be fewer than the matching
    // registrations.
    return delivered;
}

} // namespace velm::win32

using namespace velm::win32;

HDEVNOTIFY WINAPI RegisterDeviceNotificationW(HANDLE hRecipient, LPVOID NotificationFilter,
                                              DWORD Flags) {
    if (DWORD error = check_request(hRecipient, NotificationFilter, Flags)) {
        SetLastError(error);
        return nullptr;
    }
    // This cast relies on check_request having confirmed the type and size. Only the class GUID is
    // taken from the filter, so its name has no effect.
    auto* filter = static_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(NotificationFilter);
    Registration entry{static_cast<HWND>(hRecipient), filter->dbcc_classguid,
                       (Flags & DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) != 0};
    auto& r = registrations();
    std::lock_guard guard(r.lock);
    uintptr_t value = r.next;
    r.next += 8;
    r.entries.emplace(value, entry);
    return reinterpret_cast<HDEVNOTIFY>(value);
}

BOOL WINAPI UnregisterDeviceNotification(HDEVNOTIFY Handle) {
    auto& r = registrations();
    std::lock_guard guard(r.lock);
    // A handle that was already unregistered is no longer in the map, so a second call fails here.
    if (r.entries.erase(reinterpret_cast<uintptr_t>(Handle)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
