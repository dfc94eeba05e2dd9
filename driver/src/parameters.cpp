/*
 * Reads the driver's settings from the registry and turns the log settings into a TalKM_LogInit
 * call. VelmReadOptions fetches value by value through VelmReadRegDword, which leaves its target
 * alone on failure, so whatever the target held before acts as the default.
 * Velm_StartLogFromOptions then works from the filled structure alone.
 */
#include "parameters.h"

#include "log/log.h"
#include "zw_handle.h"

VELM_OPTIONS g_Options;

BOOLEAN VelmOpenRegKey(PCWSTR keyPath, ZwHandle* key) {
    KernelObjectName name(keyPath);
    return NT_SUCCESS(ZwCreateKey(key->out(), KEY_READ, &name.attributes, 0, NULL,
                                  REG_OPTION_NON_VOLATILE, NULL));
}

// A value of any other size than a ULONG does not fit the answer and is refused.
LONG VelmReadRegDword(HANDLE key, PCWSTR valueName, PULONG value) {
    // The union aligns the byte buffer for the structure and gives it 12 bytes of header plus 4 of
    // data. A longer value makes the query return a buffer overflow status, which NT_SUCCESS
    // rejects.
    union {
        KEY_VALUE_PARTIAL_INFORMATION info;
        UCHAR bytes[FIELD_OFFSET(KEY_VALUE_PARTIAL_INFORMATION, Data) + sizeof(ULONG)];
    } answer;
    UNICODE_STRING value_name;
    RtlInitUnicodeString(&value_name, valueName);
    ULONG length = 0;
    if (!NT_SUCCESS(ZwQueryValueKey(key, &value_name, KeyValuePartialInformation, &answer,
                                    sizeof(answer), &length)))
        return -1;
    // Catches shorter data, such as 2 bytes. The value's type is not tested, so 4 bytes of binary
    // data pass too.
    if (answer.info.DataLength != sizeof(ULONG))
        return -1;
    memcpy(value, answer.info.Data, sizeof(ULONG));
    return 0;
}

void VelmReadOptions(HANDLE key, VELM_OPTIONS* options) {
    // Cleared first because a missing value writes nothing; without this a value deleted from the
    // registry would stay in force on reload.
    options->LogEnabled = 0;
    options->LogLevel = 0;
    options->LogOutput = 0;
    options->IgnoreSDI_RTS[0] = 0;
    options->IgnoreSDI_RTS[1] = 0;
    VelmReadRegDword(key, u"LogEnabled", &options->LogEnabled);
    VelmReadRegDword(key, u"LogLevel", &options->LogLevel);
    VelmReadRegDword(key, u"LogOutput", &options->LogOutput);
    VelmReadRegDword(key, u"BuffSize", &options->BuffSize);
    VelmReadRegDword(key, u"DeleteOld", &options->DeleteOld);
    VelmReadRegDword(key, u"IgnoreSDI_RTS_0", &options->IgnoreSDI_RTS[0]);
    VelmReadRegDword(key, u"IgnoreSDI_RTS_1", &options->IgnoreSDI_RTS[1]);
}

NTSTATUS Velm_StartLogFromOptions(const VELM_OPTIONS* options, BOOLEAN* disabling) {
    *disabling = options->LogEnabled == 0;
    // A disabled log still goes through TalKM_LogInit, with level and output 0 and TRUE in place
    // of the DeleteOld option.
    if (*disabling)
        return TalKM_LogInit(VELM_LOG_FILE_NAME, VELM_LOG_PREFIX, 0, 0, TRUE, options->BuffSize);
    return TalKM_LogInit(VELM_LOG_FILE_NAME, VELM_LOG_PREFIX, options->LogLevel, options->LogOutput,
                         options->DeleteOld != 0, options->BuffSize);
}
