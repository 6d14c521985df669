// A stand-in for the Windows desktop shell, which Wine does not have: the
// "Progman" window titled "Program Manager" with its icon view child
// ("SHELLDLL_DefView"). Message 0x052C is written to a record file and, in
// the "workers" mode, answered as the shell does: the icon view moves into a
// new top-level "WorkerW" window, and a second "WorkerW" follows it, behind
// the icons. In the "silent" mode no worker windows are made.
//
// Usage: StandInShell.exe workers|silent <record file>
// Closing the Progman window (WM_CLOSE) ends the program.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
const UINT kSpawnWorkerMessage = 0x052C;

bool g_bMakeWorkers = true;
std::string g_RecordPath;
HWND g_hIconView = nullptr;
bool g_bWorkersMade = false;

void Record(const char* pszLine)
{
    FILE* pFile = std::fopen(g_RecordPath.c_str(), "a");
    if (pFile == nullptr)
        return;
    std::fputs(pszLine, pFile);
    std::fclose(pFile);
}

HWND CreateFullScreen(const char* pszClass, const char* pszTitle)
{
    return CreateWindowExA(WS_EX_TOOLWINDOW, pszClass, pszTitle, WS_POPUP | WS_VISIBLE, 0, 0,
                           GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

// The order the shell leaves: icons' worker, the worker behind it, Progman.
void MakeWorkers(HWND hProgman)
{
    HWND hBehindIcons = CreateFullScreen("WorkerW", "");
    HWND hIconsWorker = CreateFullScreen("WorkerW", "");
    SetParent(g_hIconView, hIconsWorker);
    const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    SetWindowPos(hBehindIcons, hIconsWorker, 0, 0, 0, 0, flags);
    SetWindowPos(hProgman, hBehindIcons, 0, 0, 0, 0, flags);
    g_bWorkersMade = true;
    // Window handles are the same numbers in every process.
    char line[64];
    std::snprintf(line, sizeof(line), "workers %lx %lx\n", HandleToUlong(hIconsWorker), HandleToUlong(hBehindIcons));
    Record(line);
}

LRESULT CALLBACK ProgmanProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg)
    {
    case kSpawnWorkerMessage:
    {
        char line[64];
        std::snprintf(line, sizeof(line), "0x052C %u %u\n", static_cast<unsigned>(wParam),
                      static_cast<unsigned>(lParam));
        Record(line);
        if (g_bMakeWorkers && !g_bWorkersMade)
            MakeWorkers(hWnd);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

void RegisterShellClass(const char* pszName, WNDPROC pfnProc)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = pfnProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = pszName;
    RegisterClassA(&windowClass);
}
} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    if (__argc < 3)
        return 2;
    g_bMakeWorkers = std::strcmp(__argv[1], "silent") != 0;
    g_RecordPath = __argv[2];

    RegisterShellClass("Progman", ProgmanProc);
    RegisterShellClass("WorkerW", DefWindowProcA);
    RegisterShellClass("SHELLDLL_DefView", DefWindowProcA);
    HWND hProgman = CreateFullScreen("Progman", "Program Manager");
    g_hIconView = CreateWindowExA(0, "SHELLDLL_DefView", "", WS_CHILD | WS_VISIBLE, 0, 0,
                                  GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), hProgman, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    SetWindowPos(hProgman, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Record("ready\n");

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
