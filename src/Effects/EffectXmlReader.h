// Reads one effect XML text into an Effect: its name, condition and
// techniques with their passes. Problems become messages in the reader's
// list (the effect library writes them to the log); a device that refuses a
// shader or declaration drops the technique being read.
//
// The reader's operations are spread over these files:
//   EffectXmlReader.cpp          the document, Effect, Condition, Technique, Pass and Stage
//                                elements, the fixed-function state elements, messages
//   EffectXmlReaderConstants.cpp VertexShaderConstant and PixelShaderConstant: running
//                                registers, literals, the HLSL declarations they generate
//   EffectXmlReaderShaders.cpp   VertexShader and PixelShader with Code, Match, Link and
//                                Declaration; compiling, creating, and the error report
// The name and value tables are in EffectNameTables.cpp.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <d3d9.h>

#include "Engine/ComRef.h"
#include "Engine/Effect.h"
#include "Engine/ErrorShaderLoading.h"
#include "Effects/EffectNameTables.h"

class TiXmlElement;

// "Variable:" (any letter case) followed by the name, which may be empty.
bool ParseVariableReference(const std::string& strValue, std::string& strName);

class EffectXmlReader
{
public:
    EffectXmlReader();
    ~EffectXmlReader();
    EffectXmlReader(const EffectXmlReader&) = delete;
    EffectXmlReader& operator=(const EffectXmlReader&) = delete;

    // True when the text is a well-formed document with at least one top-level
    // Effect element; the messages of this parse are kept until the next one.
    bool Parse(const char* pText, size_t nLength, Effect* pEffect);

    const std::vector<std::string>& GetMessages() const { return m_Messages; }
    // Every message of the last parse, in order.
    void WriteMessagesToLog() const;
    void AddMessage(const std::string& strText) { m_Messages.push_back(strText); }
    void AddMessageF(const char* pszFormat, ...)
#if defined(__GNUC__)
        __attribute__((format(gnu_printf, 2, 3)))
#endif
        ;

    // Appends the Texture children of a Condition element to the effect being filled.
    void ReadCondition(const TiXmlElement* pElement) { ReadConditionInto(pElement, *m_pEffect); }
    static void ReadConditionInto(const TiXmlElement* pElement, Effect& effect);
    // The element's first child when that is text, else "".
    static std::string GetElementText(const TiXmlElement* pElement);

    // Shader constant types ("Float4" 0 ... "Float4Array" 4, any letter case);
    // another text gives 0 and the list of names in strError.
    static int ParseConstantType(const std::string& strText, std::string& strError);
    // "(%f, %f, %f, %f)"; the vector goes into the variable by its kind rule.
    static bool ParseFloat4Literal(const std::string& strText, EffectVariable& variable);

    // The current pass's HLSL declarations in front of the code.
    std::string DeclareConstants(const std::string& strCode) const;
    std::string DeclareSamplers(const std::string& strCode) const;

    // Each compiler error line that names a line and column, followed by that
    // source line and a caret under the column.
    static std::string ReportShaderErrors(const std::string& strSource, const std::string& strErrors);

private:
    struct ShaderConstantDecl
    {
        int nRegister;
        std::string strType; // as written
        std::string strVariable;
        int nRegisterCount;
    };
    struct SamplerDecl
    {
        unsigned nStage;
        std::string strVariable;
    };
    struct NamedVertexShader
    {
        ComRef<IDirect3DVertexShader9> pShader;
        std::vector<std::string> semantics;
        ComRef<IDirect3DVertexDeclaration9> pDeclaration;
    };

    // EffectXmlReader.cpp
    void ReadEffect(const TiXmlElement* pElement);
    void ReadTechnique(const TiXmlElement* pElement);
    void ReadPass(const TiXmlElement* pElement);
    void ReadStage(const TiXmlElement* pElement, int nStage);
    void ReadState(const TiXmlElement* pElement, StateKind kind, int nStage);
    void ReadTransform(const TiXmlElement* pElement);
    void ReadStageTexture(const TiXmlElement* pElement, int nStage);
    // The technique's variable, noted as used by the current pass.
    EffectVariablePtr ReferenceVariable(const std::string& strName);
    // The attribute's text; false (with a message) when the element lacks it.
    bool RequireAttribute(const TiXmlElement* pElement, const char* pszName, std::string& strValue);

    // EffectXmlReaderConstants.cpp
    void ReadVertexShaderConstant(const TiXmlElement* pElement) { ReadShaderConstant(pElement, true); }
    void ReadPixelShaderConstant(const TiXmlElement* pElement) { ReadShaderConstant(pElement, false); }
    void ReadShaderConstant(const TiXmlElement* pElement, bool bVertex);
    static std::string DeclareConstantList(const std::vector<ShaderConstantDecl>& decls);

    // EffectXmlReaderShaders.cpp
    void ReadVertexShader(const TiXmlElement* pElement) { ReadShader(pElement, true); }
    void ReadPixelShader(const TiXmlElement* pElement) { ReadShader(pElement, false); }
    void ReadShader(const TiXmlElement* pElement, bool bVertex);
    void ReadMatch(const TiXmlElement* pElement);
    void ReadDeclaration(const TiXmlElement* pElement);
    void ReadStream(const TiXmlElement* pElement);
    void ReadStreamRegister(const TiXmlElement* pElement);
    void CompileVertexShader(const TiXmlElement* pElement) { CompileShader(pElement, true); }
    void CompilePixelShader(const TiXmlElement* pElement) { CompileShader(pElement, false); }
    void CompileShader(const TiXmlElement* pElement, bool bVertex);
    // The match variable of the next shader entry (empty without a match).
    EffectVariablePtr ApplyMatch();

    std::vector<std::string> m_Messages;
    Effect* m_pEffect;
    Technique m_Technique;
    Pass m_Pass;
    int m_nPassCount;
    std::vector<SamplerDecl> m_Samplers;

    // Shader constants of the current pass.
    int m_nNextVertexRegister;
    int m_nNextPixelRegister;
    std::vector<ShaderConstantDecl> m_VertexConstantDecls;
    std::vector<ShaderConstantDecl> m_PixelConstantDecls;

    // Shaders: the match of the element being read, its name, the last
    // declaration of the file and the named shaders of the file.
    std::string m_strMatchVariable;
    DWORD m_dwMatchEqual;
    int m_nMatchDefault;
    std::string m_strShaderName;
    std::vector<D3DVERTEXELEMENT9> m_VertexElements;
    std::vector<std::string> m_Semantics;
    std::map<DWORD, BYTE> m_UsageCounters;
    BYTE m_nStream;
    WORD m_nStreamOffset;
    std::map<std::string, NamedVertexShader> m_NamedVertexShaders;
    std::map<std::string, ComRef<IDirect3DPixelShader9>> m_NamedPixelShaders;
};
