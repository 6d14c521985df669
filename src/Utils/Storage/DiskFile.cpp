/*
 * Serves reads from one stdio stream, whose own position is the cursor. GetSize and GetData move
 * that position while they work and put it back before returning.
 */
#include "Utils/Storage/DiskFile.h"

namespace Storage
{

CDiskFile::CDiskFile(FILE* pStream) : m_pStream(pStream)
{
}

CDiskFile::~CDiskFile()
{
    if (m_pStream)
        fclose(m_pStream);
}

uint32_t CDiskFile::GetSize()
{
    long nPosition = ftell(m_pStream);
    fseek(m_pStream, 0, SEEK_END);
    long nSize = ftell(m_pStream);
    fseek(m_pStream, nPosition, SEEK_SET);
    return nSize < 0 ? 0 : static_cast<uint32_t>(nSize);
}

int CDiskFile::Read(void* pBuffer, uint32_t nLength)
{
    if (nLength == 0)
        return 1;
    // Asks for one item of nLength bytes, so a partial read counts as 0 items and reports failure.
    return fread(pBuffer, nLength, 1, m_pStream) == 1 ? 1 : 0;
}

uint32_t CDiskFile::Tell()
{
    long nPosition = ftell(m_pStream);
    return nPosition < 0 ? 0 : static_cast<uint32_t>(nPosition);
}

void CDiskFile::Seek(uint32_t nPosition)
{
    fseek(m_pStream, static_cast<long>(nPosition), SEEK_SET);
}

const void* CDiskFile::GetData(uint32_t nLength)
{
    // Bytes past the end of the file read as zero.
    m_Data.assign(nLength, 0);
    long nPosition = ftell(m_pStream);
    if (nLength)
        fread(m_Data.data(), 1, nLength, m_pStream);
    fseek(m_pStream, nPosition, SEEK_SET);
    return m_Data.data();
}

void CDiskFile::FreeData()
{
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<unsigned char>().swap(m_Data);
}

} // namespace Storage
