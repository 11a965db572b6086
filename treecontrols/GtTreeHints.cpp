// Hints of the tree's rows: an item's own hint in the view's hint, and the
// line hint that shows a row's whole text where the row cuts it off.
#include "GtTreeView.h"

#include "Forms.h"
#include "GtTree.h"

#include <algorithm>

// The method acts only when the pointer comes onto a different item that has a hint of its own.
// Moving within the same row, onto empty space or onto an item without a hint changes nothing. The
// view's Hint is set from the tree's Hint, and the application's hint is shown at the pointer
// unless a drag is passing over.
void TGtTreeView::ItemHintMove(int x, int y)
{
    TCustomGtTree& t = *tree_;
    TGtTreeItem* item = ItemAtY(y);
    if (item == itemHint_ || !item || item->Hint.empty()) return;
    itemHint_ = item;
    Hint = t.Hint;
    if (ShowHint() && !dragOver_) Application->Hints().ActivateHint(ClientToScreen(POINT{x, y}));
}

void TGtTreeView::LineHintMove(int x, int y)
{
    if (tree_->LineHintMode == shmNone) return;
    TGtTreeItem* item = ItemAtY(y);
    // A hint already showing for the row under the pointer is left as it is. Any other move
    // restarts the wait, using HintPause, or 1000 ms when HintPause is zero.
    if (item == lineHintItem_ && lineHint_ && lineHint_->Showing()) return;
    if (lineHint_ && lineHint_->Showing() && (tree_->HideHintOnMove || item != lineHintItem_)) HideLineHint();
    lineHintAt_ = POINT{x, y};
    const unsigned pause = Application->Hints().HintPause;
    lineHintTimer_.SetInterval(pause ? pause : 1000);
    lineHintTimer_.SetEnabled(true);
}

void TGtTreeView::ShowLineHint()
{
    TCustomGtTree& t = *tree_;
    TGtTreeItem* item = ItemAtY(lineHintAt_.y);
    if (!item) return;
    const int left = item->TextLeft - t.LeftPosition();
    const int right = item->TextRight - t.LeftPosition();
    bool cut = false;
    if (t.LineHintMode == shmLong) {
        TCanvas& canvas = *Canvas();
        canvas.Font().Assign(t.Font());
        // The text counts as cut when it is wider than the text area less 4 pixels, or when the
        // area runs past width_ or starts left of 0. For example, with TextLeft 100, TextRight 180
        // and a text 90 wide, 90 > 76, so the text is cut.
        cut = canvas.TextWidth(item->Text()) > item->TextRight - item->TextLeft - 4 || right > width_ || left < 0;
    }
    // The hint is shown in shmAll mode, or when the item has its own hint, or when its text is
    // cut.
    if (t.LineHintMode != shmAll && item->Hint.empty() && !cut) return;
    if (!lineHint_) MakeLineHint();
    TGtHintWindow& window = *lineHint_;
    window.Font()->Assign(t.Font());
    window.Font()->SetCharset(Font()->GetCharset());
    window.SetColor(t.UseSystemHintColors ? clInfoBk : t.LineHintColor);
    window.Font()->SetColor(t.UseSystemHintColors ? clInfoText : t.TextColor());
    std::string text = item->Hint.empty() ? item->Text() : item->Hint;
    bool show = true;
    // A handler that deletes the item leaves no hint to show.
    const TGtItemWatch watch(t, item);
    t.DoShowHint(item, text, &window, lineHintAt_, show);
    if (!show || !watch.Item()) return;
    const bool columns = t.Header()->Visible() && t.HeaderSections()->ItemByNumber(t.MainTreeColumn());
    // With a visible header that has the main tree column, x is the item's unscrolled TextLeft.
    // Otherwise x is the scrolled left, clamped to 0.
    const int x = std::max(0, columns ? item->TextLeft : left);
    const POINT at = ClientToScreen(POINT{x, RowRect(RowOf(item)).top});
    TRect r = window.CalcHintRect(10000, text);
    OffsetRect(&r, at.x, at.y);
    window.ActivateHint(r, text);
    lineHintItem_ = item;
    if (t.HideHintOnTimer) {
        // A negative timeout counts as 0. A zero timeout falls back to HintHidePause, and then to
        // 1000 ms.
        unsigned timeout = static_cast<unsigned>(std::max(t.LineHintTimeout, 0));
        if (!timeout) timeout = Application->Hints().HintHidePause;
        lineHintHideTimer_.SetInterval(timeout ? timeout : 1000);
        lineHintHideTimer_.SetEnabled(true);
    }
    // The application-wide message watcher is made once, on the first hint shown, and stays for
    // later hints.
    if (!hintWatch_) {
        hintWatch_ = std::make_unique<TApplicationEvents>(nullptr);
        hintWatch_->OnMessage = [this](MSG& msg, bool&) { LineHintMessage(msg); };
    }
}

void TGtTreeView::MakeLineHint()
{
    lineHint_ = std::make_unique<TGtHintWindow>(nullptr);
    // The activation going to another program's window, or coming back
    // from one, is told to every top-level window of this one, the hint's
    // own among them: the hint goes then.
    const TWndMethod inner = lineHint_->WindowProc;
    lineHint_->WindowProc = [this, inner](TMessage& message) {
        if (message.Msg == WM_ACTIVATEAPP) HideLineHint();
        inner(message);
    };
}

void TGtTreeView::LineHintMessage(const MSG& msg)
{
    if (!lineHint_ || !lineHint_->Showing()) return;
    // A non-client mouse move always hides the hint. The other messages hide it only when
    // HideHintOnMove is set.
    if (msg.message == WM_NCMOUSEMOVE) {
        HideLineHint();
        return;
    }
    if (!tree_->HideHintOnMove) return;
    const bool otherRow =
        msg.message == WM_MOUSEMOVE && msg.hwnd == Handle() && ItemAtY(MessagePoint(msg.lParam).y) != lineHintItem_;
    if (otherRow || msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN || msg.message == WM_COMMAND ||
        msg.message == WM_SYSCOMMAND)
        HideLineHint();
}

void TGtTreeView::HideLineHint()
{
    // Both timers are stopped and lineHintItem_ is cleared, so the next LineHintMove over the same
    // row waits again and shows a new hint.
    lineHintTimer_.SetEnabled(false);
    lineHintHideTimer_.SetEnabled(false);
    if (lineHint_) lineHint_->ReleaseHint();
    lineHintItem_ = nullptr;
}
