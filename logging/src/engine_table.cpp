#include "engine_table.h"

#include <atomic>
#include <new>

namespace tallog {
namespace {

std::atomic<EngineTable*> g_table{nullptr}; // once made

// Closes the logs at process exit, or at unload of a module that compiles the service in.
struct CloseAtExit {
    ~CloseAtExit() {
        if (EngineTable* table = g_table.load())
            table->CloseAll();
    }
} g_closeAtExit;

} // namespace

EngineTable& EngineTable::Instance() {
    // Never destroyed: threads may still log while static destructors run at exit. It lives in
    // static storage, so a module that compiles the service in leaves no memory behind when it
    // is unloaded (CloseAll has freed the engines by then).
    alignas(EngineTable) static unsigned char storage[sizeof(EngineTable)];
    static auto* table = g_table = new (storage) EngineTable;
    return *table;
}

std::shared_ptr<LogEngine> EngineTable::Find(DWORD handle) {
    std::lock_guard lock(m_lock);
    const auto it = m_engines.find(KeyOf(handle));
    return it == m_engines.end() ? nullptr : it->second;
}

bool EngineTable::Create(DWORD handle) {
    std::lock_guard lock(m_lock);
    if (m_closed)
        return false;
    auto& engine = m_engines[KeyOf(handle)];
    if (!engine)
        engine = std::make_shared<LogEngine>(m_lock);
    return true;
}

std::shared_ptr<LogEngine> EngineTable::FindOrCreateDefault(DWORD handle) {
    std::lock_guard lock(m_lock);
    const auto it = m_engines.find(KeyOf(handle));
    if (it != m_engines.end())
        return it->second;
    if (handle != 0 || m_closed)
        return nullptr;
    auto engine = std::make_shared<LogEngine>(m_lock);
    m_engines.emplace(KeyOf(handle), engine);
    return engine;
}

void EngineTable::AddOwner(LogEngine& engine) {
    std::lock_guard lock(m_lock);
    ++engine.m_initCount;
}

std::shared_ptr<LogEngine> EngineTable::ReleaseOwner(DWORD handle) {
    std::lock_guard lock(m_lock);
    const auto it = m_engines.find(KeyOf(handle));
    if (it == m_engines.end())
        return nullptr;
    if (it->second->m_initCount > 0) {
        --it->second->m_initCount;
        return nullptr;
    }
    auto engine = std::move(it->second);
    m_engines.erase(it);
    return engine;
}

void EngineTable::CloseAll() {
    std::unordered_map<DWORD, std::shared_ptr<LogEngine>> engines;
    {
        std::lock_guard lock(m_lock);
        m_closed = true;
        engines.swap(m_engines);
    }
    // Outside the table lock: closing writes the banner, whose record id needs that lock. A
    // writer that found the engine before finishes its record first.
    for (auto& [key, engine] : engines) {
        try {
            std::unique_lock lock(engine->OutputLock());
            engine->Close();
        } catch (...) {
        }
    }
}

void EngineTable::Clear() {
    std::unordered_map<DWORD, std::shared_ptr<LogEngine>> engines;
    {
        std::lock_guard lock(m_lock);
        engines.swap(m_engines);
        m_closed = false;
    }
}

size_t EngineTable::Size() {
    std::lock_guard lock(m_lock);
    return m_engines.size();
}

} // namespace tallog
