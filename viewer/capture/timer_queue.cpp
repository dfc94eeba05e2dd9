#include "capture/timer_queue.h"

#include <algorithm>

namespace {

// The record whose callback runs on this thread.
thread_local const TimerRecord* t_pRunning = nullptr;

} // namespace

CTimerQueue::CTimerQueue() : m_hQueue(CreateTimerQueue()) {}

void CTimerQueue::Close() {
    HANDLE hQueue;
    {
        std::lock_guard guard(m_Lock);
        hQueue = m_hQueue;
        m_hQueue = nullptr;
    }
    // A callback may be waiting for the lock, so it is not held while waiting.
    if (hQueue)
        DeleteTimerQueueEx(hQueue, INVALID_HANDLE_VALUE);
    PurgeRetired(true);
}

BOOL CTimerQueue::AddTimer(ULONGLONG id, TimerCallback callback, void* data, DWORD due,
                           DWORD period) {
    std::lock_guard guard(m_Lock);
    if (!m_hQueue)
        return FALSE;
    PurgeRetired(false);
    if (auto it = m_Timers.find(id); it != m_Timers.end())
        DeleteTimer(it);
    auto record = std::make_shared<TimerRecord>(TimerRecord{this, id, callback, data, due, period});
    m_Timers[id] = record;
    if (!CreateTimerQueueTimer(&record->hTimer, m_hQueue, TimerProc, record.get(), due, period,
                               WT_EXECUTEDEFAULT)) {
        m_Timers.erase(id);
        return FALSE;
    }
    return TRUE;
}

void CTimerQueue::RemoveTimer(ULONGLONG id) {
    std::lock_guard guard(m_Lock);
    if (!m_hQueue)
        return;
    if (auto it = m_Timers.find(id); it != m_Timers.end())
        DeleteTimer(it);
    PurgeRetired(false);
}

BOOL CTimerQueue::HasTimer(ULONGLONG id) {
    std::lock_guard guard(m_Lock);
    return m_Timers.contains(id);
}

BOOL CTimerQueue::IsRunningTimerCurrent(ULONGLONG id) {
    std::lock_guard guard(m_Lock);
    const auto it = m_Timers.find(id);
    return t_pRunning && it != m_Timers.end() && it->second.get() == t_pRunning;
}

void CTimerQueue::RemoveAll() {
    std::lock_guard guard(m_Lock);
    if (!m_hQueue)
        return;
    HANDLE hDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DeleteTimerQueueEx(m_hQueue, hDone);
    std::vector<Record> records;
    for (auto& [id, record] : m_Timers)
        records.push_back(std::move(record));
    m_Timers.clear();
    Retire(hDone, std::move(records));
    m_hQueue = CreateTimerQueue();
    PurgeRetired(false);
}

void CTimerQueue::DeleteTimer(std::map<ULONGLONG, Record>::iterator it) {
    HANDLE hDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DeleteTimerQueueTimer(m_hQueue, it->second->hTimer, hDone);
    Retire(hDone, {std::move(it->second)});
    m_Timers.erase(it);
}

// Without an event nobody can tell when the callback has returned: the record is never freed.
void CTimerQueue::Retire(HANDLE hDone, std::vector<Record> records) {
    if (!hDone) {
        for (auto& record : records)
            new Record(std::move(record));
        return;
    }
    m_Retired.push_back({hDone, std::move(records)});
}

void CTimerQueue::PurgeRetired(bool bWait) {
    std::erase_if(m_Retired, [bWait](const Retired& retired) {
        if (WaitForSingleObject(retired.hDone, bWait ? INFINITE : 0) != WAIT_OBJECT_0)
            return false;
        CloseHandle(retired.hDone);
        return true;
    });
}

// The record lives until this returns: a deletion retires it until its callbacks are done.
void CALLBACK CTimerQueue::TimerProc(PVOID lpParameter, BOOLEAN) {
    auto* record = static_cast<TimerRecord*>(lpParameter);
    t_pRunning = record;
    record->callback(record->id, record->data);
    t_pRunning = nullptr;
    if (record->period != 0)
        return;
    CTimerQueue& queue = *record->pQueue;
    std::lock_guard guard(queue.m_Lock);
    // The callback may have replaced this timer by another of its id, which stays.
    auto it = queue.m_Timers.find(record->id);
    if (queue.m_hQueue && it != queue.m_Timers.end() && it->second.get() == record)
        queue.DeleteTimer(it);
}
