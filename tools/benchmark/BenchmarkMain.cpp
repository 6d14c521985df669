// The Windows side of scripts/benchmark.sh, one program with six commands:
//   landscape PLAYER COPY PACK TUNING
//       writes the landscape-only copy of the player (LandscapeCopy.h), the
//       landscape pack it draws and its tuning text
//   tuned PLAYER COPY KEY=VALUE...
//       writes a copy of the player with those tuning keys set: what one part
//       of the frame costs is the copy without it against the player, run
//       turn about in one sitting
//   without PLAYER COPY NAME...
//       writes a copy of the player whose packs leave out the objects named
//       (NAME* for all beginning so), for what an object costs
//   draw [--views FILE] [--tuning FILE] [--frames N] [--warmup N] [--width W] [--height H] [--picture PNG] PACK...
//       the bare drawing of the packs (BareScene.h) under the tuning text's
//       fog and ambient light, along the views the player's test run
//       recorded (or the packs' first camera), timed frame by frame like the
//       player's test run; the last view saved as a picture
//   parse FOLDER PACK [REPEATS]
//       the player's pack reading (Scene::ParseScenePack through a storage
//       folder) against protobuf's own parse of the same bytes from memory
//   close
//       asks the player's window to close, as a user's close would, so that
//       the player writes its frame rate to the log
// Each command prints its figures as one line on standard output.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <d3d9.h>
#include <d3dx9tex.h>

#include "BareScene.h"
#include "LandscapeCopy.h"
#include "D3DApplication/Framework/FrameStatistics.h"
#include "Scene/Scene.h"
#include "Scene/Scene.pb.h"
#include "Scene/StorageFileInputStream.h"
#include "Utils/Storage.h"

namespace
{
const char kPlayerWindowClass[] = "Direct3D Window";
const char kBareWindowClass[] = "Vellumar Benchmark";
const UINT kDefaultWidth = 1024;
const UINT kDefaultHeight = 768;
const int kDefaultWarmUpFrames = 25;
const int kDefaultFrames = 100;

double Now()
{
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values)
{
    return CFrameStatistics::Percentile(std::move(values), 0.5);
}

struct DrawOptions
{
    std::string strViews;
    std::string strTuning;
    std::string strPicture;
    int nFrames = kDefaultFrames;
    int nWarmUpFrames = kDefaultWarmUpFrames;
    UINT nWidth = kDefaultWidth;
    UINT nHeight = kDefaultHeight;
    std::vector<std::string> packs;
};

bool ReadDrawOptions(int argc, char** argv, DrawOptions* pOptions)
{
    for (int i = 2; i < argc; ++i)
    {
        const std::string strArgument = argv[i];
        const bool bHasValue = i + 1 < argc;
        if (strArgument == "--views" && bHasValue)
            pOptions->strViews = argv[++i];
        else if (strArgument == "--tuning" && bHasValue)
            pOptions->strTuning = argv[++i];
        else if (strArgument == "--frames" && bHasValue)
            pOptions->nFrames = std::atoi(argv[++i]);
        else if (strArgument == "--warmup" && bHasValue)
            pOptions->nWarmUpFrames = std::atoi(argv[++i]);
        else if (strArgument == "--picture" && bHasValue)
            pOptions->strPicture = argv[++i];
        else if (strArgument == "--width" && bHasValue)
            pOptions->nWidth = static_cast<UINT>(std::atoi(argv[++i]));
        else if (strArgument == "--height" && bHasValue)
            pOptions->nHeight = static_cast<UINT>(std::atoi(argv[++i]));
        else if (strArgument.compare(0, 2, "--") == 0)
            return false;
        else
            pOptions->packs.push_back(strArgument);
    }
    return !pOptions->packs.empty() && pOptions->nFrames > 0 && pOptions->nWidth > 0 && pOptions->nHeight > 0;
}

// View and projection pairs as the player's test run wrote them.
std::vector<D3DXMATRIX> ReadViews(const std::string& strPath)
{
    std::vector<D3DXMATRIX> matrices;
    std::ifstream file(strPath, std::ios::binary);
    D3DXMATRIX matrix;
    while (file.read(reinterpret_cast<char*>(static_cast<float*>(matrix)), sizeof(float) * 16))
        matrices.push_back(matrix);
    if (matrices.size() % 2 != 0)
        matrices.pop_back();
    // A run whose scene set no camera leaves the projection all zeros: the
    // packs' own camera stands in then.
    const D3DXMATRIX zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (size_t i = 1; i < matrices.size(); i += 2)
        if (matrices[i] == zero)
            return std::vector<D3DXMATRIX>();
    return matrices;
}

int Draw(int argc, char** argv)
{
    DrawOptions options;
    if (!ReadDrawOptions(argc, argv, &options))
    {
        std::fprintf(stderr, "usage: draw [--views FILE] [--tuning FILE] [--frames N] [--warmup N] [--width W] [--height H] [--picture PNG] "
                             "PACK...\n");
        return 2;
    }

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kBareWindowClass;
    RegisterClassA(&windowClass);
    HWND hWindow = CreateWindowExA(WS_EX_TOPMOST, kBareWindowClass, kBareWindowClass, WS_POPUP | WS_VISIBLE, 0, 0,
                                   static_cast<int>(options.nWidth), static_cast<int>(options.nHeight), nullptr,
                                   nullptr, windowClass.hInstance, nullptr);
    IDirect3D9* pDirect3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (hWindow == nullptr || pDirect3D == nullptr)
    {
        std::fprintf(stderr, "draw: no window or no Direct3D\n");
        return 1;
    }
    D3DPRESENT_PARAMETERS params = {};
    params.BackBufferWidth = options.nWidth;
    params.BackBufferHeight = options.nHeight;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = hWindow;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9* pDevice = nullptr;
    if (FAILED(pDirect3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWindow,
                                       D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &pDevice)))
    {
        std::fprintf(stderr, "draw: no device\n");
        pDirect3D->Release();
        return 1;
    }

    int nStatus = 0;
    {
        CBareScene scene;
        for (const std::string& strPack : options.packs)
        {
            std::string strProblem;
            if (!scene.AddPack(pDevice, strPack, &strProblem))
            {
                std::fprintf(stderr, "draw: %s\n", strProblem.c_str());
                nStatus = 1;
            }
        }
        scene.Finish();
        if (!options.strTuning.empty())
        {
            std::ifstream file(options.strTuning, std::ios::binary);
            const std::string strText((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (strText.empty())
            {
                std::fprintf(stderr, "draw: cannot read the tuning text %s\n", options.strTuning.c_str());
                nStatus = 1;
            }
            scene.SetTuning(strText);
        }

        std::vector<D3DXMATRIX> views;
        if (!options.strViews.empty())
            views = ReadViews(options.strViews);
        if (views.empty())
        {
            D3DXMATRIX view, projection;
            if (!scene.GetFirstCamera(static_cast<float>(options.nWidth) / options.nHeight, &view, &projection))
            {
                const D3DXVECTOR3 eye(0.0f, -100.0f, 50.0f), target(0.0f, 0.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
                D3DXMatrixLookAtLH(&view, &eye, &target, &up);
                D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 3,
                                           static_cast<float>(options.nWidth) / options.nHeight, 30.0f, 890000.0f);
            }
            for (int i = 0; i < options.nFrames; ++i)
            {
                views.push_back(view);
                views.push_back(projection);
            }
        }

        CFrameStatistics::CountDrawCalls(pDevice);
        CFrameStatistics statistics;
        const int nViews = static_cast<int>(views.size() / 2);
        for (int iFrame = -options.nWarmUpFrames; iFrame < nViews; ++iFrame)
        {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            if (iFrame == 0)
                statistics.Start();
            const int iView = std::max(iFrame, 0);
            statistics.BeginFrame();
            pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
            if (SUCCEEDED(pDevice->BeginScene()))
            {
                scene.Draw(pDevice, views[2 * iView], views[2 * iView + 1]);
                pDevice->EndScene();
            }
            pDevice->Present(nullptr, nullptr, nullptr, nullptr);
            statistics.EndFrame(views[2 * iView], views[2 * iView + 1]);
        }
        // The last view once more, kept in the back buffer and saved, to be
        // laid beside the player's own picture of that frame.
        if (!options.strPicture.empty() && nViews > 0)
        {
            pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
            if (SUCCEEDED(pDevice->BeginScene()))
            {
                scene.Draw(pDevice, views[2 * (nViews - 1)], views[2 * (nViews - 1) + 1]);
                pDevice->EndScene();
            }
            IDirect3DSurface9* pBackBuffer = nullptr;
            if (FAILED(pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer)) ||
                FAILED(D3DXSaveSurfaceToFileA(options.strPicture.c_str(), D3DXIFF_PNG, pBackBuffer, nullptr, nullptr)))
                std::fprintf(stderr, "draw: the picture %s was not saved\n", options.strPicture.c_str());
            if (pBackBuffer != nullptr)
                pBackBuffer->Release();
        }
        std::printf("%s, meshes %u, triangles %u\n", statistics.Summary("Bare run statistics").c_str(),
                    static_cast<unsigned>(scene.GetMeshCount()), static_cast<unsigned>(scene.GetTriangleCount()));
    }
    pDevice->Release();
    pDirect3D->Release();
    DestroyWindow(hWindow);
    return nStatus;
}

int Parse(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "usage: parse FOLDER PACK [REPEATS]\n");
        return 2;
    }
    const std::string strFolder = argv[2];
    const std::string strPack = argv[3];
    const int nRepeats = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;

    std::ifstream file(strFolder + "\\" + strPack, std::ios::binary);
    const std::string strBytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (strBytes.empty())
    {
        std::fprintf(stderr, "parse: cannot read %s in %s\n", strPack.c_str(), strFolder.c_str());
        return 1;
    }

    Storage::CDiskStorage folder;
    folder.SetRoot(strFolder);
    Storage::GetMainStorage()->AddStorage(&folder, true);
    std::vector<double> storageSeconds, readSeconds, rawSeconds;
    // The storage's part reads into one buffer for all rounds, as the stream
    // keeps its buffer from one parse to the next.
    std::vector<char> chunk(std::min<size_t>(StorageFileInputStream::kChunkSize, strBytes.size()));
    int nItems = 0;
    bool bRawParsed = true;
    for (int i = 0; i < nRepeats; ++i)
    {
        // Every round parses into fresh objects, made and dropped outside the
        // timed part.
        std::unique_ptr<Scene> pScene(new Scene(nullptr));
        double fStart = Now();
        nItems = pScene->ParseScenePack(strPack.c_str());
        storageSeconds.push_back(Now() - fStart);
        pScene.reset();

        // The storage's own part: the same bytes read through it in the
        // stream's chunks, nothing parsed.
        fStart = Now();
        Storage::IStorageFile* pFile = Storage::GetMainStorage()->OpenFile(strPack.c_str());
        if (pFile != nullptr)
        {
            for (size_t nLeft = strBytes.size(); nLeft > 0;)
            {
                const uint32_t nCount = static_cast<uint32_t>(std::min(nLeft, chunk.size()));
                if (!pFile->Read(chunk.data(), nCount))
                    break;
                nLeft -= nCount;
            }
            Storage::GetMainStorage()->CloseFile(pFile);
        }
        readSeconds.push_back(Now() - fStart);

        std::unique_ptr<ScenePack::Scene> pMessage(new ScenePack::Scene());
        fStart = Now();
        bRawParsed = pMessage->ParseFromArray(strBytes.data(), static_cast<int>(strBytes.size())) && bRawParsed;
        rawSeconds.push_back(Now() - fStart);
    }
    Storage::GetMainStorage()->RemoveStorage(&folder);
    if (nItems == 0 || !bRawParsed)
    {
        std::fprintf(stderr, "parse: %s did not parse\n", strPack.c_str());
        return 1;
    }
    std::printf("Pack parse statistics: pack %s, bytes %u, items %d, storage stream ms %.3f, raw parse ms %.3f, "
                "storage read alone ms %.3f\n",
                strPack.c_str(), static_cast<unsigned>(strBytes.size()), nItems, Median(storageSeconds) * 1000.0,
                Median(rawSeconds) * 1000.0, Median(readSeconds) * 1000.0);
    return 0;
}

int Landscape(int argc, char** argv)
{
    if (argc != 6)
    {
        std::fprintf(stderr, "usage: landscape PLAYER COPY PACK TUNING\n");
        return 2;
    }
    std::string strProblem;
    if (!LandscapeCopy::Write(argv[2], argv[3], argv[4], argv[5], &strProblem))
    {
        std::fprintf(stderr, "landscape: %s\n", strProblem.c_str());
        return 1;
    }
    return 0;
}

int Tuned(int argc, char** argv)
{
    if (argc < 5)
    {
        std::fprintf(stderr, "usage: tuned PLAYER COPY KEY=VALUE...\n");
        return 2;
    }
    std::vector<std::string> keys, values;
    for (int i = 4; i < argc; ++i)
    {
        const std::string strSetting = argv[i];
        const size_t nEquals = strSetting.find('=');
        if (nEquals == std::string::npos || nEquals == 0)
        {
            std::fprintf(stderr, "tuned: \"%s\" is not KEY=VALUE\n", argv[i]);
            return 2;
        }
        keys.push_back(strSetting.substr(0, nEquals));
        values.push_back(strSetting.substr(nEquals + 1));
    }
    std::unique_ptr<const char* [][2]> settings(new const char*[keys.size()][2]);
    for (size_t i = 0; i < keys.size(); ++i)
    {
        settings[i][0] = keys[i].c_str();
        settings[i][1] = values[i].c_str();
    }
    std::string strProblem;
    if (!LandscapeCopy::WriteTuned(argv[2], argv[3], settings.get(), keys.size(), &strProblem))
    {
        std::fprintf(stderr, "tuned: %s\n", strProblem.c_str());
        return 1;
    }
    return 0;
}

int Without(int argc, char** argv)
{
    if (argc < 5)
    {
        std::fprintf(stderr, "usage: without PLAYER COPY NAME...\n");
        return 2;
    }
    const std::vector<std::string> names(argv + 4, argv + argc);
    std::string strProblem;
    if (!LandscapeCopy::WriteWithout(argv[2], argv[3], names, &strProblem))
    {
        std::fprintf(stderr, "without: %s\n", strProblem.c_str());
        return 1;
    }
    return 0;
}

int Close()
{
    int nClosed = 0;
    for (HWND hWindow = FindWindowA(kPlayerWindowClass, nullptr); hWindow != nullptr;
         hWindow = FindWindowExA(nullptr, hWindow, kPlayerWindowClass, nullptr))
    {
        PostMessageA(hWindow, WM_CLOSE, 0, 0);
        ++nClosed;
    }
    std::printf("Closed windows: %d\n", nClosed);
    return nClosed > 0 ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string strCommand = argc > 1 ? argv[1] : "";
    int nStatus = 2;
    if (strCommand == "landscape")
        nStatus = Landscape(argc, argv);
    else if (strCommand == "tuned")
        nStatus = Tuned(argc, argv);
    else if (strCommand == "without")
        nStatus = Without(argc, argv);
    else if (strCommand == "draw")
        nStatus = Draw(argc, argv);
    else if (strCommand == "parse")
        nStatus = Parse(argc, argv);
    else if (strCommand == "close")
        nStatus = Close();
    else
        std::fprintf(stderr, "usage: VellumarBenchmark landscape|tuned|without|draw|parse|close ...\n");
    std::fflush(stdout);
    return nStatus;
}
