// The process-wide diagnostic log: a plain-text file plus an in-memory tail of
// everything written (the crash report attaches that tail). Every line gets a
// local-time stamp; a line budget can suspend logging and keep the last few
// messages for later. All entry points share one recursive process-wide lock
// because the audio threads log too.
#pragma once

#include <cstddef>
#include <cstdio>
#include <deque>
#include <string>

#include <windows.h>

class CLog
{
public:
    CLog();
    virtual ~CLog() = default;

    virtual bool Write(const char* pszText) = 0;
    virtual bool Close();
    virtual std::string GetText();
    virtual std::string GetFileName();

    // Whether the next formatted message starts a new line (and so gets a stamp).
    bool IsAtLineStart() const { return m_bAtLineStart; }
    void SetAtLineStart(bool bAtLineStart) { m_bAtLineStart = bAtLineStart; }
    bool IsFileOpen() const { return m_bFileOpen; }

protected:
    bool m_bAtLineStart;
    bool m_bFileOpen;
    std::string m_strFileName;
};

class CLogFile : public CLog
{
public:
    // Messages kept while logging is suspended by the line budget.
    static const int kPendingLimit = 10;
    // The in-memory copy keeps only the newest text, cut at a line start, so a
    // wallpaper running for days does not grow without bound.
    static const size_t kDefaultMemoryLimit = 1024 * 1024;

    CLogFile();
    ~CLogFile() override;

    bool Write(const char* pszText) override;
    bool Close() override;
    std::string GetText() override;
    std::string GetFileName() override;
    // -1 unlimited, a positive count of messages still allowed, 0 suspended.
    virtual void SetMaxLines(int nCount);

    // Opens (creates or truncates) the log file; see LogOpenFile.
    bool OpenFile(const char* pszPath);

    // Upper bound of the in-memory text in bytes (tests use small limits).
    void SetMemoryLimit(size_t nBytes);
    size_t GetMemoryLimit() const { return m_nMemoryLimit; }

protected:
    // Appends to the in-memory tail and, when open, to the file with a flush.
    void WriteRaw(const char* pszText);
    void TrimMemoryText();

    FILE* m_pFile;
    std::string m_strText;
    int m_nLineBudget;
    int m_nPendingLimit;
    std::deque<std::string> m_PendingMessages;
    size_t m_nMemoryLimit;
};

// A log that refers to another one; the system keeps one aimed at g_Log.
class CExternLog : public CLogFile
{
public:
    explicit CExternLog(CLog* pTarget) : m_pTarget(pTarget) {}
    CLog* GetTarget() const { return m_pTarget; }

protected:
    CLog* m_pTarget;
};

extern CLogFile g_Log;
extern CExternLog g_ExternLog;

// Longest formatted message; longer output is cut there.
const size_t kLogMaxMessageLength = 14997;

// printf-style writer: formats, stamps every line start and writes, as one
// step under the log lock.
void LogPrintf(CLog* pLog, const char* pszFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(gnu_printf, 2, 3)))
#endif
    ;

// Returns the text with "%02u:%02u:%02u:%04u - " stamps inserted at every line
// start. bAtLineStart says whether the text begins a line; on return it says
// whether the text ended with a line break.
std::string LogTimestampLines(const char* pszText, bool& bAtLineStart);
std::string LogTimestampLines(const char* pszText, bool& bAtLineStart, const SYSTEMTIME& stamp);

// Opens g_Log's file (mode "w+"); false leaves the log working in memory only.
bool LogOpenFile(const char* pszPath);

// The one process-wide lock of the log (recursive).
void LogLock();
void LogUnlock();
