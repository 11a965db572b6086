/*
 * Wraps the system clipboard in a TClipboard whose Open and Close nest, so several formats put
 * within one session share a single emptying of the clipboard. Every setter hands its handle to
 * SetAsHandle, which owns it from then on and frees it through FreeData if the system refuses it.
 * Graphics move through Assign and AssignTo. Both keep the clipboard open for the whole exchange
 * and record the object in a thread-local pointer that Transferring reports, so a graphic can put
 * or read further formats on the same object. Clipboard returns one program-wide instance, created
 * on first call.
 */
#include "Clipbrd.h"

#include <cstring>
#include <utility>

#include "Exceptions.h"
#include "Graphics.h"
#include "Picture.h"

namespace {

// Null outside a transfer; TTransfer sets it and restores it.
thread_local TClipboard* transferring = nullptr;

// Marks the clipboard object that moves a graphic for as long as it lives.
class TTransfer {
public:
    // Saves the previous value, so transfers nest and each one restores what was there before.
    explicit TTransfer(TClipboard* clipboard) : former_(transferring) { transferring = clipboard; }
    ~TTransfer() { transferring = former_; }
    TTransfer(const TTransfer&) = delete;
    TTransfer& operator=(const TTransfer&) = delete;

private:
    TClipboard* former_;
};

// Data the clipboard did not take goes back to the system.
void FreeData(UINT format, HANDLE data)
{
    if (!data) return;
    switch (format) {
    case CF_BITMAP:
    case CF_DSPBITMAP:
    case CF_PALETTE:
        DeleteObject(data);
        return;
    case CF_ENHMETAFILE:
    case CF_DSPENHMETAFILE:
        DeleteEnhMetaFile(static_cast<HENHMETAFILE>(data));
        return;
    case CF_METAFILEPICT:
    case CF_DSPMETAFILEPICT:
        // A metafile picture is a global block holding a metafile handle: the metafile is deleted
        // first, then the block is freed.
        if (auto* picture = static_cast<METAFILEPICT*>(GlobalLock(data))) {
            DeleteMetaFile(picture->hMF);
            GlobalUnlock(data);
        }
        GlobalFree(data);
        return;
    default:
        GlobalFree(data);
    }
}

}

TClipboard::~TClipboard()
{
    // An object destroyed while still open gives the clipboard back, and its hidden window goes
    // with it.
    if (openCount_) CloseClipboard();
    if (window_) DestroyWindow(window_);
}

void TClipboard::Open()
{
    if (openCount_ == 0) {
        // Without a window of its own the system lets nobody put data on
        // the clipboard once it has been emptied.
        if (!window_)
            window_ = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr), nullptr);
        if (!OpenClipboard(window_)) throw Exception("Cannot open clipboard");
        // Each outermost open starts a fresh session, in which the first format put empties the
        // clipboard.
        emptied_ = false;
    }
    ++openCount_;
}

void TClipboard::Close()
{
    // Extra Close calls are ignored.
    if (openCount_ == 0) return;
    if (--openCount_ == 0) CloseClipboard();
}

void TClipboard::Clear()
{
    Open();
    EmptyClipboard();
    emptied_ = true;
    Close();
}

bool TClipboard::HasFormat(UINT format)
{
    return IsClipboardFormatAvailable(format) != FALSE;
}

int TClipboard::FormatCount()
{
    return CountClipboardFormats();
}

UINT TClipboard::Formats(int index)
{
    Open();
    UINT format = 0;
    // EnumClipboardFormats from 0 gives the first format, then each next one; index 0 takes one
    // step. A negative index, or one past the end, leaves format 0 and raises the list-index
    // error.
    for (int i = 0; i <= index; ++i) {
        format = EnumClipboardFormats(format);
        if (!format) break;
    }
    Close();
    if (!format) ListIndexError(index);
    return format;
}

UINT TClipboard::RegisterFormat(const std::string& name)
{
    return RegisterClipboardFormatA(name.c_str());
}

std::string TClipboard::AsText()
{
    Open();
    std::string text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (auto* chars = static_cast<const char*>(GlobalLock(data))) {
            // strnlen bounded by the block's size stops at the block's end even when the text has
            // no terminator.
            text.assign(chars, strnlen(chars, GlobalSize(data)));
            GlobalUnlock(data);
        }
    }
    Close();
    return text;
}

void TClipboard::SetAsText(const std::string& text)
{
    // One byte more for the terminating null, which is copied along with the text.
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    void* chars = data ? GlobalLock(data) : nullptr;
    // On an allocation or lock failure, whatever was obtained is freed and EOutOfMemory is raised
    // before the clipboard is touched.
    if (!chars) {
        if (data) GlobalFree(data);
        throw EOutOfMemory("Out of memory");
    }
    std::memcpy(chars, text.c_str(), text.size() + 1);
    GlobalUnlock(data);
    SetAsHandle(CF_TEXT, data);
}

HANDLE TClipboard::GetAsHandle(UINT format)
{
    Open();
    HANDLE data = GetClipboardData(format);
    Close();
    return data;
}

void TClipboard::SetAsHandle(UINT format, HANDLE data)
{
    try {
        Open();
    } catch (...) {
        // The handle is freed even when the clipboard cannot be opened, since the caller has
        // already given it up.
        FreeData(format, data);
        throw;
    }
    // Empties only on the first put of a session, so later formats join the first.
    if (!emptied_) {
        EmptyClipboard();
        emptied_ = true;
    }
    // Nothing is put for no data: the system would take it for a promise
    // of data to come, which no window here keeps.
    const bool taken = !data || SetClipboardData(format, data);
    // Closed before the outcome is acted on, so a failure does not leave the session open.
    Close();
    if (taken) return;
    FreeData(format, data);
    throw Exception("Cannot set clipboard data");
}

void TClipboard::Assign(const TPersistent* source)
{
    auto* graphic = dynamic_cast<const TGraphic*>(source);
    // A picture is put as the graphic it holds. Anything that is neither a picture nor a graphic
    // goes to the base Assign.
    if (auto* picture = dynamic_cast<const TPicture*>(source)) graphic = picture->Graphic();
    if (!graphic) {
        TPersistent::Assign(source);
        return;
    }
    UINT format = 0;
    HANDLE data = nullptr;
    HPALETTE palette = nullptr;
    // Open while the graphic saves itself: formats it puts on this clipboard
    // on its own join the one it answers instead of being replaced by it.
    Open();
    try {
        TTransfer transfer(this);
        const_cast<TGraphic*>(graphic)->SaveToClipboardFormat(format, data, palette);
        // Each handle is the clipboard's from the moment it is handed over.
        SetAsHandle(format, std::exchange(data, nullptr));
        if (palette) SetAsHandle(CF_PALETTE, std::exchange(palette, nullptr));
    } catch (...) {
        FreeData(format, data);
        FreeData(CF_PALETTE, palette);
        Close();
        throw;
    }
    Close();
}

void TClipboard::AssignTo(TPersistent* dest) const
{
    // Open and Close change the counters, hence the const_cast.
    auto* self = const_cast<TClipboard*>(this);
    auto* picture = dynamic_cast<TPicture*>(dest);
    auto* bitmap = dynamic_cast<TBitmap*>(dest);
    if (!picture && !bitmap) {
        TPersistent::AssignTo(dest);
        return;
    }
    self->Open();
    try {
        TTransfer transfer(self);
        auto palette = static_cast<HPALETTE>(GetClipboardData(CF_PALETTE));
        if (bitmap) {
            bitmap->LoadFromClipboardFormat(CF_BITMAP, GetClipboardData(CF_BITMAP), palette);
        } else {
            UINT format = 0;
            // Finds the first format a picture kind reads. With none, format stays 0 and the
            // picture receives a null handle.
            while ((format = EnumClipboardFormats(format)) && !TPicture::SupportsClipboardFormat(format)) {
            }
            picture->LoadFromClipboardFormat(format, format ? GetClipboardData(format) : nullptr, palette);
        }
    } catch (...) {
        self->Close();
        throw;
    }
    self->Close();
}

TClipboard* TClipboard::Transferring()
{
    return transferring ? transferring : Clipboard();
}

TClipboard* Clipboard()
{
    static TClipboard clipboard;
    return &clipboard;
}
