// Frame costs of the screenshot test run (see the header): per-frame times,
// CPU time and device-call counts, and the draw-call counter hooked into the
// device's function table.
#include "D3DApplication/Framework/FrameStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <windows.h>

#include "Graphics/DeviceStateCache.h"
#include "Utils/Log.h"

namespace
{
// Draw calls reach the device from many places (meshes, billboards, stars,
// text, overlays) and not through the state cache. Counting them where they
// arrive, in the device's own function table, needs no change at any of those
// places and counts the ones added later too. The slots are the positions of
// DrawPrimitive .. DrawIndexedPrimitiveUP in IDirect3DDevice9's table
// (IUnknown's three methods first).
const int kDrawPrimitiveSlot = 81;
const int kDrawIndexedPrimitiveSlot = 82;
const int kDrawPrimitiveUPSlot = 83;
const int kDrawIndexedPrimitiveUPSlot = 84;

// These must match the device's methods exactly, calling convention included. A COM method takes
// its object as an ordinary first argument, which is why a free function can stand in its slot.
typedef HRESULT(STDMETHODCALLTYPE* DrawPrimitiveFunction)(IDirect3DDevice9*, D3DPRIMITIVETYPE, UINT, UINT);
typedef HRESULT(STDMETHODCALLTYPE* DrawIndexedPrimitiveFunction)(IDirect3DDevice9*, D3DPRIMITIVETYPE, INT, UINT,
                                                                   UINT, UINT, UINT);
typedef HRESULT(STDMETHODCALLTYPE* DrawPrimitiveUPFunction)(IDirect3DDevice9*, D3DPRIMITIVETYPE, UINT,
                                                              const void*, UINT);
typedef HRESULT(STDMETHODCALLTYPE* DrawIndexedPrimitiveUPFunction)(IDirect3DDevice9*, D3DPRIMITIVETYPE, UINT, UINT,
                                                                     UINT, const void*, D3DFORMAT, const void*,
                                                                     UINT);

// Raised by the four counting functions and never reset; a frame's share is the difference of two
// readings.
volatile LONG g_nDrawCalls = 0;
// The device's own functions, saved by Hook. A non-null g_pDrawPrimitive also tells CountDrawCalls
// that the table has already been changed.
DrawPrimitiveFunction g_pDrawPrimitive = nullptr;
DrawIndexedPrimitiveFunction g_pDrawIndexedPrimitive = nullptr;
DrawPrimitiveUPFunction g_pDrawPrimitiveUP = nullptr;
DrawIndexedPrimitiveUPFunction g_pDrawIndexedPrimitiveUP = nullptr;

// Takes the place of the device's method: counts the call, then passes the arguments on and
// returns the result unchanged, so callers notice no difference. The three functions below work
// the same way.
HRESULT STDMETHODCALLTYPE CountedDrawPrimitive(IDirect3DDevice9* pDevice, D3DPRIMITIVETYPE type, UINT nStart,
                                               UINT nCount)
{
    ++g_nDrawCalls;
    return g_pDrawPrimitive(pDevice, type, nStart, nCount);
}

HRESULT STDMETHODCALLTYPE CountedDrawIndexedPrimitive(IDirect3DDevice9* pDevice, D3DPRIMITIVETYPE type, INT nBase,
                                                      UINT nMinIndex, UINT nVertices, UINT nStart, UINT nCount)
{
    ++g_nDrawCalls;
    return g_pDrawIndexedPrimitive(pDevice, type, nBase, nMinIndex, nVertices, nStart, nCount);
}

HRESULT STDMETHODCALLTYPE CountedDrawPrimitiveUP(IDirect3DDevice9* pDevice, D3DPRIMITIVETYPE type, UINT nCount,
                                                 const void* pVertices, UINT nStride)
{
    ++g_nDrawCalls;
    return g_pDrawPrimitiveUP(pDevice, type, nCount, pVertices, nStride);
}

HRESULT STDMETHODCALLTYPE CountedDrawIndexedPrimitiveUP(IDirect3DDevice9* pDevice, D3DPRIMITIVETYPE type,
                                                        UINT nMinIndex, UINT nVertices, UINT nCount,
                                                        const void* pIndices, D3DFORMAT format,
                                                        const void* pVertices, UINT nStride)
{
    ++g_nDrawCalls;
    return g_pDrawIndexedPrimitiveUP(pDevice, type, nMinIndex, nVertices, nCount, pIndices, format, pVertices,
                                     nStride);
}

// Saves the original before replacing the slot, because a call arriving through the new entry
// needs it at once. Hooking a slot twice would save the counting function as its own original, and
// the next draw would call itself without end.
template <class TFunction>
void Hook(void** pTable, int nSlot, TFunction pCounted, TFunction& pOriginal)
{
    pOriginal = reinterpret_cast<TFunction>(pTable[nSlot]);
    pTable[nSlot] = reinterpret_cast<void*>(pCounted);
}

double FileTimeSeconds(const FILETIME& time)
{
    // A FILETIME counts units of 100 ns split over two 32-bit halves; a joined value of 10,000,000
    // is one second.
    const uint64_t n = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return static_cast<double>(n) * 1e-7;
}

int64_t PerformanceCount()
{
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return count.QuadPart;
}
} // namespace

CFrameStatistics::~CFrameStatistics()
{
    if (m_pViews != nullptr)
        std::fclose(m_pViews);
}

void CFrameStatistics::CountDrawCalls(IDirect3DDevice9* pDevice)
{
    // The second test keeps a repeated call from hooking the table twice.
    if (pDevice == nullptr || g_pDrawPrimitive != nullptr)
        return;
    // A COM object begins with the pointer to its function table.
    void** pTable = *reinterpret_cast<void***>(pDevice);
    void* pFirst = &pTable[kDrawPrimitiveSlot];
    // The four slots, 81 to 84, are adjacent, so one range covers them all.
    const SIZE_T nBytes = 4 * sizeof(void*);
    DWORD dwOldProtection = 0;
    // On failure no slot has been touched and g_pDrawPrimitive is still null, so drawing goes on
    // as before, the count stays 0 and a later call may try again.
    if (!VirtualProtect(pFirst, nBytes, PAGE_READWRITE, &dwOldProtection))
    {
        LogPrintf(&g_Log, "Draw calls are not counted: the device's function table stays read-only\n");
        return;
    }
    Hook(pTable, kDrawPrimitiveSlot, &CountedDrawPrimitive, g_pDrawPrimitive);
    Hook(pTable, kDrawIndexedPrimitiveSlot, &CountedDrawIndexedPrimitive, g_pDrawIndexedPrimitive);
    Hook(pTable, kDrawPrimitiveUPSlot, &CountedDrawPrimitiveUP, g_pDrawPrimitiveUP);
    Hook(pTable, kDrawIndexedPrimitiveUPSlot, &CountedDrawIndexedPrimitiveUP, g_pDrawIndexedPrimitiveUP);
    DWORD dwIgnored = 0;
    // VirtualProtect fails without somewhere to store the previous protection, hence the variable
    // that is not read afterwards.
    VirtualProtect(pFirst, nBytes, dwOldProtection, &dwIgnored);
    FlushInstructionCache(GetCurrentProcess(), pFirst, nBytes);
}

uint64_t CFrameStatistics::GetDrawCalls()
{
    // Going through ULONG keeps a count past 2147483647 positive; widening the negative LONG
    // directly would extend its sign into the upper 32 bits.
    return static_cast<uint64_t>(static_cast<ULONG>(g_nDrawCalls));
}

double CFrameStatistics::ProcessCpuSeconds()
{
    FILETIME creation, exit, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user))
        return 0.0;
    // Time on all cores is added up, so with several busy threads this can grow faster than the
    // clock on the wall.
    return FileTimeSeconds(kernel) + FileTimeSeconds(user);
}

void CFrameStatistics::Start()
{
    // A repeated call leaves the running measurement and its views file alone. The first call
    // belongs before a BeginFrame: started between BeginFrame and EndFrame, that frame would be
    // measured against snapshots that are still 0.
    if (m_bStarted)
        return;
    m_bStarted = true;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    m_nFrequency = frequency.QuadPart;
    const char* pszViews = std::getenv("VELLUMAR_FRAME_VIEWS");
    if (pszViews != nullptr && *pszViews != '\0')
    {
        // Binary mode keeps the float bytes from being altered as line ends. If the file cannot be
        // opened, m_pViews stays null and the measurement runs without it.
        m_pViews = std::fopen(pszViews, "wb");
        if (m_pViews == nullptr)
            LogPrintf(&g_Log, "FAILED to open the frame views file %s\n", pszViews);
    }
}

void CFrameStatistics::BeginFrame()
{
    if (!m_bStarted)
        return;
    const CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    // The cache's counters are running totals, so their values are noted here and EndFrame adds
    // only the growth.
    m_nPassedAtFrameStart = pCache->m_nPassedStateCalls;
    m_nFilteredAtFrameStart = pCache->m_nFilteredStateCalls;
    m_nDrawsAtFrameStart = GetDrawCalls();
    m_dCpuAtFrameStart = ProcessCpuSeconds();
    // Read last, as EndFrame reads it first, so that the bookkeeping on either side stays out of
    // the frame's time.
    m_nFrameStart = PerformanceCount();
}

void CFrameStatistics::EndFrame(const D3DXMATRIX& view, const D3DXMATRIX& projection)
{
    if (!m_bStarted)
        return;
    const int64_t nEnd = PerformanceCount();
    m_dCpuSeconds += ProcessCpuSeconds() - m_dCpuAtFrameStart;
    const CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    m_nPassed += pCache->m_nPassedStateCalls - m_nPassedAtFrameStart;
    m_nFiltered += pCache->m_nFilteredStateCalls - m_nFilteredAtFrameStart;
    m_nDraws += GetDrawCalls() - m_nDrawsAtFrameStart;
    // Ticks to milliseconds: at 10,000,000 ticks a second, 166,667 ticks are about 16.667 ms.
    m_FrameMilliseconds.push_back(static_cast<double>(nEnd - m_nFrameStart) * 1000.0 /
                                  static_cast<double>(m_nFrequency));
    if (m_pViews != nullptr)
    {
        // The matrix converts to a pointer to its 16 floats. View comes before projection, 128
        // bytes a frame with no header, so a reader depends on this order.
        std::fwrite(static_cast<const float*>(view), sizeof(float), 16, m_pViews);
        std::fwrite(static_cast<const float*>(projection), sizeof(float), 16, m_pViews);
    }
}

// The values are taken by copy because they are sorted here, while the caller's list keeps its
// frame order.
double CFrameStatistics::Percentile(std::vector<double> values, double fFraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    // For 10, 20, 30, 40 and a fraction of 0.95 the position is 0.95 x 3 = 2.85, between indices 2
    // and 3, and the result is 30 + 10 x 0.85 = 38.5. Fractions outside 0 to 1 are clamped.
    const double fPosition = std::min(std::max(fFraction, 0.0), 1.0) * static_cast<double>(values.size() - 1);
    const size_t nLower = static_cast<size_t>(std::floor(fPosition));
    // At fraction 1 the lower index is already the last, so the upper one must stay on it.
    const size_t nUpper = std::min(nLower + 1, values.size() - 1);
    return values[nLower] + (values[nUpper] - values[nLower]) * (fPosition - static_cast<double>(nLower));
}

std::string CFrameStatistics::Summary(const char* pszLabel) const
{
    // Also keeps the averages below from dividing by zero.
    if (m_FrameMilliseconds.empty())
        return std::string();
    const double nFrames = static_cast<double>(m_FrameMilliseconds.size());
    double fSum = 0.0;
    for (double f : m_FrameMilliseconds)
        fSum += f;
    char szText[512];
    // A long label cannot overrun the buffer: the text is cut to 511 characters and its
    // terminator.
    std::snprintf(szText, sizeof(szText),
                  "%s: frames %u, frame ms mean %.3f median %.3f p95 %.3f, "
                  "CPU ms per frame %.3f, state calls per frame passed %.1f filtered %.1f, draw calls per frame %.1f",
                  pszLabel, static_cast<unsigned>(m_FrameMilliseconds.size()), fSum / nFrames,
                  Percentile(m_FrameMilliseconds, 0.5), Percentile(m_FrameMilliseconds, 0.95),
                  m_dCpuSeconds * 1000.0 / nFrames, static_cast<double>(m_nPassed) / nFrames,
                  static_cast<double>(m_nFiltered) / nFrames, static_cast<double>(m_nDraws) / nFrames);
    return szText;
}
