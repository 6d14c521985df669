// What the audio tests share: WAVE files built in code (good and broken), the
// folder of the tones made at build time, and reading the log since a mark.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>
#include <mmsystem.h>

#include "Utils/Log.h"

namespace AudioTest
{
// Where make_test_sounds.py put its tones.
inline std::string SoundPath(const char* pszName)
{
    return std::string(VELLUMAR_TEST_SOUNDS) + "/" + pszName;
}

// 16-bit PCM of a sine tone, the same sample in every channel.
inline std::vector<uint8_t> ToneSamples(DWORD dwRate, WORD wChannels, double fFrequency, DWORD dwFrames,
                                        double fAmplitude = 0.5)
{
    std::vector<uint8_t> data;
    data.reserve(dwFrames * wChannels * 2);
    for (DWORD i = 0; i < dwFrames; ++i)
    {
        const int16_t sample =
            static_cast<int16_t>(std::lround(fAmplitude * 32767.0 * std::sin(2.0 * 3.14159265358979 * fFrequency * i / dwRate)));
        for (WORD c = 0; c < wChannels; ++c)
        {
            data.push_back(static_cast<uint8_t>(sample & 0xFF));
            data.push_back(static_cast<uint8_t>((sample >> 8) & 0xFF));
        }
    }
    return data;
}

// A RIFF file put together chunk by chunk, so broken files are as easy to
// make as good ones.
class RiffBuilder
{
public:
    explicit RiffBuilder(const char* pszRiff = "RIFF", const char* pszForm = "WAVE") : m_strRiff(pszRiff)
    {
        Append(pszForm, 4);
    }
    RiffBuilder& Chunk(const char* pszId, const std::vector<uint8_t>& body)
    {
        Append(pszId, 4);
        Word32(static_cast<uint32_t>(body.size()));
        m_Body.insert(m_Body.end(), body.begin(), body.end());
        if (body.size() % 2 != 0)
            m_Body.push_back(0);
        return *this;
    }
    // A chunk header that claims more bytes than follow.
    RiffBuilder& ShortChunk(const char* pszId, uint32_t nClaimed, const std::vector<uint8_t>& body)
    {
        Append(pszId, 4);
        Word32(nClaimed);
        m_Body.insert(m_Body.end(), body.begin(), body.end());
        return *this;
    }
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> out(m_strRiff.begin(), m_strRiff.end());
        const uint32_t n = static_cast<uint32_t>(m_Body.size());
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(n >> (8 * i)));
        out.insert(out.end(), m_Body.begin(), m_Body.end());
        return out;
    }

private:
    void Append(const char* p, size_t n) { m_Body.insert(m_Body.end(), p, p + n); }
    void Word32(uint32_t n)
    {
        for (int i = 0; i < 4; ++i)
            m_Body.push_back(static_cast<uint8_t>(n >> (8 * i)));
    }
    std::string m_strRiff;
    std::vector<uint8_t> m_Body;
};

// The bytes of a "fmt " chunk: the 16 PCMWAVEFORMAT bytes, and for other tags
// the extra size and the extra bytes.
inline std::vector<uint8_t> FormatChunk(WORD wTag, WORD wChannels, DWORD dwRate, WORD wBits,
                                        const std::vector<uint8_t>* pExtra = nullptr)
{
    WAVEFORMATEX format = {};
    format.wFormatTag = wTag;
    format.nChannels = wChannels;
    format.nSamplesPerSec = dwRate;
    format.wBitsPerSample = wBits;
    format.nBlockAlign = static_cast<WORD>(wChannels * wBits / 8);
    format.nAvgBytesPerSec = dwRate * format.nBlockAlign;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&format);
    std::vector<uint8_t> out(p, p + 16);
    if (pExtra != nullptr)
    {
        out.push_back(static_cast<uint8_t>(pExtra->size() & 0xFF));
        out.push_back(static_cast<uint8_t>(pExtra->size() >> 8));
        out.insert(out.end(), pExtra->begin(), pExtra->end());
    }
    return out;
}

inline std::vector<uint8_t> PcmWave(DWORD dwRate, WORD wChannels, const std::vector<uint8_t>& samples)
{
    return RiffBuilder().Chunk("fmt ", FormatChunk(WAVE_FORMAT_PCM, wChannels, dwRate, 16)).Chunk("data", samples).Bytes();
}

inline void WriteFileBytes(const std::string& strPath, const std::vector<uint8_t>& bytes)
{
    FILE* pFile = std::fopen(strPath.c_str(), "wb");
    if (pFile == nullptr)
        return;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), pFile);
    std::fclose(pFile);
}

// A broken-file case's file: these bytes, or no file at all when there are
// none (an empty name is left alone).
inline void PlaceCaseFile(const char* pszPath, const std::vector<uint8_t>& bytes)
{
    if (pszPath[0] == '\0')
        return;
    DeleteFileA(pszPath);
    if (!bytes.empty())
        WriteFileBytes(pszPath, bytes);
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& strPath)
{
    std::vector<uint8_t> bytes;
    FILE* pFile = std::fopen(strPath.c_str(), "rb");
    if (pFile == nullptr)
        return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(pFile);
    return bytes;
}

// The log written since it was made.
class LogMark
{
public:
    LogMark() : m_nMark(g_Log.GetText().size()) {}
    std::string Since() const
    {
        const std::string text = g_Log.GetText();
        return m_nMark <= text.size() ? text.substr(m_nMark) : text;
    }

private:
    size_t m_nMark;
};

// Waits for a condition with a generous bound; true when it came.
template <class F>
bool WaitFor(F done, DWORD dwLimitMs = 20000)
{
    const DWORD dwStart = GetTickCount();
    while (!done())
    {
        if (GetTickCount() - dwStart > dwLimitMs)
            return done();
        Sleep(5);
    }
    return true;
}
} // namespace AudioTest
