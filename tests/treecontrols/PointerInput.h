#pragma once
// The real pointer, moved and pressed as the user would, for tests of
// controls under the mouse.
#include "gui/ControlTestSupport.h"

namespace tvmtest {

// Handles messages for a while.
inline void Wait(DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    PumpUntil([&] { return GetTickCount() - start > milliseconds; });
}

// Moves the pointer to the screen point and lets the windows hear of it.
inline void MouseAt(POINT at)
{
    SendMouseInput(at);
    PumpUntil([&] {
        POINT cursor;
        GetCursorPos(&cursor);
        return cursor.x == at.x && cursor.y == at.y;
    });
    Wait(50);
}

// Presses or releases a button (MOUSEEVENTF_LEFTDOWN, ...) where the
// pointer is.
inline void Button(DWORD flags)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof(input));
    Wait(50);
}

}
