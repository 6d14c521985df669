#include "Graphics/DebugFont.h"

#include <algorithm>

CDebugFont::CDebugFont() : m_pSelectedObject(nullptr)
{
    m_Font.LoadFromStorage("NewFont.fnt");
    m_Text.SetFont(&m_Font);
}

CDebugFont::~CDebugFont()
{
    m_Text.Clear();
    m_Font.Release();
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
