// Objects the kernel hands out by reference: a user event referenced from its handle is set and
// waited on through the Ke* functions; a system thread's object is signalled when it ends.
// Framework objects run the callbacks of every context they were given.
#include "kernel_fixture.h"

#include "wdf.h"

#include <string>
#include <vector>

namespace {

using namespace velm::kernel;

// Takes kernel references to a user event and to a system thread, closes the handles and goes on
// using the pointers until ObDereferenceObject. Waits with a zero time-out read the signalled
// state without blocking, so a test sees its object first unsignalled and then signalled. The
// framework part attaches three contexts to one WDFMEMORY, deletes it and compares the calls
// logged in g_calls.
class KernelObjects : public testkit::KernelTest {};

TEST_F(KernelObjects, UserEventReferencedFromItsHandle) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    PVOID object = nullptr;
    ASSERT_EQ(ObReferenceObjectByHandle(event, EVENT_MODIFY_STATE, *ExEventObjectType, UserMode,
                                        &object, nullptr),
              STATUS_SUCCESS);
    CloseHandle(event); // the reference keeps the event
    LARGE_INTEGER none{};
    EXPECT_EQ(KeWaitForSingleObject(object, Executive, KernelMode, FALSE, &none), STATUS_TIMEOUT);
    // KeSetEvent returns the previous state, so 0 confirms that the event was not signalled until
    // now.
    EXPECT_EQ(KeSetEvent((PKEVENT)object, IO_NO_INCREMENT, FALSE), 0);
    EXPECT_EQ(KeReadStateEvent((PKEVENT)object), 1);
    EXPECT_EQ(KeWaitForSingleObject(object, Executive, KernelMode, FALSE, &none), STATUS_SUCCESS);
    ObDereferenceObject(object);
}

// Returning from here ends the system thread, and that is what signals its object.
void NTAPI wait_for_start(PVOID context) {
    KeWaitForSingleObject(context, Executive, KernelMode, FALSE, nullptr);
}

TEST_F(KernelObjects, SystemThreadObjectSignalledWhenTheThreadEnds) {
    // The thread waits on this stack variable, so it must stay alive until the thread is done with
    // it; the last wait, which has no time-out, sees to that.
    KEVENT go;
    KeInitializeEvent(&go, NotificationEvent, FALSE);
    HANDLE thread_handle = nullptr;
    ASSERT_EQ(PsCreateSystemThread(&thread_handle, THREAD_ALL_ACCESS, nullptr, nullptr, nullptr,
                                   wait_for_start, &go),
              STATUS_SUCCESS);
    PVOID thread = nullptr;
    ASSERT_EQ(ObReferenceObjectByHandle(thread_handle, THREAD_ALL_ACCESS, *PsThreadType, KernelMode,
                                        &thread, nullptr),
              STATUS_SUCCESS);
    ZwClose(thread_handle);
    LARGE_INTEGER none{};
    EXPECT_EQ(KeWaitForSingleObject(thread, Executive, KernelMode, FALSE, &none), STATUS_TIMEOUT);
    KeSetEvent(&go, IO_NO_INCREMENT, FALSE);
    EXPECT_EQ(KeWaitForSingleObject(thread, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    ObDereferenceObject(thread);
}

struct FIRST_CONTEXT {
    int unused;
};
struct SECOND_CONTEXT {
    int unused;
};
struct THIRD_CONTEXT {
    int unused;
};
WDF_DECLARE_CONTEXT_TYPE(FIRST_CONTEXT)
WDF_DECLARE_CONTEXT_TYPE(SECOND_CONTEXT)
WDF_DECLARE_CONTEXT_TYPE(THIRD_CONTEXT)

std::vector<std::string> g_calls;

// Each letter makes its own callback function, so the log tells them apart; a question mark after
// the letter means that the first or third context could not be reached.
template <char Name> void NTAPI record_call(WDFOBJECT object) {
    // A callback still reaches every context through the handle.
    const bool reachable = WdfObjectGet_FIRST_CONTEXT(object) && WdfObjectGet_THIRD_CONTEXT(object);
    g_calls.push_back(std::string(1, Name) + (reachable ? "" : "?"));
}

class FrameworkObjects : public testkit::KernelTest {};

TEST_F(FrameworkObjects, CallbacksOfEveryContextRunInTheOrderTheyWereGiven) {
    boot();
    g_calls.clear();
    WDF_OBJECT_ATTRIBUTES attributes;
    WDF_OBJECT_ATTRIBUTES_INIT_CONTEXT_TYPE(&attributes, FIRST_CONTEXT);
    attributes.EvtCleanupCallback = record_call<'a'>;
    attributes.EvtDestroyCallback = record_call<'x'>;
    WDFMEMORY memory;
    ASSERT_EQ(WdfMemoryCreate(&attributes, NonPagedPool, 0, 16, &memory, nullptr), STATUS_SUCCESS);
    // The initialiser resets the whole structure, so the earlier callbacks do not carry over and
    // the second context has a cleanup callback but no destroy callback.
    WDF_OBJECT_ATTRIBUTES_INIT_CONTEXT_TYPE(&attributes, SECOND_CONTEXT);
    attributes.EvtCleanupCallback = record_call<'b'>;
    PVOID context = nullptr;
    ASSERT_EQ(WdfObjectAllocateContext((WDFOBJECT)memory, &attributes, &context), STATUS_SUCCESS);
    WDF_OBJECT_ATTRIBUTES_INIT_CONTEXT_TYPE(&attributes, THIRD_CONTEXT);
    attributes.EvtCleanupCallback = record_call<'c'>;
    attributes.EvtDestroyCallback = record_call<'y'>;
    ASSERT_EQ(WdfObjectAllocateContext((WDFOBJECT)memory, &attributes, &context), STATUS_SUCCESS);
    EXPECT_TRUE(g_calls.empty());

    // The test holds no further reference to the memory object, so the destroy callbacks are
    // expected before this returns: the three cleanups first, then x and y, with b having no
    // destroy partner.
    WdfObjectDelete((WDFOBJECT)memory);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a", "b", "c", "x", "y"}));
}

} // namespace
