// Stands in for WTL's CMessageLoop: the thread's message loop, without
// message filters or idle handlers (our windows need none).
#pragma once

#include <windows.h>

class CMessageLoop
{
public:
    // Until WM_QUIT; its code is the result. A GetMessage failure is skipped.
    int Run()
    {
        MSG message;
        for (;;)
        {
            BOOL bResult = GetMessageA(&message, nullptr, 0, 0);
            if (bResult == -1)
                continue;
            if (!bResult)
                return static_cast<int>(message.wParam);
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
};
