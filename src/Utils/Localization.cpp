/*
 * Reads language documents with TinyXML, from a disk file or an embedded resource, and translates
 * texts with them. Load keeps each accepted document and collects pointers to its language and
 * block elements; the Select methods move two current pointers among those. Translate searches the
 * current block for a text, takes the string of the current language and converts it from UTF-8 to
 * that language's code page. Selection finds only what Load has registered, so loading comes
 * first.
 */
#include "Utils/Localization.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <tinyxml.h>

#include "Utils/Log.h"
#include "Utils/XmlNesting.h"

namespace
{
// Longest window text a dialog control is looked up with.
const int kWindowTextBufferSize = 1023;

// An element without the attribute matches nothing, not even an empty value. The comparison is
// case-sensitive.
bool AttributeEquals(const TiXmlElement* pElement, const char* pszName, const std::string& strValue)
{
    const char* pszValue = pElement->Attribute(pszName);
    return pszValue && strValue == pszValue;
}

// Converts in two calls, the first only to learn the length. The source size is passed explicitly,
// so no terminator is counted and embedded zeros survive. Empty input returns early because the
// Windows call fails on a length of 0.
std::string WideToMultiByte(const std::wstring& strWide, unsigned nCodepage)
{
    if (strWide.empty())
        return std::string();
    int nLength = WideCharToMultiByte(nCodepage, 0, strWide.data(), static_cast<int>(strWide.size()), nullptr, 0,
                                      nullptr, nullptr);
    if (nLength <= 0)
        return std::string();
    std::string strResult(static_cast<size_t>(nLength), '\0');
    WideCharToMultiByte(nCodepage, 0, strWide.data(), static_cast<int>(strWide.size()), &strResult[0], nLength,
                        nullptr, nullptr);
    return strResult;
}

std::wstring MultiByteToWide(const std::string& strText, unsigned nCodepage)
{
    if (strText.empty())
        return std::wstring();
    int nLength = MultiByteToWideChar(nCodepage, 0, strText.data(), static_cast<int>(strText.size()), nullptr, 0);
    if (nLength <= 0)
        return std::wstring();
    std::wstring strResult(static_cast<size_t>(nLength), L'\0');
    MultiByteToWideChar(nCodepage, 0, strText.data(), static_cast<int>(strText.size()), &strResult[0], nLength);
    return strResult;
}
}

// Both results are ignored on purpose of the fallbacks: after a failed Load there is no current
// language and Translate hands texts back unchanged; without an "en" entry the first language
// stays current.
Localization::Localization(const std::string& strPath, int nResourceId)
    : m_pCurrentLanguage(nullptr), m_pCurrentTextBlock(nullptr)
{
    Load(strPath, nResourceId);
    SelectLanguage("en");
}

Localization::~Localization() = default;
Localization::Localization(Localization&&) noexcept = default;
Localization& Localization::operator=(Localization&&) noexcept = default;

// The empty path makes Load skip the disk branch, which holds its only log call. A global built
// this way therefore does not touch g_Log, which may not be constructed yet.
Localization InitLocalization(int nResourceId)
{
    return Localization(std::string(), nResourceId);
}

namespace
{
// The file's text within the nesting the XML parser can take.
bool IsFileWithinDepth(const std::string& strPath)
{
    // Reads the whole file before TinyXML sees it, since its parser recurses with each nested
    // element and a very deep file could exhaust the stack.
    std::ifstream file(strPath, std::ios::binary);
    const std::string strText((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return XmlNesting::IsWithinDepth(strText.data(), strText.size());
}
} // namespace

bool Localization::ParseResource(TiXmlDocument& document, int nResourceId)
{
    HRSRC hResource = FindResourceA(nullptr, MAKEINTRESOURCEA(nResourceId), MAKEINTRESOURCEA(10) /* RT_RCDATA */);
    if (!hResource)
        return false;
    DWORD dwSize = SizeofResource(nullptr, hResource);
    HGLOBAL hData = LoadResource(nullptr, hResource);
    const char* pData = hData ? static_cast<const char*>(LockResource(hData)) : nullptr;
    if (dwSize == 0 || !pData)
        return false;

    // Resource data carries no terminating zero, which Parse relies on; the copy supplies one and
    // also outlives the FreeResource below.
    std::string strText(pData, dwSize);
    FreeResource(hData);
    try
    {
        document.Parse(strText.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    }
    catch (...)
    {
        return false;
    }
    return !document.Error();
}

bool Localization::Load(const std::string& strPath, int nResourceId)
{
    std::unique_ptr<TiXmlDocument> pDocument(new TiXmlDocument());
    // Cleared before anything can fail: after a failed call both are null, while elements from
    // earlier documents stay registered and can be selected again.
    m_pCurrentLanguage = nullptr;
    m_pCurrentTextBlock = nullptr;

    bool bLoaded = false;
    if (!strPath.empty() && GetFileAttributesA(strPath.c_str()) != INVALID_FILE_ATTRIBUTES)
    {
        if (IsFileWithinDepth(strPath))
            bLoaded = pDocument->LoadFile(strPath.c_str(), TIXML_DEFAULT_ENCODING);
        else
            LogPrintf(&g_Log, "Error: %s nests its elements more than %d levels deep; it is not read\n",
                      strPath.c_str(), XmlNesting::kMaxDepth);
    }
    if (!bLoaded)
    {
        // A failed LoadFile may leave a partial tree and an error state, so the resource is parsed
        // into a fresh document.
        pDocument.reset(new TiXmlDocument());
        if (!ParseResource(*pDocument, nResourceId))
            return false;
    }

    TiXmlElement* pRoot = pDocument->FirstChildElement("Root");
    TiXmlElement* pLanguages = pRoot ? pRoot->FirstChildElement("Languages") : nullptr;
    // Checked before anything is registered, because returning here destroys the document and
    // would leave dangling element pointers. It also guarantees that front() below has an element.
    if (!pLanguages || !pLanguages->FirstChildElement("Language"))
        return false;

    for (TiXmlElement* p = pLanguages->FirstChildElement("Language"); p; p = p->NextSiblingElement("Language"))
        m_Languages.push_back(p);
    m_pCurrentLanguage = m_Languages.front();

    for (TiXmlElement* p = pRoot->FirstChildElement("TextBlock"); p; p = p->NextSiblingElement("TextBlock"))
        m_TextBlocks.push_back(p);
    m_pCurrentTextBlock = m_TextBlocks.empty() ? nullptr : m_TextBlocks.front();

    // Moves only the ownership; the document keeps its address, so the element pointers stored
    // above remain valid.
    m_Documents.push_back(std::move(pDocument));
    return true;
}

bool Localization::SelectLanguage(const std::string& strTag)
{
    for (TiXmlElement* pLanguage : m_Languages)
    {
        if (AttributeEquals(pLanguage, "Tag", strTag))
        {
            m_pCurrentLanguage = pLanguage;
            return true;
        }
    }
    return false;
}

bool Localization::SelectTextBlock(const std::string& strTag)
{
    for (TiXmlElement* pBlock : m_TextBlocks)
    {
        if (AttributeEquals(pBlock, "Tag", strTag))
        {
            m_pCurrentTextBlock = pBlock;
            return true;
        }
    }
    return false;
}

unsigned Localization::GetCodepage() const
{
    // 0 equals CP_ACP, so a language without a readable Codepage gets its texts in the system's
    // ANSI code page.
    unsigned nCodepage = 0;
    const char* pszCodepage = m_pCurrentLanguage ? m_pCurrentLanguage->Attribute("Codepage") : nullptr;
    if (pszCodepage)
        std::sscanf(pszCodepage, "%u", &nCodepage);
    return nCodepage;
}

std::string Localization::GetLanguageTag() const
{
    const char* pszTag = m_pCurrentLanguage ? m_pCurrentLanguage->Attribute("Tag") : nullptr;
    return pszTag ? pszTag : std::string();
}

bool Localization::Translate(const std::string& strText, std::string& strOut) const
{
    // Set first, so that every failing return leaves the source text in strOut.
    strOut = strText;
    if (!m_pCurrentLanguage || !m_pCurrentTextBlock)
        return false;

    // The document is UTF-8, so the ANSI key is converted before it is compared with the tags.
    const std::string strTag = AnsiToUtf8(strText);
    const std::string strLanguage = GetLanguageTag();
    for (const TiXmlElement* pVar = m_pCurrentTextBlock->FirstChildElement("Var"); pVar;
         pVar = pVar->NextSiblingElement("Var"))
    {
        if (!AttributeEquals(pVar, "Tag", strTag))
            continue;

        // The loop does not stop at a match, so of several strings for one language the last is
        // used.
        const TiXmlElement* pFound = nullptr;
        for (const TiXmlElement* pString = pVar->FirstChildElement("String"); pString;
             pString = pString->NextSiblingElement("String"))
        {
            if (AttributeEquals(pString, "Lang", strLanguage))
                pFound = pString;
        }
        const char* pszTranslation = pFound ? pFound->Attribute("Text") : nullptr;
        // Only the first Var with the tag is considered; if it lacks the translation, the search
        // ends in the log line below.
        if (!pszTranslation)
            break;
        strOut = Utf8ToCodepage(pszTranslation, GetCodepage());
        return true;
    }

    LogPrintf(&g_Log, "Can't translate string \"%s\"\n", strText.c_str());
    return false;
}

std::string Localization::TranslateString(const std::string& strText) const
{
    std::string strOut;
    Translate(strText, strOut);
    return strOut;
}

void Localization::TranslateDialog(HWND hWnd) const
{
    // The lookup key is the text a control shows when the dialog opens.
    auto translateWindow = [this](HWND hWindow) {
        char szText[kWindowTextBufferSize] = {};
        // The size includes the terminator, so at most 1022 characters arrive; a longer text is
        // cut and will not match its full tag.
        GetWindowTextA(hWindow, szText, kWindowTextBufferSize);
        std::string strTranslation;
        if (Translate(szText, strTranslation))
            SetWindowTextA(hWindow, strTranslation.c_str());
    };

    translateWindow(hWnd);
    // Walks the siblings of the first child, so controls nested deeper are not reached. hWnd must
    // not be null, as GetTopWindow would then return a top-level window.
    for (HWND hChild = GetTopWindow(hWnd); hChild; hChild = GetWindow(hChild, GW_HWNDNEXT))
        translateWindow(hChild);
}

std::string Localization::AnsiToUtf8(const std::string& strText)
{
    return CodepageToUtf8(strText, CP_ACP);
}

// Goes through UTF-16, which the Windows conversion calls have on one side. A failed step yields
// an empty string.
std::string Localization::CodepageToUtf8(const std::string& strText, unsigned nCodepage)
{
    return WideToMultiByte(MultiByteToWide(strText, nCodepage), CP_UTF8);
}

std::string Localization::Utf8ToCodepage(const std::string& strText, unsigned nCodepage)
{
    return WideToMultiByte(MultiByteToWide(strText, CP_UTF8), nCodepage);
}
