/*
 * Carries reads, writes and control requests on device handles to the device provider and brings
 * their results back. Each request becomes an operation in its file's pending list before it is
 * submitted, and the provider's completion call records the result, removes the operation and
 * wakes waiters. Overlapped requests return early and are collected through GetOverlappedResult,
 * while others block until completion. The file's lock guards the pending list and the operation
 * flags, and the provider is called without it, because a completion takes the same lock. A global
 * set of files that have done I/O lets a thread's outstanding requests be cancelled when it ends.
 */
#include "devio_file.h"

#include "handleapi.h"
#include "ioapiset.h"
#include "synchapi.h"
#include "velm/win32/threads.h"

#include <chrono>
#include <set>

namespace velm::win32 {
namespace {

struct Files {
    std::mutex lock;
    // Weak entries do not keep a file alive. Ordering by owner stays valid after the object is
    // gone, which an ordering by address could not offer.
    std::set<std::weak_ptr<DeviceFile>, std::owner_less<std::weak_ptr<DeviceFile>>> live;
    std::atomic<uint64_t> next_id{1};
};

Files& files() {
    static auto* f = new Files;
    return *f;
}

// Requests still pending when their thread ends are cancelled and awaited, as Windows does.
void cancel_thread_io(DWORD tid) {
    // Strong references are gathered first, so the global lock is not held during cancellation and
    // waiting.
    std::vector<std::shared_ptr<DeviceFile>> list;
    {
        auto& f = files();
        std::lock_guard guard(f.lock);
        for (auto& w : f.live)
            if (auto s = w.lock())
                list.push_back(s);
    }
    for (auto& file : list) {
        if (!file->cancel(tid, nullptr))
            continue;
        std::unique_lock guard(file->lock);
        // The wait is limited to 30 seconds per file, so a request that never completes cannot
        // block thread exit forever.
        file->changed.wait_for(guard, std::chrono::seconds(30), [&] {
            for (auto& op : file->pending)
                if (op->thread == tid)
                    return false;
            return true;
        });
    }
}

void register_live(const std::shared_ptr<DeviceFile>& file) {
    // The static initialiser installs the thread-exit hook once, on the first request of the
    // process. Inserting a file again on later requests changes nothing.
    static uint64_t hook = on_thread_exit(cancel_thread_io);
    (void)hook;
    auto& f = files();
    std::lock_guard guard(f.lock);
    f.live.insert(file);
}

void store_result(OVERLAPPED* ov, NTSTATUS status, ULONG_PTR information) {
    // The byte count is stored before the status. A reader that loads a final status with acquire
    // order therefore also sees the matching count.
    __atomic_store_n(&ov->InternalHigh, information, __ATOMIC_RELEASE);
    __atomic_store_n(&ov->Internal, (ULONG_PTR)(LONG_PTR)status, __ATOMIC_RELEASE);
}

// Negative status values are failures. The byte count is handed back in both cases.
BOOL finish(NTSTATUS status, ULONG_PTR information, DWORD* done) {
    if (done)
        *done = (DWORD)information;
    if (status >= 0)
        return TRUE;
    SetLastError(win32_error_from_ntstatus(status));
    return FALSE;
}

} // namespace

// Called on completion, possibly before submit has returned. The local references keep the file
// and this operation alive to the end, since the pending list may hold the last reference to an
// asynchronous one.
void DeviceOperation::completed(NTSTATUS s, ULONG_PTR info) {
    std::shared_ptr<DeviceFile> f = file;
    // Must happen before the operation leaves the pending list: once it is gone, a waiter may
    // return and the caller may reuse the OVERLAPPED.
    if (overlapped)
        store_result(overlapped, s, info);
    HANDLE ev = event;
    std::shared_ptr<DeviceOperation> keep;
    {
        std::lock_guard guard(f->lock);
        status = s;
        information = info;
        done = true;
        for (auto it = f->pending.begin(); it != f->pending.end(); ++it)
            if (it->get() == this) {
                keep = *it;
                f->pending.erase(it);
                break;
            }
    }
    if (ev)
        SetEvent(ev);
    f->changed.notify_all();
}

BOOL DeviceFile::io(const DeviceIoRequest& request, DWORD* done, OVERLAPPED* overlapped) {
    DeviceIoProvider* provider = device_provider();
    if (!provider) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    register_live(self());
    auto op = std::make_shared<DeviceOperation>();
    op->file = self();
    op->thread = current_thread_id();
    // Both are needed: a handle opened for overlapped use and an OVERLAPPED. Any other combination
    // waits for the result below.
    bool async = overlapped_ && overlapped;
    if (async) {
        op->overlapped = overlapped;
        op->event = overlapped->hEvent;
        // Clears a signal left by an earlier request, and marks the result pending before
        // submission. Doing either later could wipe out a completion that has already arrived.
        if (op->event)
            ResetEvent(op->event);
        store_result(overlapped, STATUS_PENDING, 0);
    }
    std::unique_lock<std::mutex> serial;
    // On a file not opened for overlapped use, requests run one at a time. The lock is held until
    // this function returns.
    if (!overlapped_)
        serial = std::unique_lock(serial_);
    {
        std::lock_guard guard(lock);
        op->id = files().next_id++;
        // Listed before submit, because the provider may complete the operation inside that call,
        // and completed looks for it here.
        pending.push_back(op);
    }
    NTSTATUS status = provider->submit(id_, op->id, request, op.get());
    bool cancel_now;
    {
        std::lock_guard guard(lock);
        op->submitted = true;
        // Catches a cancel that arrived while submit was running. DeviceFile::cancel only leaves a
        // mark in that window, and it is passed on here once the provider knows the id.
        cancel_now = op->cancel_requested && !op->done;
    }
    if (cancel_now)
        provider->cancel(id_, op->id);
    // Reported as pending even if the operation has completed meanwhile; the caller then finds the
    // result in the OVERLAPPED.
    if (status == STATUS_PENDING && async) {
        SetLastError(ERROR_IO_PENDING);
        return FALSE;
    }
    {
        std::unique_lock guard(lock);
        // The submit status does not end this wait. The provider must call completed for every
        // request that gets here, and the result is taken from the operation.
        changed.wait(guard, [&] { return op->done; });
    }
    return finish(op->status, op->information, done);
}

// A tid of 0 matches every thread and a null OVERLAPPED every request. The count includes
// operations that were only marked because their submit had not returned yet.
size_t DeviceFile::cancel(DWORD tid, OVERLAPPED* overlapped) {
    std::vector<uint64_t> ids;
    size_t matched = 0;
    {
        std::lock_guard guard(lock);
        for (auto& op : pending) {
            if (op->done || (tid && op->thread != tid) ||
                (overlapped && op->overlapped != overlapped))
                continue;
            matched++;
            if (op->submitted)
                ids.push_back(op->id);
            else
                op->cancel_requested = true;
        }
    }
    // The ids were collected under the lock and are used after its release, since a provider that
    // completes a request inside cancel needs that lock.
    if (DeviceIoProvider* provider = device_provider())
        for (uint64_t id : ids)
            provider->cancel(id_, id);
    return matched;
}

// Returns once no pending operation uses this OVERLAPPED. The result is stored before removal, so
// it can be read by then.
void DeviceFile::wait(OVERLAPPED* overlapped) {
    std::unique_lock guard(lock);
    changed.wait(guard, [&] {
        for (auto& op : pending)
            if (op->overlapped == overlapped)
                return false;
        return true;
    });
}

void DeviceFile::on_last_handle_closed() {
    if (DeviceIoProvider* provider = device_provider())
        provider->close(id_);
    auto& f = files();
    std::lock_guard guard(f.lock);
    f.live.erase(std::weak_ptr<DeviceFile>(self()));
}

BOOL DeviceFile::read(void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped) {
    DeviceIoRequest r;
    r.kind = DeviceIoKind::Read;
    r.output = buffer;
    r.output_length = size;
    return io(r, done, overlapped);
}

BOOL DeviceFile::write(const void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped) {
    DeviceIoRequest r;
    r.kind = DeviceIoKind::Write;
    r.input = buffer;
    r.input_length = size;
    return io(r, done, overlapped);
}

} // namespace velm::win32

using namespace velm::win32;

BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer,
                            DWORD nInBufferSize, LPVOID lpOutBuffer, DWORD nOutBufferSize,
                            LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped) {
    auto object = lookup_handle(hDevice);
    // An unknown handle and a handle to some other kind of object give different errors.
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto file = std::dynamic_pointer_cast<DeviceFile>(object);
    if (!file) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    DeviceIoRequest r;
    r.code = dwIoControlCode;
    r.input = lpInBuffer;
    r.input_length = nInBufferSize;
    r.output = lpOutBuffer;
    r.output_length = nOutBufferSize;
    return file->io(r, lpBytesReturned, lpOverlapped);
}

BOOL WINAPI GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped,
                                LPDWORD lpNumberOfBytesTransferred, BOOL bWait) {
    if (!lpOverlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A finished request is answered from the OVERLAPPED alone, without looking at hFile.
    if (!HasOverlappedIoCompleted(lpOverlapped)) {
        if (!bWait) {
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        // The event may have been signalled by something else, so the status is tested again
        // afterwards, and the file's own wait settles it.
        if (lpOverlapped->hEvent)
            WaitForSingleObject(lpOverlapped->hEvent, INFINITE);
        if (!HasOverlappedIoCompleted(lpOverlapped)) {
            auto file = lookup_handle_as<DeviceFile>(hFile);
            if (!file) {
                SetLastError(ERROR_INVALID_HANDLE);
                return FALSE;
            }
            file->wait(lpOverlapped);
        }
    }
    // The status is loaded before the count, the reverse of the order in store_result.
    NTSTATUS status =
        (NTSTATUS)(LONG_PTR)__atomic_load_n(&lpOverlapped->Internal, __ATOMIC_ACQUIRE);
    if (lpNumberOfBytesTransferred)
        *lpNumberOfBytesTransferred =
            (DWORD)__atomic_load_n(&lpOverlapped->InternalHigh, __ATOMIC_ACQUIRE);
    if (status >= 0)
        return TRUE;
    SetLastError(win32_error_from_ntstatus(status));
    return FALSE;
}

BOOL WINAPI CancelIo(HANDLE hFile) {
    auto file = lookup_handle_as<DeviceFile>(hFile);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Covers only the calling thread's requests and does not wait for them. Finding none is still
    // success.
    file->cancel(current_thread_id(), nullptr);
    return TRUE;
}

BOOL WINAPI CancelIoEx(HANDLE hFile, LPOVERLAPPED lpOverlapped) {
    auto file = lookup_handle_as<DeviceFile>(hFile);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Thread 0 reaches requests issued by any thread. Unlike CancelIo, finding nothing to cancel
    // is an error.
    if (!file->cancel(0, lpOverlapped)) {
        SetLastError(ERROR_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}
