// The entry and leave records of a driver routine: "<routine> -> ENTER" when the scope begins,
// "<routine> -> LEAVE, status=0x%08X" with the status given to leave() when it ends. With the
// category off each record costs one test of the log's state.
#pragma once

#include "kernel_log.h"

class VelmLogScope {
public:
    VelmLogScope(ULONG category, PCSTR routine) : category_(category), routine_(routine) {
        TalKM_LogOutput(category_, "%s -> ENTER\r\n", routine_);
    }
    ~VelmLogScope() {
        TalKM_LogOutput(category_, "%s -> LEAVE, status=0x%08X\r\n", routine_, (ULONG)status_);
    }
    VelmLogScope(const VelmLogScope&) = delete;
    VelmLogScope& operator=(const VelmLogScope&) = delete;

    // Keeps the routine's status for the leave record and hands it back.
    NTSTATUS leave(NTSTATUS status) {
        status_ = status;
        return status;
    }

private:
    ULONG category_;
    PCSTR routine_;
    NTSTATUS status_ = STATUS_SUCCESS;
};

// The scope of the enclosing routine, named `trace`.
#define VELM_LOG_SCOPE(category) VelmLogScope trace((category), __func__)
