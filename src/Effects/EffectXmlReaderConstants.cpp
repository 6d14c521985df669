// Shader constants of a pass: VertexShaderConstant and PixelShaderConstant
// elements bind a variable (or a literal vector) to float registers, given or
// taken from a running counter, and give HLSL code declarations of those
// variables so that the code never states a register itself.
#include "Effects/EffectXmlReader.h"

#include <cstdio>
#include <cstdlib>

#include <tinyxml.h>

namespace
{

struct ConstantTypeRow
{
    const char* pszName;
    int nType;
    int nRegistersPerElement; // for advancing the running register
    const char* pszHlslType;
};

const ConstantTypeRow kConstantTypes[] = {
    {"Float4", SCT_Float4, 1, "float4"},
    {"Matrix", SCT_Matrix, 4, "float4x4"},
    {"MatrixArray", SCT_MatrixArray, 4, "float4x4"},
    {"MatrixArray4x3", SCT_MatrixArray4x3, 1, "float4x3"}, // its count is already in rows
    {"Float4Array", SCT_Float4Array, 1, "float4"},
};

// The float constant registers of Direct3D 9 shaders: 256 for vertex
// shaders, 224 for pixel shaders of model 3 (earlier models have fewer).
// An array can hold no more than these; the frame's light arrays are filled
// to the array's size on every pass, so a size past them would ask for
// gigabytes, and -1 would wrap to four billion elements.
const int kVertexFloatRegisters = 256;
const int kPixelFloatRegisters = 224;

// Registers one array element takes.
int RegistersPerElement(int nType)
{
    switch (nType)
    {
    case SCT_Matrix:
    case SCT_MatrixArray: return 4;
    case SCT_MatrixArray4x3: return 3;
    default: return 1;
    }
}

// "ArraySize" as a decimal integer; text that is not a number counts as 0.
// A number out of the range of long long saturates (and is refused).
long long ParseArraySize(const char* pszText)
{
    return strtoll(pszText, nullptr, 10);
}

const char kConstantTypeNames[] = "\"Matrix\", \"Float4\", \"MatrixArray\", \"MatrixArray4x3\" or \"Float4Array\"";

const ConstantTypeRow* FindConstantType(const std::string& strText)
{
    for (const ConstantTypeRow& row : kConstantTypes)
        if (StringEqualNoCase(strText, row.pszName))
            return &row;
    return nullptr;
}

std::string Attribute(const TiXmlElement* pElement, const char* pszName)
{
    const char* pszValue = pElement->Attribute(pszName);
    return pszValue ? pszValue : "";
}

} // namespace

int EffectXmlReader::ParseConstantType(const std::string& strText, std::string& strError)
{
    const ConstantTypeRow* pRow = FindConstantType(strText);
    if (pRow)
        return pRow->nType;
    strError = kConstantTypeNames;
    return 0;
}

bool EffectXmlReader::ParseFloat4Literal(const std::string& strText, EffectVariable& variable)
{
    D3DXVECTOR4 v;
    if (sscanf(strText.c_str(), "(%f, %f, %f, %f)", &v.x, &v.y, &v.z, &v.w) != 4)
        return false;
    variable.SetVector(v);
    return true;
}

void EffectXmlReader::ReadShaderConstant(const TiXmlElement* pElement, bool bVertex)
{
    const char* pszElement = bVertex ? "VertexShaderConstant" : "PixelShaderConstant";
    int& nNextRegister = bVertex ? m_nNextVertexRegister : m_nNextPixelRegister;

    const char* pszRegister = pElement->Attribute("Register");
    const char* pszType = pElement->Attribute("Type");
    const std::string strType = pszType ? pszType : "";
    const std::string strValue = Attribute(pElement, "Value");
    const char* pszArraySize = pElement->Attribute("ArraySize");

    std::string strTypeError;
    const int nType = ParseConstantType(strType, strTypeError);
    if (!pszType || !strTypeError.empty())
    {
        AddMessageF("Error in %s->Type: Find %s; Expected %s\n", pszElement, strType.c_str(), kConstantTypeNames);
        return;
    }
    const ConstantTypeRow& type = *FindConstantType(strType);

    int nRegister = nNextRegister;
    if (pszRegister)
    {
        long long n = -1;
        nRegister = ParseInteger(pszRegister, n) ? static_cast<int>(n) : -1;
    }
    const long long nArraySize = pszArraySize ? ParseArraySize(pszArraySize) : 1;
    const int nMaxArraySize = (bVertex ? kVertexFloatRegisters : kPixelFloatRegisters) / RegistersPerElement(nType);
    if (nArraySize < 0 || nArraySize > nMaxArraySize)
    {
        AddMessageF("Error in %s->ArraySize: Find %s; Expected Integer from 0 to %d\n", pszElement, pszArraySize,
                    nMaxArraySize);
        return;
    }
    int nRegisterCount = static_cast<int>(nArraySize);
    if (nType == SCT_MatrixArray4x3)
        nRegisterCount *= 3;
    nNextRegister = nRegister + nRegisterCount * type.nRegistersPerElement;

    if (nRegister == -1)
    {
        AddMessageF("Error in %s->Register: Find %s; Expected Integer\n", pszElement, pszRegister ? pszRegister : "");
        return;
    }

    std::string strVariable;
    if (ParseVariableReference(strValue, strVariable))
    {
        std::string strParams[4];
        const std::string strAll = Attribute(pElement, "Params");
        const char* const kComponentParams[4] = {"ParamX", "ParamY", "ParamZ", "ParamW"};
        for (int i = 0; i < 4; ++i)
        {
            const char* pszParam = pElement->Attribute(kComponentParams[i]);
            strParams[i] = pszParam ? pszParam : strAll;
        }
        m_Technique.GetTypedVariable(strVariable, m_nPassCount, strParams[0], strParams[1], strParams[2],
                                     strParams[3]);
        EffectVariablePtr pVariable = m_Technique.GetVariable(strVariable).pVariable;
        pVariable->m_nFloat4Capacity = static_cast<unsigned>(nRegisterCount);
        if (nType == SCT_MatrixArray)
            pVariable->SetMatrixArray(nullptr, 0);
        else if (nType == SCT_MatrixArray4x3 || nType == SCT_Float4Array)
            pVariable->SetFloat4Array(nullptr, 0);

        const Pass::ConstantEntry entry{nRegister, nType, pVariable, nRegisterCount};
        const ShaderConstantDecl decl{nRegister, strType, strVariable, nRegisterCount};
        if (bVertex)
        {
            m_Pass.AddVertexShaderConstant(entry);
            m_VertexConstantDecls.push_back(decl);
        }
        else
        {
            m_Pass.AddPixelShaderConstant(entry);
            m_PixelConstantDecls.push_back(decl);
        }
        return;
    }

    // A literal belongs to this binding alone; HLSL code cannot name it.
    EffectVariablePtr pLiteral = std::make_shared<EffectVariable>(
        bVertex ? "LocalVertexShaderConstant" : "LocalPixelShaderConstant", std::string());
    if (!ParseFloat4Literal(strValue, *pLiteral))
    {
        AddMessageF("Error in %s->Value: Find %s; Expected variable or vector\n", pszElement, strValue.c_str());
        return;
    }
    const Pass::ConstantEntry entry{nRegister, nType, pLiteral, 0};
    if (bVertex)
        m_Pass.AddVertexShaderConstant(entry);
    else
        m_Pass.AddPixelShaderConstant(entry);
}

std::string EffectXmlReader::DeclareConstantList(const std::vector<ShaderConstantDecl>& decls)
{
    std::string strText;
    char szLine[512];
    for (const ShaderConstantDecl& decl : decls)
    {
        const ConstantTypeRow* pType = FindConstantType(decl.strType);
        if (!pType)
            continue;
        int n = 1;
        if (pType->nType == SCT_MatrixArray || pType->nType == SCT_Float4Array)
            n = decl.nRegisterCount;
        else if (pType->nType == SCT_MatrixArray4x3)
            n = decl.nRegisterCount / 3;
        if (n > 1)
            snprintf(szLine, sizeof(szLine), "%s %s[%u] : register(c%u);\n", pType->pszHlslType,
                     decl.strVariable.c_str(), static_cast<unsigned>(n), static_cast<unsigned>(decl.nRegister));
        else
            snprintf(szLine, sizeof(szLine), "%s %s : register(c%u);\n", pType->pszHlslType, decl.strVariable.c_str(),
                     static_cast<unsigned>(decl.nRegister));
        strText += szLine;
    }
    return strText;
}

std::string EffectXmlReader::DeclareConstants(const std::string& strCode) const
{
    return DeclareConstantList(m_VertexConstantDecls) + strCode;
}

std::string EffectXmlReader::DeclareSamplers(const std::string& strCode) const
{
    std::string strText;
    char szLine[512];
    for (const SamplerDecl& sampler : m_Samplers)
    {
        snprintf(szLine, sizeof(szLine), "sampler %s : register(s%u);\n", sampler.strVariable.c_str(), sampler.nStage);
        strText += szLine;
    }
    return strText + "\n" + DeclareConstantList(m_PixelConstantDecls) + "\n" + strCode;
}
