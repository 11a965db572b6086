/*
 * Drives the program's windows with real input: pointer and key events go through the system's
 * input queue, and messages are then pumped so the thread handles them. MessageBoxAnswers and
 * Scenario each run from a thread timer, whose ticks are dispatched by any message loop of the
 * thread, including a modal one. Each timer callback reaches its object through one file-level
 * pointer, so only one MessageBoxAnswers and one Scenario can be live at a time. Window pictures
 * are copied from the window's DC into PNG files.
 */
#include "WindowDriving.h"

#include <commctrl.h>

#include "ControlTestSupport.h"
#include "Forms.h"
#include "PngFile.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace tvmtest {

void Click(TControl* control, int x, int y)
{
    // The pointer is moved first and messages are pumped, so the control sees it arrive before the
    // button goes down.
    const POINT screen = control->ClientToScreen(POINT{x, y});
    SendMouseInput(screen);
    PumpFor(30);
    SendMouseInput(screen, MOUSEEVENTF_LEFTDOWN);
    PumpFor(30);
    SendMouseInput(screen, MOUSEEVENTF_LEFTUP);
    PumpFor(60);
}

void Click(TControl* control)
{
    // For example, a 75 x 25 control is clicked at (37, 12).
    Click(control, control->Width() / 2, control->Height() / 2);
}

void DoubleClick(TControl* control, int x, int y)
{
    const POINT screen = control->ClientToScreen(POINT{x, y});
    SendMouseInput(screen);
    PumpFor(30);
    // No messages are pumped between the two clicks, so both fall within the system's double-click
    // time.
    ClickScreenPoint(screen);
    ClickScreenPoint(screen);
    PumpFor(60);
}

void ClickTab(TPageControl* control, int index)
{
    RECT tab{};
    // The tab's rectangle comes back in the control's client coordinates, which Click takes as
    // they are.
    SendMessageA(control->Handle(), TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&tab));
    Click(control, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
}

bool HoldKey(WORD key, bool down)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    // A flag value of 0 sends a key press and KEYEVENTF_KEYUP sends a release.
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
    // A loaded machine may hand the key to the thread long after it was sent.
    return PumpUntil([key, down] { return (GetKeyState(key) < 0) == down; }, 3000);
}

void PressKey(WORD key, std::initializer_list<WORD> modifiers)
{
    // Wine now and then takes the keys' state again from the X server, which
    // knows nothing of them: a key whose state the thread never shows may
    // still have been taken, and the test judges by what it did.
    for (WORD modifier : modifiers) HoldKey(modifier, true);
    HoldKey(key, true);
    HoldKey(key, false);
    for (WORD modifier : modifiers) HoldKey(modifier, false);
    PumpFor(80);
}

void PumpFor(DWORD milliseconds)
{
    // The unsigned subtraction keeps the elapsed time right even when the tick count wraps around.
    for (DWORD start = GetTickCount(); GetTickCount() - start < milliseconds; Sleep(5)) Application->ProcessMessages();
}

bool PumpUntil(const std::function<bool()>& until, DWORD timeout)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < timeout; Sleep(10)) {
        Application->ProcessMessages();
        // The condition is checked only after each pump, and the function gives false once the
        // timeout passes.
        if (until()) return true;
    }
    return false;
}

// ---- Message boxes ----

namespace {
// Timer callbacks get no object, so Look finds the live answerer here.
MessageBoxAnswers* answering = nullptr;
}

MessageBoxAnswers::MessageBoxAnswers(std::vector<int> buttons) : buttons_(std::move(buttons))
{
    answering = this;
    // With no window, this makes a thread timer that a message box's own loop still dispatches.
    timer_ = SetTimer(nullptr, 0, 100, &Look);
}

MessageBoxAnswers::~MessageBoxAnswers()
{
    KillTimer(nullptr, timer_);
    answering = nullptr;
}

void CALLBACK MessageBoxAnswers::Look(HWND, UINT, UINT_PTR, DWORD)
{
    MessageBoxAnswers* self = answering;
    // The count of kept texts is the count of boxes answered, so the answerer stops once every
    // button has been used.
    if (!self || self->texts_.size() >= self->buttons_.size()) return;
    HWND box = FindWindowA("#32770", Application->Title().c_str());
    if (!box || !IsWindowVisible(box)) return;
    char text[1024] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    // A posted answer may not close the box before the next tick; the property keeps one box from
    // taking two answers.
    if (GetPropA(box, "answered")) return;
    SetPropA(box, "answered", box);
    self->texts_.push_back(text);
    // For example, the second box answered gets buttons_[1].
    PostMessageA(box, WM_COMMAND, self->buttons_[self->texts_.size() - 1], 0);
}

// ---- Scenarios ----

namespace {
Scenario* playing = nullptr;
}

Scenario::Scenario(std::vector<std::function<bool()>> steps, UINT interval) : steps_(std::move(steps))
{
    playing = this;
    timer_ = SetTimer(nullptr, 0, interval, &Tick);
}

Scenario::~Scenario()
{
    KillTimer(nullptr, timer_);
    playing = nullptr;
}

bool Scenario::Completes(DWORD timeout) const
{
    // A scenario that is already done gives true without pumping.
    return Done() || PumpUntil([this] { return Done(); }, timeout);
}

void CALLBACK Scenario::Tick(HWND, UINT, UINT_PTR, DWORD)
{
    Scenario* self = playing;
    // A step that pumps messages may meet the next tick inside itself.
    if (!self || self->running_ || self->Done()) return;
    self->running_ = true;
    // A step that gives false runs again at a later tick, and next_ moves on only on true.
    if (self->steps_[self->next_]()) ++self->next_;
    self->running_ = false;
}

void ClickScreenPoint(POINT screen)
{
    SendMouseInput(screen);
    SendMouseInput(screen, MOUSEEVENTF_LEFTDOWN);
    SendMouseInput(screen, MOUSEEVENTF_LEFTUP);
}

void ClickMenuBarItem(HWND window, int index)
{
    RECT rect{};
    // GetMenuItemRect gives screen coordinates, which ClickScreenPoint uses directly.
    GetMenuItemRect(window, GetMenu(window), static_cast<UINT>(index), &rect);
    ClickScreenPoint(POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

// ---- Pictures ----

namespace {

std::vector<COLORREF> Capture(HWND window, int& width, int& height)
{
    RECT rect;
    GetClientRect(window, &rect);
    width = rect.right;
    height = rect.bottom;
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    // The negative height makes the bitmap top-down, so row 0 is the top; each pixel takes 4
    // bytes.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    // GDI work is flushed before the bits are read.
    GdiFlush();
    std::vector<COLORREF> pixels(static_cast<size_t>(width) * height);
    const auto* p = static_cast<const uint8_t*>(bits);
    // The bytes are stored blue, green, red: 0x33,0x33,0xCC becomes RGB(0xCC,0x33,0x33).
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = RGB(p[i * 4 + 2], p[i * 4 + 1], p[i * 4]);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, screen);
    return pixels;
}

}

void Screenshot(HWND window, const std::string& name)
{
    // The window is repainted and messages are pumped so the capture shows its current state.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpFor(100);
    int width = 0, height = 0;
    const std::vector<COLORREF> pixels = Capture(window, width, height);
    const std::string folder = OutputDir() + "ui\\";
    ForceDirectories(folder);
    WriteFile(folder + name + ".png", EncodePng(width, height, false, [&](int x, int y) {
                  const COLORREF c = pixels[static_cast<size_t>(y) * width + x];
                  // The COLORREF, which holds red in its low byte, is packed here as 0xRRGGBB.
                  return uint32_t{GetRValue(c)} << 16 | uint32_t{GetGValue(c)} << 8 | GetBValue(c);
              }));
}

COLORREF ShownPixel(HWND window, int x, int y)
{
    HDC dc = GetDC(window);
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return colour;
}

}
