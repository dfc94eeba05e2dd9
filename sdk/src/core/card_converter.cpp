// The card's colour-space converter and lookup table, reached through port 0.
#include "arg_checks.h"
#include "identity/build_identity.h"
#include "csc_block.h"
#include "codec/csc_defaults.h"

#include <cstring>

using namespace orvsdi;

namespace {

#pragma pack(push, 1)
struct CscRequest {
    VELMCTL_HEADER header;
    VELM_CSC_BLOCK block;
};
struct CscAnswer {
    ULONG Result;
    VELM_CSC_BLOCK block;
};
struct EnableRequest {
    VELMCTL_HEADER header;
    UCHAR enable;
};
#pragma pack(pop)
// Packing makes these sizes exact: a 5-byte header plus a 53-byte block is 58, a 4-byte Result
// plus the block is 57, and the header plus one byte is 6. The driver exchange depends on this
// layout, so a changed field or lost packing stops the build here.
static_assert(sizeof(CscRequest) == 58 && sizeof(CscAnswer) == 57 && sizeof(EnableRequest) == 6);

// The instance when the handle is valid, the port is 0 and the pointer, when one is named, is
// given; else NULL with *status set.
GrabberRef card_port(ORVSDI_HGRABBER handle, BYTE port, const log::Site& site, BYTE* status,
                     const void* pointer = nullptr, const WCHAR* name = nullptr) {
    // The checks run in the order handle, port range, port 0, pointer. Port 2 therefore ends as an
    // invalid parameter, while port 1 passes the range check and ends as not supported.
    const GrabberRef gis = grabber_on_port(handle, port, site);
    *status = ORVSDI_STATUS_INVALID_PARAMETER;
    if (gis && !port_supported(port, site)) {
        *status = ORVSDI_STATUS_NOT_SUPPORTED;
        return nullptr;
    }
    // A call without a name skips the pointer check, as ORVSDI_ClearLUT and ORVSDI_EnableLUT do.
    // On success *status still holds the invalid-parameter code, so callers read it only when the
    // result is NULL.
    return gis && (!name || pointer_given(pointer, name, site)) ? gis : nullptr;
}

// The converter calls of builds with the port-0 rule address port 0 whatever port is given.
BYTE converter_port(BYTE port) {
    // With the rule in force even port 7 reaches card_port as 0 and is accepted; without it, port
    // 1 is refused as not supported. The lookup-table calls skip this step and pass their port on
    // directly.
    return build::port0_rule() ? 0 : port;
}

// The buffer lengths come from the argument types, so pass the complete packed structures
// themselves, not pointers or base types.
template <class Request, class Answer>
BYTE card_request(ORVSDI_GIS& gis, DWORD code, Request& request, Answer& answer) {
    return status_byte(gis.IOCtl(code, 0, &request, sizeof(request), &answer, sizeof(answer)));
}

// Shared by ORVSDI_SetLUT and ORVSDI_ClearLUT, which both replace the whole table in one request.
BYTE set_lut(ORVSDI_GIS& gis, const ORVSDI_LUT& lut) {
    VELMCTL_LUT_REQUEST request{};
    std::memcpy(&request.Lut, &lut, sizeof(request.Lut));
    VELM_ANSWER answer{};
    return card_request(gis, VELMCTL_SET_RGB_LUT, request, answer);
}

} // namespace

// The tables are copied byte for byte in both directions, with the length taken from the
// destination. Equal sizes keep those copies within both structures.
static_assert(sizeof(ORVSDI_LUT) == sizeof(VELM_LUT));

// Needs neither a handle nor a board, and ignores its second argument.
BYTE ORVSDI_GetDefaultColorSpaceConverterParams(ORVSDI_CSC* pCSC, DWORD) {
    if (!pointer_given(pCSC, u"pCSC", GRAB_SITE("ORVSDI_GetDefaultColorSpaceConverterParams")))
        return ORVSDI_STATUS_INVALID_PARAMETER;
    *pCSC = default_csc();
    return ORVSDI_STATUS_OK;
}

BYTE ORVSDI_GetColorSpaceConverterParams(ORVSDI_HGRABBER hGrabber, BYTE port, ORVSDI_CSC* pCSC) {
    BYTE status = 0;
    const GrabberRef gis =
        card_port(hGrabber, converter_port(port), GRAB_SITE("ORVSDI_GetColorSpaceConverterParams"),
                  &status, pCSC, u"pCSC");
    if (!gis)
        return status;
    VELMCTL_HEADER request{};
    CscAnswer answer{};
    status = card_request(*gis, VELMCTL_COLOR_CONV_GET, request, answer);
    // The caller's parameters are overwritten only after a successful answer; a failed request
    // leaves them as they were.
    if (status == ORVSDI_STATUS_OK)
        *pCSC = from_csc_block(answer.block);
    return status;
}

BYTE ORVSDI_SetColorSpaceConverterParams(ORVSDI_HGRABBER hGrabber, BYTE port,
                                         const ORVSDI_CSC* pCSC) {
    BYTE status = 0;
    const GrabberRef gis =
        card_port(hGrabber, converter_port(port), GRAB_SITE("ORVSDI_SetColorSpaceConverterParams"),
                  &status, pCSC, u"pCSC");
    if (!gis)
        return status;
    CscRequest request{};
    // Converted from the caller's floating-point form into the card's before sending;
    // ORVSDI_GetColorSpaceConverterParams does the reverse.
    request.block = to_csc_block(*pCSC);
    VELM_ANSWER answer{};
    return card_request(*gis, VELMCTL_COLOR_CONV_SET, request, answer);
}

BYTE ORVSDI_GetLUT(ORVSDI_HGRABBER hGrabber, BYTE port, ORVSDI_LUT* pLUT) {
    BYTE status = 0;
    const GrabberRef gis =
        card_port(hGrabber, port, GRAB_SITE("ORVSDI_GetLUT"), &status, pLUT, u"pLUT");
    if (!gis)
        return status;
    VELMCTL_HEADER request{};
    VELM_ANSWER_LUT answer{};
    status = card_request(*gis, VELMCTL_GET_RGB_LUT, request, answer);
    if (status == ORVSDI_STATUS_OK)
        std::memcpy(pLUT, &answer.Lut, sizeof(*pLUT));
    return status;
}

BYTE ORVSDI_SetLUT(ORVSDI_HGRABBER hGrabber, BYTE port, const ORVSDI_LUT* pLUT) {
    BYTE status = 0;
    const GrabberRef gis =
        card_port(hGrabber, port, GRAB_SITE("ORVSDI_SetLUT"), &status, pLUT, u"pLUT");
    return gis ? set_lut(*gis, *pLUT) : status;
}

BYTE ORVSDI_ClearLUT(ORVSDI_HGRABBER hGrabber, BYTE port) {
    BYTE status = 0;
    const GrabberRef gis = card_port(hGrabber, port, GRAB_SITE("ORVSDI_ClearLUT"), &status);
    if (!gis)
        return status;
    ORVSDI_LUT identity{};
    // The counter is wider than a byte because a BYTE would wrap from 255 to 0 and the loop would
    // not end. Entry i holds i in all four members, so entry 128 is {128, 128, 128, 128} and maps
    // each level to itself.
    for (unsigned i = 0; i < 256; ++i) {
        const auto level = static_cast<BYTE>(i);
        identity.Entries[i] = {level, level, level, level};
    }
    return set_lut(*gis, identity);
}

BYTE ORVSDI_EnableLUT(ORVSDI_HGRABBER hGrabber, BYTE port, BYTE enable) {
    BYTE status = 0;
    const GrabberRef gis = card_port(hGrabber, port, GRAB_SITE("ORVSDI_EnableLUT"), &status);
    if (!gis)
        return status;
    EnableRequest request{};
    // Any nonzero argument is sent as 1, and ORVSDI_IsLUTEnable reduces the answer to 0 or 1 in
    // the same way.
    request.enable = enable ? 1 : 0;
    VELM_ANSWER answer{};
    return card_request(*gis, VELMCTL_SET_ENABLE_LUT, request, answer);
}

BYTE ORVSDI_IsLUTEnable(ORVSDI_HGRABBER hGrabber, BYTE port, BYTE* pEnable) {
    BYTE status = 0;
    const GrabberRef gis =
        card_port(hGrabber, port, GRAB_SITE("ORVSDI_IsLUTEnable"), &status, pEnable, u"pEnable");
    if (!gis)
        return status;
    VELMCTL_HEADER request{};
    VELM_ANSWER_U8 answer{};
    status = card_request(*gis, VELMCTL_GET_ENABLE_LUT, request, answer);
    if (status == ORVSDI_STATUS_OK)
        *pEnable = answer.Value ? 1 : 0;
    return status;
}
