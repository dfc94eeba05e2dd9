/*
 * Hands out instance keys from one driver-wide counter and records in each handle's context which
 * keys it obtained. A new key counts for a handle only after Velm_BindKey; the ownership checks
 * then search that table. Nothing here removes a key, so a table only fills up.
 */
#include "requests.h"

namespace {

volatile LONG g_KeyCounter;

PVELM_HANDLE_KEYS keys_of(WDFREQUEST request) {
    WDFFILEOBJECT file = WdfRequestGetFileObject(request);
    return file ? VelmGetHandleKeys((WDFOBJECT)file) : NULL;
}

} // namespace

void Velm_StartKeyCounter(ULONG start) {
    InterlockedExchange(&g_KeyCounter, (LONG)start);
}

ULONG Velm_NewInstanceKey(void) {
    // Skips the reserved values when the counter wraps: after 0xFFFFFFFE the next key is 1.
    for (;;) {
        ULONG key = (ULONG)InterlockedIncrement(&g_KeyCounter);
        if (key != 0 && key != VELM_KEY_NONE)
            return key;
    }
}

NTSTATUS Velm_InitHandleKeys(WDFFILEOBJECT file) {
    WDF_OBJECT_ATTRIBUTES attributes;
    WDF_OBJECT_ATTRIBUTES_INIT_CONTEXT_TYPE(&attributes, VELM_HANDLE_KEYS);
    PVOID keys;
    return WdfObjectAllocateContext((WDFOBJECT)file, &attributes, &keys);
}

BOOLEAN Velm_HandleHasRoom(WDFREQUEST request) {
    PVELM_HANDLE_KEYS keys = keys_of(request);
    return keys && keys->Count < VELM_KEYS_PER_HANDLE;
}

void Velm_BindKey(WDFREQUEST request, ULONG key) {
    PVELM_HANDLE_KEYS keys = keys_of(request);
    // A full table drops the key silently, so callers ask Velm_HandleHasRoom first.
    if (keys && keys->Count < VELM_KEYS_PER_HANDLE)
        keys->Keys[keys->Count++] = key;
}

BOOLEAN Velm_KeyBound(WDFREQUEST request, ULONG key) {
    PVELM_HANDLE_KEYS keys = keys_of(request);
    if (!keys || key == 0)
        return FALSE;
    for (ULONG i = 0; i < keys->Count; ++i)
        if (keys->Keys[i] == key)
            return TRUE;
    return FALSE;
}

BOOLEAN Velm_HandleOwns(WDFREQUEST request, ULONG owner) {
    return owner != 0 && Velm_KeyBound(request, owner);
}
