// Drawing of the tuning panel. Lines outside the window around the cursor are
// walked but add nothing; all text goes into the frame's one text batch, and
// the boxes are drawn at once, so they lie under the text the batch draws later.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Graphics/CachedText.h"
#include "Graphics/Font.h"
#include "Graphics/TuningPanel.h"

namespace
{

// Stands in for the root's name, as the root has no parent entry to take a name from.
const char kRootName[] = " --------";

} // namespace

// Draws the panel for one call. It copies the cursor line, details flag and line height, then
// places every line by its distance from the cursor line. Text returns the width it used, and
// callers add that to x to put the next piece behind it. The batch and the parameters are held by
// reference, so an instance must not outlive the call that made it.
class CTuningPanel::CFrame
{
public:
    CFrame(CachedText& batch, const TuningDrawParams& params, const TuningControl& tree)
        : m_Batch(batch), m_Params(params),
          m_nLineHeight(batch.GetFont() ? batch.GetFont()->GetLineHeight() : 0), m_nCursorLine(tree.GetCursorLine()),
          m_bDetails(tree.GetDetails())
    {
    }

    void DrawHeader(const std::string& strCursorPath, const std::string& strFilter)
    {
        // With a half window of 10 this is row -12: the topmost outline row is -10, and row -11
        // stays empty.
        const float y = Truncate(float((-2 - m_Params.halfWindow) * m_nLineHeight) * m_Params.textScale + m_Params.posY);
        const float left = Truncate(m_Params.posX);
        float x = left;
        x += Text(strCursorPath, x, y, m_Params.pathColour);
        if (!strFilter.empty())
            x += Text(" (" + strFilter + ")", x, y, m_Params.filterColour);
        Box(left, x, y);
    }

    void DrawBranch(const TuningControl::CBranch& branch, int line, int depth, const std::string& strName)
    {
        if (!branch.IsVisible())
            return;
        // A branch outside the window skips only its own label; its children may still reach into
        // the window.
        if (InWindow(line))
            Label(branch.IsExpanded() ? "- " : "+ ", strName, Highlight(m_Params.branchColour, branch.m_bSelected),
                  line, depth);
        if (!branch.IsExpanded())
            return;
        int childLine = line + 1;
        for (const auto& child : branch.m_Branches)
        {
            DrawBranch(child.second, childLine, depth + 1, child.first);
            childLine += child.second.GetLineCount();
        }
        for (const auto& child : branch.m_Leaves)
        {
            DrawLeaf(child.second, childLine, depth + 1, child.first);
            childLine += child.second.GetLineCount();
        }
    }

    void DrawLeaf(const TuningControl::CLeaf& leaf, int line, int depth, const std::string& strName)
    {
        if (!leaf.IsVisible())
            return;
        if (!leaf.m_Desc.m_bArray)
            DrawScalarLeaf(leaf, line, depth, strName);
        else
            DrawArrayLeaf(leaf, line, depth, strName);
    }

private:
    // Cuts to whole pixels, towards zero.
    static float Truncate(float value) { return static_cast<float>(static_cast<int>(value)); }

    // Both ends count, so a half window of 10 shows up to 21 lines.
    bool InWindow(int line) const { return std::abs(line - m_nCursorLine) <= m_Params.halfWindow; }
    float LineY(int line) const
    {
        // The cursor line has distance 0 and so stays at posY; the outline scrolls past it.
        // Without a font the line height is 0 and every line lands there.
        return Truncate(float((line - m_nCursorLine) * m_nLineHeight) * m_Params.textScale + m_Params.posY);
    }
    float DepthX(int depth) const { return Truncate(float(m_Params.indent * depth) + m_Params.posX); }

    // The cursor line's colour is brightened by the active add.
    D3DXCOLOR Highlight(const D3DXCOLOR& base, bool bSelected) const
    {
        if (!bSelected)
            return base;
        // Each channel is capped at 1, so 0.75 with 0.5 added gives 1 and not 1.25. Alpha is set
        // to 1 and takes no part in the sum.
        return D3DXCOLOR(std::min(1.0f, base.r + m_Params.activeAdd.r), std::min(1.0f, base.g + m_Params.activeAdd.g),
                         std::min(1.0f, base.b + m_Params.activeAdd.b), 1.0f);
    }

    // The index is 0 for a scalar leaf, -1 for the head line of an array, and the element's number
    // for a value line.
    static bool IsSelected(const TuningControl::CLeaf& leaf, int valueIndex)
    {
        return leaf.m_bSelected && leaf.m_nSelectedValueIndex == valueIndex;
    }

    float Text(const std::string& text, float x, float y, const D3DXCOLOR& colour)
    {
        // The result is used as the advance in x, in pixels, so the scale passed here has to be
        // the one the boxes use for their height.
        return static_cast<float>(m_Batch.AddText(text, x, y, colour, m_Params.textScale));
    }

    void Box(float x0, float x1, float y)
    {
        if (!m_Params.bBackground)
            return;
        // The margins widen the box on all four sides: text from 100 to 180 with a margin of 4
        // gives a box from 96 to 184. The height is one scaled line plus both vertical margins.
        Font::DrawRect(static_cast<int32_t>(x0 - m_Params.marginX), static_cast<int32_t>(y - m_Params.marginY),
                       static_cast<int32_t>(x1 + m_Params.marginX),
                       static_cast<int32_t>(m_nLineHeight * m_Params.textScale + y + m_Params.marginY),
                       m_Params.backgroundColour);
    }

    // Prefix and name with their box; returns their width.
    float Label(const char* pszPrefix, const std::string& strName, const D3DXCOLOR& colour, int line, int depth)
    {
        const float x0 = DepthX(depth), y = LineY(line);
        const float prefixWidth = Text(pszPrefix, x0, y, colour);
        const float nameWidth = Text(strName, x0 + prefixWidth, y, colour);
        Box(x0, x0 + prefixWidth + nameWidth, y);
        return prefixWidth + nameWidth;
    }

    // The step and range of the leaf, or ".." when not full; nothing for a bool.
    float Details(const TuningControl::CValueDesc& desc, float x, float y, const D3DXCOLOR& colour, bool bFull)
    {
        typedef TuningControl::CValue CValue;
        if (desc.m_nType == TuningControl::CValueDesc::kTypeBool)
            return 0.0f;
        // x is a copy that moves along with the text, so its distance from the start is the width
        // to return.
        const float start = x;
        x += Text("(", x, y, colour);
        if (!bFull)
            x += Text("..", x, y, colour);
        else
        {
            // The exponent is a power of ten: -2 gives a step of 0.01.
            const float step = std::pow(10.0f, static_cast<float>(desc.m_nStepExponent));
            x += Text(CValue::FormatByType(step, desc.m_nType), x, y, colour);
            // One limit is enough to show the brackets; the missing one is written as "..".
            if (desc.m_bHasMinimum || desc.m_bHasMaximum)
            {
                x += Text(" [", x, y, colour);
                x += Text(desc.m_bHasMinimum ? CValue::FormatByType(desc.m_fMinimum, desc.m_nType) : "..", x, y,
                          colour);
                x += Text(" - ", x, y, colour);
                x += Text(desc.m_bHasMaximum ? CValue::FormatByType(desc.m_fMaximum, desc.m_nType) : "..", x, y,
                          colour);
                x += Text("]", x, y, colour);
            }
        }
        x += Text(")", x, y, colour);
        return x - start;
    }

    void DrawScalarLeaf(const TuningControl::CLeaf& leaf, int line, int depth, const std::string& strName)
    {
        // A scalar leaf takes exactly one line, so nothing is left to do when that line is
        // outside.
        if (!InWindow(line))
            return;
        const bool bSelected = IsSelected(leaf, 0);
        const D3DXCOLOR leafColour = Highlight(m_Params.leafColour, bSelected);
        const float x0 = DepthX(depth), y = LineY(line);
        // Label returns only a width, so the start is added to get the place where the name ends.
        float x = x0 + Label("", strName, leafColour, line, depth);
        x += Text(" = ", x, y, leafColour);
        x += Text(leaf.GetFirstValue().ToText(), x, y, Highlight(m_Params.valueColour, bSelected));
        x += Text(" ", x, y, m_Params.leafColour);
        // The full form is kept for the cursor line, and only while details are switched on with
        // I.
        x += Details(leaf.m_Desc, x, y, Highlight(m_Params.detailsColour, bSelected), m_bDetails && bSelected);
        // Spans the whole line, from the name to the details.
        Box(x0, x, y);
    }

    void DrawArrayLeaf(const TuningControl::CLeaf& leaf, int line, int depth, const std::string& strName)
    {
        const bool bExpanded = leaf.m_bExpanded;
        const float x0 = DepthX(depth);
        float y = LineY(line);
        if (InWindow(line))
        {
            // -1 stands for the head line, as opposed to element 0.
            const bool bSelected = IsSelected(leaf, -1);
            float x = x0 + Label(bExpanded ? "- " : "+ ", strName, Highlight(m_Params.leafColour, bSelected), line,
                                 depth);
            x += Text(" ", x, y, m_Params.leafColour);
            x += Details(leaf.m_Desc, x, y, Highlight(m_Params.detailsColour, bSelected), m_bDetails && bSelected);
            Box(x0, x, y);
        }
        if (!bExpanded)
            return;
        // Values sit one indent to the right of the array's name.
        const float valueX = x0 + m_Params.indent;
        for (size_t i = 0; i < leaf.GetValueCount(); ++i)
        {
            // The height is added before the window test, so skipped lines still take up their
            // room.
            y = Truncate(y + m_nLineHeight * m_Params.textScale);
            const int valueLine = line + 1 + static_cast<int>(i);
            // Later elements may still be inside when this one lies above the window, so the loop
            // goes on.
            if (!InWindow(valueLine))
                continue;
            const bool bSelected = IsSelected(leaf, static_cast<int>(i));
            const D3DXCOLOR leafColour = Highlight(m_Params.leafColour, bSelected);
            // Sixteen characters hold any 32-bit int with its sign and terminator.
            char szIndex[16];
            std::snprintf(szIndex, sizeof(szIndex), "%i", static_cast<int>(i));
            float x = valueX;
            x += Text("[", x, y, leafColour);
            x += Text(szIndex, x, y, leafColour);
            x += Text("] = ", x, y, leafColour);
            x += Text(leaf.GetValue(i).ToText(), x, y, Highlight(m_Params.valueColour, bSelected));
            Box(valueX, x, y);
        }
    }

    CachedText& m_Batch;
    const TuningDrawParams& m_Params;
    // Unscaled; each use multiplies it by textScale.
    int m_nLineHeight;
    int m_nCursorLine;
    bool m_bDetails;
};

// Tuning.EnableDraw is not tested here, so the caller decides whether the panel shows.
void CTuningPanel::Draw(CachedText& batch, const TuningDrawParams& params)
{
    DrawHeader(batch, params);
    DrawOutline(batch, params);
}

void CTuningPanel::DrawHeader(CachedText& batch, const TuningDrawParams& params)
{
    CFrame(batch, params, m_Tree).DrawHeader(m_Tree.GetCursorPath(), m_Filter.GetText());
}

void CTuningPanel::DrawOutline(CachedText& batch, const TuningDrawParams& params)
{
    CFrame(batch, params, m_Tree).DrawBranch(m_Tree.GetRoot(), 0, 0, kRootName);
}
