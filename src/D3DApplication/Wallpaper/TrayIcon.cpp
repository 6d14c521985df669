/*
 * Add fills one NOTIFYICONDATAA that the other methods reuse: Restore and Remove send it again as
 * it is, while ShowNotification works on a copy. A window handle in it marks it as filled, so
 * Restore and Remove return false before Add.
 */
#include "D3DApplication/Wallpaper/TrayIcon.h"

#include <cstring>

namespace
{
const UINT kNotifyIconVersion = 3;
}

void CopyToField(char* pField, size_t fieldSize, const std::string& text)
{
    if (fieldSize == 0)
        return;
    // One byte is kept for the zero: 70 characters into a 64-byte field leave 63.
    const size_t length = text.size() < fieldSize - 1 ? text.size() : fieldSize - 1;
    std::memcpy(pField, text.data(), length);
    pField[length] = '\0';
}

TrayIcon::TrayIcon() : m_Data() {}

bool TrayIcon::Add(HWND hWnd, HINSTANCE hInstance, const std::string& tip)
{
    m_Data = NOTIFYICONDATAA();
    m_Data.cbSize = sizeof(m_Data);
    m_Data.hWnd = hWnd;
    m_Data.uID = kTrayIconId;
    m_Data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_Data.uCallbackMessage = kTrayCallbackMessage;
    m_Data.hIcon = static_cast<HICON>(LoadImageA(hInstance, MAKEINTRESOURCEA(kTrayIconResource), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    CopyToField(m_Data.szTip, sizeof(m_Data.szTip), tip);
    m_Data.uVersion = kNotifyIconVersion;
    return Shell_NotifyIconA(NIM_ADD, &m_Data) != FALSE;
}

bool TrayIcon::Restore()
{
    if (!IsFilled())
        return false;
    if (Shell_NotifyIconA(NIM_MODIFY, &m_Data))
        return true;
    return Shell_NotifyIconA(NIM_ADD, &m_Data) != FALSE;
}

bool TrayIcon::Remove()
{
    if (!IsFilled())
        return false;
    return Shell_NotifyIconA(NIM_DELETE, &m_Data) != FALSE;
}

bool TrayIcon::ShowNotification(const std::string& title, const std::string& text, float seconds)
{
    NOTIFYICONDATAA notice = m_Data;
    // Only the balloon members are marked valid, so the shell leaves icon, tip and callback
    // message alone.
    notice.uFlags = NIF_INFO;
    notice.dwInfoFlags = NIIF_INFO;
    // In milliseconds: 3.0 seconds become 3000. Windows Vista and later use their own display time
    // instead.
    notice.uTimeout = static_cast<UINT>(seconds * 1000.0f);
    CopyToField(notice.szInfoTitle, sizeof(notice.szInfoTitle), title);
    CopyToField(notice.szInfo, sizeof(notice.szInfo), text);
    return Shell_NotifyIconA(NIM_MODIFY, &notice) != FALSE;
}
