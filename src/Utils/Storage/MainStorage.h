// The process-wide file system of the player: the program's own resources
// first, disk folders added in front of or behind them.
#pragma once

#include "Utils/Storage/MetaStorage.h"
#include "Utils/Storage/ResourceStorage.h"

namespace Storage
{

class CMainStorage : public CMetaStorage
{
public:
    CMainStorage();

    CResourceStorage* GetResourceStorage() { return &m_ResourceStorage; }

private:
    CResourceStorage m_ResourceStorage;
};

// Created on first use, destroyed at process exit. Files may be opened and
// closed from any thread; sources are added and removed by the main thread,
// and each open file is read by one thread at a time.
CMainStorage* GetMainStorage();

} // namespace Storage
