/*
 * Runs forms, the application object and the screen object. TApplication owns a hidden window and
 * the message loop: ProcessMessage takes one message, offers it to TApplicationEvents objects,
 * OnMessage and key handling, then dispatches it to a form's WndProc, whose event handlers report
 * exceptions through HandleException. A form closes through Close, which asks CloseQuery and
 * OnClose and then hides, minimises or releases it, or ends the application; while ShowModal runs,
 * Close only sets the modal result and the modal loop asks instead. The first form passed to
 * FormCreated becomes the main form, whose window owns later forms' windows. TScreen keeps the
 * cursor table and screen measures.
 */
#include "Forms.h"

#include <utility>

#include "DragDrop.h"
#include "Hints.h"
#include "Icon.h"

#include "Menus.h"
#include "Threads.h"

#include <commctrl.h>
#include <ole2.h>

#include <algorithm>
#include <new>
#include <vector>

namespace {

// Calls Report with the exception being handled; a silent abort reports
// nothing. Exceptions of other kinds are reported as the common class.
void WithCurrentException(const std::function<void(const Exception&)>& report)
{
    // Rethrows the exception in flight to sort it by type, so this must only run while one is
    // being handled; HandleException checks that first.
    try {
        throw;
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        report(e);
    } catch (const std::bad_alloc&) {
        report(EOutOfMemory("Out of memory"));
    } catch (const std::exception& e) {
        report(Exception(e.what()));
    } catch (...) {
        report(Exception("Unknown exception"));
    }
}

bool ServeSynchronizedCalls()
{
    // CheckSynchronize is called only on the main thread; a true result tells HandleMessage there
    // was work, so it does not wait.
    return GetCurrentThreadId() == MainThreadID && CheckSynchronize();
}

// While a form runs modally the program's other windows are disabled;
// afterwards they are enabled again before the form hides, so that the
// window active before it becomes active again.
class TModalScope {
public:
    // The active window is captured before anything is disabled, so the destructor can give
    // activation back to it.
    TModalScope(TForm& form, bool& modal) : form_(form), modal_(modal), previouslyActive_(GetActiveWindow())
    {
        // Windows already disabled are left out of the list, so they stay disabled after the modal
        // run.
        EnumThreadWindows(GetCurrentThreadId(), &Disable, reinterpret_cast<LPARAM>(this));
        modal_ = true;
    }
    ~TModalScope()
    {
        modal_ = false;
        // Windows destroyed while the form was modal are skipped by the IsWindow check.
        for (HWND window : disabled_)
            if (IsWindow(window)) EnableWindow(window, TRUE);
        form_.Hide();
        if (previouslyActive_ && IsWindow(previouslyActive_)) SetActiveWindow(previouslyActive_);
    }
    TModalScope(const TModalScope&) = delete;
    TModalScope& operator=(const TModalScope&) = delete;

private:
    static BOOL CALLBACK Disable(HWND window, LPARAM self)
    {
        auto* scope = reinterpret_cast<TModalScope*>(self);
        // The form's own window stays enabled so it can take input.
        if (window != scope->form_.Handle() && IsWindowVisible(window) && IsWindowEnabled(window)) {
            EnableWindow(window, FALSE);
            scope->disabled_.push_back(window);
        }
        return TRUE;
    }

    TForm& form_;
    bool& modal_;
    HWND previouslyActive_;
    std::vector<HWND> disabled_;
};

const char* const ApplicationClass = "TApplication";

// A namespace-scope object, so Screen points at a live TScreen for the whole run.
TScreen screenObject;

}

TScreen* Screen = &screenObject;
const TApplicationAccess Application;

TApplication* TApplicationAccess::Get()
{
    // Made on first call and kept until the program exits, so the first use of Application
    // registers the class and creates the hidden window.
    static TApplication application;
    return &application;
}

// ---- TForm

TForm::TForm(TComponent* owner) : TWinControl(owner)
{
    // Forms start hidden at 320 by 240 pixels; Show or ShowModal makes them visible.
    visible_ = false;
    controlState_ |= csCustomPaint;
    TControl::SetBounds(0, 0, 320, 240);
}

void TForm::AfterConstruction()
{
    // OnCreate fires through Fire, so an exception in it is reported instead of escaping.
    Fire(OnCreate);
}

void TForm::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    // The other forms stay above the main form and share its taskbar button.
    TForm* mainForm = Application->MainForm();
    // Only when the main form's window already exists, which FormCreated arranges; the main form
    // itself gets no owner.
    if (mainForm && mainForm != this && mainForm->HandleAllocated()) params.WndParent = mainForm->Handle();
    static const struct {
        DWORD style;
        DWORD exStyle;
    } Borders[] = {
        {WS_POPUP, 0},
        {WS_CAPTION | WS_BORDER, 0},
        {WS_CAPTION | WS_THICKFRAME, 0},
        {WS_POPUP | WS_CAPTION, WS_EX_DLGMODALFRAME},
        {WS_CAPTION, WS_EX_TOOLWINDOW},
        {WS_CAPTION | WS_THICKFRAME, WS_EX_TOOLWINDOW},
    };
    // Borders is indexed by borderStyle_, so its rows follow TFormBorderStyle's order.
    params.Style |= Borders[borderStyle_].style;
    params.ExStyle |= Borders[borderStyle_].exStyle;
    // The system menu needs a caption; minimise and maximise boxes only go on single and sizeable
    // borders.
    if (borderStyle_ != bsNone && (borderIcons_ & biSystemMenu)) {
        params.Style |= WS_SYSMENU;
        bool framed = borderStyle_ == bsSingle || borderStyle_ == bsSizeable;
        if (framed && (borderIcons_ & biMinimize)) params.Style |= WS_MINIMIZEBOX;
        if (framed && (borderIcons_ & biMaximize)) params.Style |= WS_MAXIMIZEBOX;
        // The system shows no help button beside minimise or maximise boxes, so it is asked for
        // only when neither was added.
        if ((borderIcons_ & biHelp) && !(params.Style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)))
            params.ExStyle |= WS_EX_CONTEXTHELP;
    }
    if (formStyle_ == fsStayOnTop) params.ExStyle |= WS_EX_TOPMOST;
    if (formStyle_ == fsMDIChild) {
        // A child of the MDI client, which gives it the styles of one.
        params.Style &= ~WS_POPUP;
        params.ExStyle |= WS_EX_MDICHILD;
        // No owner here; CreateWindowHandle puts the MDI client in as the parent.
        params.WndParent = nullptr;
    }
    // Placement comes last, as centring uses the width and height already in params.
    PlaceWindow(params);
}

void TForm::CreateWindowHandle(const TCreateParams& params)
{
    if (formStyle_ != fsMDIChild) {
        TWinControl::CreateWindowHandle(params);
        return;
    }
    TForm* frame = Application->MainForm();
    // An MDI child needs the main form to be an MDI frame with its window and client window in
    // place; otherwise creation fails with EInvalidOperation.
    if (!frame || frame == this || frame->FormStyle() != fsMDIForm || !frame->Handle() || !frame->ClientHandle())
        throw EInvalidOperation("Cannot create form. No MDI forms are currently active");
    TCreateParams child = params;
    child.WndParent = frame->ClientHandle();
    TWinControl::CreateWindowHandle(child);
}

void TForm::DefaultHandler(TMessage& message)
{
    if (HandleAllocated() && formStyle_ == fsMDIForm && clientHandle_)
        message.Result = DefFrameProcA(Handle(), clientHandle_, message.Msg, message.WParam, message.LParam);
    else if (HandleAllocated() && formStyle_ == fsMDIChild)
        message.Result = DefMDIChildProcA(Handle(), message.Msg, message.WParam, message.LParam);
    else
        TWinControl::DefaultHandler(message);
}

RECT TForm::ClientRect()
{
    // Without a window, the client size is worked out from the styles the window would get, the
    // menu bar and BorderWidth on each side: with a frame adding, say, 16 pixels across and 39
    // down, a 320 by 240 form reports 304 by 201. Neither side drops below zero.
    if (HandleAllocated()) return TWinControl::ClientRect();
    TCreateParams params;
    CreateParams(params);
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, params.Style, menu_ != nullptr, params.ExStyle);
    InflateRect(&frame, BorderWidth(), BorderWidth());
    return RECT{0, 0, std::max<LONG>(0, width_ - (frame.right - frame.left)),
                std::max<LONG>(0, height_ - (frame.bottom - frame.top))};
}

void TForm::PlaceWindow(TCreateParams& params)
{
    // Centring uses the primary screen unless a form to centre over has a window.
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    TForm* over = nullptr;
    switch (position_) {
    case poDesigned:
        return;
    case poDefault:
        // poDefault lets the system choose the size and, by falling through, the position as well.
        params.Width = params.Height = CW_USEDEFAULT;
        [[fallthrough]];
    case poDefaultPosOnly:
        params.X = params.Y = CW_USEDEFAULT;
        return;
    case poDefaultSizeOnly:
        params.Width = params.Height = CW_USEDEFAULT;
        return;
    case poMainFormCenter:
        over = Application->MainForm();
        break;
    case poOwnerFormCenter:
        // Only an owner that is a form counts.
        over = dynamic_cast<TForm*>(Owner());
        break;
    default:
        break;
    }
    if (over && over != this && over->HandleAllocated()) GetWindowRect(over->Handle(), &area);
    // Example: a 1920 by 1080 screen and a 320 by 240 form give X 800 and Y 420; a form larger
    // than the area gets a negative offset.
    params.X = area.left + (area.right - area.left - params.Width) / 2;
    params.Y = area.top + (area.bottom - area.top - params.Height) / 2;
}

void TForm::SetBorderStyle(TFormBorderStyle style)
{
    if (style == borderStyle_) return;
    borderStyle_ = style;
    // Border styles take effect only when a window is created, so the window is made again.
    RecreateWnd();
}

void TForm::SetBorderIcons(TBorderIcons icons)
{
    if (icons == borderIcons_) return;
    borderIcons_ = icons;
    RecreateWnd();
}

void TForm::SetFormStyle(TFormStyle style)
{
    if (style == formStyle_) return;
    auto mdi = [](TFormStyle s) { return s == fsMDIChild || s == fsMDIForm; };
    // Entering or leaving an MDI style changes the window's parent and default procedure, so it is
    // made anew; other changes only move an existing window into or out of the topmost band,
    // without moving, sizing or activating it.
    const bool remade = mdi(style) || mdi(formStyle_);
    formStyle_ = style;
    if (remade)
        RecreateWnd();
    else if (HandleAllocated())
        SetWindowPos(Handle(), style == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TWindowState TForm::WindowState()
{
    // Hidden or without a window, the stored state is the answer; shown, the window's own state
    // wins, since the user may have minimised or maximised it.
    if (!HandleAllocated() || !visible_) return windowState_;
    HWND window = Handle();
    return IsIconic(window) ? wsMinimized : IsZoomed(window) ? wsMaximized : wsNormal;
}

void TForm::SetWindowState(TWindowState state)
{
    windowState_ = state;
    // The state is stored either way; a hidden form takes it when shown, through
    // CM_VISIBLECHANGED.
    if (HandleAllocated() && visible_) ShowWindow(Handle(), ShowCommand());
}

int TForm::ShowCommand() const
{
    static const int Commands[] = {SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
    // Commands is indexed by windowState_, so its order follows TWindowState's.
    return Commands[windowState_];
}

void TForm::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_DESTROY:
        // The system would destroy the menu with the window; the menu keeps it.
        if (menu_) menu_->SetWindowHandle(nullptr);
        // The MDI client goes with the window.
        clientHandle_ = nullptr;
        break;
    case WM_MDIACTIVATE:
        // An MDI child is activated within its frame, not as a window of its own.
        Activated(reinterpret_cast<HWND>(message.LParam) == Handle());
        break;
    case WM_COMMAND:
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
    case WM_MENUCHAR:
        if (menu_ && menu_->HandleMenuMessage(message)) return;
        break;
    case WM_SYSCOMMAND:
        // The low four bits of the command are masked off; the flag records a mouse press on the
        // menu bar for the WM_MENUSELECT that follows.
        menuBarPressed_ = (message.WParam & 0xFFF0) == SC_MOUSEMENU;
        break;
    case WM_MENUSELECT: {
        // A press on a disabled command of the menu bar would leave the bar
        // waiting with the command lit, and the next click spent on ending
        // that: the menu loop ends at once instead.
        const UINT flags = HIWORD(message.WParam);
        // std::exchange clears the flag on every selection, so only the first selection after the
        // press is checked.
        if (std::exchange(menuBarPressed_, false) && (flags & (MF_GRAYED | MF_DISABLED)) && !(flags & MF_POPUP) &&
            reinterpret_cast<HMENU>(message.LParam) == GetMenu(Handle()))
            EndMenu();
        break;
    }
    case WM_ACTIVATE:
        // A nonzero high word means the window is minimised, and then no focus is restored;
        // returning skips default handling, which would focus the form's own window.
        Activated(LOWORD(message.WParam) != WA_INACTIVE);
        // The focus goes back to the control that had it.
        if (LOWORD(message.WParam) != WA_INACTIVE && !HIWORD(message.WParam) && activeControl_ &&
            activeControl_->CanFocus()) {
            activeControl_->SetFocus();
            return;
        }
        break;
    case CM_VISIBLECHANGED:
        // A window shown or hidden maximised or minimised is told nothing
        // by WM_SHOWWINDOW: the events come from here then.
        showNoticed_ = false;
        // Shown in the state it was given while hidden.
        if (visible_ && windowState_ != wsNormal)
            ShowWindow(Handle(), ShowCommand());
        else
            TWinControl::WndProc(message);
        // If WM_SHOWWINDOW arrived during the change it already fired the event and set
        // showNoticed_, so OnShow or OnHide fires once either way.
        if (!showNoticed_ && HandleAllocated()) Fire(visible_ ? OnShow : OnHide);
        return;
    case WM_GETMINMAXINFO: {
        // The default limits come first so that only constraints above zero replace them; zero
        // leaves that side unlimited.
        DefaultHandler(message);
        auto& limits = *reinterpret_cast<MINMAXINFO*>(message.LParam);
        const TSizeConstraints& constraints = Constraints();
        if (constraints.MinWidth > 0) limits.ptMinTrackSize.x = constraints.MinWidth;
        if (constraints.MinHeight > 0) limits.ptMinTrackSize.y = constraints.MinHeight;
        if (constraints.MaxWidth > 0) limits.ptMaxTrackSize.x = constraints.MaxWidth;
        if (constraints.MaxHeight > 0) limits.ptMaxTrackSize.y = constraints.MaxHeight;
        return;
    }
    case WM_QUERYNEWPALETTE:
        message.Result = PaletteChanged(true);
        return;
    case WM_PALETTECHANGED:
        // A palette change made by this window itself is ignored, so realising the palette does
        // not start another round.
        if (reinterpret_cast<HWND>(message.WParam) != Handle()) PaletteChanged(false);
        return;
    case CM_DIALOGKEY:
        // Tab without Ctrl or Alt moves the focus to the next control, Shift+Tab to the previous;
        // a result of 1 marks the key as used.
        if (message.WParam == VK_TAB && !(KeyboardShiftState() & (ssCtrl | ssAlt))) {
            SelectNext(activeControl_, !(KeyboardShiftState() & ssShift), true);
            message.Result = 1;
            return;
        }
        break;
    case WM_CLOSE:
        // Closing goes through Close so that OnCloseQuery and OnClose decide; the default
        // handling, which destroys the window, is never reached.
        Close();
        return;
    case CM_RELEASE:
        // Comes from the message Release posts, so the form is freed only after the handler that
        // asked for it has returned.
        Free();
        return;
    case WM_SHOWWINDOW:
        // A zero LParam: shown or hidden by ShowWindow, not with its owner.
        if (message.LParam == 0) {
            // Tells the CM_VISIBLECHANGED branch that the event has already fired.
            showNoticed_ = true;
            visible_ = message.WParam != 0;
            Fire(visible_ ? OnShow : OnHide);
        }
        break;
    }
    TWinControl::WndProc(message);
}

void TForm::SetActiveControl(TWinControl* control)
{
    // Focus is set now only when the form is visible and the control can take it; otherwise the
    // control is stored and WM_ACTIVATE focuses it later.
    if (control && GetParentForm(control) != this)
        throw EInvalidOperation("Cannot focus a control of another form");
    if (control && HandleAllocated() && IsWindowVisible(Handle()) && control->CanFocus())
        control->SetFocus();
    else
        activeControl_ = control;
}

void TForm::SetFocusedControl(TWinControl* control)
{
    // Focusing the same control again sends nothing; a differing control must not be null, since
    // it is sent messages.
    if (control == activeControl_) return;
    TWinControl* previous = activeControl_;
    activeControl_ = control;
    // The old control hears cancel mode, with the new one in LParam, and exit, before the new
    // control gets enter, the form its focus change and the control its UI activation.
    if (previous) {
        previous->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(control));
        previous->Perform(CM_EXIT);
    }
    control->Perform(CM_ENTER);
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
    control->Perform(CM_UIACTIVATE);
}

void TForm::SendCancelMode(TControl* sender)
{
    if (active_ && activeControl_) activeControl_->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(sender));
}

void TForm::Activated(bool active)
{
    // WM_ACTIVATE and WM_MDIACTIVATE may report the same state twice; the check makes OnActivate
    // and OnDeactivate fire once per change.
    if (active == active_) return;
    active_ = active;
    if (activeOleControl_) activeOleControl_->Perform(CM_DOCWINDOWACTIVATE, active);
    Fire(active ? OnActivate : OnDeactivate);
}

void TForm::ControlRemoved(TControl* control)
{
    // Walking up from each stored control, it is cleared when the removed control is that control
    // or any of its parents.
    for (TWinControl** kept : {&activeControl_, &activeOleControl_})
        for (TControl* c = *kept; c; c = c->Parent())
            if (c == control) {
                *kept = nullptr;
                break;
            }
}

bool TForm::IsShortCut(TMessage& key)
{
    bool handled = false;
    // OnShortCut sees the key first; the main menu is asked only if the handler did not take it.
    if (OnShortCut) OnShortCut(key, handled);
    return handled || (menu_ && menu_->IsShortCut(ShortCutFromKey(WORD(key.WParam))));
}

void TForm::SetMenu(TMainMenu* menu)
{
    if (menu == menu_) return;
    // The old menu is detached from the window and no longer tells this form when it is freed.
    if (menu_) {
        menu_->SetWindowHandle(nullptr);
        menu_->RemoveFreeNotification(this);
    }
    menu_ = menu;
    // FreeNotification makes Notification clear menu_ when the menu is freed.
    if (menu_) menu_->FreeNotification(this);
    if (HandleAllocated()) ShowMenuBar();
}

void TForm::ShowMenuBar()
{
    if (menu_) menu_->SetWindowHandle(Handle());
    // The bar's height is taken from the client area while the window keeps
    // its size: no size message aligns the children to what is left.
    Realign();
}

TForm::~TForm()
{
    if (menu_) menu_->SetWindowHandle(nullptr);
}

void TForm::CreateWnd()
{
    TWinControl::CreateWnd();
    if (formStyle_ == fsMDIForm) {
        // Over the whole client area; the system's frame handling keeps it so.
        CLIENTCREATESTRUCT client{nullptr, 0xFF00};
        const RECT area = TWinControl::ClientRect();
        clientHandle_ = CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr,
                                        WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 0, 0,
                                        area.right, area.bottom, Handle(), nullptr, GetModuleHandleA(nullptr), &client);
        if (!clientHandle_) throw EInvalidOperation("Error creating window: " + SysErrorMessage(GetLastError()));
    }
    // The menu is attached again each time the window is made, as WM_DESTROY detached it.
    if (menu_) ShowMenuBar();
    Perform(CM_BORDERCHANGED);
}

void TForm::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    if (operation == opRemove && component == menu_) menu_ = nullptr;
}

TForm* GetParentForm(TControl* control)
{
    while (control->Parent()) control = control->Parent();
    // The topmost parent is returned only if it is a form, otherwise null; control must not be
    // null.
    return dynamic_cast<TForm*>(control);
}

void TForm::PaintWindow(HDC dc)
{
    if (!OnPaint) return;
    // The canvas draws on dc only for the handler's call.
    TCanvasDCScope scope(*Canvas(), dc);
    Fire(OnPaint);
}

void TForm::BeforeDestruction()
{
    // OnDestroy fires while the form and its controls are still whole, before the base class's
    // teardown.
    Fire(OnDestroy);
    TWinControl::BeforeDestruction();
}

void TForm::Fire(const TNotifyEvent& event)
{
    if (!event) return;
    try {
        // An exception from a handler is reported through the application, so it never leaves the
        // message being handled.
        event(this);
    } catch (...) {
        Application->HandleException(this);
    }
}

bool TForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

TCloseAction TForm::AskClose()
{
    if (!CloseQuery()) return caNone;
    // Unless OnClose changes it, the form is hidden.
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    return action;
}

void TForm::Close()
{
    // A modal form is not closed here: mrCancel ends the ShowModal loop, which then asks
    // CloseQuery and OnClose through CloseModal.
    if (modal_) {
        modalResult_ = mrCancel;
        return;
    }
    TCloseAction action = AskClose();
    if (action == caNone) return;
    // Closing the main form, with any action but caNone, posts WM_QUIT, and Run then ends.
    if (Application->MainForm() == this)
        Application->Terminate();
    else if (action == caHide)
        Hide();
    else if (action == caMinimize)
        ShowWindow(Handle(), SW_MINIMIZE);
    else
        Release();
}

void TForm::Release()
{
    // Freeing is posted rather than done, since Close usually runs inside this form's own message
    // handling.
    PostMessageA(Handle(), CM_RELEASE, 0, 0);
}

TModalResult TForm::ShowModal()
{
    // A form already shown, or already modal, can't start a modal loop.
    if (Visible() || modal_) throw EInvalidOperation("Cannot make a visible window modal");
    // The scope disables the other windows before the form shows; its destructor restores them and
    // hides the form however the loop ends, exceptions included.
    TModalScope scope(*this, modal_);
    modalResult_ = mrNone;
    Show();
    // Example: a button sets mrOk; after that message CloseModal asks, and if OnCloseQuery refuses
    // the result goes back to mrNone and the loop goes on. A terminated application ends it with
    // mrCancel without asking.
    while (modalResult_ == mrNone) {
        Application->HandleMessage();
        if (Application->Terminated())
            modalResult_ = mrCancel;
        else if (modalResult_ != mrNone)
            CloseModal();
    }
    return modalResult_;
}

void TForm::CloseModal()
{
    TCloseAction action = AskClose();
    // Any action but caNone ends the loop, and the scope then hides the form; caFree also posts
    // its release.
    if (action == caNone)
        modalResult_ = mrNone;
    else if (action == caFree)
        Release();
}

// ---- TApplication

TApplication::TApplication() : TComponent(nullptr)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &AppWndProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = ApplicationClass;
    // The hidden application window uses AppWndProc and has zero size.
    RegisterClassA(&windowClass);
    handle_ = CreateWindowExA(0, ApplicationClass, Title().c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              windowClass.hInstance, nullptr);
    // An empty WM_NULL posted here ends WaitMessage in HandleMessage, and AppWndProc answers it
    // with CheckSynchronize.
    WakeMainThread = [] { PostMessageA(Application->Handle(), WM_NULL, 0, 0); };
}

TApplication::~TApplication()
{
    hints_.reset();
    // The forms go while the application they may call is still whole.
    DestroyComponents();
    WakeMainThread = nullptr;
    // The hidden window and OLE go last, after every owned component is destroyed.
    DestroyWindow(handle_);
    if (oleInitialized_) OleUninitialize();
}

void TApplication::Initialize()
{
    // OLE is initialised once and uninitialised only if that succeeded.
    if (!oleInitialized_) oleInitialized_ = SUCCEEDED(OleInitialize(nullptr));
    INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&classes);
}

std::string TApplication::ExeName() const
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // The length is what GetModuleFileNameA wrote, so the string carries no trailing zeros.
    return std::string(path, length);
}

std::string TApplication::Title() const
{
    if (!title_.empty()) return title_;
    std::string name = ExeName();
    // Example: C:\Apps\Editor.exe becomes Editor. With no separator find_last_of gives npos, and
    // npos + 1 wraps to zero, so nothing is erased.
    name.erase(0, name.find_last_of("\\/:") + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

void TApplication::SetTitle(const std::string& title)
{
    title_ = title;
    // An empty title falls back to the program's file name here too.
    SetWindowTextA(handle_, Title().c_str());
}

void TApplication::FormCreated(TForm* form)
{
    // OnCreate fires here for every form; the first form becomes the main form and gets its window
    // at once, so CreateParams of later forms can make it their owner.
    form->AfterConstruction();
    if (!mainForm_) {
        form->HandleNeeded();
        mainForm_ = form;
        // However the main form goes, the application lets go of it.
        FreeNotification(form);
    }
}

void TApplication::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // Once the main form is freed, mainForm_ is null, so Run, Close and SetIcon stop using it.
    if (operation == opRemove && component == mainForm_) mainForm_ = nullptr;
}

void TApplication::Run()
{
    if (!mainForm_) return;
    if (ShowMainForm) mainForm_->Show();
    while (!terminated_) {
        try {
            // An exception from one message is reported and the loop goes on; only WM_QUIT,
            // through terminated_, ends it.
            HandleMessage();
        } catch (...) {
            HandleException(this);
        }
    }
}

void TApplication::Terminate()
{
    // Only posts WM_QUIT; the loop ends when ProcessMessage takes it.
    PostQuitMessage(0);
}

bool TApplication::ProcessMessage(MSG& msg)
{
    // The first peek leaves the message queued just to learn its window, so it can be removed with
    // the matching character set.
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) return false;
    // Windows with a wide-character procedure get their messages unconverted.
    bool unicode = msg.hwnd && IsWindowUnicode(msg.hwnd);
    if (!(unicode ? PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) : PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)))
        return false;
    // WM_QUIT is not dispatched; it sets terminated_ for Run and ShowModal.
    if (msg.message == WM_QUIT) {
        terminated_ = true;
        return true;
    }
    TrackHint(msg);
    bool handled = false;
    // A copy: a handler may free its own events object.
    for (TApplicationEvents* events : std::vector<TApplicationEvents*>(events_)) {
        if (handled) break;
        if (std::find(events_.begin(), events_.end(), events) != events_.end() && events->OnMessage)
            events->OnMessage(msg, handled);
    }
    if (!handled && OnMessage) OnMessage(msg, handled);
    // Drag keys, the target control's PreProcessMessage and key notifications are tried in that
    // order; the first to take the message stops the rest and its dispatch.
    if (!handled) handled = IsDragKeyMsg(msg) || IsPreProcessMessage(msg) || IsKeyMsg(msg);
    if (!handled) {
        TranslateMessage(&msg);
        if (unicode)
            DispatchMessageW(&msg);
        else
            DispatchMessageA(&msg);
    }
    return true;
}

TIcon& TApplication::Icon()
{
    if (!icon_) icon_ = std::make_unique<TIcon>();
    return *icon_;
}

void TApplication::SetIcon(const TIcon* icon)
{
    Icon().Assign(icon);
    const LPARAM handle = reinterpret_cast<LPARAM>(Icon().Handle());
    // The hidden window and the main form's window, if made, each get the icon at both sizes.
    for (HWND window : {handle_, mainForm_ && mainForm_->HandleAllocated() ? mainForm_->Handle() : nullptr}) {
        if (!window) continue;
        SendMessageA(window, WM_SETICON, ICON_BIG, handle);
        SendMessageA(window, WM_SETICON, ICON_SMALL, handle);
    }
}

TApplicationEvents::TApplicationEvents(TComponent* owner) : TComponent(owner)
{
    auto& events = Application->events_;
    events.insert(events.begin(), this);
}

TApplicationEvents::~TApplicationEvents()
{
    auto& events = Application->events_;
    // Removed on destruction, so ProcessMessage never reaches a freed object through the list.
    events.erase(std::remove(events.begin(), events.end(), this), events.end());
}

THintManager& TApplication::Hints()
{
    if (!hints_) hints_ = std::make_unique<THintManager>();
    return *hints_;
}

void TApplication::TrackHint(const MSG& msg)
{
    switch (msg.message) {
    case WM_MOUSEMOVE: {
        // The pointer's control is the window's own control, or, when the message is for that
        // window, the child that ControlAtPos finds at the point.
        TWinControl* owner = TWinControl::ContainingControl(msg.hwnd);
        TControl* control = owner;
        if (owner && owner->Handle() == msg.hwnd)
            if (TControl* inner = owner->ControlAtPos(MessagePoint(msg.lParam), false)) control = inner;
        Hints().MouseMoved(control);
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_KEYDOWN:
        // Clicks and key presses cancel a hint; no manager is made just for that.
        if (hints_) hints_->CancelHint();
        break;
    }
}

bool TApplication::IsPreProcessMessage(MSG& msg)
{
    TWinControl* control = TWinControl::ContainingControl(msg.hwnd);
    return control && control->PreProcessMessage(msg);
}

bool TApplication::IsKeyMsg(MSG& msg)
{
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
    TWinControl* control = TWinControl::ContainingControl(msg.hwnd);
    // Key messages go back to the control as CN_BASE plus the message; a nonzero result means it
    // used the key, and nothing is dispatched.
    return control && control->Perform(CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
}

void TApplication::ProcessMessages()
{
    MSG msg;
    // Drains the queue without waiting, then calls CheckSynchronize once.
    while (ProcessMessage(msg)) {
    }
    ServeSynchronizedCalls();
}

void TApplication::HandleMessage()
{
    MSG msg;
    // Waits only when there was no message and no synchronized call ran, so the thread sleeps
    // until input or a WakeMainThread post.
    if (!ProcessMessage(msg) && !ServeSynchronizedCalls()) WaitMessage();
}

LRESULT CALLBACK TApplication::AppWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Exceptions must not leave a procedure the system calls; they are reported and the message
    // counts as handled.
    try {
        switch (msg) {
        case WM_NULL:
            CheckSynchronize();
            return 0;
        case WM_CLOSE:
            // Closing the hidden application window closes the main form, with its close checks.
            if (Application->mainForm_) Application->mainForm_->Close();
            return 0;
        }
    } catch (...) {
        Application->HandleException(Application);
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

void TApplication::HandleException(TObject* sender)
{
    // Outside a handler it does nothing, as WithCurrentException would rethrow with nothing in
    // flight.
    if (!std::current_exception()) return;
    WithCurrentException([&](const Exception& e) {
        if (!OnException) {
            ShowException(e);
            return;
        }
        try {
            OnException(sender, e);
        } catch (...) {
            // An exception from OnException itself is shown in a message box and not passed to
            // OnException again.
            WithCurrentException([&](const Exception& raised) { ShowException(raised); });
        }
    });
}

void TApplication::ShowException(const Exception& e)
{
    MessageBox(e.Message(), Title(), MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, UINT flags)
{
    HWND owner = GetActiveWindow();
    // The box is owned by the active window, else the main form, else none.
    if (!owner && mainForm_ && mainForm_->HandleAllocated()) owner = mainForm_->Handle();
    return ::MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
}

void TApplication::Minimize()
{
    if (mainForm_) ShowWindow(mainForm_->Handle(), SW_MINIMIZE);
}

// ---- TScreen

TScreen::TScreen() : TComponent(nullptr)
{
    // The system has no drag or split cursors of its own: its nearest shapes stand in.
    static const struct {
        TCursor cursor;
        LPCSTR system;
    } SystemCursors[] = {
        {crDefault, IDC_ARROW},   {crArrow, IDC_ARROW},         {crCross, IDC_CROSS},       {crIBeam, IDC_IBEAM},
        {crSizeNESW, IDC_SIZENESW}, {crSizeNS, IDC_SIZENS},     {crSizeNWSE, IDC_SIZENWSE}, {crSizeWE, IDC_SIZEWE},
        {crUpArrow, IDC_UPARROW}, {crHourGlass, IDC_WAIT},      {crDrag, IDC_ARROW},        {crNoDrop, IDC_NO},
        {crHSplit, IDC_SIZEWE},   {crVSplit, IDC_SIZENS},       {crMultiDrag, IDC_ARROW},   {crSQLWait, IDC_WAIT},
        {crNo, IDC_NO},           {crAppStart, IDC_APPSTARTING}, {crHelp, IDC_HELP},        {crHandPoint, IDC_HAND},
        {crSizeAll, IDC_SIZEALL},
    };
    // Every cursor in the table is loaded from the system; crNone maps to no cursor, which hides
    // the pointer.
    for (auto& entry : SystemCursors) cursors_[entry.cursor] = LoadCursorA(nullptr, entry.system);
    cursors_[crNone] = nullptr;
}

void TScreen::SetCursor(TCursor cursor)
{
    cursor_ = cursor;
    // Any other cursor is set at once; crDefault lets the window under the pointer choose.
    if (cursor != crDefault) {
        ::SetCursor(Cursors(cursor));
        return;
    }
    // Let the window under the pointer choose its own cursor again.
    POINT point;
    GetCursorPos(&point);
    HWND window = WindowFromPoint(point);
    // Only windows of this thread are asked; otherwise crDefault's cursor is set.
    if (window && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
        // The hit test tells WM_SETCURSOR which part of the window is under the pointer.
        LRESULT hitTest = SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
        SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(hitTest, WM_MOUSEMOVE));
    } else {
        ::SetCursor(Cursors(crDefault));
    }
}

HCURSOR TScreen::Cursors(TCursor index) const
{
    auto found = cursors_.find(index);
    // An index without a cursor falls back to crDefault's, which SetCursors never removes.
    return found != cursors_.end() ? found->second : cursors_.at(crDefault);
}

void TScreen::SetCursors(TCursor index, HCURSOR cursor)
{
    // A null cursor removes the entry so the index falls back to crDefault; crDefault and crNone
    // are never removed.
    if (cursor)
        cursors_[index] = cursor;
    else if (index != crDefault && index != crNone)
        cursors_.erase(index);
}

TRect TScreen::DesktopRect() const
{
    // The virtual screen spans all monitors; its left and top can be negative.
    return Bounds(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                  GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

TRect TScreen::WorkAreaRect() const
{
    TRect area{};
    // If the work area can't be read, the whole screen is returned.
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) area = Bounds(0, 0, Width(), Height());
    return area;
}

int TScreen::PixelsPerInch() const
{
    HDC screen = GetDC(nullptr);
    // The screen's vertical logical pixels per inch.
    int pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return pixelsPerInch;
}
