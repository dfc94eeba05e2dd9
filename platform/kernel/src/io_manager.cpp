/*
 * Carries a caller's open, transfer, cancel and close to the driver as framework file objects and
 * requests. An open resolves a path to a device, lets the driver accept it, and only then
 * publishes the file under an id in a global table; submit and cancel look the file up by that id.
 * The table has its own lock, while the device's io_lock guards the pending requests, the closing
 * flag and the device's set of files. A close first takes the file out of the table, then cancels
 * and waits for its requests, and runs the driver's callbacks last.
 */
#include "io_manager.h"

#include "checker.h"
#include "irql.h"
#include "object_namespace.h"
#include "pnp.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <unordered_map>

namespace velm::kernel {
namespace {

// Ids start at 1 and only count up, so an id is not reused for a later file and 0 is not handed
// out.
struct Files {
    std::mutex lock;
    std::unordered_map<uint64_t, std::shared_ptr<FileObject>> open;
    uint64_t next = 1;
    size_t closing = 0; // files out of `open` whose close has not ended
    std::condition_variable closed;
};

Files& files() {
    // Allocated once and not destroyed, so a thread still closing a file during process exit finds
    // the table and its lock intact.
    static auto* f = new Files;
    return *f;
}

// Takes the file out of the table and counts its close until the guard ends.
struct CloseInProgress {
    std::shared_ptr<FileObject> file;

    // Look-up, removal and counting share one hold of the lock. Of two closes of the same id, one
    // gets the file and the other is left with a null `file`; and io_close_all cannot see a moment
    // when the file is neither open nor counted as closing.
    explicit CloseInProgress(uint64_t id) {
        auto& f = files();
        std::lock_guard guard(f.lock);
        auto it = f.open.find(id);
        if (it == f.open.end())
            return;
        file = it->second;
        f.open.erase(it);
        ++f.closing;
    }
    ~CloseInProgress() {
        if (!file)
            return;
        auto& f = files();
        {
            std::lock_guard guard(f.lock);
            --f.closing;
        }
        f.closed.notify_all();
    }
    CloseInProgress(const CloseInProgress&) = delete;
    CloseInProgress& operator=(const CloseInProgress&) = delete;
};

// Counts the caller's own passage through the driver as device activity.
struct DeviceBusy {
    Activity& activity;
    explicit DeviceBusy(Activity& a) : activity(a) { activity.begin(); }
    ~DeviceBusy() { activity.end(); }
    DeviceBusy(const DeviceBusy&) = delete;
    DeviceBusy& operator=(const DeviceBusy&) = delete;
};

// The returned pointer shares ownership, so the file outlives the lock even if a close takes it
// out of the table right afterwards.
std::shared_ptr<FileObject> find_file(uint64_t id) {
    auto& f = files();
    std::lock_guard guard(f.lock);
    auto it = f.open.find(id);
    return it == f.open.end() ? nullptr : it->second;
}

// The driver's file callbacks run at passive level, under the device lock only when the file
// object attributes ask for device scope.
void call_file_callback(Device* device, const std::function<void()>& f) {
    if (device->init.file_attributes_set &&
        device->init.file_attributes.SynchronizationScope == WdfSynchronizationScopeDevice)
        device->run_synchronized(f);
    else
        f();
}

std::shared_ptr<Request> new_request(Device* device, const std::shared_ptr<FileObject>& file,
                                     UCHAR major, KPROCESSOR_MODE mode) {
    auto r = std::make_shared<Request>();
    r->device = device;
    r->file = file;
    r->major = major;
    r->mode = mode;
    register_object(r, nullptr, nullptr);
    return r;
}

// Fills the request's buffers according to the transfer type. Buffered transfers use a system
// buffer, direct ones lock the caller's data buffer behind an MDL, and METHOD_NEITHER passes on
// just the raw user pointers and lengths. An error is only returned here; io_submit completes the
// request with it.
NTSTATUS prepare_buffers(Request* r, const win32::DeviceIoRequest& q) {
    auto lock_output = [&](void* user, ULONG length) -> NTSTATUS {
        if (length == 0)
            return STATUS_SUCCESS;
        if (!user)
            return STATUS_ACCESS_VIOLATION;
        r->mdl = IoAllocateMdl(user, length, FALSE, FALSE, nullptr);
        if (!r->mdl)
            return STATUS_INSUFFICIENT_RESOURCES;
        MmProbeAndLockPages(r->mdl, UserMode, IoWriteAccess);
        return STATUS_SUCCESS;
    };
    // This check lets the copies below rely on a non-null input whenever the input length is not
    // zero.
    if (q.input_length && !q.input)
        return STATUS_ACCESS_VIOLATION;
    r->input_length = q.input_length;
    r->output_length = q.output_length;
    r->user_input = q.input;
    r->user_output = q.output;
    bool direct = r->device->init.io_type == WdfDeviceIoDirect;
    if (q.kind == win32::DeviceIoKind::DeviceControl) {
        r->code = q.code;
        r->input_length = q.input_length;
        // The transfer method is the low two bits of the control code: a code ending in binary 11
        // gives 3, METHOD_NEITHER.
        ULONG method = q.code & 3;
        if (method == METHOD_NEITHER)
            return STATUS_SUCCESS;
        // Buffered control shares one buffer for both directions, so it takes the larger length:
        // 16 bytes in and 64 out give 64 bytes, the input in the first 16 and zeros after it. The
        // direct methods need room for the input alone, here 16.
        size_t size =
            method == METHOD_BUFFERED ? std::max(q.input_length, q.output_length) : q.input_length;
        r->system_buffer.assign(size, 0);
        if (q.input_length)
            memcpy(r->system_buffer.data(), q.input, q.input_length);
        if (method == METHOD_BUFFERED) {
            if (q.output_length && !q.output)
                return STATUS_ACCESS_VIOLATION;
            r->output_in_system_buffer = true;
            return STATUS_SUCCESS;
        }
        return lock_output(q.output, q.output_length);
    }
    if (q.kind == win32::DeviceIoKind::Read) {
        // io_submit creates the request as device control; reads and writes correct the major code
        // here, because present chooses the queue by it.
        r->major = IRP_MJ_READ;
        r->input_length = 0;
        if (direct)
            return lock_output(q.output, q.output_length);
        if (q.output_length && !q.output)
            return STATUS_ACCESS_VIOLATION;
        r->system_buffer.assign(q.output_length, 0);
        r->output_in_system_buffer = true;
        return STATUS_SUCCESS;
    }
    r->major = IRP_MJ_WRITE;
    r->output_length = 0;
    if (direct)
        return lock_output(const_cast<void*>(q.input), q.input_length);
    r->system_buffer.assign((const UCHAR*)q.input, (const UCHAR*)q.input + q.input_length);
    return STATUS_SUCCESS;
}

// Presents a new request to the driver: the in-caller-context callback, or the queue.
void present(Device* device, Request* r) {
    // A driver with this callback receives the request before any queue is chosen, so the queue
    // look-up and the zero-length rule below do not apply to it.
    if (device->init.in_caller_context) {
        device->init.in_caller_context(device->wdf(), r->wdf());
        return;
    }
    Queue* q = nullptr;
    bool zero_ok = true;
    {
        std::lock_guard guard(device->io_lock);
        auto it = device->dispatching.find(r->major);
        // A queue set for this major code wins over the default queue; with neither, the request
        // completes as an invalid device request.
        q = it != device->dispatching.end() ? it->second : device->default_queue;
        if (q)
            zero_ok = q->config.AllowZeroLengthRequests;
    }
    if (!q) {
        r->complete(STATUS_INVALID_DEVICE_REQUEST, 0);
        return;
    }
    // Only reads and writes can count as zero-length; a control request with both lengths 0 still
    // goes to its queue. A read of 0 bytes on a queue that does not allow them succeeds with 0
    // bytes, unseen by the driver.
    bool zero = (r->major == IRP_MJ_READ && r->output_length == 0) ||
                (r->major == IRP_MJ_WRITE && r->input_length == 0);
    if (zero && !zero_ok) {
        r->complete(STATUS_SUCCESS, 0);
        return;
    }
    NTSTATUS status = q->insert(r);
    if (!NT_SUCCESS(status))
        r->complete(status, 0);
}

} // namespace

// Writes `id` only on success. The file is registered before the create callback, which is handed
// its handle, and enters the table after it, so no request can reach a file the driver has not yet
// accepted.
NTSTATUS io_open(const std::u16string& nt_path, KPROCESSOR_MODE mode, uint64_t* id) {
    Resolved target;
    NTSTATUS status = namespace_resolve(nt_path, &target);
    if (!NT_SUCCESS(status))
        return status;
    Device* device = target.device.get();
    if (device->state != DeviceState::Started && device->state != DeviceState::LowPower)
        return STATUS_NO_SUCH_DEVICE;
    auto file = std::make_shared<FileObject>();
    file->device = device;
    file->name = target.remainder;
    // The string borrows the storage of file->name, which must therefore not change while
    // name_string or its copy in the WDM file object is in use. Lengths are in bytes: a remainder
    // of 4 characters gives 8.
    file->name_string.Buffer = file->name.data();
    file->name_string.Length = file->name_string.MaximumLength =
        (USHORT)(file->name.size() * sizeof(WCHAR));
    file->wdm.Type = 5;
    file->wdm.DeviceObject = &device->wdm;
    file->wdm.FileName = file->name_string;
    status = register_object(
        file, device->init.file_attributes_set ? &device->init.file_attributes : nullptr, device);
    if (!NT_SUCCESS(status))
        return status;
    if (auto create = device->init.file.EvtDeviceFileCreate) {
        auto r = new_request(device, file, IRP_MJ_CREATE, mode);
        std::promise<std::pair<NTSTATUS, ULONG_PTR>> done;
        auto result = done.get_future();
        // The sink refers to the local promise, which stays alive because result.get() below
        // blocks until the create request completes. The driver may thus complete it later or from
        // another thread, and the open still returns the final status.
        r->kernel_sink = [&done](NTSTATUS s, ULONG_PTR i) { done.set_value({s, i}); };
        call_file_callback(device, [&] { create(device->wdf(), r->wdf(), file->wdf()); });
        status = result.get().first;
        if (!NT_SUCCESS(status)) {
            // The file has no id yet, so it only needs deleting, not removing from the table.
            delete_object(file.get());
            return status;
        }
    }
    auto& f = files();
    {
        std::lock_guard guard(f.lock);
        file->id = f.next++;
        f.open[file->id] = file;
    }
    {
        std::lock_guard guard(device->io_lock);
        device->files.insert(file.get());
    }
    *id = file->id;
    return STATUS_SUCCESS;
}

// Returns the final status if the request has ended by the time the driver hands back control,
// otherwise STATUS_PENDING with the result following through `completion`.
NTSTATUS io_submit(uint64_t id, uint64_t request_id, const win32::DeviceIoRequest& q,
                   win32::DeviceIoCompletion* completion) {
    // Every request ends through its completion, also when its file is already gone.
    auto file = find_file(id);
    if (!file) {
        completion->completed(STATUS_INVALID_HANDLE, 0);
        return STATUS_INVALID_HANDLE;
    }
    Device* device = file->device;
    // Until the driver has the request, a close waiting for it must not judge the device idle.
    DeviceBusy busy(device->activity);
    auto r = new_request(device, file, IRP_MJ_DEVICE_CONTROL, UserMode);
    r->id = request_id;
    r->sink = completion;
    // A failure here is kept in `status` and acted on only after the request has been entered in
    // the file's pending list.
    NTSTATUS status = prepare_buffers(r.get(), q);
    {
        // A close that began after the look-up has already collected the requests it cancels.
        std::lock_guard guard(device->io_lock);
        file->pending[request_id] = r.get();
        r->presenting = true;
        // io_close sets `closing` and collects the pending requests under this same lock, so a
        // request is either in the set it cancels or is refused here.
        if (NT_SUCCESS(status) && file->closing)
            status = STATUS_INVALID_HANDLE;
        else if (NT_SUCCESS(status) && device->state == DeviceState::Removed)
            status = STATUS_INVALID_DEVICE_STATE;
    }
    if (!NT_SUCCESS(status)) {
        // A refused request has no output to hand back, though prepare_buffers may already have
        // set this flag.
        r->output_in_system_buffer = false;
        r->complete(status, 0);
        return status;
    }
    present(device, r.get());
    // The completion stores the status before it marks the request done under the lock.
    std::lock_guard guard(device->io_lock);
    r->presenting = false;
    if (r->judge_when_presented && left_pending(*r))
        report_left_pending_at_removal(1);
    return r->place == RequestPlace::Done ? r->status : STATUS_PENDING;
}

// An unknown file or request id is ignored, as the request may have ended before its cancel
// arrived.
void io_cancel(uint64_t id, uint64_t request_id) {
    auto file = find_file(id);
    if (!file)
        return;
    std::shared_ptr<WdfObject> keep;
    Request* r = nullptr;
    {
        std::lock_guard guard(file->device->io_lock);
        auto it = file->pending.find(request_id);
        if (it == file->pending.end())
            return;
        r = it->second;
        // The reference taken under the lock keeps the request alive if it completes on another
        // thread before cancel() runs.
        keep = r->shared_from_this();
    }
    r->cancel();
}

void io_close(uint64_t id) {
    // Declared first, so it is destroyed last: the close stays counted until the device release at
    // the end has been called.
    CloseInProgress close(id);
    if (!close.file)
        return;
    const std::shared_ptr<FileObject>& file = close.file;
    Device* device = file->device;
    // Owning references, since a request may end on its own while others are being cancelled.
    std::vector<std::shared_ptr<WdfObject>> pending;
    {
        std::lock_guard guard(device->io_lock);
        file->closing = true;
        for (auto& [rid, r] : file->pending)
            pending.push_back(r->shared_from_this());
    }
    for (auto& p : pending)
        static_cast<Request*>(p.get())->cancel();
    // Wait for the cancelled requests; what the driver keeps once it is idle is reported.
    {
        std::unique_lock guard(device->io_lock);
        // The wait gives up only when 20 ms pass without a change and the device is idle. If the
        // driver holds 2 requests while a DPC is still queued, the device counts as active and the
        // loop goes on; once it is idle, the 2 are reported and the close proceeds.
        while (!file->pending.empty()) {
            if (device->io_changed.wait_for(guard, std::chrono::milliseconds(20)) ==
                    std::cv_status::timeout &&
                device->activity.idle() && !file->pending.empty()) {
                report(test::ReportKind::PendingAtClose,
                       std::to_string(file->pending.size()) +
                           " request(s) still pending when their handle closed");
                break;
            }
        }
        pending.clear();
    }
    if (auto cleanup = device->init.file.EvtFileCleanup)
        call_file_callback(device, [&] { cleanup(file->wdf()); });
    if (auto close = device->init.file.EvtFileClose)
        call_file_callback(device, [&] { close(file->wdf()); });
    bool last = false;
    {
        std::lock_guard guard(device->io_lock);
        device->files.erase(file.get());
        // Erasing the file and testing for an empty set under one lock lets only the close of the
        // last file release a removed device.
        last = device->files.empty() && device->state == DeviceState::Removed;
    }
    // The file was registered under the device, so it goes before the device is released.
    delete_object(file.get());
    if (last && pnp())
        pnp()->device_released(device);
}

void io_close_all() {
    std::vector<uint64_t> ids;
    {
        auto& f = files();
        std::lock_guard guard(f.lock);
        // Ids are gathered first because io_close takes the table lock itself and erases from the
        // map. One that another thread closes in the meantime is simply not found.
        for (auto& [id, file] : f.open)
            ids.push_back(id);
    }
    for (uint64_t id : ids)
        io_close(id);
    // A close that another thread began goes on to release its device through the PnP thread,
    // which must still be there.
    auto& f = files();
    std::unique_lock guard(f.lock);
    f.closed.wait(guard, [&] { return f.closing == 0; });
}

} // namespace velm::kernel
