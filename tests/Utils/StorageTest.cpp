// The storage layer over this test program's own resources (StorageTest.rc)
// and real disk folders.
#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "Utils/Storage.h"

// Storage::IStorage is named in full: the system headers have a COM IStorage.
using Storage::CDiskStorage;
using Storage::CMainStorage;
using Storage::CResourceStorage;
using Storage::IStorageFile;

namespace
{

// Tests the storages that share the IStorage interface: CResourceStorage over resources built into
// the program, CDiskStorage over a folder, and CMainStorage, which asks a list of sources in order
// and returns the first file found. ReadWhole takes any of them, so the same open, read and close
// path runs through each. TEST.XML exists on disk and in the resources with different content, and
// the content read tells which source answered. A source added to a main storage is pointed at,
// not owned.
const char kTestXml[] = "<test>resource</test>";

// Returns the content, or a marker text when the file cannot be opened or read, so a failure shows
// up in the caller's string comparison. The file goes back to the storage that opened it, since
// closing is the storage's job.
std::string ReadWhole(Storage::IStorage& storage, const char* pszName)
{
    IStorageFile* pFile = storage.OpenFile(pszName);
    if (!pFile)
        return "<none>";
    std::string strContent(pFile->GetSize(), '\0');
    int nResult = pFile->Read(&strContent[0], static_cast<uint32_t>(strContent.size()));
    storage.CloseFile(pFile);
    return nResult ? strContent : "<read failed>";
}

// Takes the list by value and sorts the copy, so tests do not depend on the order in which a
// source lists its names.
std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// Counts what the meta storage asks of a source.
class CCountingStorage : public Storage::IStorage
{
public:
    explicit CCountingStorage(Storage::IStorage* pInner) : m_pInner(pInner) {}

    IStorageFile* OpenFile(const char* pszName) override
    {
        IStorageFile* pFile = m_pInner->OpenFile(pszName);
        if (pFile)
            ++m_nOpened;
        return pFile;
    }
    void CloseFile(IStorageFile* pFile) override
    {
        // Counts every call, so closing one file twice would show as 2.
        ++m_nClosed;
        m_pInner->CloseFile(pFile);
    }
    bool FindFiles(const char* pszPattern, std::vector<std::string>* pList) override
    {
        return m_pInner->FindFiles(pszPattern, pList);
    }

    int m_nOpened = 0;
    int m_nClosed = 0;

private:
    Storage::IStorage* m_pInner;
};

} // namespace

TEST(ResourceStorage, OpensDataResourcesByNameInAnyCase)
{
    CResourceStorage resources;
    EXPECT_EQ(ReadWhole(resources, "TEST.XML"), kTestXml);
    EXPECT_EQ(ReadWhole(resources, "test.xml"), kTestXml);
    EXPECT_EQ(ReadWhole(resources, "Other.Dat"), "0123456789");
    // The # form asks for a resource by its number; FindFiles lists the same one as plain 108.
    EXPECT_EQ(ReadWhole(resources, "#108"), "one hundred eight");
    EXPECT_EQ(resources.OpenFile("MISSING.XML"), nullptr);
    // Listed by FindFiles, but not a data resource.
    EXPECT_EQ(resources.OpenFile("TUNING.XML"), nullptr);
}

TEST(ResourceStorage, ReadPastTheEndCopiesWhatRemainsAndFails)
{
    CResourceStorage resources;
    IStorageFile* pFile = resources.OpenFile("OTHER.DAT");
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(pFile->GetSize(), 10u);
    pFile->Seek(6);
    char buffer[8] = "xxxxxxx";
    // From position 6 of 10 only four bytes remain: the read copies 6789, leaves the x after them
    // alone, moves to 10 and still answers 0. A read of no bytes at the end answers 1.
    EXPECT_EQ(pFile->Read(buffer, 8), 0);
    EXPECT_EQ(std::string(buffer, 5), "6789x");
    EXPECT_EQ(pFile->Tell(), 10u);
    EXPECT_EQ(pFile->Read(buffer, 0), 1);
    resources.CloseFile(pFile);
}

TEST(ResourceStorage, GetDataPointsIntoTheResourceWithoutMoving)
{
    CResourceStorage resources;
    IStorageFile* pFile = resources.OpenFile("OTHER.DAT");
    ASSERT_NE(pFile, nullptr);
    pFile->Seek(3);
    const char* pData = static_cast<const char*>(pFile->GetData(4));
    EXPECT_EQ(std::string(pData, 4), "3456");
    EXPECT_EQ(pFile->Tell(), 3u);
    // In place: the same bytes every time, no copy.
    EXPECT_EQ(pFile->GetData(4), pData);
    pFile->FreeData();
    resources.CloseFile(pFile);
}

struct FindCase
{
    const char* pszPattern;
    // An empty list also means that FindFiles must answer false, with or without a list to fill.
    std::vector<std::string> expected;
};

class ResourceFindFiles : public ::testing::TestWithParam<FindCase>
{
};

TEST_P(ResourceFindFiles, MatchesWholeNamesOfEveryResourceType)
{
    CResourceStorage resources;
    std::vector<std::string> found;
    bool bFound = resources.FindFiles(GetParam().pszPattern, &found);
    EXPECT_EQ(Sorted(found), Sorted(GetParam().expected));
    EXPECT_EQ(bFound, !GetParam().expected.empty());
    EXPECT_EQ(resources.FindFiles(GetParam().pszPattern, nullptr), !GetParam().expected.empty());
}

// Patterns are regular expressions. TEST finds nothing because it covers just part of a name, and
// the unclosed bracket, which is no valid expression, counts as no match instead of an error.
INSTANTIATE_TEST_SUITE_P(
    Patterns, ResourceFindFiles,
    ::testing::Values(
        // Names are stored upper-case; the match ignores case and needs the
        // whole name, so "MID.XML.BAK" is not an xml name.
        FindCase{".*\\.xml", {"TEST.XML", "TUNING.XML"}},
        FindCase{"other\\.dat", {"OTHER.DAT"}},
        FindCase{"108", {"108"}},
        FindCase{"\\d+", {"108"}},
        FindCase{".*XML.*", {"TEST.XML", "TUNING.XML", "MID.XML.BAK"}},
        FindCase{"TEST", {}},
        FindCase{"[", {}}));

class DiskStorageTest : public ::testing::Test
{
protected:
    DiskStorageTest() : m_Folder("VellumarStorage")
    {
        m_Folder.WriteFile("TEST.XML", "<test>disk</test>");
        m_Folder.WriteFile("extra.xml", "extra");
        m_Folder.WriteFile("data.bin", "ABCDEFGHIJ");
        m_Disk.SetRoot(m_Folder.GetPath());
    }

    // Declared before m_Disk, so it is created first and removed last.
    CTempFolder m_Folder;
    CDiskStorage m_Disk;
};

TEST_F(DiskStorageTest, RootGetsOneTrailingBackslash)
{
    EXPECT_EQ(m_Disk.GetRoot(), m_Folder.GetPath() + "\\");
    m_Disk.SetRoot(m_Folder.GetPath() + "\\");
    EXPECT_EQ(m_Disk.GetRoot(), m_Folder.GetPath() + "\\");
}

TEST_F(DiskStorageTest, FileOperations)
{
    IStorageFile* pFile = m_Disk.OpenFile("data.bin");
    ASSERT_NE(pFile, nullptr);
    pFile->Seek(2);
    EXPECT_EQ(pFile->GetSize(), 10u);
    EXPECT_EQ(pFile->Tell(), 2u);
    // From position 2, GetData shows CDE and stays there, so the Read after it starts at C again,
    // returns CDEF and ends at 6.
    const char* pData = static_cast<const char*>(pFile->GetData(3));
    EXPECT_EQ(std::string(pData, 3), "CDE");
    EXPECT_EQ(pFile->Tell(), 2u);
    pFile->FreeData();
    char buffer[16] = {};
    EXPECT_EQ(pFile->Read(buffer, 4), 1);
    EXPECT_EQ(std::string(buffer), "CDEF");
    EXPECT_EQ(pFile->Tell(), 6u);
    EXPECT_EQ(pFile->Read(buffer, 8), 0);
    m_Disk.CloseFile(pFile);
    EXPECT_EQ(m_Disk.OpenFile("missing.bin"), nullptr);
}

TEST_F(DiskStorageTest, FindFilesListsMatchingEntries)
{
    std::vector<std::string> found;
    EXPECT_TRUE(m_Disk.FindFiles(".*\\.XML", &found));
    EXPECT_EQ(Sorted(found), Sorted({"TEST.XML", "extra.xml"}));

    found.clear();
    EXPECT_TRUE(m_Disk.FindFiles(".*", &found));
    // The folder's own . and .. entries are listed too, so callers with a wide pattern must expect
    // them.
    EXPECT_EQ(Sorted(found), Sorted({".", "..", "TEST.XML", "extra.xml", "data.bin"}));

    // A folder that exists answers true even when nothing matches.
    EXPECT_TRUE(m_Disk.FindFiles("nothing", nullptr));
    found.clear();
    EXPECT_TRUE(m_Disk.FindFiles("nothing", &found));
    EXPECT_TRUE(found.empty());

    CDiskStorage missing;
    missing.SetRoot(m_Folder.File("no such folder"));
    // False here means that the folder is not there; for resources it means that no name matched.
    EXPECT_FALSE(missing.FindFiles(".*", &found));
    EXPECT_FALSE(missing.FindFiles(".*", nullptr));
}

TEST_F(DiskStorageTest, FileTimeInUnixSeconds)
{
    int64_t nNow = static_cast<int64_t>(time(nullptr));
    // The file was written moments ago. An hour of slack is ample, yet a Windows file time left
    // unconverted, counting from 1601, would be far outside it.
    EXPECT_NEAR(static_cast<double>(m_Disk.GetFileTime("data.bin")), static_cast<double>(nNow), 3600.0);
    EXPECT_EQ(m_Disk.GetFileTime("missing.bin"), 0);
    CResourceStorage resources;
    EXPECT_EQ(resources.GetFileTime("TEST.XML"), 0);

    CMainStorage main;
    main.AddStorage(&m_Disk, false);
    EXPECT_EQ(main.GetFileTime("data.bin"), m_Disk.GetFileTime("data.bin"));
    // The resources stand first and also have TEST.XML, but their time is 0, so the main storage
    // goes on to the disk's.
    EXPECT_EQ(main.GetFileTime("TEST.XML"), m_Disk.GetFileTime("TEST.XML"));
    EXPECT_EQ(main.GetFileTime("missing.bin"), 0);
    main.RemoveStorage(&m_Disk);
}

TEST_F(DiskStorageTest, FolderInFrontReplacesResourcesBehindOnlyAdds)
{
    CMainStorage main;
    // True puts the source before the resources, false behind them. In front, the disk's TEST.XML
    // hides the resource, and OTHER.DAT, which the disk lacks, still comes from the resources.
    main.AddStorage(&m_Disk, true);
    EXPECT_EQ(ReadWhole(main, "TEST.XML"), "<test>disk</test>");
    EXPECT_EQ(ReadWhole(main, "OTHER.DAT"), "0123456789");
    main.RemoveStorage(&m_Disk);
    EXPECT_EQ(ReadWhole(main, "TEST.XML"), kTestXml);

    main.AddStorage(&m_Disk, false);
    EXPECT_EQ(ReadWhole(main, "TEST.XML"), kTestXml);
    EXPECT_EQ(ReadWhole(main, "extra.xml"), "extra");
    EXPECT_EQ(ReadWhole(main, "missing.bin"), "<none>");

    // Every source lists its names, so a shared name is listed twice.
    std::vector<std::string> found;
    EXPECT_TRUE(main.FindFiles("test\\.xml", &found));
    EXPECT_EQ(found, std::vector<std::string>({"TEST.XML", "TEST.XML"}));
    main.RemoveStorage(&m_Disk);
}

TEST_F(DiskStorageTest, RemovingASourceClosesItsOpenFiles)
{
    CCountingStorage counting(&m_Disk);
    CMainStorage main;
    main.AddStorage(&counting, false);

    IStorageFile* pDiskFile = main.OpenFile("extra.xml");
    IStorageFile* pResourceFile = main.OpenFile("OTHER.DAT");
    ASSERT_NE(pDiskFile, nullptr);
    ASSERT_NE(pResourceFile, nullptr);
    // OTHER.DAT came from the resources, so the counting source has opened just extra.xml.
    EXPECT_EQ(counting.m_nOpened, 1);

    main.RemoveStorage(&counting);
    // Removing the source closed a file the caller still points to; pDiskFile must not be read
    // from after this.
    EXPECT_EQ(counting.m_nClosed, 1);
    EXPECT_EQ(main.GetChildren().size(), 1u);

    // Already closed: the main storage no longer knows it and ignores it.
    main.CloseFile(pDiskFile);
    EXPECT_EQ(counting.m_nClosed, 1);
    // A source that is not a child is left alone.
    main.RemoveStorage(&counting);
    EXPECT_EQ(main.GetChildren().size(), 1u);

    main.CloseFile(pResourceFile);
    main.CloseFile(nullptr);
}

TEST(MainStorage, IsOneProcessWideListStartingWithTheResources)
{
    CMainStorage* pMain = Storage::GetMainStorage();
    ASSERT_NE(pMain, nullptr);
    EXPECT_EQ(Storage::GetMainStorage(), pMain);
    ASSERT_FALSE(pMain->GetChildren().empty());
    EXPECT_EQ(pMain->GetChildren().front(), pMain->GetResourceStorage());
    EXPECT_EQ(ReadWhole(*pMain, "test.XML"), kTestXml);
}
