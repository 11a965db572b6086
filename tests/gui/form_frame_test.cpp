// Forms as windows among others: activation, drop-down pop-ups that leave
// their owner's caption active, and a frame drawn by the program itself.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"

using namespace tvmtest;

namespace {

// Hooks a control's messages in front of its own handling.
class THook {
public:
    // Puts the handler in front of the control's WindowProc: a true return means it handled the
    // message, and false passes it to the previous procedure. The installed lambda captures this,
    // which is why copying is deleted.
    THook(TControl& control, std::function<bool(TMessage&, const TWndMethod&)> handler)
        : control_(control), previous_(control.WindowProc)
    {
        control.WindowProc = [this, handler](TMessage& message) {
            if (!handler(message, previous_)) previous_(message);
        };
    }
    // Restores the procedure saved at construction, so hooks stacked on one control must be
    // destroyed in the reverse order of installation.
    ~THook() { control_.WindowProc = previous_; }
    THook(const THook&) = delete;
    THook& operator=(const THook&) = delete;

private:
    TControl& control_;
    TWndMethod previous_;
};

// A drop-down list's window: a bordered pop-up that a click does not
// activate, and that keeps its owner's caption active when it is.
class TDropDown : public TForm {
public:
    TDropDown(TForm& owner) : TForm(&owner), owner_(owner)
    {
        // Activating the drop-down makes the system draw the owner's caption inactive; sending
        // TRUE draws it active again.
        OnActivate = [this](TObject*) { SendMessageA(owner_.Handle(), WM_NCACTIVATE, TRUE, 0); };
    }
    std::string ClassName() const override { return "TDropDown"; }

protected:
    void CreateParams(TCreateParams& params) override
    {
        TForm::CreateParams(params);
        // Assigning the style replaces the form's default instead of adding to it. The result is a
        // bordered pop-up that WS_EX_TOOLWINDOW keeps off the taskbar and that stays above the
        // owner whose window it takes as its parent.
        params.Style = WS_POPUP | WS_BORDER;
        params.ExStyle = WS_EX_TOOLWINDOW;
        params.WindowClass.style |= CS_SAVEBITS;
        params.WndParent = owner_.Handle();
    }
    void WndProc(TMessage& message) override
    {
        if (message.Msg == WM_MOUSEACTIVATE) {
            // The click is delivered without activating the drop-down.
            message.Result = MA_NOACTIVATE;
            return;
        }
        TForm::WndProc(message);
    }

private:
    TForm& owner_;
};

constexpr int BandHeight = 20;
constexpr COLORREF BandColor = RGB(255, 0, 0);

// Takes a form's frame over: no system caption, a red band of its own at
// the top that drags the window.
class TThemedFrame {
public:
    explicit TThemedFrame(TForm& form)
        : form_(form), hook_(form, [this](TMessage& message, const TWndMethod& previous) {
              return Handle(message, previous);
          })
    {
        // An existing window loses its caption at once; a window made anew for a border change
        // loses it on CM_BORDERCHANGED.
        if (form.HandleAllocated()) TakeCaption();
    }

private:
    bool Handle(TMessage& message, const TWndMethod& previous)
    {
        switch (message.Msg) {
        case CM_BORDERCHANGED:
            // The previous handling runs first, so the window already has its new style before the
            // caption is removed.
            previous(message);
            TakeCaption();
            return true;
        case WM_NCCALCSIZE:
            // When WParam is set, rgrc[0] becomes the client rectangle; moving only its top
            // reserves the band and leaves no side or bottom border, which is why the client's
            // left equals the window's left.
            if (message.WParam) reinterpret_cast<NCCALCSIZE_PARAMS*>(message.LParam)->rgrc[0].top += BandHeight;
            message.Result = 0;
            return true;
        case WM_NCACTIVATE:
        case WM_NCPAINT: {
            // The window DC covers the non-client area, and the band spans the full width of the
            // window. The system never draws its own frame, and a result of 1 lets WM_NCACTIVATE
            // proceed.
            HDC dc = GetWindowDC(form_.Handle());
            RECT band{0, 0, form_.Width(), BandHeight};
            HBRUSH brush = CreateSolidBrush(BandColor);
            FillRect(dc, &band, brush);
            DeleteObject(brush);
            ReleaseDC(form_.Handle(), dc);
            message.Result = 1;
            return true;
        }
        case WM_NCHITTEST: {
            // Screen coordinates: a point in the top 20 pixels counts as caption, so dragging it
            // moves the window; other points go on to the previous handler.
            POINT at = MessagePoint(message.LParam);
            RECT window;
            GetWindowRect(form_.Handle(), &window);
            if (at.y < window.top + BandHeight) {
                message.Result = HTCAPTION;
                return true;
            }
            return false;
        }
        }
        return false;
    }

    void TakeCaption()
    {
        HWND window = form_.Handle();
        LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
        // Returns early when there is no caption to remove, which avoids a needless frame change.
        if (!(style & WS_CAPTION)) return;
        SetWindowLongPtrA(window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_CAPTION));
        // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE again, so the band is reserved
        // under the new style.
        SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }

    TForm& form_;
    THook hook_;
};

}

TEST(FormFrame, ActivationFiresTheEventsAndTellsTheUIActiveOleControl)
{
    TTestForm first(nullptr), second(nullptr);
    TMessageLog log;
    first.OnActivate = [&](TObject*) { log.push_back("activate"); };
    first.OnDeactivate = [&](TObject*) { log.push_back("deactivate"); };
    TWinControl ole(&first);
    ole.SetParent(&first);
    first.SetActiveOleControl(&ole);
    THook doc(ole, [&](TMessage& message, const TWndMethod&) {
        // Returning false lets the control's own handling of the message go on.
        if (message.Msg == CM_DOCWINDOWACTIVATE) log.push_back("document " + std::to_string(message.WParam));
        return false;
    });

    first.Show();
    EXPECT_TRUE(first.Active());
    second.Show();
    EXPECT_FALSE(first.Active());
    SetActiveWindow(first.Handle());
    EXPECT_TRUE(first.Active());
    // On each change of activation the OLE control hears the document message before the form's
    // event: 1 with activate and 0 with deactivate.
    EXPECT_EQ(log, (TMessageLog{"document 1", "activate", "document 0", "deactivate", "document 1", "activate"}));
}

TEST(FormFrame, ADropDownLeavesItsOwnersCaptionActiveAndAClickDoesNotActivateIt)
{
    TTestForm owner(nullptr);
    owner.Show();
    TMessageLog log;
    THook caption(owner, [&](TMessage& message, const TWndMethod&) {
        if (message.Msg == WM_NCACTIVATE) log.push_back("caption " + std::to_string(message.WParam != 0));
        return false;
    });
    auto* drop = new TDropDown(owner);
    drop->SetBounds(120, 140, 150, 100);
    drop->Show();
    EXPECT_TRUE(drop->Active());
    ASSERT_FALSE(log.empty());
    // The owner's last caption message asks for the active look.
    EXPECT_EQ(log.back(), "caption 1") << "the system's inactive caption is made active again";

    // Clicked while its owner is active, it takes the click, not the activation.
    SetActiveWindow(owner.Handle());
    ASSERT_TRUE(owner.Active());
    int downs = 0;
    drop->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
    POINT inside = drop->ClientToScreen(POINT{30, 30});
    SendMouseInput(inside, MOUSEEVENTF_LEFTDOWN);
    // Synthetic input, so the system's mouse-activation handling takes part.
    SendMouseInput(inside, MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(PumpUntil([&] { return downs > 0; }));
    EXPECT_TRUE(owner.Active());
    EXPECT_FALSE(drop->Active());
}

TEST(FormFrame, AThemedFrameTakesTheCaptionAndDrawsItsOwnAlsoOnANewWindow)
{
    TTestForm form(nullptr, 200, 150);
    TThemedFrame frame(form);
    form.Show();
    auto checkFrame = [&](const char* when) {
        SCOPED_TRACE(when);
        HWND window = form.Handle();
        EXPECT_FALSE(GetWindowLongPtrA(window, GWL_STYLE) & WS_CAPTION);
        RECT bounds;
        GetWindowRect(window, &bounds);
        POINT origin = form.ClientOrigin();
        // The client area begins one band height below the top of the window and at its left edge.
        EXPECT_EQ(origin.y - bounds.top, BandHeight);
        EXPECT_EQ(origin.x, bounds.left);
        EXPECT_EQ(form.ClientHeight(), 150 - BandHeight);
        RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        HDC dc = GetWindowDC(window);
        // The pixel at x 100, y 5 lies inside the red band.
        EXPECT_EQ(GetPixel(dc, 100, 5), BandColor);
        ReleaseDC(window, dc);
        EXPECT_EQ(SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(bounds.left + 50, bounds.top + 5)), HTCAPTION);
    };
    checkFrame("first window");
    // The border change makes the window anew, and the frame must hold there as well.
    form.SetBorderStyle(bsDialog);
    checkFrame("made anew for its border");
}
