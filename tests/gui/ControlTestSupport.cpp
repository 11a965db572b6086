/*
 * Helpers for GUI tests. They provide a windowless control that paints one colour and can log
 * mouse enter and leave, a form placed at a set screen position, and a 32-bit top-down DIB whose
 * pixels can be read back. There are also tree-view text queries, synthetic key presses, and
 * counts of the process's GDI objects and windows. ClientPixel copies a window's client area into
 * a TPixels and reads one pixel from it. When GetGuiResources answers zero, GdiObjectCount walks
 * the handle table and WindowCount enumerates the thread's windows. Pump runs waiting messages so
 * painting and input take effect before a test looks.
 */
#include "ControlTestSupport.h"

#include <winternl.h>

namespace tvmtest {

TSwatch::TSwatch(TComponent* owner, TWinControl* parent, COLORREF color, RECT bounds)
    : TGraphicControl(owner), Fill(color)
{
    SetBoundsRect(bounds);
    SetParent(parent);
}

void TSwatch::Paint()
{
    // The brush is set before FillRect, and the rectangle spans from -1000 to 1000 on both axes
    // whatever the control's size.
    Canvas()->Brush().SetColor(static_cast<TColor>(Fill));
    Canvas()->FillRect(Rect(-1000, -1000, 1000, 1000));
}

void TSwatch::WndProc(TMessage& message)
{
    // Only logs when a log is attached; every message still reaches the base WndProc, so the
    // control's own handling of enter and leave runs too.
    if (Log && message.Msg == CM_MOUSEENTER) Log->push_back(Name() + " enter");
    if (Log && message.Msg == CM_MOUSELEAVE) Log->push_back(Name() + " leave");
    TGraphicControl::WndProc(message);
}

TTestForm::TTestForm(TComponent* owner, int width, int height) : TForm(owner)
{
    // Left and top are 100 pixels; the size comes from the arguments, 200 x 150 by default.
    SetBounds(100, 100, width, height);
}

TPixels::TPixels(int width, int height) : width_(width), dc_(CreateCompatibleDC(nullptr))
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so row y starts at y * width DWORDs, as At indexes
    // it; 32-bit rows need no padding.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<const DWORD*>(bits);
    // The previous object is kept so the destructor can select it back, since a bitmap still
    // selected into a DC cannot be deleted.
    previous_ = SelectObject(dc_, bitmap_);
}

TPixels::~TPixels()
{
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
}

COLORREF TPixels::At(int x, int y) const
{
    // Pending GDI drawing into the DIB is finished before its memory is read.
    GdiFlush();
    DWORD pixel = bits_[y * width_ + x];
    // A 32-bit DIB pixel holds blue in its lowest byte while COLORREF holds red there. For
    // example, a red pixel 0x00FF0000 becomes RGB(0xFF, 0, 0), which is 0x000000FF.
    return RGB(pixel >> 16 & 0xFF, pixel >> 8 & 0xFF, pixel & 0xFF);
}

COLORREF ClientPixel(HWND window, int x, int y)
{
    RECT client;
    GetClientRect(window, &client);
    // GetClientRect gives left and top of 0, so right and bottom are the client width and height.
    TPixels pixels(client.right, client.bottom);
    HDC dc = GetDC(window);
    BitBlt(pixels.DC(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    return pixels.At(x, y);
}

std::string TreeItemText(HWND tree, HTREEITEM item)
{
    // The buffer starts zeroed, so if the message fills nothing the answer is an empty string.
    char text[MAX_PATH] = {};
    TVITEMA node{};
    node.mask = TVIF_TEXT;
    node.hItem = item;
    node.pszText = text;
    node.cchTextMax = MAX_PATH;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&node));
    return text;
}

std::vector<std::string> TreeChildTexts(HWND tree, HTREEITEM item)
{
    std::vector<std::string> texts;
    // Starts at the first child and follows siblings until a null handle; an item without children
    // yields an empty vector.
    for (HTREEITEM child = TreeView_GetChild(tree, item); child; child = TreeView_GetNextSibling(tree, child))
        texts.push_back(TreeItemText(tree, child));
    return texts;
}

void SendKeyInput(WORD key)
{
    // The events start zeroed, so the first one is a key-down and only the second is marked as
    // key-up.
    INPUT input[2]{};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = key;
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
}

namespace {

// An entry of the GDI handle table that the process environment block
// points to. Only Wine's table is read: it holds this process's objects
// alone.
struct TGdiHandleEntry {
    UINT64 Object;
    USHORT ProcessId;
    USHORT Count;
    USHORT Unique;
    // GdiObjectCount counts an entry as in use when Type is nonzero.
    UCHAR Type;
    UCHAR Flags;
    UINT64 UserPointer;
};

// Looks up NtQueryInformationProcess in ntdll at run time and reads the table pointer stored in
// the process environment block. It answers null if the function is missing or the query does not
// return success.
const TGdiHandleEntry* GdiHandleTable()
{
#ifdef _WIN64
    constexpr size_t Offset = 0xF8;
#else
    constexpr size_t Offset = 0x94;
#endif
    using TQuery = NTSTATUS(WINAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    auto query = reinterpret_cast<TQuery>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
    PROCESS_BASIC_INFORMATION basic{};
    if (!query || query(GetCurrentProcess(), ProcessBasicInformation, &basic, sizeof(basic), nullptr) != 0)
        return nullptr;
    auto* peb = reinterpret_cast<const BYTE*>(basic.PebBaseAddress);
    return *reinterpret_cast<const TGdiHandleEntry* const*>(peb + Offset);
}

// Adds one for the window it is given, then runs itself over that window's children; returning
// TRUE keeps the enumeration going.
BOOL CALLBACK CountWindow(HWND window, LPARAM count)
{
    ++*reinterpret_cast<DWORD*>(count);
    EnumChildWindows(window, CountWindow, count);
    return TRUE;
}

}

DWORD GdiObjectCount()
{
    // A zero from GetGuiResources is taken as no answer, so the fallback runs.
    if (DWORD count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) return count;
    const TGdiHandleEntry* table = GdiHandleTable();
    if (!table) return 0;
    DWORD count = 0;
    // Scans a fixed number of entries; with no table found the count is 0.
    for (int i = 0; i < 0x10000; ++i)
        if (table[i].Type) ++count;
    return count;
}

DWORD WindowCount()
{
    if (DWORD count = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS)) return count;
    DWORD count = 0;
    // Enumerates only top-level windows of the calling thread; CountWindow adds their children.
    EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

void Pump()
{
    Application->ProcessMessages();
}

}
