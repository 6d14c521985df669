/*
 * Turns one line of tuning text into a change of the tree or a kept selection path. ParseLine
 * clears the collecting members and runs the grammar, whose actions fill m_Desc, m_Values and
 * m_Path token by token; the action on the complete line then calls Apply, OpenNode or KeepPath.
 * Open-state lines only find nodes that already exist, so they have to come after the value lines
 * that create them.
 */
#include "Utils/TuningControl.h"

#include <cmath>

#include <boost/spirit/include/classic_core.hpp>
#include <boost/spirit/include/classic_position_iterator.hpp>

#include "Utils/Log.h"
#include "Utils/TuningNumber.h"

const std::string ParserErrorMessage = "Error: Expected command or object tag";

namespace
{
namespace classic = boost::spirit::classic;

typedef classic::position_iterator<const char*> LineIterator;

// The loader's messages, as the tuning file's authors know them.
const char kMessageNotAnArray[] =
    "Ошибка файла настроек: невекторный параметр содержит более одного значения.\n";
const char kMessageUnknownType[] = "Ошибка файла настроек: неизвестный тип параметра: %s \n";
const char kMessageRepeatedKey[] = "ошибка файла настроек: неуникальное имя параметра ...%s\n";
const char kMessagePosition[] = "%s : %s [Line: %u; Column: %u]\n";

const char kMessageKeyTooDeep[] = "Error: a tuning key of %u parts is deeper than %u levels; the line is skipped\n";

// Far more parts than any key of the program has.
const unsigned kMaxKeySegments = 64;

// Steps below this are no steps at all.
const double kSmallestStep = 1e-10;
}

void TuningControl::ReportParseError(unsigned nLine, unsigned nColumn)
{
    LogPrintf(&g_Log, kMessagePosition, "Get", ParserErrorMessage.c_str(), nLine, nColumn);
}

// One line of the tuning file. White space may stand before the first token
// and between tokens, never inside one, so it is written out between them
// (and a failed optional part gives back the blanks it took).
class TuningControl::CStructLoader::CLineGrammar : public classic::grammar<CLineGrammar>
{
public:
    // Only the reference is stored here, so the loader may pass itself while it is still being
    // constructed.
    explicit CLineGrammar(CStructLoader& loader) : m_Loader(loader) {}

    template <typename ScannerT>
    struct definition
    {
        classic::rule<ScannerT> line, valueLine, openStateLine, selectionLine, comment;
        classic::rule<ScannerT> key, path, segment, identifier, values, step, range, typeOrPrecision;
        classic::rule<ScannerT> candidate, lineEnd, ws;

        explicit definition(const CLineGrammar& self)
        {
            using namespace classic;
            CStructLoader& loader = self.m_Loader;

            auto text = [](LineIterator first, LineIterator last) { return std::string(first, last); };
            // Actions run as soon as their token matches, and nothing takes them back if the
            // parser then gives up that alternative. The Reset before the next line clears what is
            // left.
            auto onDisabled = [&loader](char) { loader.SetDisabled(); };
            auto onSegment = [&loader, text](LineIterator f, LineIterator l) { loader.AddPathSegment(text(f, l)); };
            auto onArray = [&loader](LineIterator, LineIterator) { loader.SetArray(); };
            auto onValue = [&loader](double d) { loader.AddValue(d); };
            auto onInf = [&loader](LineIterator, LineIterator) { loader.AddValue(0.0); };
            auto onStep = [&loader](double d) { loader.SetStep(d); };
            auto onMin = [&loader](double d) { loader.SetMin(d); };
            auto onMax = [&loader](double d) { loader.SetMax(d); };
            auto onType = [&loader, text](LineIterator f, LineIterator l) { loader.SetType(text(f, l)); };
            auto onPrecision = [&loader](int n) { loader.SetPrecision(n); };
            auto onCandidateName = [&loader, text](LineIterator f, LineIterator l) {
                loader.SetCandidateName(text(f, l));
            };
            auto onCandidate = [&loader](double d) { loader.AddCandidate(d); };
            auto onValueLine = [&loader](LineIterator, LineIterator) { loader.Apply(); };
            auto onOpenState = [&loader](char) { loader.BeginOpenState(); };
            auto onOpenStateLine = [&loader](LineIterator, LineIterator) { loader.OpenNode(); };
            auto onSelectionLine = [&loader](LineIterator, LineIterator) { loader.KeepPath(); };
            auto onParseError = [](LineIterator where, LineIterator) {
                const classic::file_position& position = where.get_position();
                TuningControl::ReportParseError(static_cast<unsigned>(position.line),
                                                static_cast<unsigned>(position.column));
            };

            ws = *space_p;
            // Each segment is collected on its own: "a . b" adds "a" and then "b", without the
            // blanks. A segment may start with a digit, unlike an identifier.
            segment = (+(alnum_p | ch_p('_')))[onSegment];
            path = segment >> *(ws >> ch_p('.') >> ws >> segment);
            key = path >> !(ws >> str_p("[]")[onArray]);
            identifier = (alpha_p | ch_p('_')) >> *(alnum_p | ch_p('_'));
            // Further values need a ";" before them, so in "a[] 1; 2 0.1" the values are 1 and 2,
            // and 0.1 is left for the step. A first value of "inf" is taken as 0.
            values = (real_p[onValue] | str_p("inf")[onInf]) >> *(ws >> ch_p(';') >> ws >> real_p[onValue]);
            step = real_p[onStep];
            // Either bound may be left out: "<, 10>" sets only the maximum.
            range = ch_p('<') >> ws >> !(real_p[onMin] >> ws) >> ch_p(',') >> ws >> !(real_p[onMax] >> ws) >>
                    ch_p('>');
            // A word in the parentheses is the type and an integer is the precision exponent, as
            // in "(int)" and "(-3)".
            typeOrPrecision =
                ch_p('(') >> ws >> (identifier[onType] | int_p[onPrecision]) >> ws >> ch_p(')');
            // The name is matched before the number, so SetCandidateName has stored it by the time
            // AddCandidate pairs the two.
            candidate = ch_p('{') >> ws >> identifier[onCandidateName] >> ws >> ch_p('=') >> ws >>
                        real_p[onCandidate] >> ws >> ch_p('}');
            // Text that fits no further element is reported where the accepted
            // part ended; the value line still counts as read.
            lineEnd = (ws >> (eol_p | end_p)) | eps_p[onParseError];

            // The optional parts have a fixed order: step, range, type or precision, candidates.
            // The action on the whole line runs after those of its tokens, so Apply finds
            // everything collected.
            valueLine = (!(ch_p('#')[onDisabled] >> ws) >> key >> ws >> values >> !(ws >> step) >>
                         !(ws >> range) >> !(ws >> typeOrPrecision) >> *(ws >> candidate) >> lineEnd)[onValueLine];
            // Neither this line nor the selection line asks for the end of the line, so text after
            // the key or the closing parenthesis is ignored.
            openStateLine = (ch_p('%')[onOpenState] >> ws >> key)[onOpenStateLine];
            selectionLine = (ch_p('(') >> ws >> path >> ws >> ch_p(')'))[onSelectionLine];
            // A "#" does not start a comment: it marks a value line as disabled, and the rest of
            // that line is still read.
            comment = (ch_p('\\') | ch_p('/') | ch_p(';')) >> *anychar_p;
            // Alternatives are tried from left to right. The value line comes first and fails at
            // once on "%", "(" and the comment marks, because none of them can start a key.
            line = ws >> (valueLine | openStateLine | selectionLine | comment);
        }

        const classic::rule<ScannerT>& start() const { return line; }
    };

private:
    CStructLoader& m_Loader;
};

TuningControl::CStructLoader::CStructLoader(CBranch* pRoot)
    : m_pRoot(pRoot), m_pGrammar(new CLineGrammar(*this))
{
}

// Defined here because the unique_ptr can delete the grammar only where CLineGrammar is a complete
// type.
TuningControl::CStructLoader::~CStructLoader() = default;

bool TuningControl::CStructLoader::ParseLine(const std::string& strLine)
{
    // Accepted before the parser runs, since the grammar matches only when one of its line kinds
    // is there.
    if (strLine.empty() || strLine[0] == '\n' || strLine[0] == '\r')
        return true;

    Reset();
    const char* pBegin = strLine.data();
    // The iterator is made anew for each call, so reported positions count from the start of this
    // text.
    LineIterator first(pBegin, pBegin + strLine.size());
    // A default-constructed position iterator serves as the end mark.
    LineIterator last;
    return classic::parse(first, last, *m_pGrammar).hit;
}

void TuningControl::CStructLoader::Reset()
{
    // The selection path is not cleared here, as it must outlive the line it came from.
    m_Desc = CValueDesc();
    m_Values.clear();
    m_Path.clear();
}

std::string TuningControl::CStructLoader::JoinPath() const
{
    std::string strKey;
    for (size_t i = 0; i < m_Path.size(); ++i)
        strKey += (i == 0 ? "" : ".") + m_Path[i];
    return strKey;
}

void TuningControl::CStructLoader::SetDisabled()
{
    m_Desc.m_bDisabled = true;
}

void TuningControl::CStructLoader::AddPathSegment(const std::string& strSegment)
{
    m_Path.push_back(strSegment);
}

void TuningControl::CStructLoader::SetArray()
{
    m_Desc.m_bArray = true;
}

void TuningControl::CStructLoader::AddValue(double dValue)
{
    // The "[]" belongs to the key and is read before the values, so the flag is settled by now.
    // Without it, "a 1; 2" logs the message and keeps only 2.
    if (!m_Desc.m_bArray && !m_Values.empty())
    {
        LogPrintf(&g_Log, kMessageNotAnArray);
        m_Values.clear();
    }
    m_Values.push_back(FiniteTuningNumber(dValue));
}

void TuningControl::CStructLoader::SetStep(double dStep)
{
    // Zero and negative steps end here too, which keeps them away from the logarithm; exponent 0
    // means a step of 1. Other steps lose the fraction of their logarithm towards zero: 50 gives
    // 1.69 and so 1, 0.05 gives -1.3 and so -1.
    if (dStep < kSmallestStep)
        m_Desc.m_nStepExponent = 0;
    else
        m_Desc.m_nStepExponent = static_cast<int>(std::log10(FiniteTuningNumber(dStep)));
}

void TuningControl::CStructLoader::SetMin(double dMinimum)
{
    m_Desc.m_fMinimum = FiniteTuningNumber(dMinimum);
    m_Desc.m_bHasMinimum = true;
}

void TuningControl::CStructLoader::SetMax(double dMaximum)
{
    m_Desc.m_fMaximum = FiniteTuningNumber(dMaximum);
    m_Desc.m_bHasMaximum = true;
}

void TuningControl::CStructLoader::SetType(const std::string& strType)
{
    if (strType == "bool")
        m_Desc.m_nType = CValueDesc::kTypeBool;
    else if (strType == "int")
        m_Desc.m_nType = CValueDesc::kTypeInt;
    else if (strType == "float")
        m_Desc.m_nType = CValueDesc::kTypeFloat;
    else
    {
        // An unknown type costs only a message; the line is still applied, as a float.
        LogPrintf(&g_Log, kMessageUnknownType, strType.c_str());
        m_Desc.m_nType = CValueDesc::kTypeFloat;
    }
}

void TuningControl::CStructLoader::SetPrecision(int nExponent)
{
    m_Desc.m_nPrecisionExponent = nExponent;
}

void TuningControl::CStructLoader::SetCandidateName(const std::string& strName)
{
    m_strCandidateName = strName;
}

void TuningControl::CStructLoader::AddCandidate(double dValue)
{
    m_Desc.m_Candidates.push_back(ValueCandidate{m_strCandidateName, FiniteTuningNumber(dValue)});
}

void TuningControl::CStructLoader::Apply()
{
    // The tree is built, written and freed one call per level: a key of
    // tens of thousands of segments would run those calls out of stack.
    if (m_Path.size() > kMaxKeySegments)
    {
        LogPrintf(&g_Log, kMessageKeyTooDeep, static_cast<unsigned>(m_Path.size()), kMaxKeySegments);
        // The line counts as read, so ParseLine still returns true and loading goes on.
        Reset();
        return;
    }
    // A repeated key is only reported; its description and values still go to SetLeaf.
    if (m_pRoot->FindLeaf(m_Path))
        LogPrintf(&g_Log, kMessageRepeatedKey, JoinPath().c_str());
    m_pRoot->SetLeaf(m_Path, m_Desc, m_Values);
    Reset();
}

void TuningControl::CStructLoader::BeginOpenState()
{
    // The value line was tried before this one, so the key starts from an empty path and a cleared
    // array flag.
    m_Path.clear();
    m_Desc.m_bArray = false;
}

void TuningControl::CStructLoader::OpenNode()
{
    // "%a.b[]" opens the array leaf a.b, while "%a.b" opens the branch a.b.
    if (m_Desc.m_bArray)
    {
        if (CLeaf* pLeaf = m_pRoot->FindLeaf(m_Path))
            pLeaf->SetExpanded(true);
        return;
    }

    CBranch* pBranch = m_pRoot;
    // A missing branch makes the pointer null and ends the walk, so a key that is no longer in the
    // tree is passed over.
    for (size_t i = 0; i < m_Path.size() && pBranch; ++i)
        pBranch = pBranch->FindChildBranch(m_Path[i]);
    if (pBranch && pBranch != m_pRoot)
        pBranch->SetExpanded(true);
}

void TuningControl::CStructLoader::KeepPath()
{
    // The path is copied because the next line clears m_Path; a later selection line replaces it.
    m_SelectionPath = m_Path;
}
