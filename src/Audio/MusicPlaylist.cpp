// The music list's registry text and the M3U import. Only existing files
// become entries, so a list that names moved or deleted music shrinks
// silently, in the settings program and in the player alike.
#include "Audio/MusicPlaylist.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace
{
// A line of an M3U file is read into a buffer of this many characters: at
// most one less fits, the line feed not counted.
const size_t kM3uLineBuffer = 2023;

bool PathExists(const std::string& strPath)
{
    return GetFileAttributesA(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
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

    std::string strText;
    // Text mode: a "\r\n" pair reads as "\n".
    FILE* pFile = std::fopen(strPath.c_str(), "rt");
    if (pFile != nullptr)
    {
        // One more than the line buffer, for the line feed that fgets keeps.
        char buffer[kM3uLineBuffer + 1];
        while (std::fgets(buffer, sizeof(buffer), pFile) != nullptr)
        {
            size_t nLength = std::strlen(buffer);
            const bool bComplete = nLength > 0 && buffer[nLength - 1] == '\n';
            if (bComplete)
                --nLength;
            else if (!std::feof(pFile))
                break; // longer than the buffer: dropped with the rest of the file
            strText.append(buffer, nLength);
            strText += '\n';
        }
        std::fclose(pFile);
    }
    return playlist.Parse(strFolder, strText);
}

bool PathHasExtension(const std::string& strPath, const char* pszExtension)
{
    const size_t nLength = std::strlen(pszExtension);
    if (strPath.size() < nLength)
        return false;
    return lstrcmpiA(strPath.c_str() + strPath.size() - nLength, pszExtension) == 0;
}
