// The request codes, registers and records of the kernel layer's test driver. A board takes the
// lowest number n free when it is added: "\Device\VTEST_nn", the link "\DosDevices\VTEST_nn" and
// one interface of GUID_DEVINTERFACE_VTEST (reference string "vtest_nn"). Its PnP, power and
// queue-stop callbacks write "EVT <name>\n" lines to the debugger output.
#pragma once

#include "velm_basetypes.h"
#include "winioctl.h"

DEFINE_GUID(GUID_DEVINTERFACE_VTEST, 0x6a1f30c2, 0x4d1b, 0x4e57, 0x9a, 0x33, 0x5c, 0x0e, 0x21, 0x7d,
            0x88, 0x41);

// Buffered: ULONG in; two ULONGs out, the first written before the second reads the input.
#define IOCTL_TEST_ECHO CTL_CODE(0x9000, 0x801, METHOD_BUFFERED, FILE_ANY_ACCESS)
// Direct output: filled with 0xAB.
#define IOCTL_TEST_FILL CTL_CODE(0x9000, 0x802, METHOD_OUT_DIRECT, FILE_ANY_ACCESS)
// Stays pending, cancelable, until IOCTL_TEST_RELEASE or its cancellation (one at a time).
#define IOCTL_TEST_HOLD CTL_CODE(0x9000, 0x803, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_TEST_RELEASE CTL_CODE(0x9000, 0x804, METHOD_BUFFERED, FILE_ANY_ACCESS)
// ULONG in, ULONG out: forwarded to a sequential queue, which holds each request until
// IOCTL_TEST_SEQ_NEXT completes it with its delivery position.
#define IOCTL_TEST_SEQ CTL_CODE(0x9000, 0x805, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_TEST_SEQ_NEXT CTL_CODE(0x9000, 0x806, METHOD_BUFFERED, FILE_ANY_ACCESS)
// TEST_STATS out.
#define IOCTL_TEST_STATS CTL_CODE(0x9000, 0x807, METHOD_BUFFERED, FILE_ANY_ACCESS)
// Runs a callback through WdfInterruptSynchronize.
#define IOCTL_TEST_SYNC CTL_CODE(0x9000, 0x808, METHOD_BUFFERED, FILE_ANY_ACCESS)
// Driver faults for the request checker: a request completed twice; a request neither
// completed nor cancelable until its handle's close callback; a wait at DISPATCH_LEVEL; a
// register read past the mapped window.
#define IOCTL_TEST_COMPLETE_TWICE CTL_CODE(0x9000, 0x809, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_TEST_STUCK CTL_CODE(0x9000, 0x80A, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_TEST_WAIT_AT_DISPATCH CTL_CODE(0x9000, 0x80B, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_TEST_READ_OUTSIDE CTL_CODE(0x9000, 0x80C, METHOD_BUFFERED, FILE_ANY_ACCESS)
// ULONG out: the requestor mode and the control code as its IRP shows them.
#define IOCTL_TEST_IRP CTL_CODE(0x9000, 0x80D, METHOD_BUFFERED, FILE_ANY_ACCESS)

// ULONG64 event handle in: referenced in the caller's context, then set from the queue.
#define IOCTL_TEST_SIGNAL CTL_CODE(0x9000, 0x80E, METHOD_BUFFERED, FILE_ANY_ACCESS)

// Two ULONG64 event handles in: the caller's context sets the first, then waits for the second
// before it queues the request, which the queue completes. A nonzero third ULONG64 keeps the
// request there instead, as IOCTL_TEST_STUCK does.
#define IOCTL_TEST_HOLD_IN_CALLER CTL_CODE(0x9000, 0x80F, METHOD_BUFFERED, FILE_ANY_ACCESS)

// Card registers: reads 1 while an interrupt event is pending; a write takes one event.
#define TEST_REG_IRQ_STATUS 0x10
#define TEST_REG_IRQ_ACK 0x18

#define TEST_SEQ_LOG 16

typedef struct _TEST_STATS {
    LONG isrs;            // ISRs that claimed an event
    LONG dpcs;            // DPC runs
    LONG device_overlaps; // callbacks under the device lock found another one running
    LONG isr_overlaps;    // ISR and synchronised callbacks found another one running
    LONG syncs;           // synchronised callbacks run
    UCHAR isr_irql, dpc_irql, sync_irql, io_irql;
    LONG seq_count; // requests the sequential queue delivered
    LONG seq_log[TEST_SEQ_LOG];
} TEST_STATS;
