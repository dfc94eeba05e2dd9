/* Basic kernel-mode types: strings, object attributes, IRQL, processor modes, I/O status. */
#pragma once

#include "velm_basetypes.h"
#include "velm_basedefs.h"
#include "ntstatus.h"
#include "synchapi.h" /* Interlocked functions and access rights shared with user mode */

typedef SHORT CSHORT;
typedef LARGE_INTEGER PHYSICAL_ADDRESS, *PPHYSICAL_ADDRESS;
typedef WCHAR* PWCH;
typedef const CHAR* PCCH;
typedef UCHAR KIRQL, *PKIRQL;
typedef CCHAR KPROCESSOR_MODE;
typedef LONG KPRIORITY;
typedef ULONG ACCESS_MASK, *PACCESS_MASK;
typedef ULONG_PTR PFN_NUMBER, *PPFN_NUMBER;
typedef ULONG LOGICAL;
typedef ULONG LCID;
typedef void* PSECURITY_DESCRIPTOR;
typedef LONGLONG* PLONG64;

typedef enum _MODE { KernelMode, UserMode, MaximumMode } MODE;

/* IRQLs are ordered numbers, and code compares them: a higher level holds off work that runs at a
   lower one on the same processor. */
#define PASSIVE_LEVEL 0
#define LOW_LEVEL 0
#define APC_LEVEL 1
#define DISPATCH_LEVEL 2
#define PROFILE_LEVEL 27
#define HIGH_LEVEL 31

/* The top two bits of a status hold its severity. The cast to ULONG is needed because NTSTATUS is
   signed, and a signed shift would drag the sign bit along. For example, 0xC0000001 >> 30 is 3, an
   error, and 0x80000005 >> 30 is 2, a warning. */
#define NT_INFORMATION(s) ((ULONG)(s) >> 30 == 1)
#define NT_WARNING(s) ((ULONG)(s) >> 30 == 2)
#define NT_ERROR(s) ((ULONG)(s) >> 30 == 3)

/* A view that does not own its Buffer. The text need not be terminated, so readers must stop at
   Length: four characters give a Length of 8. */
typedef struct _UNICODE_STRING {
    USHORT Length;        /* bytes, without a terminator */
    USHORT MaximumLength; /* bytes */
    PWCH Buffer;
} UNICODE_STRING, *PUNICODE_STRING;
typedef const UNICODE_STRING* PCUNICODE_STRING;

typedef struct _STRING {
    USHORT Length;
    USHORT MaximumLength;
    PCHAR Buffer;
} STRING, ANSI_STRING, OEM_STRING, *PSTRING, *PANSI_STRING, *POEM_STRING;
typedef const STRING* PCANSI_STRING;

#define UNICODE_NULL ((WCHAR)0)
#define ANSI_NULL ((CHAR)0)
/* The largest even byte count that fits in a USHORT, which is 32767 characters of two bytes. */
#define UNICODE_STRING_MAX_BYTES ((USHORT)65534)
#define UNICODE_STRING_MAX_CHARS (32767)

/* u"..." literals only: WCHAR is UTF-16. */
#define RTL_CONSTANT_STRING(s)                                                                     \
    { (USHORT)(sizeof(s) - sizeof((s)[0])), (USHORT)sizeof(s), (PWCH)(s) }
/* Needs a literal or an array, since sizeof a pointer would give the wrong lengths; u"ab" yields a
   Length of 4 and a MaximumLength of 6. It expands to two declarations, so it cannot be the
   unbraced body of an if. */
#define DECLARE_CONST_UNICODE_STRING(_var, _string)                                                \
    const WCHAR _var##_buffer[] = _string;                                                         \
    const UNICODE_STRING _var = {sizeof(_string) - sizeof(WCHAR), sizeof(_string),                 \
                                 (PWCH)_var##_buffer}
/* Starts as an empty string over an uninitialised buffer. _size counts characters and must not
   exceed 32767: 32768 would make 65536 bytes, which the USHORT cast turns into 0. */
#define DECLARE_UNICODE_STRING_SIZE(_var, _size)                                                   \
    WCHAR _var##_buffer[_size];                                                                    \
    UNICODE_STRING _var = {0, (USHORT)((_size) * sizeof(WCHAR)), _var##_buffer}

typedef struct _OBJECT_ATTRIBUTES {
    ULONG Length;
    HANDLE RootDirectory;
    PUNICODE_STRING ObjectName;
    ULONG Attributes;
    PVOID SecurityDescriptor;
    PVOID SecurityQualityOfService;
} OBJECT_ATTRIBUTES, *POBJECT_ATTRIBUTES;

#define OBJ_INHERIT 0x00000002L
#define OBJ_PERMANENT 0x00000010L
#define OBJ_EXCLUSIVE 0x00000020L
#define OBJ_CASE_INSENSITIVE 0x00000040L
#define OBJ_OPENIF 0x00000080L
#define OBJ_OPENLINK 0x00000100L
#define OBJ_KERNEL_HANDLE 0x00000200L

/* p is evaluated once per assignment, so it must have no side effects. The name pointer is stored,
   not copied, so the UNICODE_STRING must stay valid while the attributes are in use. */
#define InitializeObjectAttributes(p, n, a, r, s)                                                  \
    do {                                                                                           \
        (p)->Length = sizeof(OBJECT_ATTRIBUTES);                                                   \
        (p)->RootDirectory = (r);                                                                  \
        (p)->Attributes = (a);                                                                     \
        (p)->ObjectName = (n);                                                                     \
        (p)->SecurityDescriptor = (s);                                                             \
        (p)->SecurityQualityOfService = NULL;                                                      \
    } while (0)

/* Status and Pointer share storage, so writing one destroys the other. */
typedef struct _IO_STATUS_BLOCK {
    union {
        NTSTATUS Status;
        PVOID Pointer;
    };
    ULONG_PTR Information;
} IO_STATUS_BLOCK, *PIO_STATUS_BLOCK;

typedef struct _TIME_FIELDS {
    CSHORT Year;
    CSHORT Month;
    CSHORT Day;
    CSHORT Hour;
    CSHORT Minute;
    CSHORT Second;
    CSHORT Milliseconds;
    CSHORT Weekday;
} TIME_FIELDS, *PTIME_FIELDS;

/* The link is embedded in the caller's own record, and a NULL Next ends the list. */
typedef struct _SINGLE_LIST_ENTRY {
    struct _SINGLE_LIST_ENTRY* Next;
} SINGLE_LIST_ENTRY, *PSINGLE_LIST_ENTRY;

/* Standard rights beyond the shared ones (velm_basedefs.h). */
#define STANDARD_RIGHTS_REQUIRED 0x000F0000u
#define STANDARD_RIGHTS_READ READ_CONTROL
#define STANDARD_RIGHTS_WRITE READ_CONTROL
#define STANDARD_RIGHTS_ALL 0x001F0000u
/* The standard bits 0x001F0000 together with all sixteen object-specific bits, 0xFFFF. */
#define THREAD_ALL_ACCESS 0x001FFFFFu
