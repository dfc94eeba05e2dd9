/*
 * Maps the card's register windows when the framework hands over the resources, starts the card,
 * UART and DMA on them, and takes it all down on release. The windows are shared state in the
 * device context: walk_resources fills them through map_window, and the bring-up steps follow. If
 * preparation fails the windows are unmapped again; on release DMA and UART go first, while the
 * windows are still mapped.
 */
#include "device.h"

#include "dma/dma.h"
#include "log/log.h"
#include "uart/uart.h"

namespace {

struct Resources {
    BOOLEAN interrupt;
    BOOLEAN memory;
};

// A range with the wrong length, one too many, or one that cannot be mapped is logged and skipped
// without ending the walk.
void map_window(PVELM_DEVICE_CONTEXT ctx, const CM_PARTIAL_RESOURCE_DESCRIPTOR& d) {
    if (d.u.Memory.Length != VELM_REG_WINDOW_SIZE) {
        TalKM_LogOutput(LOG_ERR, "Incorrect memory range length: 0x%08X\r\n", d.u.Memory.Length);
        return;
    }
    if (ctx->WindowCount >= VELM_CHANNELS) {
        TalKM_LogOutput(LOG_ERR, "Incorrect number of memory range, curr_BAR=%i\r\n",
                        (int)ctx->WindowCount);
        return;
    }
    PVOID base = MmMapIoSpace(d.u.Memory.Start, VELM_REG_WINDOW_SIZE, MmNonCached);
    if (!base) {
        TalKM_LogOutput(LOG_ERR, "Unable to map card's memory\r\n");
        return;
    }
    TalKM_LogOutput(LOG_INF, "Memory range %i: start=0x%016I64X, length=0x%08X\r\n",
                    (int)ctx->WindowCount, (ULONG64)d.u.Memory.Start.QuadPart, d.u.Memory.Length);
    // Windows are stored in the order they are accepted, and a skipped range leaves no gap in the
    // array.
    ctx->Window[ctx->WindowCount++] = static_cast<PUCHAR>(base);
}

NTSTATUS walk_resources(PVELM_DEVICE_CONTEXT ctx, WDFCMRESLIST translated, Resources* found) {
    ULONG count = WdfCmResourceListGetCount(translated);
    for (ULONG i = 0; i < count; ++i) {
        PCM_PARTIAL_RESOURCE_DESCRIPTOR d = WdfCmResourceListGetDescriptor(translated, i);
        if (!d)
            return STATUS_DEVICE_CONFIGURATION_ERROR;
        switch (d->Type) {
        case CmResourceTypePort:
            TalKM_LogOutput(LOG_INF, "I/O port: start=0x%016I64X, length=0x%08X\r\n",
                            (ULONG64)d->u.Port.Start.QuadPart, d->u.Port.Length);
            break;
        case CmResourceTypeInterrupt:
            TalKM_LogOutput(LOG_INF, "Interrupt: level=%i, vector=%i\r\n",
                            (int)d->u.Interrupt.Level, (int)d->u.Interrupt.Vector);
            found->interrupt = TRUE;
            break;
        case CmResourceTypeMemory:
            // Says only that a range was assigned. Whether it was mapped shows in WindowCount.
            found->memory = TRUE;
            map_window(ctx, *d);
            break;
        default:
            TalKM_LogOutput(LOG_WRN, "Unhandled resource type: %i\r\n", (int)d->Type);
            break;
        }
    }
    // True only when every one of the VELM_CHANNELS windows was mapped; Card_Init's audio test
    // depends on it.
    ctx->SecondWindow = ctx->WindowCount == VELM_CHANNELS;
    return STATUS_SUCCESS;
}

// Can run repeatedly: entries are cleared after unmapping, NULL ones are skipped, and both window
// fields return to their starting state.
void unmap_windows(PVELM_DEVICE_CONTEXT ctx) {
    for (auto& window : ctx->Window) {
        if (window)
            MmUnmapIoSpace(window, VELM_REG_WINDOW_SIZE);
        window = NULL;
    }
    ctx->WindowCount = 0;
    ctx->SecondWindow = FALSE;
}

void bring_up_uart(PVELM_DEVICE_CONTEXT ctx) {
    NTSTATUS status = VelmUART_Init(ctx);
    if (!NT_SUCCESS(status)) {
        TalKM_LogOutput(LOG_ERR, "VelmUART_Init failed, status=0x%08X\r\n", (ULONG)status);
        // A UART failure does not fail the preparation; the card carries on without a serial child
        // being requested.
        return;
    }
    if (ctx->UartPresent)
        VelmSerial_EnsureChild(ctx);
}

NTSTATUS prepare(PVELM_DEVICE_CONTEXT ctx, WDFCMRESLIST translated) {
    // map_window appends at WindowCount, so the count must start from zero each time the hardware
    // is prepared.
    unmap_windows(ctx);
    Resources found{};
    NTSTATUS status = walk_resources(ctx, translated, &found);
    if (!NT_SUCCESS(status))
        return status;
    if (!found.interrupt)
        TalKM_LogOutput(LOG_ERR, "Interrupt was not allocated\r\n");
    if (!found.memory)
        TalKM_LogOutput(LOG_ERR, "Memory ranges were not allocated\r\n");
    if (ctx->WindowCount == 0) // no register window to reach the card through
        return STATUS_DEVICE_CONFIGURATION_ERROR;
    // A failed bring-up is logged and preparation goes on. The status returned depends only on the
    // resource walk, on having at least one window, and on VelmDMA_Init.
    if (!Card_Init(ctx))
        TalKM_LogOutput(LOG_ERR, "Card_Init failed \r\n");
    bring_up_uart(ctx);
    return VelmDMA_Init(ctx);
}

} // namespace

NTSTATUS VelmEvtPrepareHardware(WDFDEVICE device, WDFCMRESLIST, WDFCMRESLIST translated) {
    VELM_LOG_SCOPE(LOG_INF);
    PVELM_DEVICE_CONTEXT ctx = Velm_DeviceContext(device);
    NTSTATUS status = prepare(ctx, translated);
    if (!NT_SUCCESS(status))
        unmap_windows(ctx);
    return trace.leave(status);
}

NTSTATUS VelmEvtReleaseHardware(WDFDEVICE device, WDFCMRESLIST) {
    VELM_LOG_SCOPE(LOG_INF);
    PVELM_DEVICE_CONTEXT ctx = Velm_DeviceContext(device);
    for (unsigned c = 0; c < VELM_CHANNELS; ++c)
        VelmDMA_Release(ctx, c);
    VelmUART_Release(ctx);
    unmap_windows(ctx);
    if (ctx->SlotText)
        ExFreePoolWithTag(ctx->SlotText, VELM_POOL_TAG);
    // Cleared because read_slot_text frees any earlier text it finds; a stale pointer would be
    // freed twice at the next preparation.
    ctx->SlotText = NULL;
    ctx->SlotTextBytes = 0;
    if (ctx->UartPresent) {
        VelmUART_DeleteComPort(ctx);
        VelmSerial_MarkChildMissing(ctx);
    }
    // The log serves every card of the driver: flushed here, closed when the driver unloads.
    TalKM_LogFlushMem();
    return STATUS_SUCCESS;
}
