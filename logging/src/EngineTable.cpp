/*
 * Keeps one engine per log handle in a map and counts its owners, all under one mutex that each
 * new engine also receives. Lookups hand out shared_ptr copies, so an engine removed by
 * ReleaseOwner or Clear lives on until its last user lets go.
 */
#include "EngineTable.h"

namespace tallog {

EngineTable& EngineTable::Instance() {
    // Never destroyed: threads may still log while static destructors run at exit.
    static auto* table = new EngineTable;
    return *table;
}

std::shared_ptr<LogEngine> EngineTable::Find(DWORD handle) {
    std::lock_guard lock(m_lock);
    const auto it = m_engines.find(KeyOf(handle));
    return it == m_engines.end() ? nullptr : it->second;
}

void EngineTable::Create(DWORD handle) {
    std::lock_guard lock(m_lock);
    auto& engine = m_engines[KeyOf(handle)];
    if (!engine)
        engine = std::make_shared<LogEngine>(m_lock);
}

std::shared_ptr<LogEngine> EngineTable::FindOrCreateDefault(DWORD handle) {
    std::lock_guard lock(m_lock);
    const auto it = m_engines.find(KeyOf(handle));
    if (it != m_engines.end())
        return it->second;
    // Only handle 0 gets an engine on demand; any other handle must have gone through Create.
    if (handle != 0)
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
    // The count covers owners beyond the first. With two owners it is 1: the first release lowers
    // it to 0, the second removes the engine.
    if (it->second->m_initCount > 0) {
        --it->second->m_initCount;
        return nullptr;
    }
    auto engine = std::move(it->second);
    m_engines.erase(it);
    return engine;
}

void EngineTable::Clear() {
    std::unordered_map<DWORD, std::shared_ptr<LogEngine>> engines;
    {
        // Only the swap is locked; the engines die with the local map, after the unlock.
        std::lock_guard lock(m_lock);
        engines.swap(m_engines);
    }
}

size_t EngineTable::Size() {
    std::lock_guard lock(m_lock);
    return m_engines.size();
}

} // namespace tallog
