// The tuning file side of TuningControl: loading the built-in text and saving
// the tree as "values.txt" with its temporary file and rotating backups.
#include "Utils/TuningControl.h"

#include <cstdio>

#include <windows.h>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include "Utils/Log.h"

namespace
{
const char kControlFileType[] = "CONTROLFILE";
const int kControlFileId = 108;
const int kBackupCount = 5;

std::string BackupName(const std::string& strFileName, int nIndex)
{
    // Room for any 32-bit int: 4 characters of ".bak", up to 11 for the number and the terminator
    // make 16.
    char szSuffix[16];
    std::snprintf(szSuffix, sizeof(szSuffix), ".bak%i", nIndex);
    return strFileName + szSuffix;
}
}

bool TuningControl::LoadControlFile()
{
    HRSRC hResource = FindResourceA(nullptr, MAKEINTRESOURCEA(kControlFileId), kControlFileType);
    HGLOBAL hData = hResource ? LoadResource(nullptr, hResource) : nullptr;
    const char* pData = hData ? static_cast<const char*>(LockResource(hData)) : nullptr;
    if (!pData)
    {
        // Nothing to read: the panel still opens on the root.
        m_pRoot->SetExpanded(true);
        SelectPath(m_pLoader->GetSelectionPath(), -1);
        return false;
    }

    // The length comes from the resource, as its bytes need not end in a null.
    std::string strText(pData, SizeofResource(nullptr, hResource));
    FreeResource(hData);
    return LoadControlText(strText);
}

bool TuningControl::LoadControlText(const std::string& strText)
{
    std::vector<std::string> lines;
    boost::algorithm::split(lines, strText, boost::algorithm::is_any_of("\n"));

    bool bAllParsed = true;
    for (const std::string& strLine : lines)
    {
        // Stops at the first line that fails; what the earlier lines did to the tree stays.
        if (!m_pLoader->ParseLine(strLine))
        {
            bAllParsed = false;
            break;
        }
    }

    // The root must be open before the selection is made: a closed root counts one line, and the
    // cursor would be clamped to it.
    m_pRoot->SetExpanded(true);
    SelectPath(m_pLoader->GetSelectionPath(), -1);
    return bAllParsed;
}

bool TuningControl::Save(const std::string& strFileName)
{
    const std::string strTempName = strFileName + ".tmp";
    FILE* pFile = std::fopen(strTempName.c_str(), "w");
    if (!pFile)
        return false;

    m_pRoot->WriteValues(pFile, std::string());
    m_pRoot->WriteOpenState(pFile, std::string());
    if (!m_strCursorPath.empty())
        std::fprintf(pFile, "(%s) \n", m_strCursorPath.c_str());

    // A short write (a full disk) must not replace the good file and push the
    // backups along: keep everything as it was.
    bool bWritten = std::ferror(pFile) == 0;
    // fclose stands first so that it runs even after an earlier error. It also flushes the buffer,
    // so a full disk may show up only here.
    bWritten = std::fclose(pFile) == 0 && bWritten;
    if (!bWritten)
    {
        LogPrintf(&g_Log, "Error: could not write the tuning file \"%s\"\n", strTempName.c_str());
        std::remove(strTempName.c_str());
        return false;
    }

    // Works from the oldest backup down, because rename on Windows fails when the target exists.
    // .bak5 is removed, .bak4 becomes .bak5, and so on until .bak1 is free for the current file.
    // Results are ignored, since a first save has no files to move.
    std::remove(BackupName(strFileName, kBackupCount).c_str());
    for (int n = kBackupCount; n >= 2; --n)
        std::rename(BackupName(strFileName, n - 1).c_str(), BackupName(strFileName, n).c_str());
    std::rename(strFileName.c_str(), BackupName(strFileName, 1).c_str());

    // By now the previous file is already .bak1. If this fails, the temporary file is kept because
    // it holds the only copy of the new values on disk.
    if (std::rename(strTempName.c_str(), strFileName.c_str()) != 0)
    {
        LogPrintf(&g_Log, "Error: could not replace the tuning file \"%s\"; the new values stay in \"%s\"\n",
                  strFileName.c_str(), strTempName.c_str());
        return false;
    }
    return true;
}
