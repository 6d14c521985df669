// The two interfaces through which a scene gets its drawable parts: an
// object with parts, and one part with its two sort keys (smaller groups
// first; within a group, smaller distance keys first).
#pragma once

class RenderQueueObjectPart
{
public:
    virtual ~RenderQueueObjectPart() = default;
    virtual void Draw() = 0;
    virtual void ComputeSortKeys() = 0;
    // Writes the depth the part's Draw will leave, and no colour; false
    // when the part leaves nothing to the depth pass (it does not cover
    // what it draws, or is not drawn).
    virtual bool DrawDepth() { return false; }

    int m_nGroupKey = 0;
    float m_fDistanceKey = 0.0f;
};

class RenderQueueObject
{
public:
    virtual ~RenderQueueObject() = default;
    virtual unsigned GetPartCount() = 0;
    virtual RenderQueueObjectPart* GetPart(unsigned nIndex) = 0;
};

// The queue's order: true when a is drawn before b (smaller group first,
// then the smaller distance key; a NaN key never comes first).
bool CompareRenderQueueParts(const RenderQueueObjectPart* a, const RenderQueueObjectPart* b);
