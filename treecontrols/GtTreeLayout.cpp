// The tree's pieces in its client area: header, view and the two scroll
// bars, whose ranges and visibility follow the rows.
#include "GtTree.h"

#include "FlagScope.h"
#include "GtTools.h"
#include "GtTreeView.h"

#include <algorithm>

void TCustomGtTree::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    // The system's bars show only when the tree draws none of its own.
    if (!useCustomScrollBars_) params.Style |= WS_HSCROLL | WS_VSCROLL;
    // Dropping CS_HREDRAW and CS_VREDRAW means a change of size does not invalidate the whole
    // window by itself; Resize marks the refill and repaint instead.
    params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
    // Only a single border gets the client edge, and that edge is the frame that RedrawFrame and
    // the WM_NCPAINT branch draw again.
    if (borderStyle_ == bsSingle) params.ExStyle |= WS_EX_CLIENTEDGE;
    if (rightAlignedText_) params.ExStyle |= WS_EX_RIGHT | WS_EX_RTLREADING;
}

void TCustomGtTree::CreateWnd()
{
    TCustomControl::CreateWnd();
    // The pieces can be placed only now: LayoutPieces returns at once while no handle is
    // allocated.
    LayoutPieces();
    // A window made again, for a setting of its own, shows all anew.
    const TGtUpdateScope update(*this);
    Mark(wRecount | wRefill | wRepaintAll);
}

void TCustomGtTree::Resize()
{
    TCustomControl::Resize();
    // Without a header there is nothing to place yet, since LayoutPieces calls header_ without
    // checking it.
    if (!header_) return;
    LayoutPieces();
    const TGtUpdateScope update(*this);
    Mark(wRecount | wRefill | wRepaintAll);
}

void TCustomGtTree::Loaded()
{
    TCustomControl::Loaded();
    const TGtUpdateScope update(*this);
    // A tree that sorts on add is sorted once after loading, recursively, so loaded items follow
    // the same order.
    if (SortsOnAdd()) Sort(true);
    Mark(wRepaintAll | wRecount | wRefill);
    // Performing CM_FONTCHANGED runs the WndProc branch that copies the tree's font to the header,
    // view and bars and remeasures the texts.
    Perform(CM_FONTCHANGED, 0, 0);
    // A header height read from the form is applied only once loading is done; -1 means none was
    // read, and resetting it keeps a later Loaded from applying it again.
    if (loadedHeaderHeight_ >= 0 && loadedHeaderHeight_ != header_->Height()) header_->SetHeight(loadedHeaderHeight_);
    loadedHeaderHeight_ = -1;
    // The layout follows the header height so the view starts below the header, and the columns
    // are sized against the final layout.
    LayoutPieces();
    AutoSizeAllColumns();
}

void TCustomGtTree::LayoutPieces()
{
    // A nested call made while the pieces are being moved returns at once; the flag scope clears
    // inLayout_ when this call leaves.
    if (!HandleAllocated() || inLayout_) return;
    const TFlagScope laying(inLayout_);
    TRect r = ClientRect();
    TRect headerRect{};
    int top = 0;
    if (showColumns_) {
        // With sticky sections the header runs one pixel past the client width. A client 200 wide
        // with a header 20 high gives the header {0, 0, 201, 20}, and the view starts at top 20.
        headerRect = TRect{0, 0, r.right + (header_->StickySections() ? 1 : 0), header_->Height()};
        headerHeightAtLayout_ = header_->Height();
        top = headerRect.bottom;
    }
    TRect horz{};
    // The tree's own horizontal bar takes the bottom strip, and r.bottom moves up so the vertical
    // bar and the view end above it.
    if (horzShown_ && useCustomScrollBars_) {
        horz = TRect{r.left, r.bottom - horzBar_->Height(), r.right, r.bottom};
        r.bottom = horz.top;
    }
    TRect vert{};
    if (vertShown_ && useCustomScrollBars_) {
        const int w = vertBar_->Width();
        // The vertical bar goes on the right when rightAlignedText_ and scrollbarOpposite_ are
        // equal, both false or both true, and on the left otherwise. The header and the horizontal
        // bar are trimmed on that same side so they do not run under the bar.
        if (rightAlignedText_ == scrollbarOpposite_) {
            vert = TRect{r.right - w, 0, r.right, r.bottom};
            r.right -= w;
            headerRect.right -= w;
            horz.right -= w;
        } else {
            vert = TRect{r.left, 0, r.left + w, r.bottom};
            r.left += w;
            headerRect.left += w;
            horz.left += w;
        }
    }
    header_->SetVisible(showColumns_);
    if (showColumns_) header_->SetBoundsRect(headerRect);
    // Width and height are held at 0 or more. A client 10 high under a header 20 high gives a view
    // height of max(10 - 20, 0) = 0.
    view_->SetBounds(r.left, top, std::max<int>(RectWidth(r), 0), std::max<int>(r.bottom - top, 0));
    horzBar_->SetVisible(horzShown_ && useCustomScrollBars_);
    if (horzBar_->Visible()) horzBar_->SetBoundsRect(horz);
    vertBar_->SetVisible(vertShown_ && useCustomScrollBars_);
    if (vertBar_->Visible()) vertBar_->SetBoundsRect(vert);
    // With both bars showing, Paint fills the corner between them, so the tree itself is
    // invalidated.
    if (horzBar_->Visible() && vertBar_->Visible()) Invalidate();
}

void TCustomGtTree::SetBarInfo(TGtScrollBar& bar, int which, SCROLLINFO& info)
{
    // The tree's own bar gets the values in every mode; the window's system bar is set as well
    // only while system bars are used and a handle exists.
    bar.Perform(SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
    if (!useCustomScrollBars_ && HandleAllocated()) SetScrollInfo(Handle(), which, &info, TRUE);
}

bool TCustomGtTree::UpdateHorzBar()
{
    const bool forced = forcedScrollBars_ == ssHorizontal || forcedScrollBars_ == ssBoth;
    // With columns the range is the width of the header's sections, and the view's widest_ is set
    // to match; without columns it is the widest row text that the view measured.
    int range = showColumns_ ? header_->SectionsWidth() : view_->widest_;
    if (showColumns_) view_->widest_ = range;
    range = std::max(range, 0);
    // A range of 500 against a view 300 wide gives a page of 301, so the bar shows; a range of 300
    // does not exceed 301, so it hides.
    const int page = view_->Width() + 1;
    const bool shown = range > page && !hideHorzScrollBar_;
    // A bar that is not needed takes the rows and the header back to the left edge.
    if (!shown) {
        range = 0;
        leftPosition_ = 0;
        header_->SetLeftPos(0);
    }
    leftPosition_ = std::min(leftPosition_, range);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS, 0, range,
                    static_cast<UINT>(page), leftPosition_, leftPosition_};
    // SIF_DISABLENOSCROLL keeps a custom or forced bar in place, disabled, where it would
    // otherwise be hidden.
    if (useCustomScrollBars_ || forced) info.fMask |= SIF_DISABLENOSCROLL;
    SetBarInfo(*horzBar_, SB_HORZ, info);
    if (header_->LeftPos() != leftPosition_) header_->SetLeftPos(leftPosition_);
    // A forced bar never counts as a change. The result tells UpdateScrollBars to lay the pieces
    // out again.
    const bool changed = shown != horzShown_ && !forced;
    horzShown_ = shown || forced;
    return changed;
}

bool TCustomGtTree::UpdateVertBar()
{
    const bool forced = forcedScrollBars_ == ssVertical || forcedScrollBars_ == ssBoth;
    // A visible count of 0 is counted afresh first, since the range and the test below depend on
    // it.
    if (visibleCount_ == 0) Recount();
    const int rows = view_->RowCount();
    // The bar shows when the rows are scrolled off the top, when they are taller than the view, or
    // when fewer rows fit on screen than there are visible items.
    const bool shown = !hideVertScrollBar_ &&
                       (topIndex_ > 0 || view_->Height() < view_->RowsHeight() || (rows > 0 && rows < visibleCount_));
    // A view 100 high with rows 16 high fits 7 rows, the last one cut, which gives a page of 6.
    const int page = std::max(view_->RowsThatFit() - 1, 1);
    // A hidden bar gets range 0 and page 1; a shown bar runs from 0 to one less than the visible
    // count.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS, 0,
                    shown ? std::max(visibleCount_ - 1, 0) : 0, static_cast<UINT>(shown ? page : 1), topIndex_,
                    topIndex_};
    if (useCustomScrollBars_ || forced) info.fMask |= SIF_DISABLENOSCROLL;
    SetBarInfo(*vertBar_, SB_VERT, info);
    const bool changed = shown != vertShown_ && !forced;
    vertShown_ = shown || forced;
    return changed;
}

void TCustomGtTree::UpdateScrollBars()
{
    // The visibility on entry decides at the end whether a final layout and frame redraw are
    // needed.
    const bool horz = horzShown_;
    const bool vert = vertShown_;
    // Each bar's visibility changes the other's page: settle them, but a
    // pair of bars that keep toggling each other cannot hold up the tree.
    for (int round = 0; round < 4; ++round) {
        const bool horzChanged = UpdateHorzBar();
        const bool vertChanged = UpdateVertBar();
        // The loop ends once neither bar changed, and after 4 rounds at most.
        if (!horzChanged && !vertChanged) break;
        // A bar that appeared or went changes the view's size, so the pieces are placed again and
        // the rows refilled from the top index.
        LayoutPieces();
        view_->FillRows(topIndex_);
    }
    if (horz == horzShown_ && vert == vertShown_) return;
    LayoutPieces();
    // The tree's own bars sit inside the frame, so the frame is drawn again around them.
    if (useCustomScrollBars_) RedrawFrame();
}

bool TCustomGtTree::Focused() const
{
    // The tree counts as focused while its view holds the focus, since WM_SETFOCUS passes the
    // focus on to the view.
    return TCustomControl::Focused() || (view_ && view_->Focused());
}

void TCustomGtTree::RedrawFrame()
{
    // Only a single border has a frame to draw.
    if (borderStyle_ != bsSingle || !HandleAllocated()) return;
    // The frame is redrawn at once, and only the frame: the children are left alone.
    RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN);
}

namespace {

// The border drawn for the state: the active one while focused or under
// the mouse; sunken whenever the tree's own bars show without Flat; a
// raised edge thins to its outer line.
TGtFlatBorderType BorderOf(TGtFlatBorderType active, TGtFlatBorderType inactive, bool activeNow, bool flat)
{
    TGtFlatBorderType type = activeNow ? active : inactive;
    if (!flat) type = fbtSunken;
    return type == fbtRaised ? fbtRaisedOuter : type;
}

}

void TCustomGtTree::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_NCPAINT: {
        // When the tree is neither flat nor drawing its own bars, the non-client area is painted
        // entirely by the base handling.
        if (!flat_ && !useCustomScrollBars_) break;
        // The system's bars are drawn by the system first, and then flat.
        if (!useCustomScrollBars_) TCustomControl::WndProc(message);
        // The window DC covers the non-client area, and r is the whole window in its own
        // coordinates.
        const HDC dc = GetWindowDC(Handle());
        RECT window;
        GetWindowRect(Handle(), &window);
        const TRect r{0, 0, window.right - window.left, window.bottom - window.top};
        // The border is drawn as active while the view has the focus or the mouse is over the
        // tree.
        const bool active = viewFocused_ || mouseIn_;
        if (borderStyle_ == bsSingle)
            DrawFlatFrame(dc, r, bkColor_, BorderOf(activeBorderType_, inactiveBorderType_, active, flat_));
        if (!useCustomScrollBars_) {
            const LONG style = GetWindowLongA(Handle(), GWL_STYLE);
            const bool horz = style & WS_HSCROLL;
            const bool vert = style & WS_VSCROLL;
            // Which system bars are present is read from the window style.
            const TScrollStyle bars = horz && vert ? ssBoth : horz ? ssHorizontal : vert ? ssVertical : ssNone;
            if (bars != ssNone)
                DrawFlatScrollBars(Handle(), dc, r, bars, false, false, false, active && !flatFocusedScrollbars_);
        }
        ReleaseDC(Handle(), dc);
        // The branch returns without the base handling, which ran earlier when the bars are the
        // system's, so nothing paints over the frame.
        message.Result = 0;
        return;
    }
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        mouseIn_ = message.Msg == CM_MOUSEENTER;
        // The frame is redrawn only when its look would change: a flat tree, a view without the
        // focus, which keeps it active anyway, and active and inactive borders that differ.
        if (flat_ && !viewFocused_ && activeBorderType_ != inactiveBorderType_) RedrawFrame();
        break;
    case WM_SIZE:
    case WM_ENABLE:
        TCustomControl::WndProc(message);
        // A change of size or of enabled state changes the frame, so after the base handling the
        // frame is drawn again.
        RedrawFrame();
        return;
    case WM_ERASEBKGND:
        // The background is never erased; the view and Paint cover the client area themselves.
        message.Result = 1;
        return;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        // The system's bars: their codes are the tree's bars' own.
        const auto code = static_cast<TGtScrollCode>(LOWORD(message.WParam));
        // HIWORD holds only a 16-bit position.
        const int position = HIWORD(message.WParam);
        if (message.Msg == WM_HSCROLL)
            view_->HorzScroll(code, position);
        else
            view_->VertScroll(code, position);
        message.Result = 0;
        return;
    }
    case WM_MOUSEMOVE: {
        // Over the tree's own parts the view hears of the pointer too.
        const POINT at = MessagePoint(message.LParam);
        // The point is moved from the tree's coordinates into the view's by the view's left and
        // top; the message still goes on to the base handling.
        view_->MouseMove(MouseShiftState(message.WParam), at.x - view_->Left(), at.y - view_->Top());
        break;
    }
    case WM_SETFOCUS:
        // On to the view; back out of it, a backward tab, goes on to the
        // control before the tree.
        if (reinterpret_cast<HWND>(message.WParam) == (view_->HandleAllocated() ? view_->Handle() : nullptr)) {
            if (TWinControl* parent = Parent()) parent->SelectNext(this, false, true);
            return;
        }
        if (view_->CanFocus()) {
            view_->SetFocus();
            return;
        }
        // When the view cannot take the focus, the tree keeps it through the base handling.
        break;
    case CM_FONTCHANGED:
        // Each piece gets a copy of the tree's font so all of them draw alike.
        Canvas()->Font().Assign(Font());
        header_->Font()->Assign(Font());
        view_->Font()->Assign(Font());
        horzBar_->Font()->Assign(Font());
        vertBar_->Font()->Assign(Font());
        // Texts take other widths, and the rows perhaps another height.
        Remeasure();
        MarkNow(wRepaintRows);
        break;
    }
    TCustomControl::WndProc(message);
}

void TCustomGtTree::Paint()
{
    // Only the corner between two bars shows of the tree itself.
    if (!horzBar_->Visible() || !vertBar_->Visible()) return;
    // The corner lies under the vertical bar's column and beside the horizontal bar's row, and it
    // is filled in the vertical bar's colour.
    const TRect corner{vertBar_->Left(), horzBar_->Top(), vertBar_->Left() + vertBar_->Width(), horzBar_->Top() + horzBar_->Height()};
    Canvas()->Brush().SetColor(vertBar_->Color());
    Canvas()->FillRect(corner);
}
