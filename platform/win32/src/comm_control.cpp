// The other comm functions: time-outs, queue sizes, events, purge, line status, escape
// functions, modem status and properties.
#include "commapi.h"
#include "comm_request.h"

#include <cstring>

using namespace velm::win32;

namespace {

// SERIAL_STATUS.Errors as CE_ bits.
DWORD comm_errors_of(ULONG errors) {
    // Translated bit by bit because the driver and the Win32 API number the same errors
    // independently; several can be set at once.
    return ((errors & SERIAL_ERROR_QUEUEOVERRUN) ? CE_RXOVER : 0) |
           ((errors & SERIAL_ERROR_OVERRUN) ? CE_OVERRUN : 0) |
           ((errors & SERIAL_ERROR_PARITY) ? CE_RXPARITY : 0) |
           ((errors & SERIAL_ERROR_FRAMING) ? CE_FRAME : 0) |
           ((errors & SERIAL_ERROR_BREAK) ? CE_BREAK : 0);
}

void fill_comstat(const SERIAL_STATUS& s, COMSTAT* stat) {
    // Clears the bits that have no assignment below, so the caller does not get leftovers from its
    // own buffer.
    std::memset(stat, 0, sizeof(*stat));
    stat->fCtsHold = (s.HoldReasons & SERIAL_TX_WAITING_FOR_CTS) != 0;
    stat->fDsrHold = (s.HoldReasons & SERIAL_TX_WAITING_FOR_DSR) != 0;
    stat->fRlsdHold = (s.HoldReasons & SERIAL_TX_WAITING_FOR_DCD) != 0;
    stat->fXoffHold = (s.HoldReasons & SERIAL_TX_WAITING_FOR_XON) != 0;
    // Output held because this side sent XOFF, as opposed to fXoffHold, where it waits for an XON
    // from the other side.
    stat->fXoffSent = (s.HoldReasons & SERIAL_TX_WAITING_XOFF_SENT) != 0;
    stat->fEof = s.EofReceived != 0;
    stat->fTxim = s.WaitForImmediate != 0;
    stat->cbInQue = s.AmountInInQueue;
    stat->cbOutQue = s.AmountInOutQueue;
}

} // namespace

BOOL WINAPI GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
    // The driver fills the caller's structure directly, without a field-by-field copy. The
    // assertion covers only the size, so the field order of the two types has to be kept in step
    // by hand.
    static_assert(sizeof(COMMTIMEOUTS) == sizeof(SERIAL_TIMEOUTS));
    return comm_request(hFile, IOCTL_SERIAL_GET_TIMEOUTS, nullptr, 0, lpCommTimeouts,
                        sizeof(COMMTIMEOUTS));
}

BOOL WINAPI SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
    return comm_request(hFile, IOCTL_SERIAL_SET_TIMEOUTS, lpCommTimeouts, sizeof(COMMTIMEOUTS),
                        nullptr, 0);
}

BOOL WINAPI SetupComm(HANDLE hFile, DWORD dwInQueue, DWORD dwOutQueue) {
    SERIAL_QUEUE_SIZE sizes{dwInQueue, dwOutQueue};
    return comm_request(hFile, IOCTL_SERIAL_SET_QUEUE_SIZE, &sizes, sizeof(sizes), nullptr, 0);
}

// Calls DeviceIoControl itself so that lpOverlapped can be passed along. An overlapped wait may
// still be pending on return, so lpEvtMask and the OVERLAPPED must stay valid until it completes.
BOOL WINAPI WaitCommEvent(HANDLE hFile, LPDWORD lpEvtMask, LPOVERLAPPED lpOverlapped) {
    DWORD returned = 0;
    return DeviceIoControl(hFile, IOCTL_SERIAL_WAIT_ON_MASK, nullptr, 0, lpEvtMask, sizeof(DWORD),
                           &returned, lpOverlapped);
}

BOOL WINAPI SetCommMask(HANDLE hFile, DWORD dwEvtMask) {
    return comm_request(hFile, IOCTL_SERIAL_SET_WAIT_MASK, &dwEvtMask, sizeof(dwEvtMask), nullptr,
                        0);
}

BOOL WINAPI GetCommMask(HANDLE hFile, LPDWORD lpEvtMask) {
    return comm_request(hFile, IOCTL_SERIAL_GET_WAIT_MASK, nullptr, 0, lpEvtMask, sizeof(DWORD));
}

BOOL WINAPI PurgeComm(HANDLE hFile, DWORD dwFlags) {
    return comm_request(hFile, IOCTL_SERIAL_PURGE, &dwFlags, sizeof(dwFlags), nullptr, 0);
}

BOOL WINAPI ClearCommError(HANDLE hFile, LPDWORD lpErrors, LPCOMSTAT lpStat) {
    SERIAL_STATUS status{};
    // On failure neither output is touched, so callers must check the result before reading them.
    if (!comm_request(hFile, IOCTL_SERIAL_GET_COMMSTATUS, nullptr, 0, &status, sizeof(status)))
        return FALSE;
    // Both outputs are optional and come from the same status request, so they describe one
    // moment.
    if (lpErrors)
        *lpErrors = comm_errors_of(status.Errors);
    if (lpStat)
        fill_comstat(status, lpStat);
    return TRUE;
}

BOOL WINAPI EscapeCommFunction(HANDLE hFile, DWORD dwFunc) {
    // Indexed by the dwFunc number, from SETXOFF at 1 to CLRBREAK at 9, so the order is fixed.
    // Entry 0 is a filler, as no function has that number.
    static const DWORD codes[] = {
        0,
        IOCTL_SERIAL_SET_XOFF,
        IOCTL_SERIAL_SET_XON,
        IOCTL_SERIAL_SET_RTS,
        IOCTL_SERIAL_CLR_RTS,
        IOCTL_SERIAL_SET_DTR,
        IOCTL_SERIAL_CLR_DTR,
        IOCTL_SERIAL_RESET_DEVICE,
        IOCTL_SERIAL_SET_BREAK_ON,
        IOCTL_SERIAL_SET_BREAK_OFF,
    };
    // Ten entries make 1 to 9 valid; 10 is refused here before it can index past the table.
    if (dwFunc == 0 || dwFunc >= sizeof(codes) / sizeof(codes[0])) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return comm_request(hFile, codes[dwFunc]);
}

// The driver's modem bits go to the caller unchanged, with no translation like that of the line
// errors.
BOOL WINAPI GetCommModemStatus(HANDLE hFile, LPDWORD lpModemStat) {
    return comm_request(hFile, IOCTL_SERIAL_GET_MODEMSTATUS, nullptr, 0, lpModemStat,
                        sizeof(DWORD));
}

BOOL WINAPI GetCommProperties(HANDLE hFile, LPCOMMPROP lpCommProp) {
    // Like the time-outs, the properties are written straight into the caller's structure, so the
    // sizes must match.
    static_assert(sizeof(COMMPROP) == sizeof(SERIAL_COMMPROP));
    return comm_request(hFile, IOCTL_SERIAL_GET_PROPERTIES, nullptr, 0, lpCommProp,
                        sizeof(COMMPROP));
}
