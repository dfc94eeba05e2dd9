// The UART's own state, kept beside the device context (its Uart pointer): a receive and a
// transmit ring per channel, the pending read and write, time-outs, timers and the COM port.
#pragma once

#include "device_context.h"

constexpr ULONG VELM_UART_RING_TAG = 0x5161726E;
constexpr ULONG VELM_UART_RING_SIZE = 5120;   // both rings at start
constexpr ULONG VELM_UART_RING_MAX = 0x10000; // the largest size a queue-size request may ask
constexpr ULONG UART_READ_MAX_LEN = 256;
constexpr ULONG VELM_UART_LINK_CHARS = 100;
constexpr ULONG VELM_UART_CHANNEL = 0; // the card's one UART, the only channel with timers

// Bytes in arrival order; a full receive ring drops its oldest byte for a new one.
struct UART_RING {
    PUCHAR Buffer; // nonpaged pool, VELM_UART_RING_TAG
    ULONG Size;
    ULONG Write; // next byte goes here
    ULONG Read;  // oldest unread byte
    ULONG Count; // unread bytes
};

// Read and write time-outs in milliseconds, in COMMTIMEOUTS order.
struct VELM_UART_TIMEOUTS {
    ULONG RxI, RxM, RxC, TxM, TxC;
};

struct VELM_UART_STATE {
    ULONG Divisor;

    // The pending read (at most one): driver reads fill their answer, COM reads their buffer.
    WDFREQUEST RxReq;
    PUCHAR RxDst;
    ULONG RxLen;
    ULONG RxCount;
    PULONG RxAnswer; // a driver read's answer (Result; the count follows the data)
    BOOLEAN RxCom;
    BOOLEAN RxCancelable;
    BOOLEAN RxAnyByte; // ends as soon as a byte was delivered
    ULONG RxIntervalMs;
    LONGLONG LastByteTime; // performance counter at the last received byte

    // The pending write (at most one). The transmit ring holds only its bytes.
    WDFREQUEST TxReq;
    const UCHAR* TxSrc;
    ULONG TxLen;
    ULONG TxQueued;  // bytes moved into the transmit ring
    ULONG TxSent;    // bytes written to the card (the interrupt routine counts them)
    PULONG TxAnswer; // a driver write's answer (Result, count)
    BOOLEAN TxCom;
    BOOLEAN TxCancelable;

    UART_RING Rx;
    UART_RING Tx;
    VELM_UART_TIMEOUTS Timeouts;

    // COM port
    BOOLEAN ComCreated;
    WCHAR LinkName[VELM_UART_LINK_CHARS + 16]; // "\DosDevices\COMn"
    ULONG FakeBaud;
    ULONG ModemControl;
    BOOLEAN Dtr;
    BOOLEAN Rts;
    ULONG WaitMask;
    WDFREQUEST WaitReq;
    BOOLEAN WaitCancelable;
};

typedef struct _VELM_UART {
    VELM_UART_STATE Channel[VELM_CHANNELS];
    WDFTIMER RxTotalTimer;
    WDFTIMER RxInterTimer;
    WDFTIMER TxTotalTimer;
    WDFWAITLOCK PortLock; // one COM-port creation or deletion at a time
} VELM_UART, *PVELM_UART;

WDF_DECLARE_CONTEXT_TYPE_WITH_NAME(VELM_UART, VelmGetUartContext)

inline VELM_UART_STATE* VelmUART_State(PVELM_DEVICE_CONTEXT ctx, unsigned channel) {
    return ctx->Uart ? &ctx->Uart->Channel[channel] : NULL;
}
