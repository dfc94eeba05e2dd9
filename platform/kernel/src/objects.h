// Kernel objects handed out by reference: system threads, user events referenced from handles.
// Each begins with a DISPATCHER_HEADER so that Ke* wait and set functions can tell them apart.
#pragma once

#include "ntddk.h"

#include <atomic>
#include <cstddef>
#include <memory>

namespace velm::win32 {
class Event;
}

namespace velm::kernel {

constexpr UCHAR kTypeNotificationEvent = 0;
constexpr UCHAR kTypeSynchronizationEvent = 1;
constexpr UCHAR kTypeMutex = 2;
constexpr UCHAR kTypeSemaphore = 5;
constexpr UCHAR kTypeThread = 6;
constexpr UCHAR kTypeUserEvent = 0x7E;

// A referenced object; the registry frees it when ObDereferenceObject drops the last reference.
// Not polymorphic: the header must sit at the object's address, where the Ke* functions read
// the object's type, so each kind names its own destroy function.
struct RefObject {
    DISPATCHER_HEADER Header{};
    std::atomic<long> refs{1};
    void (*destroy)(RefObject*) = nullptr;
};
static_assert(offsetof(RefObject, Header) == 0);

template <class T> void destroy_ref_object(RefObject* object) {
    delete static_cast<T*>(object);
}

struct UserEventRef : RefObject {
    UserEventRef() { destroy = destroy_ref_object<UserEventRef>; }
    std::shared_ptr<win32::Event> event;
};

struct KThreadObject : RefObject {
    KThreadObject() { destroy = destroy_ref_object<KThreadObject>; }
    KPRIORITY priority = 8;
};

// Adds the object to the registry (one reference held by the caller).
void register_ref_object(RefObject* object);
// A new reference to a registered object, or false when the address is not one.
bool reference_ref_object(void* address);

// The dispatcher lock and its wake-up, shared by every kernel wait.
std::mutex& dispatcher_mutex();
void dispatcher_notify();

} // namespace velm::kernel
