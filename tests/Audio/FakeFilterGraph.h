// The two parts of a DirectShow filter graph that a track's worker uses, of
// our own: a media control that only notes its state, and an event queue
// that the test fills (Wine's graph never gives up on a file part-way, so
// an abort must come from here). The test owns both; their reference counts
// are not kept.
#pragma once

#include <deque>
#include <utility>

#include <windows.h>
#include <control.h>
#include <evcode.h>

namespace AudioTest
{
template <class Interface> class FakeDispatch : public Interface
{
public:
    STDMETHOD(QueryInterface)(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(GetTypeInfoCount)(UINT* pn) override
    {
        *pn = 0;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
};

class FakeMediaControl final : public FakeDispatch<IMediaControl>
{
public:
    volatile bool m_bRunning = false;
    STDMETHOD(Run)() override
    {
        m_bRunning = true;
        return S_OK;
    }
    STDMETHOD(Pause)() override { return S_OK; }
    STDMETHOD(Stop)() override
    {
        m_bRunning = false;
        return S_OK;
    }
    STDMETHOD(GetState)(LONG, OAFilterState* pState) override
    {
        *pState = m_bRunning ? State_Running : State_Stopped;
        return S_OK;
    }
    STDMETHOD(RenderFile)(BSTR) override { return E_NOTIMPL; }
    STDMETHOD(AddSourceFilter)(BSTR, IDispatch**) override { return E_NOTIMPL; }
    STDMETHOD(get_FilterCollection)(IDispatch**) override { return E_NOTIMPL; }
    STDMETHOD(get_RegFilterCollection)(IDispatch**) override { return E_NOTIMPL; }
    STDMETHOD(StopWhenReady)() override { return S_OK; }
};

class FakeMediaEvent final : public FakeDispatch<IMediaEvent>
{
public:
    FakeMediaEvent() : m_hEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)) { InitializeCriticalSection(&m_Lock); }
    ~FakeMediaEvent()
    {
        DeleteCriticalSection(&m_Lock);
        CloseHandle(m_hEvent);
    }
    // Queues a graph event and signals the handle, as a graph does.
    void Post(long nCode, LONG_PTR nParam1)
    {
        EnterCriticalSection(&m_Lock);
        m_Events.emplace_back(nCode, nParam1);
        SetEvent(m_hEvent);
        LeaveCriticalSection(&m_Lock);
    }

    STDMETHOD(GetEventHandle)(OAEVENT* phEvent) override
    {
        *phEvent = reinterpret_cast<OAEVENT>(m_hEvent);
        return S_OK;
    }
    STDMETHOD(GetEvent)(__LONG32* pnCode, LONG_PTR* pnParam1, LONG_PTR* pnParam2, __LONG32) override
    {
        EnterCriticalSection(&m_Lock);
        HRESULT hr = E_ABORT;
        if (!m_Events.empty())
        {
            *pnCode = m_Events.front().first;
            *pnParam1 = m_Events.front().second;
            *pnParam2 = 0;
            m_Events.pop_front();
            hr = S_OK;
        }
        if (m_Events.empty())
            ResetEvent(m_hEvent);
        LeaveCriticalSection(&m_Lock);
        return hr;
    }
    STDMETHOD(WaitForCompletion)(__LONG32, __LONG32*) override { return E_NOTIMPL; }
    STDMETHOD(CancelDefaultHandling)(__LONG32) override { return S_OK; }
    STDMETHOD(RestoreDefaultHandling)(__LONG32) override { return S_OK; }
    STDMETHOD(FreeEventParams)(__LONG32, LONG_PTR, LONG_PTR) override { return S_OK; }

private:
    HANDLE m_hEvent;
    CRITICAL_SECTION m_Lock;
    std::deque<std::pair<long, LONG_PTR>> m_Events;
};
} // namespace AudioTest
