/*
 * Runs the handshake between a client and a port's grab thread. A start stores the parameters in
 * the port, creates the thread suspended, publishes its handle and id, and then waits for the
 * first of three events: thread end, stop or started. Stopping takes the handle out of the port
 * atomically, so whoever obtains it is the one to close it.
 */
#include "grab_control.h"

#include "ORVSDI_GIS.h"
#include "arg_checks.h"
#include "grab_loop.h"

namespace orvsdi {

namespace {

constexpr DWORD kStopWaitMs = 1000;

HANDLE duplicate(HANDLE handle) {
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    return copy;
}

} // namespace

BYTE start_grab(ORVSDI_GIS& gis, PortRecord& port, DWORD skip_flag, ORVSDI_CameraData* data,
                ORVSDI_GrabCallback callback, void* user_data) {
    const log::Site site = GRAB_SITE("ORVSDI_StartGrab");
    port.start_data = data;
    port.callback = callback;
    port.user_data = user_data;
    port.skip_flag = skip_flag;
    // A signal left over from an earlier run would otherwise end the wait below at once.
    ResetEvent(port.stop_event.get());
    ResetEvent(port.camera_event.get());
    ResetEvent(port.started_event.get());

    gis.AddRef(); // the thread's reference
    DWORD id = 0;
    const HANDLE thread =
        CreateThread(nullptr, 0, noexp_ORVSDI_GrabThread, &port, CREATE_SUSPENDED, &id);
    if (!thread) {
        // No thread came into being to hold the reference, so it is given back here.
        gis.Release();
        log::record(site, log::kError, ORVSDI_STATUS_FAILED, u"Grabbing thread not started!");
        return ORVSDI_STATUS_FAILED;
    }
    // A failed start stops the port from the thread, which closes the port's handle.
    velm::win32::UniqueHandle own(duplicate(thread));
    // The thread is still suspended, so its handle and id are in the port before its first
    // instruction runs and on_grab_thread() holds from the start.
    gis.grab_threads().Add(thread, id);
    port.thread_id.store(id);
    port.thread.store(thread);
    ResumeThread(thread);

    const HANDLE waits[] = {own ? own.get() : thread, port.stop_event.get(),
                            port.started_event.get()};
    // When several handles are signalled the lowest index is reported, so a thread that has
    // already ended counts as a failed start even if it signalled started.
    const DWORD woke = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
    // The client's record is borrowed only for the duration of this call.
    port.start_data = nullptr;
    if (woke == WAIT_OBJECT_0 + 2) {
        if (data)
            port.prepared_copy(*data);
        return ORVSDI_STATUS_OK;
    }
    log::record(site, log::kError, ORVSDI_STATUS_FAILED, u"Grab not started!");
    HANDLE expected = thread;
    // Closes the handle only if the port still holds it; if stop_grab() has already exchanged it
    // out, that call closes it.
    if (port.thread.compare_exchange_strong(expected, nullptr)) {
        port.thread_id.store(0);
        CloseHandle(thread);
    }
    return ORVSDI_STATUS_FAILED;
}

BYTE stop_grab(ORVSDI_GIS& gis, PortRecord& port) {
    VELMCTL_HEADER request{};
    VELM_ANSWER answer{};
    const StatusWord status = gis.IOCtl(VELMCTL_DMA_STOP_GRABBING, port.number, &request,
                                        sizeof(request), &answer, sizeof(answer));
    // From here on the thread is no longer the port's: it hands nothing more back and leaves.
    const DWORD id = port.thread_id.exchange(0);
    const HANDLE thread = port.thread.exchange(nullptr);
    if (velm::win32::UniqueHandle::valid(thread)) {
        SetEvent(port.stop_event.get());
        // On the grab thread itself this wait could only run out its full 1000 ms.
        if (id != GetCurrentThreadId())
            WaitForSingleObject(thread, kStopWaitMs);
        CloseHandle(thread);
    }
    return status_byte(status);
}

BYTE restart_grab(ORVSDI_GIS& gis, PortRecord& port, ORVSDI_CameraData& camera_data) {
    return start_grab(gis, port, port.skip_flag, &camera_data, port.callback, port.user_data);
}

} // namespace orvsdi
