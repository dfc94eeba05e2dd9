// The process handle table and the base of every object a handle can name.
#pragma once

#include "velm_basetypes.h"
#include "minwinbase.h"

#include <atomic>
#include <memory>

namespace velm::win32 {

class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;

    // Called once when the last handle to the object closes (references may remain).
    virtual void on_last_handle_closed() {}

    std::atomic<int> handle_count{0};
};

// Objects that ReadFile/WriteFile reach: files, devices, COM ports.
class IoObject : public Object {
public:
    virtual BOOL read(void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped) = 0;
    virtual BOOL write(const void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped) = 0;
};

// Adds a handle for the object; returns nullptr (last error set) when the table is full.
VELM_API HANDLE insert_handle(std::shared_ptr<Object> object);
// The object a handle names, or nullptr for an unknown or closed handle.
VELM_API std::shared_ptr<Object> lookup_handle(HANDLE handle);
// Removes the handle; false when it named nothing.
VELM_API bool remove_handle(HANDLE handle);
// Handles open in the process (tests compare it before and after a run to find leaks).
VELM_API size_t open_handle_count();

template <class T> std::shared_ptr<T> lookup_handle_as(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(lookup_handle(handle));
}

} // namespace velm::win32
