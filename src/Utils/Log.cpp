// The log objects, the printf-style writer and the line stamping.
#include "Utils/Log.h"

#include <cstdarg>
#include <cstring>

namespace
{

const char kSuspendedWarning[] = "WARNING! Maximum lines count was reached. Logging was suspended.\n";
// Below this the trimming would cut nearly every message.
const size_t kMinimumMemoryLimit = 64;

// Created on first use and never destroyed: threads may still log while the
// process exits, and globals of other files may log before this file's
// globals are constructed.
CRITICAL_SECTION* GetLogCriticalSection()
{
    // The language runs this initialiser once even when several threads log first at the same
    // moment, so they all share one section.
    static CRITICAL_SECTION* s_pSection = [] {
        CRITICAL_SECTION* pSection = new CRITICAL_SECTION;
        InitializeCriticalSection(pSection);
        return pSection;
    }();
    return s_pSection;
}

// Releases the lock on every way out of a scope, including an exception from a string operation.
// Critical sections are recursive, so LogPrintf can hold the lock while CLogFile::Write takes it
// again.
class CLogLockGuard
{
public:
    CLogLockGuard() { LogLock(); }
    ~CLogLockGuard() { LogUnlock(); }
    CLogLockGuard(const CLogLockGuard&) = delete;
    CLogLockGuard& operator=(const CLogLockGuard&) = delete;
};

void AppendStamp(std::string& strResult, const SYSTEMTIME& stamp, bool bAfterLineBreak)
{
    // The longest usual stamp, a line break and "12:34:56:0789 - ", takes 17 characters plus the
    // terminator.
    char szStamp[32];
    snprintf(szStamp, sizeof(szStamp), bAfterLineBreak ? "\n%02u:%02u:%02u:%04u - " : "%02u:%02u:%02u:%04u - ",
             stamp.wHour, stamp.wMinute, stamp.wSecond, stamp.wMilliseconds);
    strResult += szStamp;
}

} // namespace

CLogFile g_Log;
// Must follow g_Log: globals within one source file are constructed in order, so the object
// pointed to already exists.
CExternLog g_ExternLog(&g_Log);

void LogLock()
{
    EnterCriticalSection(GetLogCriticalSection());
}

void LogUnlock()
{
    LeaveCriticalSection(GetLogCriticalSection());
}

CLog::CLog() : m_bAtLineStart(true), m_bFileOpen(false)
{
}

bool CLog::Close()
{
    return true;
}

std::string CLog::GetText()
{
    return std::string();
}

std::string CLog::GetFileName()
{
    return m_strFileName;
}

CLogFile::CLogFile()
    : m_pFile(nullptr), m_nLineBudget(-1), m_nPendingLimit(kPendingLimit), m_nMemoryLimit(kDefaultMemoryLimit)
{
}

CLogFile::~CLogFile()
{
    if (m_pFile)
        fclose(m_pFile);
}

// The budget counts calls, not line breaks. At -1 it never runs down; at 2, two messages are
// written, the second followed by the warning, and the third goes to the pending queue.
bool CLogFile::Write(const char* pszText)
{
    if (!pszText)
        return true;
    CLogLockGuard lock;
    if (m_nLineBudget != 0)
    {
        WriteRaw(pszText);
        if (m_nLineBudget > 0 && --m_nLineBudget == 0)
            WriteRaw(kSuspendedWarning);
    }
    else
    {
        // Drops the oldest messages to make room. The empty check ends the loop when the limit is
        // 0 or less, where the size test alone would stay true.
        while (static_cast<int>(m_PendingMessages.size()) >= m_nPendingLimit && !m_PendingMessages.empty())
            m_PendingMessages.pop_front();
        m_PendingMessages.push_back(pszText);
    }
    return true;
}

// Callers hold the log lock. The flush after each message hands the text to the system at once, so
// it is not lost in the buffer if the process dies.
void CLogFile::WriteRaw(const char* pszText)
{
    m_strText += pszText;
    TrimMemoryText();
    if (m_pFile)
    {
        fputs(pszText, m_pFile);
        fflush(m_pFile);
    }
}

void CLogFile::TrimMemoryText()
{
    if (m_strText.size() <= m_nMemoryLimit)
        return;
    // Cut down to seven eighths of the limit so that trimming happens once
    // per eighth of new text, not on every message.
    size_t nKeep = m_nMemoryLimit - m_nMemoryLimit / 8;
    size_t nCut = m_strText.size() - nKeep;
    // Moves the cut on to the next line start. With limit 64 and 100 bytes, 56 are kept and nCut
    // is 44; a break at index 50 makes it 51, one at 43 leaves it at 44. If no text follows a
    // break, the cut stays mid-line.
    size_t nLineBreak = m_strText.find('\n', nCut - 1);
    if (nLineBreak != std::string::npos && nLineBreak + 1 < m_strText.size())
        nCut = nLineBreak + 1;
    m_strText.erase(0, nCut);
}

void CLogFile::SetMemoryLimit(size_t nBytes)
{
    CLogLockGuard lock;
    m_nMemoryLimit = nBytes < kMinimumMemoryLimit ? kMinimumMemoryLimit : nBytes;
    TrimMemoryText();
}

bool CLogFile::Close()
{
    CLogLockGuard lock;
    if (m_pFile)
    {
        fclose(m_pFile);
        m_pFile = nullptr;
    }
    m_bFileOpen = false;
    return true;
}

std::string CLogFile::GetText()
{
    CLogLockGuard lock;
    return m_strText;
}

std::string CLogFile::GetFileName()
{
    CLogLockGuard lock;
    return m_strFileName;
}

void CLogFile::SetMaxLines(int nCount)
{
    CLogLockGuard lock;
    m_nLineBudget = nCount;
    // Only -1 replays the queue, oldest first; any other count leaves it waiting. Messages from
    // LogPrintf were stamped before queueing, so they keep their original times.
    if (nCount == -1)
    {
        for (const std::string& strMessage : m_PendingMessages)
            WriteRaw(strMessage.c_str());
        m_PendingMessages.clear();
    }
}

bool CLogFile::OpenFile(const char* pszPath)
{
    CLogLockGuard lock;
    // The new file is opened before the old one is closed, so a failure leaves the current log
    // running. Text logged earlier is not copied into the new file.
    FILE* pFile = fopen(pszPath, "w+");
    if (!pFile)
        return false;
    if (m_pFile)
        fclose(m_pFile);
    m_pFile = pFile;
    m_bFileOpen = true;
    char szFullPath[MAX_PATH * 4];
    DWORD nLength = GetFullPathNameA(pszPath, sizeof(szFullPath), szFullPath, nullptr);
    // For a buffer that is too small the call returns the size it needs, hence the upper bound;
    // the path as given is then kept.
    m_strFileName = (nLength > 0 && nLength < sizeof(szFullPath)) ? szFullPath : pszPath;
    return true;
}

bool LogOpenFile(const char* pszPath)
{
    return pszPath && g_Log.OpenFile(pszPath);
}

// From a line start, "a\nb\n" becomes two stamped lines and sets bAtLineStart. The final break
// gets no stamp after it, so the next message supplies its own time. Text without a final break
// clears the flag, and the next message continues that line.
std::string LogTimestampLines(const char* pszText, bool& bAtLineStart, const SYSTEMTIME& stamp)
{
    std::string strResult;
    if (bAtLineStart)
        AppendStamp(strResult, stamp, false);
    bool bEndsWithLineBreak = false;
    const char* pszCurrent = pszText;
    for (const char* pszBreak = strchr(pszCurrent, '\n'); pszBreak; pszBreak = strchr(pszCurrent, '\n'))
    {
        if (pszBreak[1] == '\0')
        {
            bEndsWithLineBreak = true;
            break;
        }
        // The break itself is left out here because AppendStamp writes one ahead of the stamp.
        strResult.append(pszCurrent, pszBreak - pszCurrent);
        AppendStamp(strResult, stamp, true);
        pszCurrent = pszBreak + 1;
    }
    strResult += pszCurrent;
    bAtLineStart = bEndsWithLineBreak;
    return strResult;
}

std::string LogTimestampLines(const char* pszText, bool& bAtLineStart)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return LogTimestampLines(pszText, bAtLineStart, now);
}

void LogPrintf(CLog* pLog, const char* pszFormat, ...)
{
    if (!pLog || !pszFormat)
        return;
    char szMessage[kLogMaxMessageLength + 1];
    szMessage[0] = '\0';
    va_list args;
    va_start(args, pszFormat);
    vsnprintf(szMessage, sizeof(szMessage), pszFormat, args);
    va_end(args);
    // Some C run times leave a cut message without its terminating zero.
    szMessage[kLogMaxMessageLength] = '\0';

    // Held from reading the line-start flag to the write, so that another thread cannot slip a
    // message in between and leave the flag wrong. Formatting is done before, outside the lock.
    CLogLockGuard lock;
    bool bAtLineStart = pLog->IsAtLineStart();
    std::string strStamped = LogTimestampLines(szMessage, bAtLineStart);
    pLog->SetAtLineStart(bAtLineStart);
    pLog->Write(strStamped.c_str());
}
