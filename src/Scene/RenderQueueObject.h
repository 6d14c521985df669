// The two interfaces through which a scene gets its drawable parts: an
// object with parts, and one part with its sort keys (smaller groups first;
// within a group, smaller batch keys first, then smaller distance keys).
#pragma once

class RenderQueueObjectPart
{
public:
    virtual ~RenderQueueObjectPart() = default;
    virtual void Draw() = 0;
    virtual void ComputeSortKeys() = 0;
    // Draw, when the part covers what it draws (no blending, no alpha test
    // that cuts, depth written), so that layers drawn after it at the
    // farthest depth reach only what it leaves; false when it draws nothing
    // (it does not cover what it draws, or is not drawn).
    virtual bool DrawSolid() { return false; }

    int m_nGroupKey = 0;
    // Meshes of one batch are drawn one after another, so that what their
    // material sets carries from one draw to the next instead of being set
    // again after a neighbour of another material; 0 (no batch) wherever the
    // place among the group's nearer and farther entries matters.
    int m_nBatchKey = 0;
    float m_fDistanceKey = 0.0f;
    // The scene's solid pass that drew it (0: none): the main pass then
    // leaves it out.
    unsigned m_nSolidPass = 0;
};

class RenderQueueObject
{
public:
    virtual ~RenderQueueObject() = default;
    virtual unsigned GetPartCount() = 0;
    virtual RenderQueueObjectPart* GetPart(unsigned nIndex) = 0;
};

// The queue's order: true when a is drawn before b (smaller group first,
// then the smaller batch key, then the smaller distance key; a NaN key never
// comes first).
bool CompareRenderQueueParts(const RenderQueueObjectPart* a, const RenderQueueObjectPart* b);
