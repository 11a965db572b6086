/*
 * Binds a TWinControl to a native window and dispatches that window's messages. A window is made
 * from CreateParams with a class registered on first use, whose procedure is StdWndProc. The class
 * procedure the control asked for is kept by atom and in defWndProc_, and DefaultHandler passes
 * unhandled messages to it. A window property links each window to its control, and adopting an
 * existing window subclasses it. StdWndProc wraps each message in a TMessage for WindowProc.
 * WndProc sends mouse input to windowless children and reflects notifications to child controls as
 * CN_ messages. It also handles painting, frames, keys, focus and CM_ notifications before
 * TControl::WndProc gets the rest.
 */
#include "WinControls.h"

#include "Exceptions.h"
#include "Forms.h"
#include "Hints.h"

#include <algorithm>
#include <map>

namespace {

// Where a window finds the control that owns it.
const char* const ControlProperty = "TvmControl";
// The procedure below the layer's in a window that a control gave back while
// a later subclass still called the layer's procedure.
const char* const DefProcProperty = "TvmDefProc";

// The control whose window CreateWindowEx is making on this thread: its
// first messages arrive before the window handle is known.
thread_local TWinControl* creatingControl = nullptr;

HINSTANCE Instance()
{
    // A null module name gives the running executable, and every class here is registered against
    // it.
    return GetModuleHandleA(nullptr);
}

// The default procedures of the window classes the layer registered.
std::map<ATOM, WNDPROC>& ClassProcedures()
{
    // Keyed by class atom, this maps each registered class to the WNDCLASS procedure from
    // CreateParams, before StdWndProc replaced it.
    static std::map<ATOM, WNDPROC> procedures;
    return procedures;
}

// Where a window's messages go when no control answers for it: the
// procedure kept for it, or its class's own.
WNDPROC FallbackProcedure(HWND window)
{
    // A procedure kept on the window by Detach takes precedence over the class's.
    if (auto kept = reinterpret_cast<WNDPROC>(GetPropA(window, DefProcProperty))) return kept;
    auto found = ClassProcedures().find(static_cast<ATOM>(GetClassLongPtrA(window, GCW_ATOM)));
    return found != ClassProcedures().end() ? found->second : DefWindowProcA;
}

bool WindowOfThisProcess(HWND window)
{
    // A window property holds a pointer that is meaningful only in this process, so windows of
    // other processes are refused before it is read.
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId();
}

// Counter for child window identifiers; CreateWindowHandle keeps only its low 16 bits.
UINT ChildIds = 0;

bool IsReflectedNotification(UINT msg)
{
    switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CHARTOITEM:
    case WM_VKEYTOITEM:
        return true;
    }
    // The WM_CTLCOLOR messages form a contiguous range from WM_CTLCOLORMSGBOX to
    // WM_CTLCOLORSTATIC.
    return msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC;
}

}

TWinControl::TWinControl(TComponent* owner) : TControl(owner)
{
}

TWinControl::~TWinControl()
{
    if (TForm* form = GetParentForm(this)) form->ControlRemoved(this);
    // Children are not destroyed here; clearing parent_ keeps them from pointing at this control.
    for (TControl* control : controls_) control->parent_ = nullptr;
    if (handle_) {
        // window and adopted are copied because Detach clears handle_. Detaching before
        // DestroyWindow means the messages sent during destruction reach the restored procedure,
        // not this control. An adopted window is left alive.
        HWND window = handle_;
        bool adopted = adopted_;
        if (canvas_) canvas_->SetWindow(nullptr);
        Detach();
        if (!adopted) DestroyWindow(window);
    }
    // Leaves the parent while it is still a windowed control: the parent's
    // tab order forgets it too.
    if (parent_) parent_->RemoveControl(this);
}

void TWinControl::BeforeDestruction()
{
    TControl::BeforeDestruction();
    // The handle goes while the object is still whole, so overrides of DestroyWnd and
    // DestroyWindowHandle still run.
    DestroyHandle();
}

TWinControl* TWinControl::FindControl(HWND window)
{
    // A null window or one from another process yields nullptr.
    if (!window || !WindowOfThisProcess(window)) return nullptr;
    return static_cast<TWinControl*>(GetPropA(window, ControlProperty));
}

TWinControl* TWinControl::ContainingControl(HWND window)
{
    // The walk climbs through child windows only, and stops at the first top-level window.
    for (; window; window = GetParent(window)) {
        if (TWinControl* control = FindControl(window)) return control;
        if (!(GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD)) break;
    }
    return nullptr;
}
// ---- The window

HWND TWinControl::Handle()
{
    HandleNeeded();
    return handle_;
}

void TWinControl::HandleNeeded()
{
    if (!handle_) CreateWnd();
}

void TWinControl::DestroyHandle()
{
    // Children are destroyed depth first. Each child runs its own DestroyWnd, which saves its
    // text, before the parent's window would take theirs down.
    if (!handle_) return;
    for (TControl* control : controls_)
        if (TWinControl* child = AsWinControl(control)) child->DestroyHandle();
    DestroyWnd();
}

void TWinControl::RecreateWnd()
{
    // Only a control's own window is recreated; an adopted one is left as it is.
    if (!handle_ || adopted_) return;
    DestroyHandle();
    HandleNeeded();
}

void TWinControl::CreateParams(TCreateParams& params)
{
    params.Caption = text_;
    params.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    if (parent_) {
        params.Style |= WS_CHILD;
        // Handle() may make the parent's window, and that makes this child's window too, which
        // CreateWnd checks for.
        params.WndParent = parent_->Handle();
    }
    if (tabStop_) params.Style |= WS_TABSTOP;
    if (!enabled_) params.Style |= WS_DISABLED;
    params.X = left_;
    params.Y = top_;
    params.Width = width_;
    params.Height = height_;
    params.WindowClass.style = CS_DBLCLKS;
    params.WindowClass.lpfnWndProc = DefWindowProcA;
    params.WindowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A system colour index plus one is the Win32 way to name a system colour brush.
    params.WindowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    params.WinClassName = ClassName();
}

void TWinControl::RegisterWindowClass(const TCreateParams& params)
{
    WNDCLASSA registered;
    // The first registration of a name wins; later parameters for the same name are ignored.
    if (GetClassInfoA(Instance(), params.WinClassName.c_str(), &registered)) return;
    WNDCLASSA windowClass = params.WindowClass;
    // The class gets StdWndProc, and the requested procedure is recorded by atom so that
    // FallbackProcedure can reach it.
    windowClass.lpfnWndProc = &StdWndProc;
    windowClass.hInstance = Instance();
    windowClass.lpszClassName = params.WinClassName.c_str();
    ATOM atom = RegisterClassA(&windowClass);
    if (!atom)
        throw EInvalidOperation("Error registering window class " + params.WinClassName + ": " +
                                SysErrorMessage(GetLastError()));
    ClassProcedures()[atom] = params.WindowClass.lpfnWndProc;
}

void TWinControl::CreateWnd()
{
    TCreateParams params;
    CreateParams(params);
    // Making the parent's window made the children's, this one's included.
    if (handle_) return;
    // defWndProc_ must be set before CreateWindowEx, because the first messages already reach
    // WndProc and DefaultHandler through creatingControl.
    defWndProc_ = params.WindowClass.lpfnWndProc;
    RegisterWindowClass(params);
    CreateWindowHandle(params);
    if (!handle_) throw EInvalidOperation("Error creating window: " + SysErrorMessage(GetLastError()));
    // Windows of system classes draw their text with the control's font.
    if (defWndProc_ != DefWindowProcA) {
        TMessage setFont{WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), 0, 0};
        DefaultHandler(setFont);
    }
    for (TControl* control : controls_)
        if (TWinControl* child = AsWinControl(control)) child->HandleNeeded();
    Realign();
    // Child windows are shown without activation; a top-level window is shown normally.
    if (visible_) ShowWindow(handle_, parent_ ? SW_SHOWNA : SW_SHOW);
}

void TWinControl::CreateWindowHandle(const TCreateParams& params)
{
    // Children get an identifier of their own: WM_MEASUREITEM names its control by it.
    HMENU id = params.Style & WS_CHILD ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(++ChildIds & 0xFFFF)) : nullptr;
    // StdWndProc attaches this control on the window's first message, which arrives before
    // CreateWindowEx returns. The pointer is cleared afterwards in case no message took it.
    creatingControl = this;
    HWND window = CreateWindowExA(params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(), params.Style,
                                  params.X, params.Y, params.Width, params.Height, params.WndParent, id, Instance(),
                                  nullptr);
    creatingControl = nullptr;
    // Attach runs here only if StdWndProc did not already bind the window.
    if (window && !handle_) Attach(window);
}

void TWinControl::DestroyWnd()
{
    // The current text is saved first, so CreateParams gives a recreated window the same caption.
    text_ = GetText();
    DestroyWindowHandle();
}

TCanvas* TWinControl::WindowCanvas()
{
    // A single canvas is kept and bound again to the current window on each call; Handle() makes
    // the window if needed.
    if (!canvas_) canvas_ = std::make_unique<TControlCanvas>();
    canvas_->SetWindow(Handle());
    return canvas_.get();
}

void TWinControl::DestroyWindowHandle()
{
    // The window's DC goes back before the window.
    if (canvas_) canvas_->SetWindow(nullptr);
    controlState_ |= csDestroyingHandle;
    if (adopted_)
        ReleaseHandle();
    else
        DestroyWindow(handle_);
    controlState_ &= ~csDestroyingHandle;
}

void TWinControl::AdoptHandle(HWND window)
{
    // Any window of the control's own is dropped before the new one is bound.
    DestroyHandle();
    // A window given back while a later subclass still called the layer's
    // procedure has that procedure in its chain already.
    if (auto kept = reinterpret_cast<WNDPROC>(GetPropA(window, DefProcProperty))) {
        defWndProc_ = kept;
    } else {
        // The window's current procedure becomes defWndProc_, and StdWndProc is installed in front
        // of it.
        defWndProc_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StdWndProc));
    }
    adopted_ = true;
    Attach(window);
    // The control takes its bounds from the adopted window.
    UpdateBounds();
}

void TWinControl::ReleaseHandle()
{
    if (!handle_ || !adopted_) return;
    // Only an adopted window is released; the window itself stays alive.
    adopted_ = false;
    Detach();
}

void TWinControl::Attach(HWND window)
{
    handle_ = window;
    // The property lets StdWndProc and FindControl map the window back to this control.
    SetPropA(window, ControlProperty, this);
}

void TWinControl::Detach()
{
    RemovePropA(handle_, ControlProperty);
    // If StdWndProc is still the window's top procedure, the earlier one is put back. Otherwise a
    // later subclass still calls StdWndProc, so defWndProc_ is left on the window, and
    // FallbackProcedure forwards to it.
    if (GetWindowLongPtrA(handle_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&StdWndProc)) {
        RemovePropA(handle_, DefProcProperty);
        SetWindowLongPtrA(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(defWndProc_));
    } else {
        SetPropA(handle_, DefProcProperty, reinterpret_cast<HANDLE>(defWndProc_));
    }
    // A capture held by this control, or by one of its windowless children, ends with the window.
    if (captureControl_ == this || (captureControl_ && captureControl_->parent_ == this && !AsWinControl(captureControl_)))
        captureControl_ = nullptr;
    handle_ = nullptr;
}

LRESULT CALLBACK TWinControl::StdWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* control = static_cast<TWinControl*>(GetPropA(window, ControlProperty));
    // An unbound window is either the one being created on this thread, which is attached now, or
    // a window no control answers for, which gets its fallback procedure.
    if (!control) {
        control = creatingControl;
        if (!control) {
            WNDPROC fallback = FallbackProcedure(window);
            // WM_NCDESTROY is a window's last message, so the kept property is dropped here.
            if (msg == WM_NCDESTROY) RemovePropA(window, DefProcProperty);
            return CallWindowProcA(fallback, window, msg, wParam, lParam);
        }
        creatingControl = nullptr;
        control->Attach(window);
    }
    // The control is detached before forwarding, so the window's last message finds it unbound and
    // no longer adopted.
    if (msg == WM_NCDESTROY) {
        WNDPROC defWndProc = control->defWndProc_;
        control->adopted_ = false;
        control->Detach();
        return CallWindowProcA(defWndProc, window, msg, wParam, lParam);
    }
    TMessage message{msg, wParam, lParam, 0};
    // The handler may free the control: it is not touched afterwards.
    try {
        // Exceptions go to the application handler rather than out through the system's dispatch.
        control->WindowProc(message);
    } catch (...) {
        Application->HandleException(control);
    }
    return message.Result;
}

void TWinControl::DefaultHandler(TMessage& message)
{
    // Without a window, Result stays as it was.
    if (handle_) message.Result = CallWindowProcA(defWndProc_, handle_, message.Msg, message.WParam, message.LParam);
}

std::string TWinControl::GetText()
{
    if (!handle_) return text_;
    int length = GetWindowTextLengthA(handle_);
    // The buffer holds one extra char for the terminator and is then cut to the count actually
    // copied.
    std::string text(length + 1, '\0');
    text.resize(GetWindowTextA(handle_, text.data(), length + 1));
    return text;
}

void TWinControl::SetTextValue(const std::string& text)
{
    // text_ is always updated, so a later window gets the text too.
    text_ = text;
    if (handle_) SetWindowTextA(handle_, text.c_str());
}

void TWinControl::SetBorderWidth(int width)
{
    // A negative width becomes 0, and an unchanged width does nothing.
    width = std::max(width, 0);
    if (width == borderWidth_) return;
    borderWidth_ = width;
    // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE again, so the client area shrinks by
    // the new width.
    if (handle_)
        SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// ---- Messages

void TWinControl::WndProc(TMessage& message)
{
    // Mouse messages go first to the windowless child under the pointer or holding capture.
    if (message.Msg >= WM_MOUSEFIRST && message.Msg <= WM_MBUTTONDBLCLK && RouteMouse(message)) return;
    // A notification from a child control goes back to that child as a CN_ message.
    if (IsReflectedNotification(message.Msg) && ReflectNotification(message)) return;
    switch (message.Msg) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
        PaintHandler(message);
        return;
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
        // The windowless child under the pointer is asked first; unanswered,
        // the window's own handling passes them on to its parent.
        if (OfferToChildUnder(message)) return;
        // A nonzero answer to CM_MOUSEWHEEL means the wheel was handled, and Result 0 tells the
        // system so.
        if (message.Msg == WM_MOUSEWHEEL && Perform(CM_MOUSEWHEEL, message.WParam, message.LParam)) {
            message.Result = 0;
            return;
        }
        break;
    case WM_ERASEBKGND:
        // Windows of system classes erase their own way.
        if (defWndProc_ != DefWindowProcA) break;
        EraseBackground(reinterpret_cast<HDC>(message.WParam));
        // Result 1 tells the system the background has been erased.
        message.Result = 1;
        return;
    case WM_MOUSELEAVE:
        // Only when the hovered control is this one or one of its windowless children:
        // TrackMouse(nullptr) sends it CM_MOUSELEAVE, and then the hints are told.
        if (mouseControl_ == this || (mouseControl_ && mouseControl_->parent_ == this && !AsWinControl(mouseControl_))) {
            TControl* left = mouseControl_;
            TrackMouse(nullptr);
            Application->Hints().MouseLeft(left);
        }
        break;
    case WM_CAPTURECHANGED:
        // LParam names the window gaining capture. If that is another window, a capture held here
        // or by a child is over.
        if (reinterpret_cast<HWND>(message.LParam) != handle_ &&
            (captureControl_ == this || (captureControl_ && captureControl_->parent_ == this)))
            captureControl_ = nullptr;
        break;
    case WM_SETCURSOR:
        if (LOWORD(message.LParam) == HTCLIENT) {
            TCursor cursor = Screen->Cursor();
            // The screen cursor overrides everything. When it is the default and the message
            // concerns this window itself, the windowless child under the pointer picks the
            // cursor, or else this control does; crDefault falls through to default handling.
            if (cursor == crDefault && reinterpret_cast<HWND>(message.WParam) == handle_) {
                POINT point;
                GetCursorPos(&point);
                ::ScreenToClient(handle_, &point);
                TControl* under = ControlAtPos(point, false);
                cursor = (under ? under : this)->Cursor();
            }
            if (cursor != crDefault) {
                ::SetCursor(Screen->Cursors(cursor));
                message.Result = TRUE;
                return;
            }
        }
        break;
    case WM_WINDOWPOSCHANGED:
        // The bounds first: the size and move messages the default handling
        // sends may size the control again (a tool bar fits its buttons),
        // and that must start from where the window is now.
        UpdateBounds();
        DefaultHandler(message);
        return;
    case WM_NCCALCSIZE:
        DefaultHandler(message);
        if (borderWidth_) {
            // WParam TRUE means LParam is an NCCALCSIZE_PARAMS whose first rectangle is the client
            // area; otherwise LParam is a single RECT.
            auto* client = message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(message.LParam)->rgrc[0]
                                          : reinterpret_cast<RECT*>(message.LParam);
            InflateRect(client, -borderWidth_, -borderWidth_);
            // A window narrower than twice the border gets a zero-size client rather than a
            // negative one. For example, a 3 wide client with border 2 ends with right equal to
            // left.
            client->right = std::max(client->right, client->left);
            client->bottom = std::max(client->bottom, client->top);
        }
        return;
    case WM_NCPAINT:
        DefaultHandler(message);
        if (borderWidth_) PaintBorder();
        return;
    case WM_SETFOCUS:
        DefaultHandler(message);
        // The parent form is told which control holds the focus; a form gaining focus itself is
        // skipped.
        if (TForm* form = GetParentForm(this); form && form != this) form->SetFocusedControl(this);
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        WORD key = static_cast<WORD>(message.WParam);
        if (message.Msg == WM_KEYDOWN || message.Msg == WM_SYSKEYDOWN)
            KeyDown(key, KeyboardShiftState());
        else
            KeyUp(key, KeyboardShiftState());
        // Handlers may change the key or clear it; a cleared key stops here, and a changed one
        // goes on to the default handling.
        if (!key) return;
        message.WParam = key;
        break;
    }
    case WM_CHAR: {
        char key = static_cast<char>(message.WParam);
        KeyPress(key);
        if (!key) return;
        // Going through unsigned char keeps characters above 127 from being sign extended.
        message.WParam = static_cast<unsigned char>(key);
        break;
    }
    case WM_SYSCOLORCHANGE:
        Perform(CM_SYSCOLORCHANGE);
        break;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN:
        // Result is nonzero when IsDialogKey found the key taken by the form.
        message.Result = IsDialogKey(message);
        return;
    case CN_CHAR: {
        TForm* form = GetParentForm(this);
        HWND focus = GetFocus();
        LRESULT code = focus ? SendMessageA(focus, WM_GETDLGCODE, message.WParam, 0) : 0;
        // Characters the focused window does not want are offered to the form as dialog
        // characters.
        if (form && !(code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)))
            message.Result = form->Perform(CM_DIALOGCHAR, message.WParam, message.LParam);
        return;
    }
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
    case CM_FOCUSCHANGED:
        Broadcast(message);
        return;
    case CM_ENTER:
        DoEnter();
        return;
    case CM_EXIT:
        DoExit();
        return;
    case CM_SYSCOLORCHANGE:
        Invalidate();
        Broadcast(message);
        return;
    case CM_COLORCHANGED:
        Invalidate();
        for (TControl* control : controls_) control->Perform(CM_PARENTCOLORCHANGED);
        return;
    case CM_FONTCHANGED:
        if (handle_ && defWndProc_ != DefWindowProcA)
            SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), TRUE);
        Invalidate();
        for (TControl* control : controls_) control->Perform(CM_PARENTFONTCHANGED);
        return;
    case CM_ENABLEDCHANGED:
        if (handle_) EnableWindow(handle_, enabled_);
        return;
    case CM_VISIBLECHANGED:
        // A window is made only when there is a parent window to hold it, or no parent at all;
        // children are shown without activation.
        if (visible_ && (!parent_ || parent_->handle_)) HandleNeeded();
        if (handle_) ShowWindow(handle_, !visible_ ? SW_HIDE : parent_ ? SW_SHOWNA : SW_SHOW);
        return;
    }
    // The span covers the reflected forms of all standard messages. A reflection the child left
    // unanswered never reaches TControl::WndProc.
    if (message.Msg >= CN_BASE && message.Msg < CN_BASE + 0x400) {
        // A notification the child did not answer gets the system's answer:
        // for WM_CTLCOLOR*, its colours and brush.
        if (message.Msg >= CN_BASE + WM_CTLCOLORMSGBOX && message.Msg <= CN_BASE + WM_CTLCOLORSTATIC)
            message.Result = DefWindowProcA(handle_, message.Msg - CN_BASE, message.WParam, message.LParam);
        return;
    }
    TControl::WndProc(message);
}

bool TWinControl::ReflectNotification(TMessage& message)
{
    HWND child = nullptr;
    switch (message.Msg) {
    case WM_NOTIFY:
        child = reinterpret_cast<NMHDR*>(message.LParam)->hwndFrom;
        break;
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(message.LParam);
        if (item->CtlType != ODT_MENU) child = item->hwndItem;
        break;
    }
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(message.LParam);
        // WM_MEASUREITEM carries no window handle, so the child is found by the identifier
        // CreateWindowHandle gave it. Menu items are never reflected.
        if (item->CtlType != ODT_MENU && handle_) child = GetDlgItem(handle_, item->CtlID);
        break;
    }
    case WM_DELETEITEM:
        child = reinterpret_cast<DELETEITEMSTRUCT*>(message.LParam)->hwndItem;
        break;
    case WM_COMPAREITEM:
        child = reinterpret_cast<COMPAREITEMSTRUCT*>(message.LParam)->hwndItem;
        break;
    default:
        // The remaining messages carry the child's window in LParam. For a menu WM_COMMAND that is
        // null, and FindControl then returns nullptr.
        child = reinterpret_cast<HWND>(message.LParam);
    }
    TWinControl* control = FindControl(child);
    // Windows of no control here, and this control's own window, are not reflected; the latter
    // would send the message back to itself.
    if (!control || control == this) return false;
    message.Result = control->Perform(CN_BASE + message.Msg, message.WParam, message.LParam);
    return true;
}

bool TWinControl::IsDialogKey(TMessage& message)
{
    TForm* form = GetParentForm(this);
    if (!form) return false;
    // Form shortcuts take both CN_KEYDOWN and CN_SYSKEYDOWN; only the navigation keys below need a
    // plain key down.
    if (form->IsShortCut(message)) return true;
    if (message.Msg != CN_KEYDOWN) return false;
    LRESULT mask;
    switch (message.WParam) {
    case VK_TAB:
        mask = DLGC_WANTTAB;
        break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        mask = DLGC_WANTARROWS;
        break;
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_EXECUTE:
    case VK_CANCEL:
        mask = DLGC_WANTALLKEYS;
        break;
    default:
        return false;
    }
    // The window with the focus may be a system control inside this one.
    HWND focus = GetFocus();
    LRESULT code = focus ? SendMessageA(focus, WM_GETDLGCODE, message.WParam, 0) : 0;
    // A focused window that wants this key, or every message, keeps it; otherwise the form gets
    // CM_DIALOGKEY, and a nonzero answer means it was used.
    if (code & (mask | DLGC_WANTMESSAGE)) return false;
    return form->Perform(CM_DIALOGKEY, message.WParam, message.LParam) != 0;
}

bool TWinControl::PreProcessMessage(MSG&)
{
    // The base version takes no message.
    return false;
}

void TWinControl::KeyDown(WORD& key, TShiftState shift)
{
    // The key is passed by reference, so a handler can change or clear it before WndProc goes on.
    if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyPress(char& key)
{
    if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::KeyUp(WORD& key, TShiftState shift)
{
    if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::DoEnter()
{
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit) OnExit(this);
}

// ---- Mouse

bool TWinControl::RouteMouse(TMessage& message)
{
    POINT point = MessagePoint(message.LParam);
    TControl* under = ControlAtPos(point, false);
    // Each move updates the hovered control, which is this control itself when no windowless child
    // is under the pointer.
    if (message.Msg == WM_MOUSEMOVE) TrackMouse(under ? under : this);
    TControl* target = under;
    // A capture held by this control keeps the message here. A windowless child with capture gets
    // every message, even outside its bounds.
    if (captureControl_ == this) target = nullptr;
    if (captureControl_ && captureControl_->parent_ == this && !AsWinControl(captureControl_)) target = captureControl_;
    if (!target) return false;
    UINT msg = message.Msg;
    bool doubleClick = msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
    // The down and double-click messages of each button are a fixed distance apart, so a child
    // without csDoubleClicks gets a second button down instead.
    if (doubleClick && !(target->controlStyle_ & csDoubleClicks)) msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
    // Coordinates become relative to the child: at 50,30 over a child at 40,20, it gets 10,10.
    POINT local{point.x - target->left_, point.y - target->top_};
    message.Result = target->Perform(msg, message.WParam, PointToLParam(local));
    return true;
}

bool TWinControl::OfferToChildUnder(TMessage& message)
{
    POINT screen = MessagePoint(message.LParam);
    // A context menu at -1,-1 came from the keyboard and has no pointer position to test.
    if (message.Msg == WM_CONTEXTMENU && screen.x == -1 && screen.y == -1) return false;
    TControl* under = ControlAtPos(ScreenToClient(screen), false);
    if (!under) return false;
    UINT asked = message.Msg == WM_MOUSEWHEEL ? CM_MOUSEWHEEL : WM_CONTEXTMENU;
    if (!under->Perform(asked, message.WParam, message.LParam)) return false;
    // A handled wheel message answers 0, and a handled context menu answers 1.
    message.Result = message.Msg == WM_MOUSEWHEEL ? 0 : 1;
    return true;
}

void TWinControl::TrackMouse(TControl* target)
{
    if (target == mouseControl_) return;
    TControl* previous = mouseControl_;
    // mouseControl_ changes before any message is sent, so handlers already see the new hover, and
    // leave is sent before enter.
    mouseControl_ = target;
    if (previous) previous->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(previous));
    if (!target) return;
    target->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(target));
    // TME_LEAVE asks the system for one WM_MOUSELEAVE when the pointer leaves this window; it is
    // asked for again on each new hover.
    TRACKMOUSEEVENT leave{sizeof(leave), TME_LEAVE, handle_, 0};
    TrackMouseEvent(&leave);
}
