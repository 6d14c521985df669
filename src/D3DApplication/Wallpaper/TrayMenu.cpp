/*
 * Builds the tray icon's popup menu from one item table and runs it on a thread of its own.
 * MakeTrayMenuRequest captures state and translated texts on the calling thread,
 * StartTrayMenuThread hands the request over, and TrayMenuThread builds the menu, waits for a
 * choice and posts it to the window. Texts and items are matched by position, so both loops walk
 * the table in the same order.
 */
#include "D3DApplication/Wallpaper/TrayMenu.h"

#include "D3DApplication/Screensaver/PlayerTexts.h"

namespace
{
// How an item shows the application's state.
enum class ItemState
{
    Plain,
    GreyWhileActive,
    GreyWhileStopped,
    CheckedWhenSoundsOn,
    CheckedWhenMusicOn,
    CheckedWhenAutorun,
};

struct MenuItem
{
    WORD id; // 0: separator
    const char* text;
    ItemState state;
};

// Id 0 is reserved for separators; a command must not use it, since TrackPopupMenu also returns 0
// when nothing is chosen.
const MenuItem kMenuItems[] = {
    {kTrayCommandStart, PlayerTexts::kTrayStart, ItemState::GreyWhileActive},
    {kTrayCommandStop, PlayerTexts::kTrayStop, ItemState::GreyWhileStopped},
    {0, nullptr, ItemState::Plain},
    {kTrayCommandRestart, PlayerTexts::kTrayRestart, ItemState::Plain},
    {0, nullptr, ItemState::Plain},
    {kTrayCommandSounds, PlayerTexts::kTraySounds, ItemState::CheckedWhenSoundsOn},
    {kTrayCommandMusic, PlayerTexts::kTrayMusic, ItemState::CheckedWhenMusicOn},
    {0, nullptr, ItemState::Plain},
    {kTrayCommandSettings, PlayerTexts::kTraySettings, ItemState::Plain},
    {0, nullptr, ItemState::Plain},
    {kTrayCommandAutorun, PlayerTexts::kTrayAutorun, ItemState::CheckedWhenAutorun},
    {0, nullptr, ItemState::Plain},
    {kTrayCommandExit, PlayerTexts::kTrayExit, ItemState::Plain},
};

UINT ItemFlags(const MenuItem& item, const TrayMenuState& state)
{
    // Start is grey while active and Stop while stopped, so just one of the two can be chosen.
    const UINT grey = MF_GRAYED | MF_DISABLED;
    switch (item.state)
    {
    case ItemState::GreyWhileActive:
        return state.bActive ? grey : 0;
    case ItemState::GreyWhileStopped:
        return state.bActive ? 0 : grey;
    case ItemState::CheckedWhenSoundsOn:
        return state.bSoundsOn ? MF_CHECKED : 0;
    case ItemState::CheckedWhenMusicOn:
        return state.bMusicOn ? MF_CHECKED : 0;
    case ItemState::CheckedWhenAutorun:
        return state.bAutorunWanted ? MF_CHECKED : 0;
    case ItemState::Plain:
        break;
    }
    return 0;
}
} // namespace

TrayMenuTexts TranslateTrayMenuTexts(const TranslateFunction& translate)
{
    TrayMenuTexts texts;
    // Separators get an empty string rather than no entry, which keeps later texts at their item's
    // index: Restart is item 3 and finds its text at texts[3].
    for (const MenuItem& item : kMenuItems)
        texts.push_back(item.id == 0 ? std::string() : translate(item.text));
    return texts;
}

HMENU BuildTrayMenu(const TrayMenuState& state, const TrayMenuTexts& texts)
{
    HMENU hMenu = CreatePopupMenu();
    if (hMenu == nullptr)
        return nullptr;
    size_t index = 0;
    for (const MenuItem& item : kMenuItems)
    {
        // A list shorter than the table gives empty item texts instead of a read past its end.
        const std::string& text = index < texts.size() ? texts[index] : std::string();
        ++index;
        if (item.id == 0)
            AppendMenuA(hMenu, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuA(hMenu, MF_STRING | ItemFlags(item, state), item.id, text.c_str());
    }
    return hMenu;
}

HMENU BuildTrayMenu(const TrayMenuState& state, const TranslateFunction& translate)
{
    return BuildTrayMenu(state, TranslateTrayMenuTexts(translate));
}

std::unique_ptr<TrayMenuRequest> MakeTrayMenuRequest(HWND hMenuWindow, const TrayMenuState& state,
                                                     const TranslateFunction& translate)
{
    std::unique_ptr<TrayMenuRequest> pRequest(new TrayMenuRequest());
    pRequest->hMenuWindow = hMenuWindow;
    pRequest->state = state;
    pRequest->texts = TranslateTrayMenuTexts(translate);
    return pRequest;
}

bool StartTrayMenuThread(std::unique_ptr<TrayMenuRequest> pRequest)
{
    // The request is only lent here: if no thread starts, pRequest still owns it and frees it on
    // return.
    HANDLE hThread = CreateThread(nullptr, 0, TrayMenuThread, pRequest.get(), 0, nullptr);
    if (hThread == nullptr)
        return false;
    // The thread may have deleted the request by now; release only forgets the pointer and does
    // not touch the object.
    pRequest.release(); // the thread deletes it
    // Closing the handle does not end the thread.
    CloseHandle(hThread);
    return true;
}

DWORD WINAPI TrayMenuThread(LPVOID pParameter)
{
    // Ownership is taken at once, so both returns free the request.
    std::unique_ptr<TrayMenuRequest> pRequest(static_cast<TrayMenuRequest*>(pParameter));
    // TrackPopupMenu needs an owner window that belongs to the calling thread, which the
    // application window does not. This one is never made visible.
    HWND hOwner = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    HMENU hMenu = BuildTrayMenu(pRequest->state, pRequest->texts);
    if (hMenu == nullptr)
    {
        DestroyWindow(hOwner);
        return 0;
    }

    POINT cursor = {};
    // Without a foreground owner the menu would stay open when the user clicks elsewhere, so in
    // that case it is not shown and nothing is posted.
    if (GetCursorPos(&cursor) && SetForegroundWindow(hOwner))
    {
        // TPM_RETURNCMD makes the call wait and return the chosen id.
        const UINT command = static_cast<UINT>(TrackPopupMenu(
            hMenu, TPM_RIGHTALIGN | TPM_NONOTIFY | TPM_RETURNCMD, cursor.x, cursor.y, 0, hOwner, nullptr));
        // Lets the menu close properly when the user clicks elsewhere.
        PostMessageA(hOwner, WM_NULL, 0, 0);
        // Posted rather than sent, so this thread does not wait for the main one. A dismissed menu
        // posts command 0, which the receiver has to tolerate.
        PostMessageA(pRequest->hMenuWindow, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    }

    DestroyMenu(hMenu);
    DestroyWindow(hOwner);
    return 0;
}
