// The sound inputs, read from files as the player reads the user's music and
// sounds: WAVE whole into one buffer the size the reader reports (as a
// static sound buffer fills), Ogg block by block to its end and rewound (as
// the music stream loops).
#include <algorithm>
#include <vector>

#include <dsound.h>

#include "Audio/OggSoundRead.h"
#include "Audio/WaveSoundRead.h"
#include "ReadersFixture.h"

using Robustness::InputFamily;
using Robustness::RunCampaign;
using Robustness::WriteWholeFile;

namespace
{
const DWORD kReadPiece = 64 * 1024;
// What a long case may decode before it counts as read: a damaged length
// may announce hours that the data does not hold.
const DWORD kDecodeBound = 64u << 20;
} // namespace

TEST_F(Readers, Wave)
{
    const std::string strPath = Robustness::CaseFolder("Wave") + "/Case.wav";
    InputFamily family{"Wave", {false, {std::string("LIST\xFF\xFF\xFF\x7F", 8)}}, [&](const std::string& strInput) {
                           ASSERT_TRUE(WriteWholeFile(strPath, strInput));
                           CWaveSoundRead reader;
                           if (FAILED(reader.Open(0, strPath.c_str())))
                               return;
                           reader.GetFormat();
                           const DWORD dwSize = reader.GetSize();
                           // DirectSound makes no buffer past its limit, and nothing is read then.
                           if (dwSize > DSBSIZE_MAX)
                               return;
                           std::vector<BYTE> buffer(std::max<DWORD>(dwSize, 1));
                           for (DWORD dwDone = 0; dwDone < dwSize;)
                           {
                               DWORD dwRead = 0;
                               if (FAILED(reader.Read(std::min(kReadPiece, dwSize - dwDone), &buffer[dwDone], &dwRead)) ||
                                   dwRead == 0)
                                   break;
                               ASSERT_LE(dwRead, std::min(kReadPiece, dwSize - dwDone));
                               dwDone += dwRead;
                           }
                           reader.Reset();
                           reader.Close();
                       }};
    RunCampaign(family);
}

TEST_F(Readers, Ogg)
{
    const std::string strPath = Robustness::CaseFolder("Ogg") + "/Case.ogg";
    InputFamily family{"Ogg", {false, {std::string("OggS\0\0", 6)}}, [&](const std::string& strInput) {
                           ASSERT_TRUE(WriteWholeFile(strPath, strInput));
                           COggSoundRead reader;
                           if (FAILED(reader.Open(0, strPath.c_str())))
                               return;
                           reader.GetFormat();
                           reader.GetSize();
                           reader.GetDurationSeconds();
                           std::vector<BYTE> block(kReadPiece);
                           for (int nPass = 0; nPass < 2; ++nPass)
                           {
                               DWORD dwTotal = 0;
                               while (dwTotal < kDecodeBound)
                               {
                                   DWORD dwRead = 0;
                                   if (FAILED(reader.Read(kReadPiece, block.data(), &dwRead)) || dwRead == 0)
                                       break;
                                   ASSERT_LE(dwRead, kReadPiece);
                                   dwTotal += dwRead;
                                   reader.GetRemaining();
                                   reader.GetPositionSeconds();
                               }
                               if (FAILED(reader.Reset()))
                                   break;
                           }
                           reader.Close();
                       }};
    // The decoding library itself needs up to half a minute on an idle
    // machine to give up on some damage (a megabyte of repeated page
    // starts); a hang never ends.
    family.nCaseSeconds = 300;
    RunCampaign(family);
}
