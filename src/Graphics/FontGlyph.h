// One entry of a font's 256-entry glyph table, indexed by the unsigned 8-bit
// character code, with what drawing and measuring need ready in floats.
#pragma once

#include <cstdint>
#include <map>

struct FontGlyph
{
    // Amount in pixels added to the pen before the following character.
    std::map<unsigned char, int32_t> kerning;
    // Only characters with a glyph record are drawn or measured.
    bool bValid = false;
    // (tu, tv), (tu+du, tv), (tu+du, tv+dv), (tu, tv+dv).
    float texCoords[4][2] = {};
    float width = 0.0f;
    float height = 0.0f;
    float du = 0.0f;
    float dv = 0.0f;
    float xOffset = 0.0f;
    float yOffset = 0.0f;
    float advance = 0.0f;

    // The kerning towards the following character, 0 when there is none.
    int32_t KerningBefore(unsigned char next) const
    {
        std::map<unsigned char, int32_t>::const_iterator it = kerning.find(next);
        return it == kerning.end() ? 0 : it->second;
    }
};
