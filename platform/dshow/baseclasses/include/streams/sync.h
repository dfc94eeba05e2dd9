// Locks, events and the worker thread of the base classes.
#pragma once

#include <windows.h>

#include <mutex>

class CCritSec {
public:
    CCritSec() = default;
    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;
    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }

private:
    std::recursive_mutex m_lock;
};

class CAutoLock {
public:
    explicit CAutoLock(CCritSec* plock) : m_pLock(plock) { m_pLock->Lock(); }
    ~CAutoLock() { m_pLock->Unlock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CCritSec* m_pLock;
};

class CAMEvent {
public:
    explicit CAMEvent(BOOL fManualReset = FALSE, HRESULT* phr = nullptr);
    ~CAMEvent();
    CAMEvent(const CAMEvent&) = delete;
    CAMEvent& operator=(const CAMEvent&) = delete;

    operator HANDLE() const { return m_hEvent; }
    void Set() { SetEvent(m_hEvent); }
    void Reset() { ResetEvent(m_hEvent); }
    BOOL Wait(DWORD dwTimeout = INFINITE) {
        return WaitForSingleObject(m_hEvent, dwTimeout) == WAIT_OBJECT_0;
    }
    BOOL Check() { return Wait(0); }

private:
    HANDLE m_hEvent;
};

// A worker thread that takes one request at a time: CallWorker waits until the worker Replies.
// The request event is manual-reset and stays set until Reply, so a request the worker has seen
// with CheckRequest but not answered is seen again by the next GetRequest.
class CAMThread {
public:
    explicit CAMThread(HRESULT* phr = nullptr);
    virtual ~CAMThread();
    CAMThread(const CAMThread&) = delete;
    CAMThread& operator=(const CAMThread&) = delete;

    BOOL Create();
    BOOL ThreadExists() const { return m_hThread != nullptr; }
    // Waits for the thread to end and closes it.
    void Close();

    DWORD CallWorker(DWORD dwParam);
    DWORD GetRequest();
    BOOL CheckRequest(DWORD* pParam);
    void Reply(DWORD dw);
    HANDLE GetRequestHandle() const { return m_EventSend; }

    virtual DWORD ThreadProc() = 0;

    CCritSec m_AccessLock; // one caller at a time
    CCritSec m_WorkerLock;

private:
    static DWORD WINAPI InitialThreadProc(LPVOID pv);

    CAMEvent m_EventSend{TRUE};
    CAMEvent m_EventComplete{FALSE};
    DWORD m_dwParam = 0;
    DWORD m_dwReturnVal = 0;
    HANDLE m_hThread = nullptr;
};
