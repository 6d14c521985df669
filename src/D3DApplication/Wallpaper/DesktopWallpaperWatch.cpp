/*
 * Polls for a new wallpaper without blocking. Start records the current path and arms a registry
 * notification on an event; CheckChange tests that event and reads the registry only after a
 * signal. Comparing with the stored path filters out changes to other values of the same key.
 */
#include "D3DApplication/Wallpaper/DesktopWallpaperWatch.h"

#include "D3DApplication/Wallpaper/DesktopWallpaperBackup.h"
#include "Utils/Registry.h"

namespace
{
const char kWallpaperValue[] = "WallPaper";
}

std::string ReadProfileWallpaperPath()
{
    std::string path;
    if (FAILED(RegReadString(HKEY_CURRENT_USER, kDesktopSettingsKey, kWallpaperValue, path, false)))
        path.clear();
    return path;
}

DesktopWallpaperWatch::DesktopWallpaperWatch() : m_hChangeEvent(nullptr), m_hDesktopKey(nullptr) {}

DesktopWallpaperWatch::~DesktopWallpaperWatch() { Close(); }

void DesktopWallpaperWatch::Start()
{
    Close();
    m_strSavedWallpaperPath = ReadProfileWallpaperPath();
    // Auto-reset: the successful wait in CheckChange clears the event, so one signal is handled
    // once.
    m_hChangeEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopSettingsKey, 0, KEY_NOTIFY, &m_hDesktopKey) != ERROR_SUCCESS)
        m_hDesktopKey = nullptr;
    Arm();
}

// A registry notification fires once, so it has to be requested again after each signal.
void DesktopWallpaperWatch::Arm()
{
    if (m_hDesktopKey != nullptr && m_hChangeEvent != nullptr)
        RegNotifyChangeKeyValue(m_hDesktopKey, FALSE, REG_NOTIFY_CHANGE_LAST_SET, m_hChangeEvent, TRUE);
}

bool DesktopWallpaperWatch::CheckChange()
{
    if (m_hChangeEvent == nullptr || WaitForSingleObject(m_hChangeEvent, 0) != WAIT_OBJECT_0)
        return false;
    // Armed before the path is read: a change that lands after the read then still signals the
    // event.
    Arm();
    const std::string current = ReadProfileWallpaperPath();
    const bool bChanged = current != m_strSavedWallpaperPath;
    m_strSavedWallpaperPath = current;
    return bChanged;
}

void DesktopWallpaperWatch::Close()
{
    if (m_hDesktopKey != nullptr)
    {
        // Closing the key signals a pending notification, so the event has to outlive it.
        RegCloseKey(m_hDesktopKey);
        m_hDesktopKey = nullptr;
    }
    if (m_hChangeEvent != nullptr)
    {
        CloseHandle(m_hChangeEvent);
        m_hChangeEvent = nullptr;
    }
}
