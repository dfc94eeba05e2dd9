// COM names of the UART interface: "\DosDevices\COMn" linked to the interface and entered under
// SERIALCOMM, created and deleted at passive level, one at a time.
#include "device_context.h"
#include "log/log.h"
#include "request_completion.h"
#include "serial_port.h"
#include "uart_protocol.h"
#include "uart_state.h"
#include "zw_handle.h"

#include <ntddser.h>
#include <ntstrsafe.h>

namespace {

// Runs the requests that create or delete the UART's COM name. The work item reads the request
// code and buffers, and run() takes the port lock and turns the input of a create into a number
// from 1 to 256. create_port builds the names and checks that the name is free; link_and_enter
// then makes the symbolic link, the registry value and, last, the channel state. delete_port
// undoes these and is also reached through VelmUART_DeleteComPort. For a request, port errors
// travel in a separate code that ends up in UartError and the answer.
constexpr ULONG kHighestComNumber = 256;
constexpr size_t kPathChars = VELM_UART_LINK_CHARS + 16;

enum PortOperation { kDelete, kCreateByNumber, kCreateByName };

// The COM name and the paths made from it.
struct PortNames {
    WCHAR name[16];
    WCHAR ntPath[kPathChars];
    WCHAR link[kPathChars];
};

// The interface's symbolic-link string, terminated, for SERIALCOMM's value name.
struct InterfaceLink {
    WCHAR text[512];
    // Points into text of the same object, so a copied InterfaceLink would still refer to the
    // first one's buffer.
    UNICODE_STRING string;
};

// Holds the lock for a scope, so each return path releases it. The NULL timeout waits as long as
// it takes, hence passive level. Copying is deleted because two holders would release twice.
class PortLock {
public:
    explicit PortLock(WDFWAITLOCK lock) : lock_(lock) { WdfWaitLockAcquire(lock_, NULL); }
    ~PortLock() { WdfWaitLockRelease(lock_); }
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

private:
    WDFWAITLOCK lock_;
};

// Deletes the string on each way out of interface_link; created without attributes, it would
// otherwise live as long as the driver object.
class WdfStringObject {
public:
    ~WdfStringObject() {
        if (string_)
            WdfObjectDelete((WDFOBJECT)string_);
    }
    WDFSTRING* out() { return &string_; }
    WDFSTRING get() const { return string_; }

private:
    WDFSTRING string_ = NULL;
};

// "COM" and a number from 1 to 256 without leading zeros, terminated within `chars`.
BOOLEAN com_number_of(const WCHAR* name, size_t chars, ULONG* number) {
    // The prefix is matched in upper case only. COM0 and COM07 fail at name[3], so an accepted
    // number is at least 1.
    if (chars < 4 || name[0] != u'C' || name[1] != u'O' || name[2] != u'M' || name[3] == u'0')
        return FALSE;
    ULONG value = 0;
    for (size_t i = 3; i < chars; ++i) {
        if (name[i] == 0) {
            *number = value;
            return i > 3;
        }
        if (name[i] < u'0' || name[i] > u'9')
            return FALSE;
        value = value * 10 + (name[i] - u'0');
        // Checked after each digit, so value is at most 256 before it is multiplied and cannot
        // overflow: COM256 passes, COM257 stops here.
        if (value > kHighestComNumber)
            return FALSE;
    }
    return FALSE;
}

NTSTATUS format(PWCHAR buffer, size_t chars, PCWSTR text, ULONG number) {
    UNICODE_STRING s;
    // One character is held back for the terminator, which RtlUnicodeStringPrintf does not write.
    // With 16 characters the text may take 15, so the index below is at most 15 even when the text
    // was cut.
    RtlInitEmptyUnicodeString(&s, buffer, (USHORT)((chars - 1) * sizeof(WCHAR)));
    NTSTATUS status = RtlUnicodeStringPrintf(&s, text, (int)number);
    buffer[s.Length / sizeof(WCHAR)] = 0;
    return status;
}

NTSTATUS port_names(ULONG number, PortNames* n) {
    NTSTATUS status = format(n->name, ARRAYSIZE(n->name), u"COM%i", number);
    if (NT_SUCCESS(status))
        status = format(n->ntPath, ARRAYSIZE(n->ntPath), u"\\??\\COM%i", number);
    if (NT_SUCCESS(status))
        status = format(n->link, ARRAYSIZE(n->link), u"\\DosDevices\\COM%i", number);
    TalKM_LogOutput(LOG_URT, "ComNameStr=%S\r\n", n->name);
    TalKM_LogOutput(LOG_URT, "ComNameStr1=%S\r\n", n->ntPath);
    return status;
}

NTSTATUS interface_link(PVELM_DEVICE_CONTEXT ctx, InterfaceLink* link) {
    WCHAR referenceBuffer[32];
    // Instance 3 gives velm_uart_03. The text must equal the reference string the interface was
    // registered with, or the lookup below fails.
    NTSTATUS status =
        format(referenceBuffer, ARRAYSIZE(referenceBuffer), u"velm_uart_%02d", ctx->InstanceNumber);
    if (!NT_SUCCESS(status)) {
        TalKM_LogOutput(LOG_ERR, "RtlUnicodeStringPrintf failed for usVelm_COM1, status=0x%08X\r\n",
                        (ULONG)status);
        return status;
    }
    UNICODE_STRING reference;
    RtlInitUnicodeString(&reference, referenceBuffer);
    WdfStringObject string;
    status = WdfStringCreate(NULL, WDF_NO_OBJECT_ATTRIBUTES, string.out());
    if (!NT_SUCCESS(status)) {
        TalKM_LogOutput(LOG_ERR, "WdfStringCreate failed, status=0x%08X\r\n", (ULONG)status);
        return status;
    }
    status = WdfDeviceRetrieveDeviceInterfaceString(ctx->Device, &GUID_DEVINTERFACE_VELM_UART,
                                                    &reference, string.get());
    if (!NT_SUCCESS(status)) {
        TalKM_LogOutput(LOG_ERR, "WdfDeviceRetrieveDeviceInterfaceString failed, status=0x%08X\r\n",
                        (ULONG)status);
        return status;
    }
    UNICODE_STRING text;
    WdfStringGetUnicodeString(string.get(), &text);
    size_t chars = text.Length / sizeof(WCHAR);
    if (chars >= ARRAYSIZE(link->text))
        return STATUS_BUFFER_TOO_SMALL;
    // The text belongs to the WDF string, which is deleted on return, so it is copied out.
    RtlCopyMemory(link->text, text.Buffer, text.Length);
    link->text[chars] = 0;
    RtlInitUnicodeString(&link->string, link->text);
    return STATUS_SUCCESS;
}

// Whether the NT path leads to a device already.
BOOLEAN name_taken(PCWSTR ntPath) {
    KernelObjectName name(ntPath);
    ZwHandle handle;
    IO_STATUS_BLOCK io;
    NTSTATUS status = ZwCreateFile(handle.out(), GENERIC_READ | SYNCHRONIZE, &name.attributes, &io,
                                   NULL, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   FILE_OPEN, FILE_SYNCHRONOUS_IO_NONALERT, NULL, 0);
    // Only the two not-found results mean the name is free. A success or another failure, such as
    // access denied, counts as taken.
    return status != STATUS_OBJECT_NAME_NOT_FOUND && status != STATUS_OBJECT_PATH_NOT_FOUND;
}

NTSTATUS link_and_enter(PVELM_DEVICE_CONTEXT ctx, const PortNames& n, VELM_UART_STATE* u,
                        ULONG* error) {
    InterfaceLink target;
    NTSTATUS status = interface_link(ctx, &target);
    if (!NT_SUCCESS(status))
        return status;
    UNICODE_STRING link;
    RtlInitUnicodeString(&link, n.link);
    status = IoCreateSymbolicLink(&link, &target.string);
    if (!NT_SUCCESS(status)) {
        TalKM_LogOutput(LOG_ERR,
                        "IoCreateSymbolicLink failed, status=0x%08X, DevIntString=%S, "
                        "COM_X_Name=%S\r\n",
                        (ULONG)status, target.text, n.link);
        *error = VELM_UART_ERROR_PORT_EXISTS;
        return status;
    }
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, n.name);
    ULONG nameBytes = name.Length + sizeof(WCHAR); // with its terminator
    status = RtlWriteRegistryValue(RTL_REGISTRY_DEVICEMAP, SERIAL_DEVICE_MAP, target.text, REG_SZ,
                                   (PVOID)n.name, nameBytes);
    if (!NT_SUCCESS(status)) {
        TalKM_LogOutput(LOG_ERR, "RtlWriteRegistryValue failed, status=0x%08X\r\n", (ULONG)status);
        IoDeleteSymbolicLink(&link); // no name without its entry
        *error = VELM_UART_ERROR_PORT_EXISTS;
        return status;
    }
    // State is updated last, under the device lock, so ComCreated becomes TRUE only once the link
    // and the registry value both exist. delete_port needs LinkName to remove the link.
    DeviceLock lock(ctx);
    u->ComCreated = TRUE;
    RtlCopyMemory(u->LinkName, n.link, sizeof(u->LinkName));
    u->ModemControl = 3;
    u->Dtr = TRUE;
    u->Rts = TRUE;
    return STATUS_SUCCESS;
}

NTSTATUS create_port(PVELM_DEVICE_CONTEXT ctx, VELM_UART_STATE* u, ULONG number, ULONG* error) {
    *error = 0;
    PortNames n;
    NTSTATUS status = port_names(number, &n);
    if (!NT_SUCCESS(status))
        return status;
    if (u->ComCreated || name_taken(n.ntPath)) {
        TalKM_LogOutput(LOG_ERR, "Serial port %S already exists\r\n", n.name);
        *error = VELM_UART_ERROR_PORT_EXISTS;
        // STATUS_SUCCESS lets the work item send the answer, whose Result carries the error; a
        // failing status would return no bytes.
        return STATUS_SUCCESS;
    }
    return link_and_enter(ctx, n, u, error);
}

NTSTATUS delete_port(PVELM_DEVICE_CONTEXT ctx, VELM_UART_STATE* u, ULONG* error) {
    *error = 0;
    if (!u->ComCreated) {
        *error = VELM_UART_ERROR_PORT_DELETE;
        return STATUS_INVALID_DEVICE_STATE;
    }
    UNICODE_STRING link;
    RtlInitUnicodeString(&link, u->LinkName);
    // The link goes first; if that fails, ComCreated stays TRUE and the delete can be tried again.
    NTSTATUS status = IoDeleteSymbolicLink(&link);
    if (!NT_SUCCESS(status)) {
        TalKM_LogOutput(LOG_ERR, "IoDeleteSymbolicLink failed, status=0x%08X\r\n", (ULONG)status);
        *error = VELM_UART_ERROR_PORT_DELETE;
        return status;
    }
    {
        // From here the port counts as deleted, even if the registry value below cannot be
        // removed. The block releases the device lock before the registry is touched.
        DeviceLock lock(ctx);
        u->ComCreated = FALSE;
    }
    InterfaceLink target;
    status = interface_link(ctx, &target);
    if (NT_SUCCESS(status))
        status = RtlDeleteRegistryValue(RTL_REGISTRY_DEVICEMAP, SERIAL_DEVICE_MAP, target.text);
    if (!NT_SUCCESS(status)) {
        TalKM_LogOutput(LOG_ERR, "RtlDeleteRegistryValue failed, status=0x%08X\r\n", (ULONG)status);
        *error = VELM_UART_ERROR_PORT_EXISTS;
    }
    return status;
}

// The operation of a port request, with its number (0: refused).
NTSTATUS run(PVELM_DEVICE_CONTEXT ctx, PortOperation operation, PVOID in, ULONG* error) {
    PVELM_UART uart = ctx->Uart;
    // The lock lives in the UART context, so this test must come before it is taken.
    if (!uart)
        return STATUS_INVALID_DEVICE_STATE;
    VELM_UART_STATE* u = &uart->Channel[VELM_UART_CHANNEL];
    PortLock lock(uart->PortLock);
    if (operation == kDelete)
        return delete_port(ctx, u, error);
    ULONG number = 0;
    BOOLEAN valid;
    if (operation == kCreateByNumber) {
        number = static_cast<VELMCTL_U32_REQUEST*>(in)->Value;
        valid = number >= 1 && number <= kHighestComNumber;
    } else {
        auto* r = static_cast<VELMCTL_UART_PORT_NAME_REQUEST*>(in);
        WCHAR name[VELM_COM_NAME_CHARS];
        RtlCopyMemory(name, r->Name, sizeof(name)); // the request may be unaligned
        valid = com_number_of(name, ARRAYSIZE(name), &number);
    }
    if (!valid)
        return STATUS_INVALID_PARAMETER;
    return create_port(ctx, u, number, error);
}

ULONG code_of(WDFREQUEST request) {
    WDF_REQUEST_PARAMETERS parameters;
    WDF_REQUEST_PARAMETERS_INIT(&parameters);
    WdfRequestGetParameters(request, &parameters);
    return parameters.Parameters.DeviceIoControl.IoControlCode;
}

// Any code other than the two create codes deletes the port, so only port requests may be queued
// to this work item.
PortOperation operation_of(ULONG code) {
    switch (code) {
    case VELMCTL_UART_CREATE_SERIAL_PORT:
        return kCreateByNumber;
    case VELMCTL_UART_CREATE_SERIAL_PORT_STR:
        return kCreateByName;
    default:
        return kDelete;
    }
}

} // namespace

void VelmUART_SerialPortWorkItem(WDFWORKITEM item) {
    VELM_LOG_SCOPE(LOG_URT);
    PWORKER_ITEM_CONTEXT work = VelmGetWorkItemContext((WDFOBJECT)item);
    PVELM_DEVICE_CONTEXT ctx = work->DeviceContext;
    WDFREQUEST request = work->Request;
    ULONG code = code_of(request);
    PVOID in = NULL, out = NULL;
    NTSTATUS status = Velm_GetRequestBuffers(request, code, &in, &out);
    if (!NT_SUCCESS(status)) {
        TalKM_LogOutput(LOG_ERR, "GetIoCtlBuffers failed, status=0x%08X\r\n", (ULONG)status);
    } else {
        ULONG error = 0;
        status = run(ctx, operation_of(code), in, &error);
        // Covers both copies of the error and ends with this block, before the request is
        // completed. With a failing status no answer bytes go back, but UartError still has the
        // code.
        DeviceLock lock(ctx);
        ctx->UartError[VELM_UART_CHANNEL] = error;
        static_cast<VELM_ANSWER*>(out)->Result = error;
    }
    Velm_CompleteRequest(request, trace.leave(status),
                         NT_SUCCESS(status) ? sizeof(VELM_ANSWER) : 0);
    // Last, because work is the item's own context and goes with it.
    WdfObjectDelete((WDFOBJECT)item);
}

void VelmUART_DeleteComPort(PVELM_DEVICE_CONTEXT ctx) {
    PVELM_UART uart = VelmGetUartContext((WDFOBJECT)ctx->Device);
    // A quick look without the lock; delete_port tests ComCreated again once it is held. The
    // context comes from the device object rather than from ctx->Uart.
    if (!uart || !uart->Channel[VELM_UART_CHANNEL].ComCreated)
        return;
    PortLock lock(uart->PortLock);
    ULONG error = 0;
    delete_port(ctx, &uart->Channel[VELM_UART_CHANNEL], &error);
}
