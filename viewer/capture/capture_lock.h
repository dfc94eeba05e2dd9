// Holds a Win32 mutex for a scope (the capture queue's lock).
#pragma once

#include <windows.h>

class CCaptureLock {
public:
    explicit CCaptureLock(HANDLE hMutex) : m_hMutex(hMutex) {
        WaitForSingleObject(hMutex, INFINITE);
    }
    ~CCaptureLock() { ReleaseMutex(m_hMutex); }
    CCaptureLock(const CCaptureLock&) = delete;
    CCaptureLock& operator=(const CCaptureLock&) = delete;

private:
    HANDLE m_hMutex;
};
