// What the process-wide log received since construction, with the time
// stamps of the line starts taken out, so tests compare the texts themselves.
#pragma once

#include <cctype>
#include <string>

#include "Utils/Log.h"

// Notes the log's length at construction and, at each Text call, returns what lies beyond it,
// cutting the stamp from the lines that start with one.
class CCapturedLog
{
public:
    CCapturedLog() : m_nStart(g_Log.GetText().size()) {}

    std::string Text() const
    {
        const std::string strRaw = g_Log.GetText().substr(m_nStart);
        std::string strText;
        size_t nLineStart = 0;
        while (nLineStart < strRaw.size())
        {
            size_t nLineEnd = strRaw.find('\n', nLineStart);
            // One past the newline, so the newline stays with its line; an unfinished last line
            // runs to the end.
            nLineEnd = nLineEnd == std::string::npos ? strRaw.size() : nLineEnd + 1;
            std::string strLine = strRaw.substr(nLineStart, nLineEnd - nLineStart);
            if (IsStamped(strLine))
                strLine.erase(0, kStampLength);
            strText += strLine;
            nLineStart = nLineEnd;
        }
        return strText;
    }

private:
    // "hh:mm:ss:mmmm - "
    static const size_t kStampLength = 16;

    static bool IsStamped(const std::string& strLine)
    {
        static const char kPattern[] = "99:99:99:9999 - ";
        if (strLine.size() < kStampLength)
            return false;
        for (size_t i = 0; i < kStampLength; ++i)
        {
            bool bDigit = std::isdigit(static_cast<unsigned char>(strLine[i])) != 0;
            // A '9' in the pattern accepts any digit and other characters only themselves, so
            // "12:34:56:0789 - " passes.
            if (kPattern[i] == '9' ? !bDigit : strLine[i] != kPattern[i])
                return false;
        }
        return true;
    }

    // The log must not become shorter than this offset, or substr in Text throws.
    size_t m_nStart;
};
