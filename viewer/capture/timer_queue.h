// CTimerQueue: a timer queue that keeps at most one timer per id and lets one-shot timers
// remove themselves once their callback has returned.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

class CTimerQueue;

typedef void (*TimerCallback)(ULONGLONG id, void* data);

struct TimerRecord {
    CTimerQueue* pQueue;
    ULONGLONG id;
    TimerCallback callback;
    void* data;
    DWORD due;    // ms
    DWORD period; // ms; 0 fires once
    HANDLE hTimer = nullptr;
};

class CTimerQueue {
public:
    CTimerQueue();
    ~CTimerQueue() { Close(); }
    CTimerQueue(const CTimerQueue&) = delete;
    CTimerQueue& operator=(const CTimerQueue&) = delete;

    // Replaces a timer of the same id. Zero without a queue or when the timer cannot be made.
    BOOL AddTimer(ULONGLONG id, TimerCallback callback, void* data, DWORD due, DWORD period);
    // Neither waits for a running callback.
    void RemoveTimer(ULONGLONG id);
    // Deletes the queue with all its timers and starts an empty one.
    void RemoveAll();
    // Whether a timer of the id is set.
    BOOL HasTimer(ULONGLONG id);
    // In a timer's callback: whether that timer is still the one set for its id. A callback that
    // waited for a lock may find that its timer was replaced meanwhile.
    BOOL IsRunningTimerCurrent(ULONGLONG id);
    // Deletes the queue for good, waiting with no lock held until every callback has returned.
    void Close();

private:
    using Record = std::shared_ptr<TimerRecord>;
    // A deleted timer's record, kept until its running callback has returned.
    struct Retired {
        HANDLE hDone;
        std::vector<Record> records;
    };

    static void CALLBACK TimerProc(PVOID lpParameter, BOOLEAN fired);
    void DeleteTimer(std::map<ULONGLONG, Record>::iterator it);
    void Retire(HANDLE hDone, std::vector<Record> records);
    void PurgeRetired(bool bWait);

    std::mutex m_Lock; // guards everything below
    HANDLE m_hQueue;
    std::map<ULONGLONG, Record> m_Timers;
    std::vector<Retired> m_Retired;
};
