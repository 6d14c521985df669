/*
 * Reads a resource through a cursor over memory it does not copy. Seek stores positions unchecked,
 * so Read and GetData each handle one past the end.
 */
#include "Utils/Storage/ResourceFile.h"

#include <cstring>

namespace Storage
{

CResourceFile::CResourceFile(const void* pData, uint32_t nSize, HGLOBAL hResource)
    : m_pData(static_cast<const unsigned char*>(pData)), m_nPosition(0), m_nSize(nSize), m_hResource(hResource)
{
}

CResourceFile::~CResourceFile()
{
    if (m_hResource)
        FreeResource(m_hResource);
}

uint32_t CResourceFile::GetSize()
{
    return m_nSize;
}

int CResourceFile::Read(void* pBuffer, uint32_t nLength)
{
    // Compared before subtracting, since the unsigned difference would wrap. With size 10 and
    // position 8, a read of 4 copies 2 bytes, moves to 10 and returns 0.
    uint32_t nRemaining = m_nPosition < m_nSize ? m_nSize - m_nPosition : 0;
    uint32_t nCopied = nLength < nRemaining ? nLength : nRemaining;
    if (nCopied)
        memcpy(pBuffer, m_pData + m_nPosition, nCopied);
    m_nPosition += nCopied;
    return nCopied == nLength ? 1 : 0;
}

uint32_t CResourceFile::Tell()
{
    return m_nPosition;
}

void CResourceFile::Seek(uint32_t nPosition)
{
    m_nPosition = nPosition;
}

const void* CResourceFile::GetData(uint32_t)
{
    // The bytes in place: scene packs are far too big to copy.
    return m_pData + (m_nPosition < m_nSize ? m_nPosition : m_nSize);
}

void CResourceFile::FreeData()
{
}

} // namespace Storage
