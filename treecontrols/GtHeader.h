#pragma once
// The column header of the tree: a row of sections that can be clicked,
// resized and dragged with the mouse, hidden, nested under expandable
// parents, marked with sort arrows, given images or drawn by their owner,
// and that can carry a lookup box or a filter button. Sticky sections keep
// filling the header's width as it changes. The sections stream as one
// binary property, "Data".
#include "Exceptions.h"
#include "Graphics.h"
#include "GtHeaderData.h"
#include "GtList.h"
#include "ImageList.h"
#include "StdCtrls.h"
#include "StringLists.h"
#include "WinControls.h"

#include <functional>
#include <memory>
#include <string>

class TPopupMenu;
class TStream;

TVM_DECLARE_EXCEPTION(EGtError, Exception);

enum TGtHResizingStates { trsBegin, trsMove, trsEnd };
enum TSectionChangeMode { scmCaption, scmFieldName, scmFieldType, scmAlign, scmStyle, scmEditable, scmPassword };

class TCustomGtHeader;
class TGtHeaderSection;

using TGtHeaderSectionEvent = std::function<void(TCustomGtHeader* sender, TGtHeaderSection* section)>;
using TGtSectionRedrawEvent =
    std::function<void(TCustomGtHeader* sender, TGtHeaderSection* section, TRect r, bool pressed)>;
using TGtSectionResizingEvent = std::function<void(TCustomGtHeader* sender, TGtHeaderSection* section,
                                                   TGtHResizingStates state, int width)>;
using TGtSectionMoveEvent =
    std::function<void(TCustomGtHeader* sender, TGtHeaderSection* section, int oldPos, int newPos)>;
using TPictureNeededEvent =
    std::function<void(TCustomGtHeader* sender, TGtHeaderSection* section, int& imageIndex)>;
using TSectionChangeEvent =
    std::function<void(TCustomGtHeader* sender, TGtHeaderSection* section, TSectionChangeMode change)>;
using TGtHeaderLookupEvent = std::function<void(TObject* sender, TGtHeaderSection* section, std::string& text)>;
using TGtHeaderLookupDoneEvent =
    std::function<void(TObject* sender, TGtHeaderSection* section, const std::string& text, bool accepted)>;
using TGtMeasureSectionEvent =
    std::function<void(TCustomGtHeader* sender, TGtHeaderSection* section, int& width)>;

// One column. Besides its place in the display order it has a Number, its
// column number, which follows it when it moves, and a UniqueTag.
class TGtHeaderSection : public TPersistent {
public:
    explicit TGtHeaderSection(TCustomGtHeader* header);
    ~TGtHeaderSection() override;
    TGtHeaderSection(const TGtHeaderSection&) = delete;
    TGtHeaderSection& operator=(const TGtHeaderSection&) = delete;

    std::string ClassName() const override { return "TGtHeaderSection"; }
    // From another section: everything but its number and tag; the parent is
    // this header's section of the source parent's number.
    void Assign(const TPersistent* source) override;

    TCustomGtHeader* Header() const { return header_; }
    int Number() const { return data_.Number; }
    int UniqueTag() const { return data_.UniqueTag; }
    // Place in the display order.
    int Position() const;
    // The visible sections' widths before this one, and this one's end.
    int Left() const;
    int Right() const;

    const std::string& Text() const { return data_.Text; }
    void SetText(const std::string& text);
    TGtSectionStyle Style() const { return data_.Style; }
    void SetStyle(TGtSectionStyle style);
    int Width() const { return data_.Width; }
    // Widths outside MinWidth..MaxWidth are ignored.
    void SetWidth(int width);
    int MinWidth() const { return data_.MinWidth; }
    void SetMinWidth(int width);
    int MaxWidth() const { return data_.MaxWidth; }
    void SetMaxWidth(int width);
    TGtSSortMode SortMode() const { return data_.SortMode; }
    // Clears every other section's mark.
    void SetSortMode(TGtSSortMode mode);
    bool ShowSortMark() const { return showSortMark_; }
    void SetShowSortMark(bool show);
    bool AllowClick() const { return data_.AllowClick; }
    void SetAllowClick(bool allow) { data_.AllowClick = allow; }
    TGtSAlignment Alignment() const { return data_.Alignment; }
    void SetAlignment(TGtSAlignment alignment);
    TGtSAlignment PictureAlign() const { return data_.PictureAlign; }
    void SetPictureAlign(TGtSAlignment alignment);
    // The own flag, and the parent's being visible and expanded.
    bool Visible() const;
    bool OwnVisible() const { return data_.Visible; }
    void SetVisible(bool visible);
    int ImageIndex() const { return data_.ImageIndex; }
    void SetImageIndex(int index);
    const std::string& FieldName() const { return data_.FieldName; }
    void SetFieldName(const std::string& name);
    TFieldTypes FieldType() const { return data_.FieldType; }
    void SetFieldType(TFieldTypes type);
    bool Editable() const { return data_.Editable; }
    void SetEditable(bool editable);
    bool Password() const { return data_.Password; }
    void SetPassword(bool password);
    bool Resizable() const { return data_.Resizable; }
    void SetResizable(bool resizable);
    bool ClickSelect() const { return data_.ClickSelect; }
    void SetClickSelect(bool clickSelect) { data_.ClickSelect = clickSelect; }
    bool Expandable() const { return data_.Expandable; }
    // False lets go of every child.
    void SetExpandable(bool expandable);
    bool Expanded() const { return data_.Expanded; }
    void SetExpanded(bool expanded);
    TGtHeaderSection* ParentSection() const { return parent_; }
    // Refused when this section is the new parent or one of its ancestors.
    void SetParentSection(TGtHeaderSection* parent);
    TPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* menu);
    bool LookupEnabled() const { return data_.LookupEnabled; }
    void SetLookupEnabled(bool enabled);
    TStringList* LookupHistory() const { return lookupHistory_.get(); }
    void SetLookupHistory(const TStrings* history);
    bool FilterEnabled() const { return data_.FilterEnabled; }
    void SetFilterEnabled(bool enabled);
    bool FilterIsActive() const { return filterIsActive_; }
    void SetFilterIsActive(bool active);
    bool ParentColor() const { return data_.ParentColor; }
    void SetParentColor(bool parentColor);
    TColor Color() const { return data_.Color; }
    void SetColor(TColor color);
    TColor FontColor() const { return data_.FontColor; }
    void SetFontColor(TColor color);
    bool UseMainStyle() const { return data_.UseMainStyle; }
    void SetUseMainStyle(bool use);
    TTextLayout TextLayout() const { return static_cast<TTextLayout>(data_.TextLayout); }
    void SetTextLayout(TTextLayout layout);
    const std::string& Hint() const { return data_.Hint; }
    void SetHint(const std::string& hint) { data_.Hint = hint; }
    bool AutoSize() const { return data_.AutoSize; }
    void SetAutoSize(bool autoSize);

private:
    friend class TGtHeaderSections;
    friend class TCustomGtHeader;

    // Repaints the section's part of the header.
    void Repaint();
    void Changed(TSectionChangeMode change);
    void AutoSizeIfAsked();
    bool IsAncestorOf(const TGtHeaderSection* section) const;

    TCustomGtHeader* header_;
    TGtSectionData data_;
    TGtHeaderSection* parent_ = nullptr;
    TPopupMenu* popupMenu_ = nullptr;
    std::unique_ptr<TStringList> lookupHistory_;
    bool filterIsActive_ = false;
    bool showSortMark_ = true;
    // The share of the header's free width a sticky section keeps, and the
    // width a sticky header took from a fixed one (-1: none).
    double proportion_ = 0;
    int savedWidth_ = -1;
};

class TGtHeaderSections : public TPersistent {
public:
    explicit TGtHeaderSections(TCustomGtHeader* header);
    // Frees the sections.
    ~TGtHeaderSections() override;
    TGtHeaderSections(const TGtHeaderSections&) = delete;
    TGtHeaderSections& operator=(const TGtHeaderSections&) = delete;

    std::string ClassName() const override { return "TGtHeaderSections"; }
    // From another collection: as many sections, each assigned from its
    // counterpart.
    void Assign(const TPersistent* source) override;

    TCustomGtHeader* Header() const { return header_; }
    int Count() const { return list_.Count(); }
    // The section numbered Number; null when none.
    virtual TGtHeaderSection* ItemByNumber(int number) const;
    TGtHeaderSection* Item(int number) const { return ItemByNumber(number); }
    // The section at a place of the display order.
    virtual TGtHeaderSection* ItemByPosition(int index) const;
    virtual TGtHeaderSection* FindByTag(int tag) const;
    TGtHeaderSection* LastVisibleSection() const;
    TGtHeaderSection* PrevVisibleSection(const TGtHeaderSection* section) const;
    int IndexOf(const TGtHeaderSection* section) const;

    TGtHeaderSection* AddSection() { return InsertSection(Count()); }
    // A new section at Index, numbered with the smallest free number.
    TGtHeaderSection* InsertSection(int index);
    // Null raises EGtError "Invalid section"; the rest are renumbered to
    // their places.
    void DeleteSection(TGtHeaderSection* section);
    void MoveSection(TGtHeaderSection* section, int newIndex);
    void Clear();

    // The "Data" property.
    virtual void SaveToStream(TStream& stream) const;
    // Replaces the sections with those of the stream: any form the header
    // ever wrote; an unknown one leaves no sections. A stream that ends
    // early raises its own read error, damaged data EReadError.
    virtual void LoadFromStream(TStream& stream);

protected:
    virtual TGtHeaderSection* CreateSection();
    // The "Data" property, always stored: SaveToStream writes it and
    // ReadData reads it back.
    void DefineProperties(TFiler& filer) override;
    virtual void ReadData(TStream& stream);

private:
    friend class TCustomGtHeader;
    friend class TGtHeaderSection;
    TGtHeaderSection* At(int index) const { return static_cast<TGtHeaderSection*>(list_.GetUnchecked(index)); }

    TCustomGtHeader* header_;
    TGtList list_;
};

class TCustomGtHeader : public TCustomControl {
public:
    explicit TCustomGtHeader(TComponent* owner);
    ~TCustomGtHeader() override;
    std::string ClassName() const override { return "TCustomGtHeader"; }

    TGtHeaderSections* Sections() const;
    void SetSections(const TGtHeaderSections* sections) { sections_->Assign(sections); }

    bool Flat() const { return flat_; }
    void SetFlat(bool flat);
    bool InvertSortArrows() const { return invertSortArrows_; }
    void SetInvertSortArrows(bool invert);
    TColor FilterColor() const { return filterColor_; }
    void SetFilterColor(TColor color);
    TColor ActiveFilterColor() const { return activeFilterColor_; }
    void SetActiveFilterColor(TColor color);
    bool LockHeight() const { return lockHeight_; }
    void SetLockHeight(bool lock);
    bool RightAlignedText() const { return rightAlignedText_; }
    void SetRightAlignedText(bool value);
    bool RightAlignedOrder() const { return rightAlignedOrder_; }
    void SetRightAlignedOrder(bool value);
    bool StickySections() const { return stickySections_; }
    void SetStickySections(bool value);
    bool MoveOnDrag = false;
    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* images);
    bool Tracking() const { return tracking_; }
    void SetTracking(bool tracking);
    bool AllowDrag = true;
    bool ResizeOnDrag = false;
    // The horizontal scroll offset in pixels the tree sets.
    int LeftPos() const { return leftPos_; }
    void SetLeftPos(int x);
    // The tree's designing state: no hot tracking or split cursor then.
    bool IsDesigning() const { return ComponentState() & csDesigning; }
    void SetDesigning(bool value) { TComponent::SetDesigning(value, false); }

    // The right end of the last visible section; 0 without one.
    int SectionsWidth() const;
    // The section at client X; null beyond the last.
    TGtHeaderSection* GetSectionAt(int x) const;
    TRect GetSectionRect(int number) const;
    // The width an automatic-size column needs; TextWidth gets its text's.
    int MeasureSectionWidth(TGtHeaderSection* section, int* textWidth = nullptr);
    // Changes inside hold back the window's updates until the last end.
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    void Update() override;
    // Invalidates from the section numbered Number to the right edge; a
    // number that no section has raises EGtError "Index out of bounds".
    void InvalidateFrom(int number);
    // Fits the sections to the width as a sticky header does.
    void FitSections(TGtHeaderSection* except);

    TGtHeaderSectionEvent OnSectionClick;
    TGtHeaderSectionEvent OnSectionResize;
    TGtSectionRedrawEvent OnSectionDraw;
    TGtSectionResizingEvent OnSectionResizing;
    TGtHeaderSectionEvent OnSectionDelete;
    TGtSectionMoveEvent OnSectionMove;
    TGtHeaderSectionEvent OnSectionShowHide;
    TPictureNeededEvent OnPictureNeeded;
    TSectionChangeEvent OnSectionChange;
    TGtHeaderSectionEvent OnSectionCreate;
    TGtHeaderLookupEvent OnHeaderLookup;
    TGtHeaderLookupDoneEvent OnHeaderLookupDone;
    TGtHeaderSectionEvent OnSectionExpand;
    TGtHeaderSectionEvent OnSectionCollapse;
    TGtHeaderSectionEvent OnFilterCall;
    TGtHeaderSectionEvent OnSectionAutoSize;
    TGtMeasureSectionEvent OnMeasureSection;

protected:
    virtual TGtHeaderSections* CreateSections();
    virtual bool InResizeArea(int x, TGtHeaderSection*& section) const;
    virtual int DoGetPicture(TGtHeaderSection* section);
    virtual void DoVisChanged(TGtHeaderSection* section);
    virtual void DoSectionDelete(TGtHeaderSection* section);
    virtual void DoSectionMove(TGtHeaderSection* section, int oldPos, int newPos);
    virtual void DoSectionResizing(TGtHeaderSection* section, TGtHResizingStates state, int width);
    virtual void DoSectionResize(TGtHeaderSection* section);
    virtual void DoSectionClick(TGtHeaderSection* section);
    virtual void DoSectionDraw(TGtHeaderSection* section, const TRect& r, bool pressed);
    virtual void DoNotifySectionChange(TGtHeaderSection* section, TSectionChangeMode change);
    virtual void DoSectionExpandEvent(TGtHeaderSection* section);
    virtual void DoSectionCollapseEvent(TGtHeaderSection* section);
    virtual void DoSectionCreate(TGtHeaderSection* section);
    virtual void DoSectionLookupEvent(TGtHeaderSection* section, std::string& text);
    virtual void DoSectionLookupDoneEvent(TGtHeaderSection* section, const std::string& text, bool accepted);
    virtual void DoSectionAutoSize(TGtHeaderSection* section);
    virtual void DoFilterCall(TGtHeaderSection* section);
    virtual void DoMeasureSection(TGtHeaderSection* section, int& width);

    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    // The sections' "Data".
    void DefineProperties(TFiler& filer) override;
    void CreateParams(TCreateParams& params) override;
    void WndProc(TMessage& message) override;
    void Paint() override;
    void Resize() override;

private:
    friend class TGtHeaderSection;
    friend class TGtHeaderSections;
    class TLookupBox;

    bool Loading() const { return loadingCount_ > 0 || (ComponentState() & csLoading); }
    bool ParentLoading() const;
    // Reverses the sections when RightAlignedOrder differs from their order.
    void ApplyOrder();
    void UpdateHeight();
    void FontChanged();
    // The section is going: nothing may point at it any more.
    void ForgetSection(const TGtHeaderSection* section);

    // Sticky sections.
    int HeaderWidth() const { return width_; }
    int FixedWidth() const;
    void UpdateProportions(bool emptyAsOne);
    void StickyResize();
    void SetSectionWidth(TGtHeaderSection* section, int width);
    void SetSectionVisible(TGtHeaderSection* section, bool visible);
    // Scales the resizable visible sections Which picks by Factor; answers
    // the last one scaled.
    TGtHeaderSection* ScaleSections(const std::function<bool(int index)>& which, double factor);
    int64_t TotalWidth() const;

    // Mouse.
    enum TZone { zNone, zExpand, zFilter, zLookup };
    TZone ZoneAt(const TGtHeaderSection* section, int x, int y) const;
    void MouseDownMessage(TMessage& message);
    void MouseMoveMessage(TMessage& message);
    void MouseUpMessage(TMessage& message);
    void StartResize(TGtHeaderSection* section, int x);
    void ResizeTo(int x);
    void EndResize();
    void StartDrag(int x);
    void DragTo(int x);
    void EndDrag(int x);
    void DrawResizeLine();
    void SetHotSection(TGtHeaderSection* section);
    void ReleaseAt(int x);
    void RightButtonDown(TMessage& message);
    void RepaintSection(TGtHeaderSection* section);

    // Lookup.
    void OpenLookup(TGtHeaderSection* section);
    void LookupTextChanged();
    void CloseLookup(bool accepted);

    // Painting.
    void DrawSection(TCanvas& canvas, TGtHeaderSection* section, TRect r, bool pressed);
    void DrawSectionContent(TCanvas& canvas, TGtHeaderSection* section, TRect r, bool pressed);
    void DrawImage(TCanvas& canvas, int index, TRect& r, bool centred);
    int ImageOf(TGtHeaderSection* section);
    void DrawGlyph(TCanvas& canvas, TBitmap& glyph, int x, int y, const TRect& clip);
    void MakeDragImage();

    mutable std::unique_ptr<TGtHeaderSections> sections_;
    bool invertSortArrows_ = false;
    bool flat_ = false;
    TColor activeFilterColor_ = clBlack;
    TColor filterColor_ = clBtnText;
    bool lockHeight_ = false;
    bool rightAlignedText_ = false;
    bool rightAlignedOrder_ = false;
    // Whether the sections stand in the reversed order now.
    bool reversed_ = false;
    bool stickySections_ = false;
    TCustomImageList* images_ = nullptr;
    TChangeLink imageLink_;
    bool tracking_ = true;
    bool painting_ = false;

    TBitmap ascendingGlyph_;
    TBitmap descendingGlyph_;
    TBitmap leftGlyph_;
    TBitmap rightGlyph_;
    TBitmap pointGlyph_;

    std::unique_ptr<TBitmap> dragImage_;
    // Where the dragged section's picture was at the drag's start, and
    // where it is now.
    TRect dragOrigin_{};
    TRect dragRect_{};
    TComboBox* lookupBox_ = nullptr;
    POINT pressPoint_{};
    bool pressed_ = false;
    TGtHeaderSection* pressedSection_ = nullptr;
    TGtHeaderSection* hintSection_ = nullptr;
    TGtHeaderSection* lookupSection_ = nullptr;
    TGtHeaderSection* hotSection_ = nullptr;
    TGtHeaderSection* resizeSection_ = nullptr;
    TGtHeaderSection* dragSection_ = nullptr;
    TGtHeaderSection* dropTarget_ = nullptr;
    HDC resizeDC_ = nullptr;
    int lineX_ = 0;
    int grabDelta_ = 0;
    bool lineShown_ = false;
    bool lookupChanging_ = false;
    bool lookupActive_ = false;
    HWND focusBeforeLookup_ = nullptr;
    int loadingCount_ = 0;
    bool stickyResizing_ = false;
    int lastClientWidth_ = 0;
    int updateCount_ = 0;
    int leftPos_ = 0;
};

class TGtHeader : public TCustomGtHeader {
public:
    using TCustomGtHeader::TCustomGtHeader;
    std::string ClassName() const override { return "TGtHeader"; }
};
