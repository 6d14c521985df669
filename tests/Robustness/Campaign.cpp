// The case loop, its watchdog (time and memory bounds) and the last words of
// a process that crashed in a reader.
#include "Campaign.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

namespace Robustness
{
namespace
{
// Unset and empty both give the default. Text that does not start with a number gives 0, not the
// default, because strtoull returns 0 for it.
uint64_t EnvNumber(const char* pszName, uint64_t nDefault)
{
    const char* pszValue = getenv(pszName);
    return pszValue && *pszValue ? strtoull(pszValue, nullptr, 10) : nDefault;
}

// An unset variable reads the same as an empty one, and the callers take empty as "not asked for".
std::string EnvText(const char* pszName)
{
    const char* pszValue = getenv(pszName);
    return pszValue ? pszValue : "";
}

// Mixed into each seed so that families do not share one random sequence. The function is spelled
// out here, so a seed gives the same number in every build, which std::hash does not promise.
uint64_t NameHash(const std::string& strName)
{
    uint64_t h = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : strName)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// Takes the larger of committed private memory and working set. A failed query gives 0, which
// never exceeds the watchdog's bound.
size_t PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof(counters)))
        return 0;
    return std::max<size_t>(counters.PrivateUsage, counters.WorkingSetSize);
}

// What the watchdog and the last words need of the case under way.
struct CurrentCase
{
    // RunCase fills the other fields before it sets this flag. The watchdog reads them only after
    // seeing it true, so it finds the names of the case under way.
    std::atomic<bool> bRunning{false};
    std::atomic<int64_t> nStartMs{0};
    std::string strFamily;
    std::string strLabel; // "seed 12" or "fixture name"
    // Points at the caller's string without copying it, so it is valid only during RunCase and is
    // null between cases.
    const std::string* pInput = nullptr;
};
// Global because the crash, abort and terminate handlers are plain functions that cannot be given
// a context.
CurrentCase g_Case;
std::string g_strFailures;

// The steady clock, so that setting the system time during a run cannot look like a hang.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Keeps the input of a failing case for the fixtures (when the run asks).
void KeepFailingInput(const std::string& strFamily, const std::string& strLabel, const std::string& strInput)
{
    // Only seeded inputs are worth keeping; the others already exist as files. The 5 is the length
    // of "seed ", so "seed 12" becomes seed-12.bin in the family's folder.
    if (g_strFailures.empty() || strLabel.compare(0, 5, "seed ") != 0)
        return;
    const std::string strFolder = g_strFailures + "/" + strFamily;
    // CreateDirectoryA makes one level at a time, so the parent comes first. A folder that already
    // exists only makes the call fail, which does no harm here.
    CreateDirectoryA(g_strFailures.c_str(), nullptr);
    CreateDirectoryA(strFolder.c_str(), nullptr);
    const std::string strPath = strFolder + "/seed-" + strLabel.substr(5) + ".bin";
    if (WriteWholeFile(strPath, strInput))
        fprintf(stderr, "ROBUSTNESS kept the failing input as %s\n", strPath.c_str());
}

// Called from the reader's thread, from a handler or from the watchdog. The message goes out
// before any file is written, since a damaged process may not get through the second step.
[[noreturn]] void FailHard(const char* pszWhat)
{
    fprintf(stderr, "ROBUSTNESS FAILURE: %s in %s, %s\n", pszWhat, g_Case.strFamily.c_str(), g_Case.strLabel.c_str());
    fflush(stderr);
    if (g_Case.pInput)
        KeepFailingInput(g_Case.strFamily, g_Case.strLabel, *g_Case.pInput);
    fflush(stderr);
    // Ends all threads at once, including a reader that is stuck, and runs no destructors on a
    // heap that may be broken. The exit code is 3.
    TerminateProcess(GetCurrentProcess(), 3);
    // Not reached: TerminateProcess does not return for the calling process.
    ExitProcess(3);
}

LONG WINAPI LastWords(EXCEPTION_POINTERS* pException)
{
    // A fixed buffer keeps the message off the heap, which may be what broke. An access violation
    // reads "crash (exception 0xc0000005)".
    char szWhat[64];
    snprintf(szWhat, sizeof(szWhat), "crash (exception 0x%08lx)",
             pException ? static_cast<unsigned long>(pException->ExceptionRecord->ExceptionCode) : 0ul);
    FailHard(szWhat);
}

void OnAbort(int)
{
    FailHard("abort");
}

void OnTerminate()
{
    FailHard("std::terminate");
}

// Polls the case under way against its time bound and the process against
// its memory bound.
class Watchdog
{
public:
    Watchdog(int64_t nCaseMs, size_t nMemoryBytes)
    {
        // The bounds are captured by value, because the constructor's parameters are gone while
        // the thread still runs.
        m_Thread = std::thread([this, nCaseMs, nMemoryBytes] {
            while (!m_bStop)
            {
                // The poll interval is also the slack: a hang is noticed up to about 50 ms late,
                // and the destructor can wait that long for the thread.
                Sleep(50);
                if (!g_Case.bRunning)
                    continue;
                // A reader in an endless loop cannot be interrupted from here, so the whole
                // process ends.
                if (NowMs() - g_Case.nStartMs > nCaseMs)
                    FailHard("hang (past the time bound of a case)");
                if (PrivateBytes() > nMemoryBytes)
                    FailHard("memory past its bound");
            }
        });
    }
    // The flag must be set before the join, or the join would never return. Destroying the thread
    // without a join would call std::terminate.
    ~Watchdog()
    {
        m_bStop = true;
        m_Thread.join();
    }

private:
    // Declared before the thread so that it is initialised by the time the loop first reads it.
    std::atomic<bool> m_bStop{false};
    std::thread m_Thread;
};

void InstallLastWords()
{
    static std::once_flag once;
    // Several campaigns may run in one process, and the handlers need installing only once.
    std::call_once(once, [] {
        SetUnhandledExceptionFilter(LastWords);
        signal(SIGABRT, OnAbort);
        std::set_terminate(OnTerminate);
        // Unbuffered, so the line naming a case has left the process before that case can crash
        // it.
        setvbuf(stderr, nullptr, _IONBF, 0);
    });
}

// Every heap of the process, walked whole: a write past a block that broke
// the next block's header (or, under Wine's heap checking, WINEDEBUG=
// warn+heap, a block's tail) fails it. Large blocks have no tail check.
bool HeapsAreWhole()
{
    HANDLE heaps[256];
    const DWORD nHeaps = GetProcessHeaps(256, heaps);
    for (DWORD i = 0; i < nHeaps && i < 256; ++i)
    {
        // A null block pointer asks for the whole heap to be checked, not one allocation.
        if (!HeapValidate(heaps[i], 0, nullptr))
            return false;
    }
    return true;
}

// The slowest case of the family so far, for the summary.
int64_t g_nSlowestMs = 0;
std::string g_strSlowest;

// One case; false (with a test failure) when the reader threw.
bool RunCase(const InputFamily& family, const std::string& strLabel, const std::string& strInput)
{
    g_Case.strFamily = family.strName;
    g_Case.strLabel = strLabel;
    g_Case.pInput = &strInput;
    // Written before the case, so that even a case that takes the process
    // down is named.
    fprintf(stderr, "case %s %s (%u bytes)\n", family.strName.c_str(), strLabel.c_str(),
            static_cast<unsigned>(strInput.size()));
    // The start time must be set before the flag. The other way round, the watchdog could measure
    // from the previous case's start and report a hang.
    g_Case.nStartMs = NowMs();
    g_Case.bRunning = true;
    std::string strError;
    // An exception fails the test but leaves the process usable, so the campaign can go on to the
    // next case.
    try
    {
        family.read(strInput);
    }
    catch (const std::exception& e)
    {
        strError = std::string("exception: ") + e.what();
    }
    catch (...)
    {
        strError = "exception of an unknown type";
    }
    // Cleared before the heap walk, so the walk does not count against the time bound. pInput
    // stays set until after it, so that FailHard can still keep the input that broke the heap.
    g_Case.bRunning = false;
    if (!HeapsAreWhole())
        FailHard("heap corruption");
    g_Case.pInput = nullptr;
    // Taken after the heap walk, so the slowest time in the summary includes it.
    const int64_t nMs = NowMs() - g_Case.nStartMs;
    if (nMs > g_nSlowestMs)
    {
        g_nSlowestMs = nMs;
        g_strSlowest = strLabel;
    }
    if (strError.empty())
        return true;
    ADD_FAILURE() << family.strName << ", " << strLabel << ": the reader let out an " << strError;
    KeepFailingInput(family.strName, strLabel, strInput);
    return false;
}
} // namespace

// Places the data so that it ends exactly where an inaccessible page begins, and reading one byte
// too far faults at once. With 4096-byte pages, 5000 bytes take two pages plus the guard: the
// guard starts at 8192 and the data at 3192. Empty input has only the guard page, so any read
// faults.
GuardedBytes::GuardedBytes(const std::string& strData) : m_nSize(static_cast<uint32_t>(strData.size()))
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t nPage = info.dwPageSize;
    const size_t nTotal = (strData.size() + nPage - 1) / nPage * nPage + nPage;
    m_pBase = VirtualAlloc(nullptr, nTotal, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    uint8_t* pGuard = static_cast<uint8_t*>(m_pBase) + nTotal - nPage;
    // VirtualProtect fails without a place to store the old protection, even though nobody reads
    // it.
    DWORD dwOld = 0;
    VirtualProtect(pGuard, nPage, PAGE_NOACCESS, &dwOld);
    uint8_t* pData = pGuard - strData.size();
    if (!strData.empty())
        memcpy(pData, strData.data(), strData.size());
    m_pData = pData;
}

GuardedBytes::~GuardedBytes()
{
    // MEM_RELEASE demands the original base address and a size of 0, which is why m_pBase is kept
    // beside m_pData.
    VirtualFree(m_pBase, 0, MEM_RELEASE);
}

std::string CaseFolder(const std::string& strFamily)
{
    const std::string strRoot = VELLUMAR_ROBUSTNESS_CASES_DIR;
    // One folder a process: long runs split a family's seeds between processes.
    const std::string strFolder = strRoot + "/" + strFamily + "." + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(strRoot.c_str(), nullptr);
    CreateDirectoryA(strFolder.c_str(), nullptr);
    return strFolder;
}

// Binary mode keeps line ends and control bytes as they are. A file that cannot be opened reads as
// an empty string.
std::string ReadWholeFile(const std::string& strPath)
{
    std::ifstream file(strPath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool WriteWholeFile(const std::string& strPath, const std::string& strData)
{
    std::ofstream file(strPath, std::ios::binary | std::ios::trunc);
    file.write(strData.data(), static_cast<std::streamsize>(strData.size()));
    return static_cast<bool>(file);
}

// The contents come back in order of file name, because the order in which the system lists files
// may differ and seeds pick their base by index. A folder that does not exist gives an empty list.
std::vector<std::string> ReadFolder(const std::string& strFolder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE hFind = FindFirstFileA((strFolder + "/*").c_str(), &data);
    if (hFind != INVALID_HANDLE_VALUE)
    {
        do
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(data.cFileName);
        while (FindNextFileA(hFind, &data));
        FindClose(hFind);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> files;
    for (const std::string& strName : names)
        files.push_back(ReadWholeFile(strFolder + "/" + strName));
    return files;
}

std::vector<std::string> ValidInputs(const std::string& strFamily)
{
    return ReadFolder(std::string(VELLUMAR_ROBUSTNESS_INPUTS) + "/" + strFamily);
}

// A seed repeats its input as long as the valid files stay the same. With three files seed 7
// starts from index 1, so adding a file changes what the seeds stand for. A family's own
// generator, if set, takes the place of Mutate.
std::string CaseInput(const InputFamily& family, const std::vector<std::string>& valid, uint64_t nSeed)
{
    if (valid.empty())
        return std::string();
    const std::string& strBase = valid[nSeed % valid.size()];
    if (family.generate)
        return family.generate(strBase, nSeed * 0x2545F4914F6CDD1Dull ^ NameHash(family.strName));
    return Mutate(strBase, nSeed * 0x2545F4914F6CDD1Dull ^ NameHash(family.strName), family.kind);
}

void RunCampaign(const InputFamily& family)
{
    InstallLastWords();
    // Read before the watchdog starts, since its thread may need the folder in FailHard.
    g_strFailures = EnvText("VELLUMAR_ROBUSTNESS_FAILURES");
    const uint64_t nCases = EnvNumber("VELLUMAR_ROBUSTNESS_CASES", 300);
    const uint64_t nFirst = EnvNumber("VELLUMAR_ROBUSTNESS_FIRST_SEED", 1);
    // 0 stands for "no single seed", so seed 0 cannot be asked for on its own.
    const uint64_t nOnly = EnvNumber("VELLUMAR_ROBUSTNESS_ONLY_SEED", 0);
    const int64_t nCaseMs = static_cast<int64_t>(EnvNumber("VELLUMAR_ROBUSTNESS_CASE_SECONDS", family.nCaseSeconds)) * 1000;
    // Shifting by 20 turns MiB into bytes: 1536 becomes 1,610,612,736.
    const size_t nMemoryBytes = static_cast<size_t>(EnvNumber("VELLUMAR_ROBUSTNESS_MEMORY_MB", 1536)) << 20;

    const std::vector<std::string> valid = ValidInputs(family.strName);
    // Without this check a family with no inputs would pass having tested nothing. The assertion
    // also returns from the function.
    ASSERT_FALSE(valid.empty()) << "no valid inputs of " << family.strName << " were gathered by the build";
    // Lives until the function returns, by whichever path, and its destructor then stops the
    // thread.
    Watchdog watchdog(nCaseMs, nMemoryBytes);
    g_nSlowestMs = 0;
    g_strSlowest.clear();
    const auto start = std::chrono::steady_clock::now();

    const std::string strOneFile = EnvText("VELLUMAR_ROBUSTNESS_INPUT_FILE");
    if (!strOneFile.empty())
    {
        RunCase(family, "file " + strOneFile, ReadWholeFile(strOneFile));
        return;
    }
    if (nOnly)
    {
        const std::string strInput = CaseInput(family, valid, nOnly);
        // The copy is written before the case runs, so it exists even if the case ends the
        // process.
        const std::string strCopy = EnvText("VELLUMAR_ROBUSTNESS_WRITE_CASE");
        if (!strCopy.empty())
            WriteWholeFile(strCopy, strInput);
        RunCase(family, "seed " + std::to_string(nOnly), strInput);
        return;
    }
    // Undamaged inputs go first: a failure here points at the reader or its setup and not at the
    // damage.
    for (size_t i = 0; i < valid.size(); ++i)
        RunCase(family, "valid input " + std::to_string(i), valid[i]);
    const std::vector<std::string> kept =
        ReadFolder(std::string(VELLUMAR_ROBUSTNESS_FIXTURES) + "/" + family.strName);
    for (size_t i = 0; i < kept.size(); ++i)
        RunCase(family, "kept input " + std::to_string(i), kept[i]);

    // Memory that climbs from case to case is a leak the player would feel
    // over a long night; a warm-up lets caches and the log fill first.
    size_t nWarm = 0;
    // A tenth of the cases plus one, at most 50: the default 300 gives 31, and 1000 gives 50.
    const uint64_t nWarmUp = std::min<uint64_t>(nCases / 10 + 1, 50);
    size_t nFailures = 0;
    // Ten failures are enough to stop. Only exceptions count here, since a crash, hang or broken
    // heap has already ended the process.
    for (uint64_t n = 0; n < nCases && nFailures < 10; ++n)
    {
        const uint64_t nSeed = nFirst + n;
        if (!RunCase(family, "seed " + std::to_string(nSeed), CaseInput(family, valid, nSeed)))
            ++nFailures;
        if (n + 1 == nWarmUp)
            nWarm = PrivateBytes();
    }
    const size_t nEnd = PrivateBytes();
    const double dSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fprintf(stderr,
            "ROBUSTNESS %s: %llu damaged inputs from seed %llu, %.1f s (slowest: %s, %lld ms), memory %u MiB after "
            "warm-up, %u MiB at the end\n",
            family.strName.c_str(), static_cast<unsigned long long>(nCases), static_cast<unsigned long long>(nFirst),
            dSeconds, g_strSlowest.c_str(), static_cast<long long>(g_nSlowestMs), static_cast<unsigned>(nWarm >> 20),
            static_cast<unsigned>(nEnd >> 20));
    // Allows 256 MiB of growth: a run at 100 MiB after warm-up must end below 356 MiB.
    EXPECT_LT(nEnd, nWarm + (size_t(256) << 20)) << family.strName << ": memory grew from case to case";
}
} // namespace Robustness
