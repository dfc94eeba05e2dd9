// Register-tester and driver-log entry points.
#include "arg_checks.h"
#include "auto_lock_mutex.h"
#include "camera_status.h"

using namespace orvsdi;

namespace {

#define NOEXP_SITE(function) ORVSDI_LOG_SITE(log::kGroupInternal, function, log::kUnitNoexp)

bool has_tester_access(const ORVSDI_GIS& gis) {
    return (gis.access_mask() & VELM_ACCESS_TESTER) != 0;
}

// A driver-log request: no header, no buffers, synchronous.
BYTE log_request(ORVSDI_HGRABBER handle, DWORD code, const log::Site& site) {
    const GrabberRef gis = grabber_of(handle, site);
    if (!gis)
        return ORVSDI_STATUS_INVALID_PARAMETER;
    // With no buffers there is no header for IOCtl to fill and no Result to read, so the status
    // comes from the Win32 error alone.
    const DWORD error = gis->RawRequest(code, nullptr, 0, nullptr, 0, nullptr, false);
    return status_of_win32_error(error);
}

} // namespace

BYTE noexp_ORVSDI_GetTesterAccess(ORVSDI_HGRABBER hGrabber) {
    const GrabberRef gis = grabber_of(hGrabber, NOEXP_SITE("noexp_ORVSDI_GetTesterAccess"));
    if (!gis)
        return ORVSDI_STATUS_INVALID_PARAMETER;
    // Holds the count, the mask and the driver request together. Otherwise a release on another
    // thread could clear the flag between the test and the return.
    CAutoLockMutex lock(gis->mutex_access());
    // Counted even when access is already held, so that each successful call needs a release of
    // its own.
    ++gis->tester_count();
    if (has_tester_access(*gis)) {
        log::record(NOEXP_SITE("noexp_ORVSDI_GetTesterAccess"), log::kTrace, log::kCodeTester,
                    u"Tester access already gained");
        return ORVSDI_STATUS_OK;
    }
    // The mask changes first because SendAccessMask sends the instance's own copy. If the driver
    // refuses, both the flag and the count are taken back, as if the call had not been made.
    gis->set_access_mask(gis->access_mask() | VELM_ACCESS_TESTER);
    const BYTE status = status_byte(gis->SendAccessMask(0));
    if (status != ORVSDI_STATUS_OK) {
        gis->set_access_mask(gis->access_mask() & ~VELM_ACCESS_TESTER);
        --gis->tester_count();
    }
    return status;
}

BYTE noexp_ORVSDI_ReleaseTesterAccess(ORVSDI_HGRABBER hGrabber) {
    const GrabberRef gis = grabber_of(hGrabber, NOEXP_SITE("noexp_ORVSDI_ReleaseTesterAccess"));
    if (!gis)
        return ORVSDI_STATUS_INVALID_PARAMETER;
    CAutoLockMutex lock(gis->mutex_access());
    // Tested before the count is touched, so a surplus release returns here without lowering it.
    if (!has_tester_access(*gis)) {
        log::record(NOEXP_SITE("noexp_ORVSDI_ReleaseTesterAccess"), log::kTrace, log::kCodeTester,
                    u"Tester access already released");
        return ORVSDI_STATUS_OK;
    }
    // Compares the count before the decrement: from 2 it drops to 1 and access stays; from 1 it
    // drops to 0 and the flag is cleared below.
    if (gis->tester_count()-- != 1)
        return ORVSDI_STATUS_OK;
    // The instance's flag is cleared whatever the driver answers; the caller gets the status of
    // the request.
    gis->set_access_mask(gis->access_mask() & ~VELM_ACCESS_TESTER);
    return status_byte(gis->SendAccessMask(0));
}

BYTE noexp_ORVSDI_WriteConf(ORVSDI_HGRABBER hGrabber, BYTE port, ULONGLONG offset,
                            ULONGLONG value) {
    const GrabberRef gis = grabber_of(hGrabber, NOEXP_SITE("noexp_ORVSDI_WriteConf"));
    if (!gis)
        return ORVSDI_STATUS_INVALID_PARAMETER;
    // Tests the instance's own mask, so a caller without tester access is turned away before a
    // request is sent.
    if (!has_tester_access(*gis))
        return ORVSDI_STATUS_NO_ACCESS;
    VELMCTL_MEMORY_REQUEST request{};
    request.Offset = offset;
    request.Value = value;
    VELM_ANSWER answer{};
    return status_byte(
        gis->IOCtl(VELMCTL_WRITE_MEMORY, port, &request, sizeof(request), &answer, sizeof(answer)));
}

BYTE noexp_ORVSDI_ReadConf(ORVSDI_HGRABBER hGrabber, BYTE port, ULONGLONG offset,
                           ULONGLONG* pValue) {
    const log::Site site = NOEXP_SITE("noexp_ORVSDI_ReadConf");
    const GrabberRef gis = grabber_of(hGrabber, site);
    if (!gis || !pointer_given(pValue, u"pValue", site))
        return ORVSDI_STATUS_INVALID_PARAMETER;
    if (!has_tester_access(*gis))
        return ORVSDI_STATUS_NO_ACCESS;
    VELMCTL_MEMORY_REQUEST request{};
    request.Offset = offset;
    VELM_ANSWER_U64 answer{};
    // The size ends where Value begins: a read sends the header and the offset only, whereas the
    // write above sends the whole record.
    const StatusWord status =
        gis->IOCtl(VELMCTL_READ_MEMORY, port, &request, offsetof(VELMCTL_MEMORY_REQUEST, Value),
                   &answer, sizeof(answer));
    if (status_byte(status) == ORVSDI_STATUS_OK)
        *pValue = answer.Value;
    return status_byte(status);
}

BYTE noexp_ORVSDI_WriteI2C(ORVSDI_HGRABBER hGrabber, BYTE port, WORD reg, WORD value) {
    const log::Site site = NOEXP_SITE("noexp_ORVSDI_WriteI2C");
    const GrabberRef gis = grabber_of(hGrabber, site);
    if (!gis || !port_valid(port, site))
        return ORVSDI_STATUS_INVALID_PARAMETER;
#pragma pack(push, 1)
    // Packed so that the fields follow the 5-byte header directly: reg at offset 5, value at
    // offset 7, 9 bytes in all. Default alignment would move them.
    struct {
        VELMCTL_HEADER header;
        WORD reg;
        WORD value;
    } request{{}, reg, value};
#pragma pack(pop)
    VELM_ANSWER answer{};
    // Clears the lowest bit of the port, so ports 0 and 1 both go out as 0.
    return status_byte(gis->IOCtl(VELMCTL_WRITE_I2C, port & 0xFE, &request, sizeof(request),
                                  &answer, sizeof(answer)));
}

BYTE noexp_ORVSDI_ReadI2C(ORVSDI_HGRABBER hGrabber, BYTE port, WORD reg, WORD* pValue) {
    const log::Site site = NOEXP_SITE("noexp_ORVSDI_ReadI2C");
    const GrabberRef gis = grabber_of(hGrabber, site);
    if (!gis || !port_valid(port, site) || !pointer_given(pValue, u"pValue", site))
        return ORVSDI_STATUS_INVALID_PARAMETER;
    // Shares its request with internal callers; *pValue is written only when the read succeeded.
    return status_byte(read_receiver_register(*gis, port, reg, *pValue));
}

StatusWord orvsdi::read_receiver_register(ORVSDI_GIS& gis, BYTE port, WORD reg, WORD& value) {
#pragma pack(push, 1)
    struct {
        VELMCTL_HEADER header;
        WORD reg;
    } request{{}, reg};
    // Packed to 6 bytes, with value at offset 4. Padding would make it 8, and IOCtl would then
    // reject a 6-byte answer as too short.
    struct {
        ULONG result;
        WORD value;
    } answer{};
#pragma pack(pop)
    const StatusWord status = gis.IOCtl(VELMCTL_READ_I2C, port & 0xFE, &request, sizeof(request),
                                        &answer, sizeof(answer));
    // On failure value is left as the caller had it.
    if (status_byte(status) == ORVSDI_STATUS_OK)
        value = answer.value;
    return status;
}

BYTE noexp_ORVSDI_LoadLogOptions(ORVSDI_HGRABBER hGrabber) {
    // Needs only a live handle, which selects the board; unlike the configuration calls above, it
    // does not ask for tester access.
    return log_request(hGrabber, VELMCTL_LOAD_LOG_OPTIONS,
                       NOEXP_SITE("noexp_ORVSDI_LoadLogOptions"));
}

BYTE noexp_ORVSDI_FlushLog(ORVSDI_HGRABBER hGrabber) {
    return log_request(hGrabber, VELMCTL_FLUSH_LOG, NOEXP_SITE("noexp_ORVSDI_FlushLog"));
}
