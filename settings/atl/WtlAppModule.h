// Stands in for WTL's CAppModule: the program's instance and the message loop
// of its one thread.
#pragma once

#include <windows.h>

#include "atl/WtlMessageLoop.h"

class CAppModule
{
public:
    HRESULT Init(void* /*pObjectMap*/, HINSTANCE hInstance, const GUID* /*pLibId*/ = nullptr)
    {
        m_hInstance = hInstance;
        return S_OK;
    }
    void Term()
    {
        m_pMessageLoop = nullptr;
        m_hInstance = nullptr;
    }
    HINSTANCE GetModuleInstance() const { return m_hInstance; }

    // One loop: the settings program has one thread.
    BOOL AddMessageLoop(CMessageLoop* pLoop)
    {
        if (m_pMessageLoop)
            return FALSE;
        m_pMessageLoop = pLoop;
        return TRUE;
    }
    BOOL RemoveMessageLoop()
    {
        m_pMessageLoop = nullptr;
        return TRUE;
    }
    CMessageLoop* GetMessageLoop() const { return m_pMessageLoop; }

private:
    HINSTANCE m_hInstance = nullptr;
    CMessageLoop* m_pMessageLoop = nullptr;
};
