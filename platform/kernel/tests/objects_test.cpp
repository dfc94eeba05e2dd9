// Objects the kernel hands out by reference: a user event referenced from its handle is set and
// waited on through the Ke* functions; a system thread's object is signalled when it ends.
#include "kernel_fixture.h"

namespace {

using namespace velm::kernel;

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
    EXPECT_EQ(KeSetEvent((PKEVENT)object, IO_NO_INCREMENT, FALSE), 0);
    EXPECT_EQ(KeReadStateEvent((PKEVENT)object), 1);
    EXPECT_EQ(KeWaitForSingleObject(object, Executive, KernelMode, FALSE, &none), STATUS_SUCCESS);
    ObDereferenceObject(object);
}

void NTAPI wait_for_start(PVOID context) {
    KeWaitForSingleObject(context, Executive, KernelMode, FALSE, nullptr);
}

TEST_F(KernelObjects, SystemThreadObjectSignalledWhenTheThreadEnds) {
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

} // namespace
