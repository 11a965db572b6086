#pragma once
// Driving the program's windows as a user does: the pointer and the keys
// through the system's input queue, message boxes answered as they come,
// and pictures of the windows kept for a person to look at.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ComCtrls.h"
#include "Controls.h"
#include "ProgramRun.h"

namespace tvmtest {

// A left click at (X, Y) of Control's client area, or at its middle.
void Click(TControl* control, int x, int y);
void Click(TControl* control);
// A left double click at (X, Y) of Control's client area.
void DoubleClick(TControl* control, int x, int y);
// A left click on tab Index of a page control.
void ClickTab(TPageControl* control, int index);
// Sends Key down (or up) and handles messages until the thread shows it
// so; false when it did not within 3 s.
bool HoldKey(WORD key, bool down);
// Presses Key with the modifier keys held (VK_CONTROL, VK_SHIFT), each key
// waited for before the next is sent.
void PressKey(WORD key, std::initializer_list<WORD> modifiers = {});
// Handles messages for Milliseconds.
void PumpFor(DWORD milliseconds);
// Handles messages until Until holds or Timeout ms have passed.
bool PumpUntil(const std::function<bool()>& until, DWORD timeout);

// Answers the message boxes of the thread as they appear, in order, with
// the given buttons (IDOK, IDYES, IDNO), and keeps their texts.
class MessageBoxAnswers {
public:
    explicit MessageBoxAnswers(std::vector<int> buttons);
    ~MessageBoxAnswers();
    MessageBoxAnswers(const MessageBoxAnswers&) = delete;
    MessageBoxAnswers& operator=(const MessageBoxAnswers&) = delete;
    const std::vector<std::string>& Texts() const { return texts_; }

private:
    static void CALLBACK Look(HWND, UINT, UINT_PTR, DWORD);
    std::vector<int> buttons_;
    std::vector<std::string> texts_;
    UINT_PTR timer_;
};

// Steps run from a timer, one after another, while a modal window runs its
// own message loop: each step answers True when it is done, and the next
// runs at a later tick. Runs until every step is done or the scenario goes.
class Scenario {
public:
    explicit Scenario(std::vector<std::function<bool()>> steps, UINT interval = 50);
    ~Scenario();
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;
    bool Done() const { return next_ >= steps_.size(); }
    // Handles messages until every step is done, or false once Timeout ms
    // pass with steps left. Wanted after the input that opens the modal
    // window: under load that input may be handled only after the driving
    // click has returned, and a last step that waits for the window to go
    // can only come true once its loop has ended, at a tick of its own.
    bool Completes(DWORD timeout = 30000) const;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    std::vector<std::function<bool()>> steps_;
    size_t next_ = 0;
    bool running_ = false;
    UINT_PTR timer_;
};

// Clicks item Index of Window's menu bar.
void ClickMenuBarItem(HWND window, int index);
// Sends the pointer and the button without handling messages: for steps
// that run inside a modal loop.
void ClickScreenPoint(POINT screen);

// What the window shows now, as a PNG under the test output's "ui" folder.
void Screenshot(HWND window, const std::string& name);
// The colour a window shows at a point of its client area.
COLORREF ShownPixel(HWND window, int x, int y);

}
