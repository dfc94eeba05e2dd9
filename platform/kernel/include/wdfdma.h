/* Framework DMA: enablers, common buffers and transactions. */
#pragma once

#include "wdfrequest.h"

/* Declares the DMA interface as a chain: an enabler is made for a device from a filled-in config,
   and common buffers and transactions are then made from that enabler. A transaction is created,
   initialised with a callback and a direction from either an MDL range or a request, and then
   executed. The completion calls report through their BOOLEAN whether the transaction is over, and
   Release ends it so that the same object can be initialised again. */
VELM_EXTERN_C_BEGIN

typedef enum _WDF_DMA_PROFILE {
    /* Zero names no usable profile, so a config that was only cleared does not pick one by
       accident. */
    WdfDmaProfileInvalid = 0,
    WdfDmaProfilePacket,
    WdfDmaProfileScatterGather,
    WdfDmaProfilePacket64,
    WdfDmaProfileScatterGather64,
    WdfDmaProfileScatterGatherDuplex,
    WdfDmaProfileScatterGather64Duplex,
} WDF_DMA_PROFILE;

/* The values match the WriteToDevice BOOLEAN of the WDM DMA routines, so a direction can be passed
   on as one. Renumbering them would reverse transfers. */
typedef enum _WDF_DMA_DIRECTION {
    WdfDmaDirectionReadFromDevice = FALSE,
    WdfDmaDirectionWriteToDevice = TRUE,
} WDF_DMA_DIRECTION;

typedef struct _WDF_DMA_ENABLER_CONFIG {
    ULONG Size;
    WDF_DMA_PROFILE Profile;
    size_t MaximumLength;
    /* This and the five callbacks below are plain PVOID, so the compiler cannot check that a
       function assigned here has the right signature. */
    PVOID EvtDmaEnablerFill;
    PVOID EvtDmaEnablerFlush;
    PVOID EvtDmaEnablerDisable;
    PVOID EvtDmaEnablerEnable;
    PVOID EvtDmaEnablerSelfManagedIoStart;
    PVOID EvtDmaEnablerSelfManagedIoStop;
} WDF_DMA_ENABLER_CONFIG, *PWDF_DMA_ENABLER_CONFIG;

static inline void WDF_DMA_ENABLER_CONFIG_INIT(PWDF_DMA_ENABLER_CONFIG Config,
                                               WDF_DMA_PROFILE Profile, size_t MaximumLength) {
    /* Clearing leaves the callbacks NULL and wipes anything set earlier, so optional fields must
       be filled in after this call. */
    memset(Config, 0, sizeof(*Config));
    Config->Size = sizeof(WDF_DMA_ENABLER_CONFIG);
    Config->Profile = Profile;
    Config->MaximumLength = MaximumLength;
}

typedef BOOLEAN(NTAPI EVT_WDF_PROGRAM_DMA)(WDFDMATRANSACTION Transaction, WDFDEVICE Device,
                                           WDFCONTEXT Context, WDF_DMA_DIRECTION Direction,
                                           PSCATTER_GATHER_LIST SgList);
typedef EVT_WDF_PROGRAM_DMA* PFN_WDF_PROGRAM_DMA;

WDFAPI NTSTATUS NTAPI WdfDmaEnablerCreate(WDFDEVICE Device, PWDF_DMA_ENABLER_CONFIG Config,
                                          PWDF_OBJECT_ATTRIBUTES Attributes,
                                          WDFDMAENABLER* DmaEnablerHandle);
WDFAPI size_t NTAPI WdfDmaEnablerGetMaximumLength(WDFDMAENABLER DmaEnabler);
/* A transfer that starts mid-page can touch one page more than its length suggests: 8192 bytes
   from offset 2048 end at 10240 and so touch three 4096-byte pages, which may need three elements. */
WDFAPI size_t NTAPI WdfDmaEnablerGetMaximumScatterGatherElements(WDFDMAENABLER DmaEnabler);

/* Zeroed, page-aligned memory with a bus address valid until the buffer is deleted. */
WDFAPI NTSTATUS NTAPI WdfCommonBufferCreate(WDFDMAENABLER DmaEnabler, size_t Length,
                                            PWDF_OBJECT_ATTRIBUTES Attributes,
                                            WDFCOMMONBUFFER* CommonBuffer);
WDFAPI PVOID NTAPI WdfCommonBufferGetAlignedVirtualAddress(WDFCOMMONBUFFER CommonBuffer);
/* This is the address to program into the device. The CPU must use the virtual address above
   instead; both name the same memory. */
WDFAPI PHYSICAL_ADDRESS NTAPI WdfCommonBufferGetAlignedLogicalAddress(WDFCOMMONBUFFER CommonBuffer);
WDFAPI size_t NTAPI WdfCommonBufferGetLength(WDFCOMMONBUFFER CommonBuffer);

WDFAPI NTSTATUS NTAPI WdfDmaTransactionCreate(WDFDMAENABLER DmaEnabler,
                                              PWDF_OBJECT_ATTRIBUTES Attributes,
                                              WDFDMATRANSACTION* DmaTransaction);
/* Only prepares the transaction; the device is not programmed until WdfDmaTransactionExecute.
   VirtualAddress marks where in the range described by Mdl the transfer begins. */
WDFAPI NTSTATUS NTAPI WdfDmaTransactionInitialize(WDFDMATRANSACTION DmaTransaction,
                                                  PFN_WDF_PROGRAM_DMA EvtProgramDmaFunction,
                                                  WDF_DMA_DIRECTION DmaDirection, PMDL Mdl,
                                                  PVOID VirtualAddress, size_t Length);
/* Takes the buffer and length from the request, so DmaDirection must agree with it: a read request
   goes with WdfDmaDirectionReadFromDevice. */
WDFAPI NTSTATUS NTAPI WdfDmaTransactionInitializeUsingRequest(
    WDFDMATRANSACTION DmaTransaction, WDFREQUEST Request, PFN_WDF_PROGRAM_DMA EvtProgramDmaFunction,
    WDF_DMA_DIRECTION DmaDirection);
/* Calls the program-DMA callback with the whole scatter-gather list. As in the framework, the
 * callback's answer is not looked at. */
WDFAPI NTSTATUS NTAPI WdfDmaTransactionExecute(WDFDMATRANSACTION DmaTransaction,
                                               WDFCONTEXT Context);
/* TRUE means the transaction is over and Status holds its result; only then should the driver
   complete the request behind it. */
WDFAPI BOOLEAN NTAPI WdfDmaTransactionDmaCompleted(WDFDMATRANSACTION DmaTransaction,
                                                   NTSTATUS* Status);
WDFAPI BOOLEAN NTAPI WdfDmaTransactionDmaCompletedWithLength(WDFDMATRANSACTION DmaTransaction,
                                                             size_t TransferredLength,
                                                             NTSTATUS* Status);
/* Ends the transaction at this length even if the device moved fewer bytes than were asked for. */
WDFAPI BOOLEAN NTAPI WdfDmaTransactionDmaCompletedFinal(WDFDMATRANSACTION DmaTransaction,
                                                        size_t FinalTransferredLength,
                                                        NTSTATUS* Status);
WDFAPI NTSTATUS NTAPI WdfDmaTransactionRelease(WDFDMATRANSACTION DmaTransaction);
WDFAPI size_t NTAPI WdfDmaTransactionGetBytesTransferred(WDFDMATRANSACTION DmaTransaction);
WDFAPI WDFDEVICE NTAPI WdfDmaTransactionGetDevice(WDFDMATRANSACTION DmaTransaction);
/* Meant for transactions initialised from a request; the MDL form is given none. */
WDFAPI WDFREQUEST NTAPI WdfDmaTransactionGetRequest(WDFDMATRANSACTION DmaTransaction);

VELM_EXTERN_C_END
