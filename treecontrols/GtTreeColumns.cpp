// The tree's columns: what it does when its header's sections are clicked,
// resized, moved, shown, looked up in or auto-sized, and how a cell is
// measured.
#include "GtTree.h"

#include "FlagScope.h"
#include "GtTools.h"
#include "GtTreeView.h"
#include "ImageList.h"

#include <algorithm>

// Wires every header event to the tree and turns each header change into tree work. Clicks, moves,
// deletions, show/hide and expand/collapse mark repaints or refills inside a TGtUpdateScope.
// Lookups search the items for a cell whose text starts with the typed text. Auto-size requests
// measure each item's cell with MeasureCell and widen the section to the largest width.
// MeasureCell adds up indent, check box, pictures and text for the main cell, or measures one
// column's content; PictureIndex takes the item's own image index and falls back to the
// DoGetPicture handlers. AutoSizeColumn does nothing while the tree is updating, and
// AutoSizeAllColumns uses a flag to refuse re-entry.
void TCustomGtTree::BindHeaderEvents()
{
    TGtHeader& h = *header_;
    h.OnSectionClick = [this](TCustomGtHeader*, TGtHeaderSection* section) { HeaderSectionClick(section); };
    h.OnSectionDraw = [this](TCustomGtHeader*, TGtHeaderSection* section, TRect r, bool pressed) {
        DoHeaderDraw(section, r, pressed);
    };
    h.OnSectionResize = [this](TCustomGtHeader*, TGtHeaderSection* section) {
        DoColumnResize(section->Number());
        const TGtUpdateScope update(*this);
        // With vertical lines the whole view repaints; without them only a refill and a row
        // repaint are marked.
        Mark(verticalLines_ ? wRepaintAll : wRefill | wRepaintRows);
    };
    h.OnSectionMove = [this](TCustomGtHeader*, TGtHeaderSection* section, int from, int to) {
        HeaderSectionMove(section, from, to);
    };
    h.OnSectionDelete = [this](TCustomGtHeader*, TGtHeaderSection*) {
        const TGtUpdateScope update(*this);
        // The section has left the header already.
        if (header_->Sections()->Count() == 0) SetShowColumns(false);
        // This is checked after the possible SetShowColumns(false) above, so when that call turns
        // showColumns_ off, removing the last section takes the Remeasure path.
        if (showColumns_)
            Mark(wRefill);
        else
            Remeasure();
        LayoutPieces();
    };
    h.OnSectionShowHide = [this](TCustomGtHeader*, TGtHeaderSection*) {
        const TGtUpdateScope update(*this);
        Mark(wRepaintAll);
        Remeasure();
        // When the visible sections no longer fill the view's width, the horizontal scroll goes
        // back to 0 and the header is redrawn, so no empty space stays scrolled into view.
        if (header_->SectionsWidth() < view_->Width()) {
            header_->Invalidate();
            SetLeftPosition(0);
        }
    };
    h.OnSectionCreate = [this](TCustomGtHeader*, TGtHeaderSection* section) { HeaderSectionCreate(section); };
    h.OnSectionChange = [this](TCustomGtHeader*, TGtHeaderSection* section, TSectionChangeMode change) {
        HeaderSectionChange(section, change);
    };
    h.OnHeaderLookup = [this](TObject*, TGtHeaderSection* section, std::string& text) {
        // The owner's handler runs first and takes text by reference, so it may change it before
        // the tree's own AutoLookup search uses it.
        DoHeaderLookup(section, text);
        HeaderLookup(section, text);
    };
    h.OnHeaderLookupDone = [this](TObject*, TGtHeaderSection* section, const std::string& text, bool accepted) {
        DoHeaderLookupDone(section, text, accepted);
    };
    h.OnSectionExpand = [this](TCustomGtHeader*, TGtHeaderSection* section) {
        const TGtUpdateScope update(*this);
        DoHeaderSectionExpand(section);
        Mark(wRepaintAll);
    };
    h.OnSectionCollapse = [this](TCustomGtHeader*, TGtHeaderSection* section) {
        const TGtUpdateScope update(*this);
        DoHeaderSectionCollapse(section);
        Mark(wRepaintAll);
    };
    h.OnSectionAutoSize = [this](TCustomGtHeader*, TGtHeaderSection* section) {
        // AutoResizeColumns or the section's own AutoSize lets the tree measure the column;
        // otherwise only the owner's handler is told, with the section's number.
        if (AutoResizeColumns || section->AutoSize())
            AutoSizeColumn(section->Number());
        else if (OnHeaderSectionAutoSize)
            OnHeaderSectionAutoSize(this, section->Number());
    };
    h.OnFilterCall = [this](TCustomGtHeader*, TGtHeaderSection* section) {
        if (OnHeaderSectionFilterCall) OnHeaderSectionFilterCall(this, section->Number());
    };
    h.OnMeasureSection = [this](TCustomGtHeader*, TGtHeaderSection* section, int& width) {
        DoMeasureSection(section, width);
    };
    h.OnMouseDown = [this](TObject*, TMouseButton button, TShiftState shift, int x, int y) {
        // A running in-place edit is cancelled, through EndEdit(true), before the owner sees the
        // press.
        if (view_->Editing()) view_->EndEdit(true);
        if (OnHeaderMouseDown) OnHeaderMouseDown(this, button, shift, x, y);
    };
    h.OnResize = [this](TObject*) {
        // Only a height change since the last layout, with columns shown, lays the pieces out
        // again and sets the header's scroll back to the tree's left position; OnHeaderResize
        // fires either way.
        if (header_->Height() != headerHeightAtLayout_ && showColumns_) {
            const TGtUpdateScope update(*this);
            LayoutPieces();
            Mark(wRepaintAll | wRecount | wRepaintRows | wRefill);
            header_->SetLeftPos(leftPosition_);
        }
        if (OnHeaderResize) OnHeaderResize(this);
    };
}

void TCustomGtTree::HeaderSectionChange(TGtHeaderSection* section, TSectionChangeMode change)
{
    // A hidden section causes no repaint for any kind of change.
    if (!section->Visible()) return;
    // Alignment always repaints, a style change repaints only when drawing is owner-drawn per
    // column, and password mode only invalidates the view.
    if (change == scmAlign || (change == scmStyle && OwnerDrawByColumn)) {
        const TGtUpdateScope update(*this);
        Mark(wRepaintAll);
    } else if (change == scmPassword) {
        view_->Invalidate();
    }
}

void TCustomGtTree::HeaderSectionMove(TGtHeaderSection* section, int oldPos, int newPos)
{
    {
        // The inner block closes the update scope before DoColumnMove, so the repaint marking is
        // finished before the owner's handler runs.
        const TGtUpdateScope update(*this);
        Mark(wRepaintAll);
    }
    DoColumnMove(section, oldPos, newPos);
}

void TCustomGtTree::HeaderSectionCreate(TGtHeaderSection*)
{
    // Any new section lays the tree's pieces out again; the section itself is not used.
    LayoutPieces();
}

void TCustomGtTree::HeaderLookup(TGtHeaderSection* section, const std::string& text)
{
    // Off unless AutoLookup is set; the search starts from the focused item in the section's
    // column.
    if (!AutoLookup) return;
    // Both sides are upper-cased with CharUpperBuffA on a copy, so the match ignores case;
    // rfind(wanted, 0) == 0 tests for a prefix, so typing "ab" matches a cell "ABC" but not "CAB".
    auto upper = [](std::string s) {
        CharUpperBuffA(s.data(), static_cast<DWORD>(s.size()));
        return s;
    };
    const std::string wanted = upper(text);
    TGtTreeItem* found = items_->LookForItem(ItemFocused(), section->Number(), false, false, true, nullptr,
                                             [&](TGtTreeItem* item, void*) {
                                                 return upper(item->CellText(section->Number())).rfind(wanted, 0) == 0;
                                             });
    // With no match the focus stays where it was.
    if (found) ShowAndFocus(found);
}

int TCustomGtTree::PictureIndex(TGtTreeItem* item, bool second)
{
    // The state images apply to a focused, selected or cut item, or to an expanded one with
    // visible children; an expanded item with no visible children keeps its normal image.
    const bool state = item->Focused() || item->Selected() || item->Cut() ||
                       (item->Expanded() && item->HasVisibleChildren());
    const int index = second ? (state ? item->StateImageIndex2() : item->ImageIndex2())
                             : (state ? item->StateImageIndex() : item->ImageIndex());
    // Only -1 means the item has no image of its own, and then DoGetPicture or DoGetPicture2 is
    // asked; any other value, even another negative one, is returned as it is.
    if (index != -1) return index;
    return second ? DoGetPicture2(item) : DoGetPicture(item);
}

SIZE TCustomGtTree::MeasureCell(TGtTreeItem* item, int sectionIndex)
{
    const int indent = itemIndent_;
    // Three times the indent's whole fifths: an indent of 17 gives 3 * 3 = 9.
    const int margins = 3 * (indent / 5);
    // Both -1 and the main tree column mean the cell that carries the tree's lines, and that
    // cell's style is looked up with -1.
    const bool mainCell = sectionIndex == -1 || sectionIndex == mainTreeColumn_;
    const TGtHeaderSection* section = header_->Sections()->ItemByNumber(sectionIndex);
    const TGtCellStyle* style = item->CellStyle(mainCell ? -1 : sectionIndex);
    // A cell counts as owner-drawn when its section's style says so (per-column mode), when the
    // item's text equals OwnerDrawMask, or when its style's Kind is 1.
    const bool ownerDrawn = (OwnerDrawByColumn ? section && section->Style() == ElhsOwnerDraw
                                               : item->Text() == OwnerDrawMask) ||
                            (style && style->Data.Kind == 1);
    const TBitmap* picture = style && style->Data.Kind == 2 ? style->Picture : nullptr;
    // Measured on a screen DC in the tree's font; the style's font is applied only when its
    // OwnFontAndColors is false, and the old font is selected back before the DC is released.
    auto textSize = [&](const std::string& text) {
        TFont font;
        font.Assign(Font());
        if (style && !style->Data.OwnFontAndColors) style->ApplyFont(font);
        const HDC dc = GetDC(nullptr);
        const HGDIOBJ previous = SelectObject(dc, font.Handle());
        TRect r{0, 0, 0, 0};
        UINT flags = DT_CALCRECT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
        if (rightAlignedText_) flags |= DT_RTLREADING;
        DrawTextA(dc, text.data(), static_cast<int>(text.size()), &r, flags);
        SelectObject(dc, previous);
        ReleaseDC(nullptr, dc);
        return SIZE{RectWidth(r), RectHeight(r)};
    };
    // The height starts at one line; only text taller than a line raises it, to the text's height
    // + 1.
    SIZE size{0, lineHeight_};
    if (!mainCell) {
        if (ownerDrawn) {
            // The owner's handler fills size, starting from width 0 and one line's height, and the
            // margins are then added to its width.
            DoMeasureItemPart(item, sectionIndex, size);
            size.cx += margins;
        } else if (style && style->Control()) {
            // A cell holding a control reports its section's current width, so auto-sizing keeps
            // the column at least as wide as it is, short of the clamp to MaxWidth.
            size = SIZE{section ? section->Width() : 0, lineHeight_};
        } else if (picture) {
            size = SIZE{picture->Width(), picture->Height()};
        } else {
            // A password section always measures six asterisks, so the width tells nothing about
            // the hidden text's length.
            const SIZE text = textSize(section && section->Password() ? "******" : item->CellText(sectionIndex));
            // The width is margins + text + 4: an indent of 17 and text 40 wide give 9 + 40 + 4 =
            // 53.
            size = SIZE{margins + text.cx + 2 + 2, std::max<int>(lineHeight_, text.cy + 1)};
        }
        return size;
    }
    // Root lines or root buttons need a full indent before level 0, otherwise a fifth of one: with
    // indent 20 at level 2 this gives 20 + 40 = 60 when wide and 4 + 40 = 44 when not.
    const bool wide = (showRoot_ && showLines_) || (showButtons_ && showRootButtons_);
    size.cx = (wide ? indent : indent / 5) + item->Level() * indent;
    if (showCheckboxes_ && item->ShowCheckBox()) {
        const TBitmap& strip = item->CheckBoxType() == ectRadioButton ? radioButtonGlyph_ : checkBoxGlyph_;
        // A custom strip is taken as six equal images, so one image is a sixth of its width; with
        // no custom boxes, or a strip under 6 pixels wide, the width is indent + 2. Another 2
        // pixels pad it either way.
        size.cx += 2 + (customCheckboxes_ && strip.Width() >= 6 ? strip.Width() / 6 : indent + 2);
    }
    if (showImages_ && images_) {
        // The second picture, from Images2 or Images, then the main one.
        TCustomImageList* lists[] = {images2_ ? images2_ : images_, images_};
        int pictures = 0;
        for (int i = 0; i < 2; ++i) {
            const bool second = i == 0;
            // A picture slot with no index is skipped unless empty images are shown for that slot,
            // in which case its space is kept.
            if (PictureIndex(item, second) < 0 && !(second ? showEmptyImages2_ : showEmptyImages_)) continue;
            // The first counted picture adds no gap; the next adds a third of the indent before
            // its width.
            if (pictures++ > 0) size.cx += indent / 3;
            size.cx += lists[i]->Width();
        }
    }
    if (ownerDrawn) {
        // part starts at width 0 and the height reached so far, and only its width is added.
        SIZE part{0, size.cy};
        DoMeasureItemPart(item, sectionIndex, part);
        size.cx += margins + part.cx;
    } else if (picture) {
        // A picture style adds its width plus 3; its height is ignored here.
        size.cx += picture->Width() + 3;
    } else {
        const SIZE text = textSize(item->Text());
        size.cx += margins + text.cx;
        size.cy = std::max<int>(size.cy, text.cy + 1);
    }
    // A final pad of 4 pixels with vertical lines, else 2.
    size.cx += verticalLines_ ? 4 : 2;
    return size;
}

void TCustomGtTree::AutoSizeColumn(int sectionIndex)
{
    // The end of the update sizes the columns once all is in place.
    TGtHeaderSection* section = header_->Sections()->ItemByNumber(sectionIndex);
    // An unknown section number or a running update does nothing.
    if (!section || IsUpdating()) return;
    // The header's own measure of the section is the starting width, so no item can make the
    // column narrower than that.
    int width = header_->MeasureSectionWidth(section);
    // A measuring handler may delete the item it measures: it goes once
    // the walk is over.
    HoldingDeletions([&] {
        items_->Iterate(
            true,
            [&](TGtTreeItem* item, int, bool&, void*, TCustomGtTree*) {
                // Each item the walk yields is measured, and the widest cell wins.
                width = std::max<int>(width, MeasureCell(item, sectionIndex).cx);
            },
            nullptr);
    });
    // Clamped to the section's limits: a widest cell of 300 with MaxWidth 200 gives 200.
    section->SetWidth(std::clamp(width, section->MinWidth(), section->MaxWidth()));
    // The owner is told once the width is set, and the view is then marked as for a resize by
    // dragging.
    DoColumnResize(sectionIndex);
    const TGtUpdateScope update(*this);
    Mark(verticalLines_ ? wRepaintAll : wRefill | wRepaintRows);
}

void TCustomGtTree::AutoSizeAllColumns()
{
    // A nested call made from AutoSizeColumn's handlers returns at once; the TFlagScope holds the
    // flag for the whole loop.
    if (inAutoSizeAll_) return;
    const TFlagScope sizing(inAutoSizeAll_);
    // Sections are visited in header position order, not number order, and Count is read again on
    // each pass.
    for (int i = 0; i < header_->Sections()->Count(); ++i) {
        TGtHeaderSection* section = header_->Sections()->ItemByPosition(i);
        if (section->AutoSize()) AutoSizeColumn(section->Number());
    }
}
