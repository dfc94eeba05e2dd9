/* Framework memory and string objects. */
#pragma once

#include "wdftypes.h"

/* Wraps buffers and Unicode strings in framework objects, so that their lifetime follows the
   object or its parent instead of explicit frees. */
VELM_EXTERN_C_BEGIN

WDFAPI NTSTATUS NTAPI WdfMemoryCreate(PWDF_OBJECT_ATTRIBUTES Attributes, POOL_TYPE PoolType,
                                      ULONG PoolTag, size_t BufferSize, WDFMEMORY* Memory,
                                      PVOID* Buffer);
/* The buffer stays the caller's: it must outlive the object, and deleting the object does not free
   it. */
WDFAPI NTSTATUS NTAPI WdfMemoryCreatePreallocated(PWDF_OBJECT_ATTRIBUTES Attributes, PVOID Buffer,
                                                  size_t BufferSize, WDFMEMORY* Memory);
WDFAPI PVOID NTAPI WdfMemoryGetBuffer(WDFMEMORY Memory, size_t* BufferSize);
/* The offset and count together must stay inside the memory object: from offset 12 of a 16-byte
   object, at most 4 bytes can be copied. */
WDFAPI NTSTATUS NTAPI WdfMemoryCopyToBuffer(WDFMEMORY SourceMemory, size_t SourceOffset,
                                            PVOID Buffer, size_t NumBytesToCopyTo);
WDFAPI NTSTATUS NTAPI WdfMemoryCopyFromBuffer(WDFMEMORY DestinationMemory, size_t DestinationOffset,
                                              PVOID Buffer, size_t NumBytesToCopyFrom);

WDFAPI NTSTATUS NTAPI WdfStringCreate(PCUNICODE_STRING UnicodeString,
                                      PWDF_OBJECT_ATTRIBUTES StringAttributes, WDFSTRING* String);
/* The result points at the string object's own storage, so it must not be freed or used after the
   object is deleted. */
WDFAPI void NTAPI WdfStringGetUnicodeString(WDFSTRING String, PUNICODE_STRING UnicodeString);

VELM_EXTERN_C_END
