// A file on disk, read through a C stdio stream.
#pragma once

#include <cstdio>
#include <vector>

#include "Utils/Storage/IStorageFile.h"

namespace Storage
{

class CDiskFile : public IStorageFile
{
public:
    // Takes ownership of the stream (opened "rb").
    explicit CDiskFile(FILE* pStream);
    ~CDiskFile() override;

    uint32_t GetSize() override;
    int Read(void* pBuffer, uint32_t nLength) override;
    uint32_t Tell() override;
    void Seek(uint32_t nPosition) override;
    const void* GetData(uint32_t nLength) override;
    void FreeData() override;

private:
    FILE* m_pStream;
    std::vector<unsigned char> m_Data;
};

} // namespace Storage
