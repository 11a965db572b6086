/*
 * Implements the picture panel that the themed containers build on. Changing the picture can
 * resize the panel to it, and the panel's transparency is passed on to the graphic. Paint renders
 * PaintPanel into a 24-bit off-screen bitmap of the panel's size and copies it in one Draw.
 * WM_ERASEBKGND is answered without erasing, so nothing is shown between erase and paint.
 * Subclasses override PaintPanel and call PaintBackground to lay the parent, the picture or the
 * colour beneath their own drawing.
 */
#include "SkImagePanel.h"

#include "SkPublic.h"
#include "SysUtils.h"

TskCustomPanel::TskCustomPanel(TComponent* owner) : TCustomPanel(owner), picture_(std::make_unique<TPicture>())
{
    SetBevelOuter(bvNone);
    // Every change to the picture goes through PictureChanged, which resizes and repaints.
    picture_->OnChange = [this](TObject*) { PictureChanged(); };
}

TskCustomPanel::~TskCustomPanel() = default;

void TskCustomPanel::SetTransparent(bool transparent)
{
    transparent_ = transparent;
    if (TGraphic* graphic = picture_->Graphic()) graphic->SetTransparent(transparent);
    Invalidate();
}

void TskCustomPanel::PictureChanged()
{
    if (TGraphic* graphic = picture_->Graphic()) {
        if (ResizeToPicture) {
            // A side that the alignment already sizes is left alone: alTop takes only the
            // picture's height, alLeft only its width, and alClient neither.
            if (Align() != alTop && Align() != alBottom && Align() != alClient) SetWidth(graphic->Width());
            if (Align() != alLeft && Align() != alRight && Align() != alClient) SetHeight(graphic->Height());
        }
        graphic->SetTransparent(transparent_);
    }
    Invalidate();
}

void TskCustomPanel::Paint()
{
    const int w = Width(), h = Height();
    // A zero or negative size gives no bitmap to paint into, so nothing is drawn.
    if (w <= 0 || h <= 0) return;
    TBitmap buffer;
    buffer.SetPixelFormat(pf24bit);
    buffer.SetSize(w, h);
    PaintPanel(buffer.Canvas());
    Canvas()->Draw(0, 0, buffer);
}

void TskCustomPanel::PaintBackground(TCanvas& canvas)
{
    const TRect client = Rect(0, 0, Width(), Height());
    // When transparent, the parent's look goes down first; with no picture, nothing is painted
    // over it.
    if (transparent_) PaintParentBackground(canvas, *this);
    if (TGraphic* graphic = picture_->Graphic(); graphic && !graphic->Empty()) {
        if (DrawStyle == dsStretch)
            canvas.StretchDraw(client, *graphic);
        else if (DrawStyle == dsTile)
            TilePicture(canvas, *graphic, client);
        else
            canvas.Draw(0, 0, *graphic);
    } else if (!transparent_) {
        canvas.Brush().SetStyle(bsSolid);
        canvas.Brush().SetColor(Color());
        canvas.FillRect(client);
    }
}

void TskCustomPanel::PaintPanel(TCanvas& canvas)
{
    PaintBackground(canvas);
    const TRect client = Rect(0, 0, Width(), Height());
    const std::string text = Caption();
    if (Trim(text).empty()) return;
    canvas.Font().Assign(Font());
    canvas.Brush().SetStyle(bsClear);
    if (CaptionX >= 0 && CaptionY >= 0) {
        canvas.TextOut(CaptionX, CaptionY, text);
        return;
    }
    TRect place = client;
    canvas.TextRect(place, text, DT_SINGLELINE | DT_VCENTER | AlignmentDrawFlag(Alignment()));
}

void TskCustomPanel::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_ERASEBKGND:
        // Reports the background as erased without painting it, since Paint covers the whole
        // client area from its buffer.
        message.Result = 1;
        return;
    case WM_SIZE:
        TCustomPanel::WndProc(message);
        // The whole panel repaints after a resize, because a stretched or tiled picture and a
        // centred caption depend on the size.
        Invalidate();
        return;
    }
    TCustomPanel::WndProc(message);
}
