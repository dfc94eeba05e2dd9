/*
 * Supplies an event wrapper and a worker thread driven by one request at a time. CallWorker stores
 * a parameter, signals the worker and blocks until Reply hands back a result. Reading a request
 * does not consume it; Reply clears it.
 */
#include "streams/sync.h"

CAMEvent::CAMEvent(BOOL fManualReset, HRESULT* phr)
    : m_hEvent(CreateEventW(nullptr, fManualReset, FALSE, nullptr)) {
    if (!m_hEvent && phr)
        *phr = E_OUTOFMEMORY;
}

CAMEvent::~CAMEvent() {
    if (m_hEvent)
        CloseHandle(m_hEvent);
}

CAMThread::CAMThread(HRESULT*) {}

CAMThread::~CAMThread() {
    Close();
}

DWORD WINAPI CAMThread::InitialThreadProc(LPVOID pv) {
    return static_cast<CAMThread*>(pv)->ThreadProc();
}

BOOL CAMThread::Create() {
    CAutoLock lock(&m_AccessLock);
    if (ThreadExists())
        return FALSE;
    DWORD id;
    m_hThread = CreateThread(nullptr, 0, InitialThreadProc, this, 0, &id);
    return m_hThread != nullptr;
}

void CAMThread::Close() {
    HANDLE thread = m_hThread;
    if (!thread)
        return;
    // Waits without limit, so the worker must already have been told to exit, and must not call
    // this itself.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    m_hThread = nullptr;
}

DWORD CAMThread::CallWorker(DWORD dwParam) {
    // The single parameter and result slot serves one caller at a time, so the lock is held until
    // the reply.
    CAutoLock lock(&m_AccessLock);
    if (!ThreadExists())
        return DWORD(E_FAIL);
    m_dwParam = dwParam;
    m_EventSend.Set();
    m_EventComplete.Wait();
    return m_dwReturnVal;
}

DWORD CAMThread::GetRequest() {
    m_EventSend.Wait();
    return m_dwParam;
}

BOOL CAMThread::CheckRequest(DWORD* pParam) {
    if (!m_EventSend.Check())
        return FALSE;
    if (pParam)
        *pParam = m_dwParam;
    return TRUE;
}

void CAMThread::Reply(DWORD dw) {
    m_dwReturnVal = dw;
    m_EventSend.Reset(); // before the caller can send the next request
    m_EventComplete.Set();
}
