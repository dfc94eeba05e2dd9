// GetCommState and SetCommState: the device control block as baud rate, line control, special
// characters, handshake and flow control, and the DTR and RTS lines.
#include "commapi.h"
#include "comm_request.h"

#include <cstring>

using namespace velm::win32;

namespace {

// The four records that together make up a DCB. GetCommState reads each with its own request
// before fill_dcb combines them, and value initialisation keeps a partly filled state free of
// stray bits.
struct SerialState {
    SERIAL_BAUD_RATE baud{};
    SERIAL_LINE_CONTROL line{};
    SERIAL_CHARS chars{};
    SERIAL_HANDFLOW flow{};
};

// Reduces the handshake word to its DTR bits before choosing a mode. Any pattern other than the
// two named ones, including no bits at all, reads back as disabled.
DWORD dtr_control_of(ULONG handshake) {
    switch (handshake & SERIAL_DTR_MASK) {
    case SERIAL_DTR_CONTROL:
        return DTR_CONTROL_ENABLE;
    case SERIAL_DTR_HANDSHAKE:
        return DTR_CONTROL_HANDSHAKE;
    default:
        return DTR_CONTROL_DISABLE;
    }
}

// The RTS mode sits in the flow-replace word, not beside DTR in the handshake word, so callers
// must pass FlowReplace here.
DWORD rts_control_of(ULONG replace) {
    switch (replace & SERIAL_RTS_MASK) {
    case SERIAL_RTS_CONTROL:
        return RTS_CONTROL_ENABLE;
    case SERIAL_RTS_HANDSHAKE:
        return RTS_CONTROL_HANDSHAKE;
    case SERIAL_TRANSMIT_TOGGLE:
        return RTS_CONTROL_TOGGLE;
    default:
        return RTS_CONTROL_DISABLE;
    }
}

// The reverse of dtr_control_of, with the CTS, DSR and abort flags added. For example, fDtrControl
// 2 with fOutxCtsFlow set gives SERIAL_DTR_HANDSHAKE | SERIAL_CTS_HANDSHAKE.
ULONG handshake_of(const DCB& dcb) {
    // Indexed by a two-bit field, so the table needs all four entries to stay in bounds. The value
    // 3 names no DTR mode and maps to no bits.
    static const ULONG dtr[] = {0, SERIAL_DTR_CONTROL, SERIAL_DTR_HANDSHAKE, 0};
    return dtr[dcb.fDtrControl] | (dcb.fOutxCtsFlow ? SERIAL_CTS_HANDSHAKE : 0) |
           (dcb.fOutxDsrFlow ? SERIAL_DSR_HANDSHAKE : 0) |
           (dcb.fDsrSensitivity ? SERIAL_DSR_SENSITIVITY : 0) |
           (dcb.fAbortOnError ? SERIAL_ERROR_ABORT : 0);
}

ULONG flow_replace_of(const DCB& dcb) {
    // The order must match the RTS_CONTROL values: disable 0, enable 1, handshake 2, toggle 3.
    static const ULONG rts[] = {0, SERIAL_RTS_CONTROL, SERIAL_RTS_HANDSHAKE,
                                SERIAL_TRANSMIT_TOGGLE};
    return rts[dcb.fRtsControl] | (dcb.fOutX ? SERIAL_AUTO_TRANSMIT : 0) |
           (dcb.fInX ? SERIAL_AUTO_RECEIVE : 0) | (dcb.fErrorChar ? SERIAL_ERROR_CHAR : 0) |
           (dcb.fNull ? SERIAL_NULL_STRIPPING : 0) |
           (dcb.fTXContinueOnXoff ? SERIAL_XOFF_CONTINUE : 0);
}

// Overwrites the whole structure. The caller's old contents, DCBlength included, play no part, and
// fields without a source stay zero.
void fill_dcb(const SerialState& s, DCB* dcb) {
    std::memset(dcb, 0, sizeof(*dcb));
    dcb->DCBlength = sizeof(DCB);
    dcb->BaudRate = s.baud.BaudRate;
    // Windows supports binary mode only, so the flag is a constant and not read from the device.
    dcb->fBinary = 1;
    // The line record has no separate parity-check flag, so this is derived from the parity mode.
    // SetCommState sends Parity and does not look at fParity.
    dcb->fParity = s.line.Parity != NO_PARITY;
    dcb->fOutxCtsFlow = (s.flow.ControlHandShake & SERIAL_CTS_HANDSHAKE) != 0;
    dcb->fOutxDsrFlow = (s.flow.ControlHandShake & SERIAL_DSR_HANDSHAKE) != 0;
    dcb->fDtrControl = dtr_control_of(s.flow.ControlHandShake);
    dcb->fDsrSensitivity = (s.flow.ControlHandShake & SERIAL_DSR_SENSITIVITY) != 0;
    dcb->fTXContinueOnXoff = (s.flow.FlowReplace & SERIAL_XOFF_CONTINUE) != 0;
    dcb->fOutX = (s.flow.FlowReplace & SERIAL_AUTO_TRANSMIT) != 0;
    dcb->fInX = (s.flow.FlowReplace & SERIAL_AUTO_RECEIVE) != 0;
    dcb->fErrorChar = (s.flow.FlowReplace & SERIAL_ERROR_CHAR) != 0;
    dcb->fNull = (s.flow.FlowReplace & SERIAL_NULL_STRIPPING) != 0;
    dcb->fRtsControl = rts_control_of(s.flow.FlowReplace);
    dcb->fAbortOnError = (s.flow.ControlHandShake & SERIAL_ERROR_ABORT) != 0;
    dcb->XonLim = (WORD)s.flow.XonLimit;
    dcb->XoffLim = (WORD)s.flow.XoffLimit;
    dcb->ByteSize = s.line.WordLength;
    dcb->Parity = s.line.Parity;
    dcb->StopBits = s.line.StopBits;
    dcb->XonChar = (char)s.chars.XonChar;
    dcb->XoffChar = (char)s.chars.XoffChar;
    dcb->ErrorChar = (char)s.chars.ErrorChar;
    dcb->EofChar = (char)s.chars.EofChar;
    dcb->EvtChar = (char)s.chars.EventChar;
}

// DTR and RTS follow the control modes that set them by hand.
BOOL set_lines(HANDLE file, const DCB& dcb) {
    // Only enable and disable move a line by hand. In the handshake and toggle modes no request is
    // sent, because the driver operates the line itself. The first failing request ends the
    // sequence with its last error.
    if (dcb.fDtrControl == DTR_CONTROL_ENABLE && !comm_request(file, IOCTL_SERIAL_SET_DTR))
        return FALSE;
    if (dcb.fDtrControl == DTR_CONTROL_DISABLE && !comm_request(file, IOCTL_SERIAL_CLR_DTR))
        return FALSE;
    if (dcb.fRtsControl == RTS_CONTROL_ENABLE && !comm_request(file, IOCTL_SERIAL_SET_RTS))
        return FALSE;
    if (dcb.fRtsControl == RTS_CONTROL_DISABLE && !comm_request(file, IOCTL_SERIAL_CLR_RTS))
        return FALSE;
    return TRUE;
}

} // namespace

BOOL WINAPI GetCommState(HANDLE hFile, LPDCB lpDCB) {
    if (!lpDCB) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SerialState s;
    // The chain stops at the first failure and leaves that request's last error in place. The
    // caller's DCB is written only after all four reads succeed, so a failed call leaves it
    // untouched.
    if (!comm_request(hFile, IOCTL_SERIAL_GET_BAUD_RATE, nullptr, 0, &s.baud, sizeof(s.baud)) ||
        !comm_request(hFile, IOCTL_SERIAL_GET_LINE_CONTROL, nullptr, 0, &s.line, sizeof(s.line)) ||
        !comm_request(hFile, IOCTL_SERIAL_GET_CHARS, nullptr, 0, &s.chars, sizeof(s.chars)) ||
        !comm_request(hFile, IOCTL_SERIAL_GET_HANDFLOW, nullptr, 0, &s.flow, sizeof(s.flow)))
        return FALSE;
    fill_dcb(s, lpDCB);
    return TRUE;
}

BOOL WINAPI SetCommState(HANDLE hFile, LPDCB lpDCB) {
    if (!lpDCB) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DCB& dcb = *lpDCB;
    SERIAL_BAUD_RATE baud{dcb.BaudRate};
    // The initialiser is positional and follows the record's order: stop bits, parity, word
    // length. That is the reverse of the order of the DCB's own members.
    SERIAL_LINE_CONTROL line{dcb.StopBits, dcb.Parity, dcb.ByteSize};
    // The zero is the break character, which a DCB has no field for, so each SetCommState clears
    // it.
    SERIAL_CHARS chars{(UCHAR)dcb.EofChar, (UCHAR)dcb.ErrorChar, 0,
                       (UCHAR)dcb.EvtChar, (UCHAR)dcb.XonChar,   (UCHAR)dcb.XoffChar};
    SERIAL_HANDFLOW flow{handshake_of(dcb), flow_replace_of(dcb), dcb.XonLim, dcb.XoffLim};
    // The settings go out as separate requests, so those already accepted stay in effect when a
    // later one fails. The lines come last, once the handshake modes that decide who drives them
    // are in place.
    return comm_request(hFile, IOCTL_SERIAL_SET_BAUD_RATE, &baud, sizeof(baud), nullptr, 0) &&
           comm_request(hFile, IOCTL_SERIAL_SET_LINE_CONTROL, &line, sizeof(line), nullptr, 0) &&
           comm_request(hFile, IOCTL_SERIAL_SET_CHARS, &chars, sizeof(chars), nullptr, 0) &&
           comm_request(hFile, IOCTL_SERIAL_SET_HANDFLOW, &flow, sizeof(flow), nullptr, 0) &&
           set_lines(hFile, dcb);
}
