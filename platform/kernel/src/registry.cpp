// Zw registry functions and RtlWrite/DeleteRegistryValue over the user-mode registry store
// ("\Registry\Machine\..." is HKEY_LOCAL_MACHINE).
#include "irql.h"
#include "kernel_handles.h"

#include "velm/win32/registry.h"

#include <algorithm>
#include <string>

namespace velm::kernel {
namespace {

namespace reg = velm::win32::registry;

// Carries out kernel registry calls by passing them to the user-mode registry store and
// translating its error codes to NTSTATUS. Opening or creating a key wraps the store's key id in a
// kernel handle object, and the value calls resolve the handle back to that id, holding a shared
// reference while they use it. Value queries then lay out the stored value in the information
// block the caller chose. The Rtl calls take no handle: they build a full path from a root
// constant and a relative path. Apart from the flush call, the entry points refuse to run above
// PASSIVE_LEVEL before they touch the store.
class KeyHandle final : public KernelHandle {
public:
    explicit KeyHandle(reg::KeyId id) : id_(id) {}
    reg::KeyId id() const { return id_; }

private:
    reg::KeyId id_;
};

// Codes without a case collapse to STATUS_UNSUCCESSFUL, so a store error that drivers must tell
// apart needs its own case here. A handle whose key has since been deleted gets the same status as
// a bad handle.
NTSTATUS status_of(LONG error) {
    switch (error) {
    case ERROR_SUCCESS:
        return STATUS_SUCCESS;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return STATUS_OBJECT_NAME_NOT_FOUND;
    case ERROR_ACCESS_DENIED:
        return STATUS_ACCESS_DENIED;
    case ERROR_INVALID_HANDLE:
    case ERROR_KEY_DELETED:
        return STATUS_INVALID_HANDLE;
    default:
        return STATUS_UNSUCCESSFUL;
    }
}

// Length counts bytes and the buffer need not be terminated, so the size is taken from Length: 10
// bytes give 5 characters. A null string or buffer becomes an empty name.
std::u16string text_of(PCUNICODE_STRING s) {
    return s && s->Buffer ? std::u16string(s->Buffer, s->Length / sizeof(WCHAR)) : u"";
}

// Shared body of ZwOpenKey and ZwCreateKey. The caller's handle and disposition are written only
// once everything has succeeded.
NTSTATUS open_or_create(PHANDLE handle, POBJECT_ATTRIBUTES attributes, bool create,
                        PULONG disposition) {
    if (!check_irql_at_most(PASSIVE_LEVEL, create ? "ZwCreateKey" : "ZwOpenKey"))
        return STATUS_INVALID_DEVICE_STATE;
    if (!handle || !attributes)
        return STATUS_INVALID_PARAMETER;
    std::u16string path = text_of(attributes->ObjectName);
    reg::KeyId id = 0;
    bool created = false;
    LONG error;
    // With a root directory the name is relative to that key; without one it is a full path. The
    // shared reference keeps the root's handle object alive while its id is in use.
    if (attributes->RootDirectory) {
        std::shared_ptr<win32::Object> keep;
        auto* root = kernel_handle_as<KeyHandle>(attributes->RootDirectory, &keep);
        if (!root)
            return STATUS_INVALID_HANDLE;
        error = create ? reg::create_subkey(root->id(), path, &id, &created)
                       : reg::open_subkey(root->id(), path, &id);
    } else {
        error = create ? reg::create_key(path, &id, &created) : reg::open_key(path, &id);
    }
    if (error != ERROR_SUCCESS)
        return status_of(error);
    HANDLE h = win32::insert_handle(std::make_shared<KeyHandle>(id));
    if (!h)
        return STATUS_INSUFFICIENT_RESOURCES;
    *handle = h;
    // The created flag keeps its initial false unless the store sets it, so a create call that
    // found the key reports REG_OPENED_EXISTING_KEY.
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return STATUS_SUCCESS;
}

// The returned pointer is borrowed: it is good only as long as the caller's keep reference lives,
// so callers declare keep in the same scope.
KeyHandle* key_of(HANDLE h, std::shared_ptr<win32::Object>* keep) {
    return kernel_handle_as<KeyHandle>(h, keep);
}

// Fills a KEY_VALUE_*_INFORMATION block; STATUS_BUFFER_OVERFLOW when only the fixed part fits.
NTSTATUS fill_value(const reg::Value& v, KEY_VALUE_INFORMATION_CLASS cls, PVOID out, ULONG length,
                    PULONG result) {
    // Both sizes are in bytes, and the name is counted without a terminator, as the information
    // blocks carry explicit lengths.
    ULONG name_bytes = (ULONG)(v.name.size() * sizeof(WCHAR));
    ULONG data_bytes = (ULONG)v.data.size();
    // The fixed part ends where the variable part starts. For a 4-byte value in the partial class
    // that is 12 fixed bytes plus 4, so total is 16.
    ULONG fixed, total;
    switch (cls) {
    case KeyValuePartialInformation:
        fixed = FIELD_OFFSET(KEY_VALUE_PARTIAL_INFORMATION, Data);
        total = fixed + data_bytes;
        break;
    case KeyValueBasicInformation:
        fixed = FIELD_OFFSET(KEY_VALUE_BASIC_INFORMATION, Name);
        total = fixed + name_bytes;
        break;
    // The name comes first and the data follows directly, with no padding. A 5-character name with
    // 4 data bytes gives 20 + 10 + 4 = 34.
    case KeyValueFullInformation:
        fixed = FIELD_OFFSET(KEY_VALUE_FULL_INFORMATION, Name);
        total = fixed + name_bytes + data_bytes;
        break;
    default:
        return STATUS_INVALID_PARAMETER;
    }
    // Set before the length checks, so a caller can pass a zero length, read the needed size and
    // call again with a large enough buffer.
    if (result)
        *result = total;
    // Nothing has been written to the output yet, so a null buffer with zero length ends here
    // without being touched.
    if (length < fixed)
        return STATUS_BUFFER_TOO_SMALL;
    auto* bytes = static_cast<BYTE*>(out);
    if (cls == KeyValuePartialInformation) {
        auto* info = static_cast<PKEY_VALUE_PARTIAL_INFORMATION>(out);
        *info = {0, v.type, data_bytes, {0}};
        if (length < total)
            return STATUS_BUFFER_OVERFLOW;
        std::copy(v.data.begin(), v.data.end(), bytes + fixed);
    } else if (cls == KeyValueBasicInformation) {
        auto* info = static_cast<PKEY_VALUE_BASIC_INFORMATION>(out);
        info->TitleIndex = 0;
        info->Type = v.type;
        info->NameLength = name_bytes;
        if (length < total)
            return STATUS_BUFFER_OVERFLOW;
        memcpy(bytes + fixed, v.name.data(), name_bytes);
    } else {
        auto* info = static_cast<PKEY_VALUE_FULL_INFORMATION>(out);
        info->TitleIndex = 0;
        info->Type = v.type;
        // Measured from the start of the block. In the 34-byte example the data begins at 20 + 10
        // = 30, the position the last copy below writes to.
        info->DataOffset = fixed + name_bytes;
        info->DataLength = data_bytes;
        info->NameLength = name_bytes;
        if (length < total)
            return STATUS_BUFFER_OVERFLOW;
        memcpy(bytes + fixed, v.name.data(), name_bytes);
        std::copy(v.data.begin(), v.data.end(), bytes + fixed + name_bytes);
    }
    return STATUS_SUCCESS;
}

// Each root ends in a backslash because callers append the path directly. The optional flag is
// masked out so that it does not disturb the match. Values without a case, among them
// RTL_REGISTRY_ABSOLUTE, give an empty prefix, which makes the caller's path the full path.
std::u16string relative_root(ULONG relative_to) {
    switch (relative_to & ~RTL_REGISTRY_OPTIONAL) {
    case RTL_REGISTRY_SERVICES:
        return u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\";
    case RTL_REGISTRY_CONTROL:
        return u"\\Registry\\Machine\\System\\CurrentControlSet\\Control\\";
    case RTL_REGISTRY_WINDOWS_NT:
        return u"\\Registry\\Machine\\Software\\Microsoft\\Windows NT\\CurrentVersion\\";
    case RTL_REGISTRY_DEVICEMAP:
        return u"\\Registry\\Machine\\Hardware\\DeviceMap\\";
    case RTL_REGISTRY_USER:
        return u"HKEY_CURRENT_USER\\";
    default:
        return u"";
    }
}

// Constructing a string from a null pointer is undefined, so null is turned into an empty string
// first.
std::u16string cstr(PCWSTR s) {
    return s ? std::u16string(s) : u"";
}

} // namespace
} // namespace velm::kernel

using namespace velm::kernel;
namespace reg = velm::win32::registry;

// The access mask is ignored, so the handle carries no record of the rights that were asked for.
NTSTATUS NTAPI ZwOpenKey(PHANDLE KeyHandle, ACCESS_MASK, POBJECT_ATTRIBUTES ObjectAttributes) {
    return open_or_create(KeyHandle, ObjectAttributes, false, nullptr);
}

// Access mask, title index, class and create options are all ignored; a request for a volatile key
// is handled like any other.
NTSTATUS NTAPI ZwCreateKey(PHANDLE KeyHandle, ACCESS_MASK, POBJECT_ATTRIBUTES ObjectAttributes,
                           ULONG, PUNICODE_STRING, ULONG, PULONG Disposition) {
    return open_or_create(KeyHandle, ObjectAttributes, true, Disposition);
}

NTSTATUS NTAPI ZwQueryValueKey(HANDLE KeyHandle, PUNICODE_STRING ValueName,
                               KEY_VALUE_INFORMATION_CLASS KeyValueInformationClass,
                               PVOID KeyValueInformation, ULONG Length, PULONG ResultLength) {
    if (!check_irql_at_most(PASSIVE_LEVEL, "ZwQueryValueKey"))
        return STATUS_INVALID_DEVICE_STATE;
    std::shared_ptr<velm::win32::Object> keep;
    auto* key = key_of(KeyHandle, &keep);
    if (!key)
        return STATUS_INVALID_HANDLE;
    // The value is fetched into a local before any formatting, so a missing value is reported
    // ahead of an unsupported information class or a short buffer.
    reg::Value value;
    LONG error = reg::query_value(key->id(), text_of(ValueName), &value);
    if (error != ERROR_SUCCESS)
        return status_of(error);
    return fill_value(value, KeyValueInformationClass, KeyValueInformation, Length, ResultLength);
}

NTSTATUS NTAPI ZwSetValueKey(HANDLE KeyHandle, PUNICODE_STRING ValueName, ULONG, ULONG Type,
                             PVOID Data, ULONG DataSize) {
    if (!check_irql_at_most(PASSIVE_LEVEL, "ZwSetValueKey"))
        return STATUS_INVALID_DEVICE_STATE;
    std::shared_ptr<velm::win32::Object> keep;
    auto* key = key_of(KeyHandle, &keep);
    if (!key)
        return STATUS_INVALID_HANDLE;
    return status_of(reg::set_value(key->id(), text_of(ValueName), Type, Data, DataSize));
}

NTSTATUS NTAPI ZwDeleteValueKey(HANDLE KeyHandle, PUNICODE_STRING ValueName) {
    if (!check_irql_at_most(PASSIVE_LEVEL, "ZwDeleteValueKey"))
        return STATUS_INVALID_DEVICE_STATE;
    std::shared_ptr<velm::win32::Object> keep;
    auto* key = key_of(KeyHandle, &keep);
    if (!key)
        return STATUS_INVALID_HANDLE;
    return status_of(reg::delete_value(key->id(), text_of(ValueName)));
}

NTSTATUS NTAPI ZwFlushKey(HANDLE KeyHandle) {
    std::shared_ptr<velm::win32::Object> keep;
    return key_of(KeyHandle, &keep) ? STATUS_SUCCESS : STATUS_INVALID_HANDLE;
}

NTSTATUS NTAPI RtlWriteRegistryValue(ULONG RelativeTo, PCWSTR Path, PCWSTR ValueName,
                                     ULONG ValueType, PVOID ValueData, ULONG ValueLength) {
    if (!check_irql_at_most(PASSIVE_LEVEL, "RtlWriteRegistryValue"))
        return STATUS_INVALID_DEVICE_STATE;
    reg::KeyId id;
    // Creates the key when it is missing, so a write needs no earlier open. RTL_REGISTRY_SERVICES
    // with path "Foo" becomes "\Registry\Machine\System\CurrentControlSet\Services\Foo".
    LONG error = reg::create_key(relative_root(RelativeTo) + cstr(Path), &id);
    if (error != ERROR_SUCCESS)
        return status_of(error);
    return status_of(reg::set_value(id, cstr(ValueName), ValueType, ValueData, ValueLength));
}

NTSTATUS NTAPI RtlDeleteRegistryValue(ULONG RelativeTo, PCWSTR Path, PCWSTR ValueName) {
    if (!check_irql_at_most(PASSIVE_LEVEL, "RtlDeleteRegistryValue"))
        return STATUS_INVALID_DEVICE_STATE;
    reg::KeyId id;
    // Opens rather than creates, so deleting a value under a missing key fails and does not leave
    // an empty key behind.
    LONG error = reg::open_key(relative_root(RelativeTo) + cstr(Path), &id);
    if (error != ERROR_SUCCESS)
        return status_of(error);
    return status_of(reg::delete_value(id, cstr(ValueName)));
}
