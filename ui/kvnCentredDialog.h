#pragma once
// What the program's common dialogs share: a dialog centred over a window
// of the caller's choice (ParentWindowHandle) instead of where the system
// puts it. The file dialogs move their visible explorer window, the colour
// and font dialogs their own.
#include <windows.h>

#include "Dialogs.h"

enum TkvnCentring {
    ctEveryMessage,   // after every message the dialog handles
    ctNotifications,  // after each WM_NOTIFY only
    ctOnce,           // after the first message, then the handle is dropped
};

// Moves Window to the middle of Parent, keeping its size; a window larger
// than Parent gets a negative offset.
void CentreWindowOn(HWND window, HWND parent);

template <class Base, TkvnCentring Centring>
class TkvnCentredDialog : public Base {
public:
    // None (0): the dialog behaves as its base class.
    HWND ParentWindowHandle = nullptr;

protected:
    void WndProc(TMessage& message) override
    {
        Base::WndProc(message);
        if (!ParentWindowHandle || !this->Handle()) return;
        if (Centring == ctNotifications && message.Msg != WM_NOTIFY) return;
        CentreWindowOn(this->Handle(), ParentWindowHandle);
        if (Centring == ctOnce) ParentWindowHandle = nullptr;
    }
};
