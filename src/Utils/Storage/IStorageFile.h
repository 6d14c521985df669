// An open file of a storage source; positions and sizes are byte counts.
#pragma once

#include <cstdint>

namespace Storage
{

class IStorageFile
{
public:
    virtual uint32_t GetSize() = 0;
    // Copies the next nLength bytes and advances; non-zero when all arrived.
    virtual int Read(void* pBuffer, uint32_t nLength) = 0;
    virtual uint32_t Tell() = 0;
    // Absolute position from the start of the file.
    virtual void Seek(uint32_t nPosition) = 0;
    // nLength bytes from the current position, valid until the next GetData,
    // FreeData or the file's release; the position does not move.
    virtual const void* GetData(uint32_t nLength) = 0;
    virtual void FreeData() = 0;
    virtual ~IStorageFile() = default;
};

} // namespace Storage
