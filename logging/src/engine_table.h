// The process's table of log engines, keyed by log handle (handle 0 is kept under 0xFFFFFFFF).
// One lock guards the table, every engine's init count and every engine's per-thread table.
#pragma once

#include "log_engine.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace tallog {

class EngineTable {
public:
    static EngineTable& Instance();

    // The engine of the handle, kept alive for the caller even if another thread closes it.
    std::shared_ptr<LogEngine> Find(DWORD handle);
    // Adds an engine for the handle unless it has one; false once the table is closed.
    bool Create(DWORD handle);
    // The handle's engine; for handle 0 a new one is added when there is none (not once the
    // table is closed).
    std::shared_ptr<LogEngine> FindOrCreateDefault(DWORD handle);
    // A further owner shares the engine.
    void AddOwner(LogEngine& engine);
    // Drops one owner. When none is left the engine leaves the table and is returned, to be
    // closed by the caller; otherwise nullptr.
    std::shared_ptr<LogEngine> ReleaseOwner(DWORD handle);

    // At process exit (or unload of the module that holds this copy): closes every engine that
    // no owner closed, with its close banner, and takes no engine afterwards, so that a record
    // written later is dropped.
    void CloseAll();

    // Tests only: destroys every engine and opens the table again.
    void Clear();
    size_t Size();

private:
    static DWORD KeyOf(DWORD handle) { return handle ? handle : 0xFFFFFFFF; }

    std::mutex m_lock;
    std::unordered_map<DWORD, std::shared_ptr<LogEngine>> m_engines;
    bool m_closed = false;
};

} // namespace tallog
