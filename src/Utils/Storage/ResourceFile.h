// A data resource of a module, read in place from the mapped image.
#pragma once

#include <windows.h>

#include "Utils/Storage/IStorageFile.h"

namespace Storage
{

class CResourceFile : public IStorageFile
{
public:
    CResourceFile(const void* pData, uint32_t nSize, HGLOBAL hResource);
    ~CResourceFile() override;

    uint32_t GetSize() override;
    int Read(void* pBuffer, uint32_t nLength) override;
    uint32_t Tell() override;
    void Seek(uint32_t nPosition) override;
    const void* GetData(uint32_t nLength) override;
    void FreeData() override;

private:
    const unsigned char* m_pData;
    uint32_t m_nPosition;
    uint32_t m_nSize;
    HGLOBAL m_hResource;
};

} // namespace Storage
