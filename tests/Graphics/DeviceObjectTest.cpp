/*
 * Checks how objects that hold device resources live through a device reset, using the fixture's
 * fake device and state cache. A CDeviceObject is on the cache's list from construction to
 * destruction, and ResetDevice() calls OnLostDevice() on the listed objects before it resets the
 * device. The first tests record these calls in a journal. The later ones follow a managed
 * texture, which creates its device texture on first use, gives it up on a loss and creates it
 * again when next asked.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeDeviceTest.h"
#include "Graphics/ManagedTexture.h"
#include "Graphics/RefCounter.h"

namespace
{

// Writes its name into a shared journal when the device is lost.
class JournalObject : public CDeviceObject
{
public:
    // Both pointers are kept without ownership, so a test declares its journal before the objects
    // that write to it.
    JournalObject(const char* pszName, std::vector<std::string>* pJournal) : m_pszName(pszName), m_pJournal(pJournal)
    {
    }
    void OnLostDevice() override { m_pJournal->push_back(m_pszName); }

private:
    const char* m_pszName;
    std::vector<std::string>* m_pJournal;
};

class DeviceLossTest : public FakeDeviceTest
{
};

TEST_F(DeviceLossTest, ObjectsHearOfTheLossInConstructionOrder)
{
    std::vector<std::string> journal;
    JournalObject a("A", &journal), b("B", &journal);
    {
        // Destroyed before the reset, so it must leave no entry behind and not disturb the order
        // of the others.
        JournalObject gone("gone", &journal);
    }
    JournalObject c("C", &journal);
    ASSERT_TRUE(m_pCache->ResetDevice(&m_pDevice->m_PresentParams));
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), journal);
}

TEST_F(DeviceLossTest, DestroyingAnObjectListedTwiceRemovesBothEntries)
{
    std::vector<std::string> journal;
    {
        JournalObject twice("twice", &journal);
        // The constructor has already listed the object, so this makes a second entry. If the
        // destructor removed just one, the reset would call a dead object.
        m_pCache->AddDeviceObject(&twice);
    }
    ASSERT_TRUE(m_pCache->ResetDevice(&m_pDevice->m_PresentParams));
    EXPECT_TRUE(journal.empty());
}

TEST_F(DeviceLossTest, FailedResetIsLoggedAndTheNextOneReleasesAgain)
{
    std::vector<std::string> journal;
    JournalObject a("A", &journal);
    // Only one Reset call is refused, so the second attempt succeeds. The journal holds "A" twice
    // because objects are told before each attempt, whatever its outcome.
    m_pDevice->Refuse("Reset", D3DERR_DEVICELOST, 1);
    EXPECT_FALSE(m_pCache->ResetDevice(&m_pDevice->m_PresentParams));
    EXPECT_NE(std::string::npos, LogSinceStart().find("FAILED to reset device: D3DERR_DEVICELOST\n"));
    EXPECT_TRUE(m_pCache->ResetDevice(&m_pDevice->m_PresentParams));
    EXPECT_EQ((std::vector<std::string>{"A", "A"}), journal);
}

TEST_F(DeviceLossTest, ManagedTextureLivesOnlyWhileTheDeviceDoes)
{
    CManagedTexture texture(320, 200, D3DFMT_X8R8G8B8);
    EXPECT_EQ(0u, m_pDevice->CountCalls("CreateTexture")); // nothing before use

    IDirect3DTexture9* pFirst = texture.GetTexture();
    ASSERT_NE(nullptr, pFirst);
    EXPECT_EQ(pFirst, texture.GetTexture());
    // The device refuses to reset while the texture is alive; the loss
    // handling releases it.
    ASSERT_TRUE(m_pCache->ResetDevice(&m_pDevice->m_PresentParams));
    // Direct3D 9 cannot reset while default-pool resources exist, and the render target checked
    // below is one.
    EXPECT_EQ(0, m_pDevice->LiveResources());

    IDirect3DTexture9* pSecond = texture.GetTexture();
    ASSERT_NE(nullptr, pSecond);
    D3DSURFACE_DESC desc;
    pSecond->GetLevelDesc(0, &desc);
    EXPECT_EQ(320u, desc.Width);
    EXPECT_EQ(200u, desc.Height);
    EXPECT_EQ(D3DFMT_X8R8G8B8, desc.Format);
    EXPECT_EQ(static_cast<DWORD>(D3DUSAGE_RENDERTARGET), desc.Usage);
    EXPECT_EQ(D3DPOOL_DEFAULT, desc.Pool);
    EXPECT_EQ(1u, pSecond->GetLevelCount());
}

// A failed creation is not remembered as final: the next GetTexture() tries again, and
// GetLastResult() follows the latest attempt.
TEST_F(DeviceLossTest, FailedTextureCreationIsRetriedOnNextUse)
{
    CManagedTexture texture(64, 64, D3DFMT_A8R8G8B8);
    m_pDevice->Refuse("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 1);
    EXPECT_EQ(nullptr, texture.GetTexture());
    EXPECT_EQ(D3DERR_OUTOFVIDEOMEMORY, texture.GetLastResult());
    EXPECT_NE(nullptr, texture.GetTexture());
    EXPECT_EQ(S_OK, texture.GetLastResult());
}

TEST_F(DeviceLossTest, LastCountedReleaseDestroysTheManagedTexture)
{
    CManagedTexture* pTexture = new CManagedTexture(16, 16, D3DFMT_A8R8G8B8);
    // Read after construction, so the count includes this texture.
    const size_t listed = m_pCache->GetDeviceObjects().size();
    RefCounterAcquire(pTexture);
    RefCounterAcquire(pTexture);
    RefCounterRelease(pTexture);
    EXPECT_EQ(listed, m_pCache->GetDeviceObjects().size());
    // The count starts at zero, so this second release matches the second acquire and deletes the
    // object, whose destructor takes it off the list. The pointer must not be used afterwards.
    RefCounterRelease(pTexture);
    EXPECT_EQ(listed - 1, m_pCache->GetDeviceObjects().size());
}

} // namespace
