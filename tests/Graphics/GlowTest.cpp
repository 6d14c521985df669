// The glow against the recording fake device: the blur settings it derives,
// its tuning keys, the rectangle and zoom it renders through, how it forces
// its sources visible, and what it adds onto the frame.
#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeDeviceTest.h"
#include "Graphics/Glow.h"
#include "Graphics/GlowSource.h"
#include "Utils/TuningControl.h"

namespace
{

// A source with a fixed screen extent that notes what it saw when drawn.
class FakeGlowSource : public GlowSource
{
public:
    // Extents are in pixels, in the order minX, minY, maxX, maxY. The tests work with an 800 x 600
    // screen, so (80, 60, 240, 180) covers the fractions 0.1 to 0.3 both ways.
    FakeGlowSource(float minX, float minY, float maxX, float maxY) : m_Extent{minX, minY, maxX, maxY} {}

    bool IsVisible() const override { return m_bVisible; }
    void SetVisibleFlag(bool bVisible) override { m_bVisible = bVisible; }
    // The recursive form passes the flag down through geometry children. A child with m_bGeometry
    // false keeps its own flag, and its subtree is not entered.
    void SetVisible(bool bVisible, bool bRecursive) override
    {
        m_bVisible = bVisible;
        if (bRecursive)
            for (FakeGlowSource* pChild : m_Children)
                if (pChild && pChild->m_bGeometry)
                    pChild->SetVisible(bVisible, true);
    }
    int GetChildCount() const override { return static_cast<int>(m_Children.size()); }
    // Gives null for a child that is not geometry, so a caller looping to GetChildCount() has to
    // step over gaps. The index is not range-checked.
    GlowSource* GetGeomChild(int nIndex) override
    {
        FakeGlowSource* pChild = m_Children[static_cast<size_t>(nIndex)];
        return pChild->m_bGeometry ? pChild : nullptr;
    }
    int GetPartCount() const override { return m_nParts; }
    // Draws nothing. It notes the part, the source's own flag and the direct children's flags as
    // they stand during the call, for example "part 0 visible 1 0 1".
    void Render(IDirect3DDevice9*, int nPart) override
    {
        std::string seen = "part " + std::to_string(nPart) + (m_bVisible ? " visible" : " hidden");
        // Children that are not geometry are listed too, so a test can tell that their flags were
        // left alone. The entries must not be null here.
        for (FakeGlowSource* pChild : m_Children)
            seen += pChild->m_bVisible ? " 1" : " 0";
        m_Seen.push_back(seen);
        // The projection has to be copied during the draw, because the glow puts the old one back
        // before its Render returns. With several parts the last one's copy remains.
        m_Projection = CDeviceStateCache::Instance()->GetTransform(D3DTS_PROJECTION);
    }
    void ProjectToScreen(float& fMinX, float& fMinY, float& fMaxX, float& fMaxY) override
    {
        fMinX = m_Extent[0];
        fMinY = m_Extent[1];
        fMaxX = m_Extent[2];
        fMaxY = m_Extent[3];
    }

    float m_Extent[4];
    bool m_bVisible = true;
    // False makes GetGeomChild return null for this child and shuts it out of the recursive
    // SetVisible.
    bool m_bGeometry = true;
    int m_nParts = 1;
    // Not owned: the tests point these at sources on their own stack.
    std::vector<FakeGlowSource*> m_Children;
    std::vector<std::string> m_Seen;
    // Holds nothing meaningful until Render has run once.
    D3DXMATRIX m_Projection;
};

// Nothing of the box in view: the extent keeps its starting values.
const float kOffScreen[4] = {FLT_MAX, FLT_MAX, FLT_MIN, FLT_MIN};

// Fixture with a glow that is ready to render: a 64 x 64 target, a blur reading from that target,
// and a perspective projection set in the state cache. Tests add their sources and change single
// settings from there.
class GlowTest : public FakeDeviceTest
{
protected:
    void SetUp() override
    {
        FakeDeviceTest::SetUp();
        m_pGlow.reset(new Glow());
        // The target must exist before the blur is built, since the blur takes the target's
        // texture as its source. If this assertion fails, gtest skips the test body.
        ASSERT_EQ(S_OK, m_pGlow->GetRenderTarget().Init(m_pDevice, true, 64, 64));
        m_pGlow->SetBlur(std::unique_ptr<CRandomBlur>(
            new CRandomBlur(m_pDevice, m_pGlow->GetRenderTarget().GetTexture(), 64, 64)));
        m_pGlow->SetReady(true);
        // With no widening, the rectangle equals the sources' extent, which keeps the expected
        // numbers simple.
        m_pGlow->SetViewportExtents(0.0f, 0.0f, 0.0f, 0.0f);
        m_pGlow->SetUseAdvancedSettings(true);
        // Displacement 0.01, two passes and four taps: enough for the blur to really draw, so its
        // result is a texture other than its source.
        m_pGlow->SetAdvancedSettings(0.01f, 2, 4);
        m_pGlow->SetNumAdds(1);
        D3DXMatrixPerspectiveFovLH(&m_Projection, 1.0f, 4.0f / 3.0f, 1.0f, 100.0f);
        // Set through the cache, because the fake source reads the projection from there.
        // m_Projection stays as the reference for what must be restored.
        m_pCache->SetTransform(D3DTS_PROJECTION, &m_Projection);
    }

    void TearDown() override
    {
        // The glow holds a target and a blur made from the device, so it goes before the base
        // class tears down.
        m_pGlow.reset();
        FakeDeviceTest::TearDown();
    }

    // Quads that DXUtil::DrawQuad drew (its vertices are 28 bytes).
    size_t QuadDraws() const
    {
        // args[3] is the vertex stride. The blur also draws with DrawPrimitiveUP, but its vertices
        // are 24, 48 or 80 bytes, so its draws are not counted here.
        size_t count = 0;
        for (const FakeCall& call : CallsTo("DrawPrimitiveUP"))
            if (call.args[3] == 28)
                ++count;
        return count;
    }

    std::unique_ptr<Glow> m_pGlow;
    D3DXMATRIX m_Projection;
};

// With advanced settings off, the total is spread over passes (at most 5 in these rows), taps (at
// most 4) and then displacement. The rows fit 0.000001 plus 0.0001 for each unit above 5: a total
// of 60 gives 55 * 0.0001 + 0.000001 = 0.005501. With them on, the total is ignored and negative
// counts become 0, while a negative displacement is kept.
TEST(GlowSettings, BlurFollowsTheTotalOrTheAdvancedValues)
{
    const struct
    {
        bool advanced;
        int total;
        float disp;
        int iterations, steps;
        int passes, taps;
        float displacement;
    } cases[] = {
        {false, -3, 0, 0, 0, 0, 0, 0.0f},
        {false, 0, 0, 0, 0, 0, 0, 0.0f},
        {false, 1, 0, 0, 0, 1, 0, 0.000001f},
        {false, 3, 0, 0, 0, 3, 2, 0.000001f},
        {false, 4, 0, 0, 0, 4, 3, 0.000001f},
        {false, 5, 0, 0, 0, 5, 4, 0.000001f},
        {false, 60, 0, 0, 0, 5, 4, 0.005501f},
        {true, 60, 0.019f, 9, 8, 9, 8, 0.019f},
        {true, 60, -0.5f, -2, -1, 0, 0, -0.5f},
    };
    for (const auto& c : cases)
    {
        // A new glow for each row, so no setting carries over from the row before.
        Glow glow;
        glow.SetUseAdvancedSettings(c.advanced);
        glow.SetTotalBlur(static_cast<float>(c.total));
        glow.SetAdvancedSettings(c.disp, c.iterations, c.steps);
        const Glow::BlurSettings settings = glow.ComputeBlurSettings();
        EXPECT_EQ(c.passes, settings.nPasses) << c.advanced << " " << c.total;
        EXPECT_EQ(c.taps, settings.nTaps) << c.advanced << " " << c.total;
        EXPECT_FLOAT_EQ(c.displacement, settings.fDisplacement) << c.advanced << " " << c.total;
    }
}

TEST_F(GlowTest, TuningKeysGetTheirDefaultsOrTheShippedValuesAndFollowChanges)
{
    {
        TuningControl tuning;
        Glow glow;
        // The blur is set before BindTuning because the modulate factor lives in the blur, not in
        // the glow.
        glow.SetBlur(std::unique_ptr<CRandomBlur>(new CRandomBlur(m_pDevice, m_pGlow->GetRenderTarget().GetTexture(), 0, 0)));
        // An odd starting value, so the check for 1.0 below proves that binding overwrote it.
        glow.GetBlur()->m_fModulateFactor = 7.0f;
        glow.BindTuning(tuning, "Halo");
        EXPECT_EQ(10, glow.GetTotalBlur());
        EXPECT_EQ(3, glow.GetNumAdds());
        EXPECT_FALSE(glow.GetUseAdvancedSettings());
        EXPECT_EQ(0.0f, glow.GetDisplacement());
        EXPECT_EQ(0, glow.GetIterations());
        EXPECT_EQ(0, glow.GetSteps());
        const Glow::Rect extents = glow.GetViewportExtents();
        EXPECT_FLOAT_EQ(0.1f, extents.fLeft);
        EXPECT_FLOAT_EQ(0.1f, extents.fTop);
        EXPECT_FLOAT_EQ(0.1f, extents.fRight);
        EXPECT_FLOAT_EQ(0.1f, extents.fBottom);
        EXPECT_TRUE(glow.GetUseTextureSpaceOptimization());
        EXPECT_FALSE(glow.GetDrawSource());
        EXPECT_EQ(1.0f, glow.GetBlur()->m_fModulateFactor);
        // The advanced keys are registered even though advanced settings are off by default, so
        // they can be edited before the switch is turned on.
        for (const char* pszKey : {"Halo.UseAdvancedSettings", "Halo.Disp", "Halo.IterNum", "Halo.StepNum"})
            EXPECT_TRUE(tuning.HasKey(pszKey)) << pszKey;
    }

    TuningControl tuning;
    // The first number after a key is its value. Most differ from the defaults checked above, so a
    // key that was missed or bound under a wrong name shows up.
    ASSERT_TRUE(tuning.LoadControlText("Glow.TotalBlur 60 <0, > (int)\n"
                                       "Glow.NumAdds 1 <0, > (int)\n"
                                       "Glow.UseAdvancedSettings 1 (bool)\n"
                                       "Glow.Disp 0.019 0.001\n"
                                       "Glow.IterNum 9 <0, > (int)\n"
                                       "Glow.StepNum 8 <0, > (int)\n"
                                       "Glow.ViewportExtents.Left 0.02 0.01 <0, 1>\n"
                                       "Glow.ViewportExtents.Top 0.03 0.01 <0, 1>\n"
                                       "Glow.ViewportExtents.Right 0.04 0.01 <0, 1>\n"
                                       "Glow.ViewportExtents.Bottom 0.05 0.01 <0, 1>\n"
                                       "Glow.UseTextureSpaceOptimization 0 (bool)\n"
                                       "Glow.DrawSource 0 (bool)\n"
                                       "Glow.ModulateFactor 0.8 0.1\n"));
    // These keys already exist, so binding takes their loaded values in place of the defaults: a
    // total blur of 60, not 10.
    m_pGlow->BindTuning(tuning, "Glow");
    EXPECT_EQ(60, m_pGlow->GetTotalBlur());
    EXPECT_EQ(1, m_pGlow->GetNumAdds());
    EXPECT_TRUE(m_pGlow->GetUseAdvancedSettings());
    EXPECT_FLOAT_EQ(0.019f, m_pGlow->GetDisplacement());
    EXPECT_EQ(9, m_pGlow->GetIterations());
    EXPECT_EQ(8, m_pGlow->GetSteps());
    // Four different values, so two sides swapped in the binding would be caught.
    const Glow::Rect extents = m_pGlow->GetViewportExtents();
    EXPECT_FLOAT_EQ(0.02f, extents.fLeft);
    EXPECT_FLOAT_EQ(0.03f, extents.fTop);
    EXPECT_FLOAT_EQ(0.04f, extents.fRight);
    EXPECT_FLOAT_EQ(0.05f, extents.fBottom);
    EXPECT_FALSE(m_pGlow->GetUseTextureSpaceOptimization());
    EXPECT_FLOAT_EQ(0.8f, m_pGlow->GetBlur()->m_fModulateFactor);

    // Edits on the panel reach the glow, truncated where they are counts.
    tuning.NotifyChange("Glow.TotalBlur", 7.9f);
    // Truncated, not rounded: 7.9 gives 7.
    EXPECT_EQ(7, m_pGlow->GetTotalBlur());
    tuning.NotifyChange("Glow.DrawSource", 0.6f);
    // A switch counts as on above one half: 0.6 turns it on, while exactly 0.5 turns it off.
    EXPECT_TRUE(m_pGlow->GetDrawSource());
    tuning.NotifyChange("Glow.DrawSource", 0.5f);
    EXPECT_FALSE(m_pGlow->GetDrawSource());
    tuning.NotifyChange("Glow.ModulateFactor", 0.5f);
    EXPECT_EQ(0.5f, m_pGlow->GetBlur()->m_fModulateFactor);
    *tuning.GetValueRef("Glow.StepNum") = 3.7f;
    // The stored value is changed as well as announced. The displacement, iterations and steps
    // share one setter, so the check that iterations stay at 9 shows that an edit to one leaves
    // its neighbour intact.
    tuning.NotifyChange("Glow.StepNum", 3.7f);
    EXPECT_EQ(3, m_pGlow->GetSteps());
    EXPECT_EQ(9, m_pGlow->GetIterations());
}

// ComputeRect joins the sources' pixel extents, divides by the screen size and moves each side
// outwards by the viewport extents. Its result says whether there is anything to draw.
TEST_F(GlowTest, RectangleIsTheSourcesExtentWidenedAndNotClamped)
{
    // As fractions of 800 x 600, left is 0.1 to 0.3 both ways, right is 0.5 to 0.7 by 0.5 to 0.75,
    // and beyond runs from -0.2 to 0.5 by 0.5 to 1.5.
    FakeGlowSource left(80, 60, 240, 180), right(400, 300, 560, 450), beyond(-160, 300, 400, 900);
    // FLT_MIN is the smallest positive normal float, not the most negative one. The minima
    // therefore exceed the maxima, and joining this extent with a real one leaves the real one
    // unchanged.
    FakeGlowSource offScreen(kOffScreen[0], kOffScreen[1], kOffScreen[2], kOffScreen[3]);
    const struct
    {
        const char* name;
        bool optimise;
        std::vector<GlowSource*> sources;
        // Applied to all four sides: 0.02 turns 0.1 to 0.3 into 0.08 to 0.32. A negative value
        // shrinks: -0.15 takes 0.3 off a width of 0.2, leaving no area.
        float extent;
        // An empty source list counts as the whole screen, but a list holding just a null does not
        // and gives false.
        bool onScreen;
        Glow::Rect rect;
    } cases[] = {
        {"one source", true, {&left}, 0.0f, true, {0.1f, 0.1f, 0.3f, 0.3f}},
        {"two sources and a null", true, {&left, nullptr, &right}, 0.0f, true, {0.1f, 0.1f, 0.7f, 0.75f}},
        {"widened", true, {&left}, 0.02f, true, {0.08f, 0.08f, 0.32f, 0.32f}},
        {"beyond the screen", true, {&beyond}, 0.0f, true, {-0.2f, 0.5f, 0.5f, 1.5f}},
        {"no sources", true, {}, 0.1f, true, {-0.1f, -0.1f, 1.1f, 1.1f}},
        {"not optimised", false, {&left}, 0.1f, true, {0.0f, 0.0f, 1.0f, 1.0f}},
        {"off screen", true, {&offScreen}, 0.1f, false, {}},
        {"off screen and on", true, {&offScreen, &left}, 0.0f, true, {0.1f, 0.1f, 0.3f, 0.3f}},
        {"only null sources", true, {nullptr}, 0.1f, false, {}},
        {"no area", true, {&left}, -0.15f, false, {}},
    };
    for (const auto& c : cases)
    {
        Glow glow;
        glow.SetUseTextureSpaceOptimization(c.optimise);
        glow.SetViewportExtents(c.extent, c.extent, c.extent, c.extent);
        for (GlowSource* pSource : c.sources)
            glow.AddGlowObject(pSource);
        Glow::Rect rect;
        // The rectangle is compared only where the call reports true; for the other rows its
        // contents are not relied on.
        ASSERT_EQ(c.onScreen, glow.ComputeRect(800.0f, 600.0f, rect)) << c.name;
        if (!c.onScreen)
            continue;
        EXPECT_FLOAT_EQ(c.rect.fLeft, rect.fLeft) << c.name;
        EXPECT_FLOAT_EQ(c.rect.fTop, rect.fTop) << c.name;
        EXPECT_FLOAT_EQ(c.rect.fRight, rect.fRight) << c.name;
        EXPECT_FLOAT_EQ(c.rect.fBottom, rect.fBottom) << c.name;
    }
}

// Follows one Render from start to end: the target and viewport during the draw, the zoomed
// projection the source saw, and the device state restored afterwards.
TEST_F(GlowTest, SourcesAreDrawnThroughAProjectionZoomedOntoTheirRectangle)
{
    FakeGlowSource source(80, 60, 240, 180); // 0.1 to 0.3 of 800 x 600
    source.m_nParts = 2;
    m_pGlow->AddGlowObject(&source);
    IDirect3DSurface9* pBackBuffer = m_pDevice->m_pRenderTarget;
    int callbacks = 0;
    // Runs once per Render, not once per part, while the glow's target is bound. The lambda refers
    // to locals of this test, so the glow must not render after the test body ends.
    m_pGlow->AddCallback([&]() {
        ++callbacks;
        EXPECT_NE(pBackBuffer, m_pDevice->m_pRenderTarget); // drawn into the glow's target
        EXPECT_EQ(64u, m_pDevice->m_Viewport.Width);
    });
    m_pGlow->Render();
    ASSERT_EQ(2u, source.m_Seen.size());
    EXPECT_EQ(1, callbacks);

    // The rectangle's corners land on the target's corners.
    const D3DXMATRIX& zoom = m_pGlow->GetTargetTransform();
    const struct
    {
        float fx, fy, x, y;
    } corners[] = {{0.1f, 0.1f, -1.0f, 1.0f}, {0.3f, 0.3f, 1.0f, -1.0f}, {0.2f, 0.2f, 0.0f, 0.0f}};
    for (const auto& corner : corners)
    {
        // Turns a screen fraction into clip space, where y points up: (0.1, 0.1) becomes (-0.8,
        // 0.8). The rectangle spans -0.8 to -0.4 in x, so the zoom scales by 5 and shifts by 3:
        // -0.8 * 5 + 3 = -1.
        const D3DXVECTOR4 clip(2.0f * corner.fx - 1.0f, 1.0f - 2.0f * corner.fy, 0.5f, 1.0f);
        D3DXVECTOR4 zoomed;
        D3DXVec4Transform(&zoomed, &clip, &zoom);
        EXPECT_NEAR(corner.x, zoomed.x / zoomed.w, 1e-5f) << corner.fx;
        EXPECT_NEAR(corner.y, zoomed.y / zoomed.w, 1e-5f) << corner.fy;
    }
    // D3DX multiplies row vectors from the left, so the projection comes first and the zoom acts
    // on its clip-space result. The reverse order would give another matrix.
    const D3DXMATRIX expected = m_Projection * zoom;
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expected[i], source.m_Projection[i]) << i;

    // Everything as it was.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m_Projection[i], m_pCache->GetTransform(D3DTS_PROJECTION)[i]) << i;
    // Whatever levels Render opened in the state cache are closed again.
    EXPECT_EQ(0, m_pCache->GetLevel());
    EXPECT_EQ(pBackBuffer, m_pDevice->m_pRenderTarget);
    EXPECT_EQ(800u, m_pDevice->m_Viewport.Width);
    // 0xF enables writes to red, green, blue and alpha.
    EXPECT_EQ(static_cast<DWORD>(0xF), m_pCache->GetRenderState(D3DRS_COLORWRITEENABLE));
}

// The full rectangle, 0 to 1 both ways, already fills clip space from -1 to 1, so there is nothing
// to scale or shift.
TEST_F(GlowTest, WholeViewportWithoutTheOptimisationGivesTheIdentityZoom)
{
    FakeGlowSource source(80, 60, 240, 180);
    m_pGlow->AddGlowObject(&source);
    m_pGlow->SetUseTextureSpaceOptimization(false);
    m_pGlow->Render();
    ASSERT_EQ(1u, source.m_Seen.size());
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(identity[i], m_pGlow->GetTargetTransform()[i]) << i;
}

// Render shows a hidden source together with its geometry children for the length of the draw,
// then applies the source's own flag to them again.
TEST_F(GlowTest, HiddenSourceAndItsGeometryChildrenShowOnlyWhileDrawn)
{
    FakeGlowSource parent(80, 60, 240, 180), shownChild(0, 0, 1, 1), hiddenChild(0, 0, 1, 1), light(0, 0, 1, 1);
    parent.m_bVisible = false;
    parent.m_nParts = 3;
    shownChild.m_bVisible = true;
    hiddenChild.m_bVisible = false;
    light.m_bGeometry = false;
    light.m_bVisible = false;
    // The light sits between the two geometry children, so a loop that stopped at the null from
    // GetGeomChild would miss hiddenChild.
    parent.m_Children = {&shownChild, &light, &hiddenChild};
    m_pGlow->AddGlowObject(nullptr);
    m_pGlow->AddGlowObject(&parent);

    m_pGlow->Render();
    // The digits follow the order of m_Children: both geometry children are shown and the light in
    // the middle stays hidden, for each of the three parts.
    EXPECT_EQ((std::vector<std::string>{"part 0 visible 1 0 1", "part 1 visible 1 0 1", "part 2 visible 1 0 1"}),
              parent.m_Seen);
    // Afterwards the children follow the parent's own flag.
    EXPECT_FALSE(parent.m_bVisible);
    // This child was visible before Render. Its earlier flag is not remembered, so it ends hidden
    // like its parent.
    EXPECT_FALSE(shownChild.m_bVisible);
    EXPECT_FALSE(hiddenChild.m_bVisible);
    EXPECT_FALSE(light.m_bVisible);
}

// The quads on the frame are the adds, with a negative count taken as 0, plus one if the source is
// drawn: 2 adds and the source give 3, -1 and the source give 1.
TEST_F(GlowTest, AddsTheBlurAsOftenAsAskedAndTheSourceWhenAsked)
{
    FakeGlowSource source(80, 60, 240, 180);
    m_pGlow->AddGlowObject(&source);
    const struct
    {
        int adds;
        bool drawSource;
        size_t quads;
    } cases[] = {{0, false, 0}, {1, false, 1}, {3, false, 3}, {2, true, 3}, {-1, true, 1}};
    for (const auto& c : cases)
    {
        m_pGlow->SetNumAdds(static_cast<float>(c.adds));
        m_pGlow->SetDrawSource(c.drawSource);
        // The glow is reused from row to row, so the record is emptied to count this Render alone.
        m_pDevice->ClearCalls();
        m_pGlow->Render();
        EXPECT_EQ(c.quads, QuadDraws()) << c.adds << " " << c.drawSource;
        // The target is blurred either way.
        EXPECT_NE(nullptr, m_pGlow->GetBlurredTexture());
        EXPECT_NE(m_pGlow->GetRenderTarget().GetTexture(), m_pGlow->GetBlurredTexture());
    }
}

// Two separate reasons to draw nothing: first a good target with no source in view, then a source
// in view with no target.
TEST_F(GlowTest, NothingIsRenderedWhenNoSourceIsOnScreenOrTheTargetIsMissing)
{
    FakeGlowSource offScreen(kOffScreen[0], kOffScreen[1], kOffScreen[2], kOffScreen[3]);
    m_pGlow->AddGlowObject(&offScreen);
    int callbacks = 0;
    m_pGlow->AddCallback([&]() { ++callbacks; });
    m_pDevice->ClearCalls();
    m_pGlow->Render();
    EXPECT_TRUE(offScreen.m_Seen.empty());
    EXPECT_EQ(0, callbacks);
    // Render gives up before it binds a target, so neither the sources nor the callbacks run.
    EXPECT_EQ(0u, m_pDevice->CountCalls("SetRenderTarget"));
    EXPECT_EQ(0u, m_pDevice->CountCalls("DrawPrimitiveUP"));
    EXPECT_EQ(800u, m_pDevice->m_Viewport.Width);

    // A glow whose target was never made draws nothing either.
    Glow bare;
    // In view, so the missing target is the one thing that can stop this glow from drawing.
    FakeGlowSource source(80, 60, 240, 180);
    bare.AddGlowObject(&source);
    m_pDevice->ClearCalls();
    bare.Render();
    EXPECT_TRUE(source.m_Seen.empty());
    EXPECT_EQ(0u, m_pDevice->CountCalls("DrawPrimitiveUP"));
    // One viewport call still goes out on this path, and the viewport is 800 wide after it.
    EXPECT_EQ(1u, m_pDevice->CountCalls("SetViewport"));
    EXPECT_EQ(800u, m_pDevice->m_Viewport.Width);
}

} // namespace
