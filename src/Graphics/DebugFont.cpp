/*
 * Holds one font, a text batch bound to it and the list of labelled objects. After ReleaseFont the
 * font stays empty until GetFont is called, so that call has to come before any new text.
 */
#include "Graphics/DebugFont.h"

#include <algorithm>

namespace
{
const char kFontName[] = "NewFont.fnt";
}

CDebugFont::CDebugFont() : m_pSelectedObject(nullptr), m_bFontReleased(false)
{
    m_Font.LoadFromStorage(kFontName);
    m_Text.SetFont(&m_Font);
}

CDebugFont::~CDebugFont()
{
    m_Text.Clear();
    m_Font.Release();
}

void CDebugFont::ReleaseFont()
{
    m_Text.Clear();
    m_Font.Release();
    m_bFontReleased = true;
}

Font& CDebugFont::GetFont()
{
    if (m_bFontReleased)
    {
        // Cleared before the load, so a failing load is not retried on every call.
        m_bFontReleased = false;
        m_Font.LoadFromStorage(kFontName);
    }
    return m_Font;
}

void CDebugFont::AddObject(CObjectInformation* pObject)
{
    m_Objects.push_back(pObject);
}

void CDebugFont::RemoveObject(CObjectInformation* pObject)
{
    std::vector<CObjectInformation*>::iterator it = std::find(m_Objects.begin(), m_Objects.end(), pObject);
    if (it != m_Objects.end())
        m_Objects.erase(it);
}

CDebugFont* GetDebugFont()
{
    static CDebugFont s_DebugFont;
    return &s_DebugFont;
}
