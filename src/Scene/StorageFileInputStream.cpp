#include "Scene/StorageFileInputStream.h"

#include <algorithm>
#include <mutex>

#include "Utils/Storage/IStorageFile.h"

namespace
{
const uintptr_t kBufferAlignment = 32;

// The buffer of the last stream that ended, lent to the next one. Memory fresh
// from the system costs a page fault on every page at its first touch, which
// for a pack of a few megabytes took far longer than reading it (30 ms against
// 0.4 ms for 1.9 MB under Wine on the benchmark's machines); the player parses
// its packs one after another, so all but the first find the pages ready. It
// is kept to the end of the process: at most one chunk's size.
std::mutex g_SpareLock;
std::vector<uint8_t> g_SpareBuffer;
} // namespace

StorageFileInputStream::StorageFileInputStream(Storage::IStorageFile* pFile)
    : m_pFile(pFile)
    , m_pBuffer(nullptr)
    , m_nBufferSize(0)
    , m_nPosition(0)
    , m_nRemaining(pFile->GetSize())
    , m_bReadError(false)
{
    {
        std::lock_guard<std::mutex> lock(g_SpareLock);
        m_Storage.swap(g_SpareBuffer);
    }
    // No chunk is ever larger than the file, so a small pack needs no 10 MiB.
    // A lent buffer that is large enough is taken as it is: its old bytes are
    // never handed out, as a chunk is only given once its read has filled it.
    m_nBufferSize = std::min(kChunkSize, m_nRemaining);
    if (m_Storage.size() < m_nBufferSize + kBufferAlignment)
        m_Storage.assign(m_nBufferSize + kBufferAlignment, 0);
    uintptr_t nAddress = reinterpret_cast<uintptr_t>(m_Storage.data());
    uintptr_t nAligned = (nAddress + kBufferAlignment - 1) & ~(kBufferAlignment - 1);
    m_pBuffer = m_Storage.data() + (nAligned - nAddress);
}

StorageFileInputStream::~StorageFileInputStream()
{
    std::lock_guard<std::mutex> lock(g_SpareLock);
    if (m_Storage.capacity() > g_SpareBuffer.capacity())
        m_Storage.swap(g_SpareBuffer);
}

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
