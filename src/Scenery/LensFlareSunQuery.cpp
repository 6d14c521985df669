// The sun's pixel count, read a frame late.
#include "Scenery/LensFlareSunQuery.h"


#include "Scenery/LensFlaresSystem.h"
#include "Utils/Log.h"

LensFlareSunQuery::LensFlareSunQuery()
    : m_dwWaitMs(0), m_dwFirstWaitMs(250), m_pOut(nullptr), m_bAnswered(false), m_bFirstWaitDone(false),
      m_bLastVisible(true)
{
}

LensFlareSunQuery::~LensFlareSunQuery()
{
    OnLostDevice();
}

void LensFlareSunQuery::OnLostDevice()
{
    if (m_pOut)
        m_pOut->Release();
    // m_bAnswered and m_bLastVisible are kept, so the last answer stands until a new count is in.
    m_pOut = nullptr;
}

void LensFlareSunQuery::TakeAnswer(DWORD dwWaitMs)
{
    DWORD dwPixels = 0;
    // An unanswered query stays in m_pOut and is asked again by the next call.
    if (!m_pOut || !LensFlaresSystem::ReadQueryResult(m_pOut, dwWaitMs, dwPixels))
        return;
    m_bLastVisible = dwPixels != 0;
    m_bAnswered = true;
    m_pOut->Release();
    m_pOut = nullptr;
}

bool LensFlareSunQuery::Step(const std::function<IDirect3DQuery9*()>& fnCreate,
                             const std::function<void()>& fnDrawCounted, bool& bVisible)
{
    TakeAnswer(m_dwWaitMs);
    // At most one query is out at a time; a new one is issued only after the last was answered or
    // dropped.
    if (!m_pOut)
    {
        IDirect3DQuery9* pQuery = fnCreate();
        if (!pQuery)
        {
            bVisible = m_bLastVisible;
            // Before the first answer this is false, which makes GetSunVisibility return 0 without
            // stepping the fade.
            return m_bAnswered;
        }
        pQuery->Issue(D3DISSUE_BEGIN);
        fnDrawCounted();
        // Only what is drawn between BEGIN and END is counted.
        pQuery->Issue(D3DISSUE_END);
        m_pOut = pQuery;
    }
    if (!m_bFirstWaitDone)
    {
        // Set before the wait, so that a query that stays silent costs this wait only once.
        m_bFirstWaitDone = true;
        TakeAnswer(m_dwFirstWaitMs);
        if (!m_bAnswered)
            LogPrintf(&g_Log, "Lens flares: the sun's visibility query did not answer in time; the last answer is "
                              "used\n");
    }
    bVisible = m_bLastVisible;
    return true;
}
