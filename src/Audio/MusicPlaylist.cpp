// The music list's registry text and the M3U import. Only existing files
// become entries, so a list that names moved or deleted music shrinks
// silently, in the settings program and in the player alike.
#include "Audio/MusicPlaylist.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// A line of an M3U file is read into a buffer of this many characters: at
// most one less fits, the line feed not counted.
const size_t kM3uLineBuffer = 2023;

const char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

bool PathExists(const std::string& strPath)
{
    return GetFileAttributesA(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFile(const std::string& strPath)
{
    const DWORD dwAttributes = GetFileAttributesA(strPath.c_str());
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsBlank(const std::string& strLine)
{
    return strLine.find_first_not_of(" \t\v\f") == std::string::npos;
}

// The lines of an M3U file, whichever line ends its writer used (CR, LF or
// CRLF) and without a UTF-8 byte-order mark; a last line needs no line end.
// A line longer than the line buffer ends the list: it and everything after
// it are left out.
std::vector<std::string> ReadM3uLines(FILE* pFile)
{
    std::string bytes;
    char chunk[4096];
    size_t nRead = 0;
    while ((nRead = std::fread(chunk, 1, sizeof(chunk), pFile)) > 0)
        bytes.append(chunk, nRead);
    size_t nStart = bytes.compare(0, 3, kUtf8ByteOrderMark) == 0 ? 3 : 0;

    std::vector<std::string> lines;
    while (nStart < bytes.size())
    {
        size_t nEnd = bytes.find_first_of("\r\n", nStart);
        if (nEnd == std::string::npos)
            nEnd = bytes.size();
        if (nEnd - nStart >= kM3uLineBuffer)
            break;
        lines.push_back(bytes.substr(nStart, nEnd - nStart));
        if (nEnd + 1 < bytes.size() && bytes[nEnd] == '\r' && bytes[nEnd + 1] == '\n')
            ++nEnd;
        nStart = nEnd + 1;
    }
    return lines;
}
} // namespace

bool MusicPlaylist::Parse(const std::string& strFolder, const std::string& strText, std::vector<std::string>* pSkipped)
{
    size_t nStart = 0;
    while (nStart <= strText.size())
    {
        size_t nEnd = strText.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = strText.size();
        const std::string strPiece = strText.substr(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        if (strPiece.empty() || strPiece[0] == '#')
            continue;
        const std::string strCandidate = strFolder + strPiece;
        if (PathExists(strCandidate))
            m_Entries.push_back(strCandidate);
        else if (PathExists(strPiece))
            m_Entries.push_back(strPiece);
        else if (pSkipped != nullptr)
            pSkipped->push_back(strPiece);
    }
    return !m_Entries.empty();
}

std::string MusicPlaylist::GetEntry(size_t nIndex) const
{
    return nIndex < m_Entries.size() ? m_Entries[nIndex] : std::string();
}

void MusicPlaylist::AddEntry(const std::string& strEntry)
{
    m_Entries.push_back(strEntry);
}

void MusicPlaylist::RemoveEntry(size_t nIndex)
{
    if (nIndex < m_Entries.size())
        m_Entries.erase(m_Entries.begin() + static_cast<std::ptrdiff_t>(nIndex));
}

void MusicPlaylist::ToText(std::string& strOutput) const
{
    for (const std::string& strEntry : m_Entries)
    {
        strOutput += strEntry;
        strOutput += '\n';
    }
}

bool ReadM3uPlaylist(MusicPlaylist& playlist, const std::string& strPath)
{
    const size_t nSlash = strPath.find_last_of('\\');
    const std::string strFolder = nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash + 1);

    // Binary: the file's own line ends are taken apart below, a lone CR too.
    FILE* pFile = std::fopen(strPath.c_str(), "rb");
    if (pFile == nullptr)
        return playlist.GetCount() > 0;
    const std::vector<std::string> lines = ReadM3uLines(pFile);
    std::fclose(pFile);

    // Only files: a blank line or "." would otherwise name the list's own
    // folder, which no player can play.
    for (const std::string& strLine : lines)
    {
        if (IsBlank(strLine) || strLine[0] == '#')
            continue;
        if (IsFile(strFolder + strLine))
            playlist.AddEntry(strFolder + strLine);
        else if (IsFile(strLine))
            playlist.AddEntry(strLine);
    }
    return playlist.GetCount() > 0;
}

bool PathHasExtension(const std::string& strPath, const char* pszExtension)
{
    const size_t nLength = std::strlen(pszExtension);
    if (strPath.size() < nLength)
        return false;
    return lstrcmpiA(strPath.c_str() + strPath.size() - nLength, pszExtension) == 0;
}
