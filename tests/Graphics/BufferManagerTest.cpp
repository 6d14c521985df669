/*
 * Checks how managed buffers are packed as members into pooled device buffers, and when those
 * device buffers are created, refilled, moved and dropped. A test makes buffers through a manager,
 * fills their system-memory copies and calls Update on one member, which brings the whole pool up
 * to date. It then reads the outcome from the fake device's call list, the fake buffer's bytes and
 * locks, and the cache's memory counters. Creating a buffer makes no device call, so GetBuffer
 * gives nothing before the first successful Update.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Fakes/FakeResources.h"
#include "FakeDeviceTest.h"
#include "Graphics/BufferManager.h"

namespace
{

// Three floats of position and a four-byte colour: 12 + 4. The byte sizes of vertex buffers below
// are multiples of this, so 48 bytes are 3 vertices.
const DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE; // 16 bytes a vertex

// The managers are fixture members, so the buffers a test body holds in local variables are
// released before the managers are destroyed.
class BufferManagerTest : public FakeDeviceTest
{
protected:
    // Fills a buffer's copy with one byte value.
    template <class TBuffer>
    static void Fill(const std::shared_ptr<CManagedBuffer<TBuffer>>& pBuffer, BYTE value)
    {
        // Writes only the system-memory copy. The buffer then counts as changed, and the device
        // buffer gets the bytes with the next Update.
        std::memset(pBuffer->Lock(true), value, pBuffer->GetSize());
    }

    // The downcast holds because the device buffers here are made by the fake device. The two
    // overloads let DeviceBytes pick the right fake from the interface type.
    static FakeIndexBuffer* FakeOf(IDirect3DIndexBuffer9* pBuffer) { return static_cast<FakeIndexBuffer*>(pBuffer); }
    static FakeVertexBuffer* FakeOf(IDirect3DVertexBuffer9* pBuffer)
    {
        return static_cast<FakeVertexBuffer*>(pBuffer);
    }

    // The bytes the device buffer holds for a member.
    template <class TBuffer>
    static std::vector<BYTE> DeviceBytes(const std::shared_ptr<CManagedBuffer<TBuffer>>& pBuffer)
    {
        // Without a device buffer the result is empty, so a comparison with expected bytes fails
        // instead of reading through null.
        if (!pBuffer->GetBuffer())
            return {};
        const std::vector<BYTE>& bytes = FakeOf(pBuffer->GetBuffer())->m_Bytes;
        // Cuts the member's own range out of the shared buffer: offset 12 and size 12 give bytes
        // 12 to 23.
        return std::vector<BYTE>(bytes.begin() + pBuffer->GetOffset(),
                                 bytes.begin() + pBuffer->GetOffset() + pBuffer->GetSize());
    }

    CIndexBufferManager m_Indices;
    CVertexBufferManager m_Vertices;
};

TEST_F(BufferManagerTest, PooledIndexBuffersShareOneDeviceBuffer)
{
    // 12 bytes are 6 indices of 16 bits. Both buffers ask for the same settings, which is what
    // lets them share a pool.
    auto pFirst = m_Indices.CreateBuffer(12, D3DFMT_INDEX16, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED, false, "first");
    auto pSecond = m_Indices.CreateBuffer(12, D3DFMT_INDEX16, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED, false, "second");
    EXPECT_EQ(0u, m_pDevice->CountCalls("CreateIndexBuffer")); // nothing until used
    Fill(pFirst, 1);
    Fill(pSecond, 2);
    // Only the second is updated, yet the first one's bytes are expected on the device as well: an
    // update serves the whole pool.
    pSecond->Update();

    ASSERT_NE(nullptr, pSecond->GetBuffer());
    EXPECT_EQ(pFirst->GetBuffer(), pSecond->GetBuffer());
    const std::vector<FakeCall> created = CallsTo("CreateIndexBuffer");
    ASSERT_EQ(1u, created.size());
    EXPECT_EQ(80000u, created[0].args[0]);                      // (24 / 80000 + 1) x 80000
    EXPECT_EQ(static_cast<uint64_t>(D3DPOOL_DEFAULT), created[0].args[3]); // index buffers always default
    EXPECT_EQ(12u, pSecond->GetOffset());
    // The offset in indices rather than bytes: 12 / 2.
    EXPECT_EQ(6u, pSecond->GetStartIndex());
    EXPECT_EQ(std::vector<BYTE>(12, 2), DeviceBytes(pSecond));
    EXPECT_EQ(std::vector<BYTE>(12, 1), DeviceBytes(pFirst));
    // The counter takes the size of the device buffer, not the 24 bytes in use.
    EXPECT_EQ(80000u, m_pCache->m_dwIndexBufferMemory);
}

TEST_F(BufferManagerTest, IndexPoolHoldsAtMostAMillionIndices)
{
    // Leaves room for exactly two more 16-bit indices below the limit: 999998 + 2 = 1000000 still
    // fits, and the next two would make 1000002.
    auto pBig = m_Indices.CreateBuffer(999998 * 2, D3DFMT_INDEX16, 0, D3DPOOL_DEFAULT, false, "big");
    auto pFits = m_Indices.CreateBuffer(4, D3DFMT_INDEX16, 0, D3DPOOL_DEFAULT, false, "fits");
    auto pOver = m_Indices.CreateBuffer(4, D3DFMT_INDEX16, 0, D3DPOOL_DEFAULT, false, "over");
    // Members refer to their pool weakly, so the pointers are locked to compare which pool each
    // belongs to.
    EXPECT_EQ(pBig->m_pPoolInfo.lock(), pFits->m_pPoolInfo.lock());
    EXPECT_NE(pBig->m_pPoolInfo.lock(), pOver->m_pPoolInfo.lock());

    // Vertex pools are not held to that limit: 2000000 vertices and one more still share a pool.
    auto pVertices = m_Vertices.CreateBuffer(2000000 * 16, kFvf, 0, D3DPOOL_DEFAULT, false, "many");
    auto pMore = m_Vertices.CreateBuffer(16, kFvf, 0, D3DPOOL_DEFAULT, false, "more");
    EXPECT_EQ(pVertices->m_pPoolInfo.lock(), pMore->m_pPoolInfo.lock());
}

TEST_F(BufferManagerTest, WithoutStreamOffsetsEveryBufferIsSeparate)
{
    // Without this capability a stream cannot start part way into a vertex buffer, so members
    // behind the first could not be drawn from a shared one. Cleared before the first buffer is
    // made, so that none is placed under the old capability.
    m_pDevice->m_Caps.DevCaps2 &= ~D3DDEVCAPS2_STREAMOFFSET;
    auto pFirst = m_Vertices.CreateBuffer(64, kFvf, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false, "first");
    auto pSecond = m_Vertices.CreateBuffer(64, kFvf, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false, "second");
    pFirst->Update();
    pSecond->Update();
    // True although the caller passed false: the device's capability overrides the request.
    EXPECT_TRUE(pSecond->IsSeparate());
    EXPECT_NE(pFirst->GetBuffer(), pSecond->GetBuffer());
    EXPECT_EQ(0u, pSecond->GetOffset());
    EXPECT_EQ(2u, m_pDevice->CountCalls("CreateVertexBuffer"));
}

TEST_F(BufferManagerTest, SeparateBufferKeepsItsPoolToItself)
{
    // The separate buffer comes first, so the second request meets an existing pool with the same
    // format, usage and memory pool and still must not join it.
    auto pAlone = m_Vertices.CreateBuffer(64, kFvf, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, true, "alone");
    auto pShared = m_Vertices.CreateBuffer(64, kFvf, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false, "shared");
    EXPECT_NE(pAlone->m_pPoolInfo.lock(), pShared->m_pPoolInfo.lock());
}

TEST_F(BufferManagerTest, ChangedMiddleMemberIsTheOnlyOneCopied)
{
    // Sizes 32, 48 and 16 put the members at offsets 0, 32 and 80.
    auto pA = m_Vertices.CreateBuffer(32, kFvf, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false, "a");
    auto pB = m_Vertices.CreateBuffer(48, kFvf, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false, "b");
    auto pC = m_Vertices.CreateBuffer(16, kFvf, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false, "c");
    pA->Update();
    ASSERT_NE(nullptr, pA->GetBuffer());
    FakeVertexBuffer* pDeviceBuffer = FakeOf(pA->GetBuffer());
    // Forgets the locks of the first upload, so that only those caused by changing the middle
    // member are counted.
    pDeviceBuffer->m_Locks.clear();

    Fill(pB, 7);
    EXPECT_FALSE(pB->IsUploaded());
    pB->Update();
    ASSERT_EQ(1u, pDeviceBuffer->m_Locks.size());
    EXPECT_EQ(32u, pDeviceBuffer->m_Locks[0].offset);
    EXPECT_EQ(48u, pDeviceBuffer->m_Locks[0].size);
    // No discard flag here: it would throw away the neighbours' bytes, which are not written
    // again.
    EXPECT_EQ(0u, pDeviceBuffer->m_Locks[0].flags);
    EXPECT_EQ(0u, pA->GetOffset());
    EXPECT_EQ(32u, pB->GetOffset());
    EXPECT_EQ(80u, pC->GetOffset());
    EXPECT_EQ(std::vector<BYTE>(48, 7), DeviceBytes(pB));
}

TEST_F(BufferManagerTest, DynamicPoolRewritesEverythingWithDiscard)
{
    auto pA = m_Vertices.CreateBuffer(32, kFvf, D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, false, "a");
    auto pB = m_Vertices.CreateBuffer(32, kFvf, D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, false, "b");
    pA->Update();
    ASSERT_NE(nullptr, pA->GetBuffer());
    FakeVertexBuffer* pDeviceBuffer = FakeOf(pA->GetBuffer());
    pDeviceBuffer->m_Locks.clear();
    Fill(pB, 3);
    pB->Update();
    ASSERT_EQ(1u, pDeviceBuffer->m_Locks.size());
    EXPECT_EQ(0u, pDeviceBuffer->m_Locks[0].offset);
    // Discarding leaves the old contents undefined, so all 32 + 32 bytes have to be written even
    // though only the second member changed.
    EXPECT_EQ(64u, pDeviceBuffer->m_Locks[0].size);
    EXPECT_EQ(static_cast<DWORD>(D3DLOCK_DISCARD), pDeviceBuffer->m_Locks[0].flags);
}

TEST_F(BufferManagerTest, ReleasedMiddleMemberLetsTheLaterOnesMoveDown)
{
    auto pA = m_Vertices.CreateBuffer(32, kFvf, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false, "a");
    auto pB = m_Vertices.CreateBuffer(48, kFvf, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false, "b");
    auto pC = m_Vertices.CreateBuffer(16, kFvf, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false, "c");
    // Known bytes in the last member show later that its data moved together with its offset.
    Fill(pC, 9);
    pA->Update();
    EXPECT_EQ(80u, pC->GetOffset());

    // Drops the last owner. The pool still has the gap until one of its members is updated.
    pB.reset();
    Fill(pA, 5); // any member's next update drops the released one
    pA->Update();
    // 80 less the 48 bytes of the released member.
    EXPECT_EQ(32u, pC->GetOffset());
    EXPECT_EQ(std::vector<BYTE>(16, 9), DeviceBytes(pC));
    // What remains is 32 + 16 bytes in two members.
    EXPECT_EQ(48u, pA->m_pPoolInfo.lock()->m_dwTotalBytes);
    EXPECT_EQ(2u, pA->m_pPoolInfo.lock()->m_Members.size());
}

TEST_F(BufferManagerTest, DeviceLossDropsThePoolsAndTheNextUpdateRestoresThem)
{
    auto pA = m_Vertices.CreateBuffer(32, kFvf, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false, "a");
    auto pB = m_Vertices.CreateBuffer(16, kFvf, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false, "b");
    Fill(pA, 4);
    Fill(pB, 6);
    pB->Update();
    // Taken after the upload, so it includes the pool's device buffer and the drop can be measured
    // against it.
    const uint32_t totalBefore = m_pCache->m_dwTotalVideoMemory;
    EXPECT_EQ(80000u, m_pCache->m_dwVertexBufferMemory); // 5000 vertices of 16 bytes

    // Direct3D 9 refuses a reset while resources in the default pool are alive, so the pools have
    // to let go of their device buffers first.
    ASSERT_TRUE(m_pCache->ResetDevice(&m_pDevice->m_PresentParams));
    EXPECT_EQ(0u, m_pCache->m_dwVertexBufferMemory);
    EXPECT_EQ(totalBefore - 80000u, m_pCache->m_dwTotalVideoMemory);
    EXPECT_EQ(nullptr, pA->GetBuffer());
    EXPECT_FALSE(pB->IsUploaded());

    // No refill in between: both members are restored from their system-memory copies, and
    // updating one is enough for both.
    pB->Update();
    EXPECT_EQ(std::vector<BYTE>(32, 4), DeviceBytes(pA));
    EXPECT_EQ(std::vector<BYTE>(16, 6), DeviceBytes(pB));
    EXPECT_EQ(80000u, m_pCache->m_dwVertexBufferMemory);
}

TEST_F(BufferManagerTest, RefusedCreationIsLoggedLeavesNothingBoundAndIsRetried)
{
    auto pA = m_Vertices.CreateBuffer(32, kFvf, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false, "a");
    // The last argument limits the refusal to one call, so the second update below can succeed.
    m_pDevice->Refuse("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY, 1);
    pA->Update();
    EXPECT_EQ(nullptr, pA->GetBuffer());
    EXPECT_FALSE(pA->IsUploaded());
    // The match covers the whole function name with its template arguments and the symbolic name
    // of the error, so changing either in the log text breaks this test.
    EXPECT_NE(std::string::npos,
              LogSinceStart().find("FAILED to create buffer: CBufferManager<struct IDirect3DVertexBuffer9 *,unsigned "
                                   "long,4294967295,5000>::TBufferInfo::UpdateManagedBuffers (D3DERR_OUTOFVIDEOMEMORY)"));
    // Nothing is filled again: the member stayed marked as not uploaded, and that alone makes the
    // update try once more.
    pA->Update();
    EXPECT_NE(nullptr, pA->GetBuffer());
    EXPECT_TRUE(pA->IsUploaded());
}

TEST_F(BufferManagerTest, GrowingPoolMovesEveryMemberIntoTheBiggerBuffer)
{
    // 4000 vertices fit the first step of 5000, so this update creates a buffer of 80000 bytes.
    auto pA = m_Vertices.CreateBuffer(16 * 4000, kFvf, 0, D3DPOOL_DEFAULT, false, "a");
    Fill(pA, 1);
    pA->Update();
    auto pB = m_Vertices.CreateBuffer(16 * 2000, kFvf, 0, D3DPOOL_DEFAULT, false, "b");
    Fill(pB, 2);
    pB->Update();
    const std::vector<FakeCall> created = CallsTo("CreateVertexBuffer");
    ASSERT_EQ(2u, created.size());
    // 6000 vertices need the second step: (6000 / 5000 + 1) x 5000 = 10000 vertices of 16 bytes.
    EXPECT_EQ(160000u, created[1].args[0]);
    EXPECT_EQ(pA->GetBuffer(), pB->GetBuffer());
    // The first member was not updated again, so its bytes got here through the move.
    EXPECT_EQ(std::vector<BYTE>(16 * 4000, 1), DeviceBytes(pA));
    // Only the bigger buffer is counted; the 80000 bytes of the old one have been taken off.
    EXPECT_EQ(160000u, m_pCache->m_dwVertexBufferMemory);
}

// A text or a star field remade over and over: the pools hold only what is
// alive, and the buffer that stays keeps its bytes wherever it moves.
TEST_F(BufferManagerTest, RemadeBuffersGiveTheirSpaceBack)
{
    // One way of using short-lived buffers. The rows combine shared or separate pools with being
    // uploaded or not, and with being dropped before or after the successor is made.
    struct Row
    {
        const char* name;
        DWORD usage;
        bool bSeparate;
        bool bDrawn; // updated before it is dropped
        bool bDropAfterNext; // the next one is made before the last goes
    };
    const Row rows[] = {
        {"shared, drawn", D3DUSAGE_WRITEONLY, false, true, false},
        {"shared, never drawn", D3DUSAGE_WRITEONLY, false, false, false},
        {"shared, overlapping", D3DUSAGE_WRITEONLY, false, true, true},
        {"shared dynamic", D3DUSAGE_DYNAMIC, false, true, true},
        {"separate, drawn", D3DUSAGE_DYNAMIC, true, true, false},
        {"separate, never drawn", D3DUSAGE_WRITEONLY, true, false, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        {
            // Made anew for each row and destroyed at the end of the inner block, so the counter
            // can be checked for zero after it.
            CVertexBufferManager vertices;
            auto pKept = vertices.CreateBuffer(48, kFvf, row.usage, D3DPOOL_DEFAULT, false, "kept");
            Fill(pKept, 7);
            pKept->Update();
            std::shared_ptr<CManagedVertexBuffer> pLast;
            for (int n = 0; n < 2000; ++n)
            {
                // The changing size keeps a new buffer from simply fitting the gap its predecessor
                // left: 1000, 1500, up to 4000 vertices, then again from 1000.
                const DWORD size = 16 * (1000 + n % 7 * 500); // 16000 to 64000 bytes
                auto pBuffer = vertices.CreateBuffer(size, kFvf, row.usage, D3DPOOL_DEFAULT, row.bSeparate, "remade");
                Fill(pBuffer, BYTE(n));
                if (row.bDrawn)
                    pBuffer->Update();
                // In these rows the assignment below stores null, so pLast stays empty and the
                // check after the loop is skipped.
                if (!row.bDropAfterNext)
                    pBuffer.reset();
                // Lets go of the previous buffer only now, when its successor already exists, so
                // the two overlap.
                pLast = pBuffer;
            }
            // At most the kept buffer's pool, the last one's and the
            // newest buffer's, each with what it holds now.
            EXPECT_LE(vertices.GetPools().size(), 3u);
            for (const auto& pPool : vertices.GetPools())
            {
                EXPECT_LE(pPool->m_Members.size(), 3u);
                EXPECT_LE(pPool->m_dwTotalBytes, 48u + 2 * 64000u);
            }
            // Each of those pools' device buffers fits two remade ones.
            EXPECT_LE(m_pCache->m_dwVertexBufferMemory, 3 * 160000u);
            // A fresh value shows that the kept buffer can still be written after all the moves,
            // not only that old bytes survived.
            Fill(pKept, 9);
            pKept->Update();
            EXPECT_EQ(std::vector<BYTE>(48, 9), DeviceBytes(pKept));
            if (pLast)
            {
                pLast->Update();
                // The last round filled with 1999 cut down to a byte, which is 207.
                EXPECT_EQ(std::vector<BYTE>(pLast->GetSize(), BYTE(1999)), DeviceBytes(pLast));
                EXPECT_EQ(std::vector<BYTE>(48, 9), DeviceBytes(pKept));
            }
        }
        EXPECT_EQ(0u, m_pCache->m_dwVertexBufferMemory); // every pool went with its manager
    }
}

} // namespace
