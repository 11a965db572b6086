/*
 * Lays out and runs a header of sections, the columns of a tree or grid. Each section keeps its
 * settings in one data record; its setters change that record and call back into the header to
 * repaint, resize, send change events or auto-size. The sections collection owns the sections,
 * gives each a free number and a unique tag, and writes them to and reads them from streams. The
 * header places visible sections left to right from the scroll offset, and hit-tests, measures and
 * fires events for them. With sticky sections it keeps each resizable section's share of the free
 * width and rescales and fits widths whenever the width, a section or its visibility changes. The
 * header holds plain pointers to sections, such as the pressed, hot and resized ones, and
 * ForgetSection must clear them before a section is freed.
 */
#include "GtHeader.h"

#include "Filer.h"
#include "Forms.h"
#include "GdiHandle.h"
#include "GtStreamBytes.h"
#include "GtTools.h"
#include "GtUIUtils.h"
#include "Hints.h"
#include "Menus.h"
#include "Streams.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Rounds to the nearest integer, halves to the even one.
int RoundEven(double value)
{
    // llrint rounds in the current floating-point mode, which is round-to-nearest-even by default,
    // so 2.5 gives 2 and 3.5 gives 4; the 64-bit result then goes through ClampToInt.
    return ClampToInt(std::llrint(value));
}

}

// ---- A section

TGtHeaderSection::TGtHeaderSection(TCustomGtHeader* header)
    : header_(header), lookupHistory_(std::make_unique<TStringList>())
{
}

// Its children are let go by the header, which forgets every section that
// leaves it.
TGtHeaderSection::~TGtHeaderSection() = default;

int TGtHeaderSection::Position() const
{
    // The place in the collection's list. It is -1 when the list does not hold this section, as
    // DeleteSection's check relies on.
    return header_->Sections()->IndexOf(this);
}

int TGtHeaderSection::Left() const
{
    const TGtHeaderSections& sections = *header_->Sections();
    // Only visible sections before this one count, summed in 64 bits before clamping. With widths
    // 50 (visible), 30 (hidden) and 40, the third section's Left is 50.
    int64_t left = 0;
    for (int i = 0; i < sections.Count(); ++i) {
        TGtHeaderSection* section = sections.At(i);
        if (section == this) break;
        if (section->Visible()) left += section->data_.Width;
    }
    return ClampToInt(left);
}

int TGtHeaderSection::Right() const
{
    // A hidden section takes no room, so its Right equals its Left.
    return Visible() ? ClampToInt(static_cast<int64_t>(Left()) + data_.Width) : Left();
}

bool TGtHeaderSection::Visible() const
{
    // The parents form no loop: setting and loading them refuse loops.
    for (const TGtHeaderSection* section = this; section; section = section->parent_) {
        // A section's own Expanded flag never hides it; only a collapsed ancestor does. A child
        // whose flag is visible, under a collapsed expandable parent, reports false.
        if (!section->data_.Visible) return false;
        if (section != this && !section->data_.Expanded) return false;
    }
    return true;
}

bool TGtHeaderSection::IsAncestorOf(const TGtHeaderSection* section) const
{
    // The walk starts at Section itself, so a section counts as its own ancestor, and
    // SetParentSection refuses to make a section its own parent.
    for (; section; section = section->parent_)
        if (section == this) return true;
    return false;
}

void TGtHeaderSection::Repaint()
{
    header_->RepaintSection(this);
}

void TGtHeaderSection::Changed(TSectionChangeMode change)
{
    header_->DoNotifySectionChange(this, change);
}

void TGtHeaderSection::AutoSizeIfAsked()
{
    if (data_.AutoSize) header_->DoSectionAutoSize(this);
}

void TGtHeaderSection::SetText(const std::string& text)
{
    // Like most setters here, an unchanged value returns at once, so repeats send no change event
    // and cause no repaint.
    if (text == data_.Text) return;
    data_.Text = text;
    AutoSizeIfAsked();
    header_->UpdateHeight();
    if (data_.Style == ElhsText) Repaint();
    Changed(scmCaption);
}

void TGtHeaderSection::SetStyle(TGtSectionStyle style)
{
    if (style == data_.Style) return;
    data_.Style = style;
    Changed(scmStyle);
    Repaint();
}

void TGtHeaderSection::SetAlignment(TGtSAlignment alignment)
{
    if (alignment == data_.Alignment) return;
    data_.Alignment = alignment;
    Changed(scmAlign);
    Repaint();
}

void TGtHeaderSection::SetPictureAlign(TGtSAlignment alignment)
{
    if (alignment == data_.PictureAlign) return;
    data_.PictureAlign = alignment;
    Repaint();
}

void TGtHeaderSection::SetFieldName(const std::string& name)
{
    if (name == data_.FieldName) return;
    data_.FieldName = name;
    Changed(scmFieldName);
}

void TGtHeaderSection::SetFieldType(TFieldTypes type)
{
    if (type == data_.FieldType) return;
    data_.FieldType = type;
    Changed(scmFieldType);
}

void TGtHeaderSection::SetEditable(bool editable)
{
    if (editable == data_.Editable) return;
    data_.Editable = editable;
    Changed(scmEditable);
}

void TGtHeaderSection::SetPassword(bool password)
{
    if (password == data_.Password) return;
    data_.Password = password;
    Changed(scmPassword);
}

void TGtHeaderSection::SetWidth(int width)
{
    // Width always goes through the header, so the min and max bounds and the sticky layout apply
    // to it.
    header_->SetSectionWidth(this, width);
}

void TGtHeaderSection::SetMinWidth(int width)
{
    if (width == data_.MinWidth) return;
    data_.MinWidth = width;
    // Raising MinWidth above the width widens the section. If MaxWidth is below the new minimum,
    // SetSectionWidth refuses the width and it stays as it was.
    if (data_.Width < width) SetWidth(width);
}

void TGtHeaderSection::SetMaxWidth(int width)
{
    if (width == data_.MaxWidth) return;
    data_.MaxWidth = width;
    if (data_.Width > width) SetWidth(width);
}

void TGtHeaderSection::SetSortMode(TGtSSortMode mode)
{
    if (mode == data_.SortMode) return;
    TGtHeaderSections& sections = *header_->Sections();
    // Only one section sorts at a time. Every section's mode is cleared straight in its record,
    // with no repaint each, before this one's is set.
    for (int i = 0; i < sections.Count(); ++i) sections.At(i)->data_.SortMode = hsmNone;
    data_.SortMode = mode;
    AutoSizeIfAsked();
    // The whole header is redrawn, because the section that lost its mark may be any of them. This
    // happens only when this section shows its mark.
    if (header_->HandleAllocated() && showSortMark_) header_->Invalidate();
}

void TGtHeaderSection::SetShowSortMark(bool show)
{
    if (show == showSortMark_) return;
    showSortMark_ = show;
    if (data_.SortMode != hsmNone) Repaint();
}

void TGtHeaderSection::SetVisible(bool visible)
{
    header_->SetSectionVisible(this, visible);
}

void TGtHeaderSection::SetImageIndex(int index)
{
    if (index == data_.ImageIndex) return;
    data_.ImageIndex = index;
    AutoSizeIfAsked();
    Repaint();
}

void TGtHeaderSection::SetResizable(bool resizable)
{
    // No equality check: each call recounts the sticky shares, unless the header is still loading.
    data_.Resizable = resizable;
    // Sticky sections are set again: the shares counted anew.
    if (header_->stickySections_ && !header_->Loading()) header_->UpdateProportions(true);
}

void TGtHeaderSection::SetExpandable(bool expandable)
{
    if (expandable == data_.Expandable) return;
    data_.Expandable = expandable;
    // Children lose this section as their parent, so a collapsed state they can no longer change
    // cannot keep them hidden.
    if (!expandable) {
        bool released = false;
        TGtHeaderSections& sections = *header_->Sections();
        for (int i = 0; i < sections.Count(); ++i) {
            if (sections.At(i)->parent_ != this) continue;
            sections.At(i)->parent_ = nullptr;
            released = true;
        }
        // No redraw while the header is being destroyed.
        if (released && !(header_->ComponentState() & csDestroying)) header_->Invalidate();
    }
    AutoSizeIfAsked();
}

void TGtHeaderSection::SetExpanded(bool expanded)
{
    // A section that is not expandable keeps its Expanded flag as it is.
    if (expanded == data_.Expanded || !data_.Expandable) return;
    data_.Expanded = expanded;
    header_->Invalidate();
}

void TGtHeaderSection::SetParentSection(TGtHeaderSection* parent)
{
    if (parent == parent_) return;
    // A parent that is this section or one of its descendants would make a loop, and it is ignored
    // without any error.
    if (parent && IsAncestorOf(parent)) return;
    parent_ = parent;
    header_->DoVisChanged(this);
    header_->UpdateHeight();
    header_->Invalidate();
}

void TGtHeaderSection::SetPopupMenu(TPopupMenu* menu)
{
    if (menu == popupMenu_) return;
    popupMenu_ = menu;
    // The name is kept in the record so that Loaded can find the menu on the owner form again
    // after streaming. The free notification lets Notification clear popupMenu_ when the menu is
    // destroyed.
    data_.PopupMenuName = menu ? menu->Name() : std::string();
    if (menu) header_->FreeNotification(menu);
}

namespace {

// A header with a lookup or a filter button is at least 17 pixels high.
void MakeRoomForButtons(TCustomGtHeader& header)
{
    // Only heights of 1 to 16 grow; a height of 0 is left alone.
    if (header.Height() >= 1 && header.Height() <= 16) header.SetHeight(17);
}

}

void TGtHeaderSection::SetLookupEnabled(bool enabled)
{
    if (enabled == data_.LookupEnabled) return;
    data_.LookupEnabled = enabled;
    // Lookup and filter buttons share one spot, so turning one on turns the other off.
    if (enabled) data_.FilterEnabled = false;
    MakeRoomForButtons(*header_);
    AutoSizeIfAsked();
    Repaint();
}

void TGtHeaderSection::SetFilterEnabled(bool enabled)
{
    if (enabled == data_.FilterEnabled) return;
    data_.FilterEnabled = enabled;
    if (enabled) data_.LookupEnabled = false;
    MakeRoomForButtons(*header_);
    AutoSizeIfAsked();
    Repaint();
}

void TGtHeaderSection::SetFilterIsActive(bool active)
{
    if (active == filterIsActive_) return;
    filterIsActive_ = active;
    if (data_.FilterEnabled) Repaint();
}

void TGtHeaderSection::SetLookupHistory(const TStrings* history)
{
    lookupHistory_->Assign(history);
}

void TGtHeaderSection::SetParentColor(bool parentColor)
{
    if (parentColor == data_.ParentColor) return;
    data_.ParentColor = parentColor;
    Repaint();
}

void TGtHeaderSection::SetColor(TColor color)
{
    if (color == data_.Color) return;
    data_.Color = color;
    // An explicit colour stops the section from taking the parent's colour.
    data_.ParentColor = false;
    Repaint();
}

void TGtHeaderSection::SetFontColor(TColor color)
{
    if (color == data_.FontColor) return;
    data_.FontColor = color;
    data_.ParentColor = false;
    Repaint();
}

void TGtHeaderSection::SetUseMainStyle(bool use)
{
    if (use == data_.UseMainStyle) return;
    data_.UseMainStyle = use;
    if (auto* owner = dynamic_cast<TControl*>(header_->Owner())) owner->Invalidate();
}

void TGtHeaderSection::SetTextLayout(TTextLayout layout)
{
    // The layout is stored in the record as a byte and compared through TextLayout().
    if (layout == TextLayout()) return;
    data_.TextLayout = static_cast<uint8_t>(layout);
    Repaint();
}

void TGtHeaderSection::SetAutoSize(bool autoSize)
{
    if (autoSize == data_.AutoSize) return;
    data_.AutoSize = autoSize;
    AutoSizeIfAsked();
}

void TGtHeaderSection::Assign(const TPersistent* source)
{
    // Fields are copied into the record directly, so no change events, auto-sizing or sticky
    // layout run, and Width is taken without the MinWidth/MaxWidth check. Only the sort mode goes
    // through its setter, which clears every other section's mode.
    auto* from = dynamic_cast<const TGtHeaderSection*>(source);
    if (!from) {
        TPersistent::Assign(source);
        return;
    }
    // The look and behaviour of the column: its number, tag and field stay
    // this section's own.
    const TGtSectionData& d = from->data_;
    data_.Hint = d.Hint;
    data_.Visible = d.Visible;
    data_.Style = d.Style;
    data_.Text = d.Text;
    data_.Width = d.Width;
    data_.MinWidth = d.MinWidth;
    data_.MaxWidth = d.MaxWidth;
    SetSortMode(d.SortMode);
    data_.AllowClick = d.AllowClick;
    data_.Alignment = d.Alignment;
    data_.Expandable = d.Expandable;
    data_.Expanded = d.Expanded;
    // The parent is matched by number among this header's own sections, so copying from another
    // header links to this header's section with the same number, or to none. One that would form
    // a loop is dropped.
    TGtHeaderSection* parent = from->parent_ ? header_->Sections()->ItemByNumber(from->parent_->Number()) : nullptr;
    parent_ = parent && !IsAncestorOf(parent) ? parent : nullptr;
    SetPopupMenu(from->popupMenu_);
    data_.LookupEnabled = d.LookupEnabled;
    data_.UseMainStyle = d.UseMainStyle;
    data_.TextLayout = d.TextLayout;
    data_.FilterEnabled = d.FilterEnabled;
    data_.ParentColor = d.ParentColor;
    data_.FontColor = d.FontColor;
    data_.Color = d.Color;
    data_.AutoSize = d.AutoSize;
    data_.PictureAlign = d.PictureAlign;
    data_.Resizable = d.Resizable;
    data_.ClickSelect = d.ClickSelect;
    data_.Password = d.Password;
    data_.ImageIndex = d.ImageIndex;
    data_.Editable = d.Editable;
    header_->Invalidate();
}

// ---- The sections

TGtHeaderSections::TGtHeaderSections(TCustomGtHeader* header) : header_(header)
{
}

TGtHeaderSections::~TGtHeaderSections()
{
    // Clear frees the sections without delete events, because the header may already be half gone.
    Clear();
}

TGtHeaderSection* TGtHeaderSections::CreateSection()
{
    return new TGtHeaderSection(header_);
}

int TGtHeaderSections::IndexOf(const TGtHeaderSection* section) const
{
    // The list stores non-const pointers, so the cast is needed for lookups only; nothing is
    // changed through it.
    return list_.IndexOf(const_cast<TGtHeaderSection*>(section));
}

TGtHeaderSection* TGtHeaderSections::ItemByNumber(int number) const
{
    // Numbers stay unique but need not match positions after a move, so lookups scan the list.
    for (int i = 0; i < Count(); ++i)
        if (At(i)->Number() == number) return At(i);
    return nullptr;
}

TGtHeaderSection* TGtHeaderSections::ItemByPosition(int index) const
{
    return static_cast<TGtHeaderSection*>(list_.Get(index));
}

TGtHeaderSection* TGtHeaderSections::FindByTag(int tag) const
{
    for (int i = 0; i < Count(); ++i)
        if (At(i)->UniqueTag() == tag) return At(i);
    return nullptr;
}

TGtHeaderSection* TGtHeaderSections::LastVisibleSection() const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (At(i)->Visible()) return At(i);
    return nullptr;
}

TGtHeaderSection* TGtHeaderSections::PrevVisibleSection(const TGtHeaderSection* section) const
{
    for (int i = IndexOf(section) - 1; i >= 0; --i)
        if (At(i)->Visible()) return At(i);
    return nullptr;
}

TGtHeaderSection* TGtHeaderSections::InsertSection(int index)
{
    // A handler that raises leaves the section in place and the updates
    // running again.
    const TGtUpdateScope update(*header_);
    // The unique_ptr owns the section until the list takes it, so a failing Insert frees it. The
    // number is the lowest one not in use: with numbers 0, 1 and 3, the new section gets 2.
    std::unique_ptr<TGtHeaderSection> made(CreateSection());
    int number = 0;
    while (ItemByNumber(number)) ++number;
    made->data_.Number = number;
    // A tag from the section's identity, made unique.
    auto tag = static_cast<int>(reinterpret_cast<uintptr_t>(made.get()) >> 4 & 0x7FFFFFFF);
    while (FindByTag(tag)) tag = tag == INT_MAX ? 0 : tag + 1;
    made->data_.UniqueTag = tag;
    // An index outside 0..Count raises the list's own error.
    list_.Insert(index, made.get());
    TGtHeaderSection* section = made.release();
    // With n sections before the insert, the lowest free number is at most n. After the insert
    // there are n + 1 sections, so InvalidateFrom's range check passes.
    header_->InvalidateFrom(number);
    header_->DoSectionCreate(section);
    return section;
}

void TGtHeaderSections::DeleteSection(TGtHeaderSection* section)
{
    const int index = IndexOf(section);
    if (!section || index < 0) throw EGtError("Invalid section");
    // After a deletion every number equals its position again, which moves do not do. The header's
    // pointers and the children's parents are cleared before the delete event, so the handler sees
    // a live section that is already out of the list.
    list_.RemoveAt(index);
    for (int i = 0; i < Count(); ++i) At(i)->data_.Number = i;
    header_->ForgetSection(section);
    header_->DoSectionDelete(section);
    delete section;
    header_->Invalidate();
}

void TGtHeaderSections::MoveSection(TGtHeaderSection* section, int newIndex)
{
    const int index = IndexOf(section);
    if (index < 0) throw EGtError("Invalid section");
    if (index == newIndex) return;
    // A move keeps every number, so numbers and positions can differ afterwards.
    list_.Move(index, newIndex);
    header_->DoSectionMove(section, index, newIndex);
    header_->Invalidate();
}

void TGtHeaderSections::Clear()
{
    // Sections are taken from the end one by one, and each is forgotten by the header before it is
    // freed. Unlike DeleteSection, no event fires.
    while (Count() > 0) {
        TGtHeaderSection* section = At(Count() - 1);
        list_.RemoveAt(Count() - 1);
        header_->ForgetSection(section);
        delete section;
    }
    list_.Clear();
}

void TGtHeaderSections::Assign(const TPersistent* source)
{
    auto* from = dynamic_cast<const TGtHeaderSections*>(source);
    if (!from) {
        TPersistent::Assign(source);
        return;
    }
    // Without this check, deleting every section would also empty the source.
    if (from == this) return;
    while (Count() > 0) DeleteSection(At(Count() - 1));
    for (int i = 0; i < from->Count(); ++i) AddSection()->Assign(from->At(i));
    header_->UpdateProportions(false);
}

void TGtHeaderSections::SaveToStream(TStream& stream) const
{
    std::vector<TGtSectionData> records;
    for (int i = 0; i < Count(); ++i) {
        records.push_back(At(i)->data_);
        // Parents are written as numbers, with -1 for none. The rest of the record goes out as it
        // is.
        records.back().ParentNumber = At(i)->parent_ ? At(i)->parent_->Number() : -1;
    }
    TGtStreamSink sink(stream);
    WriteHeaderSections(sink, records);
}

void TGtHeaderSections::DefineProperties(TFiler& filer)
{
    filer.DefineBinaryProperty(
        "Data", [this](TStream& stream) { ReadData(stream); }, [this](TStream& stream) { SaveToStream(stream); },
        true);
}

void TGtHeaderSections::ReadData(TStream& stream)
{
    LoadFromStream(stream);
}

void TGtHeaderSections::LoadFromStream(TStream& stream)
{
    TGtStreamSource source(stream);
    bool tagsStored = false;
    // Everything is read and the parents are resolved before anything is cleared, so a stream that
    // fails to read leaves the current sections untouched.
    const std::vector<TGtSectionData> records = ReadHeaderSections(source, &tagsStored);
    const std::vector<int> parents = ResolveSectionParents(records);
    // The loading count is lowered again on every path, whether or not the loop raises.
    ++header_->loadingCount_;
    try {
        Clear();
        for (const TGtSectionData& record : records) {
            TGtHeaderSection* section = AddSection();
            // Older forms hold no tags: the section keeps the one it was
            // given.
            const int tag = section->data_.UniqueTag;
            // The whole record replaces the section's own, including its number.
            section->data_ = record;
            if (!tagsStored) section->data_.UniqueTag = tag;
        }
        // Parents are linked only once every section exists, because a parent may come after its
        // child. The resolved values are positions in the new list.
        for (int i = 0; i < Count(); ++i) At(i)->parent_ = parents[i] >= 0 ? At(parents[i]) : nullptr;
    } catch (...) {
        --header_->loadingCount_;
        throw;
    }
    --header_->loadingCount_;
    // The sections come in the order they were shown in: the header's
    // order setting, streamed before them, holds for them already.
    header_->reversed_ = header_->rightAlignedOrder_;
    header_->Invalidate();
}

// ---- The header

TCustomGtHeader::TCustomGtHeader(TComponent* owner) : TCustomControl(owner)
{
    SetControlStyle(csCaptureMouse | csClickEvents | csOpaque | csDoubleClicks | csReplicatable |
                    csDisplayDragImage | csReflector);
    SetTabStop(false);
    // The first height comes from the font plus two system border heights and 6 pixels.
    // UpdateHeight later applies its own minimum.
    SetHeight(std::abs(Font()->GetHeight()) + 2 * GetSystemMetrics(SM_CYBORDER) + 6);
    DragMode = dmManual;
    DragCursor = Cursor();
    // Image-list changes during painting are ignored, because resizing or invalidating from inside
    // a paint would start the paint over.
    imageLink_.OnChange = [this](TObject*) {
        if (painting_) return;
        UpdateHeight();
        Invalidate();
    };
    const HINSTANCE module = GetModuleHandleA(nullptr);
    // The sort, arrow and point glyphs are bitmaps loaded by name from the running module's
    // resources.
    ascendingGlyph_.LoadFromResourceName(module, "GTHEADERASCBMP");
    descendingGlyph_.LoadFromResourceName(module, "GTHEADERDESCBMP");
    leftGlyph_.LoadFromResourceName(module, "GTHEADERLEFTBMP");
    rightGlyph_.LoadFromResourceName(module, "GTHEADERRIGHTBMP");
    pointGlyph_.LoadFromResourceName(module, "GTHEADERPOINTBMP");
    SetColor(clBtnFace);
    SetAlign(alTop);
}

TCustomGtHeader::~TCustomGtHeader()
{
    Destroying();
    // Unregistering first keeps the image list from calling the link of a header that is gone.
    if (images_) images_->UnRegisterChanges(&imageLink_);
    delete lookupBox_;
    // The sections go while the collection they look each other up in is
    // whole.
    if (sections_) sections_->Clear();
    sections_.reset();
}

TGtHeaderSections* TCustomGtHeader::Sections() const
{
    // Made on first use, once the object is whole: a derived header's
    // CreateSections makes them.
    if (!sections_) sections_.reset(const_cast<TCustomGtHeader*>(this)->CreateSections());
    return sections_.get();
}

TGtHeaderSections* TCustomGtHeader::CreateSections()
{
    return new TGtHeaderSections(this);
}

bool TCustomGtHeader::ParentLoading() const
{
    return Parent() && (Parent()->ComponentState() & csLoading);
}

void TCustomGtHeader::ForgetSection(const TGtHeaderSection* section)
{
    // A null section clears nothing, since only null pointers equal it, and then returns.
    for (TGtHeaderSection** held : {&pressedSection_, &hintSection_, &lookupSection_, &hotSection_, &resizeSection_,
                                    &dragSection_, &dropTarget_})
        if (*held == section) *held = nullptr;
    if (!section) return;
    // Children let go of the parent, so Visible never follows a freed pointer.
    for (int i = 0; i < Sections()->Count(); ++i)
        if (Sections()->At(i)->parent_ == section) Sections()->At(i)->parent_ = nullptr;
    // The lookup box closes when its section has just been forgotten.
    if (lookupActive_ && !lookupSection_) {
        lookupActive_ = false;
        if (lookupBox_) lookupBox_->Hide();
    }
}

// ---- Properties

void TCustomGtHeader::SetFlat(bool flat)
{
    if (flat == flat_) return;
    flat_ = flat;
    Invalidate();
}

void TCustomGtHeader::SetInvertSortArrows(bool invert)
{
    if (invert == invertSortArrows_) return;
    invertSortArrows_ = invert;
    Invalidate();
}

void TCustomGtHeader::SetFilterColor(TColor color)
{
    if (color == filterColor_) return;
    filterColor_ = color;
    // Only sections that show a filter button not yet active are drawn in this colour, so only
    // those repaint.
    for (int i = 0; i < Sections()->Count(); ++i)
        if (TGtHeaderSection* s = Sections()->At(i); s->Visible() && s->FilterEnabled() && !s->FilterIsActive())
            s->Repaint();
}

void TCustomGtHeader::SetActiveFilterColor(TColor color)
{
    if (color == activeFilterColor_) return;
    activeFilterColor_ = color;
    for (int i = 0; i < Sections()->Count(); ++i)
        if (TGtHeaderSection* s = Sections()->At(i); s->Visible() && s->FilterEnabled() && s->FilterIsActive())
            s->Repaint();
}

void TCustomGtHeader::SetLockHeight(bool lock)
{
    if (lock == lockHeight_) return;
    lockHeight_ = lock;
    // Unlocking recounts the height at once, except while the parent form is still loading.
    if (!lock && !ParentLoading()) UpdateHeight();
}

void TCustomGtHeader::SetRightAlignedText(bool value)
{
    if (value == rightAlignedText_) return;
    rightAlignedText_ = value;
    // Text alignment is a window style, so it takes effect only in a new window.
    if (HandleAllocated()) RecreateWnd();
}

void TCustomGtHeader::SetRightAlignedOrder(bool value)
{
    if (value == rightAlignedOrder_) return;
    rightAlignedOrder_ = value;
    // During loading the order is applied later, by Loaded.
    if (!Loading()) ApplyOrder();
}

void TCustomGtHeader::ApplyOrder()
{
    // However often it is applied, the order is reversed once for each
    // change of the setting.
    if (reversed_ == rightAlignedOrder_) return;
    reversed_ = rightAlignedOrder_;
    const int count = Sections()->Count();
    // Moving the last section to 0, 1, 2 and so on reverses the list. With A B C D this gives D A
    // B C, then D C A B, then D C B A.
    for (int i = 0; i + 1 < count; ++i) Sections()->list_.Move(count - 1, i);
    Invalidate();
}

void TCustomGtHeader::SetStickySections(bool value)
{
    if (value == stickySections_) return;
    stickySections_ = value;
    // Turning sticky on counts the shares from the widths the sections have now.
    if (value && !Loading()) UpdateProportions(true);
}

void TCustomGtHeader::SetImages(TCustomImageList* images)
{
    if (images == images_) return;
    if (images_) images_->UnRegisterChanges(&imageLink_);
    images_ = images;
    if (images_) {
        images_->RegisterChanges(&imageLink_);
        images_->FreeNotification(this);
    }
    if (!lockHeight_) UpdateHeight();
    if (!painting_) Invalidate();
}

void TCustomGtHeader::SetTracking(bool tracking)
{
    if (tracking == tracking_) return;
    tracking_ = tracking;
    // Without tracking no section stays hot, so its highlight is cleared and redrawn.
    if (!tracking) {
        hotSection_ = nullptr;
        Invalidate();
    }
}

void TCustomGtHeader::SetLeftPos(int x)
{
    if (x == leftPos_) return;
    leftPos_ = x;
    Invalidate();
}

void TCustomGtHeader::UpdateHeight()
{
    if (lockHeight_ || Loading()) return;
    // The height is at least 17 pixels, the font height plus 8, or the image height, whichever is
    // greatest.
    int height = std::max(17, std::abs(Font()->GetHeight()) + 8);
    if (images_) height = std::max(height, images_->Height());
    if (ClientHeight() != height) SetClientHeight(height);
}

void TCustomGtHeader::EndUpdate()
{
    // Extra calls at a count of zero do nothing; only the outermost EndUpdate updates.
    if (updateCount_ > 0 && --updateCount_ == 0) Update();
}

void TCustomGtHeader::Update()
{
    if (updateCount_ == 0) TCustomControl::Update();
}

void TCustomGtHeader::InvalidateFrom(int number)
{
    // The check is against the count, but numbers may have gaps after moves. When no section has
    // the number, left is 0 and the whole width is redrawn.
    if (number < 0 || number >= Sections()->Count()) throw EGtError("Index out of bounds");
    if (!HandleAllocated()) return;
    const TGtHeaderSection* section = Sections()->ItemByNumber(number);
    const int left = section ? section->Left() - leftPos_ : 0;
    const TRect r{left, 0, ClientWidth(), ClientHeight()};
    InvalidateRect(Handle(), &r, FALSE);
}

void TCustomGtHeader::RepaintSection(TGtHeaderSection* section)
{
    if (!section || !section->Visible() || !HandleAllocated()) return;
    BeginUpdate();
    // Section edges are in content coordinates, so the scroll offset leftPos_ is taken off to
    // reach client coordinates.
    const TRect r{section->Left() - leftPos_, 0, section->Right() - leftPos_, ClientHeight() - 1};
    InvalidateRect(Handle(), &r, FALSE);
    EndUpdate();
}

int TCustomGtHeader::SectionsWidth() const
{
    int64_t width = 0;
    for (int i = 0; i < Sections()->Count(); ++i)
        if (Sections()->At(i)->Visible()) width += Sections()->At(i)->Width();
    return ClampToInt(width);
}

TGtHeaderSection* TCustomGtHeader::GetSectionAt(int x) const
{
    // The client x plus leftPos_ is a content position. With visible widths 50 and 40, leftPos_ 10
    // and x 45, the position is 55: 50 is not past it, 90 is, so the second section is hit. A
    // point past every section gives null.
    const int64_t at = static_cast<int64_t>(x) + leftPos_;
    int64_t right = 0;
    for (int i = 0; i < Sections()->Count(); ++i) {
        TGtHeaderSection* section = Sections()->At(i);
        if (!section->Visible()) continue;
        right += section->Width();
        if (right > at) return section;
    }
    return nullptr;
}

TRect TCustomGtHeader::GetSectionRect(int number) const
{
    const TGtHeaderSection* section = Sections()->ItemByNumber(number);
    if (!section) return TRect{};
    const int left = section->Left();
    return TRect{left, 0, ClampToInt(static_cast<int64_t>(left) + section->Width()), Height()};
}

bool TCustomGtHeader::InResizeArea(int x, TGtHeaderSection*& section) const
{
    TGtHeaderSection* under = GetSectionAt(x);
    if (under) {
        // Sections narrower than 15 pixels have no grip, so a click on them never resizes.
        if (under->Width() < 15) return false;
        // Each boundary has a 5-pixel grip on either side. The right part belongs to this section,
        // and the left part to the previous visible one.
        if (x >= under->Right() - leftPos_ - 5) {
            section = under;
            return true;
        }
        if (x < under->Left() - leftPos_ + 5) {
            section = Sections()->PrevVisibleSection(under);
            return section != nullptr;
        }
        return false;
    }
    TGtHeaderSection* last = Sections()->LastVisibleSection();
    // Past the last section, a point within 5 pixels of its end still resizes it.
    if (last && x < last->Right() - leftPos_ + 5) {
        section = last;
        return true;
    }
    return false;
}

TCustomGtHeader::TZone TCustomGtHeader::ZoneAt(const TGtHeaderSection* section, int x, int y) const
{
    if (!section || section->Width() <= 14) return zNone;
    // The buttons sit at the right end, with a four pixels in from the edge: expand in rows 2 to
    // 9, filter or lookup in rows 12 to 16. Filter is tested before lookup.
    const int a = section->Right() - leftPos_ - 4;
    if (section->Expandable() && x >= a - 7 && x <= a && y >= 2 && y <= 9) return zExpand;
    if (section->FilterEnabled() && x >= a - 6 && x <= a && y >= 12 && y <= 16) return zFilter;
    if (section->LookupEnabled() && x >= a - 7 && x <= a && y >= 12 && y <= 16) return zLookup;
    return zNone;
}

// ---- Sticky sections

int64_t TCustomGtHeader::TotalWidth() const
{
    int64_t total = 0;
    for (int i = 0; i < Sections()->Count(); ++i)
        if (Sections()->At(i)->Visible()) total += Sections()->At(i)->Width();
    return total;
}

int TCustomGtHeader::FixedWidth() const
{
    int64_t fixed = 0;
    for (int i = 0; i < Sections()->Count(); ++i)
        if (TGtHeaderSection* s = Sections()->At(i); s->Visible() && !s->Resizable()) fixed += s->Width();
    return ClampToInt(fixed);
}

void TCustomGtHeader::UpdateProportions(bool emptyAsOne)
{
    // A share is the width over the header width minus the fixed sections. A header of 500 with
    // 100 fixed gives a 200-wide section 0.4. With no room, emptyAsOne counts the room as 1;
    // otherwise every share is 0.
    int available = HeaderWidth() - FixedWidth();
    if (available == 0 && emptyAsOne) available = 1;
    for (int i = 0; i < Sections()->Count(); ++i) {
        TGtHeaderSection* s = Sections()->At(i);
        const bool share = s->Visible() && s->Resizable() && available != 0;
        s->proportion_ = share ? static_cast<double>(s->Width()) / available : 0;
    }
}

void TCustomGtHeader::StickyResize()
{
    // The flag sends width and visibility setters down their plain path while this runs, so they
    // do not rescale again.
    stickyResizing_ = true;
    const int client = ClientWidth();
    // When the header grows, fixed sections shrunk earlier get back their saved width, limited to
    // the client width. A saved width of -1 means the section has none.
    if (client > lastClientWidth_) {
        for (int i = Sections()->Count() - 1; i >= 0; --i) {
            TGtHeaderSection* s = Sections()->At(i);
            if (!s->Visible() || s->Resizable() || s->savedWidth_ < 0) continue;
            s->data_.Width = std::min(s->savedWidth_, client);
            if (s->data_.Width == s->savedWidth_) s->savedWidth_ = -1;
        }
    }
    int available = HeaderWidth() - FixedWidth();
    if (available == 0) available = 1;
    for (int i = 0; i < Sections()->Count(); ++i)
        if (TGtHeaderSection* s = Sections()->At(i); s->Visible() && s->Resizable())
            s->data_.Width = std::max(0, RoundEven(s->proportion_ * available));
    FitSections(nullptr);
    lastClientWidth_ = client;
    stickyResizing_ = false;
}

void TCustomGtHeader::FitSections(TGtHeaderSection* except)
{
    const int64_t client = ClientWidth();
    const int count = Sections()->Count();
    // Each pass walks the candidates from the last to the first, once: a
    // section that cannot give or take more is passed by.
    auto shrink = [&](const std::function<bool(TGtHeaderSection*)>& candidate, bool save) {
        // Each shrink takes the whole excess from one section, clamped at 0, so the total ends at
        // client - 1. With a client of 400, a total of 450 and a last section of 100, that section
        // becomes 49 and the total 399. The pass stops once the total is below the client width.
        for (int i = count - 1; i >= 0 && client > 0; --i) {
            const int64_t total = TotalWidth();
            if (total < client) return;
            TGtHeaderSection* s = Sections()->At(i);
            if (!s->Visible() || s->Width() <= 0 || !candidate(s)) continue;
            if (save && s->savedWidth_ < 0) s->savedWidth_ = s->Width();
            s->data_.Width = static_cast<int>(std::max<int64_t>(0, s->Width() - (total - client + 1)));
        }
    };
    // Resizable sections give way first. Fixed ones and the section being set follow, and they
    // save their width so that later growth can give it back.
    shrink([&](TGtHeaderSection* s) { return s->Resizable() && s != except; }, false);
    shrink([&](TGtHeaderSection* s) { return !s->Resizable() || s == except; }, true);
    // If room is left, fixed sections shrunk earlier grow back toward their saved width, up to a
    // total of client - 1.
    for (int i = count - 1; i >= 0; --i) {
        const int64_t total = TotalWidth();
        if (total >= client - 1) break;
        TGtHeaderSection* s = Sections()->At(i);
        if (!s->Visible() || s->Resizable() || s->savedWidth_ <= s->Width()) continue;
        s->data_.Width = static_cast<int>(std::min<int64_t>(s->savedWidth_, s->Width() + client - total - 1));
        if (s->data_.Width == s->savedWidth_) s->savedWidth_ = -1;
    }
    // Whatever gap is left goes to the last resizable section other than Except.
    for (int i = count - 1; i >= 0; --i) {
        TGtHeaderSection* s = Sections()->At(i);
        if (!s->Visible() || !s->Resizable() || s == except) continue;
        s->data_.Width = static_cast<int>(std::max<int64_t>(0, s->Width() + client - TotalWidth() - 1));
        break;
    }
}

TGtHeaderSection* TCustomGtHeader::ScaleSections(const std::function<bool(int index)>& which, double factor)
{
    TGtHeaderSection* last = nullptr;
    for (int i = 0; i < Sections()->Count(); ++i) {
        TGtHeaderSection* s = Sections()->At(i);
        if (!s->Visible() || !s->Resizable() || !which(i)) continue;
        s->data_.Width = std::max(0, RoundEven(s->Width() * factor));
        last = s;
    }
    // The caller gives the last scaled section whatever rounding left over.
    return last;
}

namespace {

// Width / Divisor, where a divisor of 0 (a section reaching the header's
// end) counts as 1.
double Factor(int64_t width, int64_t divisor)
{
    return static_cast<double>(width) / static_cast<double>(divisor == 0 ? 1 : divisor);
}

}

void TCustomGtHeader::SetSectionWidth(TGtHeaderSection* section, int width)
{
    // A width outside MinWidth..MaxWidth is ignored without any error.
    if (width == section->Width() || width < section->MinWidth() || width > section->MaxWidth()) return;
    if (!stickySections_ || !section->Visible() || stickyResizing_ || Loading()) {
        section->data_.Width = width;
        // During a drag resize, repainting is left to the drag.
        if (section->Visible() && !resizeSection_) {
            UpdateHeight();
            Invalidate();
        }
        return;
    }
    const int position = section->Position();
    const int64_t header = HeaderWidth();
    const int64_t left = section->Left();
    TGtHeaderSection* scaled = nullptr;
    // The sections after this one scale so that the room right of it goes from header - old width
    // - left to header - width - left. With a header of 600, a left of 100 and a width going from
    // 200 to 300, the factor is 200/300, so sections of 150 and 150 become 100 and 100.
    if (position < Sections()->Count() - 1)
        scaled = ScaleSections([position](int i) { return i > position; },
                               Factor(header - width - left, header - section->Width() - left));
    section->data_.Width = width;
    if (scaled && TotalWidth() < header)
        scaled->data_.Width = static_cast<int>(scaled->Width() + header - TotalWidth());
    FitSections(section);
    UpdateProportions(false);
    InvalidateFrom(section->Number());
}

void TCustomGtHeader::SetSectionVisible(TGtHeaderSection* section, bool visible)
{
    if (visible == section->data_.Visible) return;
    // Under a hidden parent the section takes no room either way, so the layout stays as it is.
    const bool parentVisible = !section->parent_ || section->parent_->Visible();
    if (!stickySections_ || !parentVisible || stickyResizing_ || Loading()) {
        section->data_.Visible = visible;
        UpdateHeight();
        if (parentVisible && HandleAllocated()) InvalidateFrom(section->Number());
    } else {
        const int position = section->Position();
        const int last = Sections()->Count() - 1;
        const int64_t header = HeaderWidth();
        const int64_t left = section->Left();
        const int64_t shown = visible ? section->Width() : 0;
        const int64_t hidden = visible ? 0 : section->Width();
        section->data_.Visible = visible;
        // Hiding gives the section's width to the others, and showing takes it back. With a header
        // of 600, a left of 100 and a width of 200, hiding gives 500/300. For the last section
        // every other section scales, because none follow it.
        const double factor = Factor(header - shown - left, header - hidden - left);
        if (position == last)
            ScaleSections([last](int i) { return i != last; }, factor);
        else
            ScaleSections([position](int i) { return i > position; }, factor);
        FitSections(section);
        UpdateProportions(false);
    }
    Invalidate();
    DoVisChanged(section);
}

void TCustomGtHeader::Resize()
{
    TCustomControl::Resize();
    // The constructor sizes the header before it has sections.
    if (!sections_) return;
    for (int i = 0; i < Sections()->Count(); ++i)
        if (Sections()->At(i)->LookupEnabled() || Sections()->At(i)->FilterEnabled()) {
            MakeRoomForButtons(*this);
            break;
        }
    if (stickySections_ && !Loading()) StickyResize();
    if (lockHeight_) return;
    const int fontHeight = std::abs(Font()->GetHeight()) + 6;
    if (ClientHeight() != std::max(images_ ? images_->Height() : ClientHeight(), fontHeight)) UpdateHeight();
}

// ---- Measuring

int TCustomGtHeader::MeasureSectionWidth(TGtHeaderSection* section, int* textWidth)
{
    // A base of 27 pixels, with 8 more for an expand, lookup or filter button. Text 60 wide with a
    // 16-pixel image and a filter gives 27 + 8 + 16 + 60 = 111, and then at least MinWidth.
    int width = 10 + 17;
    if (section->Expandable() || section->LookupEnabled() || section->FilterEnabled()) width += 8;
    if (section->Style() == ElhsOwnerDraw) {
        int extra = 0;
        // For owner-drawn sections the handler adds its own extra width to the base.
        DoMeasureSection(section, extra);
        width += extra;
    } else {
        const int image = ImageOf(section);
        if (images_ && image >= 0) width += images_->Width();
        if (section->Style() != ElhsPictureOnly) {
            // The header's own font on a DC of the screen: no window needed.
            const HDC screen = GetDC(nullptr);
            const HGDIOBJ previous = SelectObject(screen, Font()->Handle());
            SIZE size{};
            const std::string& text = section->Text();
            GetTextExtentPoint32A(screen, text.data(), static_cast<int>(text.size()), &size);
            SelectObject(screen, previous);
            ReleaseDC(nullptr, screen);
            width += size.cx;
            // TextWidth is set only when text is measured; otherwise it keeps the caller's value.
            if (textWidth) *textWidth = size.cx;
        }
    }
    return std::max(width, section->MinWidth());
}

// ---- Events

int TCustomGtHeader::DoGetPicture(TGtHeaderSection* section)
{
    int index = -1;
    // With no handler the index stays -1.
    if (OnPictureNeeded) OnPictureNeeded(this, section, index);
    return index;
}

void TCustomGtHeader::DoVisChanged(TGtHeaderSection* section)
{
    if (OnSectionShowHide) OnSectionShowHide(this, section);
}

void TCustomGtHeader::DoSectionDelete(TGtHeaderSection* section)
{
    if (OnSectionDelete) OnSectionDelete(this, section);
}

void TCustomGtHeader::DoSectionMove(TGtHeaderSection* section, int oldPos, int newPos)
{
    if (OnSectionMove) OnSectionMove(this, section, oldPos, newPos);
}

void TCustomGtHeader::DoSectionResizing(TGtHeaderSection* section, TGtHResizingStates state, int width)
{
    if (OnSectionResizing) OnSectionResizing(this, section, state, width);
}

void TCustomGtHeader::DoSectionResize(TGtHeaderSection* section)
{
    if (OnSectionResize) OnSectionResize(this, section);
}

void TCustomGtHeader::DoSectionClick(TGtHeaderSection* section)
{
    if (OnSectionClick) OnSectionClick(this, section);
}

void TCustomGtHeader::DoSectionDraw(TGtHeaderSection* section, const TRect& r, bool pressed)
{
    if (OnSectionDraw) OnSectionDraw(this, section, r, pressed);
}

void TCustomGtHeader::DoNotifySectionChange(TGtHeaderSection* section, TSectionChangeMode change)
{
    if (OnSectionChange) OnSectionChange(this, section, change);
}

void TCustomGtHeader::DoSectionExpandEvent(TGtHeaderSection* section)
{
    if (OnSectionExpand) OnSectionExpand(this, section);
}

void TCustomGtHeader::DoSectionCollapseEvent(TGtHeaderSection* section)
{
    if (OnSectionCollapse) OnSectionCollapse(this, section);
}

void TCustomGtHeader::DoSectionCreate(TGtHeaderSection* section)
{
    if (OnSectionCreate) OnSectionCreate(this, section);
}

void TCustomGtHeader::DoSectionLookupEvent(TGtHeaderSection* section, std::string& text)
{
    if (OnHeaderLookup) OnHeaderLookup(this, section, text);
}

void TCustomGtHeader::DoSectionLookupDoneEvent(TGtHeaderSection* section, const std::string& text, bool accepted)
{
    if (OnHeaderLookupDone) OnHeaderLookupDone(this, section, text, accepted);
}

void TCustomGtHeader::DoSectionAutoSize(TGtHeaderSection* section)
{
    if (OnSectionAutoSize) OnSectionAutoSize(this, section);
}

void TCustomGtHeader::DoFilterCall(TGtHeaderSection* section)
{
    if (OnFilterCall) OnFilterCall(this, section);
}

void TCustomGtHeader::DoMeasureSection(TGtHeaderSection* section, int& width)
{
    if (OnMeasureSection) OnMeasureSection(this, section, width);
}

// ---- Component

void TCustomGtHeader::Loaded()
{
    TCustomControl::Loaded();
    // Popup menus come back by the stored name from the owning form. A name that finds no popup
    // menu leaves the section without one.
    if (TForm* form = GetOwnerForm(this)) {
        for (int i = 0; i < Sections()->Count(); ++i) {
            TGtHeaderSection* s = Sections()->At(i);
            if (s->data_.PopupMenuName.empty()) continue;
            if (auto* menu = dynamic_cast<TPopupMenu*>(form->FindComponent(s->data_.PopupMenuName)))
                s->SetPopupMenu(menu);
        }
    }
    // Work held back while loading runs now: first the shares, then the order.
    if (stickySections_) UpdateProportions(true);
    ApplyOrder();
}

void TCustomGtHeader::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    if (operation != opRemove) return;
    // Sections are not made here just to clear menus when the collection does not exist yet.
    if (component == images_) {
        images_ = nullptr;
        Invalidate();
    }
    if (!sections_) return;
    for (int i = 0; i < Sections()->Count(); ++i) {
        TGtHeaderSection* s = Sections()->At(i);
        if (s->popupMenu_ == component) s->popupMenu_ = nullptr;
    }
}

void TCustomGtHeader::DefineProperties(TFiler& filer)
{
    TCustomControl::DefineProperties(filer);
    Sections()->DefineProperties(filer);
}

void TCustomGtHeader::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    // Right-aligned text uses the window's right-alignment, right-to-left reading and left scroll
    // bar styles.
    if (rightAlignedText_) params.ExStyle |= WS_EX_RIGHT | WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR;
}

