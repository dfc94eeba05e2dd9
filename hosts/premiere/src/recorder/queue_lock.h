// Holds the state's queue mutex for a scope.
#pragma once

#include "recorder.h"

// Must end on the thread that made it, since a Win32 mutex is released by its owner. The handle is
// borrowed and stays open.
class RecorderQueueLock {
public:
    explicit RecorderQueueLock(const RecorderState& state) : m_hMutex(state.m_hQueueLock) {
        WaitForSingleObject(m_hMutex, INFINITE);
    }
    ~RecorderQueueLock() { ReleaseMutex(m_hMutex); }
    RecorderQueueLock(const RecorderQueueLock&) = delete;
    RecorderQueueLock& operator=(const RecorderQueueLock&) = delete;

private:
    HANDLE m_hMutex;
};
