/*
 * Copies the tuning panel's whole look out of the tree in one pass, so that drawing works from a
 * plain struct of values. Each colour is joined from three channel keys by one helper; the other
 * settings are single floats, some of them turned here into a flag or a whole number.
 */
#include "Graphics/TuningDrawParams.h"

#include <string>

namespace
{

// Alpha is fixed at 1, so a colour needs just the keys ending in ".r", ".g" and ".b".
D3DXCOLOR ReadColour(TuningControl& tree, const std::string& strKey)
{
    return D3DXCOLOR(*tree.GetValueRef(strKey + ".r"), *tree.GetValueRef(strKey + ".g"),
                     *tree.GetValueRef(strKey + ".b"), 1.0f);
}

} // namespace

TuningDrawParams ReadTuningDrawParams(TuningControl& tree, float fontSize)
{
    TuningDrawParams params;
    params.activeAdd = ReadColour(tree, "Tuning.Colors.ActiveAdd");
    params.branchColour = ReadColour(tree, "Tuning.Colors.Branches");
    params.leafColour = ReadColour(tree, "Tuning.Colors.Leaves");
    params.valueColour = ReadColour(tree, "Tuning.Colors.Values");
    params.detailsColour = ReadColour(tree, "Tuning.Colors.Details");
    params.backgroundColour = ReadColour(tree, "Tuning.Colors.BackgroundColor");
    params.filterColour = ReadColour(tree, "Tuning.Colors.Filter");
    params.pathColour = ReadColour(tree, "Tuning.Colors.Path");
    params.bBackground = *tree.GetValueRef("Tuning.EnableBackground") > 0.5f;
    params.marginX = *tree.GetValueRef("Tuning.BackgroundDispl.x");
    params.marginY = *tree.GetValueRef("Tuning.BackgroundDispl.y");
    // The cast drops the fraction: a shift of 20.7 indents by 20 pixels.
    params.indent = static_cast<int>(*tree.GetValueRef("Tuning.TabShift"));
    params.textScale = *tree.DefineValue("Tuning.FontScale", 1.0f) * fontSize;
    params.posX = *tree.GetValueRef("Tuning.Pos.x");
    params.posY = *tree.GetValueRef("Tuning.Pos.y");
    params.halfWindow = static_cast<int>(*tree.GetValueRef("Tuning.ShowedParametersDispl"));
    return params;
}
