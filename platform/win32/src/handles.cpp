// One process-wide handle table. Handle values are multiples of 4 and never reused, so a
// stale handle fails cleanly instead of naming another object.
#include "velm/win32/object.h"

#include "handleapi.h"

#include <mutex>
#include <unordered_map>

namespace velm::win32 {
namespace {

// Maps handle values to shared objects, with one mutex guarding both the map and the counter.
// insert_handle raises the object's handle_count and stores a reference, and remove_handle undoes
// both and tells the object when its last handle goes. lookup_handle gives out a further
// reference, so an object in use outlives a close on another thread. CloseHandle and
// DuplicateHandle sit on top of these and add the Win32 error codes. The last error is per thread
// and needs no lock.
struct HandleTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<Object>> entries;
    uintptr_t next = 0x100; // above the small values that stand for colours where a brush goes
};

HandleTable& table() {
    static auto* t = new HandleTable; // outlives static destructors that still close handles
    return *t;
}

thread_local DWORD t_last_error = ERROR_SUCCESS;

constexpr uintptr_t kCurrentProcess = static_cast<uintptr_t>(-1);
constexpr uintptr_t kCurrentThread = static_cast<uintptr_t>(-2);

} // namespace

HANDLE insert_handle(std::shared_ptr<Object> object) {
    if (!object) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto& t = table();
    std::lock_guard guard(t.lock);
    uintptr_t value = t.next;
    // The first handle is 0x100, the next 0x104; the counter only moves forward, even after
    // handles are closed.
    t.next += 4;
    object->handle_count.fetch_add(1);
    t.entries.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

// Sets no last error on a miss, so the caller picks the code.
std::shared_ptr<Object> lookup_handle(HANDLE handle) {
    auto& t = table();
    std::lock_guard guard(t.lock);
    auto it = t.entries.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.entries.end() ? nullptr : it->second;
}

bool remove_handle(HANDLE handle) {
    std::shared_ptr<Object> object;
    {
        auto& t = table();
        std::lock_guard guard(t.lock);
        auto it = t.entries.find(reinterpret_cast<uintptr_t>(handle));
        if (it == t.entries.end())
            return false;
        // The reference is moved out so that the count, the callback and a possible destructor run
        // after the mutex is released. Under the mutex, a callback that closes another handle
        // would deadlock.
        object = std::move(it->second);
        t.entries.erase(it);
    }
    // fetch_sub returns the count before the subtraction, so 1 means this was the last handle.
    if (object->handle_count.fetch_sub(1) == 1)
        object->on_last_handle_closed();
    return true;
}

size_t open_handle_count() {
    auto& t = table();
    std::lock_guard guard(t.lock);
    return t.entries.size();
}

} // namespace velm::win32

using namespace velm::win32;

BOOL WINAPI CloseHandle(HANDLE hObject) {
    if (!remove_handle(hObject)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle,
                            HANDLE hTargetProcessHandle, LPHANDLE lpTargetHandle, DWORD, BOOL,
                            DWORD dwOptions) {
    if (reinterpret_cast<uintptr_t>(hSourceProcessHandle) != kCurrentProcess ||
        reinterpret_cast<uintptr_t>(hTargetProcessHandle) != kCurrentProcess) {
        SetLastError(ERROR_INVALID_HANDLE); // only the current process is supported
        return FALSE;
    }
    auto object = lookup_handle(hSourceHandle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    HANDLE copy = nullptr;
    // A null target makes no copy, but the source is still closed below if asked. Copying comes
    // before closing: a sole handle's count goes 1, 2, 1 and the object never sees a last close.
    if (lpTargetHandle) {
        copy = insert_handle(object);
        if (!copy)
            return FALSE;
        *lpTargetHandle = copy;
    }
    if (dwOptions & DUPLICATE_CLOSE_SOURCE)
        remove_handle(hSourceHandle);
    return TRUE;
}

DWORD WINAPI GetLastError(void) {
    return t_last_error;
}
void WINAPI SetLastError(DWORD dwErrCode) {
    t_last_error = dwErrCode;
}
HANDLE WINAPI GetCurrentProcess(void) {
    return reinterpret_cast<HANDLE>(kCurrentProcess);
}
HANDLE WINAPI GetCurrentThread(void) {
    return reinterpret_cast<HANDLE>(kCurrentThread);
}
