/*
 * Shows a control's hint in a pop-up once the pointer has rested on it. MouseMoved cancels any
 * hint, records the control and starts the show timer, whose tick calls Show. Show lets the
 * control adjust a THintInfo through CM_HINTSHOW, sizes the window with CalcHintRect, places it
 * below the pointer and starts the hide timer, whose tick cancels the hint. CalcHintRect and Paint
 * use the same text flags and margin, so measured and painted text agree.
 */
#include "Hints.h"

#include "Canvas.h"

namespace {

constexpr int HintMaxWidth = 300;
constexpr int HintMargin = 2;
constexpr UINT HintTextFlags = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX;

// The hint that Control shows: its own, while it lets it.
std::string HintOf(TControl* control)
{
    return control && control->ShowHint() ? control->Hint : std::string();
}

}

// ---- THintWindow ----

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner)
{
    SetColor(clInfoBk);
    SetVisible(false);
}

void THintWindow::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    params.Style = WS_POPUP | WS_BORDER;
    params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    // CS_SAVEBITS makes the system keep the screen under the pop-up, so hiding it restores that
    // area without the windows beneath repainting.
    params.WindowClass.style |= CS_SAVEBITS;
}

TRect THintWindow::CalcHintRect(int maxWidth, const std::string& hint)
{
    TCanvas& canvas = *Canvas();
    canvas.Font().Assign(Font());
    TRect rect{0, 0, maxWidth, 0};
    canvas.TextRect(rect, hint, HintTextFlags | DT_CALCRECT);
    // DT_CALCRECT fits the rectangle to the wrapped text; the margin is added on each side, plus
    // one pixel per side for WS_BORDER: text of 100 by 13 gives 106 by 19, which leaves Paint
    // exactly 100 by 13 after its inset.
    rect.right += 2 * HintMargin + 2;
    rect.bottom += 2 * HintMargin + 2;
    return rect;
}

void THintWindow::ActivateHint(TRect rect, const std::string& hint)
{
    SetCaption(hint);
    HandleNeeded();
    SetWindowPos(Handle(), HWND_TOPMOST, rect.left, rect.top, RectWidth(rect), RectHeight(rect),
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    showing_ = true;
    Invalidate();
}

void THintWindow::ReleaseHint()
{
    if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
    showing_ = false;
}

void THintWindow::Paint()
{
    TCanvas& canvas = *Canvas();
    canvas.Brush().SetColor(Color());
    canvas.FillRect(ClientRect());
    canvas.Font().Assign(Font());
    canvas.Font().SetColor(clInfoText);
    TRect text = ClientRect();
    InflateRect(&text, -HintMargin, -HintMargin);
    canvas.TextRect(text, Caption(), HintTextFlags);
}

// ---- THintManager ----

THintManager::THintManager() : window_(std::make_unique<THintWindow>(nullptr))
{
    // Both start stopped; the show timer stops itself before Show so a hint shows once per rest,
    // and the hide timer's CancelHint stops both timers.
    showTimer_.SetEnabled(false);
    hideTimer_.SetEnabled(false);
    showTimer_.SetOnTimer([this](TObject*) {
        showTimer_.SetEnabled(false);
        Show();
    });
    hideTimer_.SetOnTimer([this](TObject*) { CancelHint(); });
}

THintManager::~THintManager() = default;

void THintManager::MouseMoved(TControl* control)
{
    if (control == control_) return;
    CancelHint();
    control_ = control;
    hint_ = HintOf(control);
    // An empty Hint too: CM_HINTSHOW may give the text.
    if (!ShowHint || !control || !control->ShowHint()) return;
    showTimer_.SetInterval(HintPause);
    showTimer_.SetEnabled(true);
}

void THintManager::MouseLeft(TControl* control)
{
    if (control == control_) MouseMoved(nullptr);
}

void THintManager::ActivateHint(POINT cursor)
{
    showTimer_.SetEnabled(false);
    // The control is the windowed control owning the window under the pointer, or its non-windowed
    // child at that point; with no window there, the last control stays.
    if (HWND window = WindowFromPoint(cursor)) {
        TWinControl* owner = TWinControl::ContainingControl(window);
        TControl* control = owner;
        if (owner) {
            if (TControl* inner = owner->ControlAtPos(owner->ScreenToClient(cursor), false)) control = inner;
        }
        control_ = control;
        hint_ = HintOf(control);
    }
    Show();
}

void THintManager::Show()
{
    if (!ShowHint || !control_ || !control_->ShowHint()) return;
    POINT cursor{};
    GetCursorPos(&cursor);
    THintInfo info{control_, control_->ScreenToClient(cursor),
                   POINT{cursor.x, cursor.y + GetSystemMetrics(SM_CYCURSOR) / 2 + 4}, HintMaxWidth, HintColor, hint_};
    // A nonzero answer to CM_HINTSHOW, or a text it empties, shows nothing.
    if (control_->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) || info.HintStr.empty()) return;
    window_->SetColor(info.HintColor);
    TRect rect = window_->CalcHintRect(info.HintMaxWidth, info.HintStr);
    OffsetRect(&rect, info.HintPos.x, info.HintPos.y);
    window_->ActivateHint(rect, info.HintStr);
    hideTimer_.SetInterval(HintHidePause);
    hideTimer_.SetEnabled(true);
}

void THintManager::CancelHint()
{
    showTimer_.SetEnabled(false);
    hideTimer_.SetEnabled(false);
    window_->ReleaseHint();
}
