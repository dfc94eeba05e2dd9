// A handle opened on a device path: requests go to the provider; each pending request keeps its
// caller's OVERLAPPED, thread and completion state here.
#pragma once

#include "ioapiset.h"
#include "velm/win32/devio.h"
#include "velm/win32/object.h"

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>

namespace velm::win32 {

DeviceIoProvider* device_provider(); // loads the kernel layer on first use

class DeviceFile;

class DeviceOperation final : public DeviceIoCompletion {
public:
    void completed(NTSTATUS status, ULONG_PTR information) override;

    std::shared_ptr<DeviceFile> file;
    uint64_t id = 0;
    DWORD thread = 0;
    OVERLAPPED* overlapped = nullptr;
    HANDLE event = nullptr;
    bool submitted = false;        // guarded by the file's lock
    bool cancel_requested = false; // guarded by the file's lock
    bool done = false;             // guarded by the file's lock
    NTSTATUS status = STATUS_PENDING;
    ULONG_PTR information = 0;
};

class DeviceFile final : public IoObject {
public:
    DeviceFile(uint64_t id, bool overlapped) : id_(id), overlapped_(overlapped) {}
    void on_last_handle_closed() override;
    BOOL read(void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped) override;
    BOOL write(const void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped) override;

    BOOL io(const DeviceIoRequest& request, DWORD* done, OVERLAPPED* overlapped);
    std::shared_ptr<DeviceFile> self() {
        return std::static_pointer_cast<DeviceFile>(shared_from_this());
    }
    // Cancels pending operations: of one thread (tid != 0), with one OVERLAPPED, or all.
    size_t cancel(DWORD tid, OVERLAPPED* overlapped);
    // Waits for the operation of an OVERLAPPED to finish.
    void wait(OVERLAPPED* overlapped);

    std::mutex lock;
    std::condition_variable changed;
    std::list<std::shared_ptr<DeviceOperation>> pending;

private:
    uint64_t id_;
    bool overlapped_;
    std::mutex serial_; // synchronous handles take one request at a time
};

} // namespace velm::win32
