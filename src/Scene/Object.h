// One node of a scene's object tree: a name, a parent and children, a local
// and a world placement, key frames of the local placement with their
// playback, the modifiers that change the world placement every frame, and
// the billboard flags that turn the node toward the current camera.
//
// Files of the class:
//   Object.cpp           construction, children, the per-frame tree update
//   ObjectAnimation.cpp  the key-frame slot grid, sampling and playback control
//   ObjectBillboard.cpp  the three billboard turns toward the camera
#pragma once

#include <string>
#include <vector>

#include <d3dx9math.h>

#include "Scene/KeyFrame.h"
#include "Utils/Timers/LocalTimer.h"

namespace ScenePack
{
class ObjectProperties;
}

class ObjectModifier;

class Object
{
public:
    // What GetType answers.
    enum Type
    {
        kGeomObject = 0,
        kLight = 1,
        kCamera = 2,
        kPlainObject = 3,
    };

    // Built from the properties of a pack object: name, parent name, the
    // animation time range and the key frames of the local placement.
    explicit Object(const ScenePack::ObjectProperties& properties);
    // A bare node: identity placements, no key frames, every flag clear.
    explicit Object(const std::string& strName);
    // Neither deletes nor detaches children or modifiers.
    virtual ~Object();

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    virtual int GetType() const { return kPlainObject; }
    // Whether a mesh of the object uses a material flagged for special
    // handling; only geometry objects have meshes.
    virtual bool HasFlaggedMaterial() const { return false; }
    // World = local x parent's world, after the key frames had their say;
    // billboards are then turned toward the billboard camera.
    virtual void UpdateWorldMatrix(const D3DXMATRIX& parentWorld);
    // Called on every child just before its world matrix is updated.
    virtual void PrepareFrame() {}
    virtual bool IsVisible() const { return true; }
    // The translation row of the world matrix.
    virtual const D3DXVECTOR3* GetPosition() const;
    // The translation row of the local matrix, writable.
    virtual D3DXVECTOR3* GetLocalPosition();
    virtual void ResetUpdated();
    virtual void SetUpdateAnimation(bool bUpdate) { m_bUpdateAnimation = bUpdate; }
    virtual bool GetUpdateAnimation() const { return m_bUpdateAnimation; }

    const std::string& GetName() const { return m_strName; }
    Object* GetParent() const { return m_pParent; }
    // From the pack; AddChild overwrites it with the parent's name.
    const std::string& GetParentName() const { return m_strParentName; }
    const std::vector<Object*>& GetChildren() const { return m_Children; }

    // Detaches the child from its old parent first.
    void AddChild(Object* pChild);
    // Children that are not in the list change nothing.
    void RemoveChild(Object* pChild);
    // Not owned: the modifier must outlive the object.
    void AddModifier(ObjectModifier* pModifier);

    // The per-frame update of the subtree below this object: its modifiers,
    // then each child's frame, world matrix and own subtree. This object's
    // own world matrix is taken as it stands.
    void UpdateTree();

    // Plays the key frames from offset (ms of playback time) over the range
    // start..end (ms) at the given speed, loops times (-1 endless); a
    // finished playback stays at the range start (rewind) or end. Objects
    // with fewer than two keys or an empty range keep what they have.
    void StartAnimation(float fOffset, unsigned nStart, unsigned nEnd, float fSpeed, int nLoops, bool bRecursive,
                        bool bRewindWhenDone);
    // For the object and its whole subtree; the position does not jump.
    void SetAnimationSpeed(float fSpeed);
    bool IsAnimationStarted(bool bRecursive) const;
    // One process-wide record that the next call overwrites: key 0, or time
    // 0 and the identity for an object without key frames.
    const KeyFrame* GetFirstKeyFrame() const;
    // Distance from the point to the world position, with the table root.
    float GetDistanceTo(float x, float y, float z) const;

    size_t GetKeyFrameCount() const { return m_KeyMatrices.size(); }
    const std::vector<float>& GetKeyFrameTimes() const { return m_KeyTimes; }
    const std::vector<int>& GetSlotTable() const { return m_SlotTable; }
    float GetSlotDuration() const { return m_fSlotDuration; }

    D3DXMATRIX m_LocalMatrix;
    D3DXMATRIX m_WorldMatrix;

    // Playback state. Times in seconds.
    bool m_bRunning;
    int m_nLoopCount;
    float m_fRangeDuration;
    float m_fRangeStart;
    bool m_bRewindWhenDone;
    float m_fLastSampleTime;
    CLocalTimer m_LocalTimer;

    // The animation time range of the pack, milliseconds; the end also
    // bounds sampling.
    int m_nAnimTimeStart;
    int m_nAnimTimeEnd;

    bool m_bHasChildren;
    // Turned toward the billboard camera every frame; the upright flag picks
    // the turn about the own Z axis over the full turn, the roll flag (names
    // beginning "bb3") the roll about the facing and wins over both.
    bool m_bBillboard;
    bool m_bUpright;
    bool m_bRoll;

protected:
    // Samples the key frames at the local timer's time into the local matrix.
    void AdvanceAnimation();
    void ApplyBillboard();

    std::vector<Object*> m_Children; // not owned
    std::string m_strName;
    std::vector<ObjectModifier*> m_Modifiers; // not owned
    Object* m_pParent;
    std::string m_strParentName;

    std::vector<D3DXMATRIX> m_KeyMatrices;
    // Seconds, on the slot grid; the first is 0.
    std::vector<float> m_KeyTimes;
    // Milliseconds a slot lasts; the table gives each slot's key index.
    float m_fSlotDuration;
    std::vector<int> m_SlotTable;

    bool m_bUpdateAnimation;

private:
    void BuildKeyFrames(const ScenePack::ObjectProperties& properties);
};
