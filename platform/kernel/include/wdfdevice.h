/* Framework devices: initialisation, PnP and power callbacks, file objects, interfaces,
 * symbolic links, capabilities, properties, resource lists and static child devices. */
#pragma once

#include "wdfdriver.h"

VELM_EXTERN_C_BEGIN

typedef enum _WDF_POWER_DEVICE_STATE {
    /* Zero is invalid, so a state left zeroed is not mistaken for a real one. */
    WdfPowerDeviceInvalid = 0,
    WdfPowerDeviceD0,
    WdfPowerDeviceD1,
    WdfPowerDeviceD2,
    WdfPowerDeviceD3,
    /* Passed as the target when the device leaves D0 for good, for example on removal, as opposed
       to a D3 it is expected to return from. */
    WdfPowerDeviceD3Final,
    WdfPowerDevicePrepareForHibernation,
    WdfPowerDeviceMaximum,
} WDF_POWER_DEVICE_STATE;

/* Runs on each entry to D0, on first start as well as on resume, so register state lost in low
   power is restored here. Hardware resources have been prepared by then, but the interrupt is not
   yet enabled. */
typedef NTSTATUS(NTAPI EVT_WDF_DEVICE_D0_ENTRY)(WDFDEVICE Device,
                                                WDF_POWER_DEVICE_STATE PreviousState);
typedef EVT_WDF_DEVICE_D0_ENTRY* PFN_WDF_DEVICE_D0_ENTRY;
/* The counterpart of D0 entry: it saves what the device will lose, and TargetState tells a suspend
   from a final stop. */
typedef NTSTATUS(NTAPI EVT_WDF_DEVICE_D0_EXIT)(WDFDEVICE Device,
                                               WDF_POWER_DEVICE_STATE TargetState);
typedef EVT_WDF_DEVICE_D0_EXIT* PFN_WDF_DEVICE_D0_EXIT;
/* Runs before the first D0 entry of a start, and is the place to map registers. The two lists run
   in parallel, so the same index names the same resource in both; mapping uses the translated
   addresses. */
typedef NTSTATUS(NTAPI EVT_WDF_DEVICE_PREPARE_HARDWARE)(WDFDEVICE Device, WDFCMRESLIST ResourcesRaw,
                                                        WDFCMRESLIST ResourcesTranslated);
typedef EVT_WDF_DEVICE_PREPARE_HARDWARE* PFN_WDF_DEVICE_PREPARE_HARDWARE;
/* Undoes the prepare step, such as unmapping registers, after the device has left D0. */
typedef NTSTATUS(NTAPI EVT_WDF_DEVICE_RELEASE_HARDWARE)(WDFDEVICE Device,
                                                        WDFCMRESLIST ResourcesTranslated);
typedef EVT_WDF_DEVICE_RELEASE_HARDWARE* PFN_WDF_DEVICE_RELEASE_HARDWARE;
/* Returns nothing because the hardware is already gone and the removal cannot be refused. */
typedef void(NTAPI EVT_WDF_DEVICE_SURPRISE_REMOVAL)(WDFDEVICE Device);
typedef EVT_WDF_DEVICE_SURPRISE_REMOVAL* PFN_WDF_DEVICE_SURPRISE_REMOVAL;
/* Runs once per start, after the device has first reached D0, for I/O that the driver drives
   itself rather than through framework queues. */
typedef NTSTATUS(NTAPI EVT_WDF_DEVICE_SELF_MANAGED_IO_INIT)(WDFDEVICE Device);
typedef EVT_WDF_DEVICE_SELF_MANAGED_IO_INIT* PFN_WDF_DEVICE_SELF_MANAGED_IO_INIT;
typedef void(NTAPI EVT_WDF_DEVICE_SELF_MANAGED_IO_CLEANUP)(WDFDEVICE Device);
typedef EVT_WDF_DEVICE_SELF_MANAGED_IO_CLEANUP* PFN_WDF_DEVICE_SELF_MANAGED_IO_CLEANUP;

/* A callback left NULL is simply not called. Set the fields after
   WDF_PNPPOWER_EVENT_CALLBACKS_INIT, then pass the structure to
   WdfDeviceInitSetPnpPowerEventCallbacks before the device is created. */
typedef struct _WDF_PNPPOWER_EVENT_CALLBACKS {
    ULONG Size;
    PFN_WDF_DEVICE_D0_ENTRY EvtDeviceD0Entry;
    /* Shares the D0 entry signature but runs later, once interrupts are enabled, so it suits work
       that depends on them. */
    PFN_WDF_DEVICE_D0_ENTRY EvtDeviceD0EntryPostInterruptsEnabled;
    PFN_WDF_DEVICE_D0_EXIT EvtDeviceD0Exit;
    /* The mirror image: runs while interrupts are still enabled, ahead of the ordinary D0 exit. */
    PFN_WDF_DEVICE_D0_EXIT EvtDeviceD0ExitPreInterruptsDisabled;
    PFN_WDF_DEVICE_PREPARE_HARDWARE EvtDevicePrepareHardware;
    PFN_WDF_DEVICE_RELEASE_HARDWARE EvtDeviceReleaseHardware;
    PFN_WDF_DEVICE_SELF_MANAGED_IO_CLEANUP EvtDeviceSelfManagedIoCleanup;
    /* The PVOID members keep their place in the layout but have no prototype, so the compiler
       cannot check a callback's signature against them. */
    PVOID EvtDeviceSelfManagedIoFlush;
    PFN_WDF_DEVICE_SELF_MANAGED_IO_INIT EvtDeviceSelfManagedIoInit;
    PVOID EvtDeviceSelfManagedIoSuspend;
    PVOID EvtDeviceSelfManagedIoRestart;
    PFN_WDF_DEVICE_SURPRISE_REMOVAL EvtDeviceSurpriseRemoval;
    PVOID EvtDeviceQueryRemove;
    PVOID EvtDeviceQueryStop;
    PVOID EvtDeviceUsageNotification;
    PVOID EvtDeviceRelationsQuery;
} WDF_PNPPOWER_EVENT_CALLBACKS, *PWDF_PNPPOWER_EVENT_CALLBACKS;

/* Call this before setting a callback, since memset wipes the whole structure. Size records which
   layout the caller was built with. */
static inline void WDF_PNPPOWER_EVENT_CALLBACKS_INIT(PWDF_PNPPOWER_EVENT_CALLBACKS Callbacks) {
    memset(Callbacks, 0, sizeof(*Callbacks));
    Callbacks->Size = sizeof(WDF_PNPPOWER_EVENT_CALLBACKS);
}

/* ---- file objects ------------------------------------------------------------------------- */
typedef void(NTAPI EVT_WDF_DEVICE_FILE_CREATE)(WDFDEVICE Device, WDFREQUEST Request,
                                               WDFFILEOBJECT FileObject);
typedef EVT_WDF_DEVICE_FILE_CREATE* PFN_WDF_DEVICE_FILE_CREATE;
/* Runs when the last reference to the file object has gone, after cleanup, so per-file state can
   be released here. */
typedef void(NTAPI EVT_WDF_FILE_CLOSE)(WDFFILEOBJECT FileObject);
typedef EVT_WDF_FILE_CLOSE* PFN_WDF_FILE_CLOSE;
/* Runs when the last handle is closed. Requests on the file may still be outstanding, so this is
   where they get cancelled; the state they use must survive until close. */
typedef void(NTAPI EVT_WDF_FILE_CLEANUP)(WDFFILEOBJECT FileObject);
typedef EVT_WDF_FILE_CLEANUP* PFN_WDF_FILE_CLEANUP;

typedef enum _WDF_FILEOBJECT_CLASS {
    WdfFileObjectInvalid = 0,
    WdfFileObjectNotRequired = 1,
    WdfFileObjectWdfCanUseFsContext = 2,
    WdfFileObjectWdfCanUseFsContext2 = 3,
    WdfFileObjectWdfCannotUseFsContexts = 4,
    /* A flag to OR into one of the classes above, not a class of its own. */
    WdfFileObjectCanBeOptional = 0x80000000,
} WDF_FILEOBJECT_CLASS;

typedef struct _WDF_FILEOBJECT_CONFIG {
    ULONG Size;
    PFN_WDF_DEVICE_FILE_CREATE EvtDeviceFileCreate;
    PFN_WDF_FILE_CLOSE EvtFileClose;
    PFN_WDF_FILE_CLEANUP EvtFileCleanup;
    WDF_TRI_STATE AutoForwardCleanupClose;
    WDF_FILEOBJECT_CLASS FileObjectClass;
} WDF_FILEOBJECT_CONFIG, *PWDF_FILEOBJECT_CONFIG;

/* The three callbacks may be NULL when the driver has no use for them. A different class or
   forwarding choice must be assigned after this call, which sets both. The class chosen here keeps
   the framework out of the FsContext fields of the WDM file object, and the default forwarding
   setting passes create, cleanup and close on for filter drivers but not for others. */
static inline void WDF_FILEOBJECT_CONFIG_INIT(PWDF_FILEOBJECT_CONFIG Config,
                                              PFN_WDF_DEVICE_FILE_CREATE EvtDeviceFileCreate,
                                              PFN_WDF_FILE_CLOSE EvtFileClose,
                                              PFN_WDF_FILE_CLEANUP EvtFileCleanup) {
    memset(Config, 0, sizeof(*Config));
    Config->Size = sizeof(WDF_FILEOBJECT_CONFIG);
    Config->EvtDeviceFileCreate = EvtDeviceFileCreate;
    Config->EvtFileClose = EvtFileClose;
    Config->EvtFileCleanup = EvtFileCleanup;
    Config->FileObjectClass = WdfFileObjectWdfCannotUseFsContexts;
    Config->AutoForwardCleanupClose = WdfUseDefault;
}

/* The text of the opened path after the device or interface name, e.g. "\velm_main_00". */
WDFAPI PUNICODE_STRING NTAPI WdfFileObjectGetFileName(WDFFILEOBJECT FileObject);
WDFAPI WDFDEVICE NTAPI WdfFileObjectGetDevice(WDFFILEOBJECT FileObject);
WDFAPI PFILE_OBJECT NTAPI WdfFileObjectWdmGetFileObject(WDFFILEOBJECT FileObject);

/* ---- device initialisation ---------------------------------------------------------------- */
typedef void(NTAPI EVT_WDF_IO_IN_CALLER_CONTEXT)(WDFDEVICE Device, WDFREQUEST Request);
/* Runs in the thread that sent the request, before it reaches a queue, so the caller's user-mode
   addresses are still meaningful. The callback must then complete the request or pass it to
   WdfDeviceEnqueueRequest. */
typedef EVT_WDF_IO_IN_CALLER_CONTEXT* PFN_WDF_IO_IN_CALLER_CONTEXT;

/* Selects how read and write buffers reach the driver: buffered goes through a system copy, direct
   through locked pages. Device control requests are unaffected, because each control code carries
   its own transfer method. */
typedef enum _WDF_DEVICE_IO_TYPE {
    WdfDeviceIoUndefined = 0,
    WdfDeviceIoNeither,
    WdfDeviceIoBuffered,
    WdfDeviceIoDirect,
} WDF_DEVICE_IO_TYPE;

/* The WdfDeviceInit setters describe a device that does not exist yet, so they must come before
   WdfDeviceCreate, which takes the init structure away on success. */
WDFAPI void NTAPI WdfDeviceInitSetPnpPowerEventCallbacks(
    PWDFDEVICE_INIT DeviceInit, PWDF_PNPPOWER_EVENT_CALLBACKS PnpPowerEventCallbacks);
WDFAPI void NTAPI WdfDeviceInitSetFileObjectConfig(PWDFDEVICE_INIT DeviceInit,
                                                   PWDF_FILEOBJECT_CONFIG FileObjectConfig,
                                                   PWDF_OBJECT_ATTRIBUTES FileObjectAttributes);
WDFAPI void NTAPI WdfDeviceInitSetIoInCallerContextCallback(
    PWDFDEVICE_INIT DeviceInit, PFN_WDF_IO_IN_CALLER_CONTEXT EvtIoInCallerContext);
WDFAPI NTSTATUS NTAPI WdfDeviceInitAssignName(PWDFDEVICE_INIT DeviceInit,
                                              PCUNICODE_STRING DeviceName);
WDFAPI void NTAPI WdfDeviceInitSetIoType(PWDFDEVICE_INIT DeviceInit, WDF_DEVICE_IO_TYPE IoType);
WDFAPI void NTAPI WdfDeviceInitSetExclusive(PWDFDEVICE_INIT DeviceInit, BOOLEAN IsExclusive);
WDFAPI void NTAPI WdfDeviceInitSetDeviceType(PWDFDEVICE_INIT DeviceInit, DEVICE_TYPE DeviceType);
/* OrInValues chooses between adding and replacing: with 0x100 already set, passing 0x1 gives 0x101
   when TRUE and 0x1 when FALSE. */
WDFAPI void NTAPI WdfDeviceInitSetCharacteristics(PWDFDEVICE_INIT DeviceInit,
                                                  ULONG DeviceCharacteristics, BOOLEAN OrInValues);
/* Says whether the power callbacks may touch pageable memory. A device on the paging path must use
   the not-pageable variant, or a page fault during its own power change could not be served. */
WDFAPI void NTAPI WdfDeviceInitSetPowerPageable(PWDFDEVICE_INIT DeviceInit);
WDFAPI void NTAPI WdfDeviceInitSetPowerNotPageable(PWDFDEVICE_INIT DeviceInit);
/* For an init structure the driver allocated itself, as with WdfPdoInitAllocate, when creation
   fails or is given up. After a successful WdfDeviceCreate there is nothing left to free. */
WDFAPI void NTAPI WdfDeviceInitFree(PWDFDEVICE_INIT DeviceInit);

/* Takes ownership of *DeviceInit (set to NULL on success). */
WDFAPI NTSTATUS NTAPI WdfDeviceCreate(PWDFDEVICE_INIT* DeviceInit,
                                      PWDF_OBJECT_ATTRIBUTES DeviceAttributes, WDFDEVICE* Device);

/* ReferenceString tells apart several interfaces of one class on the same device and may be NULL.
   The GUID and string together identify the interface, so the same pair must be given to the two
   functions below. */
WDFAPI NTSTATUS NTAPI WdfDeviceCreateDeviceInterface(WDFDEVICE Device,
                                                     const GUID* InterfaceClassGUID,
                                                     PCUNICODE_STRING ReferenceString);
WDFAPI void NTAPI WdfDeviceSetDeviceInterfaceState(WDFDEVICE Device, const GUID* InterfaceClassGUID,
                                                   PCUNICODE_STRING ReferenceString,
                                                   BOOLEAN IsInterfaceEnabled);
/* String must already exist as a framework string object; the call fills it with the interface's
   symbolic link name. */
WDFAPI NTSTATUS NTAPI WdfDeviceRetrieveDeviceInterfaceString(WDFDEVICE Device,
                                                             const GUID* InterfaceClassGUID,
                                                             PCUNICODE_STRING ReferenceString,
                                                             WDFSTRING String);
WDFAPI NTSTATUS NTAPI WdfDeviceCreateSymbolicLink(WDFDEVICE Device,
                                                  PCUNICODE_STRING SymbolicLinkName);

/* Three-valued fields separate an explicit no from no opinion, where the value reported by the
   lower drivers stands. */
typedef struct _WDF_DEVICE_PNP_CAPABILITIES {
    ULONG Size;
    WDF_TRI_STATE LockSupported;
    WDF_TRI_STATE EjectSupported;
    WDF_TRI_STATE Removable;
    WDF_TRI_STATE DockDevice;
    WDF_TRI_STATE UniqueID;
    WDF_TRI_STATE SilentInstall;
    WDF_TRI_STATE SurpriseRemovalOK;
    WDF_TRI_STATE HardwareDisabled;
    WDF_TRI_STATE NoDisplayInUI;
    ULONG Address;
    ULONG UINumber;
} WDF_DEVICE_PNP_CAPABILITIES, *PWDF_DEVICE_PNP_CAPABILITIES;

/* Zeroing is not enough, because zero means WdfFalse in the framework. The explicit defaults keep
   untouched capabilities from being reported as denied. */
static inline void WDF_DEVICE_PNP_CAPABILITIES_INIT(PWDF_DEVICE_PNP_CAPABILITIES Caps) {
    memset(Caps, 0, sizeof(*Caps));
    Caps->Size = sizeof(WDF_DEVICE_PNP_CAPABILITIES);
    Caps->LockSupported = WdfUseDefault;
    Caps->EjectSupported = WdfUseDefault;
    Caps->Removable = WdfUseDefault;
    Caps->DockDevice = WdfUseDefault;
    Caps->UniqueID = WdfUseDefault;
    Caps->SilentInstall = WdfUseDefault;
    Caps->SurpriseRemovalOK = WdfUseDefault;
    Caps->HardwareDisabled = WdfUseDefault;
    Caps->NoDisplayInUI = WdfUseDefault;
    /* All bits set stands for not specified, since 0 is a usable address and UI number. */
    Caps->Address = (ULONG)-1;
    Caps->UINumber = (ULONG)-1;
}
WDFAPI void NTAPI WdfDeviceSetPnpCapabilities(WDFDEVICE Device,
                                              PWDF_DEVICE_PNP_CAPABILITIES PnpCapabilities);

typedef struct _WDF_DEVICE_POWER_CAPABILITIES {
    ULONG Size;
    WDF_TRI_STATE DeviceD1;
    WDF_TRI_STATE DeviceD2;
    WDF_TRI_STATE WakeFromD0;
    WDF_TRI_STATE WakeFromD1;
    WDF_TRI_STATE WakeFromD2;
    WDF_TRI_STATE WakeFromD3;
    /* Indexed by system power state, giving the highest-powered device state to allow in that
       system state. */
    DEVICE_POWER_STATE DeviceState[PowerSystemMaximum];
    DEVICE_POWER_STATE DeviceWake;
    SYSTEM_POWER_STATE SystemWake;
    ULONG D1Latency;
    ULONG D2Latency;
    ULONG D3Latency;
    DEVICE_POWER_STATE IdealDxStateForSx;
} WDF_DEVICE_POWER_CAPABILITIES, *PWDF_DEVICE_POWER_CAPABILITIES;

/* Fills in values meaning unspecified, so the driver need assign just the capabilities it wants to
   change, after this call. */
static inline void WDF_DEVICE_POWER_CAPABILITIES_INIT(PWDF_DEVICE_POWER_CAPABILITIES Caps) {
    memset(Caps, 0, sizeof(*Caps));
    Caps->Size = sizeof(WDF_DEVICE_POWER_CAPABILITIES);
    Caps->DeviceD1 = WdfUseDefault;
    Caps->DeviceD2 = WdfUseDefault;
    Caps->WakeFromD0 = WdfUseDefault;
    Caps->WakeFromD1 = WdfUseDefault;
    Caps->WakeFromD2 = WdfUseDefault;
    Caps->WakeFromD3 = WdfUseDefault;
    /* PowerDeviceMaximum lies past the real device states and so marks an entry as not set. Left
       at zero, an entry would read as PowerDeviceUnspecified instead. */
    for (int i = 0; i < PowerSystemMaximum; i++)
        Caps->DeviceState[i] = PowerDeviceMaximum;
    Caps->DeviceWake = PowerDeviceMaximum;
    Caps->SystemWake = PowerSystemMaximum;
    /* As with Address, an all-ones value marks the latency as not given, because 0 could be meant
       literally. */
    Caps->D1Latency = (ULONG)-1;
    Caps->D2Latency = (ULONG)-1;
    Caps->D3Latency = (ULONG)-1;
    Caps->IdealDxStateForSx = PowerDeviceMaximum;
}
WDFAPI void NTAPI WdfDeviceSetPowerCapabilities(WDFDEVICE Device,
                                                PWDF_DEVICE_POWER_CAPABILITIES PowerCapabilities);

/* The choice depends on the hardware: a device that can wake from S0 must be able to signal an
   event while in low power; one that cannot returns to D0 when software needs it. */
typedef enum _WDF_POWER_POLICY_S0_IDLE_CAPABILITIES {
    IdleCapsInvalid = 0,
    IdleCannotWakeFromS0,
    IdleCanWakeFromS0,
    IdleUsbSelectiveSuspend,
} WDF_POWER_POLICY_S0_IDLE_CAPABILITIES;
typedef enum _WDF_POWER_POLICY_S0_IDLE_USER_CONTROL {
    IdleUserControlInvalid = 0,
    IdleDoNotAllowUserControl,
    IdleAllowUserControl,
} WDF_POWER_POLICY_S0_IDLE_USER_CONTROL;
/* Zero requests the framework's default delay, not an immediate power-down. */
#define IdleTimeoutDefaultValue ((ULONG)0)

typedef struct _WDF_DEVICE_POWER_POLICY_IDLE_SETTINGS {
    ULONG Size;
    WDF_POWER_POLICY_S0_IDLE_CAPABILITIES IdleCaps;
    DEVICE_POWER_STATE DxState;
    ULONG IdleTimeout;
    WDF_POWER_POLICY_S0_IDLE_USER_CONTROL UserControlOfIdleSettings;
    WDF_TRI_STATE Enabled;
} WDF_DEVICE_POWER_POLICY_IDLE_SETTINGS, *PWDF_DEVICE_POWER_POLICY_IDLE_SETTINGS;

/* Starts from D3, the default delay and user control allowed. Changes must follow this call, for
   example a non-zero IdleTimeout in milliseconds. */
static inline void
WDF_DEVICE_POWER_POLICY_IDLE_SETTINGS_INIT(PWDF_DEVICE_POWER_POLICY_IDLE_SETTINGS Settings,
                                           WDF_POWER_POLICY_S0_IDLE_CAPABILITIES Caps) {
    memset(Settings, 0, sizeof(*Settings));
    Settings->Size = sizeof(WDF_DEVICE_POWER_POLICY_IDLE_SETTINGS);
    Settings->IdleCaps = Caps;
    Settings->DxState = PowerDeviceD3;
    Settings->IdleTimeout = IdleTimeoutDefaultValue;
    Settings->UserControlOfIdleSettings = IdleAllowUserControl;
    Settings->Enabled = WdfUseDefault;
}
/* Works on a created device, unlike the init setters, and can fail, so the status needs checking. */
WDFAPI NTSTATUS NTAPI
WdfDeviceAssignS0IdleSettings(WDFDEVICE Device, PWDF_DEVICE_POWER_POLICY_IDLE_SETTINGS Settings);

/* These three return different levels of one device stack: the driver's own object, the physical
   device at the bottom, and the next object down that requests are forwarded to. */
WDFAPI PDEVICE_OBJECT NTAPI WdfDeviceWdmGetDeviceObject(WDFDEVICE Device);
WDFAPI PDEVICE_OBJECT NTAPI WdfDeviceWdmGetPhysicalDevice(WDFDEVICE Device);
WDFAPI PDEVICE_OBJECT NTAPI WdfDeviceWdmGetAttachedDevice(WDFDEVICE Device);
WDFAPI WDFDRIVER NTAPI WdfDeviceGetDriver(WDFDEVICE Device);
/* Gives NULL when the driver has created no default queue. */
WDFAPI WDFQUEUE NTAPI WdfDeviceGetDefaultQueue(WDFDEVICE Device);
/* Hands a request from the caller-context callback to the queues. If this fails the driver still
   owns the request and must complete it. */
WDFAPI NTSTATUS NTAPI WdfDeviceEnqueueRequest(WDFDEVICE Device, WDFREQUEST Request);
/* The requirement is a mask, one less than the alignment: 16-byte alignment is passed as 15. */
WDFAPI void NTAPI WdfDeviceSetAlignmentRequirement(WDFDEVICE Device, ULONG AlignmentRequirement);
WDFAPI ULONG NTAPI WdfDeviceGetAlignmentRequirement(WDFDEVICE Device);
/* The required size is returned in ResultLength, so a caller can ask first with a zero length,
   allocate, and ask again. */
WDFAPI NTSTATUS NTAPI WdfDeviceQueryProperty(WDFDEVICE Device,
                                             DEVICE_REGISTRY_PROPERTY DeviceProperty,
                                             ULONG BufferLength, PVOID PropertyBuffer,
                                             PULONG ResultLength);
/* Does the sizing and allocation in one step. The result is a memory object, released when it or
   its parent is deleted, so the attributes should name a parent that lives long enough. */
WDFAPI NTSTATUS NTAPI WdfDeviceAllocAndQueryProperty(
    WDFDEVICE Device, DEVICE_REGISTRY_PROPERTY DeviceProperty, POOL_TYPE PoolType,
    PWDF_OBJECT_ATTRIBUTES PropertyMemoryAttributes, WDFMEMORY* PropertyMemory);
/* Size and Version describe the structure the caller supplies, so both must match the interface
   being requested. An interface obtained here is referenced and has to be dereferenced through its
   own InterfaceDereference when done. */
WDFAPI NTSTATUS NTAPI WdfFdoQueryForInterface(WDFDEVICE Fdo, const GUID* InterfaceType,
                                              PINTERFACE Interface, USHORT Size, USHORT Version,
                                              PVOID InterfaceSpecificData);

/* ---- resource lists ----------------------------------------------------------------------- */
WDFAPI ULONG NTAPI WdfCmResourceListGetCount(WDFCMRESLIST List);
/* Valid indices run from 0 to the count minus 1; an index outside that gives NULL. The descriptor
   belongs to the list and must not be freed. */
WDFAPI PCM_PARTIAL_RESOURCE_DESCRIPTOR NTAPI WdfCmResourceListGetDescriptor(WDFCMRESLIST List,
                                                                            ULONG Index);

/* ---- static child devices ----------------------------------------------------------------- */
typedef enum _WDF_RETRIEVE_CHILD_FLAGS {
    WdfRetrieveUnspecified = 0x0000,
    WdfRetrievePresentChildren = 0x0001,
    WdfRetrieveMissingChildren = 0x0002,
    WdfRetrievePendingChildren = 0x0004,
    /* Combines the bits of present and pending children: 1 | 4 is 5. Adding missing children, 2,
       makes the full mask 7. */
    WdfRetrieveAddedChildren = (WdfRetrievePresentChildren | WdfRetrievePendingChildren),
    WdfRetrieveAllChildren =
        (WdfRetrievePresentChildren | WdfRetrievePendingChildren | WdfRetrieveMissingChildren),
} WDF_RETRIEVE_CHILD_FLAGS;

/* Begins the making of a child: allocate, assign the IDs, create it with WdfDeviceCreate, then
   attach it with WdfFdoAddStaticChild. If a step before creation fails, release the structure with
   WdfDeviceInitFree. */
WDFAPI PWDFDEVICE_INIT NTAPI WdfPdoInitAllocate(WDFDEVICE ParentDevice);
WDFAPI NTSTATUS NTAPI WdfPdoInitAssignDeviceID(PWDFDEVICE_INIT DeviceInit,
                                               PCUNICODE_STRING DeviceID);
/* Must differ between children that share a device ID under one parent, or PnP cannot tell them
   apart. */
WDFAPI NTSTATUS NTAPI WdfPdoInitAssignInstanceID(PWDFDEVICE_INIT DeviceInit,
                                                 PCUNICODE_STRING InstanceID);
/* Each call appends one ID to the list, so add the most specific first, because driver matching
   prefers earlier entries. */
WDFAPI NTSTATUS NTAPI WdfPdoInitAddHardwareID(PWDFDEVICE_INIT DeviceInit,
                                              PCUNICODE_STRING HardwareID);
WDFAPI NTSTATUS NTAPI WdfPdoInitAddCompatibleID(PWDFDEVICE_INIT DeviceInit,
                                                PCUNICODE_STRING CompatibleID);
/* Can be called once per language; the default locale set below selects the text used when the
   requested language has none. */
WDFAPI NTSTATUS NTAPI WdfPdoInitAddDeviceText(PWDFDEVICE_INIT DeviceInit,
                                              PCUNICODE_STRING DeviceDescription,
                                              PCUNICODE_STRING DeviceLocation, LCID LocaleId);
WDFAPI void NTAPI WdfPdoInitSetDefaultLocale(PWDFDEVICE_INIT DeviceInit, LCID LocaleId);
/* Reports the child as gone. The framework deletes the device object later, once PnP has finished
   its removal, so the driver should not delete it itself. */
WDFAPI NTSTATUS NTAPI WdfPdoMarkMissing(WDFDEVICE Device);
WDFAPI NTSTATUS NTAPI WdfFdoAddStaticChild(WDFDEVICE Fdo, WDFDEVICE Child);
/* Brackets a walk over the children, and changes to the list take effect after the unlock. Each
   lock needs its matching unlock, on early exits too. */
WDFAPI void NTAPI WdfFdoLockStaticChildListForIteration(WDFDEVICE Fdo);
/* Pass NULL to get the first child, then the previous result to get the next; NULL marks the end.
   Flags selects which children are returned. */
WDFAPI WDFDEVICE NTAPI WdfFdoRetrieveNextStaticChild(WDFDEVICE Fdo, WDFDEVICE PreviousChild,
                                                     ULONG Flags);
WDFAPI void NTAPI WdfFdoUnlockStaticChildListFromIteration(WDFDEVICE Fdo);

VELM_EXTERN_C_END
