#pragma once
// The program seen from another process, as a user sees it: windows found
// by their captions and controls by their texts through Win32, the pointer
// and the keys sent as the system's own input, and waits on what the screen
// shows, each with a bound. Nothing here calls the program's code or reads
// its memory; what the program keeps inside shows only through its windows.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace road {

// ---- Waiting ----

// Looks at Condition until it holds or Timeout ms have passed.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeout);

// A step that did not see what it needed keeps why, and answers false;
// the tests print the last such reason with their failures.
bool Missed(const std::string& why);
const std::string& LastMissed();

// ---- Windows and their controls ----

std::string ClassOf(HWND window);
// Wide text in the system's code page.
std::string Narrow(const std::wstring& text);
// A window's text as the window itself answers it (an edit's, a memo's
// whole text).
std::string TextOf(HWND window);
// A shown top-level window with this caption; message boxes only when
// Dialog is set, never otherwise.
HWND FindShownWindow(const std::string& caption, bool dialog = false);
HWND WaitForWindow(const std::string& caption, DWORD timeout, bool dialog = false);
bool WaitUntilGone(HWND window, DWORD timeout);
// The text of a message box's message.
std::string MessageOf(HWND box);

// Shown descendants of Window, in reading order: top to bottom, then left
// to right, by their places on the screen.
std::vector<HWND> ShownControls(HWND window);
// The shown descendant whose text, its accelerator marks "&" left out,
// is Text; nullptr when there is none.
HWND FindControl(HWND window, const std::string& text);
// Shown descendants of one window class, in reading order.
std::vector<HWND> ControlsOfClass(HWND window, const std::string& className);
// The nearest shown control to the right of Control on its row, under the
// same parent: the edit a check box or a radio button stands for.
HWND ControlRightOf(HWND control);
RECT ScreenRect(HWND window);
// Control lies whole inside its window's client area.
bool InSight(HWND control);
// A point of Window's client area on the screen.
POINT ScreenPoint(HWND window, int x, int y);
POINT Middle(const RECT& rect);

// ---- Input ----

// The keys go to Control or to a window inside it.
bool HasFocus(HWND control);
void MoveTo(POINT screen);
// Brings the pointer to Screen and keeps it there until Shown holds (a
// control lit up, a list filled); false when it does not within Timeout ms.
bool HoverUntil(POINT screen, const std::function<bool()>& shown, DWORD timeout);
void Click(POINT screen);
void Click(HWND control);
// Presses at From, moves there in steps, releases at To.
void Drag(POINT from, POINT to);
void Press(WORD key, std::initializer_list<WORD> modifiers = {});
void Type(const std::string& text);
// Clicks into an edit, puts Text in place of what it holds, and waits
// until the edit shows it.
bool ReplaceText(HWND edit, const std::string& text);
// Clicks a control that has no window of its own, where the user sees it
// in Box of Window's client area: the pointer is brought over it first,
// and the click is given once the control shows that it is under the
// pointer (a label changes colour, a button lights up). What lies just
// below Box must not light up itself.
bool ClickWhenLit(HWND window, const RECT& box);

// ---- The screen ----

// Pixels as 0xRRGGBB, rows from the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool operator==(const Picture&) const = default;
};
// What the screen shows in Rect; once it has stopped changing (a window
// still being drawn, a control lit before still fading out).
Picture Grab(const RECT& screen);
Picture SettledGrab(const RECT& screen);
// What the screen shows of Window's client area, or of Box in it.
Picture GrabClient(HWND window);
Picture GrabClient(HWND window, const RECT& box);
// How many pixels of Picture are within Tolerance of Rgb in every channel.
int CountNear(const Picture& picture, uint32_t rgb, int tolerance = 24);
int DistinctColours(const Picture& picture);

// Keeps what the screen shows of Window (its frame included) as
// NAME.png in the screenshot folder, when one is set.
void SetScreenshotFolder(const std::string& folder);
void Screenshot(HWND window, const std::string& name);

}
