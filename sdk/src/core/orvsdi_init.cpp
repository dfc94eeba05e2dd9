// Grabber instances, versions and capabilities.
#include "arg_checks.h"

#include <new>

using namespace orvsdi;

namespace {

#define INIT_SITE(function) ORVSDI_LOG_SITE(log::kGroupInit, function, log::kUnitInit)

constexpr DWORD kSdkVersion = 0x00020001;
constexpr DWORD kSdkBuild = 99;

// Writes an optional output: a null target means that the caller does not want this value.
void put(DWORD* target, DWORD value) {
    if (target)
        *target = value;
}

} // namespace

ORVSDI_HGRABBER ORVSDI_InitByHandle(SP_DEVICE_INTERFACE_DETAIL_DATA_W* pDeviceInterfaceDetailData) {
    const log::Site site = INIT_SITE("ORVSDI_InitByHandle");
    if (!pointer_given(pDeviceInterfaceDetailData, u"pDeviceInterfaceDetailData", site))
        return nullptr;
    // A null result means only that memory ran out. The constructor cannot return a status, so a
    // board that failed to open shows as an instance that is not open.
    auto* gis = new (std::nothrow) ORVSDI_GIS(pDeviceInterfaceDetailData->DevicePath);
    if (gis && !gis->is_open()) {
        // No handle holds the instance yet, so dropping its first reference deletes it at once.
        gis->Release();
        return nullptr;
    }
    // The handle holds the instance's first reference.
    ORVSDI_HGRABBER handle =
        gis ? live_grabbers().Add(gis, [](ORVSDI_GIS* g) { g->Release(); }) : nullptr;
    // Null here means that either the instance or its table entry got no memory. In the second
    // case Add has already run the release, so nothing is left to free.
    if (!handle)
        log::record(site, log::kError, ORVSDI_STATUS_NO_MEMORY, u"Can't allocate GIS structure");
    return handle;
}

BYTE ORVSDI_Done(ORVSDI_HGRABBER hGrabber) {
    const GrabberRef gis = take_grabber(hGrabber, INIT_SITE("ORVSDI_Done"));
    if (!gis)
        return ORVSDI_STATUS_INVALID_PARAMETER;
    // Closed explicitly, because a call on another thread may still hold a reference and the
    // device would otherwise stay open until that call ends.
    gis->Close();
    return ORVSDI_STATUS_OK;
}

BYTE ORVSDI_GetVersions(ORVSDI_HGRABBER hGrabber, DWORD* pSdkVersion, DWORD* pSdkBuild,
                        DWORD* pDriverVersion, DWORD* pDriverBuild, DWORD* pFirmwareRevision,
                        DWORD* pFirmwareImageId) {
    put(pSdkVersion, kSdkVersion);
    put(pSdkBuild, kSdkBuild);
    // The SDK values need no board, so when only they are asked for, the handle is not looked at
    // and even a null one gives OK.
    if (!pDriverVersion && !pDriverBuild && !pFirmwareRevision && !pFirmwareImageId)
        return ORVSDI_STATUS_OK;
    const GrabberRef gis = grabber_of(hGrabber, INIT_SITE("ORVSDI_GetVersions"));
    if (!gis)
        return ORVSDI_STATUS_INVALID_PARAMETER;
    VELMCTL_HEADER request{};
    VELM_ANSWER_VERSIONS answer{};
    const StatusWord status =
        gis->IOCtl(VELMCTL_GET_VERSIONS, 0, &request, sizeof(request), &answer, sizeof(answer));
    // On this path the SDK values are already written, while the driver and firmware targets stay
    // unchanged.
    if (status_byte(status) != ORVSDI_STATUS_OK)
        return status_byte(status);
    const VELM_VERSIONS& v = answer.Versions;
    // The major number takes the high 16 bits and the minor the low: 3 and 7 give 0x00030007. The
    // mask keeps a larger minor from spilling into the major.
    put(pDriverVersion, (v.DriverMajor << 16) | (v.DriverMinor & 0xFFFF));
    put(pDriverBuild, (v.DriverSubMinor << 16) | (v.DriverBuild & 0xFFFF));
    put(pFirmwareRevision, v.FpgaRevision);
    put(pFirmwareImageId, v.FpgaImageId);
    return ORVSDI_STATUS_OK;
}

BYTE ORVSDI_GetDevCaps(ORVSDI_HGRABBER hGrabber, ULONGLONG* caps) {
    if (!caps)
        return ORVSDI_STATUS_INVALID_PARAMETER;
    const GrabberRef gis = grabber_of(hGrabber, INIT_SITE("ORVSDI_GetDevCaps"));
    if (!gis)
        return ORVSDI_STATUS_INVALID_PARAMETER;
    VELMCTL_HEADER request{};
    VELM_ANSWER_U64 answer{};
    const StatusWord status =
        gis->IOCtl(VELMCTL_GET_CAPS, 0, &request, sizeof(request), &answer, sizeof(answer));
    // On failure *caps keeps its old value.
    if (status_byte(status) == ORVSDI_STATUS_OK)
        *caps = answer.Value;
    return status_byte(status);
}
