// Key-frame playback of an object's local placement.
//
// The pack's key times (ms) are laid on a grid of equal slots so that a
// playback position finds its key with one table read: the slot table gives,
// for every slot, the key that begins at or before it. Packs made at 30
// frames a second step by 33 or 34 ms; their grid step is the exact 1000/30.
#include "Scene/Object.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "Scene/MatrixHelpers.h"
#include "Scene/Scene.pb.h"
#include "Utils/Log.h"

namespace
{
// The float nearest 1000/30.
const float kFrameStep30 = 33.333332f;
// Keys are counted in 16 bits.
const int kMaxKeyFrames = 65535;
// Samples closer than this to the last one are skipped.
const double kSampleEpsilon = 1e-5;
// The most slots a table may hold: over nine hours at 30 frames a second in
// 4 MiB. Keys far apart at a fine step would ask for gigabytes.
const int64_t kMaxSlots = int64_t(1) << 20;

// Two int32 key times differ by up to 2^32: the gap is counted in 64 bits.
int64_t KeyGap(const ScenePack::ObjectProperties& properties, int i)
{
    return static_cast<int64_t>(properties.matrixframe(i).time()) - properties.matrixframe(i - 1).time();
}

int64_t KeySlots(int64_t nGap, float fStep)
{
    return static_cast<int64_t>(roundf(static_cast<float>(nGap) / fStep));
}
} // namespace

void Object::BuildKeyFrames(const ScenePack::ObjectProperties& properties)
{
    m_SlotTable.assign(1, 0);
    // Only keys whose times keep increasing are played: a key that does not
    // come after the one before it ends the list there. An object without
    // keys stands at the identity.
    int n = properties.matrixframe_size() < kMaxKeyFrames ? properties.matrixframe_size() : kMaxKeyFrames;
    for (int i = 1; i < n; ++i)
    {
        if (properties.matrixframe(i).time() <= properties.matrixframe(i - 1).time())
        {
            n = i;
            break;
        }
    }
    if (n == 0)
        return;

    m_KeyMatrices.resize(n);
    m_KeyTimes.assign(n, 0.0f);
    MatrixFromMessage(properties.matrixframe(0).matrix(), &m_KeyMatrices[0]);
    m_LocalMatrix = m_KeyMatrices[0];
    if (n == 1)
        return;

    int64_t nMinGap = std::numeric_limits<int64_t>::max();
    for (int i = 1; i < n; ++i)
        nMinGap = std::min(nMinGap, KeyGap(properties, i));
    const float fStep = std::llabs(nMinGap - 33) <= 1 ? kFrameStep30 : static_cast<float>(nMinGap);

    // Counted exactly: a total summed in floats loses single slots past 2^24,
    // and the table would then be shorter than the loop below fills.
    int64_t nTotal = 1;
    for (int i = 1; i < n && nTotal <= kMaxSlots; ++i)
        nTotal += KeySlots(KeyGap(properties, i), fStep);
    if (nTotal > kMaxSlots)
    {
        LogPrintf(&g_Log, "ERROR: object %s, animation left out: keys from %d to %d ms would take more than %d slots\n",
                  m_strName.c_str(), properties.matrixframe(0).time(), properties.matrixframe(n - 1).time(),
                  static_cast<int>(kMaxSlots));
        // The object stands still at its first key.
        m_KeyMatrices.resize(1);
        m_KeyTimes.assign(1, 0.0f);
        return;
    }
    m_SlotTable.assign(static_cast<size_t>(nTotal), 0);

    if (nMinGap == 33)
        m_fSlotDuration = kFrameStep30;
    else if (nTotal > 1)
        m_fSlotDuration = static_cast<float>(static_cast<unsigned>(m_nAnimTimeEnd)) / static_cast<float>(nTotal - 1);
    else
        m_fSlotDuration = 0.0f;

    int64_t s = 1;
    float fAccumulated = m_fSlotDuration;
    for (int i = 1; i < n && s < nTotal; ++i)
    {
        const int64_t c = KeySlots(KeyGap(properties, i), fStep);
        for (int64_t j = 0; j < c - 1 && s < nTotal; ++j)
        {
            m_SlotTable[s] = i - 1;
            fAccumulated += m_fSlotDuration;
            ++s;
        }
        if (s == nTotal)
            break;
        m_SlotTable[s] = i;
        MatrixFromMessage(properties.matrixframe(i).matrix(), &m_KeyMatrices[i]);
        m_KeyTimes[i] = static_cast<float>(static_cast<float>(static_cast<int>(roundf(fAccumulated))) * 0.001);
        fAccumulated += m_fSlotDuration;
        ++s;
    }
}

void Object::AdvanceAnimation()
{
    if (!m_bRunning)
        return;
    const double t = m_LocalTimer.GetTime();
    if (std::fabs(m_fLastSampleTime - t) <= kSampleEpsilon)
        return;
    m_fLastSampleTime = static_cast<float>(t);

    double r = std::fmod(t, static_cast<double>(m_fRangeDuration));
    if (r < 0.0)
        r += m_fRangeDuration;
    if (m_nLoopCount != -1 && std::floor(t / m_fRangeDuration) >= m_nLoopCount)
    {
        m_bRunning = false;
        r = m_bRewindWhenDone ? 0.0 : m_fRangeDuration;
    }
    const float fPos = m_fRangeStart + static_cast<float>(r);

    const size_t nLast = m_KeyMatrices.size() - 1;
    if (fPos >= static_cast<float>(static_cast<float>(static_cast<unsigned>(m_nAnimTimeEnd)) * 0.001) ||
        !(m_fSlotDuration > 0.0f))
    {
        m_LocalMatrix = m_KeyMatrices[nLast];
        return;
    }
    // An animation end past the last key's slot would read past the table.
    // Clamped before the conversion: a float past the int range has no int.
    const float fSlot = (fPos / m_fSlotDuration) * 1000.0f;
    const float fLastSlot = static_cast<float>(m_SlotTable.size() - 1);
    const int nSlot = fSlot > 0.0f ? static_cast<int>(std::min(fSlot, fLastSlot)) : 0;
    const size_t k = static_cast<size_t>(m_SlotTable[nSlot]);
    if (k >= nLast)
    {
        m_LocalMatrix = m_KeyMatrices[nLast];
        return;
    }
    const float fSpan = m_KeyTimes[k + 1] - m_KeyTimes[k];
    const float f = fSpan > 0.0f ? (fPos - m_KeyTimes[k]) / fSpan : 0.0f;
    const float* a = m_KeyMatrices[k];
    const float* b = m_KeyMatrices[k + 1];
    float* out = m_LocalMatrix;
    for (int i = 0; i < 16; ++i)
        out[i] = a[i] * (1.0f - f) + b[i] * f;
}

void Object::StartAnimation(float fOffset, unsigned nStart, unsigned nEnd, float fSpeed, int nLoops, bool bRecursive,
                            bool bRewindWhenDone)
{
    if (m_KeyMatrices.size() >= 2 && nStart != nEnd)
    {
        // A range whose end lies before its start wraps past the last key.
        const float fDuration = nStart < nEnd
            ? static_cast<float>(static_cast<float>(nEnd - nStart) * 0.001)
            : static_cast<float>(m_KeyTimes.back() - static_cast<float>(nStart - nEnd) * 0.001);
        // A wrapped range longer than the path leaves nothing to play.
        if (fDuration > 0.0f)
        {
            m_nLoopCount = nLoops;
            m_fRangeStart = static_cast<float>(static_cast<float>(nStart) * 0.001);
            m_fRangeDuration = fDuration;
            m_LocalTimer.SetSpeed(fSpeed);
            m_bRunning = true;
            m_LocalTimer.SetTime(static_cast<float>(fOffset * 0.001));
            m_bRewindWhenDone = bRewindWhenDone;
            // The first sample after a start is always taken, even when the
            // clock stands where the last one was taken.
            m_fLastSampleTime = std::numeric_limits<float>::quiet_NaN();
        }
    }
    if (bRecursive)
    {
        for (Object* pChild : m_Children)
            pChild->StartAnimation(fOffset, nStart, nEnd, fSpeed, nLoops, true, bRewindWhenDone);
    }
}

void Object::SetAnimationSpeed(float fSpeed)
{
    m_LocalTimer.SetSpeed(fSpeed);
    for (Object* pChild : m_Children)
        pChild->SetAnimationSpeed(fSpeed);
}

bool Object::IsAnimationStarted(bool bRecursive) const
{
    if (m_bRunning)
        return true;
    if (!bRecursive)
        return false;
    for (const Object* pChild : m_Children)
    {
        if (pChild->IsAnimationStarted(true))
            return true;
    }
    return false;
}

const KeyFrame* Object::GetFirstKeyFrame() const
{
    static KeyFrame s_KeyFrame;
    s_KeyFrame.fTime = 0.0f;
    if (m_KeyMatrices.empty())
        D3DXMatrixIdentity(&s_KeyFrame.matrix);
    else
        s_KeyFrame.matrix = m_KeyMatrices[0];
    return &s_KeyFrame;
}
