// Stands in for the Windows dialog that shows the screensaver preview: one
// top-level window of class "VellumarPreviewHost", 152 x 112 client pixels,
// until the test ends the process (which leaves the window to Wine) or
// closes the window.
#include <windows.h>

namespace
{
LRESULT CALLBACK HostProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcA(hWnd, message, wParam, lParam);
}
} // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = HostProc;
    windowClass.hInstance = hInstance;
    windowClass.lpszClassName = "VellumarPreviewHost";
    RegisterClassA(&windowClass);
    RECT rect = {0, 0, 152, 112};
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindowA("VellumarPreviewHost", "Preview host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                              rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, hInstance, nullptr);
    if (!hWnd)
        return 1;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
