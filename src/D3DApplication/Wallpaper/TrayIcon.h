// The wallpaper's icon in the notification area of the taskbar and its
// balloon notices.
#pragma once

#include <string>

#include <windows.h>
#include <shellapi.h>

// Identity of the icon and the message its clicks arrive with.
const UINT kTrayIconId = 15;
const UINT kTrayCallbackMessage = 2024;
const WORD kTrayIconResource = 100;

class TrayIcon
{
public:
    TrayIcon();

    // Fills the icon data (window, id, callback, small icon 100 of the module,
    // tip) and adds the icon.
    bool Add(HWND hWnd, HINSTANCE hInstance, const std::string& tip);
    // After the taskbar was created again (Explorer restarted): the icon is
    // usually gone, so modifying fails and it is added anew.
    bool Restore();
    bool Remove();
    // A balloon with the given title and text for about the given seconds.
    // The stored icon data stay as they are.
    bool ShowNotification(const std::string& title, const std::string& text, float seconds);

    bool IsFilled() const { return m_Data.hWnd != nullptr; }
    const NOTIFYICONDATAA& GetData() const { return m_Data; }

private:
    NOTIFYICONDATAA m_Data;
};

// Copies text into a fixed field, cut to fit with its terminating zero.
void CopyToField(char* pField, size_t fieldSize, const std::string& text);
