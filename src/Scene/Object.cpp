// Stand-in for the scene graph's object: its name, kind and world matrix, as the application framework reads them.
#include "Scene/Object.h"

Object::Object(const std::string& strName) : m_WorldMatrix(), m_strName(strName)
{
    m_WorldMatrix._11 = m_WorldMatrix._22 = m_WorldMatrix._33 = m_WorldMatrix._44 = 1.0f;
}

D3DVECTOR Object::GetPosition() const
{
    D3DVECTOR position = {m_WorldMatrix._41, m_WorldMatrix._42, m_WorldMatrix._43};
    return position;
}
