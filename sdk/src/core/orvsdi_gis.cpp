/*
 * Opens one board, keeps it open through a request the driver leaves pending, and tears it down in
 * a fixed order. The constructor creates the events and the mutex, opens the card, and registers
 * for device notifications when that succeeded. OpenCard asks for the instance key first, because
 * later requests carry it in their header. Close refuses new requests, stops the grabs, closes the
 * device and then waits for the grab threads; the destructor calls it too, and a flag turns a
 * second call into a no-op.
 */
#include "orvsdi_gis.h"

#include "grab_control.h"
#include "identity/log_site.h"

#include <cstring>

using namespace orvsdi;

namespace {

#define GIS_SITE(function) ORVSDI_LOG_SITE(log::kGroupInit, function, log::kUnitInit)

constexpr char kConstructor[] = "ORVSDI_GIS::ORVSDI_GIS";
constexpr char kOpenCard[] = "ORVSDI_GIS::OpenCard";

StatusWord creation_failed(const log::Site& site, const WCHAR* format) {
    // Read first, since a later Win32 call may overwrite the thread's last error.
    const DWORD error = GetLastError();
    log::record(site, log::kError, log::kCodeEvent, format, error, error);
    return make_status(ORVSDI_STATUS_FAILED, error);
}

} // namespace

ORVSDI_GIS::ORVSDI_GIS(const WCHAR* device_path) {
    // A failed creation is not noticed here; Construct tests open_.event after it has made the
    // mutex.
    open_.event.reset(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    open_.overlapped.hEvent = open_.event.get();
    for (BYTE n = 0; n < 2; ++n) {
        ports_[n].owner = this;
        ports_[n].number = n;
    }
    status_ = Construct(device_path);
    // Registered last, so that no notification reaches an instance still under construction, nor
    // one whose open failed.
    if (status_byte(status_) == ORVSDI_STATUS_OK)
        notifier_.Register(GUID_DEVINTERFACE_VELM, this);
}

StatusWord ORVSDI_GIS::Construct(const WCHAR* device_path) {
    mutex_access_.reset(CreateMutexW(nullptr, FALSE, nullptr));
    if (!mutex_access_)
        return creation_failed(GIS_SITE(kConstructor),
                               u"mutexAccess CreateMutex() failed. GetLastError=%d(0x%X)");
    if (!open_.event)
        return creation_failed(GIS_SITE(kConstructor),
                               u"session CreateEvent() failed. GetLastError=%d(0x%X)");
    // Copies at most 259 characters and the terminator. OpenCard works from this copy, not from
    // the caller's string.
    lstrcpynW(path_.data(), device_path, static_cast<int>(kPathChars));
    if (!gate_.create())
        return creation_failed(GIS_SITE(kConstructor),
                               gate_.stop_card()
                                   ? u"IOCTLEmpty CreateEvent() failed. GetLastError=%d(0x%X)"
                                   : u"StopCard CreateEvent() failed. GetLastError=%d(0x%X)");
    return OpenCard();
}

StatusWord ORVSDI_GIS::OpenCard() {
    // RawRequest refuses requests while the gate is stopped, so this must precede the two requests
    // below.
    gate_.resume();
    // The handle is overlapped because the open-card request stays pending while other requests
    // run on it.
    HANDLE device =
        CreateFileW(path_.data(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_FLAG_OVERLAPPED, nullptr);
    if (device == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        log::record(GIS_SITE(kOpenCard), log::kError, log::kCodeOpen,
                    u"CreateFile(%s) failed. GetLastError=%d(0x%X)", path_.data(), error, error);
        return make_status(ORVSDI_STATUS_ACCESS_DENIED, error);
    }
    device_.store(device);
    open_.device = device;

    // The key request itself goes out with kNoKey; the real key is stored before
    // VELMCTL_OPEN_CARD, whose header needs it.
    key_.store(kNoKey);
    VELMCTL_HEADER key_request{};
    VELM_ANSWER_U32 key_answer{};
    StatusWord status = IOCtl(VELMCTL_GET_HANDLE, 0, &key_request, sizeof(key_request), &key_answer,
                              sizeof(key_answer));
    if (status_byte(status) == ORVSDI_STATUS_OK) {
        key_.store(key_answer.Value);
        // A pending result counts as success here. The driver may use the header, answer and
        // OVERLAPPED until the request completes, so they are members of open_, not locals.
        status = IOCtl(VELMCTL_OPEN_CARD, 0, &open_.header, sizeof(open_.header), &open_.answer,
                       sizeof(open_.answer), &open_.overlapped, true);
    }
    if (status_byte(status) != ORVSDI_STATUS_OK) {
        CloseDevice();
        return status;
    }
    RegisterCameraEvents();
    return 0;
}

void ORVSDI_GIS::RegisterCameraEvents() {
    for (PortRecord& port : ports_) {
        VELMCTL_EVENT_REQUEST request{};
        request.Event = reinterpret_cast<ULONG_PTR>(port.camera_event.get());
        VELM_ANSWER answer{};
        // The status is dropped: IOCtl logs a failure, but the open still succeeds.
        IOCtl(VELMCTL_SET_CAMERA_EVENT, port.number, &request, sizeof(request), &answer,
              sizeof(answer));
    }
}

ORVSDI_GIS::~ORVSDI_GIS() {
    Close();
}

void ORVSDI_GIS::Close() {
    if (closed_.exchange(true))
        return;
    // No arrival may reopen or restart the instance once its destruction has begun.
    notifier_.ShutDown();
    // New requests are refused from here on, and those in flight get up to 1000 ms to leave before
    // the grabs are stopped.
    gate_.stop();
    gate_.wait_empty(kCloseWaitMs);
    StopGrabs(nullptr);
    CloseDevice();
    grab_threads_.WaitOthers();
}

void ORVSDI_GIS::CancelRequest(OVERLAPPED* overlapped) {
    const HANDLE device = device_.load();
    if (velm::win32::UniqueHandle::valid(device))
        CancelIoEx(device, overlapped);
}

void ORVSDI_GIS::CloseDevice() {
    // The exchange gives the handle to a single caller, so it is closed once.
    HANDLE device = device_.exchange(INVALID_HANDLE_VALUE);
    if (!velm::win32::UniqueHandle::valid(device))
        return;
    // Cancelling only asks. The driver may write to open_ until the request completes, hence the
    // blocking wait below. An OVERLAPPED never sent is all zero, which counts as completed, so a
    // failed key request does not hang here.
    CancelIoEx(device, nullptr);
    if (!HasOverlappedIoCompleted(&open_.overlapped)) {
        DWORD bytes = 0;
        GetOverlappedResult(device, &open_.overlapped, &bytes, TRUE);
    }
    for (PortRecord& port : ports_)
        if (const auto ring = port.current_ring())
            ring->AwaitRequests();
    CloseHandle(device);
    open_.device = INVALID_HANDLE_VALUE;
}

void ORVSDI_GIS::StopGrabs(HANDLE mark) {
    for (PortRecord& port : ports_) {
        if (!port.grabbing())
            continue;
        stop_grab(*this, port, mark);
    }
}

StatusWord ORVSDI_GIS::SendAccessMask(BYTE port) {
    VELMCTL_MASK_REQUEST request{};
    // Sends what the instance holds now, so a caller changes the mask first and undoes that itself
    // if the request fails.
    request.Mask = access_mask();
    VELM_ANSWER answer{};
    return IOCtl(VELMCTL_SET_ACCESS_MASK, port, &request, sizeof(request), &answer, sizeof(answer));
}
