#include "RoadDriving.h"


#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "PngFile.h"
#include "TestSupport.h"

namespace road {

using tvmtest::SendMouseInput;

namespace {

// A window of the program answers within this, or it hangs.
constexpr UINT kAnswerTimeout = 5000;
// Between two looks at the screen.
constexpr DWORD kPoll = 20;
// What the user's input does shows within this, however loaded the machine.
constexpr DWORD kInputWait = 30000;

std::string screenshotFolder;
std::string lastMissed;

// Enumeration callbacks are named functions: a lambda has no calling
// convention of the system's, which 32-bit Windows tells apart.
BOOL CALLBACK KeepWindow(HWND child, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

// Every descendant of Window, shown or not.
std::vector<HWND> Descendants(HWND window)
{
    std::vector<HWND> found;
    EnumChildWindows(window, KeepWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

void SortInReadingOrder(std::vector<HWND>& controls)
{
    std::stable_sort(controls.begin(), controls.end(), [](HWND a, HWND b) {
        const RECT ra = ScreenRect(a), rb = ScreenRect(b);
        return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
    });
}

std::string WithoutAccelerators(const std::string& text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        plain += text[i];
    }
    return plain;
}

void PressAndRelease(POINT screen)
{
    SendMouseInput(screen, 0);
    SendMouseInput(screen, MOUSEEVENTF_LEFTDOWN);
    SendMouseInput(screen, MOUSEEVENTF_LEFTUP);
}

INPUT Key(WORD vk, WCHAR unicode, DWORD flags)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = unicode;
    input.ki.dwFlags = flags;
    return input;
}

// The middle of what Picture draws over its ground (its commonest colour):
// a label is only as wide as its text, and the pointer must be on it.
POINT InkMiddle(const Picture& picture)
{
    std::map<uint32_t, int> counts;
    for (uint32_t pixel : picture.pixels) ++counts[pixel];
    uint32_t ground = 0;
    int most = 0;
    for (const auto& [colour, count] : counts) {
        if (count <= most) continue;
        ground = colour;
        most = count;
    }
    RECT ink{picture.width, picture.height, -1, -1};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            if (CountNear(Picture{1, 1, {picture.At(x, y)}}, ground, 48) == 1) continue;
            ink = RECT{std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x),
                       std::max<LONG>(ink.bottom, y)};
        }
    if (ink.right < 0) return POINT{picture.width / 2, picture.height / 2};
    return Middle(ink);
}


}

// ---- Waiting ----

bool WaitUntil(const std::function<bool()>& condition, DWORD timeout)
{
    for (const DWORD start = GetTickCount();; Sleep(kPoll)) {
        if (condition()) return true;
        if (GetTickCount() - start >= timeout) return false;
    }
}

bool Missed(const std::string& why)
{
    lastMissed = why;
    return false;
}

const std::string& LastMissed()
{
    return lastMissed;
}

// ---- Windows and their controls ----

std::string ClassOf(HWND window)
{
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string Narrow(const std::wstring& text)
{
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string narrow(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr, nullptr);
    return narrow;
}

std::string TextOf(HWND window)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kAnswerTimeout, &length)) return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                             kAnswerTimeout, &copied))
        return {};
    text.resize(std::min<size_t>(copied, length));
    return Narrow(text);
}

namespace {

struct ShownWindowSearch {
    const std::string& caption;
    bool dialog;
    HWND found = nullptr;
};

BOOL CALLBACK TakeShownWindow(HWND window, LPARAM data)
{
    auto& s = *reinterpret_cast<ShownWindowSearch*>(data);
    if (!IsWindowVisible(window) || (ClassOf(window) == "#32770") != s.dialog) return TRUE;
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    if (s.caption != text) return TRUE;
    s.found = window;
    return FALSE;
}

}

HWND FindShownWindow(const std::string& caption, bool dialog)
{
    ShownWindowSearch search{caption, dialog};
    EnumWindows(TakeShownWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForWindow(const std::string& caption, DWORD timeout, bool dialog)
{
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindShownWindow(caption, dialog)) != nullptr; }, timeout);
    return found;
}

bool WaitUntilGone(HWND window, DWORD timeout)
{
    return WaitUntil([&] { return !IsWindow(window) || !IsWindowVisible(window); }, timeout);
}

std::string MessageOf(HWND box)
{
    // The message is the box's static text with the dialog's own id for it.
    return TextOf(GetDlgItem(box, 0xFFFF));
}

std::vector<HWND> ShownControls(HWND window)
{
    std::vector<HWND> shown;
    for (HWND control : Descendants(window))
        if (IsWindowVisible(control)) shown.push_back(control);
    SortInReadingOrder(shown);
    return shown;
}

HWND FindControl(HWND window, const std::string& text)
{
    for (HWND control : ShownControls(window))
        if (WithoutAccelerators(TextOf(control)) == text) return control;
    return nullptr;
}

std::vector<HWND> ControlsOfClass(HWND window, const std::string& className)
{
    std::vector<HWND> found;
    for (HWND control : ShownControls(window))
        if (ClassOf(control) == className) found.push_back(control);
    return found;
}

HWND ControlRightOf(HWND control)
{
    const RECT own = ScreenRect(control);
    const LONG middle = (own.top + own.bottom) / 2;
    HWND best = nullptr;
    LONG bestLeft = LONG_MAX;
    for (HWND sibling : ShownControls(GetParent(control))) {
        if (sibling == control || GetParent(sibling) != GetParent(control)) continue;
        const RECT rect = ScreenRect(sibling);
        if (rect.left < own.right - 2 || rect.top > middle || rect.bottom < middle || rect.left >= bestLeft) continue;
        best = sibling;
        bestLeft = rect.left;
    }
    return best;
}

RECT ScreenRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

bool InSight(HWND control)
{
    HWND window = GetAncestor(control, GA_ROOT);
    RECT client{};
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    const RECT rect = ScreenRect(control);
    RECT shown{};
    IntersectRect(&shown, &client, &rect);
    return EqualRect(&shown, &rect) != FALSE;
}

POINT ScreenPoint(HWND window, int x, int y)
{
    POINT point{x, y};
    ClientToScreen(window, &point);
    return point;
}

POINT Middle(const RECT& rect)
{
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// ---- Input ----

bool HasFocus(HWND control)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(control, nullptr), &info) || !info.hwndFocus) return false;
    return info.hwndFocus == control || IsChild(control, info.hwndFocus);
}

void MoveTo(POINT screen)
{
    SendMouseInput(screen, 0);
}

bool HoverUntil(POINT screen, const std::function<bool()>& shown, DWORD timeout)
{
    // A window that was still coming up when the pointer arrived heard
    // nothing of it: the pointer is stirred by a pixel and back until the
    // window answers.
    for (const DWORD start = GetTickCount(); GetTickCount() - start < timeout;) {
        for (const POINT at : {screen, POINT{screen.x + 1, screen.y}}) {
            MoveTo(at);
            if (WaitUntil(shown, 1000)) return true;
        }
    }
    return false;
}

void Click(POINT screen)
{
    // Two clicks on one place within the system's double-click time are a
    // double click, which a tab or a button does not take as a click: a
    // second single click there waits that time out, as a user's would.
    static POINT lastPlace{-100, -100};
    static DWORD lastTime = 0;
    const bool samePlace = std::abs(screen.x - lastPlace.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                           std::abs(screen.y - lastPlace.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    const DWORD doubleClick = GetDoubleClickTime();
    if (samePlace) WaitUntil([&] { return GetTickCount() - lastTime > doubleClick; }, doubleClick + 100);
    PressAndRelease(screen);
    lastPlace = screen;
    lastTime = GetTickCount();
}


void Click(HWND control)
{
    Click(Middle(ScreenRect(control)));
}

void Drag(POINT from, POINT to)
{
    SendMouseInput(from, 0);
    SendMouseInput(from, MOUSEEVENTF_LEFTDOWN);
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i)
        SendMouseInput(POINT{from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps}, 0);
    SendMouseInput(to, MOUSEEVENTF_LEFTUP);
}

void Press(WORD key, std::initializer_list<WORD> modifiers)
{
    std::vector<INPUT> inputs;
    for (WORD modifier : modifiers) inputs.push_back(Key(modifier, 0, 0));
    inputs.push_back(Key(key, 0, 0));
    inputs.push_back(Key(key, 0, KEYEVENTF_KEYUP));
    for (WORD modifier : modifiers) inputs.push_back(Key(modifier, 0, KEYEVENTF_KEYUP));
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void Type(const std::string& text)
{
    std::vector<INPUT> inputs;
    for (unsigned char c : text) {
        inputs.push_back(Key(0, c, KEYEVENTF_UNICODE));
        inputs.push_back(Key(0, c, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

bool ReplaceText(HWND edit, const std::string& text)
{
    Click(edit);
    if (!WaitUntil([&] { return HasFocus(edit); }, kInputWait)) return Missed("the edit took no focus");
    Press(VK_HOME);
    Press(VK_END, {VK_SHIFT});
    Type(text);
    return WaitUntil([&] { return TextOf(edit) == text; }, kInputWait) ||
           Missed("the edit shows \"" + TextOf(edit) + "\", not \"" + text + "\"");
}

bool ClickWhenLit(HWND window, const RECT& box)
{
    RECT screen = box;
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&screen), 2);
    // Unlit, the control is seen with the pointer just below it on its own
    // window: a window that missed the pointer leaving it altogether may
    // keep a control lit, but not past a move of the pointer over itself.
    // A window busy with what came before may miss even that: the pointer
    // goes below and back until the control answers.
    const POINT below{(screen.left + screen.right) / 2, screen.bottom + 3};
    POINT middle{};
    for (const DWORD start = GetTickCount(); GetTickCount() - start < kInputWait;) {
        MoveTo(below);
        const Picture unlit = SettledGrab(screen);
        const POINT ink = InkMiddle(unlit);
        middle = POINT{screen.left + ink.x, screen.top + ink.y};
        if (HoverUntil(middle, [&] { return !(Grab(screen) == unlit); }, 3000)) {
            Click(middle);
            return true;
        }
    }
    char foreground[256] = {}, under[256] = {};
    GetWindowTextA(GetForegroundWindow(), foreground, sizeof foreground);
    GetWindowTextA(GetAncestor(WindowFromPoint(middle), GA_ROOT), under, sizeof under);
    return Missed("nothing lit up under the pointer at " + std::to_string(middle.x) + "," + std::to_string(middle.y) +
                  (IsWindowEnabled(window) ? "" : " (the window takes no input)") + "; in front: \"" + foreground +
                  "\"; under the pointer: \"" + under + "\"");
}

// ---- The screen ----

Picture Grab(const RECT& wanted)
{
    // Only the screen can be read: a maximised window's frame lies past it.
    const RECT bounds{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT rect{};
    IntersectRect(&rect, &wanted, &bounds);
    Picture picture;
    picture.width = std::max<int>(rect.right - rect.left, 0);
    picture.height = std::max<int>(rect.bottom - rect.top, 0);
    if (picture.width == 0 || picture.height == 0) return picture;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), picture.width, -picture.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, picture.width, picture.height, screen, rect.left, rect.top, SRCCOPY);
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    picture.pixels.assign(p, p + static_cast<size_t>(picture.width) * picture.height);
    for (uint32_t& pixel : picture.pixels) pixel &= 0xFFFFFF;
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return picture;
}

Picture GrabClient(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    return GrabClient(window, client);
}

Picture GrabClient(HWND window, const RECT& box)
{
    RECT screen = box;
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&screen), 2);
    return Grab(screen);
}

int CountNear(const Picture& picture, uint32_t rgb, int tolerance)
{
    auto channel = [](uint32_t colour, int shift) { return static_cast<int>(colour >> shift & 0xFF); };
    return static_cast<int>(std::count_if(picture.pixels.begin(), picture.pixels.end(), [&](uint32_t pixel) {
        for (int shift : {0, 8, 16})
            if (std::abs(channel(pixel, shift) - channel(rgb, shift)) > tolerance) return false;
        return true;
    }));
}

int DistinctColours(const Picture& picture)
{
    return static_cast<int>(std::set<uint32_t>(picture.pixels.begin(), picture.pixels.end()).size());
}

Picture SettledGrab(const RECT& rect)
{
    Picture last = Grab(rect);
    WaitUntil(
        [&] {
            Picture now = Grab(rect);
            const bool settled = now == last;
            last = std::move(now);
            return settled;
        },
        2000);
    return last;
}

void SetScreenshotFolder(const std::string& folder)
{
    screenshotFolder = folder;
}

void Screenshot(HWND window, const std::string& name)
{
    if (screenshotFolder.empty() || !IsWindow(window)) return;
    const Picture picture = SettledGrab(ScreenRect(window));
    tvmtest::WriteFile(screenshotFolder + name + ".png",
                       tvmtest::EncodePng(picture.width, picture.height, false,
                                          [&](int x, int y) { return picture.At(x, y); }));
}

}
