// The speed button's glyph: state images cut from the glyph strip and kept
// in image lists that every button of the process shares.
#include <algorithm>

#include "UxCtrls.h"
#include "UxUtils.h"
#include "uxStrUtils.h"

namespace {

TGlyphCache* glyphCache = nullptr;
int glyphObjects = 0;

}

TGlyphCache* GlyphCache()
{
    return glyphCache;
}

// ---- TGlyphList

TGlyphList::TGlyphList(int width, int height) : TImageList(nullptr, width, height) {}

// Returns the first free slot and marks it used, or appends a new used slot when none is free. For
// example, used_ {true, false, true} gives 1, and {true, true} gives 2 and grows to three entries.
int TGlyphList::AllocateSlot()
{
    const auto free = std::find(used_.begin(), used_.end(), false);
    const int slot = static_cast<int>(free - used_.begin());
    if (free == used_.end()) used_.push_back(true);
    else *free = true;
    return slot;
}

int TGlyphList::AddWithMask(TBitmap& image, TBitmap& mask)
{
    return TakeSlot(Add(image, &mask));
}

int TGlyphList::AddMaskedColor(TBitmap& image, TColor maskColor)
{
    return TakeSlot(AddMasked(image, maskColor));
}

// Turns the index that Add gave into a slot number, and passes a failed add (-1) through. A
// deleted slot keeps its image in the list, so the list always holds one image per entry of used_.
// A new image therefore lands at the end. When a freed slot is reused, the two images are swapped
// and the appended one is removed, which keeps that count equal.
int TGlyphList::TakeSlot(int added)
{
    if (added < 0) return -1;
    const int slot = AllocateSlot();
    if (added != slot) {
        // A freed slot is reused: the new image takes its place.
        ImageList_Copy(Handle(), slot, Handle(), added, ILCF_SWAP);
        ImageList_Remove(Handle(), added);
    }
    // Counts the slots marked used. ReturnList frees the list only when this reaches zero.
    ++usedCount_;
    return slot;
}

// Ignores an out-of-range or already free index, so deleting twice does not lower the count twice.
// The image stays in the list until AllocateSlot hands its slot out again.
void TGlyphList::DeleteSlot(int index)
{
    if (index < 0 || index >= static_cast<int>(used_.size()) || !used_[index]) return;
    used_[index] = false;
    --usedCount_;
}

// ---- TGlyphCache

TGlyphCache::~TGlyphCache()
{
    for (TGlyphList* list : lists_) delete list;
}

// Keeps one list per cell size, shared by every glyph of that size, and makes a new list only when
// no list of that size exists.
TGlyphList* TGlyphCache::GetList(int width, int height)
{
    for (auto it = lists_.rbegin(); it != lists_.rend(); ++it)
        if ((*it)->Width() == width && (*it)->Height() == height) return *it;
    lists_.push_back(new TGlyphList(width, height));
    return lists_.back();
}

// Deletes a list once none of its slots is used. A list still in use, or a null one, is left
// alone.
void TGlyphCache::ReturnList(TGlyphList* list)
{
    if (!list || list->UsedCount() != 0) return;
    std::erase(lists_, list);
    delete list;
}

// ---- TUxButtonGlyph

TUxButtonGlyph::TUxButtonGlyph() : source_(std::make_unique<TBitmap>())
{
    // -1 marks a state whose image has not been built yet.
    std::fill(std::begin(slots_), std::end(slots_), -1);
    // Any change of the source picture goes through SourceChanged, which drops the cached state
    // images and works out the cell count again.
    source_->OnChange = [this](TObject*) { SourceChanged(); };
    // The first glyph object makes the cache that all glyphs share.
    if (!glyphCache) glyphCache = new TGlyphCache;
    ++glyphObjects;
}

TUxButtonGlyph::~TUxButtonGlyph()
{
    // Unhooks the source before the images are dropped, so that no change to source_ during
    // destruction reaches SourceChanged.
    source_->OnChange = nullptr;
    DropStateImages();
    // The cache is freed only when the last glyph object goes and no list is left in it.
    if (--glyphObjects == 0 && glyphCache->Empty()) {
        delete glyphCache;
        glyphCache = nullptr;
    }
}

void TUxButtonGlyph::SetGlyph(const TBitmap* glyph)
{
    DropStateImages();
    source_->Assign(glyph);
}

void TUxButtonGlyph::SetNumGlyphs(int count)
{
    // A count of zero is refused because the cell width is the source width divided by numGlyphs_,
    // both here and in ComputeLayout.
    if (count == numGlyphs_ || count == 0) return;
    DropStateImages();
    numGlyphs_ = count;
    if (OnChange) OnChange(nullptr);
}

// Takes the cell count from the strip when its width is a whole multiple of its height, so the
// cells are square. A 64 x 16 strip gives 4. A 96 x 16 strip gives 6, which is over 5, so 1. A 50
// x 16 strip keeps the old count.
void TUxButtonGlyph::SourceChanged()
{
    DropStateImages();
    const int width = source_->Width(), height = source_->Height();
    if (height > 0) {
        transparentColor_ = source_->TransparentColor() & ~0x02000000;
        if (width % height == 0) {
            const int count = width / height;
            numGlyphs_ = count > 5 ? 1 : std::max(count, 1);
        }
    }
    if (OnChange) OnChange(nullptr);
}

// Frees every slot this glyph holds and hands the list back, so the cache can delete the list when
// no other glyph uses it.
void TUxButtonGlyph::DropStateImages()
{
    for (int& slot : slots_) {
        if (slot >= 0 && list_) list_->DeleteSlot(slot);
        slot = -1;
    }
    if (list_ && glyphCache) glyphCache->ReturnList(list_);
    list_ = nullptr;
}

// Leaves the transparent colour and the button face as they are, so masking by those colours still
// works on a greyed cell. The weights add up to 256, and the shift by 8 divides by it. For
// example, white gives (77 + 150 + 29) * 255 >> 8 = 255.
TColor TUxButtonGlyph::GreyColor(TColor color) const
{
    const COLORREF rgb = ColorToRGB(color);
    if (rgb == ColorToRGB(transparentColor_) || rgb == ColorToRGB(clBtnFace)) return color;
    const int grey = (77 * GetRValue(rgb) + 150 * GetGValue(rgb) + 29 * GetBValue(rgb)) >> 8;
    return RGB(grey, grey, grey);
}

namespace {

// A cell of the glyph list's size on the button face.
void FaceCell(TBitmap& cell, int width, int height)
{
    cell.SetPixelFormat(pf24bit);
    cell.SetSize(width, height);
    cell.Canvas().Brush().SetColor(clBtnFace);
    cell.Canvas().Brush().SetStyle(bsSolid);
    cell.Canvas().FillRect(Rect(0, 0, width, height));
}

bool HasImage(TCustomImageList* images, int index)
{
    return images && index >= 0 && index < images->Count();
}

}

// All state images of this glyph live in one list of the cell size. A change of size drops the
// images held in the old list.
void TUxButtonGlyph::UseList(int width, int height)
{
    // The state images of one source share one size.
    if (list_ && (list_->Width() != width || list_->Height() != height)) DropStateImages();
    if (!list_) list_ = glyphCache->GetList(width, height);
}

void TUxButtonGlyph::GreyCell(TCanvas& canvas, TCanvas& from, int width, int height)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) canvas.SetPixels(x, y, GreyColor(from.Pixels(x, y)));
}

// Builds the image for a state on first use and keeps its slot in slots_. Down falls back to Up
// when the strip has fewer than 3 cells. A state with no cell of its own copies cell 0. Disabled
// with a single cell is drawn by MakeDisabledBitmap. Inactive with fewer than 5 cells is the first
// cell greyed.
int TUxButtonGlyph::MakeStateImage(TUxButtonState state)
{
    if (state == ubDown && numGlyphs_ < 3) state = ubUp;
    if (slots_[state] >= 0) return slots_[state];
    if (source_->Empty()) return -1;
    const int cellWidth = source_->Width() / numGlyphs_, height = source_->Height();
    if (cellWidth <= 0) return -1;
    UseList(cellWidth, height);

    TBitmap cell;
    // A cell starts as plain button face, so parts that are never drawn come out as face colour.
    FaceCell(cell, cellWidth, height);
    TCanvas& canvas = cell.Canvas();
    const int index = state < numGlyphs_ ? state : 0;
    const TRect source = Bounds(index * cellWidth, 0, cellWidth, height);
    if (state == ubDisabled && numGlyphs_ < 2) {
        std::unique_ptr<TBitmap> disabled(MakeDisabledBitmap(*source_, transparentColor_));
        canvas.CopyRect(Rect(0, 0, cellWidth, height), disabled->Canvas(), source);
        // The disabled picture is masked by the button face, not by the source's transparent
        // colour.
        slots_[state] = list_->AddMaskedColor(cell, clBtnFace);
    } else if (state == ubInactive && numGlyphs_ < 5) {
        GreyCell(canvas, source_->Canvas(), cellWidth, height);
        slots_[state] = list_->AddMaskedColor(cell, transparentColor_);
    } else {
        canvas.CopyRect(Rect(0, 0, cellWidth, height), source_->Canvas(), source);
        slots_[state] = list_->AddMaskedColor(cell, transparentColor_);
    }
    return slots_[state];
}

// Builds a state image from an outside image list. Only Disabled and Inactive are cached here.
// Their images are masked by the button face. The third branch draws a real mask with ILD_MASK
// instead.
int TUxButtonGlyph::MakeImageListStateImage(TUxButtonState state, TCustomImageList& images, int index)
{
    if (state == ubDown) state = ubUp;
    if (slots_[state] >= 0) return slots_[state];
    const int width = images.Width(), height = images.Height();
    if (images.Count() == 0 || width <= 0 || height <= 0) return -1;
    UseList(width, height);

    TBitmap cell;
    FaceCell(cell, width, height);
    TCanvas& canvas = cell.Canvas();
    if (state == ubDisabled) {
        PaintImageListItemDisabled(images, canvas, 0, 0, index, clBtnHighlight, clBtnShadow, true);
        slots_[state] = list_->AddMaskedColor(cell, clBtnFace);
    } else if (state == ubInactive) {
        ImageList_Draw(images.Handle(), index, canvas.Handle(), 0, 0, ILD_NORMAL);
        GreyCell(canvas, canvas, width, height);
        slots_[state] = list_->AddMaskedColor(cell, clBtnFace);
    } else {
        TBitmap mask;
        mask.SetMonochrome(true);
        mask.SetSize(width, height);
        ImageList_Draw(images.Handle(), index, canvas.Handle(), 0, 0, ILD_NORMAL);
        ImageList_Draw(images.Handle(), index, mask.Canvas().Handle(), 0, 0, ILD_MASK);
        slots_[state] = list_->AddWithMask(cell, mask);
    }
    return slots_[state];
}

// With an outside image list, Disabled is painted afresh each time, Inactive goes through the
// cache, and the other states are drawn straight from that list. Returns the drawn size, or a zero
// size when there is nothing to draw, which DrawAll uses to place the mark.
SIZE TUxButtonGlyph::DrawStateImage(TCanvas& canvas, int x, int y, TUxButtonState state, TCustomImageList* images,
                                    int index)
{
    if (HasImage(images, index)) {
        if (state == ubDisabled) {
            PaintImageListItemDisabled(*images, canvas, x, y, index, clBtnHighlight, clBtnShadow, true);
        } else if (state == ubInactive) {
            const int slot = MakeImageListStateImage(state, *images, index);
            if (slot >= 0) list_->Draw(canvas, x, y, slot);
        } else {
            ImageList_Draw(images->Handle(), index, canvas.Handle(), x, y, ILD_NORMAL);
        }
        return SIZE{images->Width(), images->Height()};
    }
    const int slot = MakeStateImage(state);
    if (slot < 0) return SIZE{};
    list_->Draw(canvas, x, y, slot);
    return SIZE{list_->Width(), list_->Height()};
}

// A disabled caption is drawn twice: in highlight colour one pixel down and right, then in shadow
// colour on top, giving a sunken look.
void TUxButtonGlyph::DrawCaption(TCanvas& canvas, const std::string& caption, RECT rect, TUxButtonState state,
                                 UINT biDiFlags)
{
    const std::string text = caption.substr(0, 255);
    canvas.Brush().SetStyle(bsClear);
    const UINT flags = DT_VCENTER | (WordWrap ? DT_WORDBREAK : 0) | biDiFlags;
    if (state == ubDisabled) {
        RECT shifted = rect;
        OffsetRect(&shifted, 1, 1);
        canvas.Font().SetColor(clBtnHighlight);
        canvas.TextRect(shifted, text, flags);
        canvas.Font().SetColor(clBtnShadow);
    }
    canvas.TextRect(rect, text, flags);
}

// Draws a downward triangle whose four rows are 7, 5, 3 and 1 pixels wide. Each row starts one
// pixel further right and one lower, beginning one row above y. Disabled draws a highlight copy
// offset by one pixel under a shadow copy.
void TUxButtonGlyph::DrawDropDownMark(TCanvas& canvas, int x, int y, TUxButtonState state)
{
    auto triangle = [&](int dx, int dy, TColor color) {
        for (int row = 0; row < 4; ++row)
            for (int i = 0; i < 7 - 2 * row; ++i) canvas.SetPixels(x + dx + row + i, y + dy - 1 + row, color);
    };
    if (state == ubDisabled) {
        triangle(1, 1, clBtnHighlight);
        triangle(0, 0, clBtnShadow);
    } else {
        triangle(0, 0, clBtnText);
    }
}

// g is the glyph size. room is what is left for the text after the glyph, margin, spacing and 9
// pixels for a side mark. A margin or spacing of -1 means automatic and counts as 0 here. Without
// word wrap, each caption line is shortened to room.x and the lines are joined with CRLF.
void TUxButtonGlyph::ComputeLayout(TCanvas& canvas, const RECT& client, std::string& caption, TButtonLayout layout,
                                   int margin, int spacing, bool mark, UINT biDiFlags, TCustomImageList* images,
                                   int index, POINT& glyphPos, RECT& textRect)
{
    const POINT c{client.right - client.left, client.bottom - client.top};
    POINT g{};
    if (HasImage(images, index))
        g = POINT{images->Width(), images->Height()};
    else if (!source_->Empty() && numGlyphs_ > 0)
        g = POINT{source_->Width() / numGlyphs_, source_->Height()};
    const bool vertical = layout == blGlyphTop || layout == blGlyphBottom;
    POINT room{};
    if (vertical) {
        room = POINT{c.x, c.y - g.y - (margin != -1 ? margin : 0) - (spacing != -1 ? spacing : 0)};
    } else {
        room = POINT{c.x - g.x - (margin != -1 ? margin : 0) - (spacing != -1 ? spacing : 0) - (mark ? 9 : 0), c.y};
    }
    room.x = std::max<LONG>(room.x, 0);
    room.y = std::max<LONG>(room.y, 0);

    if (!WordWrap) {
        HDC dc = canvas.Handle();
        SelectObject(dc, canvas.Font().Handle());
        std::string joined, line;
        size_t start = 0;
        while (start <= caption.size()) {
            size_t end = caption.find('\n', start);
            if (end == std::string::npos) end = caption.size();
            line = caption.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!joined.empty() || start > 0) joined += "\r\n";
            joined += ShortenTextToWidth(line, dc, room.x);
            start = end + 1;
        }
        caption = TrimTrailingBlanks(joined).substr(0, 255);
    }

    POINT t{};
    if (caption.empty()) {
        textRect = RECT{};
    } else {
        textRect = RECT{0, 0, room.x, 0};
        canvas.TextRect(textRect, caption,
                        DT_CALCRECT | DT_CENTER | DT_VCENTER | (WordWrap ? DT_WORDBREAK : 0) | (biDiFlags & DT_RTLREADING));
        textRect.right = std::min(textRect.right, room.x);
        textRect.bottom = std::min(textRect.bottom, room.y);
        t = POINT{textRect.right - textRect.left, textRect.bottom - textRect.top};
    }
    // The mark takes room in the layout, not in the text's own rectangle.
    const LONG textWidth = t.x;
    if (mark) {
        // The mark widens the text when there is no glyph or the glyph is on the left; otherwise
        // it widens the glyph by 6.
        if (g.x == 0 || layout == blGlyphLeft) t.x += 9;
        else g.x += 6;
    }
    if (vertical) {
        glyphPos.x = c.x / 2 - g.x / 2;
        textRect.left = c.x / 2 - t.x / 2;
    } else {
        glyphPos.y = c.y / 2 - g.y / 2;
        textRect.top = c.y / 2 - t.y / 2;
    }
    // Spacing only separates two things, so it is dropped when the glyph or the text is empty.
    if (t.x == 0 || g.x == 0) spacing = 0;
    const int along = vertical ? c.y : c.x;
    const int gAlong = vertical ? g.y : g.x;
    const int tAlong = vertical ? t.y : t.x;
    // When both are automatic, the free space is split into three equal parts. For example, along
    // 100, glyph 16 and text 40 give (100 - 56) / 3 = 14, so the glyph sits at 14 and the text at
    // 44. When only margin is automatic, the whole block is centred. When only spacing is
    // automatic, the text is centred in what remains after the glyph.
    if (margin == -1 && spacing == -1) {
        spacing = margin = (along - (gAlong + tAlong)) / 3;
    } else if (margin == -1) {
        const int total = gAlong + tAlong + spacing;
        margin = along / 2 - total / 2;
    } else if (spacing == -1) {
        const int rest = along - margin - gAlong;
        spacing = rest / 2 - tAlong / 2;
    }
    int glyphAt = 0, textAt = 0;
    if (layout == blGlyphLeft || layout == blGlyphTop) {
        glyphAt = margin;
        textAt = glyphAt + gAlong + spacing;
    } else {
        glyphAt = along - margin - gAlong;
        textAt = glyphAt - spacing - tAlong;
    }
    if (vertical) {
        glyphPos.y = glyphAt;
        textRect.top = textAt;
    } else {
        glyphPos.x = glyphAt;
        textRect.left = textAt;
    }
    // The rectangle keeps the text's own width; the mark's room stays outside it.
    textRect.right = textRect.left + textWidth;
    textRect.bottom = textRect.top + t.y;
    glyphPos.x += client.left;
    glyphPos.y += client.top;
    OffsetRect(&textRect, client.left, client.top);
}

// Lays out, then draws the image, the caption and the mark. The mark goes beside the drawn glyph,
// centred on it, unless the layout is glyph-left or no glyph was drawn. In that case it goes after
// the text, or is centred in the client area when there is no text, 7 being the mark's width.
void TUxButtonGlyph::DrawAll(TCanvas& canvas, const RECT& client, UINT biDiFlags, TUxButtonState state, int imageIndex,
                             TCustomImageList* images, bool mark, int spacing, int margin, TButtonLayout layout,
                             const std::string& caption, RECT& textRect)
{
    std::string text = caption;
    POINT glyphPos{};
    ComputeLayout(canvas, client, text, layout, margin, spacing, mark, biDiFlags, images, imageIndex, glyphPos, textRect);
    const SIZE drawn = DrawStateImage(canvas, glyphPos.x, glyphPos.y, state, images, imageIndex);
    DrawCaption(canvas, text, textRect, state, biDiFlags);
    if (!mark) return;
    if (layout != blGlyphLeft && drawn.cx > 0) {
        DrawDropDownMark(canvas, glyphPos.x + drawn.cx + 1, glyphPos.y + drawn.cy / 2, state);
    } else {
        const int x = text.empty() ? (client.left + client.right - 7) / 2 : textRect.right + 3;
        DrawDropDownMark(canvas, x, (textRect.top + textRect.bottom) / 2, state);
    }
}
