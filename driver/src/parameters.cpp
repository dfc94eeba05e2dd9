#include "parameters.h"

#include "log/log.h"
#include "zw_handle.h"

VELM_OPTIONS g_Options;

namespace {

constexpr ULONG kValueBufferBytes = 1024;
constexpr ULONG kValueBufferTag = 0x74616C74;

class PoolBuffer {
public:
    PoolBuffer(SIZE_T size, ULONG tag)
        : tag_(tag), p_(ExAllocatePoolWithTag(PagedPool, size, tag)) {}
    ~PoolBuffer() {
        if (p_)
            ExFreePoolWithTag(p_, tag_);
    }
    PoolBuffer(const PoolBuffer&) = delete;
    PoolBuffer& operator=(const PoolBuffer&) = delete;
    PVOID get() const { return p_; }

private:
    ULONG tag_;
    PVOID p_;
};

} // namespace

LONG VelmReadRegDword(PCWSTR keyPath, PCWSTR valueName, PULONG value) {
    KernelObjectName name(keyPath);
    ZwHandle key;
    if (!NT_SUCCESS(ZwCreateKey(key.out(), KEY_READ, &name.attributes, 0, NULL,
                                REG_OPTION_NON_VOLATILE, NULL)))
        return -1;
    PoolBuffer buffer(kValueBufferBytes, kValueBufferTag);
    if (!buffer.get())
        return -1;
    UNICODE_STRING value_name;
    RtlInitUnicodeString(&value_name, valueName);
    ULONG length = 0;
    if (!NT_SUCCESS(ZwQueryValueKey(key.get(), &value_name, KeyValuePartialInformation,
                                    buffer.get(), kValueBufferBytes, &length)))
        return -1;
    auto* info = static_cast<PKEY_VALUE_PARTIAL_INFORMATION>(buffer.get());
    if (info->DataLength != sizeof(ULONG))
        return -1;
    memcpy(value, info->Data, sizeof(ULONG));
    return 0;
}

void VelmReadOptions(PCWSTR keyPath, VELM_OPTIONS* options) {
    options->LogEnabled = 0;
    options->LogLevel = 0;
    options->LogOutput = 0;
    options->IgnoreSDI_RTS[0] = 0;
    options->IgnoreSDI_RTS[1] = 0;
    VelmReadRegDword(keyPath, u"LogEnabled", &options->LogEnabled);
    VelmReadRegDword(keyPath, u"LogLevel", &options->LogLevel);
    VelmReadRegDword(keyPath, u"LogOutput", &options->LogOutput);
    VelmReadRegDword(keyPath, u"BuffSize", &options->BuffSize);
    VelmReadRegDword(keyPath, u"DeleteOld", &options->DeleteOld);
    VelmReadRegDword(keyPath, u"IgnoreSDI_RTS_0", &options->IgnoreSDI_RTS[0]);
    VelmReadRegDword(keyPath, u"IgnoreSDI_RTS_1", &options->IgnoreSDI_RTS[1]);
}

NTSTATUS Velm_StartLogFromOptions(const VELM_OPTIONS* options, BOOLEAN* disabling) {
    *disabling = options->LogEnabled == 0;
    if (*disabling)
        return TalKM_LogInit(VELM_LOG_FILE_NAME, VELM_LOG_PREFIX, 0, 0, TRUE, options->BuffSize);
    return TalKM_LogInit(VELM_LOG_FILE_NAME, VELM_LOG_PREFIX, options->LogLevel, options->LogOutput,
                         options->DeleteOld != 0, options->BuffSize);
}
