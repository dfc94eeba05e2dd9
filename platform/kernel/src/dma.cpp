// Framework DMA: enablers, common buffers with bus addresses, and transactions whose program-DMA
// callback gets the whole scatter-gather list of the transfer.
#include "bus_map.h"
#include "wdf_device.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace velm::kernel {
namespace {

// Gives drivers memory that a device can address and describes their transfers to it. An enabler
// keeps the device and a copy of the limits; common buffers and transactions are created from it.
// A common buffer is page-aligned memory made visible through bus_map. A transaction goes through
// create, initialize, execute, completion and release: initialize checks and records the range,
// execute turns the MDL's pages into a scatter-gather list and calls the driver's callback
// directly, and release makes the object ready for another initialize. No data is copied here.
class DmaEnabler final : public WdfObject {
public:
    DmaEnabler() : WdfObject(WdfType::DmaEnabler) {}
    Device* device = nullptr;
    WDF_DMA_ENABLER_CONFIG config{};
};

class CommonBuffer final : public WdfObject {
public:
    CommonBuffer() : WdfObject(WdfType::CommonBuffer) {}
    // The bus mapping goes first, so that no bus address refers to memory already freed. Without
    // memory there is no mapping to undo, as after a failed allocation.
    ~CommonBuffer() override {
        if (memory) {
            bus_unmap(bus);
            std::free(memory);
        }
    }
    void* memory = nullptr;
    // The length the caller asked for, not the rounded size that is allocated and mapped.
    size_t length = 0;
    uint64_t bus = 0;
};

// One transfer at a time. The fields describing it count only while initialized is set, between a
// successful initialize and the release.
class DmaTransaction final : public WdfObject {
public:
    DmaTransaction() : WdfObject(WdfType::DmaTransaction) {}
    DmaEnabler* enabler = nullptr;
    PFN_WDF_PROGRAM_DMA program = nullptr;
    WDF_DMA_DIRECTION direction = WdfDmaDirectionReadFromDevice;
    // Borrowed, not owned: the MDL must stay valid and locked for as long as build_list may read
    // it.
    PMDL mdl = nullptr;
    size_t offset = 0; // of the transfer inside the MDL
    size_t length = 0;
    // Survives the release and is reset by the next initialize, so the count can still be read
    // after the transaction is released.
    size_t transferred = 0;
    bool initialized = false;
    WDFREQUEST request = nullptr;
    // Storage of the list handed to the program callback. The next execute rebuilds it, so
    // pointers into it last no longer than that.
    std::vector<unsigned char> sg;
    WDFDMATRANSACTION wdf() const {
        return static_cast<WDFDMATRANSACTION>(static_cast<void*>(handle));
    }
};

// The scatter-gather list of `length` bytes at `offset` in the MDL, contiguous pages merged.
void build_list(DmaTransaction* t) {
    std::vector<SCATTER_GATHER_ELEMENT> elements;
    PPFN_NUMBER pfn = MmGetMdlPfnArray(t->mdl);
    // Counted from the start of the MDL's first page, so the upper bits index the PFN array
    // directly and the lower bits are the offset in that page.
    size_t position = t->mdl->ByteOffset + t->offset;
    size_t left = t->length;
    while (left) {
        size_t page = position >> PAGE_SHIFT;
        size_t in_page = position & (PAGE_SIZE - 1);
        // No chunk crosses a page border, since the next page may lie anywhere on the bus.
        size_t chunk = std::min(left, (size_t)PAGE_SIZE - in_page);
        uint64_t bus = ((uint64_t)pfn[page] << PAGE_SHIFT) + in_page;
        // With 4 KB pages, 0x300 bytes starting at 0xF00 of page 0x10 give 0x100 bytes at 0x10F00,
        // then 0x200 in the next page. If that is page 0x11, it begins at 0x11000, exactly where
        // the first piece ends, and one element of 0x300 results; if it is page 0x20, there are
        // two elements.
        if (!elements.empty() &&
            (uint64_t)elements.back().Address.QuadPart + elements.back().Length == bus)
            elements.back().Length += (ULONG)chunk;
        else
            elements.push_back({{.QuadPart = (LONGLONG)bus}, (ULONG)chunk, 0});
        position += chunk;
        left -= chunk;
    }
    // The list is a header followed by a variable number of elements, so its size is worked out
    // from the offset of Elements. Room for at least one element is kept.
    size_t bytes = offsetof(SCATTER_GATHER_LIST, Elements) +
                   std::max<size_t>(elements.size(), 1) * sizeof(SCATTER_GATHER_ELEMENT);
    t->sg.assign(bytes, 0);
    auto* list = reinterpret_cast<PSCATTER_GATHER_LIST>(t->sg.data());
    list->NumberOfElements = (ULONG)elements.size();
    std::memcpy(list->Elements, elements.data(), elements.size() * sizeof(SCATTER_GATHER_ELEMENT));
}

} // namespace
} // namespace velm::kernel

using namespace velm::kernel;

NTSTATUS NTAPI WdfDmaEnablerCreate(WDFDEVICE DeviceHandle, PWDF_DMA_ENABLER_CONFIG Config,
                                   PWDF_OBJECT_ATTRIBUTES Attributes, WDFDMAENABLER* Enabler) {
    Device* device = resolve_as<Device>(DeviceHandle, "WdfDmaEnablerCreate");
    if (!device || !Config || !Enabler)
        return STATUS_INVALID_PARAMETER;
    auto enabler = std::make_shared<DmaEnabler>();
    enabler->device = device;
    // A copy, so the caller's structure need not outlive the call.
    enabler->config = *Config;
    NTSTATUS status = register_object(enabler, Attributes, device);
    if (!NT_SUCCESS(status))
        return status;
    *Enabler = (WDFDMAENABLER)(void*)enabler->handle;
    return STATUS_SUCCESS;
}

size_t NTAPI WdfDmaEnablerGetMaximumLength(WDFDMAENABLER Enabler) {
    auto* e = resolve_as<DmaEnabler>(Enabler, "WdfDmaEnablerGetMaximumLength");
    return e ? e->config.MaximumLength : 0;
}

// build_list sets no upper bound on the number of elements, so the answer depends on neither the
// enabler nor its configuration; the result of the lookup is not used.
size_t NTAPI WdfDmaEnablerGetMaximumScatterGatherElements(WDFDMAENABLER Enabler) {
    resolve_as<DmaEnabler>(Enabler, "WdfDmaEnablerGetMaximumScatterGatherElements");
    return 0xFFFFFFFF;
}

NTSTATUS NTAPI WdfCommonBufferCreate(WDFDMAENABLER Enabler, size_t Length,
                                     PWDF_OBJECT_ATTRIBUTES Attributes, WDFCOMMONBUFFER* Buffer) {
    auto* e = resolve_as<DmaEnabler>(Enabler, "WdfCommonBufferCreate");
    if (!e || !Buffer || Length == 0)
        return STATUS_INVALID_PARAMETER;
    auto buffer = std::make_shared<CommonBuffer>();
    // Rounded up to whole pages, as aligned_alloc expects a multiple of the alignment and the
    // mapping covers full pages: with 4 KB pages, 5000 bytes become 8192.
    size_t rounded = (Length + PAGE_SIZE - 1) & ~(size_t)(PAGE_SIZE - 1);
    buffer->memory = std::aligned_alloc(PAGE_SIZE, rounded);
    if (!buffer->memory)
        return STATUS_INSUFFICIENT_RESOURCES;
    // Cleared to the end of the last page, so neither driver nor device finds old heap contents in
    // it.
    std::memset(buffer->memory, 0, rounded);
    buffer->length = Length;
    buffer->bus = bus_map(buffer->memory, rounded);
    NTSTATUS status = register_object(buffer, Attributes, e);
    // Nothing is undone by hand: once the last reference goes, the destructor of CommonBuffer
    // removes the mapping and frees the memory.
    if (!NT_SUCCESS(status))
        return status;
    *Buffer = (WDFCOMMONBUFFER)(void*)buffer->handle;
    return STATUS_SUCCESS;
}

PVOID NTAPI WdfCommonBufferGetAlignedVirtualAddress(WDFCOMMONBUFFER Buffer) {
    auto* b = resolve_as<CommonBuffer>(Buffer, "WdfCommonBufferGetAlignedVirtualAddress");
    return b ? b->memory : nullptr;
}

PHYSICAL_ADDRESS NTAPI WdfCommonBufferGetAlignedLogicalAddress(WDFCOMMONBUFFER Buffer) {
    auto* b = resolve_as<CommonBuffer>(Buffer, "WdfCommonBufferGetAlignedLogicalAddress");
    PHYSICAL_ADDRESS a;
    // An unresolved handle yields bus address 0.
    a.QuadPart = b ? (LONGLONG)b->bus : 0;
    return a;
}

size_t NTAPI WdfCommonBufferGetLength(WDFCOMMONBUFFER Buffer) {
    auto* b = resolve_as<CommonBuffer>(Buffer, "WdfCommonBufferGetLength");
    return b ? b->length : 0;
}

NTSTATUS NTAPI WdfDmaTransactionCreate(WDFDMAENABLER Enabler, PWDF_OBJECT_ATTRIBUTES Attributes,
                                       WDFDMATRANSACTION* Transaction) {
    auto* e = resolve_as<DmaEnabler>(Enabler, "WdfDmaTransactionCreate");
    if (!e || !Transaction)
        return STATUS_INVALID_PARAMETER;
    auto t = std::make_shared<DmaTransaction>();
    // The device and the length limit are reached through the enabler later, so it must outlive
    // the transaction.
    t->enabler = e;
    NTSTATUS status = register_object(t, Attributes, e);
    if (!NT_SUCCESS(status))
        return status;
    *Transaction = t->wdf();
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI WdfDmaTransactionInitialize(WDFDMATRANSACTION Transaction,
                                           PFN_WDF_PROGRAM_DMA EvtProgramDma,
                                           WDF_DMA_DIRECTION Direction, PMDL Mdl,
                                           PVOID VirtualAddress, size_t Length) {
    auto* t = resolve_as<DmaTransaction>(Transaction, "WdfDmaTransactionInitialize");
    if (!t || !EvtProgramDma || !Mdl || Length == 0)
        return STATUS_INVALID_PARAMETER;
    // A transaction already in use must be released before it can describe another transfer.
    if (t->initialized)
        return STATUS_INVALID_DEVICE_REQUEST;
    auto* start = static_cast<char*>(MmGetMdlVirtualAddress(Mdl));
    auto* va = static_cast<char*>(VirtualAddress);
    // The range must lie inside the MDL, whose pages must be locked because build_list relies on
    // their frame numbers. In an MDL of 0x3000 bytes, a transfer starting 0x1000 in may be 0x2000
    // long, but not 0x2001.
    if (va < start || va + Length > start + MmGetMdlByteCount(Mdl) ||
        !(Mdl->MdlFlags & MDL_PAGES_LOCKED))
        return STATUS_INVALID_PARAMETER;
    // The whole transfer is programmed in one pass, so a longer one is refused here rather than
    // split.
    if (Length > t->enabler->config.MaximumLength)
        return STATUS_INVALID_PARAMETER;
    t->program = EvtProgramDma;
    t->direction = Direction;
    t->mdl = Mdl;
    t->offset = (size_t)(va - start);
    t->length = Length;
    t->transferred = 0;
    t->initialized = true;
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI WdfDmaTransactionInitializeUsingRequest(WDFDMATRANSACTION Transaction,
                                                       WDFREQUEST Request,
                                                       PFN_WDF_PROGRAM_DMA EvtProgramDma,
                                                       WDF_DMA_DIRECTION Direction) {
    PMDL mdl = nullptr;
    // Reading from the device fills memory, which is the request's output buffer; the other
    // direction takes its data from the input buffer.
    NTSTATUS status = Direction == WdfDmaDirectionReadFromDevice
                          ? WdfRequestRetrieveOutputWdmMdl(Request, &mdl)
                          : WdfRequestRetrieveInputWdmMdl(Request, &mdl);
    if (!NT_SUCCESS(status))
        return status;
    // Covers the full MDL of the request, so the offset is 0 and the length is its byte count.
    status = WdfDmaTransactionInitialize(Transaction, EvtProgramDma, Direction, mdl,
                                         MmGetMdlVirtualAddress(mdl), MmGetMdlByteCount(mdl));
    // The handle has just been resolved by the successful initialize, so the lookup is used
    // without a check.
    if (NT_SUCCESS(status))
        resolve_as<DmaTransaction>(Transaction, "WdfDmaTransactionInitializeUsingRequest")
            ->request = Request;
    return status;
}

NTSTATUS NTAPI WdfDmaTransactionExecute(WDFDMATRANSACTION Transaction, WDFCONTEXT Context) {
    auto* t = resolve_as<DmaTransaction>(Transaction, "WdfDmaTransactionExecute");
    if (!t)
        return STATUS_INVALID_PARAMETER;
    if (!t->initialized)
        return STATUS_INVALID_DEVICE_REQUEST;
    // Built anew on each execute from the recorded range. The callback then runs on the calling
    // thread, before this function returns; success means that it was called, not that the device
    // has finished.
    build_list(t);
    t->program(Transaction, t->enabler->device->wdf(), Context, t->direction,
               reinterpret_cast<PSCATTER_GATHER_LIST>(t->sg.data()));
    return STATUS_SUCCESS;
}

// TRUE tells the driver that no further part will be programmed. It is also returned for a bad or
// uninitialized transaction, so only Status tells the two apart.
BOOLEAN NTAPI WdfDmaTransactionDmaCompletedWithLength(WDFDMATRANSACTION Transaction,
                                                      size_t TransferredLength, NTSTATUS* Status) {
    auto* t = resolve_as<DmaTransaction>(Transaction, "WdfDmaTransactionDmaCompleted");
    if (!t || !t->initialized) {
        if (Status)
            *Status = STATUS_INVALID_DEVICE_REQUEST;
        return TRUE;
    }
    // Replaces the earlier value instead of adding to it.
    t->transferred = TransferredLength;
    if (Status)
        *Status = STATUS_SUCCESS;
    return TRUE; // the whole transfer is programmed at once
}

BOOLEAN NTAPI WdfDmaTransactionDmaCompleted(WDFDMATRANSACTION Transaction, NTSTATUS* Status) {
    auto* t = resolve_as<DmaTransaction>(Transaction, "WdfDmaTransactionDmaCompleted");
    // Reports the full recorded length. If the handle does not resolve, 0 is passed and the called
    // function sets the error status.
    return WdfDmaTransactionDmaCompletedWithLength(Transaction, t ? t->length : 0, Status);
}

BOOLEAN NTAPI WdfDmaTransactionDmaCompletedFinal(WDFDMATRANSACTION Transaction,
                                                 size_t FinalTransferredLength, NTSTATUS* Status) {
    return WdfDmaTransactionDmaCompletedWithLength(Transaction, FinalTransferredLength, Status);
}

NTSTATUS NTAPI WdfDmaTransactionRelease(WDFDMATRANSACTION Transaction) {
    auto* t = resolve_as<DmaTransaction>(Transaction, "WdfDmaTransactionRelease");
    if (!t)
        return STATUS_INVALID_PARAMETER;
    // Allows the next initialize and makes execute fail until then. The MDL and the request are
    // only forgotten, not freed or completed.
    t->initialized = false;
    t->mdl = nullptr;
    t->request = nullptr;
    return STATUS_SUCCESS;
}

size_t NTAPI WdfDmaTransactionGetBytesTransferred(WDFDMATRANSACTION Transaction) {
    auto* t = resolve_as<DmaTransaction>(Transaction, "WdfDmaTransactionGetBytesTransferred");
    return t ? t->transferred : 0;
}

WDFDEVICE NTAPI WdfDmaTransactionGetDevice(WDFDMATRANSACTION Transaction) {
    auto* t = resolve_as<DmaTransaction>(Transaction, "WdfDmaTransactionGetDevice");
    return t ? t->enabler->device->wdf() : nullptr;
}

WDFREQUEST NTAPI WdfDmaTransactionGetRequest(WDFDMATRANSACTION Transaction) {
    auto* t = resolve_as<DmaTransaction>(Transaction, "WdfDmaTransactionGetRequest");
    // Null after a release, and also for a transaction set up from an MDL without a request.
    return t ? t->request : nullptr;
}
