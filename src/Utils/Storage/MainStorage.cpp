/*
 * Builds the single main storage on first request, with its resource source already registered.
 */
#include "Utils/Storage/MainStorage.h"

namespace Storage
{

CMainStorage::CMainStorage() : m_ResourceStorage(nullptr)
{
    AddStorage(&m_ResourceStorage, false);
}

CMainStorage* GetMainStorage()
{
    static CMainStorage s_MainStorage;
    return &s_MainStorage;
}

} // namespace Storage
