// Kernel handles and object names for the Zw calls: the handle is closed with its owner.
#pragma once

#include <ntddk.h>

class ZwHandle {
public:
    ZwHandle() = default;
    ~ZwHandle() {
        if (handle_)
            ZwClose(handle_);
    }
    ZwHandle(const ZwHandle&) = delete;
    ZwHandle& operator=(const ZwHandle&) = delete;
    PHANDLE out() { return &handle_; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_ = NULL;
};

// A case-insensitive name for a kernel handle.
struct KernelObjectName {
    explicit KernelObjectName(PCWSTR name) {
        RtlInitUnicodeString(&path, name);
        InitializeObjectAttributes(&attributes, &path, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE,
                                   NULL, NULL);
    }
    KernelObjectName(const KernelObjectName&) = delete;
    KernelObjectName& operator=(const KernelObjectName&) = delete;
    UNICODE_STRING path;
    OBJECT_ATTRIBUTES attributes;
};
