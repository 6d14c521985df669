#include "Scene/StorageFileInputStream.h"

#include <algorithm>

#include "Utils/Storage/IStorageFile.h"

namespace
{
const uintptr_t kBufferAlignment = 32;
}

StorageFileInputStream::StorageFileInputStream(Storage::IStorageFile* pFile)
    : m_pFile(pFile)
    , m_pBuffer(nullptr)
    , m_nBufferSize(0)
    , m_nPosition(0)
    , m_nRemaining(pFile->GetSize())
    , m_bReadError(false)
{
    // No chunk is ever larger than the file, so a small pack needs no 10 MiB.
    m_nBufferSize = std::min(kChunkSize, m_nRemaining);
    m_Storage.assign(m_nBufferSize + kBufferAlignment, 0);
    uintptr_t nAddress = reinterpret_cast<uintptr_t>(m_Storage.data());
    uintptr_t nAligned = (nAddress + kBufferAlignment - 1) & ~(kBufferAlignment - 1);
    m_pBuffer = m_Storage.data() + (nAligned - nAddress);
}

StorageFileInputStream::~StorageFileInputStream() = default;

bool StorageFileInputStream::Next(const void** ppData, int* pSize)
{
    if (m_nRemaining == 0)
        return false;

    uint32_t nCount = std::min(m_nBufferSize, m_nRemaining);
    if (!m_pFile->Read(m_pBuffer, nCount))
    {
        // What the buffer holds now is partly stale; handing it out would feed
        // the parser bytes the file never had. The stream ends here instead,
        // so the parse fails at this point.
        m_bReadError = true;
        m_nRemaining = 0;
        return false;
    }

    *ppData = m_pBuffer;
    *pSize = static_cast<int>(nCount);
    m_nPosition += nCount;
    m_nRemaining -= nCount;
    return true;
}

void StorageFileInputStream::BackUp(int nCount)
{
    if (nCount <= 0)
        return;
    uint32_t nBack = std::min(static_cast<uint32_t>(nCount), m_nPosition);
    m_pFile->Seek(m_pFile->Tell() - nBack);
    m_nPosition -= nBack;
    m_nRemaining += nBack;
}

bool StorageFileInputStream::Skip(int nCount)
{
    if (nCount < 0)
        return false;
    uint32_t nSkip = static_cast<uint32_t>(nCount);
    if (nSkip > m_nRemaining)
    {
        // As the zero-copy contract asks: a skip past the end leaves the
        // stream at its end and reports that the end was reached.
        m_pFile->Seek(m_pFile->Tell() + m_nRemaining);
        m_nPosition += m_nRemaining;
        m_nRemaining = 0;
        return false;
    }
    m_pFile->Seek(m_pFile->Tell() + nSkip);
    m_nPosition += nSkip;
    m_nRemaining -= nSkip;
    return true;
}

int64_t StorageFileInputStream::ByteCount() const
{
    return static_cast<int64_t>(m_nPosition);
}
