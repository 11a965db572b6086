// The player's current frame drawn into bitmaps on demand.
#include "FlashHostControl.h"

#include "Canvas.h"
#include "Exceptions.h"
#include "GraphicsObjects.h"
#include "PlayerBindings.h"

namespace {

constexpr TColor NoBackground = clNone;

}

SIZE TFlashHostControl::FrameSize()
{
    // A stored frame size counts only when both sides are positive; {0, 300}, for instance, falls
    // back to the client area, whose right and bottom are its width and height.
    if (frameSize_.cx > 0 && frameSize_.cy > 0) return frameSize_;
    RECT client = ClientRect();
    return {client.right, client.bottom};
}

// Callers check viewObject_ first. The bitmap takes its format and size before its canvas is used,
// and the background is filled only when one is given.
bool TFlashHostControl::DrawFrame(TBitmap& bitmap, TPixelFormat format, TColor background)
{
    const SIZE size = FrameSize();
    const RECT frame{0, 0, size.cx, size.cy};
    bitmap.SetPixelFormat(format);
    bitmap.SetSize(size.cx, size.cy);
    TCanvas& canvas = bitmap.Canvas();
    if (background != NoBackground) {
        canvas.Brush().SetStyle(bsSolid);
        canvas.Brush().SetColor(background);
        canvas.FillRect(frame);
    }
    RECTL bounds{0, 0, size.cx, size.cy};
    // A player that could not draw leaves a picture nobody should take for a frame.
    return SUCCEEDED(viewObject_->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, canvas.Handle(), &bounds,
                                       nullptr, nullptr, 0));
}

// The bitmap passed in stays untouched unless the draw succeeds.
bool TFlashHostControl::CreateFrameBitmap(std::unique_ptr<TBitmap>& bitmap)
{
    auto frame = std::make_unique<TBitmap>();
    if (!DrawFrameInto(*frame, pf24bit)) return false;
    bitmap = std::move(frame);
    return true;
}

bool TFlashHostControl::DrawFrameInto(TBitmap& frame, TPixelFormat format)
{
    if (!viewObject_) return false;
    try {
        return DrawFrame(frame, format, NoBackground);
    } catch (const Exception&) {
        return false;
    }
}

// The same frame is drawn twice at 32 bits, first over black and then over white, with the
// player's background colour set to match each pass. Both bitmaps are handed out only if both
// draws succeed.
bool TFlashHostControl::CreateFrameBitmapsForAlpha(std::unique_ptr<TBitmap>& bitmap1,
                                                   std::unique_ptr<TBitmap>& bitmap2)
{
    if (!viewObject_) return false;
    auto overBlack = std::make_unique<TBitmap>();
    auto overWhite = std::make_unique<TBitmap>();
    try {
        SetBackgroundColor(0);
        if (!DrawFrame(*overBlack, pf32bit, clBlack)) return false;
        SetBackgroundColor(-1);
        if (!DrawFrame(*overWhite, pf32bit, clWhite)) return false;
    } catch (const Exception&) {
        return false;
    }
    bitmap1 = std::move(overBlack);
    bitmap2 = std::move(overWhite);
    return true;
}

// With an empty last blit, the copy is a bitmap of that size with nothing drawn into it.
std::unique_ptr<TBitmap> CopyLastBlitBitmap()
{
    SIZE size = LastBlitSize();
    auto copy = std::make_unique<TBitmap>();
    copy->SetPixelFormat(pf32bit);
    copy->SetSize(size.cx, size.cy);
    if (size.cx > 0 && size.cy > 0) DrawLastBlit(copy->Canvas().Handle(), 0, 0);
    return copy;
}
