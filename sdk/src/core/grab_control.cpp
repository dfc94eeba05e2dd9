#include "grab_control.h"

#include "orvsdi_gis.h"
#include "arg_checks.h"
#include "grab_loop.h"
#include "grab_threads.h"
#include "prepare.h"

namespace orvsdi {

namespace {

#define THREAD_SITE GRAB_SITE("noexp_ORVSDI_GrabThread")

constexpr DWORD kStopWaitMs = 1000;

// The thread of the port's last grab may still run: stopped inside its callback, or by a stop
// that gave up waiting. It ends before a new one starts, unless it is the caller.
void await_last_thread(PortRecord& port) {
    if (port.last_thread && port.last_thread_id != GetCurrentThreadId())
        WaitForSingleObject(port.last_thread.get(), INFINITE);
    port.last_thread.reset();
    port.last_thread_id = 0;
}

// Takes the port's thread handle and leaves `mark` in its place; a restart mark replaces only a
// thread, so that a port already stopped stays stopped.
HANDLE take_thread(PortRecord& port, HANDLE mark) {
    if (!mark)
        return port.thread.exchange(nullptr);
    HANDLE thread = port.thread.load();
    while (velm::win32::UniqueHandle::valid(thread) &&
           !port.thread.compare_exchange_weak(thread, mark)) {
    }
    return thread;
}

// A start that failed leaves the port stopped, even when a removal marked it for restart.
void forget_failed_start(PortRecord& port, HANDLE thread) {
    HANDLE expected = thread;
    if (port.thread.compare_exchange_strong(expected, nullptr)) {
        port.thread_id.store(0);
        CloseHandle(thread);
        return;
    }
    expected = INVALID_HANDLE_VALUE;
    port.thread.compare_exchange_strong(expected, nullptr);
}

StatusWord start_dma(ORVSDI_GIS& gis, PortRecord& port) {
    VELMCTL_U32_REQUEST request{};
    request.Value = port.skip_flag;
    VELM_ANSWER answer{};
    return gis.IOCtl(VELMCTL_DMA_START_GRABBING, port.number, &request, sizeof(request), &answer,
                     sizeof(answer));
}

// An input that changed its format ends the grab: the grab stops, then the client hears of it.
void stop_on_format_change(ORVSDI_GIS& gis, PortRecord& port) {
    stop_grab(gis, port);
    ORVSDI_FrameInfo info{};
    info.dwStatus = DMA_STATUS_DICONNECTED;
    if (port.callback)
        port.callback(port.user_data, &info);
}

DWORD run_grab(ORVSDI_GIS& gis, PortRecord& port) {
    const BYTE prepared = prepare_camera_data(gis, port.number, port.start_data);
    if (prepared != ORVSDI_STATUS_OK) {
        log::record(THREAD_SITE, log::kError, prepared, u"Prepare Failed!");
        return prepared;
    }
    if (!port.on_grab_thread())
        return ORVSDI_STATUS_FAILED; // stopped while it prepared
    const BYTE started = status_byte(start_dma(gis, port));
    if (started != ORVSDI_STATUS_OK) {
        log::record(THREAD_SITE, log::kError, started, u"VELMCTL_DMA_START_GRABBING failed!");
        stop_grab(gis, port);
        return started;
    }
    GrabLoop loop(gis, port, port.current_ring());
    if (!loop.Create()) {
        stop_grab(gis, port);
        return ORVSDI_STATUS_FAILED;
    }
    // A stop that came while the thread started may have reached the driver before the start.
    if (!port.on_grab_thread()) {
        send_stop(gis, port.number);
        return ORVSDI_STATUS_FAILED;
    }
    SetEvent(port.started_event.get());
    if (loop.Run() == GrabEnd::FormatChanged)
        stop_on_format_change(gis, port);
    return 0;
}

} // namespace

BYTE start_grab(ORVSDI_GIS& gis, PortRecord& port, DWORD skip_flag, ORVSDI_CameraData* data,
                ORVSDI_GrabCallback callback, void* user_data) {
    const log::Site site = GRAB_SITE("ORVSDI_StartGrab");
    // Clients stop a port before starting it again; waiting here for a grab nobody stops would
    // never end.
    if (port.grabbing()) {
        log::record(site, log::kError, ORVSDI_STATUS_FAILED, u"Grab not started!");
        return ORVSDI_STATUS_FAILED;
    }
    await_last_thread(port);
    if (data)
        port.start_copy = *data;
    port.start_data = data ? &port.start_copy : nullptr;
    port.callback = callback;
    port.user_data = user_data;
    port.skip_flag = skip_flag;
    ResetEvent(port.stop_event.get());
    ResetEvent(port.camera_event.get());
    ResetEvent(port.started_event.get());

    gis.AddRef(); // the thread's reference
    DWORD id = 0;
    const HANDLE thread =
        CreateThread(nullptr, 0, noexp_ORVSDI_GrabThread, &port, CREATE_SUSPENDED, &id);
    if (!thread) {
        gis.Release();
        log::record(site, log::kError, ORVSDI_STATUS_FAILED, u"Grabbing thread not started!");
        return ORVSDI_STATUS_FAILED;
    }
    // A stop closes the port's handle; the start and the next start wait on their own.
    port.last_thread = duplicate_handle(thread);
    port.last_thread_id = id;
    gis.grab_threads().Add(thread, id);
    port.thread_id.store(id);
    port.thread.store(thread);
    ResumeThread(thread);

    // A stop during the start is the thread's to see: the thread ends without the started
    // event and undoes what it started.
    const HANDLE waits[] = {port.last_thread ? port.last_thread.get() : thread,
                            port.started_event.get()};
    const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (woke == WAIT_OBJECT_0 + 1) {
        if (data)
            port.prepared_copy(*data);
        return ORVSDI_STATUS_OK;
    }
    log::record(site, log::kError, ORVSDI_STATUS_FAILED, u"Grab not started!");
    forget_failed_start(port, thread);
    return ORVSDI_STATUS_FAILED;
}

StatusWord send_stop(ORVSDI_GIS& gis, BYTE port) {
    VELMCTL_HEADER request{};
    VELM_ANSWER answer{};
    return gis.IOCtl(VELMCTL_DMA_STOP_GRABBING, port, &request, sizeof(request), &answer,
                     sizeof(answer));
}

BYTE stop_grab(ORVSDI_GIS& gis, PortRecord& port, HANDLE mark) {
    // From here on the thread is no longer the port's: it hands nothing more back and leaves,
    // and a thread still starting stops the DMA it starts after this stop request.
    const DWORD id = port.thread_id.exchange(0);
    const HANDLE thread = take_thread(port, mark);
    const StatusWord status = send_stop(gis, port.number);
    if (velm::win32::UniqueHandle::valid(thread)) {
        SetEvent(port.stop_event.get());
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

DWORD WINAPI noexp_ORVSDI_GrabThread(LPVOID param) {
    auto& port = *static_cast<orvsdi::PortRecord*>(param);
    ORVSDI_GIS& gis = *port.owner;
    const DWORD result = orvsdi::run_grab(gis, port);
    gis.Release(); // may destroy the instance: nothing of it is used after
    return result;
}
