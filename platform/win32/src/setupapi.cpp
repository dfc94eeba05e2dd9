// Device information sets: a snapshot of the devices that expose an interface class, taken from
// the device-I/O provider, with the interfaces of each class loaded when first enumerated.
#include "setupapi.h"

#include "devio_file.h"
#include "handleapi.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velm::win32 {
namespace {

// Answers device interface queries from sets that each hold a list of devices and the interfaces
// found on them. SetupDiGetClassDevsW builds a set and registers it under a handle,
// SetupDiEnumDeviceInterfaces loads a class on first use and hands out records by position, and
// SetupDiGetDeviceInterfaceDetailW turns such a record into its path. Between calls the caller's
// structures carry only a one-based index in Reserved, which is checked against the set when it
// comes back. Destroying the list unregisters the handle.
constexpr DWORD kPathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);

// One interface of a loaded class. Records are appended and never removed, so an index given to a
// caller stays valid as long as the set.
struct InterfaceRecord {
    GUID interface_class;
    std::u16string path;
    bool active;
    size_t device; // index into InfoSet::devices_
};

// The device part of an interface path ("\\?\<device>#{class}\<reference>"), lower case.
std::u16string device_of_path(std::u16string_view path) {
    if (path.starts_with(u"\\\\?\\"))
        path.remove_prefix(4);
    // Without a "#{" the whole rest of the path counts as the device. Otherwise
    // "\\?\USB#A#1#{class}\x" gives "usb#a#1".
    size_t end = path.rfind(u"#{");
    std::u16string device(path.substr(0, end == std::u16string_view::npos ? path.size() : end));
    // Lower case makes paths that differ only in ASCII case name the same device.
    for (auto& c : device)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return device;
}

class InfoSet {
public:
    explicit InfoSet(bool present_only) : present_only_(present_only) {}

    // Adds the devices exposing `interface_class` and loads that class's interfaces.
    void add_devices_of(const GUID& interface_class) {
        // Devices must be registered before load, which drops interfaces whose device is not in
        // the set.
        for (auto& entry : query(interface_class))
            device_index(device_of_path(entry.path));
        load(interface_class);
    }

    // The interfaces of a class on the devices of this set, in the provider's order.
    std::vector<size_t> interfaces_of(const GUID& interface_class) {
        load(interface_class);
        std::vector<size_t> found;
        for (size_t i = 0; i < interfaces_.size(); i++)
            if (interfaces_[i].interface_class == interface_class)
                found.push_back(i);
        return found;
    }

    // Finds the record behind a structure written by fill; null when Reserved is 0 or out of
    // range, or when the class differs. The pointer goes into interfaces_, so loading another
    // class may invalidate it.
    const InterfaceRecord* record(const SP_DEVICE_INTERFACE_DATA& data) const {
        size_t index = data.Reserved - 1;
        if (data.Reserved == 0 || index >= interfaces_.size() ||
            interfaces_[index].interface_class != data.InterfaceClassGuid)
            return nullptr;
        return &interfaces_[index];
    }

    // Leaves cbSize as the caller set it. Index 0 is stored as 1, so that a zeroed structure is
    // never taken for the first record.
    void fill(size_t index, SP_DEVICE_INTERFACE_DATA* data) const {
        const InterfaceRecord& r = interfaces_[index];
        data->InterfaceClassGuid = r.interface_class;
        data->Flags = r.active ? SPINT_ACTIVE : 0;
        data->Reserved = index + 1;
    }

    // Reserved is what SetupDiEnumDeviceInterfaces reads back to limit an enumeration to this
    // device.
    static void fill_device(size_t device, SP_DEVINFO_DATA* data) {
        data->ClassGuid = GUID{}; // devices carry no setup class here
        data->DevInst = static_cast<DWORD>(device + 1);
        data->Reserved = device + 1;
    }

    size_t device_count() const { return devices_.size(); }

private:
    std::vector<DeviceInterfaceEntry> query(const GUID& interface_class) {
        DeviceIoProvider* provider = device_provider();
        // Without a provider the set simply stays empty.
        return provider ? provider->interfaces(interface_class, present_only_)
                        : std::vector<DeviceInterfaceEntry>{};
    }

    // Adds the device only when it is new, so several interfaces on one device share an index.
    size_t device_index(const std::u16string& device) {
        for (size_t i = 0; i < devices_.size(); i++)
            if (devices_[i] == device)
                return i;
        devices_.push_back(device);
        return devices_.size() - 1;
    }

    void load(const GUID& interface_class) {
        for (auto& loaded : loaded_)
            if (loaded == interface_class)
                return;
        // Noted before the query, so a class with no interfaces is not asked for again and later
        // calls see the same snapshot.
        loaded_.push_back(interface_class);
        for (auto& entry : query(interface_class)) {
            std::u16string device = device_of_path(entry.path);
            for (size_t d = 0; d < devices_.size(); d++)
                if (devices_[d] == device)
                    interfaces_.push_back({interface_class, entry.path, entry.active, d});
        }
    }

    bool present_only_;
    std::vector<std::u16string> devices_;
    std::vector<GUID> loaded_;
    std::vector<InterfaceRecord> interfaces_;
};

struct Sets {
    std::mutex lock;
    std::map<HDEVINFO, std::shared_ptr<InfoSet>> live;
};

// Never deleted, so the map is still there for calls made while static objects are being
// destroyed.
Sets& sets() {
    static auto* s = new Sets;
    return *s;
}

// The returned reference keeps the set alive for the running call even if another thread destroys
// the list meanwhile.
std::shared_ptr<InfoSet> find_set(HDEVINFO handle) {
    auto& s = sets();
    std::lock_guard guard(s.lock);
    auto it = s.live.find(handle);
    return it == s.live.end() ? nullptr : it->second;
}

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// ERROR_SUCCESS when the detail buffer arguments are well formed.
DWORD check_detail_buffer(const SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD size) {
    // A null buffer of size 0 is a size query; the caller then gets the needed size together with
    // ERROR_INSUFFICIENT_BUFFER.
    if (!detail)
        return size == 0 ? ERROR_SUCCESS : ERROR_INVALID_USER_BUFFER;
    // The size is tested first so that cbSize is read only from a buffer large enough to hold it.
    // cbSize is the size of the fixed structure, not of the whole buffer.
    if (size < kPathOffset + sizeof(WCHAR) || detail->cbSize != sizeof(*detail))
        return ERROR_INVALID_USER_BUFFER;
    return ERROR_SUCCESS;
}

} // namespace
} // namespace velm::win32

using namespace velm::win32;

// Without DIGCF_DEVICEINTERFACE the call still succeeds, but the set has no devices and
// enumerating it finds nothing.
HDEVINFO WINAPI SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND, DWORD Flags) {
    if (Flags & DIGCF_ALLCLASSES || (Enumerator && (Flags & DIGCF_DEVICEINTERFACE))) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    if (!ClassGuid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto set = std::make_shared<InfoSet>((Flags & DIGCF_PRESENT) != 0);
    if (Flags & DIGCF_DEVICEINTERFACE)
        set->add_devices_of(*ClassGuid);
    // The handle is the set's address, unique while the set exists. It must be taken before the
    // pointer is moved into the map.
    auto handle = static_cast<HDEVINFO>(set.get());
    auto& s = sets();
    std::lock_guard guard(s.lock);
    s.live.emplace(handle, std::move(set));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL WINAPI SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                        const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                        PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData) {
    auto set = find_set(DeviceInfoSet);
    if (!set)
        return fail(ERROR_INVALID_HANDLE);
    if (!InterfaceClassGuid || !DeviceInterfaceData)
        return fail(ERROR_INVALID_PARAMETER);
    if (DeviceInterfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
        return fail(ERROR_INVALID_USER_BUFFER);
    // SIZE_MAX stands for no device filter.
    size_t device = SIZE_MAX;
    if (DeviceInfoData) {
        if (DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA))
            return fail(ERROR_INVALID_USER_BUFFER);
        device = DeviceInfoData->Reserved - 1;
        if (DeviceInfoData->Reserved == 0 || device >= set->device_count())
            return fail(ERROR_INVALID_PARAMETER);
    }
    // Counts only records that pass the filter. For records on devices 0, 1, 0, a filter on device
    // 0 and MemberIndex 1 select the third record.
    DWORD position = 0;
    for (size_t index : set->interfaces_of(*InterfaceClassGuid)) {
        SP_DEVICE_INTERFACE_DATA data{};
        set->fill(index, &data);
        if (device != SIZE_MAX && set->record(data)->device != device)
            continue;
        if (position++ == MemberIndex) {
            set->fill(index, DeviceInterfaceData);
            SetLastError(ERROR_SUCCESS);
            return TRUE;
        }
    }
    return fail(ERROR_NO_MORE_ITEMS);
}

BOOL WINAPI SetupDiGetDeviceInterfaceDetailW(
    HDEVINFO DeviceInfoSet, PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
    PSP_DEVICE_INTERFACE_DETAIL_DATA_W DeviceInterfaceDetailData,
    DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize, PSP_DEVINFO_DATA DeviceInfoData) {
    auto set = find_set(DeviceInfoSet);
    if (!set)
        return fail(ERROR_INVALID_HANDLE);
    if (!DeviceInterfaceData)
        return fail(ERROR_INVALID_PARAMETER);
    if (DeviceInterfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
        return fail(ERROR_INVALID_USER_BUFFER);
    const InterfaceRecord* record = set->record(*DeviceInterfaceData);
    if (!record)
        return fail(ERROR_INVALID_PARAMETER);
    if (DWORD error = check_detail_buffer(DeviceInterfaceDetailData, DeviceInterfaceDetailDataSize))
        return fail(error);
    if (DeviceInfoData && DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA))
        return fail(ERROR_INVALID_USER_BUFFER);
    // Includes the terminator: a path of 10 characters takes 22 bytes, plus the offset of
    // DevicePath.
    DWORD path_bytes = static_cast<DWORD>((record->path.size() + 1) * sizeof(WCHAR));
    DWORD required = kPathOffset + path_bytes;
    if (RequiredSize)
        *RequiredSize = required;
    // Filled in before the size test, so a size query also learns the device.
    if (DeviceInfoData)
        InfoSet::fill_device(record->device, DeviceInfoData);
    // Also stops a null buffer, whose size is known to be 0 here, before the copy.
    if (DeviceInterfaceDetailDataSize < required)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(DeviceInterfaceDetailData->DevicePath, record->path.c_str(), path_bytes);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
    // Declared outside the locked block so that the set, if this was the last reference, is freed
    // after the lock is released.
    std::shared_ptr<velm::win32::InfoSet> doomed;
    {
        auto& s = sets();
        std::lock_guard guard(s.lock);
        auto it = s.live.find(DeviceInfoSet);
        if (it == s.live.end())
            return fail(ERROR_INVALID_HANDLE);
        doomed = std::move(it->second);
        s.live.erase(it);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
