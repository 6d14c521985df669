// The draws so far handed to the renderer (see the header).
#include "Graphics/DrawFlush.h"

#include "Utils/Log.h"

CDrawFlush::~CDrawFlush()
{
    OnLostDevice();
}

void CDrawFlush::OnLostDevice()
{
    if (m_pEvent)
        m_pEvent->Release();
    m_pEvent = nullptr;
}

void CDrawFlush::Flush(IDirect3DDevice9* pDevice)
{
    if (!pDevice || m_bNoEvents)
        return;
    if (!m_pEvent && (FAILED(pDevice->CreateQuery(D3DQUERYTYPE_EVENT, &m_pEvent)) || !m_pEvent))
    {
        m_pEvent = nullptr;
        m_bNoEvents = true;
        LogPrintf(&g_Log, "The device has no event queries: the frame is handed to the renderer whole\n");
        return;
    }
    // One event serves every frame: issuing it again moves it to the latest
    // draws, and its answer is never read.
    m_pEvent->Issue(D3DISSUE_END);
    m_pEvent->GetData(nullptr, 0, D3DGETDATA_FLUSH);
}
