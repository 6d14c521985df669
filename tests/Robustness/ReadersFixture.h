// Every family's test runs on a fresh fake device in the state cache, as the
// readers that make device objects need one, with the case folder of the
// family in front of the main storage for readers that open files by name.
#pragma once

#include <memory>
#include <string>

#include "Campaign.h"
#include "Graphics/FakeDeviceTest.h"
#include "Utils/Storage.h"

class Readers : public FakeDeviceTest
{
protected:
    void TearDown() override
    {
        if (m_pCaseStorage)
            Storage::GetMainStorage()->RemoveStorage(m_pCaseStorage.get());
        FakeDeviceTest::TearDown();
    }

    // The family's case folder, searched first by the main storage.
    std::string UseCaseFolder(const std::string& strFamily)
    {
        const std::string strFolder = Robustness::CaseFolder(strFamily);
        m_pCaseStorage.reset(new Storage::CDiskStorage());
        m_pCaseStorage->SetRoot(strFolder);
        Storage::GetMainStorage()->AddStorage(m_pCaseStorage.get(), true);
        return strFolder;
    }

    // The scene-pack families' reader: the input as a pack in the folder.
    void ReadScenePack(const std::string& strFolder, const std::string& strInput);

    std::unique_ptr<Storage::CDiskStorage> m_pCaseStorage;
};
