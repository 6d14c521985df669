// Feeds the protobuf parser from a storage file in large chunks, so a pack of
// a few hundred megabytes is parsed without holding its bytes twice.
#pragma once

#include <cstdint>
#include <vector>

#include <google/protobuf/io/zero_copy_stream.h>

namespace Storage
{
class IStorageFile;
}

class StorageFileInputStream : public google::protobuf::io::ZeroCopyInputStream
{
public:
    // Bytes read from the file at a time.
    static const uint32_t kChunkSize = 10 * 1024 * 1024;

    // The file is not owned: it must stay open until this stream and every
    // coded stream over it are gone, and the caller closes it.
    explicit StorageFileInputStream(Storage::IStorageFile* pFile);
    ~StorageFileInputStream() override;

    StorageFileInputStream(const StorageFileInputStream&) = delete;
    StorageFileInputStream& operator=(const StorageFileInputStream&) = delete;

    bool Next(const void** ppData, int* pSize) override;
    void BackUp(int nCount) override;
    bool Skip(int nCount) override;
    int64_t ByteCount() const override;

    // True once a file read came back short; the stream has ended there.
    bool HasReadError() const { return m_bReadError; }

private:
    Storage::IStorageFile* m_pFile;
    // One chunk buffer, reused by every Next and, once this stream ends, by
    // the next stream; its start is 32-byte aligned.
    std::vector<uint8_t> m_Storage;
    uint8_t* m_pBuffer;
    uint32_t m_nBufferSize;
    uint32_t m_nPosition;
    uint32_t m_nRemaining;
    bool m_bReadError;
};
