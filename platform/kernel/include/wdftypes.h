/* Framework object handles, object attributes, context types and the object functions. */
#pragma once

#include "wdm.h"

/* Gives framework objects their handles, creation attributes and typed contexts. A caller
   initialises a WDF_OBJECT_ATTRIBUTES, names a context type in it and hands it to a create
   routine; an accessor later turns the object's handle back into a pointer to that context. Both
   ends refer to the same kind of record, WDF_OBJECT_CONTEXT_TYPE_INFO, which carries the type's
   name and size. Initialisation has to come first, because it clears the whole attribute block. */
VELM_EXTERN_C_BEGIN

#define WDF_DECLARE_HANDLE(name)                                                                   \
    struct name##__;                                                                               \
    typedef struct name##__* name
WDF_DECLARE_HANDLE(WDFOBJECT);
/* Each use makes its own incomplete struct, so mixing up two handle types draws a compiler
   diagnostic, and passing one as a WDFOBJECT takes a cast. */
WDF_DECLARE_HANDLE(WDFDRIVER);
WDF_DECLARE_HANDLE(WDFDEVICE);
WDF_DECLARE_HANDLE(WDFQUEUE);
WDF_DECLARE_HANDLE(WDFREQUEST);
WDF_DECLARE_HANDLE(WDFFILEOBJECT);
WDF_DECLARE_HANDLE(WDFINTERRUPT);
WDF_DECLARE_HANDLE(WDFDMAENABLER);
WDF_DECLARE_HANDLE(WDFDMATRANSACTION);
WDF_DECLARE_HANDLE(WDFCOMMONBUFFER);
WDF_DECLARE_HANDLE(WDFTIMER);
WDF_DECLARE_HANDLE(WDFWORKITEM);
WDF_DECLARE_HANDLE(WDFSPINLOCK);
WDF_DECLARE_HANDLE(WDFWAITLOCK);
WDF_DECLARE_HANDLE(WDFMEMORY);
WDF_DECLARE_HANDLE(WDFSTRING);
WDF_DECLARE_HANDLE(WDFCMRESLIST);
WDF_DECLARE_HANDLE(WDFKEY);
typedef struct WDFDEVICE_INIT WDFDEVICE_INIT, *PWDFDEVICE_INIT;
typedef PVOID WDFCONTEXT;

#define WDF_NO_OBJECT_ATTRIBUTES NULL
#define WDF_NO_HANDLE NULL
#define WDF_NO_EVENT_CALLBACK NULL
#define WDF_NO_CONTEXT NULL
#define WDF_NO_SEND_OPTIONS NULL
#define WDFAPI VELM_API

/* WdfUseDefault is 2 and so counts as true in a plain condition; compare with WdfTrue instead. */
typedef enum _WDF_TRI_STATE { WdfFalse = FALSE, WdfTrue = TRUE, WdfUseDefault = 2 } WDF_TRI_STATE;

/* Zero is the invalid value, so a block that was merely cleared can be told from one that asks for
   inheritance. */
typedef enum _WDF_SYNCHRONIZATION_SCOPE {
    WdfSynchronizationScopeInvalid = 0,
    WdfSynchronizationScopeInheritFromParent,
    WdfSynchronizationScopeDevice,
    WdfSynchronizationScopeQueue,
    WdfSynchronizationScopeNone,
} WDF_SYNCHRONIZATION_SCOPE;

typedef enum _WDF_EXECUTION_LEVEL {
    WdfExecutionLevelInvalid = 0,
    WdfExecutionLevelInheritFromParent,
    WdfExecutionLevelPassive,
    WdfExecutionLevelDispatch,
} WDF_EXECUTION_LEVEL;

/* The EVT_ name is a function type, usable to declare a callback; the PFN_ name is the pointer
   stored in the attributes. */
typedef void(NTAPI EVT_WDF_OBJECT_CONTEXT_CLEANUP)(WDFOBJECT Object);
typedef EVT_WDF_OBJECT_CONTEXT_CLEANUP* PFN_WDF_OBJECT_CONTEXT_CLEANUP;
typedef void(NTAPI EVT_WDF_OBJECT_CONTEXT_DESTROY)(WDFOBJECT Object);
typedef EVT_WDF_OBJECT_CONTEXT_DESTROY* PFN_WDF_OBJECT_CONTEXT_DESTROY;

typedef struct _WDF_OBJECT_CONTEXT_TYPE_INFO {
    ULONG Size;
    PCHAR ContextName;
    size_t ContextSize;
    /* NULL in the records made by the declaring macro, since identity rests on ContextName and not
       on an address. */
    const struct _WDF_OBJECT_CONTEXT_TYPE_INFO* UniqueType;
    PVOID EvtDriverGetUniqueContextType;
} WDF_OBJECT_CONTEXT_TYPE_INFO, *PWDF_OBJECT_CONTEXT_TYPE_INFO;
typedef const WDF_OBJECT_CONTEXT_TYPE_INFO* PCWDF_OBJECT_CONTEXT_TYPE_INFO;

typedef struct _WDF_OBJECT_ATTRIBUTES {
    ULONG Size;
    PFN_WDF_OBJECT_CONTEXT_CLEANUP EvtCleanupCallback;
    PFN_WDF_OBJECT_CONTEXT_DESTROY EvtDestroyCallback;
    WDF_EXECUTION_LEVEL ExecutionLevel;
    WDF_SYNCHRONIZATION_SCOPE SynchronizationScope;
    WDFOBJECT ParentObject;
    size_t ContextSizeOverride;
    PCWDF_OBJECT_CONTEXT_TYPE_INFO ContextTypeInfo;
} WDF_OBJECT_ATTRIBUTES, *PWDF_OBJECT_ATTRIBUTES;

/* Clearing first leaves the callbacks, parent, size override and context type empty. Level and
   scope must then be set explicitly, as zero would mean invalid for both. */
static inline void WDF_OBJECT_ATTRIBUTES_INIT(PWDF_OBJECT_ATTRIBUTES Attributes) {
    memset(Attributes, 0, sizeof(*Attributes));
    Attributes->Size = sizeof(WDF_OBJECT_ATTRIBUTES);
    Attributes->ExecutionLevel = WdfExecutionLevelInheritFromParent;
    Attributes->SynchronizationScope = WdfSynchronizationScopeInheritFromParent;
}

/* Context types are told apart by name, so each translation unit may keep its own copy of the
 * type information. */
#define WDF_TYPE_NAME_TO_TYPE_INFO(_contexttype) _WDF_##_contexttype##_TYPE_INFO
#define WDF_GET_CONTEXT_TYPE_INFO(_contexttype) (&WDF_TYPE_NAME_TO_TYPE_INFO(_contexttype))
/* Use at file scope once the type is complete, because sizeof is taken here. The accessor accepts
   const void*, so any handle passes without a cast and the compiler cannot catch a handle of the
   wrong kind. */
#define WDF_DECLARE_CONTEXT_TYPE_WITH_NAME(_contexttype, _castingfunction)                         \
    static const WDF_OBJECT_CONTEXT_TYPE_INFO WDF_TYPE_NAME_TO_TYPE_INFO(_contexttype)             \
        __attribute__((unused)) = {sizeof(WDF_OBJECT_CONTEXT_TYPE_INFO), (PCHAR) #_contexttype,    \
                                   sizeof(_contexttype), NULL, NULL};                              \
    static inline __attribute__((unused)) _contexttype* _castingfunction(const void* Handle) {     \
        return (_contexttype*)WdfObjectGetTypedContextWorker(                                      \
            (WDFOBJECT)Handle, WDF_GET_CONTEXT_TYPE_INFO(_contexttype));                           \
    }
/* For a type FOO the accessor is named WdfObjectGet_FOO. */
#define WDF_DECLARE_CONTEXT_TYPE(_contexttype)                                                     \
    WDF_DECLARE_CONTEXT_TYPE_WITH_NAME(_contexttype, WdfObjectGet_##_contexttype)

#define WDF_OBJECT_ATTRIBUTES_SET_CONTEXT_TYPE(_attributes, _contexttype)                          \
    (_attributes)->ContextTypeInfo = WDF_GET_CONTEXT_TYPE_INFO(_contexttype)
/* The order matters: initialising after the type is set would wipe it. The argument is expanded
   twice, so it must have no side effects. */
#define WDF_OBJECT_ATTRIBUTES_INIT_CONTEXT_TYPE(_attributes, _contexttype)                         \
    do {                                                                                           \
        WDF_OBJECT_ATTRIBUTES_INIT(_attributes);                                                   \
        WDF_OBJECT_ATTRIBUTES_SET_CONTEXT_TYPE(_attributes, _contexttype);                         \
    } while (0)
/* Looks up a context without the named accessor, but still needs the type declared in the same
   translation unit, whose static record it refers to. */
#define WdfObjectGetTypedContext(handle, type)                                                     \
    ((type*)WdfObjectGetTypedContextWorker((WDFOBJECT)(handle), WDF_GET_CONTEXT_TYPE_INFO(type)))

WDFAPI PVOID NTAPI WdfObjectGetTypedContextWorker(WDFOBJECT Handle,
                                                  PCWDF_OBJECT_CONTEXT_TYPE_INFO TypeInfo);
/* Adds a context to an object that already exists, taking the type from ContextAttributes. */
WDFAPI NTSTATUS NTAPI WdfObjectAllocateContext(WDFOBJECT Handle,
                                               PWDF_OBJECT_ATTRIBUTES ContextAttributes,
                                               PVOID* Context);
WDFAPI WDFOBJECT NTAPI WdfObjectContextGetObject(PVOID ContextPointer);
WDFAPI void NTAPI WdfObjectDelete(WDFOBJECT Object);
/* The macros below fill in the caller's line and file; a reference taken with a tag should be
   dropped with the same tag. */
WDFAPI void NTAPI WdfObjectReferenceActual(WDFOBJECT Handle, PVOID Tag, LONG Line, PCHAR File);
WDFAPI void NTAPI WdfObjectDereferenceActual(WDFOBJECT Handle, PVOID Tag, LONG Line, PCHAR File);
#define WdfObjectReference(h)                                                                      \
    WdfObjectReferenceActual((WDFOBJECT)(h), NULL, __LINE__, (PCHAR)__FILE__)
#define WdfObjectReferenceWithTag(h, t)                                                            \
    WdfObjectReferenceActual((WDFOBJECT)(h), (t), __LINE__, (PCHAR)__FILE__)
#define WdfObjectDereference(h)                                                                    \
    WdfObjectDereferenceActual((WDFOBJECT)(h), NULL, __LINE__, (PCHAR)__FILE__)
#define WdfObjectDereferenceWithTag(h, t)                                                          \
    WdfObjectDereferenceActual((WDFOBJECT)(h), (t), __LINE__, (PCHAR)__FILE__)
WDFAPI void NTAPI WdfObjectAcquireLock(WDFOBJECT Object);
WDFAPI void NTAPI WdfObjectReleaseLock(WDFOBJECT Object);

/* Time-outs in 100 ns units: negative values are relative. */
#define WDF_REL_TIMEOUT_IN_SEC(s) ((LONGLONG)(s) * -10000000LL)
/* 5 ms gives 5 * -10000 = -50000 units. The cast keeps an unsigned 64-bit argument from making the
   product unsigned and losing its sign. */
#define WDF_REL_TIMEOUT_IN_MS(ms) ((LONGLONG)(ms) * -10000LL)
#define WDF_REL_TIMEOUT_IN_US(us) ((LONGLONG)(us) * -10LL)
/* The positive result marks a point on the system time scale, not a delay from now. */
#define WDF_ABS_TIMEOUT_IN_MS(ms) ((LONGLONG)(ms)*10000LL)

VELM_EXTERN_C_END
