// ObReferenceObjectByHandle for user events and system threads, and ZwClose.
#include "irql.h"
#include "kernel_handles.h"
#include "objects.h"

#include "velm/win32/sync.h"

namespace velm::kernel {
bool reference_thread_handle(win32::Object* object, PVOID* out);
}

namespace {

struct _OBJECT_TYPE_STORE {
    int tag;
};
// The types are told apart by the address of these objects; the tags are not compared.
_OBJECT_TYPE_STORE g_event_type{1}, g_thread_type{2}, g_file_type{3};
POBJECT_TYPE g_event_type_ptr = reinterpret_cast<POBJECT_TYPE>(&g_event_type);
POBJECT_TYPE g_thread_type_ptr = reinterpret_cast<POBJECT_TYPE>(&g_thread_type);
POBJECT_TYPE g_file_type_ptr = reinterpret_cast<POBJECT_TYPE>(&g_file_type);

} // namespace

POBJECT_TYPE* ExEventObjectType = &g_event_type_ptr;
POBJECT_TYPE* PsThreadType = &g_thread_type_ptr;
POBJECT_TYPE* IoFileObjectType = &g_file_type_ptr;

using namespace velm::kernel;

// Tries the event, then the thread; a null ObjectType accepts either. Asking for the file type
// matches neither branch and ends in a type mismatch. Once the pointer check is passed, a failed
// lookup leaves *Object null.
NTSTATUS NTAPI ObReferenceObjectByHandle(HANDLE Handle, ACCESS_MASK, POBJECT_TYPE ObjectType,
                                         KPROCESSOR_MODE, PVOID* Object,
                                         POBJECT_HANDLE_INFORMATION HandleInformation) {
    check_irql_at_most(APC_LEVEL, "ObReferenceObjectByHandle");
    if (!Object)
        return STATUS_INVALID_PARAMETER;
    *Object = nullptr;
    auto object = velm::win32::lookup_handle(Handle);
    if (!object)
        return STATUS_INVALID_HANDLE;
    // Filled in before the type is checked, so it is written on a type mismatch too.
    if (HandleInformation)
        *HandleInformation = {0, 0x1F0003};
    if (!ObjectType || ObjectType == *ExEventObjectType) {
        if (auto event = std::dynamic_pointer_cast<velm::win32::Event>(object)) {
            // Every call makes a new wrapper, so two references to one event have different
            // addresses. The wrapper starts with one reference, the caller's, and its shared_ptr
            // keeps the event alive after the handle is closed.
            auto* ref = new UserEventRef;
            ref->Header.Type = kTypeUserEvent;
            ref->event = std::move(event);
            register_ref_object(ref);
            *Object = ref;
            return STATUS_SUCCESS;
        }
    }
    if (!ObjectType || ObjectType == *PsThreadType) {
        if (reference_thread_handle(object.get(), Object))
            return STATUS_SUCCESS;
    }
    return STATUS_OBJECT_TYPE_MISMATCH;
}

NTSTATUS NTAPI ZwClose(HANDLE Handle) {
    // Only the handle goes; references taken from it earlier are dropped separately.
    return velm::win32::remove_handle(Handle) ? STATUS_SUCCESS : STATUS_INVALID_HANDLE;
}
