// Construction, the child list and the per-frame update of the object tree.
#include "Scene/Object.h"

#include <algorithm>
#include <cmath>

#include "Scene/FastSqrt.h"
#include "Scene/ObjectModifier.h"
#include "Scene/Scene.pb.h"

namespace
{
const char kRollBillboardPrefix[] = "bb3";
}

Object::Object(const std::string& strName)
    : m_bRunning(false)
    , m_nLoopCount(0)
    , m_fRangeDuration(0.0f)
    , m_fRangeStart(0.0f)
    , m_bRewindWhenDone(false)
    , m_fLastSampleTime(0.0f)
    , m_LocalTimer(1.0f, 0.0, nullptr)
    , m_nAnimTimeStart(0)
    , m_nAnimTimeEnd(0)
    , m_bHasChildren(false)
    , m_bBillboard(false)
    , m_bUpright(false)
    , m_bRoll(false)
    , m_strName(strName)
    , m_pParent(nullptr)
    , m_fSlotDuration(0.0f)
    , m_bUpdateAnimation(false)
{
    D3DXMatrixIdentity(&m_LocalMatrix);
    D3DXMatrixIdentity(&m_WorldMatrix);
}

// The delegated constructor sets the name and defaults first; the prefix test below relies on that
// name. The parent is recorded by name only, and m_pParent stays null until AddChild.
Object::Object(const ScenePack::ObjectProperties& properties) : Object(properties.name())
{
    m_strParentName = properties.parentname();
    m_bUpright = true;
    // Matches the first three characters only. A shorter name compares unequal, so "bb" is no
    // billboard while "bb3_x" is.
    if (m_strName.compare(0, 3, kRollBillboardPrefix) == 0)
    {
        m_bBillboard = true;
        m_bRoll = true;
    }
    m_nAnimTimeStart = properties.animtimestart();
    m_nAnimTimeEnd = properties.animtimeend();
    BuildKeyFrames(properties);
}

// Children and modifiers are held as plain pointers and are not deleted with the object.
Object::~Object() = default;

const D3DXVECTOR3* Object::GetPosition() const
{
    return reinterpret_cast<const D3DXVECTOR3*>(&m_WorldMatrix._41);
}

// Points into the matrix's translation row, so a write moves the object, but the world position
// follows only at the next UpdateWorldMatrix.
D3DXVECTOR3* Object::GetLocalPosition()
{
    return reinterpret_cast<D3DXVECTOR3*>(&m_LocalMatrix._41);
}

void Object::ResetUpdated()
{
    for (Object* pChild : m_Children)
        pChild->ResetUpdated();
}

void Object::AddChild(Object* pChild)
{
    // Leaving the old parent first keeps the child out of two lists, where it would be updated
    // twice a frame. Adding it again to the same parent moves it to the end.
    if (pChild->m_pParent != nullptr)
        pChild->m_pParent->RemoveChild(pChild);
    m_bHasChildren = true;
    pChild->m_pParent = this;
    pChild->m_strParentName = m_strName;
    m_Children.push_back(pChild);
}

void Object::RemoveChild(Object* pChild)
{
    std::vector<Object*>::iterator it = std::find(m_Children.begin(), m_Children.end(), pChild);
    if (it == m_Children.end())
        return;
    m_Children.erase(it);
    m_bHasChildren = !m_Children.empty();
}

void Object::AddModifier(ObjectModifier* pModifier)
{
    m_Modifiers.push_back(pModifier);
}

// Expects this object's own world matrix to be current, as only the children's are computed here.
// Modifiers run before the children so that a change they make to m_WorldMatrix reaches the whole
// subtree. Each child's matrix must be finished before its own UpdateTree hands it further down.
void Object::UpdateTree()
{
    for (ObjectModifier* pModifier : m_Modifiers)
        pModifier->Apply(this);
    if (!m_bHasChildren)
        return;
    for (Object* pChild : m_Children)
    {
        pChild->PrepareFrame();
        pChild->UpdateWorldMatrix(m_WorldMatrix);
        pChild->UpdateTree();
    }
}

void Object::UpdateWorldMatrix(const D3DXMATRIX& parentWorld)
{
    AdvanceAnimation();
    // Row-vector order, local first and then parent: a local offset of 1 on x under a parent moved
    // by 10 ends at 11. The product overwrites the whole world matrix, so the billboard step has
    // to follow it.
    D3DXMatrixMultiply(&m_WorldMatrix, &m_LocalMatrix, &parentWorld);
    if (m_bBillboard)
        ApplyBillboard();
}

// Uses the world position from the last update, so a local move made since then does not count
// yet.
float Object::GetDistanceTo(float x, float y, float z) const
{
    const float dx = x - m_WorldMatrix._41;
    const float dy = y - m_WorldMatrix._42;
    const float dz = z - m_WorldMatrix._43;
    return FastSqrt(dx * dx + dy * dy + dz * dz);
}
