/*
 * Draws one tab of a page control by hand and widens the tabs so a picture fits beside each label.
 * DrawPictureTab paints straight onto the control's device context and afterwards restores the
 * background mode and text alignment it changed.
 */
#include "TabPainting.h"

#include "Canvas.h"
#include "Graphics.h"

void DrawPictureTab(TPageControl& control, const TRect& rect, TColor back, TCustomImageList& images, bool active,
                    TSmoothLabel& label, int labelGap)
{
    TCanvas& canvas = *control.Canvas();
    const HDC dc = canvas.Handle();
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const UINT oldAlign = SetTextAlign(dc, 0);
    canvas.Brush().SetColor(back);
    canvas.FillRect(rect);
    TBitmap icon;
    // Image 0 is used for the active tab and image 1 otherwise. Its top-left pixel becomes the
    // transparent colour, and the active tab's icon sits 2 pixels further right.
    images.GetBitmap(active ? 0 : 1, icon);
    icon.SetTransparentColor(icon.Canvas().Pixels(0, 0));
    icon.SetTransparent(true);
    canvas.Draw(rect.left + (active ? 6 : 4), rect.top + 3, icon);
    label.RedrawLabel();
    // The label is rendered into its memory bitmap first, then copied beside the icon, LabelGap
    // past the icon's width.
    canvas.Draw(rect.left + icon.Width() + labelGap, rect.top + 3, label.MemoryBitmap());
    SetTextAlign(dc, oldAlign);
    SetBkMode(dc, oldMode);
}

void PadPictureTabs(TPageControl& control, int extra)
{
    constexpr int kCaptionPadding = 6, kRowPadding = 3;  // the system's own
    const HWND window = control.Handle();
    // Horizontal padding grows by Extra on each side: with Extra = 10 the system pads by 16
    // instead of 6. Vertical padding stays at 3.
    SendMessageA(window, TCM_SETPADDING, 0, MAKELPARAM(kCaptionPadding + extra, kRowPadding));
    // Tabs are laid out again when the control is sized.
    SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(control.Width(), control.Height()));
}
