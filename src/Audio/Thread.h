// The worker-thread base of the audio streams. A worker is created suspended
// and first runs when its object plays; while its object is stopped it parks
// on its own resume event; its owner ends it by a stop request that wakes
// every wait of the worker, and joins it before releasing anything the worker
// uses. No thread is ever suspended or terminated from outside.
#pragma once

#include <windows.h>

template <int t_nKind>
class CThreadT
{
public:
    CThreadT() : m_hThread(nullptr), m_dwThreadId(0) {}
    virtual ~CThreadT()
    {
        if (m_hThread != nullptr)
            CloseHandle(m_hThread);
    }
    CThreadT(const CThreadT&) = delete;
    CThreadT& operator=(const CThreadT&) = delete;

    virtual HANDLE GetHandle() { return m_hThread; }
    DWORD GetThreadId() const { return m_dwThreadId; }

protected:
    HANDLE m_hThread;
    DWORD m_dwThreadId;
};

// T provides DWORD Run(), the worker's loop. T's destructor must call
// EndThread before T's members go: the worker may be inside Run.
template <class T, class TBase = CThreadT<1>>
class CThreadImpl : public TBase
{
public:
    CThreadImpl()
        : m_hResumeEvent(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
          m_hStopEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)), m_nStarted(0), m_nStopRequested(0), m_bEnded(false)
    {
        this->m_hThread = CreateThread(nullptr, 0, ThreadEntry, this, CREATE_SUSPENDED, &this->m_dwThreadId);
    }
    ~CThreadImpl() override
    {
        EndThread();
        CloseHandle(m_hResumeEvent);
        CloseHandle(m_hStopEvent);
    }

    // Whether the worker has been let run at least once.
    bool HasStarted() const { return m_nStarted != 0; }
    // Whether the worker's thread has returned.
    bool HasEnded() const { return this->m_hThread == nullptr || WaitForSingleObject(this->m_hThread, 0) == WAIT_OBJECT_0; }

protected:
    // Owner: lets the worker run, the first time from its suspended start,
    // afterwards out of its park.
    void ResumeWorker()
    {
        if (InterlockedExchange(&m_nStarted, 1) == 0 && this->m_hThread != nullptr)
            ResumeThread(this->m_hThread);
        SetEvent(m_hResumeEvent);
    }

    // Owner: asks the worker to end, wakes it and waits until it has. A
    // worker that never ran returns without entering its loop.
    void EndThread()
    {
        if (m_bEnded)
            return;
        m_bEnded = true;
        InterlockedExchange(&m_nStopRequested, 1);
        SetEvent(m_hStopEvent);
        if (this->m_hThread == nullptr)
            return;
        if (InterlockedExchange(&m_nStarted, 1) == 0)
            ResumeThread(this->m_hThread);
        WaitForSingleObject(this->m_hThread, INFINITE);
    }

    // Worker: waits for the next resume; false when asked to end instead.
    bool Park()
    {
        HANDLE handles[2] = {m_hStopEvent, m_hResumeEvent};
        return WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1 && !IsStopRequested();
    }

    // Worker: sleeps dwMilliseconds; false when asked to end meanwhile.
    bool Pause(DWORD dwMilliseconds) { return WaitForSingleObject(m_hStopEvent, dwMilliseconds) == WAIT_TIMEOUT; }

    bool IsStopRequested() const { return m_nStopRequested != 0; }
    HANDLE GetStopEvent() const { return m_hStopEvent; }

private:
    static DWORD WINAPI ThreadEntry(LPVOID pParameter)
    {
        CThreadImpl* pThis = static_cast<CThreadImpl*>(pParameter);
        if (pThis->IsStopRequested())
            return 0;
        return static_cast<T*>(pThis)->Run();
    }

    HANDLE m_hResumeEvent; // auto-reset: one play, one wake
    HANDLE m_hStopEvent;   // manual-reset: stays set once asked
    volatile LONG m_nStarted;
    volatile LONG m_nStopRequested;
    bool m_bEnded;
};
