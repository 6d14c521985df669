// Key frames of scene objects: the slot grid built from the pack's key
// times, sampling and playback control on the test-mode clock, the object
// tree's update, and the table square root.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Scene/FastSqrt.h"
#include "Scene/Object.h"
#include "Scene/ObjectModifier.h"
#include "SceneTestSupport.h"

using namespace SceneTest;

namespace
{
// Key times of a 30 frames-a-second path: round(k x 1000 / 30) ms.
std::vector<int> PathTimes(int nFrames)
{
    // Rounding makes the steps 33, 34 and 33 ms in turn: 0, 33, 67, 100. So 11 frames end at 333
    // and 101 frames at 3333, the end times the tests pass along with them.
    std::vector<int> times;
    for (int k = 0; k < nFrames; ++k)
        times.push_back(static_cast<int>(std::lround(k * 1000.0 / 30.0)));
    return times;
}

D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// The local X translation after sampling at global time t; the keys of
// MovingProperties move by one unit a millisecond.
float SampleAt(Object& object, double t)
{
    // The clock has to be set before the update, because the update reads it to choose the sample.
    // With an identity parent the local matrix alone carries the result.
    SetClock(t);
    object.UpdateWorldMatrix(Identity());
    return object.m_LocalMatrix._41;
}
} // namespace

TEST(ObjectKeyFrames, KeyTimesBecomeASlotGrid)
{
    struct Case
    {
        const char* pszWhat;
        std::vector<int> times;
        int nAnimTimeEnd;
        float fSlotDuration;
        // The index is the slot and the value is the key in force there. {0, 1, 1, 2} means key 1
        // covers slots 1 and 2 and key 2 begins at slot 3.
        std::vector<int> slots;
        // In seconds, while times, nAnimTimeEnd and fSlotDuration are in milliseconds. These are
        // the times after snapping to the grid, so a key given at 99 ms is expected at 0.1.
        std::vector<float> keyTimes;
    };
    // The fixed step of the 30 fps grid. Keys ending at 99 ms fill three steps, and 99 / 3 would
    // give 33, so this expectation can't come from dividing the end time.
    const float kFrame = 33.333332f;
    // Off the fixed grid the duration is the end time over the last slot's index. With {0, 100,
    // 100, 200} only two keys survive, so it is 200 / 1 = 200 and key 1 lands at 0.2 s, not at its
    // own 0.1 s. Without keys the table still holds one slot.
    const Case cases[] = {
        {"keys 100 ms apart: step 100, slot duration end / 2", {0, 100, 200}, 200, 100.0f, {0, 1, 2}, {0.0f, 0.1f, 0.2f}},
        {"one 66 ms gap alone is its own step", {0, 66}, 66, 66.0f, {0, 1}, {0.0f, 0.066f}},
        {"a 66 ms gap on the 30 fps grid takes two slots, the first keeps the earlier key", {0, 33, 99}, 99, kFrame,
         {0, 1, 1, 2}, {0.0f, 0.033f, 0.1f}},
        {"34 ms steps: the 30 fps grid, slot duration from the end", {0, 34, 100}, 100, 100.0f / 3.0f, {0, 1, 1, 2},
         {0.0f, 0.033f, 0.1f}},
        {"no keys", {}, 0, 0.0f, {0}, {}},
        {"one key", {0}, 0, 0.0f, {0}, {0.0f}},
        {"a key that does not come later ends the keys", {0, 100, 100, 200}, 200, 200.0f, {0, 1}, {0.0f, 0.2f}},
        {"a key earlier than the one before ends the keys", {0, 50, 20}, 50, 50.0f, {0, 1}, {0.0f, 0.05f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        Object object(MovingProperties("Keys", c.times, c.nAnimTimeEnd));
        EXPECT_EQ(object.GetKeyFrameCount(), c.keyTimes.size());
        EXPECT_FLOAT_EQ(object.GetSlotDuration(), c.fSlotDuration);
        EXPECT_EQ(object.GetSlotTable(), c.slots);
        // An assertion that ends the test, because the loop below indexes the object's times by
        // the expected count.
        ASSERT_EQ(object.GetKeyFrameTimes().size(), c.keyTimes.size());
        for (size_t i = 0; i < c.keyTimes.size(); ++i)
            EXPECT_NEAR(object.GetKeyFrameTimes()[i], c.keyTimes[i], 1e-6) << "key " << i;
        // The local matrix starts at key 0, the identity without keys.
        EXPECT_TRUE(MatricesNear(object.m_LocalMatrix, Identity(), 0.0f));
    }
}

// The steps between these keys differ by a millisecond, yet they must all fall on one grid, with
// slot k holding key k. The duration is the fixed 33.333332 and not 3333 / 100 = 33.33.
TEST(ObjectKeyFrames, ACameraPathOf101KeysHasOneKeyASlot)
{
    Object path(MovingProperties("Camera01", PathTimes(101), 3333));
    EXPECT_FLOAT_EQ(path.GetSlotDuration(), 33.333332f);
    ASSERT_EQ(path.GetSlotTable().size(), 101u);
    for (int k = 0; k < 101; ++k)
    {
        EXPECT_EQ(path.GetSlotTable()[k], k);
        // Grid times are rounded to whole milliseconds before they become seconds: key 2 is 66.67,
        // then 67, then 0.067.
        EXPECT_NEAR(path.GetKeyFrameTimes()[k], std::round(k * 33.333332) / 1000.0, 1e-6) << "key " << k;
    }
}

TEST(ObjectKeyFrames, MatrixMessagesGiveAtMost16ValuesAndShortOnesKeepTheIdentityRest)
{
    ScenePack::ObjectProperties properties;
    properties.set_name("Short");
    ScenePack::Matrix* pShort = properties.add_matrixframe()->mutable_matrix();
    for (float v : {2.0f, 3.0f, 4.0f})
        pShort->add_values(v);
    // The object is built before the message is changed below, so each of the two objects reads
    // its own set of values.
    Object shortOne(properties);
    // The three values replace the start of the first row, and the other thirteen elements stay
    // those of the identity.
    EXPECT_TRUE(MatricesNear(shortOne.m_LocalMatrix, std::vector<float>{2, 3, 4, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0.0f));

    ScenePack::Matrix* pLong = properties.mutable_matrixframe(0)->mutable_matrix();
    // The same frame is used again, so its three old values must go first or they would stand
    // ahead of the new ones.
    pLong->clear_values();
    for (int i = 0; i < 20; ++i)
        pLong->add_values(static_cast<float>(i + 1));
    Object longOne(properties);
    EXPECT_TRUE(MatricesNear(longOne.m_LocalMatrix, std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 0.0f));
    // The sixteenth value is the last one taken; 17 to 20 are dropped. The stored key is checked
    // as well as the local matrix.
    EXPECT_EQ(longOne.GetFirstKeyFrame()->matrix._44, 16.0f);
}

TEST(ObjectKeyFrames, PlaybackSamplesBlendNeighbouringKeysAndFollowTheLoopRules)
{
    struct Case
    {
        const char* pszWhat;
        // Offset and range are in milliseconds, while dTime is in seconds on the clock.
        float fOffset;
        unsigned nStart, nEnd;
        float fSpeed;
        // -1 repeats endlessly; a positive number is the count of passes before playback stops.
        int nLoops;
        bool bRewind;
        double dTime;
        float fExpectedX;
        bool bStillRunning;
    };
    // Position is range start + offset + elapsed time x speed, and X equals it in milliseconds. At
    // 4 s the endless loop has 4000 - 3333 = 667 left; at 3.4 s the second pass is at 3400 - 3333
    // = 67. A wrapped range from 3000 reaches 3500 after 0.5 s, past the last key, and holds 3333.
    const Case cases[] = {
        {"between keys 1 and 2 of the path", 0, 0, 3333, 1.0f, -1, false, 0.05, 50.0f, true},
        {"endless loop: 4 s is 0.667 s into the path", 0, 0, 3333, 1.0f, -1, false, 4.0, 667.0f, true},
        {"one pass: stops at the range end", 0, 0, 3333, 1.0f, 1, false, 3.4, 3333.0f, false},
        {"one pass with rewind: stops at the range start", 0, 0, 3333, 1.0f, 1, true, 3.4, 0.0f, false},
        {"two passes: the second is under way", 0, 0, 3333, 1.0f, 2, false, 3.4, 67.0f, true},
        {"a range from 1 s", 0, 1000, 2000, 1.0f, -1, false, 0.5, 1500.0f, true},
        {"twice the speed", 0, 0, 3333, 2.0f, -1, false, 0.5, 1000.0f, true},
        {"an offset of 500 ms", 500, 0, 3333, 1.0f, -1, false, 0.1, 600.0f, true},
        {"a wrapped range samples forward from its start", 0, 3000, 1000, 1.0f, -1, false, 0.2, 3200.0f, true},
        {"a wrapped range past the path's end stays at the last key", 0, 3000, 1000, 1.0f, -1, false, 0.5, 3333.0f,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        // Playback counts from the clock's value at the start call, and the case before left the
        // clock at its own sample time.
        SetClock(0.0);
        Object path(MovingProperties("Path", PathTimes(101), 3333));
        path.StartAnimation(c.fOffset, c.nStart, c.nEnd, c.fSpeed, c.nLoops, false, c.bRewind);
        EXPECT_NEAR(SampleAt(path, c.dTime), c.fExpectedX, 0.05f);
        // Read after the sample at dTime, when the single pass cases are 67 ms beyond their end.
        EXPECT_EQ(path.IsAnimationStarted(false), c.bStillRunning);
    }
}

TEST(ObjectKeyFrames, UnplayableStartsChangeNothingButPassOnToChildren)
{
    SetClock(0.0);
    Object parent(MovingProperties("Static", {0}, 0));
    Object child(MovingProperties("Child", PathTimes(11), 333));
    parent.AddChild(&child);

    Object sameEnds(MovingProperties("SameEnds", PathTimes(11), 333));
    sameEnds.StartAnimation(0, 100, 100, 1.0f, -1, false, false);
    EXPECT_FALSE(sameEnds.IsAnimationStarted(false));
    // Had the empty range been played, X would be 100, its start; 0 shows that the object still
    // stands at key 0.
    EXPECT_EQ(SampleAt(sameEnds, 0.2), 0.0f);

    // The sample above left the clock at 0.2. Starting the child there would put it at 0 instead
    // of 200 after the update below.
    SetClock(0.0);
    // The sixth argument passes the start on to the children, even though the parent, with its
    // single key, can't play. IsAnimationStarted(true) likewise takes the children into account.
    parent.StartAnimation(0, 0, 333, 1.0f, -1, true, false);
    EXPECT_FALSE(parent.IsAnimationStarted(false));
    EXPECT_TRUE(parent.IsAnimationStarted(true));
    SetClock(0.2);
    parent.UpdateTree();
    EXPECT_NEAR(child.m_LocalMatrix._41, 200.0f, 0.05f);
}

TEST(ObjectKeyFrames, ASlowedPathStaysStartedAndDoesNotJump)
{
    SetClock(0.0);
    Object path(MovingProperties("Path", PathTimes(101), 3333));
    Object rider(MovingProperties("Rider", PathTimes(101), 3333));
    path.AddChild(&rider);
    path.StartAnimation(0, 0, 3333, 1.0f, -1, true, false);
    SetClock(1.0);
    // A new speed applies only from now on: 1000 ms are already played, and the next second adds
    // 1000 x 0.0001 = 0.1. Rescaling all the elapsed time would jump back to 0.2. The call has no
    // flag for children, but the rider must slow down too, or it would reach 2000.
    path.SetAnimationSpeed(0.0001f);
    EXPECT_TRUE(path.IsAnimationStarted(true));
    EXPECT_NEAR(SampleAt(path, 2.0), 1000.1f, 0.05f);
    EXPECT_NEAR(SampleAt(rider, 2.0), 1000.1f, 0.05f);
}

TEST(ObjectKeyFrames, ARestartSamplesAtOnceEvenWhereTheClockStood)
{
    SetClock(0.0);
    Object path(MovingProperties("Path", PathTimes(101), 3333));
    path.StartAnimation(0, 0, 3333, 1.0f, -1, false, false);
    EXPECT_NEAR(SampleAt(path, 0.5), 500.0f, 0.05f);
    // Same clock, same playback time, another range: the new range shows.
    path.StartAnimation(500, 1000, 3333, 1.0f, -1, false, false);
    // The restart has no elapsed time but an offset of 500, the same playback time as before.
    // Keeping the earlier sample because no time had passed would still show 500.
    EXPECT_NEAR(SampleAt(path, 0.5), 1500.0f, 0.05f);
}

TEST(ObjectKeyFrames, AnEndFarPastTheLastKeyReadsTheLastSlot)
{
    // On the 30 fps grid the slot duration is fixed, so positions up to the
    // end of 1 s would index far past the three slots.
    SetClock(0.0);
    Object late(MovingProperties("Late", {0, 33, 66}, 1000));
    late.StartAnimation(0, 0, 1000, 1.0f, -1, false, false);
    // Key 2 sits on the grid at 67 ms: halfway from key 1 is 49.5.
    EXPECT_NEAR(SampleAt(late, 0.05), 49.5f, 0.05f);
    // 500 ms would be slot 15, while the last slot is 2, so the sample stays on the last key.
    EXPECT_EQ(SampleAt(late, 0.5), 66.0f);
    // Just short of the range end; at 1 s the endless loop would begin again at key 0.
    EXPECT_EQ(SampleAt(late, 0.999), 66.0f);
}

TEST(ObjectKeyFrames, FirstKeyFrameIsKeyZeroOrTheIdentity)
{
    Object keyed(MovingProperties("Keyed", {0, 100}, 100));
    Object bare("Bare");
    const KeyFrame* pFirst = keyed.GetFirstKeyFrame();
    EXPECT_EQ(pFirst->fTime, 0.0f);
    EXPECT_TRUE(MatricesNear(pFirst->matrix, Translation(0, 0, 0), 0.0f));
    // An object built from a name alone has no keys, yet the pointer can be used without a null
    // check.
    EXPECT_TRUE(MatricesNear(bare.GetFirstKeyFrame()->matrix, Identity(), 0.0f));
}

namespace
{
// Moves its object 5 up the Z axis and notes the world X it saw.
class RecordingModifier : public ObjectModifier
{
public:
    void Apply(Object* pObject) override
    {
        // Noted before the change below, so the entry shows the world matrix as the modifier
        // received it.
        seen.push_back(pObject->m_WorldMatrix._41);
        pObject->m_WorldMatrix._43 += 5.0f;
    }
    std::vector<float> seen;
};
} // namespace

TEST(ObjectTree, WorldIsLocalTimesParentAndModifiersComeBeforeChildren)
{
    Object root("Root");
    Object child("Child");
    Object grandchild("Grandchild");
    // Set directly, because UpdateTree leaves the world matrix of the object it is called on alone
    // and computes those of its descendants.
    root.m_WorldMatrix = Translation(10, 0, 0);
    child.m_LocalMatrix = Translation(1, 0, 0);
    grandchild.m_LocalMatrix = Translation(0, 1, 0);
    root.AddChild(&child);
    child.AddChild(&grandchild);
    RecordingModifier modifier;
    child.AddModifier(&modifier);

    root.UpdateTree();
    EXPECT_TRUE(MatricesNear(root.m_WorldMatrix, Translation(10, 0, 0), 0.0f)) << "the root keeps its own world";
    EXPECT_TRUE(MatricesNear(child.m_WorldMatrix, Translation(11, 0, 5), 0.0f));
    // The Z of 5 comes from the child's modifier, so the child's modifiers must have run before
    // the grandchild took over its world matrix.
    EXPECT_TRUE(MatricesNear(grandchild.m_WorldMatrix, Translation(11, 1, 5), 0.0f));
    // 10 + 1: the modifier runs once the world matrix is computed. Compared before the second
    // update, which adds another entry.
    EXPECT_EQ(modifier.seen, std::vector<float>{11.0f});
    // The modifier's change does not pile up: every frame starts from the local matrix.
    root.UpdateTree();
    EXPECT_TRUE(MatricesNear(child.m_WorldMatrix, Translation(11, 0, 5), 0.0f));
    // From (11, 1, 5) the offset is (0, 3, 4), whose length is 5.
    EXPECT_NEAR(grandchild.GetDistanceTo(11, 4, 9), 5.0f, 1e-3f);
}

TEST(ObjectTree, AChildMovesBetweenParents)
{
    Object first("First");
    Object second("Second");
    Object child("Child");
    first.AddChild(&child);
    // Adding to a second parent must also take the child out of the first one's list and clear
    // that parent's flag, so that an object has one parent at a time.
    second.AddChild(&child);
    EXPECT_TRUE(first.GetChildren().empty());
    EXPECT_FALSE(first.m_bHasChildren);
    EXPECT_EQ(child.GetParent(), &second);
    EXPECT_EQ(child.GetParentName(), "Second");
    EXPECT_EQ(second.GetChildren(), std::vector<Object*>{&child});

    Object stranger("Stranger");
    // Removing an object that isn't a child must leave the list and the flag as they are.
    second.RemoveChild(&stranger);
    EXPECT_TRUE(second.m_bHasChildren);
    second.RemoveChild(&child);
    EXPECT_FALSE(second.m_bHasChildren);
}

TEST(FastSqrt, TableRootsAreCloseToTheRealOnes)
{
    EXPECT_EQ(FastSqrt(0.0f), 0.0f);
    EXPECT_EQ(FastSqrt(4.0f), 2.0f);
    EXPECT_EQ(FastSqrt(1.0f), 1.0f);
    EXPECT_NEAR(FastSqrt(2.0f), 1.4142135f, 1.4142135f / 32768.0f);
    const float values[] = {1e-20f, 3e-8f, 0.001f, 0.3f, 0.5f, 0.99999f, 1.5f, 3.0f, 7.9f, 123.456f, 65536.0f, 1e12f, 3e30f};
    for (float v : values)
    {
        const double exact = std::sqrt(static_cast<double>(v));
        // The tolerance is relative, since the roots run from 1e-10 to about 1.7e15 and no fixed
        // bound would suit both ends.
        EXPECT_NEAR(FastSqrt(v), exact, exact / 16384.0) << v;
    }
}
