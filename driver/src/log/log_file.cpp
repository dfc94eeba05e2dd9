// The log file: opened by name with a kernel handle for synchronous I/O, written at its end.
#include "log.h"
#include "zw_handle.h"

namespace {

struct OpenMode {
    ACCESS_MASK access;
    ULONG share;
    ULONG disposition;
    ULONG attributes;
};

// Returns false for an unknown mode and leaves *out unset. Each access mask includes SYNCHRONIZE,
// which the synchronous open in TalKM_OpenFile requires.
bool mode_of(ULONG mode, OpenMode* out) {
    switch (mode) {
    case TALKM_FILE_OVERWRITE:
        *out = {GENERIC_WRITE | SYNCHRONIZE, FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                FILE_OVERWRITE_IF, FILE_ATTRIBUTE_NORMAL};
        return true;
    case TALKM_FILE_READ:
        *out = {GENERIC_READ | SYNCHRONIZE, FILE_SHARE_READ, FILE_OPEN, 0};
        return true;
    case TALKM_FILE_APPEND:
        *out = {FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_WRITE, FILE_OPEN_IF,
                FILE_ATTRIBUTE_NORMAL};
        return true;
    default:
        return false;
    }
}

} // namespace

// Must run at PASSIVE_LEVEL, as ZwCreateFile demands. On success the caller owns the handle and
// closes it with ZwClose.
NTSTATUS TalKM_OpenFile(PCWSTR name, ULONG mode, PHANDLE handle) {
    OpenMode m;
    if (!mode_of(mode, &m))
        return STATUS_INVALID_PARAMETER;
    KernelObjectName path(name);
    IO_STATUS_BLOCK io;
    return ZwCreateFile(handle, m.access, &path.attributes, &io, NULL, m.attributes, m.share,
                        m.disposition, FILE_SYNCHRONOUS_IO_NONALERT, NULL, 0);
}

NTSTATUS TalKM_WriteFile(HANDLE handle, PVOID data, ULONG length, PULONG written) {
    IO_STATUS_BLOCK io;
    LARGE_INTEGER end;
    // A high part of -1 with FILE_WRITE_TO_END_OF_FILE is the special offset that makes the write
    // append, whatever the current file position.
    end.HighPart = -1;
    end.LowPart = FILE_WRITE_TO_END_OF_FILE;
    // The handle is synchronous, so io is final on return and no event is needed.
    NTSTATUS status = ZwWriteFile(handle, NULL, NULL, NULL, &io, data, length, &end, NULL);
    *written = NT_SUCCESS(status) ? (ULONG)io.Information : 0;
    return status;
}
