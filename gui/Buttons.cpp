/*
 * Draws bitmap buttons. TButtonGlyph cuts one cell per button state out of a horizontal strip of
 * glyph images and lays that cell out with a caption inside a rectangle; TBitBtn and TSpeedButton
 * both hand their painting to it. TBitBtn paints when an owner-draw request reaches it.
 * TSpeedButton paints as a windowless control and tracks the mouse itself. A speed button's
 * pressed_ follows the left button while it is held over the control, and down_ is its latched
 * state; when one button of a nonzero GroupIndex goes down, the others under the same parent are
 * pushed up. Each setter that changes what is shown ends by invalidating the button.
 */
#include "Buttons.h"

#include <algorithm>

#include "Canvas.h"
#include "Forms.h"

// ---- TButtonGlyph ----

TButtonGlyph::TButtonGlyph() : glyph_(std::make_unique<TBitmap>()) {}

TButtonGlyph::~TButtonGlyph() = default;

void TButtonGlyph::SetNumGlyphs(int count)
{
    // Keeps the cell count between 1 and 4, so 0 becomes 1 and 7 becomes 4; CellSize never divides
    // by zero.
    numGlyphs_ = std::clamp(count, 1, 4);
}

SIZE TButtonGlyph::CellSize()
{
    // An empty glyph has no cells, so Draw sees a glyph width of 0 and lays out the caption alone.
    if (glyph_->Empty()) return SIZE{0, 0};
    // Cells are equal slices of the strip's width. A 64 by 16 strip with four glyphs gives 16 by
    // 16 cells; with one glyph it gives a single 64 by 16 cell.
    return SIZE{glyph_->Width() / numGlyphs_, glyph_->Height()};
}

std::unique_ptr<TBitmap> TButtonGlyph::Cell(TButtonState state)
{
    const SIZE size = CellSize();
    // A state with no cell of its own in the strip falls back to the up cell.
    const int index = state < numGlyphs_ ? state : bsUp;
    auto cell = std::make_unique<TBitmap>();
    // Copies slice number index into a fresh 24-bit bitmap. For index 2 with 16-pixel cells, the
    // source runs from x 32 to 48.
    cell->SetPixelFormat(pf24bit);
    cell->SetSize(size.cx, size.cy);
    cell->Canvas().CopyRect(Rect(0, 0, size.cx, size.cy), glyph_->Canvas(),
                            Rect(index * size.cx, 0, (index + 1) * size.cx, size.cy));
    // The cell keeps the strip's transparent colour, and the greying loop skips pixels of exactly
    // that colour so they stay see-through.
    const TColor transparent = ColorToRGB(glyph_->TransparentColor());
    cell->SetTransparentColor(transparent);
    cell->SetTransparent(true);
    // Only a disabled state that fell back to the up cell is greyed; a strip with its own disabled
    // image shows that image unchanged.
    if (state == bsDisabled && index == bsUp) {
        // Greyed and lightened, so it reads as out of reach.
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x) {
                const TColor color = cell->Canvas().Pixels(x, y);
                if (color == transparent) continue;
                // Weighted brightness is halved and lifted into 128..255. White gives 25500 / 200
                // + 128 = 255 and black gives 128, so every greyed pixel is light.
                const int grey = (GetRValue(color) * 30 + GetGValue(color) * 59 + GetBValue(color) * 11) / 200 + 128;
                cell->Canvas().SetPixels(x, y, RGB(grey, grey, grey));
            }
    }
    return cell;
}

void TButtonGlyph::Draw(TCanvas& canvas, const TRect& client, const std::string& caption, TButtonLayout layout,
                        int spacing, TButtonState state)
{
    const SIZE glyph = CellSize();
    // "&" marks the access key: underlined, not shown.
    const UINT format = DT_SINGLELINE | DT_NOCLIP;
    TRect measured{0, 0, 0, 0};
    // DT_CALCRECT only measures: measured receives the caption's single-line extent and nothing is
    // drawn. An empty caption stays 0 by 0.
    if (!caption.empty()) canvas.TextRect(measured, caption, format | DT_CALCRECT);
    const SIZE text{RectWidth(measured), RectHeight(measured)};
    // Spacing separates glyph and text only when both are present.
    const int gap = glyph.cx && text.cx ? spacing : 0;
    const bool across = layout == blGlyphLeft || layout == blGlyphRight;
    // Side by side, the widths add and the height is the larger one; stacked, it is the other way
    // round.
    const int totalWidth = across ? glyph.cx + gap + text.cx : std::max(glyph.cx, text.cx);
    const int totalHeight = across ? std::max(glyph.cy, text.cy) : glyph.cy + gap + text.cy;
    // Down and exclusive states move the whole content one pixel right and down, so it looks
    // pressed in.
    const int shift = state == bsDown || state == bsExclusive ? 1 : 0;
    // Centres the block. A 75 by 25 client holding a 16 by 16 glyph, spacing 4 and 30 by 13 text
    // side by side gives a 50 by 16 block, placed 12 in and 4 down (plus the shift).
    const int left = client.left + (RectWidth(client) - totalWidth) / 2 + shift;
    const int top = client.top + (RectHeight(client) - totalHeight) / 2 + shift;

    POINT glyphAt{};
    POINT textAt{};
    switch (layout) {
    case blGlyphLeft:
        // The smaller of glyph and text is centred on the other axis. With the numbers above, the
        // text starts 20 right of the glyph and 1 pixel lower.
        glyphAt = {left, top + (totalHeight - glyph.cy) / 2};
        textAt = {left + glyph.cx + gap, top + (totalHeight - text.cy) / 2};
        break;
    case blGlyphRight:
        textAt = {left, top + (totalHeight - text.cy) / 2};
        glyphAt = {left + text.cx + gap, top + (totalHeight - glyph.cy) / 2};
        break;
    case blGlyphTop:
        glyphAt = {left + (totalWidth - glyph.cx) / 2, top};
        textAt = {left + (totalWidth - text.cx) / 2, top + glyph.cy + gap};
        break;
    case blGlyphBottom:
        textAt = {left + (totalWidth - text.cx) / 2, top};
        glyphAt = {left + (totalWidth - glyph.cx) / 2, top + text.cy + gap};
        break;
    }
    // Each call builds a new cell bitmap from the strip.
    if (glyph.cx) canvas.Draw(glyphAt.x, glyphAt.y, *Cell(state));
    if (text.cx) {
        // A clear brush lets the button face show around the letters.
        canvas.Brush().SetStyle(bsClear);
        auto drawAt = [&](int x, int y) {
            TRect rect = Bounds(x, y, text.cx, text.cy);
            canvas.TextRect(rect, caption, format);
        };
        if (state == bsDisabled) {
            // The etched look of disabled system text.
            canvas.Font().SetColor(clBtnHighlight);
            // The highlight copy goes one pixel down and right first. The shadow-coloured copy
            // drawn over it at the true place leaves only its lower-right edge visible.
            drawAt(textAt.x + 1, textAt.y + 1);
            canvas.Font().SetColor(clBtnShadow);
        }
        drawAt(textAt.x, textAt.y);
    }
}

// ---- TBitBtn ----

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner) {}

void TBitBtn::SetGlyph(const TBitmap* glyph)
{
    glyph_.SetGlyph(glyph);
    Invalidate();
}

void TBitBtn::SetNumGlyphs(int count)
{
    glyph_.SetNumGlyphs(count);
    Invalidate();
}

void TBitBtn::WndProc(TMessage& message)
{
    // An owner-draw request relayed to the control: it paints itself and answers TRUE, so TButton
    // never sees the message.
    if (message.Msg == CN_DRAWITEM) {
        DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam));
        message.Result = TRUE;
        return;
    }
    TButton::WndProc(message);
}

void TBitBtn::DrawItem(const DRAWITEMSTRUCT& item)
{
    // The canvas borrows the device context of the draw request and is detached from it before
    // going out of scope.
    TCanvas canvas;
    canvas.SetHandle(item.hDC);
    TRect rect = item.rcItem;
    const bool pushed = item.itemState & ODS_SELECTED;
    if (Default() || (item.itemState & ODS_FOCUS)) {
        // The default button's dark outline, as the system draws it.
        canvas.Brush().SetColor(clWindowFrame);
        canvas.FrameRect(rect);
        // Shrinking by one keeps the push frame inside the dark outline.
        InflateRect(&rect, -1, -1);
    }
    DrawFrameControl(item.hDC, &rect, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    // Leaves room for the raised frame that DrawFrameControl just drew.
    InflateRect(&rect, -2, -2);
    canvas.Font().Assign(Font());
    // A bit button has no latched state, so it never passes bsExclusive to Draw.
    const TButtonState state = !Enabled() ? bsDisabled : pushed ? bsDown : bsUp;
    glyph_.Draw(canvas, rect, Caption(), Layout, Spacing, state);
    if (item.itemState & ODS_FOCUS) {
        InflateRect(&rect, -1, -1);
        canvas.DrawFocusRect(rect);
    }
    canvas.SetHandle(nullptr);
}

// ---- TSpeedButton ----

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner)
{
    // A new speed button is 23 by 22 at its current position.
    SetBounds(Left(), Top(), 23, 22);
    // Clicks are the button's own: a press that ends outside is no click.
    SetControlStyle(ControlStyle() & ~csClickEvents);
}

void TSpeedButton::SetGlyph(const TBitmap* glyph)
{
    glyph_.SetGlyph(glyph);
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(int count)
{
    glyph_.SetNumGlyphs(count);
    Invalidate();
}

void TSpeedButton::SetFlat(bool flat)
{
    flat_ = flat;
    Invalidate();
}

void TSpeedButton::SetDown(bool down)
{
    // Outside a group (GroupIndex 0), a button can never latch down.
    if (GroupIndex == 0) down = false;
    if (down == down_) return;
    if (!down && !AllowAllUp) {
        // The last down button of a group stays down unless it may come up.
        bool otherDown = false;
        if (Parent())
            for (int i = 0; i < Parent()->ControlCount(); ++i) {
                auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
                otherDown |= other && other != this && other->GroupIndex == GroupIndex && other->down_;
            }
        if (!otherDown) return;
    }
    down_ = down;
    // Going down pushes up every other button of the same group under the same parent and repaints
    // each one.
    if (down_ && Parent())
        for (int i = 0; i < Parent()->ControlCount(); ++i) {
            auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
            if (other && other != this && other->GroupIndex == GroupIndex && other->down_) {
                other->down_ = false;
                other->Invalidate();
            }
        }
    Invalidate();
}

void TSpeedButton::Click()
{
    // A grouped button toggles, but SetDown refuses to lift it when it is the group's only down
    // button and AllowAllUp is false.
    if (GroupIndex != 0) SetDown(!down_);
    TGraphicControl::Click();
}

TButtonState TSpeedButton::State() const
{
    if (!Enabled()) return bsDisabled;
    // A held press shows over the latched state; a latched button that is not being pressed shows
    // bsExclusive.
    if (pressed_) return bsDown;
    return down_ ? bsExclusive : bsUp;
}

void TSpeedButton::SetPressed(bool pressed)
{
    // Repaints only on a real change, since MouseMove calls this on every move while the button is
    // held.
    if (pressed == pressed_) return;
    pressed_ = pressed;
    Invalidate();
}

void TSpeedButton::Paint()
{
    TCanvas& canvas = *Canvas();
    TRect rect = ClientRect();
    const TButtonState state = State();
    canvas.Brush().SetColor(Color());
    canvas.FillRect(rect);
    const bool sunk = state == bsDown || state == bsExclusive;
    // A flat button draws its one-pixel frame only when sunk, or when it is enabled and under the
    // pointer; otherwise its face is just the filled colour.
    if (!flat_)
        DrawFrameControl(canvas.Handle(), &rect, DFC_BUTTON, DFCS_BUTTONPUSH | (sunk ? DFCS_PUSHED : 0));
    else if (sunk || (mouseInside_ && Enabled())) {
        TRect frame = rect;
        Frame3D(canvas, frame, sunk ? clBtnShadow : clBtnHighlight, sunk ? clBtnHighlight : clBtnShadow, 1);
    }
    InflateRect(&rect, -2, -2);
    canvas.Font().Assign(Font());
    glyph_.Draw(canvas, rect, Caption(), Layout, Spacing, state);
}

void TSpeedButton::WndProc(TMessage& message)
{
    // The base handler runs first; the hover flag and repaints follow it.
    TGraphicControl::WndProc(message);
    if (message.Msg == CM_MOUSEENTER || message.Msg == CM_MOUSELEAVE) {
        mouseInside_ = message.Msg == CM_MOUSEENTER;
        // Hovering changes the look of a flat button only.
        if (flat_) Invalidate();
    } else if (message.Msg == CM_TEXTCHANGED || message.Msg == CM_ENABLEDCHANGED) {
        Invalidate();
    }
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseDown(button, shift, x, y);
    // Only the left button, on an enabled button, presses it.
    if (button == mbLeft && Enabled()) SetPressed(true);
}

void TSpeedButton::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    // Held down, the button shows pressed only while the pointer is on it.
    if (MouseCapture()) {
        const RECT client = ClientRect();
        SetPressed(PtInRect(&client, POINT{x, y}));
    }
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // Read before SetPressed clears it. A release after the pointer left the button finds pressed_
    // already false from MouseMove, and gives no click.
    const bool clicked = button == mbLeft && pressed_;
    SetPressed(false);
    TGraphicControl::MouseUp(button, shift, x, y);
    // Click runs after the base MouseUp, so the mouse-up handler sees the press end before the
    // click.
    if (clicked) Click();
}
