// ".fnt" data made by code for the font tests: a header, glyph records,
// kerning pairs and a small true-colour TGA picture.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

struct TestGlyph
{
    uint32_t character; // byte (version 0) or UTF-16 unit (version 1)
    int32_t xOffset, yOffset, textureX, textureY, width, height, advance;
};

struct TestKerningPair
{
    uint16_t first, second;
    int32_t amount;
};

inline void AppendInt32(std::vector<uint8_t>& data, int32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
}

// An uncompressed 32-bit TGA, bottom row first, every pixel white with the given alpha.
inline std::vector<uint8_t> MakeTgaImage(int width, int height, uint8_t alpha)
{
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(width),
                                static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(height),
                                static_cast<uint8_t>(height >> 8), 32, 8};
    std::vector<uint8_t> image(header, header + sizeof(header));
    for (int i = 0; i < width * height; ++i)
    {
        const uint8_t bgra[4] = {255, 255, 255, alpha};
        image.insert(image.end(), bgra, bgra + 4);
    }
    return image;
}

struct TestFont
{
    char version = '0';
    int32_t lineHeight = 16;
    int32_t textureWidth = 64;
    int32_t textureHeight = 32;
    std::vector<TestGlyph> glyphs;
    std::vector<TestKerningPair> pairs;
    std::vector<uint8_t> image = MakeTgaImage(64, 32, 255);

    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> data = {'f', 'n', 't', '0', static_cast<uint8_t>(version), 0, 0, 0};
        AppendInt32(data, lineHeight);
        AppendInt32(data, textureWidth);
        AppendInt32(data, textureHeight);
        AppendInt32(data, static_cast<int32_t>(image.size()));
        AppendInt32(data, static_cast<int32_t>(glyphs.size()));
        AppendInt32(data, static_cast<int32_t>(pairs.size()));
        for (const TestGlyph& g : glyphs)
        {
            AppendInt32(data, static_cast<int32_t>(g.character));
            for (int32_t value : {g.xOffset, g.yOffset, g.textureX, g.textureY, g.width, g.height, g.advance})
                AppendInt32(data, value);
        }
        for (const TestKerningPair& p : pairs)
        {
            AppendInt32(data, p.first | p.second << 16);
            AppendInt32(data, p.amount);
        }
        data.insert(data.end(), image.begin(), image.end());
        return data;
    }
};

// Three glyphs, A, V and x (advances 10, 9 and 7), and the pair (A, V, -2).
inline TestFont MakeKerningFont()
{
    TestFont font;
    font.glyphs = {{'A', 0, 0, 0, 0, 10, 16, 10}, {'V', 1, 2, 16, 0, 8, 14, 9}, {'x', 0, 0, 32, 16, 6, 16, 7}};
    font.pairs = {{'A', 'V', -2}};
    return font;
}
