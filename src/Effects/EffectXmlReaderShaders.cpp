// Shaders of a pass: VertexShader and PixelShader elements with their Code
// (HLSL behind the generated declarations, or shader assembly), Match
// variants, Link to a shader named earlier in the same file, and the vertex
// Declaration. Code that does not compile is reported with its source lines
// and simply gives no shader; a declaration or shader that the device refuses
// throws, and the technique reader drops the technique.
#include "Effects/EffectXmlReader.h"

#include <climits>
#include <cstdlib>

#include <d3dx9.h>
#include <tinyxml.h>

#include "Graphics/DeviceStateCache.h"
#include "Utils/ErrorNames.h"

namespace
{

// Matches the element name without regard to case, so "code" and "Code" are read alike.
bool IsElement(const TiXmlElement* pElement, const char* pszName)
{
    return StringEqualNoCase(pElement->ValueStr(), pszName);
}

// The end marker that CreateVertexDeclaration needs behind the last element. ReadDeclaration
// appends it even when no register was accepted, so an empty m_VertexElements can only mean that
// no declaration was read.
const D3DVERTEXELEMENT9 kDeclEnd = D3DDECL_END();

// Lines of the compiler's messages: runs of line breaks separate them.
std::vector<std::string> SplitErrorLines(const std::string& strText)
{
    // "a\r\n\r\nb" gives "a" and "b".
    std::vector<std::string> lines;
    size_t nStart = 0;
    while (nStart <= strText.size())
    {
        const size_t nEnd = strText.find_first_of("\r\n", nStart);
        lines.push_back(strText.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart));
        if (nEnd == std::string::npos)
            break;
        nStart = strText.find_first_not_of("\r\n", nEnd);
        if (nStart == std::string::npos)
        {
            // Text that ends in line breaks gets one empty last line, which matches no position
            // form and so drops out of the report.
            lines.push_back(std::string());
            break;
        }
    }
    return lines;
}

// Source lines: every single "\n" ends one, so blank lines keep their numbers.
std::vector<std::string> SplitSourceLines(const std::string& strText)
{
    // "a\n\nb" gives "a", "" and "b", so line N of the compiler is entry N - 1. A "\r" before the
    // break stays in the line, and ReportShaderErrors strips it.
    std::vector<std::string> lines;
    size_t nStart = 0;
    for (;;)
    {
        const size_t nEnd = strText.find('\n', nStart);
        lines.push_back(strText.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart));
        if (nEnd == std::string::npos)
            return lines;
        nStart = nEnd + 1;
    }
}

// Gives the same empty string for a missing attribute and an empty one. Where the difference
// matters, as with Link or Semantics, the callers ask the element itself and test for null.
std::string Attribute(const TiXmlElement* pElement, const char* pszName)
{
    const char* pszValue = pElement->Attribute(pszName);
    return pszValue ? pszValue : "";
}

// The line and column a compiler message names. The messages are read by
// hand, not with std::regex: its matcher recurses once per character, and
// Wine copies identifiers into its messages, so an identifier of a few
// thousand characters would run the main thread out of stack.
struct ErrorPosition
{
    unsigned long nLine = 0;
    unsigned long nColumn = 0;
    // Stays false for the assembler form, where nColumn is 0 because none was read, so that no
    // caret is drawn for it.
    bool bColumn = false;
};

// Decimal digits (at least one) at nPos; nPos moves past them. A number
// too large for its type saturates, so it names no line of any source.
bool ReadNumber(const std::string& strLine, size_t& nPos, unsigned long& nValue)
{
    const size_t nStart = nPos;
    nValue = 0;
    for (; nPos < strLine.size() && strLine[nPos] >= '0' && strLine[nPos] <= '9'; ++nPos)
    {
        const unsigned long nDigit = static_cast<unsigned long>(strLine[nPos] - '0');
        // The test runs before the multiplication, so the value can't wrap. With a 32-bit unsigned
        // long, 429496729 followed by 5 still fits as 4294967295, while a 6 saturates. Once
        // saturated, it stays so for the remaining digits.
        nValue = nValue > (ULONG_MAX - nDigit) / 10 ? ULONG_MAX : nValue * 10 + nDigit;
    }
    return nPos > nStart;
}

// Moves nPos only on a match. The readers are chained with &&, so the first mismatch ends the
// attempt, and the end of the line counts as a mismatch.
bool ReadChar(const std::string& strLine, size_t& nPos, char c)
{
    if (nPos >= strLine.size() || strLine[nPos] != c)
        return false;
    ++nPos;
    return true;
}

// Microsoft's compilers write "file(line,col): error X...": the last such
// pair of the line counts, as the file name may hold one too.
bool FindMicrosoftForm(const std::string& strLine, ErrorPosition& position)
{
    for (size_t nOpen = strLine.rfind('('); nOpen != std::string::npos; nOpen = strLine.rfind('(', nOpen - 1))
    {
        size_t nPos = nOpen + 1;
        // Filled apart from the result, so a half-matched bracket leaves nothing behind in
        // position.
        ErrorPosition found;
        if (ReadNumber(strLine, nPos, found.nLine) && ReadChar(strLine, nPos, ',') &&
            ReadNumber(strLine, nPos, found.nColumn) && ReadChar(strLine, nPos, ')') && ReadChar(strLine, nPos, ':'))
        {
            found.bColumn = true;
            position = found;
            return true;
        }
        // At 0 the step to nOpen - 1 would wrap to npos, and rfind would start again from the end
        // of the line without end.
        if (nOpen == 0)
            break;
    }
    return false;
}

// Wine's HLSL compiler writes "file:line:col: E...".
bool FindWineForm(const std::string& strLine, ErrorPosition& position)
{
    size_t nPos = strLine.find(':');
    if (nPos == std::string::npos)
        return false;
    ++nPos;
    ErrorPosition found;
    if (!ReadNumber(strLine, nPos, found.nLine) || !ReadChar(strLine, nPos, ':') ||
        !ReadNumber(strLine, nPos, found.nColumn) || !ReadChar(strLine, nPos, ':'))
        return false;
    found.bColumn = true;
    position = found;
    return true;
}

// Wine's assembler writes "Line N: ..." without a column.
bool FindWineAssemblerForm(const std::string& strLine, ErrorPosition& position)
{
    static const char kPrefix[] = "Line ";
    if (strLine.compare(0, sizeof(kPrefix) - 1, kPrefix) != 0)
        return false;
    size_t nPos = sizeof(kPrefix) - 1;
    ErrorPosition found;
    if (!ReadNumber(strLine, nPos, found.nLine) || !ReadChar(strLine, nPos, ':'))
        return false;
    position = found;
    return true;
}

// Tries the forms in turn and stops at the first that fits. When none does, position is unchanged
// and the result is false.
bool FindErrorPosition(const std::string& strLine, ErrorPosition& position)
{
    return FindMicrosoftForm(strLine, position) || FindWineForm(strLine, position) ||
           FindWineAssemblerForm(strLine, position);
}

} // namespace

// Picks the message lines that name a position and puts the source line and a caret under each;
// lines without a position are skipped. strSource must be the very text the compiler was given,
// generated declarations included, or the line numbers would quote the wrong lines.
std::string EffectXmlReader::ReportShaderErrors(const std::string& strSource, const std::string& strErrors)
{
    // A damaged shader may draw an error for every character of a long line:
    // the report names the first errors and counts the rest, and quotes at
    // most the head of a source line.
    const size_t kMaxReportedErrors = 20;
    // Applies to the message line as well as to the source line, since a message can repeat a long
    // identifier.
    const size_t kMaxQuotedColumns = 256;

    const std::vector<std::string> sourceLines = SplitSourceLines(strSource);
    std::string strReport;
    size_t nReported = 0;
    size_t nLeftOut = 0;
    for (const std::string& strLine : SplitErrorLines(strErrors))
    {
        ErrorPosition position;
        if (!FindErrorPosition(strLine, position))
            continue;
        if (nReported == kMaxReportedErrors)
        {
            // Only lines with a position count here: 23 of them give 20 entries and "3 more
            // errors".
            ++nLeftOut;
            continue;
        }
        const unsigned long nLine = position.nLine;
        ++nReported;
        strReport += strLine.substr(0, kMaxQuotedColumns) + "\n";
        // A line outside the source has nothing to point at.
        if (nLine == 0 || nLine > sourceLines.size())
            continue;
        // The compiler counts lines from 1, the vector from 0. The check above keeps out 0, which
        // would wrap, and a saturated number.
        std::string strSourceLine = sourceLines[nLine - 1];
        while (!strSourceLine.empty() && strSourceLine.back() == '\r')
            strSourceLine.pop_back();
        strReport += strSourceLine.substr(0, kMaxQuotedColumns) + "\n";
        const unsigned long nColumn = position.nColumn;
        // A column beyond the quoted head has no text above it to point at, so the caret is left
        // out.
        if (position.bColumn && nColumn <= kMaxQuotedColumns)
            strReport += std::string(nColumn, ' ') + "^\n";
    }
    if (nLeftOut)
        strReport += std::to_string(nLeftOut) + " more errors\n";
    return strReport;
}

// Reads the children in document order, and each Code is compiled as it is met. A Declaration or
// Match therefore has to stand before the Code it is meant for; Link is handled after the loop, so
// for it the order of the children doesn't matter.
void EffectXmlReader::ReadShader(const TiXmlElement* pElement, bool bVertex)
{
    // The match state lives in members, so without this reset the Match of an earlier shader
    // element would carry over to this one.
    m_strMatchVariable.clear();
    m_dwMatchEqual = 0;
    m_nMatchDefault = -1;
    // CompileShader files the finished shader under this name for later links. A Link files
    // nothing, so an element with both Name and Link adds no new name.
    m_strShaderName = Attribute(pElement, "Name");

    for (const TiXmlElement* pChild = pElement->FirstChildElement(); pChild; pChild = pChild->NextSiblingElement())
    {
        if (bVertex && IsElement(pChild, "Declaration"))
            ReadDeclaration(pChild);
        else if (IsElement(pChild, "Code"))
            CompileShader(pChild, bVertex);
        else if (IsElement(pChild, "Match"))
            ReadMatch(pChild);
    }

    const char* pszLink = pElement->Attribute("Link");
    if (!pszLink)
        return;
    if (bVertex)
    {
        // Names enter the map only after their shader was created, so a link to a later shader, or
        // to one whose code did not compile, ends here as well.
        auto it = m_NamedVertexShaders.find(pszLink);
        if (it == m_NamedVertexShaders.end())
        {
            AddMessageF("Can't find link to vertex shader %s\n", pszLink);
            return;
        }
        const NamedVertexShader& named = it->second;
        const DWORD dwEqual = m_dwMatchEqual;
        EffectVariablePtr pMatch = ApplyMatch();
        // The pass takes over one reference with each pointer it is handed. The map keeps its own,
        // so a further one is needed for each link; otherwise the pass and the map would release
        // the same reference.
        named.pShader.Get()->AddRef();
        if (named.pDeclaration)
            named.pDeclaration.Get()->AddRef();
        m_Pass.AddVertexShader(named.pShader.Get(), named.pDeclaration.Get(), pMatch ? dwEqual : 0, pMatch);
        // The semantics belong to the declaration stored with the shader, not to m_Semantics,
        // which describes the declaration read last.
        m_Pass.SetVertexElements(named.semantics);
    }
    else
    {
        auto it = m_NamedPixelShaders.find(pszLink);
        if (it == m_NamedPixelShaders.end())
        {
            AddMessageF("Can't find link to pixel shader %s\n", pszLink);
            return;
        }
        const DWORD dwEqual = m_dwMatchEqual;
        EffectVariablePtr pMatch = ApplyMatch();
        it->second.Get()->AddRef();
        m_Pass.AddPixelShader(it->second.Get(), pMatch ? dwEqual : 0, pMatch);
    }
}

void EffectXmlReader::ReadMatch(const TiXmlElement* pElement)
{
    std::string strVariable;
    // The value must be a variable reference; a literal is refused and leaves the match unset, so
    // the shader is added without a condition.
    if (!ParseVariableReference(Attribute(pElement, "Value"), strVariable))
    {
        AddMessage("Expected variable in 'Value' attribute\n");
        return;
    }
    m_strMatchVariable = strVariable;

    const char* pszEqual = pElement->Attribute("Equal");
    char* pszEnd = nullptr;
    const unsigned long nEqual = pszEqual ? strtoul(pszEqual, &pszEnd, 10) : 0;
    // strtoul gives 0 for text without digits, just as for "0"; an end pointer that has not moved
    // tells the two apart.
    if (!pszEqual || pszEnd == pszEqual)
    {
        AddMessage("Expected integer in 'Equal' attribute\n");
        return;
    }
    m_dwMatchEqual = static_cast<DWORD>(nEqual);

    long long nDefault = -1;
    const char* pszDefault = pElement->Attribute("Default");
    // -1 stands for no default. ApplyMatch takes only values from 0 up, so a missing, unreadable
    // or negative Default leaves the variable as it is.
    m_nMatchDefault = pszDefault && ParseInteger(pszDefault, nDefault) ? static_cast<int>(nDefault) : -1;
}

// Returns the variable that selects this shader, or null when the element has no Match; the
// callers then pass 0 as the value to compare with.
EffectVariablePtr EffectXmlReader::ApplyMatch()
{
    if (m_strMatchVariable.empty())
        return EffectVariablePtr();
    m_Technique.GetTypedVariable(m_strMatchVariable, m_nPassCount, "", "", "", "");
    EffectVariablePtr pVariable = m_Technique.GetVariable(m_strMatchVariable).pVariable;
    // The default goes only to a variable that is still undefined or already holds a DWORD. One of
    // another kind keeps both its kind and its value.
    if (m_nMatchDefault >= 0 && (pVariable->m_Kind == TVUndefined || pVariable->m_Kind == TVDWORD))
    {
        pVariable->m_Kind = TVDWORD;
        pVariable->m_dwValue = static_cast<DWORD>(m_nMatchDefault);
    }
    return pVariable;
}

void EffectXmlReader::ReadDeclaration(const TiXmlElement* pElement)
{
    // Everything starts over for each Declaration. The usage counters are cleared here and not per
    // stream, since indices run through the whole declaration: one TEXCOORD in stream 0 and one in
    // stream 1 get the indices 0 and 1.
    m_nStream = 0;
    m_VertexElements.clear();
    m_Semantics.clear();
    m_UsageCounters.clear();
    for (const TiXmlElement* pChild = pElement->FirstChildElement(); pChild; pChild = pChild->NextSiblingElement())
        if (IsElement(pChild, "Stream"))
            ReadStream(pChild);
    m_VertexElements.push_back(kDeclEnd);
}

void EffectXmlReader::ReadStream(const TiXmlElement* pElement)
{
    // Offsets count from the start of a stream's own vertex, so they begin at 0 in each stream.
    m_nStreamOffset = 0;
    for (const TiXmlElement* pChild = pElement->FirstChildElement(); pChild; pChild = pChild->NextSiblingElement())
        if (IsElement(pChild, "Register"))
            ReadStreamRegister(pChild);
    // Counts the Stream elements themselves, so one without registers still takes a number and
    // those behind it keep theirs.
    ++m_nStream;
}

void EffectXmlReader::ReadStreamRegister(const TiXmlElement* pElement)
{
    const char* pszSemantics = pElement->Attribute("Semantics");
    if (!pszSemantics)
    {
        AddMessage("Error in Declaration->Stream->Register->Semantics: empty value\n");
        return;
    }
    const char* pszNumber = pElement->Attribute("Number");
    long long nNumber = -1;
    // The number is only checked and goes nowhere else: the order of the Register elements alone
    // sets offsets and usage indices. -1 is refused like text that is no integer.
    if (!pszNumber || !ParseInteger(pszNumber, nNumber) || nNumber == -1)
    {
        AddMessageF("Error in Declaration->Stream->Register->Number: Find %s; Expected Integer\n",
                    pszNumber ? pszNumber : "");
        return;
    }

    const std::string strType = Attribute(pElement, "Type");
    std::string strTypeNames, strUsageNames;
    // Both lookups report failure by filling the string with the accepted names. The returned
    // value may be used only while that string is empty.
    const DWORD dwType = LookupDeclType(strType, strTypeNames);
    const DWORD dwUsage = LookupDeclUsage(pszSemantics, strUsageNames);
    // An unknown semantic uses up the index of usage 0, as a rejected register does its own.
    const BYTE nUsageIndex = m_UsageCounters[strUsageNames.empty() ? dwUsage : 0]++;

    if (!strTypeNames.empty())
        AddMessageF("Error in Declaration->Stream->Register->Type: Find %s; Expected one of: %s\n", strType.c_str(),
                    strTypeNames.c_str());
    if (!strUsageNames.empty())
        AddMessageF("Error in Declaration->Stream->Register->Semantic: Find %s; Expected one of: %s\n", pszSemantics,
                    strUsageNames.c_str());
    if (strTypeNames.empty() && strUsageNames.empty())
    {
        D3DVERTEXELEMENT9 element;
        element.Stream = m_nStream;
        // The element begins where the accepted ones before it end: after a first type of 12
        // bytes, the second register starts at 12. A refused register adds no element and doesn't
        // move the offset.
        element.Offset = m_nStreamOffset;
        element.Type = static_cast<BYTE>(dwType);
        element.Method = D3DDECLMETHOD_DEFAULT;
        element.Usage = static_cast<BYTE>(dwUsage);
        element.UsageIndex = nUsageIndex;
        m_VertexElements.push_back(element);
        m_nStreamOffset = static_cast<WORD>(m_nStreamOffset + DeclTypeSize(dwType));
    }
    // Also records a register refused for its type or semantic, so this list can be longer than
    // the list of elements.
    m_Semantics.push_back(pszSemantics);
}

// Compiles or assembles one Code element and adds the shader to the pass, under the Match read so
// far. A compile error is reported and the method returns; a refusal by the device is reported and
// thrown.
void EffectXmlReader::CompileShader(const TiXmlElement* pElement, bool bVertex)
{
    const TiXmlNode* pFirst = pElement->FirstChild();
    // Only the first child node counts, and it must be text. With an XML comment in front of the
    // code, nothing is compiled.
    if (!pFirst || !pFirst->ToText())
        return;
    const std::string strCode = pFirst->ValueStr();

    const bool bHlsl = StringEqualNoCase(Attribute(pElement, "Type"), "hlsl");
    ID3DXBuffer* pCompiled = nullptr;
    ID3DXBuffer* pErrors = nullptr;
    std::string strSource;
    HRESULT hr;
    if (bHlsl)
    {
        std::string strProfile = Attribute(pElement, "Profile");
        if (strProfile.empty())
            strProfile = bVertex ? "vs_2_0" : "ps_2_0";
        std::string strEntry = Attribute(pElement, "Entry");
        if (strEntry.empty())
            strEntry = "main";
        // The declarations cover the constants and samplers recorded up to now. strSource keeps
        // the combined text, because the compiler's line numbers count the generated lines too.
        strSource = bVertex ? DeclareConstants(strCode) : DeclareSamplers(strCode);
        hr = D3DXCompileShader(strSource.c_str(), static_cast<UINT>(strSource.size()), nullptr, nullptr,
                               strEntry.c_str(), strProfile.c_str(), 0, &pCompiled, &pErrors, nullptr);
    }
    else
    {
        strSource = strCode;
        hr = D3DXAssembleShader(strSource.c_str(), static_cast<UINT>(strSource.size()), nullptr, nullptr, 0,
                                &pCompiled, &pErrors);
    }
    // Owns both buffers from here on, so each return and throw below frees them. The raw pointers
    // stay usable until the method ends.
    const ComRef<ID3DXBuffer> compiled = ComRef<ID3DXBuffer>::Adopt(pCompiled);
    const ComRef<ID3DXBuffer> errors = ComRef<ID3DXBuffer>::Adopt(pErrors);
    if (FAILED(hr) || !pCompiled)
    {
        std::string strErrors;
        if (pErrors)
            strErrors.assign(static_cast<const char*>(pErrors->GetBufferPointer()), pErrors->GetBufferSize());
        // The buffer's size includes its closing zero. Left in, it would end up inside the report,
        // and "%s" would stop there and lose the source quote behind it.
        while (!strErrors.empty() && strErrors.back() == '\0')
            strErrors.pop_back();
        const std::string strReport = ReportShaderErrors(strSource, strErrors);
        AddMessageF(bVertex ? "Error in vertex shader: %s\n" : "Error in pixel shader: \n%s\n", strReport.c_str());
        return;
    }

    IDirect3DDevice9* pDevice = CDeviceStateCache::Instance()->m_pDevice;
    // Points into the compiled buffer, so the buffer has to outlive the device calls below.
    const DWORD* pFunction = static_cast<const DWORD*>(pCompiled->GetBufferPointer());
    const std::string strEffectName = m_pEffect->GetName();
    if (bVertex)
    {
        // No declaration read yet in this file: nothing valid to give the device.
        IDirect3DVertexDeclaration9* pDeclaration = nullptr;
        // A Code without its own Declaration uses the elements of the one read last, which stay in
        // the member between shaders.
        hr = m_VertexElements.empty() ? D3DERR_INVALIDCALL
                                      : pDevice->CreateVertexDeclaration(m_VertexElements.data(), &pDeclaration);
        if (FAILED(hr))
        {
            AddMessageF("Effect %s: Failed to create vertex declaration: %s\n", strEffectName.c_str(), GetErrorName(hr));
            throw ErrorVertexShaderLoading();
        }
        IDirect3DVertexShader9* pShader = nullptr;
        hr = pDevice->CreateVertexShader(pFunction, &pShader);
        if (FAILED(hr))
        {
            // Nothing else owns the declaration yet, so it has to be released before the throw.
            pDeclaration->Release();
            AddMessageF("Effect %s: Failed to create vertex shader: %s\n", strEffectName.c_str(), GetErrorName(hr));
            throw ErrorVertexShaderLoading();
        }
        const DWORD dwEqual = m_dwMatchEqual;
        EffectVariablePtr pMatch = ApplyMatch();
        // Hands the references from the two create calls to the pass; neither pointer is released
        // here.
        m_Pass.AddVertexShader(pShader, pDeclaration, pMatch ? dwEqual : 0, pMatch);
        m_Pass.SetVertexElements(m_Semantics);
        // Comes after the device has accepted both objects, so a link never meets a shader that
        // failed. A name used again replaces the earlier entry for links that follow.
        if (!m_strShaderName.empty())
            m_NamedVertexShaders[m_strShaderName] = NamedVertexShader{ComRef<IDirect3DVertexShader9>::Share(pShader),
                                                                      m_Semantics,
                                                                      ComRef<IDirect3DVertexDeclaration9>::Share(pDeclaration)};
    }
    else
    {
        IDirect3DPixelShader9* pShader = nullptr;
        hr = pDevice->CreatePixelShader(pFunction, &pShader);
        if (FAILED(hr))
        {
            AddMessageF("Effect %s: Failed to create pixel shader: %s\n", strEffectName.c_str(), GetErrorName(hr));
            throw ErrorPixelShaderLoading();
        }
        const DWORD dwEqual = m_dwMatchEqual;
        EffectVariablePtr pMatch = ApplyMatch();
        // As with vertex shaders, the pass receives the reference from the create call, and the
        // name table shares the shader beside it.
        m_Pass.AddPixelShader(pShader, pMatch ? dwEqual : 0, pMatch);
        if (!m_strShaderName.empty())
            m_NamedPixelShaders[m_strShaderName] = ComRef<IDirect3DPixelShader9>::Share(pShader);
    }
}
