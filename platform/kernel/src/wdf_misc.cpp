// Framework memory, string, spin-lock and wait-lock objects, and object locks.
#include "irql.h"
#include "pnp.h"
#include "wdf_device.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace velm::kernel {
namespace {

// Holds either a block allocated here or one lent by the caller; owned decides which. It starts
// false, so the destructor frees the buffer only where the creating call has set it.
class Memory final : public WdfObject {
public:
    Memory() : WdfObject(WdfType::Memory) {}
    ~Memory() override {
        if (owned)
            std::free(buffer);
    }
    void* buffer = nullptr;
    size_t size = 0;
    bool owned = false;
};

class String final : public WdfObject {
public:
    String() : WdfObject(WdfType::String) {}
    std::u16string text;
};

// The previous IRQL is kept beside the lock, so a release needs nothing but the handle. The value
// in old has meaning only while the lock is held.
class SpinLockObject final : public WdfObject {
public:
    SpinLockObject() : WdfObject(WdfType::SpinLock) {}
    KSPIN_LOCK lock = 0;
    KIRQL old = PASSIVE_LEVEL;
};

// A timed mutex, because an acquire may give a limit on its wait. It is not recursive: the thread
// that holds it must not acquire it again, and that same thread must release it.
class WaitLock final : public WdfObject {
public:
    WaitLock() : WdfObject(WdfType::WaitLock) {}
    std::timed_mutex lock;
};

} // namespace

// Assigning may move the characters, so a UNICODE_STRING obtained earlier from
// WdfStringGetUnicodeString must be fetched again after this call.
void set_string(WDFSTRING handle, const std::u16string& text) {
    if (auto* s = resolve_as<String>(handle, "WDFSTRING"))
        s->text = text;
}

} // namespace velm::kernel

using namespace velm::kernel;

NTSTATUS NTAPI WdfMemoryCreate(PWDF_OBJECT_ATTRIBUTES Attributes, POOL_TYPE, ULONG,
                               size_t BufferSize, WDFMEMORY* MemoryHandle, PVOID* Buffer) {
    if (!MemoryHandle || BufferSize == 0)
        return STATUS_INVALID_PARAMETER;
    auto m = std::make_shared<Memory>();
    // The driver sees zeroed memory. The size is known to be nonzero here, so a null result means
    // the allocation failed.
    m->buffer = std::calloc(1, BufferSize);
    if (!m->buffer)
        return STATUS_INSUFFICIENT_RESOURCES;
    m->size = BufferSize;
    m->owned = true;
    // On failure register_object has already taken the object out of the handle table, so
    // returning drops the last reference and the destructor frees the buffer. Without a
    // ParentObject in the attributes, the current driver becomes the parent.
    NTSTATUS status = register_object(m, Attributes, current_driver());
    if (!NT_SUCCESS(status))
        return status;
    *MemoryHandle = (WDFMEMORY)(void*)m->handle;
    if (Buffer)
        *Buffer = m->buffer;
    return STATUS_SUCCESS;
}

// Wraps memory the caller provides. Because owned stays false, deleting the object leaves the
// buffer alone, and the caller must keep it valid for as long as the object is used.
NTSTATUS NTAPI WdfMemoryCreatePreallocated(PWDF_OBJECT_ATTRIBUTES Attributes, PVOID Buffer,
                                           size_t BufferSize, WDFMEMORY* MemoryHandle) {
    if (!MemoryHandle || !Buffer || BufferSize == 0)
        return STATUS_INVALID_PARAMETER;
    auto m = std::make_shared<Memory>();
    m->buffer = Buffer;
    m->size = BufferSize;
    NTSTATUS status = register_object(m, Attributes, current_driver());
    if (!NT_SUCCESS(status))
        return status;
    *MemoryHandle = (WDFMEMORY)(void*)m->handle;
    return STATUS_SUCCESS;
}

PVOID NTAPI WdfMemoryGetBuffer(WDFMEMORY MemoryHandle, size_t* BufferSize) {
    auto* m = resolve_as<Memory>(MemoryHandle, "WdfMemoryGetBuffer");
    if (!m)
        return nullptr;
    if (BufferSize)
        *BufferSize = m->size;
    return m->buffer;
}

NTSTATUS NTAPI WdfMemoryCopyToBuffer(WDFMEMORY Source, size_t Offset, PVOID Buffer, size_t Count) {
    auto* m = resolve_as<Memory>(Source, "WdfMemoryCopyToBuffer");
    if (!m || !Buffer)
        return STATUS_INVALID_PARAMETER;
    // Comparing Count with the space left avoids the overflow that Offset + Count could have. With
    // a size of 16 and an Offset of 12, a Count of 4 passes and 8 is refused.
    if (Offset > m->size || Count > m->size - Offset)
        return STATUS_BUFFER_TOO_SMALL;
    std::memcpy(Buffer, static_cast<char*>(m->buffer) + Offset, Count);
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI WdfMemoryCopyFromBuffer(WDFMEMORY Destination, size_t Offset, PVOID Buffer,
                                       size_t Count) {
    auto* m = resolve_as<Memory>(Destination, "WdfMemoryCopyFromBuffer");
    if (!m || !Buffer)
        return STATUS_INVALID_PARAMETER;
    // The first test must come first: with Offset past the end, the unsigned subtraction would
    // wrap to a huge value and let the copy through.
    if (Offset > m->size || Count > m->size - Offset)
        return STATUS_BUFFER_TOO_SMALL;
    std::memcpy(static_cast<char*>(m->buffer) + Offset, Buffer, Count);
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI WdfStringCreate(PCUNICODE_STRING UnicodeString, PWDF_OBJECT_ATTRIBUTES Attributes,
                               WDFSTRING* StringHandle) {
    if (!StringHandle)
        return STATUS_INVALID_PARAMETER;
    auto s = std::make_shared<String>();
    // Length counts bytes, so a Length of 6 gives three characters. A null string or null Buffer
    // leaves the text empty, and creation still succeeds.
    if (UnicodeString && UnicodeString->Buffer)
        s->text.assign(UnicodeString->Buffer, UnicodeString->Length / sizeof(WCHAR));
    NTSTATUS status = register_object(s, Attributes, current_driver());
    if (!NT_SUCCESS(status))
        return status;
    *StringHandle = (WDFSTRING)(void*)s->handle;
    return STATUS_SUCCESS;
}

// Lends the object's own characters instead of copying them; they last until the text changes or
// the object is destroyed. The lengths are in bytes and leave out the terminator: "abc" gives 6
// for both.
void NTAPI WdfStringGetUnicodeString(WDFSTRING StringHandle, PUNICODE_STRING UnicodeString) {
    auto* s = resolve_as<String>(StringHandle, "WdfStringGetUnicodeString");
    if (!s || !UnicodeString)
        return;
    UnicodeString->Buffer = s->text.data();
    UnicodeString->Length = (USHORT)(s->text.size() * sizeof(WCHAR));
    UnicodeString->MaximumLength = UnicodeString->Length;
}

NTSTATUS NTAPI WdfSpinLockCreate(PWDF_OBJECT_ATTRIBUTES Attributes, WDFSPINLOCK* SpinLock) {
    auto l = std::make_shared<SpinLockObject>();
    NTSTATUS status = register_object(l, Attributes, current_driver());
    if (NT_SUCCESS(status) && SpinLock)
        *SpinLock = (WDFSPINLOCK)(void*)l->handle;
    return status;
}

void NTAPI WdfSpinLockAcquire(WDFSPINLOCK SpinLock) {
    if (auto* l = resolve_as<SpinLockObject>(SpinLock, "WdfSpinLockAcquire")) {
        KIRQL old;
        // The IRQL goes into a local first, since another thread may hold the lock while this one
        // waits. Passing &l->old directly could overwrite the level that the holder still has to
        // restore.
        KeAcquireSpinLock(&l->lock, &old);
        l->old = old;
    }
}

void NTAPI WdfSpinLockRelease(WDFSPINLOCK SpinLock) {
    if (auto* l = resolve_as<SpinLockObject>(SpinLock, "WdfSpinLockRelease"))
        KeReleaseSpinLock(&l->lock, l->old);
}

NTSTATUS NTAPI WdfWaitLockCreate(PWDF_OBJECT_ATTRIBUTES Attributes, WDFWAITLOCK* Lock) {
    auto l = std::make_shared<WaitLock>();
    NTSTATUS status = register_object(l, Attributes, current_driver());
    if (NT_SUCCESS(status) && Lock)
        *Lock = (WDFWAITLOCK)(void*)l->handle;
    return status;
}

// A null Timeout waits without limit, which is why only that path checks for PASSIVE_LEVEL. With a
// Timeout, STATUS_TIMEOUT means the lock was not taken and must not be released.
NTSTATUS NTAPI WdfWaitLockAcquire(WDFWAITLOCK Lock, PLONGLONG Timeout) {
    auto* l = resolve_as<WaitLock>(Lock, "WdfWaitLockAcquire");
    if (!l)
        return STATUS_INVALID_PARAMETER;
    if (!Timeout) {
        check_irql_at_most(PASSIVE_LEVEL, "WdfWaitLockAcquire");
        l->lock.lock();
        return STATUS_SUCCESS;
    }
    // A negative Timeout is a relative wait in units of 100 ns: -10000 becomes 1000 microseconds.
    // Zero or a positive value becomes a wait of 0, a single try.
    auto wait = std::chrono::microseconds(*Timeout < 0 ? -*Timeout / 10 : 0);
    return l->lock.try_lock_for(wait) ? STATUS_SUCCESS : STATUS_TIMEOUT;
}

void NTAPI WdfWaitLockRelease(WDFWAITLOCK Lock) {
    if (auto* l = resolve_as<WaitLock>(Lock, "WdfWaitLockRelease"))
        l->lock.unlock();
}

// The lock belongs to the owning device, not to the object named, so objects under one device
// share it. Without an owning device, or when that device has no sync lock, the call does nothing.
void NTAPI WdfObjectAcquireLock(WDFOBJECT Object) {
    WdfObject* o = resolve_object(Object, "WdfObjectAcquireLock");
    Device* d = o ? o->owning_device() : nullptr;
    if (d && d->sync)
        d->sync->acquire();
}

void NTAPI WdfObjectReleaseLock(WDFOBJECT Object) {
    WdfObject* o = resolve_object(Object, "WdfObjectReleaseLock");
    Device* d = o ? o->owning_device() : nullptr;
    if (d && d->sync)
        d->sync->release();
}
