/*
 * Drives the application, screen and form objects through real windows and the message loop.
 * Exceptions raised in window procedures and in OnCreate are routed to Application->OnException.
 * Synchronised worker calls wake a waiting loop, and MDI children are placed in the frame's
 * client. Forms mirror caption, bounds and visibility, and their close, modal and cursor rules are
 * checked. ApplicationTest installs a recording OnException handler before each test and removes
 * it, with the screen cursor, afterwards, so tests share the global Application and Screen but not
 * handler state. TTestForm routes two private messages to callbacks the test supplies.
 */
#include "Forms.h"
#include "Icon.h"
#include "Threads.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Private messages above WM_APP: WM_TEST goes to OnTestMessage, and WM_THROW makes the form run
// Thrower inside its own window procedure.
constexpr UINT WM_TEST = WM_APP + 1;
constexpr UINT WM_THROW = WM_APP + 2;

// A form that hands its test messages to the test, and throws what the
// test asks it to from inside its window procedure.
class TTestForm : public TForm {
public:
    using TForm::TForm;
    // The window class name; the bounds test finds the form's window with FindWindowA by this name
    // and the caption.
    std::string ClassName() const override { return "TTestForm"; }

    // When set, takes WM_TEST instead of the base procedure and may fill message.Result; when
    // empty, WM_TEST falls through to TForm.
    std::function<void(TMessage&)> OnTestMessage;
    // Called for each WM_THROW without a check, so it must be set before such a message reaches
    // the form.
    std::function<void()> Thrower;

protected:
    void WndProc(TMessage& message) override
    {
        // Returning right after the callback keeps TForm from also handling WM_TEST, so the Result
        // the callback sets is the one the sender gets.
        if (message.Msg == WM_TEST && OnTestMessage) {
            OnTestMessage(message);
            return;
        }
        // If Thrower throws, the exception leaves here before TForm::WndProc runs; if it returns,
        // the message goes on to the base.
        if (message.Msg == WM_THROW) Thrower();
        TForm::WndProc(message);
    }
};

// What reached the application's exception handler.
struct TReported {
    TObject* sender;
    std::string message;
};

class ApplicationTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Records each reported exception as sender and message text; with this handler set,
        // HandleException calls it rather than showing a box.
        Application->OnException = [this](TObject* sender, const Exception& e) {
            reported.push_back({sender, e.Message()});
        };
    }
    void TearDown() override
    {
        // Application and Screen outlive each test, so the handler that captures this fixture and
        // any cursor a test set are undone here.
        Application->OnException = nullptr;
        Screen->SetCursor(crDefault);
    }

    std::vector<TReported> reported;
};

std::string WindowText(HWND window)
{
    // A 256-char buffer; longer titles come back cut short, which is enough for the captions used
    // here.
    char text[256] = "";
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

bool timedOut = false;
std::string boxText;

// Watchdog callback for a thread timer with no window: it kills its own timer so it fires once,
// then flags that the wait ran out.
void CALLBACK TimeOut(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    timedOut = true;
}

// Polled on each tick until the exception box exists; then it stops the timer, keeps the box's
// text in boxText and posts IDOK so the box's modal loop ends and HandleException returns.
void CALLBACK ReadAndCloseBox(HWND, UINT, UINT_PTR timer, DWORD)
{
    // Finds the box by window class and by the title the test gave the application; returns to
    // wait for the next tick until it appears.
    HWND box = FindWindowA("#32770", "Tavelomatic Studio");
    if (!box) return;
    KillTimer(nullptr, timer);
    char text[256] = "";
    // Reads the text of item 0xFFFF, which the test compares with the exception message.
    GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
    boxText = text;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
}

}

TEST_F(ApplicationTest, ExceptionsInsideAWindowProcedureReachHandleException)
{
    TTestForm form(nullptr);
    // A library exception, a standard one, a non-exception value that must be reported as "Unknown
    // exception", and EAbort, whose nullptr means no report at all.
    struct {
        std::function<void()> thrower;
        const char* reported;
    } cases[] = {
        {[] { throw EConvertError("'abc' is not a valid integer value"); }, "'abc' is not a valid integer value"},
        {[] { throw std::runtime_error("from the standard library"); }, "from the standard library"},
        {[] { throw 42; }, "Unknown exception"},
        {[] { throw EAbort(); }, nullptr},
    };
    // Each case throws once through a sent message and once through a posted one, so both the
    // direct call path and the message loop path must report: two reports per case.
    for (auto& c : cases) {
        reported.clear();
        form.Thrower = c.thrower;
        SendMessageA(form.Handle(), WM_THROW, 0, 0);
        PostMessageA(form.Handle(), WM_THROW, 0, 0);
        // Dispatches the posted WM_THROW; the sent one was already handled inside SendMessageA.
        Application->ProcessMessages();
        // EAbort is silent: neither path may reach the handler.
        if (!c.reported) {
            EXPECT_TRUE(reported.empty());
            continue;
        }
        ASSERT_EQ(reported.size(), 2u) << c.reported;
        for (auto& r : reported) {
            // The handler must see the form whose procedure threw as the sender.
            EXPECT_EQ(r.sender, &form);
            EXPECT_EQ(r.message, c.reported);
        }
    }
}

TEST_F(ApplicationTest, ExceptionBoxIsTitledWithTheApplicationTitle)
{
    // The default title is the executable's name without its extension.
    EXPECT_EQ(Application->Title(), "gui_forms_tests");
    Application->SetTitle("Tavelomatic Studio");
    // Setting the title also renames the application's own window.
    EXPECT_EQ(WindowText(Application->Handle()), "Tavelomatic Studio");

    // The box is read and closed from a timer that runs inside its own loop.
    boxText.clear();
    // The timer starts before HandleException because the box is modal: its loop blocks this
    // thread, and only a timer callback dispatched by that loop can close it. It polls every 100
    // ms.
    SetTimer(nullptr, 0, 100, &ReadAndCloseBox);
    // With no OnException handler the application shows the box instead.
    Application->OnException = nullptr;
    try {
        throw EInvalidOperation("Cannot make a visible window modal");
    } catch (...) {
        // Called inside catch so the exception in flight is the one handled; nullptr is passed as
        // the sender.
        Application->HandleException(nullptr);
    }
    EXPECT_EQ(boxText, "Cannot make a visible window modal");
    // Clears the title set above so later tests do not see it.
    Application->SetTitle("");
}

TEST_F(ApplicationTest, SynchronizedCallsWakeTheWaitingMessageLoop)
{
    class TWorker : public TThread {
    public:
        // Thread ids seen inside each synchronised call; the test expects every one to be the test
        // thread's.
        std::vector<DWORD> callers;
        bool done = false;

    protected:
        // Sleeping before each call leaves the main thread idle inside HandleMessage, so each
        // Synchronize must itself wake that thread or the loop never returns.
        void Execute() override
        {
            for (int i = 0; i < 3; ++i) {
                Sleep(20);
                Synchronize([this] { callers.push_back(GetCurrentThreadId()); });
            }
            // The last synchronised call writes done on the main thread, where the loop below
            // reads it.
            Synchronize([this] { done = true; });
        }
    } worker;
    timedOut = false;
    // A 5 s guard: if a wake-up were lost HandleMessage would wait forever; the timer's message
    // both wakes it and sets timedOut.
    UINT_PTR watchdog = SetTimer(nullptr, 0, 5000, &TimeOut);
    worker.Start();

    // HandleMessage waits for messages while the worker sleeps: only the
    // wake-up of each synchronised call brings it back.
    while (!worker.done && !timedOut) Application->HandleMessage();

    KillTimer(nullptr, watchdog);
    EXPECT_FALSE(timedOut);
    // Three calls, each run on the test thread.
    EXPECT_EQ(worker.callers, std::vector<DWORD>(3, GetCurrentThreadId()));
    // Joins the worker before it goes out of scope.
    worker.WaitFor();
}

TEST_F(ApplicationTest, FormsCreatedByTheApplicationFireOnCreateOnceWhole)
{
    class TfrmCreated : public TForm {
    public:
        explicit TfrmCreated(TComponent* owner) : TForm(owner)
        {
            // OnCreate sets a flag and then throws; CreateForm must report the exception rather
            // than let it escape, and must still hand back the form.
            OnCreate = [this](TObject*) {
                created = true;
                throw EConvertError("raised in OnCreate");
            };
        }
        bool created = false;
    };
    TfrmCreated* form = nullptr;
    // Fills form through its reference parameter; the form is owned by Application and becomes the
    // main form.
    Application->CreateForm(form);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->created);
    EXPECT_EQ(form->Owner(), Application);
    EXPECT_EQ(Application->MainForm(), form);
    // Exactly one report: OnCreate ran once.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].sender, form);
    EXPECT_EQ(reported[0].message, "raised in OnCreate");

    bool destroyed = false;
    form->OnDestroy = [&](TObject* sender) {
        EXPECT_EQ(sender, form);
        // created reads true only if the derived part of the form still exists, so OnDestroy must
        // fire before that part is torn down.
        destroyed = form->created;  // the whole form is still there
    };
    form->Free();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(Application->MainForm(), nullptr);
}

// An MDI child lives in the MDI client of the main form, which must be an
// MDI frame: activated, maximised over the client and restored there.
TEST_F(ApplicationTest, AnMDIChildLivesInTheMainFormsMDIClient)
{
    // An MDI child with no frame to live in must fail when its window is made, and Handle() makes
    // it on demand.
    TTestForm lone(nullptr);
    lone.SetFormStyle(fsMDIChild);
    EXPECT_THROW(lone.Handle(), EInvalidOperation) << "no MDI frame to live in";

    TTestForm* frame = nullptr;
    Application->CreateForm(frame);
    frame->SetFormStyle(fsMDIForm);
    frame->SetBounds(40, 40, 500, 400);
    frame->Show();
    // The MDI client is a child window of the frame, and MDI children are placed inside it.
    HWND client = frame->ClientHandle();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(GetParent(client), frame->Handle());

    // The children are not deleted here: the frame owns them and takes them with it when it is
    // freed.
    auto* first = new TTestForm(frame);
    auto* second = new TTestForm(frame);
    for (TTestForm* child : {first, second}) {
        child->SetFormStyle(fsMDIChild);
        child->SetBounds(10, 10, 200, 150);
        child->Show();
        EXPECT_EQ(GetParent(child->Handle()), client);
        EXPECT_TRUE(GetWindowLongPtrA(child->Handle(), GWL_EXSTYLE) & WS_EX_MDICHILD);
    }
    // Activation is asked of the MDI client, and each form's Active() must follow the client's
    // choice.
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first->Handle()), 0);
    EXPECT_TRUE(first->Active());
    EXPECT_FALSE(second->Active());
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)), first->Handle());

    first->SetWindowState(wsMaximized);
    EXPECT_EQ(first->WindowState(), wsMaximized);
    RECT area, inside;
    GetClientRect(client, &area);
    GetClientRect(first->Handle(), &inside);
    // Maximised, the child's client area covers the whole MDI client, so the right and bottom
    // edges match.
    EXPECT_EQ(inside.right, area.right) << "maximised over the MDI client";
    EXPECT_EQ(inside.bottom, area.bottom);
    first->SetWindowState(wsNormal);
    // Restoring brings back the width of 200 set before maximising.
    EXPECT_EQ(first->Width(), 200);
    frame->Free();
    EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST_F(ApplicationTest, ExeNameIsTheFullPath)
{
    std::string exe = Application->ExeName();
    // A drive letter followed by ":\\" at positions 1 and 2, as in "C:\\...", so the path is
    // absolute.
    EXPECT_EQ(exe.substr(1, 2), ":\\");
    // The last 20 characters: one backslash plus the 19-character file name.
    EXPECT_EQ(exe.substr(exe.size() - 20), "\\gui_forms_tests.exe");
}

TEST_F(ApplicationTest, FormWindowFollowsCaptionBoundsAndVisibility)
{
    TTestForm form(Application);
    std::vector<std::string> events;
    form.OnShow = [&](TObject*) { events.push_back("show"); };
    form.OnHide = [&](TObject*) { events.push_back("hide"); };
    form.SetCaption("Crop... | Tavelomatic Converter");
    form.SetBounds(10, 20, 300, 200);
    // Setting caption and bounds does not make the window; Show does.
    EXPECT_FALSE(form.HandleAllocated());

    form.Show();

    ASSERT_TRUE(form.HandleAllocated());
    EXPECT_TRUE(IsWindowVisible(form.Handle()));
    EXPECT_EQ(FindWindowA("TTestForm", "Crop... | Tavelomatic Converter"), form.Handle());
    RECT bounds;
    GetWindowRect(form.Handle(), &bounds);
    EXPECT_EQ(bounds.left, 10);
    EXPECT_EQ(bounds.top, 20);
    // SetBounds takes width and height: left 10 + width 300 gives right 310, top 20 + height 200
    // gives bottom 220.
    EXPECT_EQ(bounds.right, 310);
    EXPECT_EQ(bounds.bottom, 220);

    // A move made directly on the window, not through the form, must still update Left, Top, Width
    // and Height.
    SetWindowPos(form.Handle(), nullptr, 40, 50, 320, 210, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(form.Left(), 40);
    EXPECT_EQ(form.Top(), 50);
    EXPECT_EQ(form.Width(), 320);
    EXPECT_EQ(form.Height(), 210);
    form.SetLeft(5);
    GetWindowRect(form.Handle(), &bounds);
    EXPECT_EQ(bounds.left, 5);
    // SetLeft keeps the width: 5 + 320 = 325.
    EXPECT_EQ(bounds.right, 325);

    SetWindowTextA(form.Handle(), "Settings");
    EXPECT_EQ(form.Caption(), "Settings");
    form.Repaint();

    // A window made again keeps the caption and bounds of the one it replaces.
    HWND first = form.Handle();
    form.DestroyHandle();
    EXPECT_FALSE(form.HandleAllocated());
    EXPECT_FALSE(IsWindow(first));
    // Handle() after DestroyHandle makes a new window, which must carry the caption set earlier on
    // the old window through SetWindowTextA.
    EXPECT_EQ(WindowText(form.Handle()), "Settings");
    GetWindowRect(form.Handle(), &bounds);
    EXPECT_EQ(bounds.left, 5);
    // The bounds survive too: top 50 + height 210 gives bottom 260.
    EXPECT_EQ(bounds.bottom, 260);
    form.Show();
    // Events from making the window again and showing it are dropped, so only the ones below are
    // counted.
    events.clear();

    // Hiding through the system rather than through the form must still fire OnHide and clear
    // Visible.
    ShowWindow(form.Handle(), SW_HIDE);
    EXPECT_FALSE(form.Visible());
    form.Show();
    form.Hide();
    EXPECT_FALSE(IsWindowVisible(form.Handle()));
    EXPECT_EQ(events, (std::vector<std::string>{"hide", "show", "hide"}));
}

TEST_F(ApplicationTest, CloseDoesWhatOnCloseAsks)
{
    // Each close action OnClose can pick; the handler also checks that caHide is the action
    // offered to a shown form owned by Application.
    for (TCloseAction action : {caNone, caHide, caMinimize, caFree}) {
        auto* form = new TTestForm(Application);
        bool destroyed = false;
        form->OnClose = [&](TObject*, TCloseAction& asked) {
            EXPECT_EQ(asked, caHide);
            asked = action;
        };
        form->OnDestroy = [&](TObject*) { destroyed = true; };
        form->Show();
        HWND window = form->Handle();

        // Posted, so the close runs from the message loop, where caFree must free the form without
        // the test deleting it.
        PostMessageA(window, WM_CLOSE, 0, 0);
        Application->ProcessMessages();

        EXPECT_EQ(destroyed, action == caFree) << action;
        // caFree destroys the window along with the form; every other action keeps the window.
        EXPECT_EQ(IsWindow(window) != FALSE, action != caFree) << action;
        if (action == caFree) continue;
        // Only caHide hides the window: caNone leaves it visible, and caMinimize leaves it visible
        // but iconic.
        EXPECT_EQ(IsWindowVisible(window) != FALSE, action != caHide) << action;
        EXPECT_EQ(IsIconic(window) != FALSE, action == caMinimize) << action;
        form->Free();
    }

    TTestForm kept(Application);
    bool asked = false;
    // A refusing OnCloseQuery stops Close before OnClose is asked and before anything is hidden.
    kept.OnCloseQuery = [](TObject*, bool& canClose) { canClose = false; };
    kept.OnClose = [&](TObject*, TCloseAction&) { asked = true; };
    kept.Show();
    kept.Close();
    EXPECT_TRUE(kept.Visible());
    EXPECT_FALSE(asked);
}

TEST_F(ApplicationTest, WindowProcCanBeReplacedInFrontOfTheForm)
{
    TTestForm form(nullptr);
    std::vector<UINT> seen;
    // WindowProc is a replaceable hook: the lambda sees each message first, then chains to the
    // previous one, which ends in the form's WndProc.
    TWndMethod previous = form.WindowProc;
    form.WindowProc = [&](TMessage& message) {
        if (message.Msg == WM_TEST) seen.push_back(message.Msg);
        previous(message);
    };
    form.OnTestMessage = [](TMessage& message) { message.Result = 7; };

    // SendMessageA goes through the window, while Perform calls WindowProc directly; both must
    // pass the hook and reach OnTestMessage, which sets 7.
    EXPECT_EQ(SendMessageA(form.Handle(), WM_TEST, 0, 0), 7);
    EXPECT_EQ(form.Perform(WM_TEST), 7);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(ApplicationTest, ShowModalRunsUntilModalResultIsSet)
{
    TTestForm owner(nullptr);
    owner.Show();
    TTestForm dialog(nullptr);
    bool ownerDisabled = false;
    // OnShow runs once the dialog is up inside ShowModal; a message posted from there is delivered
    // by the modal loop.
    dialog.OnShow = [&](TObject*) {
        // While the dialog runs, ShowModal must have disabled the other shown window.
        ownerDisabled = !IsWindowEnabled(owner.Handle());
        PostMessageA(dialog.Handle(), WM_TEST, 0, 0);
    };
    // Setting a modal result ends ShowModal's loop, and ShowModal returns that result.
    dialog.OnTestMessage = [&](TMessage&) { dialog.SetModalResult(mrOk); };

    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_TRUE(ownerDisabled);
    // On return the other window is enabled again and the dialog is hidden.
    EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
    EXPECT_FALSE(dialog.Visible());

    // Closing a modal form cancels it, unless the form refuses to close.
    int queries = 0;
    dialog.OnTestMessage = [&](TMessage&) { dialog.Close(); };
    dialog.OnCloseQuery = [&](TObject*, bool& canClose) {
        // The first query refuses and posts another WM_TEST so Close is tried again, and the
        // second allows it: queries ends at 2 and the result is mrCancel.
        canClose = ++queries > 1;
        if (!canClose) PostMessageA(dialog.Handle(), WM_TEST, 0, 0);
    };
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_EQ(queries, 2);

    dialog.OnShow = nullptr;
    dialog.Show();
    // A form that is already visible cannot be made modal.
    EXPECT_THROW(dialog.ShowModal(), EInvalidOperation);
}

TEST_F(ApplicationTest, ScreenCursorOverridesEveryWindowUntilDefault)
{
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    TTestForm form(nullptr);
    form.Show();
    auto setCursorMessage = [&] {
        return SendMessageA(form.Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(form.Handle()),
                            MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    };

    // A screen cursor other than crDefault takes effect at once, without waiting for a mouse move.
    Screen->SetCursor(crHourGlass);
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    EXPECT_EQ(GetCursor(), wait);
    // While it is set, WM_SETCURSOR is answered TRUE and the wait cursor stays, overriding the
    // window's own.
    EXPECT_TRUE(setCursorMessage());
    EXPECT_EQ(GetCursor(), wait);

    // Back at crDefault the screen stops overriding, and the next WM_SETCURSOR leaves the arrow.
    Screen->SetCursor(crDefault);
    EXPECT_NE(GetCursor(), wait);
    setCursorMessage();
    EXPECT_EQ(GetCursor(), arrow);

    EXPECT_EQ(Screen->Cursors(crHandPoint), LoadCursorA(nullptr, IDC_HAND));
    // An index with no registered cursor falls back to the arrow.
    EXPECT_EQ(Screen->Cursors(14000), arrow);
    HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
    Screen->SetCursors(14000, cross);
    EXPECT_EQ(Screen->Cursors(14000), cross);
    // Setting nullptr removes the entry, so the lookup falls back to the arrow; for crDefault it
    // gives back the arrow.
    Screen->SetCursors(14000, nullptr);
    EXPECT_EQ(Screen->Cursors(14000), arrow);
    Screen->SetCursors(crDefault, nullptr);
    EXPECT_EQ(Screen->Cursors(crDefault), arrow);
    EXPECT_GT(Screen->Width(), 0);
    EXPECT_GT(Screen->PixelsPerInch(), 0);
}

TEST_F(ApplicationTest, ApplicationEventsSeeMessagesNewestFirstUntilOneHandlesThem)
{
    std::vector<std::string> seen;
    constexpr UINT Probe = WM_APP + 17;
    // Builds a handler that logs its name for the probe message only and sets handled as told;
    // name and handles are copied, seen is captured by reference.
    auto handler = [&](const char* name, bool handles) {
        return [&seen, name, handles](MSG& msg, bool& handled) {
            if (msg.message != Probe) return;
            seen.push_back(name);
            handled = handles;
        };
    };
    Application->OnMessage = handler("application", false);
    TApplicationEvents older(nullptr);
    older.OnMessage = handler("older", false);
    auto newer = std::make_unique<TApplicationEvents>(nullptr);
    newer->OnMessage = handler("newer", true);

    // The newest TApplicationEvents sees the message first and handles it, so neither the older
    // one nor Application->OnMessage sees it.
    PostMessageA(Application->Handle(), Probe, 0, 0);
    Application->ProcessMessages();
    EXPECT_EQ(seen, (std::vector<std::string>{"newer"}));

    // Destroying the newer object unhooks it; the older one then goes first, leaves the message
    // unhandled, and Application->OnMessage follows.
    newer.reset();
    seen.clear();
    PostMessageA(Application->Handle(), Probe, 0, 0);
    Application->ProcessMessages();
    EXPECT_EQ(seen, (std::vector<std::string>{"older", "application"}));
    // That handler captures seen, a local of this test, so it is removed before the test ends.
    Application->OnMessage = nullptr;
}

TEST_F(ApplicationTest, WorkAreaLiesInTheDesktopAndTheIconReachesTheWindow)
{
    const TRect desktop = Screen->DesktopRect();
    const TRect work = Screen->WorkAreaRect();
    EXPECT_GT(RectWidth(work), 0);
    EXPECT_GE(work.left, desktop.left);
    EXPECT_LE(work.right, desktop.right);
    EXPECT_LE(work.bottom, desktop.bottom);

    TIcon icon;
    // CopyIcon gives the TIcon a handle of its own rather than the shared system icon.
    icon.SetHandle(CopyIcon(LoadIconA(nullptr, IDI_APPLICATION)));
    Application->SetIcon(&icon);
    ASSERT_FALSE(Application->Icon().Empty());
    // The application's icon must reach its window as the big icon, with the same handle Icon()
    // holds.
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(Application->Handle(), WM_GETICON, ICON_BIG, 0)),
              Application->Icon().Handle());
}
