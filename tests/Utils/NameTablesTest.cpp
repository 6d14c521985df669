// Error and format names against the SDK headers' own constants, and the
// fatal-error report.
#include <string>

#include <gtest/gtest.h>

#include <d3d9.h>
#include <d3dx9.h>
#include <dinput.h>
#include <dsound.h>

#include "Utils/ErrorNames.h"
#include "Utils/FatalError.h"
#include "Utils/FormatNames.h"
#include "Utils/Log.h"

// Compares the names returned by GetErrorName and GetFormatName with the identifiers in the SDK
// headers, then checks the report of a fatal error. Both name tables run as parameterised tests: a
// struct pairs a value with its name, and a macro builds the pair from a single identifier, so the
// two cannot drift apart. Pairs are written out where the expected name is not the identifier
// itself. The last test works on process-wide state, the log and the handler pointer, and sets the
// pointer back to null when it is done.
struct ErrorCase
{
    HRESULT hr;
    const char* pszName;
};

class ErrorNameTest : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(ErrorNameTest, NamesTheConstant)
{
    EXPECT_STREQ(GetErrorName(GetParam().hr), GetParam().pszName);
}

// The # operator takes the argument before it is expanded, so S_OK gives the text "S_OK" and not
// its number. The cast is needed because braces reject a narrowing conversion, and not every
// constant has the type HRESULT.
#define ERROR_CASE(name) ErrorCase{static_cast<HRESULT>(name), #name}

// Written out are codes whose name differs from the identifier. DSERR_GENERIC has the same value
// as E_FAIL, so only one name can come back for both. A Win32 error wrapped in an HRESULT is
// reported under its Win32 name: ERROR_FILE_NOT_FOUND is 2 and arrives as 0x80070002. The last two
// codes stand for values outside the table.
INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorNameTest,
    ::testing::Values(ERROR_CASE(S_OK), ERROR_CASE(S_FALSE), ERROR_CASE(E_FAIL), ERROR_CASE(E_OUTOFMEMORY),
                      ERROR_CASE(E_INVALIDARG), ERROR_CASE(E_NOTIMPL), ERROR_CASE(E_NOINTERFACE),
                      ERROR_CASE(CO_E_NOTINITIALIZED), ERROR_CASE(REGDB_E_CLASSNOTREG),
                      ErrorCase{HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "ERROR_FILE_NOT_FOUND"},
                      ErrorCase{HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), "ERROR_MOD_NOT_FOUND"},
                      ERROR_CASE(D3DERR_DEVICELOST), ERROR_CASE(D3DERR_DEVICENOTRESET), ERROR_CASE(D3DERR_INVALIDCALL),
                      ERROR_CASE(D3DERR_OUTOFVIDEOMEMORY), ERROR_CASE(D3DERR_NOTAVAILABLE),
                      ERROR_CASE(D3DERR_WASSTILLDRAWING), ERROR_CASE(D3DERR_DEVICEREMOVED), ERROR_CASE(D3DOK_NOAUTOGEN),
                      ERROR_CASE(S_PRESENT_OCCLUDED), ERROR_CASE(D3DERR_UNSUPPORTEDCRYPTO),
                      ERROR_CASE(D3DXERR_INVALIDDATA), ERROR_CASE(D3DXERR_CANNOTREMOVELASTITEM),
                      ERROR_CASE(DSERR_BUFFERLOST), ERROR_CASE(DSERR_NODRIVER), ERROR_CASE(DSERR_OBJECTNOTFOUND),
                      ERROR_CASE(DS_NO_VIRTUALIZATION), ErrorCase{DSERR_GENERIC, "E_FAIL"},
                      ErrorCase{DSERR_INVALIDPARAM, "E_INVALIDARG"}, ERROR_CASE(DIERR_INPUTLOST),
                      ERROR_CASE(DIERR_NOTACQUIRED), ERROR_CASE(DIERR_NOTINITIALIZED), ERROR_CASE(DIERR_UNPLUGGED),
                      ERROR_CASE(DI_POLLEDDEVICE), ErrorCase{static_cast<HRESULT>(0x8123ABCDL), "Unknown"},
                      ErrorCase{42, "Unknown"}));

struct FormatCase
{
    D3DFORMAT format;
    const char* pszName;
};

class FormatNameTest : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatNameTest, NamesTheEnumerator)
{
    EXPECT_STREQ(GetFormatName(GetParam().format), GetParam().pszName);
}

// Needs no cast, since the arguments are enumerators of D3DFORMAT already. Plain numbers are cast
// by hand in the cases below.
#define FORMAT_CASE(name) FormatCase{name, #name}

// D3DFMT_UNKNOWN is a real enumerator and has its own name, while a value outside the table gives
// "UNKNOWN FORMAT". A four-character code that is not listed gets that text too, not its letters.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatNameTest,
    ::testing::Values(FORMAT_CASE(D3DFMT_UNKNOWN), FORMAT_CASE(D3DFMT_R8G8B8), FORMAT_CASE(D3DFMT_A8R8G8B8),
                      FORMAT_CASE(D3DFMT_X8R8G8B8), FORMAT_CASE(D3DFMT_R5G6B5), FORMAT_CASE(D3DFMT_A2R10G10B10),
                      FORMAT_CASE(D3DFMT_A8P8), FORMAT_CASE(D3DFMT_L8), FORMAT_CASE(D3DFMT_V8U8),
                      FORMAT_CASE(D3DFMT_A2W10V10U10), FORMAT_CASE(D3DFMT_UYVY), FORMAT_CASE(D3DFMT_YUY2),
                      FORMAT_CASE(D3DFMT_DXT1), FORMAT_CASE(D3DFMT_DXT5), FORMAT_CASE(D3DFMT_MULTI2_ARGB8),
                      FORMAT_CASE(D3DFMT_G8R8_G8B8), FORMAT_CASE(D3DFMT_D16_LOCKABLE), FORMAT_CASE(D3DFMT_D24S8),
                      FORMAT_CASE(D3DFMT_D32F_LOCKABLE), FORMAT_CASE(D3DFMT_D24FS8), FORMAT_CASE(D3DFMT_S8_LOCKABLE),
                      FORMAT_CASE(D3DFMT_INDEX32), FORMAT_CASE(D3DFMT_Q16W16V16U16), FORMAT_CASE(D3DFMT_A16B16G16R16F),
                      FORMAT_CASE(D3DFMT_A32B32G32R32F), FORMAT_CASE(D3DFMT_CxV8U8), FORMAT_CASE(D3DFMT_A1),
                      FORMAT_CASE(D3DFMT_BINARYBUFFER),
                      FormatCase{static_cast<D3DFORMAT>(MAKEFOURCC('A', 'B', 'C', 'D')), "UNKNOWN FORMAT"},
                      FormatCase{static_cast<D3DFORMAT>(12345), "UNKNOWN FORMAT"},
                      FormatCase{static_cast<D3DFORMAT>(1), "UNKNOWN FORMAT"}));

namespace
{

// Only grows, so the final check for 1 also shows that the report made without a handler did not
// call one.
int g_nHandlerCalls = 0;

void CountingHandler()
{
    ++g_nHandlerCalls;
}

bool EndsWith(const std::string& strText, const std::string& strEnd)
{
    // The length has to be tested first. For a shorter text the subtraction would wrap round to a
    // huge position, and compare would throw.
    return strText.size() >= strEnd.size() && strText.compare(strText.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}

} // namespace

TEST(FatalError, LogsTheLineThenCallsTheHandlerWhenSet)
{
    // Without a handler the report only writes its line and returns, so the test can go on.
    g_pfnFatalErrorHandler = nullptr;
    ReportFatalError("d3dapp", 321);
    // Only the end is compared, because g_Log may hold text from earlier tests and puts a stamp
    // before the line.
    EXPECT_TRUE(EndsWith(g_Log.GetText(), "Error in d3dapp, line 321\n"));

    g_pfnFatalErrorHandler = CountingHandler;
    // The macro reports the line it stands on, so FATAL_ERROR has to stay directly below this one.
    const unsigned nLine = __LINE__ + 1;
    FATAL_ERROR();
    // Reset before the checks, so that a later report in this program does not reach the counting
    // handler.
    g_pfnFatalErrorHandler = nullptr;
    EXPECT_EQ(g_nHandlerCalls, 1);
    EXPECT_TRUE(EndsWith(g_Log.GetText(), std::string("Error in ") + __FILE__ + ", line " + std::to_string(nLine) + "\n"));
}
