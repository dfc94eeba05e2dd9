// The nine C functions of the log service.
#include "TalLog.h"

#include "engine_table.h"
#include "log_text.h"

#include <cstdarg>

using tallog::EngineTable;

namespace {

// Nothing may leave a C function as an exception; allocation failures give the fallback.
template <class Result, class Body> Result Guarded(Result fallback, Body body) noexcept {
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

} // namespace

extern "C" {

int TLCreateOwnLog(DWORD dwLogHandle) {
    // Handle 0 is refused because its engine is made by the first TLInitOwnLogW.
    if (dwLogHandle == 0 || dwLogHandle >= 0x80808080u)
        return -1;
    return Guarded(-1, [&] { return EngineTable::Instance().Create(dwLogHandle) ? 0 : -1; });
}

int TLInitOwnLogW(DWORD dwLogHandle, const WCHAR* lpszName, const WCHAR* lpszLogDir, ULONG_PTR,
                  BYTE, DWORD dwSysDetail, DWORD dwFileDetail, DWORD dwIdeDetail) {
    // -2 marks a failure after which the handle must be released again, an exception included; -1
    // means there was no engine to release.
    const int result = Guarded(-2, [&] {
        auto& table = EngineTable::Instance();
        const auto engine = table.FindOrCreateDefault(dwLogHandle);
        if (!engine)
            return -1;
        // Exclusive, so of two threads initialising the same log the second waits and then finds
        // the outputs open.
        std::unique_lock lock(engine->OutputLock());
        // A further init only adds an owner; its name, directory and detail levels are ignored.
        if (engine->HasOutputs()) {
            table.AddOwner(*engine);
            return 0;
        }
        return engine->Initialize(lpszName, lpszLogDir, dwSysDetail, dwFileDetail, dwIdeDetail) == 0
                   ? 0
                   : -2;
    });
    // Must stay outside the lambda: TLCloseOwnLog takes the output lock, which the lambda has
    // released by now.
    if (result == -2)
        TLCloseOwnLog(dwLogHandle);
    return result == 0 ? 0 : -1;
}

int TLSetOwnLogSeverityThreshold(DWORD dwLogHandle, DWORD dwThreshold, DWORD dwOutputType) {
    return Guarded(-1, [&] {
        const auto engine = EngineTable::Instance().Find(dwLogHandle);
        if (!engine)
            return -1;
        std::unique_lock lock(engine->OutputLock());
        return engine->SetSeverityThreshold(dwThreshold, dwOutputType);
    });
}

BYTE TLIsOwnLogRecordNeeded(DWORD dwLogHandle, DWORD dwSeverity, HMODULE) {
    // BYTE is named because a plain 0 would make the result type int.
    return Guarded<BYTE>(0, [&]() -> BYTE {
        const auto engine = EngineTable::Instance().Find(dwLogHandle);
        if (!engine)
            return 0;
        std::shared_lock lock(engine->OutputLock());
        return engine->IsRecordNeeded(dwSeverity) ? 1 : 0;
    });
}

int TLOwnLogOutput(DWORD dwLogHandle, const TLOwnLogRecord* pRecord) {
    if (!pRecord)
        return -1;
    return Guarded(-1, [&] {
        const auto engine = EngineTable::Instance().Find(dwLogHandle);
        if (!engine)
            return -1;
        // Shared, so several threads can write records at once, while init, threshold changes and
        // close wait for them.
        std::shared_lock lock(engine->OutputLock());
        if (!engine->HasActiveOutput())
            return -1;
        return engine->WriteRecord(*pRecord);
    });
}

WCHAR* TLGetErrorStrW(const WCHAR* lpszFormat, ...) {
    va_list args;
    va_start(args, lpszFormat);
    WCHAR* text = tallog::FormatMessageText(lpszFormat, args);
    va_end(args);
    return text;
}

char* TLGetTimeStr(TLOwnLogRecord* pRecord) {
    return tallog::MakeTimeText(pRecord);
}

void TLDestroyInternalStr(char** ppszTime, WCHAR** ppszMessage) {
    // Each pointer is tested by itself, so either argument may be null, and a repeated call finds
    // NULL and does nothing.
    if (ppszTime && *ppszTime) {
        tallog::FreeTimeText(*ppszTime);
        *ppszTime = nullptr;
    }
    if (ppszMessage && *ppszMessage) {
        tallog::FreeMessageText(*ppszMessage);
        *ppszMessage = nullptr;
    }
}

int TLCloseOwnLog(DWORD dwLogHandle) {
    Guarded(0, [&] {
        // An engine comes back only for the last owner and has already left the table, so no new
        // call can find it. The exclusive lock waits for calls that found it earlier; one that
        // gets the lock after Close sees no outputs and drops its record.
        if (const auto engine = EngineTable::Instance().ReleaseOwner(dwLogHandle)) {
            std::unique_lock lock(engine->OutputLock());
            engine->Close();
        }
        return 0;
    });
    return 0;
}

} // extern "C"
