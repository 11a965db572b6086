/*
 * Paints a header control's sections, and one section's image for dragging. Paint walks the
 * visible sections and shifts each by the scroll offset leftPos_. It passes those inside the clip
 * rectangle to DrawSection, which fills the section, draws its raised, sunken or flat edge and
 * insets the rectangle for DrawSectionContent. That method works in from the right: an 8-pixel
 * strip for the expand and lookup or filter marks, then the sort glyph, then text and images by
 * the section's style.
 */
#include "GtHeader.h"

#include "GdiHandle.h"
#include "GtUIUtils.h"

#include <algorithm>

// An ImageIndex of -1 lets DoGetPicture choose. No image list, or an index outside it, answers -1,
// which callers take as no image.
int TCustomGtHeader::ImageOf(TGtHeaderSection* section)
{
    if (!images_) return -1;
    const int index = section->ImageIndex() == -1 ? DoGetPicture(section) : section->ImageIndex();
    return index >= 0 && index < images_->Count() ? index : -1;
}

void TCustomGtHeader::DrawImage(TCanvas& canvas, int index, TRect& r, bool centred)
{
    const int x = centred ? r.left + (RectWidth(r) - images_->Width()) / 2 : r.left;
    const int y = r.top + (RectHeight(r) - images_->Height()) / 2;
    {
        TSavedDC saved(canvas.Handle());
        IntersectClipRect(canvas.Handle(), r.left, r.top, r.right, r.bottom);
        images_->Draw(canvas, x, y, index);
    }
    r.left += images_->Width();
}

void TCustomGtHeader::DrawGlyph(TCanvas& canvas, TBitmap& glyph, int x, int y, const TRect& clip)
{
    const TColor transparent = glyph.TransparentColor();
    glyph.FreeContext();
    // The source is cut at the clip's right and bottom. E.g. a 9-pixel glyph with clip.right - x =
    // 5 shows its left 5 columns, and nothing is drawn when no column or row fits.
    const TRect source{0, 0, std::min<LONG>(glyph.Width(), clip.right - x),
                       std::min<LONG>(glyph.Height(), clip.bottom - y)};
    if (source.right <= 0 || source.bottom <= 0) return;
    DrawTransparentBitmap(canvas.Handle(), glyph.Handle(), x, y, source, transparent);
}

void TCustomGtHeader::DrawSection(TCanvas& canvas, TGtHeaderSection* section, TRect r, bool pressed)
{
    const HDC dc = canvas.Handle();
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(section->ParentColor() ? Color() : section->Color());
    canvas.FillRect(r);
    // When pressed, a sunken edge is drawn, then r shrinks by one and moves a pixel down and
    // right, so the content looks pushed in.
    if (pressed) {
        if (flat_) {
            DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
        } else {
            DrawEdge(dc, &r, BDR_SUNKENINNER, BF_LEFT | BF_TOP);
            DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RIGHT | BF_BOTTOM);
        }
        InflateRect(&r, -1, -1);
        OffsetRect(&r, 1, 1);
    } else if (flat_) {
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
    } else {
        // This is a two-step bevel: each edge is drawn on a rectangle one pixel smaller than the
        // last, so the lines nest.
        DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_RIGHT | BF_BOTTOM);
        --r.right;
        --r.bottom;
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_LEFT | BF_TOP);
        ++r.left;
        ++r.top;
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RIGHT | BF_BOTTOM);
        --r.right;
        --r.bottom;
    }
    // The content area is inset 1 pixel at the left, top and bottom and 4 at the right.
    r = TRect{r.left + 1, r.top + 1, r.right - 4, r.bottom - 1};
    DrawSectionContent(canvas, section, r, pressed);
}

void TCustomGtHeader::DrawSectionContent(TCanvas& canvas, TGtHeaderSection* section, TRect r, bool pressed)
{
    // The 8-pixel mark strip is taken only when some mark is wanted and more than 8 pixels remain.
    const bool buttons = section->Expandable() || section->LookupEnabled() || section->FilterEnabled();
    if (buttons && r.left + 8 < r.right) {
        if (section->Expandable())
            DrawArrow(canvas, section->Expanded() ? adLeft : adRight, TRect{r.right - 5, r.top, r.right, r.top + 7},
                      true, clBtnText);
        // The lookup glyph and the filter triangle share the place 10 to 14 pixels below the top,
        // cut at the bottom; lookup wins when both are enabled.
        if (section->LookupEnabled()) {
            DrawGlyph(canvas, pointGlyph_, r.right - 5, r.top + 10,
                      TRect{r.right - 5, r.top + 10, r.right, std::min(r.top + 14, r.bottom)});
        } else if (section->FilterEnabled()) {
            const TColor color = section->FilterIsActive() ? activeFilterColor_ : filterColor_;
            canvas.Pen().SetColor(color);
            canvas.Brush().SetColor(color);
            const TPoint points[] = {{r.right - 4, r.top + 10}, {r.right, r.top + 10},
                                     {r.right - 2, std::min(r.top + 14, r.bottom)}};
            canvas.Polygon(points);
        }
        r.right -= 8;
    }
    int textRight = r.right;
    if (section->SortMode() != hsmNone && section->ShowSortMark()) {
        // When there is no room for the 9-pixel mark, textRight becomes r.left + 5, which leaves
        // the text rectangle empty, so nothing more is drawn.
        if (r.right - 8 < r.left + 5) {
            textRight = r.left + 5;
        } else {
            const int x = r.right - 9;
            const int middle = (r.top + r.bottom) / 2;
            // hsmAscend with inversion off gives (true == false) = false, the ascending glyph;
            // inversion swaps the two.
            const bool descending = (section->SortMode() == hsmAscend) == invertSortArrows_;
            DrawGlyph(canvas, descending ? descendingGlyph_ : ascendingGlyph_, x, middle - 3,
                      TRect{x, middle - 3, x + 9, middle + 3});
            textRight = x - 3;
        }
    }
    TRect text{r.left + 5, r.top, textRight, r.bottom};
    if (IsRectEmpty(&text)) return;
    // Owner-drawn sections leave all their content to DoSectionDraw. Picture-only sections show
    // just the image, centred.
    switch (section->Style()) {
    case ElhsOwnerDraw:
        DoSectionDraw(section, text, pressed);
        return;
    case ElhsPictureOnly:
        if (const int image = ImageOf(section); image >= 0) DrawImage(canvas, image, text, true);
        return;
    case ElhsText:
        break;
    }
    const int image = ImageOf(section);
    if (image >= 0 && section->PictureAlign() == hsaLeft) DrawImage(canvas, image, text, false);
    UINT format = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    TGtSAlignment alignment = section->Alignment();
    // Right-to-left reading swaps left and right alignment; centre stays.
    if (rightAlignedText_) {
        format |= DT_RTLREADING;
        if (alignment != hsaCenter) alignment = alignment == hsaLeft ? hsaRight : hsaLeft;
    }
    format |= alignment == hsaCenter ? DT_CENTER : alignment == hsaRight ? DT_RIGHT : DT_LEFT;
    format |= section->TextLayout() == tlTop ? DT_TOP : section->TextLayout() == tlBottom ? DT_BOTTOM : DT_VCENTER;
    canvas.Font().Assign(Font());
    // The hot section is drawn in the highlight colour and underlined. Other sections take their
    // own font colour unless they follow the parent's colour.
    if (section == hotSection_) {
        canvas.Font().SetColor(clHighlight);
        canvas.Font().SetStyle(canvas.Font().GetStyle() | fsUnderline);
    } else if (!section->ParentColor()) {
        canvas.Font().SetColor(section->FontColor());
    }
    canvas.Brush().SetStyle(bsClear);
    // The copy keeps text's bounds for the right-hand picture, whatever TextRect does with its
    // rectangle.
    TRect drawn = text;
    canvas.TextRect(drawn, section->Text(), format);
    canvas.Brush().SetStyle(bsSolid);
    // A right-aligned picture goes 3 pixels after the text, whose width is counted up to the rect
    // width, and only when the whole image fits.
    if (image < 0 || section->PictureAlign() != hsaRight) return;
    text.left += std::min<LONG>(canvas.TextWidth(section->Text()), RectWidth(text)) + 3;
    if (images_ && text.left + images_->Width() <= text.right) DrawImage(canvas, image, text, false);
}

void TCustomGtHeader::Paint()
{
    painting_ = true;
    TCanvas& canvas = *Canvas();
    const TRect clip = canvas.ClipRect();
    const int height = ClientHeight();
    for (int i = 0; i < Sections()->Count(); ++i) {
        TGtHeaderSection* section = Sections()->At(i);
        if (!section->Visible()) continue;
        TRect r{section->Left() - leftPos_, 0, section->Right() - leftPos_, height};
        TRect common;
        if (!IntersectRect(&common, &r, &clip)) continue;
        DrawSection(canvas, section, r, pressed_ && section == pressedSection_);
    }
    // Any area right of the last section is filled and framed like an empty section.
    TRect rest{SectionsWidth() - leftPos_, 0, ClientWidth(), height};
    if (rest.left < rest.right) {
        canvas.Brush().SetStyle(bsSolid);
        canvas.Brush().SetColor(Color());
        canvas.FillRect(rest);
        DrawEdge(canvas.Handle(), &rest, BDR_RAISEDINNER, BF_RECT);
    }
    painting_ = false;
}

void TCustomGtHeader::MakeDragImage()
{
    const TRect r = GetSectionRect(dragSection_->Number());
    dragImage_ = std::make_unique<TBitmap>();
    dragImage_->SetPixelFormat(pf24bit);
    // The size is at least 1 by 1, even for a zero-width section.
    dragImage_->SetSize(std::max<LONG>(RectWidth(r), 1), std::max<LONG>(RectHeight(r), 1));
    TCanvas& canvas = dragImage_->Canvas();
    DrawSection(canvas, dragSection_, TRect{0, 0, RectWidth(r), RectHeight(r)}, false);
}
