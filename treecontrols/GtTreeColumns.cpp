// The tree's columns: what it does when its header's sections are clicked,
// resized, moved, shown, looked up in or auto-sized, and how a cell is
// measured.
#include "GtTree.h"

#include "FlagScope.h"
#include "GtTools.h"
#include "GtTreeView.h"
#include "ImageList.h"

#include <algorithm>

void TCustomGtTree::BindHeaderEvents()
{
    TGtHeader& h = *header_;
    h.OnSectionClick = [this](TCustomGtHeader*, TGtHeaderSection* section) { HeaderSectionClick(section); };
    h.OnSectionDraw = [this](TCustomGtHeader* sender, TGtHeaderSection* section, TRect r, bool pressed) {
        if (OnHeaderColumnDraw) OnHeaderColumnDraw(sender, section, r, pressed);
    };
    h.OnSectionResize = [this](TCustomGtHeader*, TGtHeaderSection* section) {
        DoColumnResize(section->Number());
        const TGtUpdateScope update(*this);
        Mark(verticalLines_ ? wRepaintAll : wRefill | wRepaintRows);
    };
    h.OnSectionMove = [this](TCustomGtHeader*, TGtHeaderSection* section, int from, int to) {
        {
            const TGtUpdateScope update(*this);
            Mark(wRepaintAll);
        }
        if (OnHeaderColumnMove) OnHeaderColumnMove(this, section, from, to);
    };
    h.OnSectionDelete = [this](TCustomGtHeader*, TGtHeaderSection*) {
        const TGtUpdateScope update(*this);
        if (header_->Sections()->Count() <= 1) SetShowColumns(false);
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
        if (header_->SectionsWidth() < view_->Width()) {
            header_->Invalidate();
            SetLeftPosition(0);
        }
    };
    h.OnSectionCreate = [this](TCustomGtHeader*, TGtHeaderSection*) { LayoutPieces(); };
    h.OnSectionChange = [this](TCustomGtHeader*, TGtHeaderSection* section, TSectionChangeMode change) {
        if (!section->Visible()) return;
        if (change == scmAlign || (change == scmStyle && OwnerDrawByColumn)) {
            const TGtUpdateScope update(*this);
            Mark(wRepaintAll);
        } else if (change == scmPassword) {
            view_->Invalidate();
        }
    };
    h.OnHeaderLookup = [this](TObject*, TGtHeaderSection* section, std::string& text) {
        if (OnHeaderLookup) OnHeaderLookup(this, section, text);
        HeaderLookup(section, text);
    };
    h.OnHeaderLookupDone = [this](TObject*, TGtHeaderSection* section, const std::string& text, bool accepted) {
        if (OnHeaderLookupDone) OnHeaderLookupDone(this, section, text, accepted);
    };
    h.OnSectionExpand = [this](TCustomGtHeader*, TGtHeaderSection* section) {
        const TGtUpdateScope update(*this);
        if (OnHeaderSectionExpand) OnHeaderSectionExpand(this, section);
        Mark(wRepaintAll);
    };
    h.OnSectionCollapse = [this](TCustomGtHeader*, TGtHeaderSection* section) {
        const TGtUpdateScope update(*this);
        if (OnHeaderSectionCollapse) OnHeaderSectionCollapse(this, section);
        Mark(wRepaintAll);
    };
    h.OnSectionAutoSize = [this](TCustomGtHeader*, TGtHeaderSection* section) {
        if (AutoResizeColumns || section->AutoSize())
            AutoSizeColumn(section->Number());
        else if (OnHeaderSectionAutoSize)
            OnHeaderSectionAutoSize(this, section->Number());
    };
    h.OnFilterCall = [this](TCustomGtHeader*, TGtHeaderSection* section) {
        if (OnHeaderSectionFilterCall) OnHeaderSectionFilterCall(this, section->Number());
    };
    h.OnMeasureSection = [this](TCustomGtHeader*, TGtHeaderSection* section, int& width) {
        if (OnHeaderSectionMeasure) OnHeaderSectionMeasure(this, section, width);
    };
    h.OnMouseDown = [this](TObject*, TMouseButton button, TShiftState shift, int x, int y) {
        if (view_->Editing()) view_->EndEdit(true);
        if (OnHeaderMouseDown) OnHeaderMouseDown(this, button, shift, x, y);
    };
    h.OnResize = [this](TObject*) {
        if (header_->Height() != headerHeightAtLayout_ && showColumns_) {
            const TGtUpdateScope update(*this);
            LayoutPieces();
            Mark(wRepaintAll | wRecount | wRepaintRows | wRefill);
            header_->SetLeftPos(leftPosition_);
        }
        if (OnHeaderResize) OnHeaderResize(this);
    };
}

void TCustomGtTree::HeaderLookup(TGtHeaderSection* section, const std::string& text)
{
    if (!AutoLookup) return;
    auto upper = [](std::string s) {
        CharUpperBuffA(s.data(), static_cast<DWORD>(s.size()));
        return s;
    };
    const std::string wanted = upper(text);
    TGtTreeItem* found = items_->LookForItem(ItemFocused(), section->Number(), false, false, true, nullptr,
                                             [&](TGtTreeItem* item, void*) {
                                                 return upper(item->CellText(section->Number())).rfind(wanted, 0) == 0;
                                             });
    if (!found) return;
    EnsureVisible(found);
    SetItemFocused(found);
}

SIZE TCustomGtTree::MeasureCell(TGtTreeItem* item, int sectionIndex)
{
    const int indent = itemIndent_;
    SIZE size{0, lineHeight_};
    const HDC dc = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, Font()->Handle());
    auto textSize = [&](const std::string& text) {
        TRect r{0, 0, 0, 0};
        UINT flags = DT_CALCRECT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
        if (rightAlignedText_) flags |= DT_RTLREADING;
        DrawTextA(dc, text.data(), static_cast<int>(text.size()), &r, flags);
        return SIZE{RectWidth(r), RectHeight(r)};
    };
    const bool mainCell = sectionIndex == -1 || sectionIndex == mainTreeColumn_;
    const TGtHeaderSection* section = header_->Sections()->ItemByNumber(sectionIndex);
    const bool ownerDrawn = OwnerDrawByColumn ? section && section->Style() == ElhsOwnerDraw
                                              : item->Text() == OwnerDrawMask;
    if (mainCell) {
        const bool wide = (showRoot_ && showLines_) || (showButtons_ && showRootButtons_);
        size.cx = (wide ? indent : indent / 5) + item->Level() * indent;
        if (showCheckboxes_ && item->ShowCheckBox()) size.cx += 2 + indent + 2;
        if (showImages_) {
            TCustomImageList* second = images2_ ? images2_ : images_;
            int pictures = 0;
            for (TCustomImageList* list : {second, images_}) {
                if (!list) continue;
                const bool state = item->Focused() || item->Selected() || item->Cut() ||
                                   (item->Expanded() && item->Count() > 0);
                const int index = list == images_ ? (state ? item->StateImageIndex() : item->ImageIndex())
                                                  : (state ? item->StateImageIndex2() : item->ImageIndex2());
                const bool empty = list == images_ ? ShowEmptyImages : ShowEmptyImages2;
                if (index < 0 && !empty) continue;
                if (pictures++ > 0) size.cx += indent / 3;
                size.cx += list->Width();
            }
        }
        size.cx += 3 * (indent / 5);
        if (!ownerDrawn) {
            const SIZE text = textSize(item->Text());
            size.cx += text.cx;
            size.cy = std::max<int>(size.cy, text.cy + 1);
        }
        size.cx += verticalLines_ ? 4 : 2;
    } else {
        std::string text = item->CellText(sectionIndex);
        if (section && section->Password()) text = "******";
        if (ownerDrawn) {
            size.cx = 3 * (indent / 5);
        } else {
            const SIZE measured = textSize(text);
            size.cx = 3 * (indent / 5) + measured.cx + 2 + 2;
            size.cy = std::max<int>(lineHeight_, measured.cy + 1);
        }
    }
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    return size;
}

void TCustomGtTree::AutoSizeColumn(int sectionIndex)
{
    TGtHeaderSection* section = header_->Sections()->ItemByNumber(sectionIndex);
    if (!section) return;
    int width = header_->MeasureSectionWidth(section);
    items_->Iterate(
        true,
        [&](TGtTreeItem* item, int, bool&, void*, TCustomGtTree*) {
            width = std::max<int>(width, MeasureCell(item, sectionIndex).cx);
        },
        nullptr);
    section->SetWidth(std::clamp(width, section->MinWidth(), section->MaxWidth()));
    DoColumnResize(sectionIndex);
    const TGtUpdateScope update(*this);
    Mark(verticalLines_ ? wRepaintAll : wRefill | wRepaintRows);
}

void TCustomGtTree::AutoSizeAllColumns()
{
    if (inAutoSizeAll_) return;
    const TFlagScope sizing(inAutoSizeAll_);
    for (int i = 0; i < header_->Sections()->Count(); ++i) {
        TGtHeaderSection* section = header_->Sections()->ItemByPosition(i);
        if (section->AutoSize()) AutoSizeColumn(section->Number());
    }
}
