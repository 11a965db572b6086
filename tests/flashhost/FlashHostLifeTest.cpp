// The control's life with a player that records it: construction and
// activation that fail, tear-down, the keyboard's ways to the player, the
// ambient properties it is told of, and site calls that must not raise.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "Exceptions.h"
#include "FakePlayer.h"
#include "FlashHostControl.h"
#include "GuiTestSupport.h"
#include "Messages.h"
#include "SysUtils.h"

using tvmtest::TFakePlayer;
using tvmtest::TFakeProvider;

namespace {

// The player's own range of reflected messages.
constexpr UINT OCM_COMMAND_ = 0x2000 + WM_COMMAND;

// Each test gets a fresh, shown 400 x 300 test form to parent its controls, and the form is freed
// in TearDown. The tests delete the hosts they place themselves.
class FlashHostLife : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application is initialized before the form is made, so the form and the controls
        // placed on it are built in an initialized application.
        Application->Initialize();
        form = new tvmtest::TTestForm(nullptr, 400, 300);
        form->Show();
    }
    void TearDown() override { form->Free(); }

    // A control over Player on the form, in place.
    TFlashHostControl* Place(TFakePlayer& player)
    {
        // InPlace is set before the provider and the control exist, so the fake behaves as an
        // in-place player as soon as the control's handle is made.
        player.InPlace = true;
        // The provider is owned by the fixture's vector rather than by this call, so it outlives
        // the control that is built over it.
        providers.push_back(std::make_unique<TFakeProvider>(&player));
        auto* host = new TFlashHostControl(nullptr, *providers.back());
        host->SetParent(form);
        host->SetBounds(10, 10, 200, 150);
        // Forcing the handle here makes activation and the adoption of the player's window happen
        // inside Place. The test then starts with a live, activated control.
        host->HandleNeeded();
        return host;
    }

    // Parent of every placed control; freed in TearDown.
    TForm* form = nullptr;
    // One provider per Place call, kept until the fixture is destroyed.
    std::vector<std::unique_ptr<TFakeProvider>> providers;
};

// What reaches the user through the application while it lives.
class TReportedExceptions {
public:
    // The handler captures this, which is why copying is deleted: a copy would leave the
    // application reporting into the original.
    TReportedExceptions()
    {
        Application->OnException = [this](TObject*, const Exception& e) { Messages.push_back(e.Message()); };
    }
    // Clearing the handler on destruction keeps later code from writing into a destroyed object.
    ~TReportedExceptions() { Application->OnException = nullptr; }
    TReportedExceptions(const TReportedExceptions&) = delete;
    TReportedExceptions& operator=(const TReportedExceptions&) = delete;
    // Messages in the order the application reported them.
    std::vector<std::string> Messages;
};

// The count of the control's references, which only counts.
ULONG References(TFlashHostControl& host)
{
    // Release returns the count left after it, so AddRef then Release yields the count as it stood
    // before the call. For example, if the player holds three references, AddRef makes four and
    // Release answers 3.
    IOleClientSite* site = &host;
    site->AddRef();
    return site->Release();
}

TEST(FlashHostConstruction, APlayerThatRefusesTheSiteOrHasNoExtentFailsItAndIsLetGo)
{
    const struct {
        const char* What;
        HRESULT Site, Extent;
    } cases[] = {
        {"refuses the site", E_ACCESSDENIED, S_OK},
        {"has no extent", S_OK, OLE_E_BLANK},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.What);
        TFakePlayer player(11);
        player.ClientSiteAnswer = c.Site;
        player.ExtentAnswer = c.Extent;
        TFakeProvider provider(&player);
        HRESULT raised = S_OK;
        try {
            // The host exists only in this scope. If the constructor raises, no destructor runs,
            // so anything released must be released by the constructor itself.
            TFlashHostControl host(nullptr, provider);
        } catch (const EOleSysError& e) {
            raised = e.ErrorCode;
        }
        EXPECT_EQ(raised, FAILED(c.Site) ? c.Site : c.Extent);
        EXPECT_EQ(player.Site(), nullptr);
        EXPECT_EQ(player.References(), 1u) << "the control holds nothing of the player";
    }
}

// The first two cases fail before any interface is connected and raise E_NOINTERFACE as an
// EOleSysError. The last two fail after connecting and raise an EOleError whose message is
// checked.
TEST_F(FlashHostLife, ActivationFailuresRaiseTheirErrorsAndReleaseWhatWasConnected)
{
    const struct {
        const char* What;
        void (*Break)(TFakePlayer&);
        const char* Message;  // of EOleError; empty: EOleSysError E_NOINTERFACE
        bool Connected;       // the player's interfaces were connected before the failure
    } cases[] = {
        {"no control interface", [](TFakePlayer& p) { p.OffersControl = false; }, "", false},
        {"no dispatch interface", [](TFakePlayer& p) { p.OffersDispatch = false; }, "", false},
        {"no in-place activation", [](TFakePlayer& p) { p.ActivatesInPlace = false; },
         "OLE control activation failed", true},
        {"no window", [](TFakePlayer& p) { p.GivesWindow = false; }, "Could not obtain OLE control window handle",
         true},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.What);
        TFakePlayer player(11);
        player.InPlace = true;
        c.Break(player);
        TFakeProvider provider(&player);
        auto* host = new TFlashHostControl(nullptr, provider);
        // References the player holds after construction and before activation. Failures before
        // connecting must bring the count back to this.
        ULONG held = player.References();
        // Sentinel: if nothing is raised it matches no case's expected message.
        std::string message = "nothing raised";
        HRESULT code = S_OK;
        try {
            host->SetParent(form);
            host->HandleNeeded();
        } catch (const EOleSysError& e) {
            message = "";
            code = e.ErrorCode;
        } catch (const EOleError& e) {
            message = e.Message();
        }
        EXPECT_EQ(message, c.Message);
        if (!c.Connected) {
            EXPECT_EQ(code, E_NOINTERFACE);
            EXPECT_EQ(player.References(), held) << "the partial connections are released";
            EXPECT_EQ(player.AdvisedSinks(), 0u);
        }
        // Whichever step failed, the control is left without a window handle.
        EXPECT_FALSE(host->HandleAllocated());
        delete host;
        // After deletion only the fake's own reference remains, whether or not the interfaces were
        // connected.
        EXPECT_EQ(player.References(), 1u);
        EXPECT_EQ(player.AdvisedSinks(), 0u);
    }
}

// The player offers a view object here, so tear-down also clears the view's advise. The expected
// log fixes the order: close, drop the view advise, unadvise events, close again, unadvise
// property notifications, and finally drop the client site.
TEST_F(FlashHostLife, TearDownLetsGoOfEverythingAndLeavesThePlayerItsWindow)
{
    TFakePlayer player(11);
    player.OffersView = true;
    TFlashHostControl* host = Place(player);
    IOleClientSite* site = host;
    ASSERT_EQ(player.Site(), site);
    EXPECT_EQ(player.AdvisedSinks(), 2u) << "events and property changes";
    EXPECT_EQ(References(*host), 3u) << "the player's three references to the control, and no other";
    HWND window = host->Handle();
    ASSERT_EQ(window, player.Window());

    // Cleared so that only the calls made by the deletion are compared.
    player.Log.clear();
    delete host;
    EXPECT_EQ(player.Log, (std::vector<std::string>{"Close(1)", "SetAdvise(null)", "Unadvise(events)", "Close(1)",
                                                    "Unadvise(notify)", "SetClientSite(null)"}));
    EXPECT_EQ(player.Site(), nullptr);
    EXPECT_EQ(player.AdvisedSinks(), 0u);
    EXPECT_EQ(player.References(), 1u);
    EXPECT_TRUE(IsWindow(window)) << "the player's window is the player's to destroy";
    // The window's current procedure is compared with its class's default. Equality shows the
    // control's subclassing of the player's window has been undone.
    EXPECT_EQ(static_cast<ULONG_PTR>(GetWindowLongPtrA(window, GWLP_WNDPROC)), GetClassLongPtrA(window, GCLP_WNDPROC))
        << "its own procedure is back";
    // The window no longer maps back to any control.
    EXPECT_EQ(TWinControl::FindControl(window), nullptr);
}

TEST_F(FlashHostLife, DestroyingTheHandleClosesThePlayerAndKeepsItsWindow)
{
    TFakePlayer player(11);
    TFlashHostControl* host = Place(player);
    HWND window = host->Handle();
    player.Log.clear();
    // Destroying only the handle closes the player once and leaves its window unsubclassed and
    // unmapped, as a full deletion does.
    host->DestroyHandle();
    EXPECT_EQ(player.Log, std::vector<std::string>{"Close(1)"});
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(TWinControl::FindControl(window), nullptr);
    EXPECT_EQ(static_cast<ULONG_PTR>(GetWindowLongPtrA(window, GWLP_WNDPROC)), GetClassLongPtrA(window, GCLP_WNDPROC));

    // Cleared so that only the verbs sent while the handle is re-created are checked.
    player.Verbs.clear();
    // Asking for the handle again re-activates in place with a single verb and takes back the same
    // window, which maps to this host again.
    EXPECT_EQ(host->Handle(), window) << "the window the player reports again is adopted again";
    EXPECT_EQ(player.Verbs, std::vector<LONG>{OLEIVERB_INPLACEACTIVATE});
    EXPECT_EQ(TWinControl::FindControl(window), host);
    delete host;
}

// With StandartMenu off, the context-menu key and the right-button press are kept from the
// player's window. Other keys and the right-button release still pass, and the control's own mouse
// events fire for both.
TEST_F(FlashHostLife, TheContextMenuKeyAndRightPressReachThePlayerOnlyWithTheStandardMenu)
{
    TFakePlayer player(11);
    TFlashHostControl* host = Place(player);
    std::vector<std::string> events;
    host->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("down"); };
    host->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("up"); };
    host->StandartMenu = false;
    SendMessageA(host->Handle(), WM_KEYDOWN, VK_APPS, 0);
    SendMessageA(host->Handle(), WM_KEYDOWN, 'A', 0);
    // MAKELPARAM(3, 4) packs the client point x = 3, y = 4; the release below uses the same point.
    SendMessageA(host->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 4));
    SendMessageA(host->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(3, 4));
    EXPECT_FALSE(player.WindowGot(WM_KEYDOWN, VK_APPS));
    EXPECT_TRUE(player.WindowGot(WM_KEYDOWN, 'A')) << "other keys pass";
    EXPECT_FALSE(player.WindowGot(WM_RBUTTONDOWN, MK_RBUTTON));
    EXPECT_TRUE(player.WindowGot(WM_RBUTTONUP, 0)) << "the release passes without a popup menu";
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up"})) << "the control's own events still fire";
    // Once the standard menu is on, the same two messages reach the player.
    host->StandartMenu = true;
    SendMessageA(host->Handle(), WM_KEYDOWN, VK_APPS, 0);
    SendMessageA(host->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 4));
    EXPECT_TRUE(player.WindowGot(WM_KEYDOWN, VK_APPS));
    EXPECT_TRUE(player.WindowGot(WM_RBUTTONDOWN, MK_RBUTTON));
    delete host;
}

// A reflected key-down is built into a MSG and offered to the player's accelerator translation.
// The message answers 1 when the player takes it (S_OK) and 0 when it does not (S_FALSE).
TEST_F(FlashHostLife, ReflectedKeysAreOfferedToThePlayersAcceleratorsFirst)
{
    TFakePlayer player(11);
    TFlashHostControl* host = Place(player);
    player.AcceleratorAnswer = S_OK;
    EXPECT_EQ(SendMessageA(host->Handle(), CN_KEYDOWN, 'X', 0x2D0001), 1);
    ASSERT_EQ(player.OfferedKeys.size(), 1u);
    const MSG& key = player.OfferedKeys[0];
    EXPECT_EQ(key.hwnd, host->Handle());
    EXPECT_EQ(key.message, UINT(WM_KEYDOWN));
    EXPECT_EQ(key.wParam, WPARAM('X'));
    EXPECT_EQ(key.lParam, 0x2D0001);
    EXPECT_EQ(key.pt.x, 0x115DE1F1);
    EXPECT_EQ(key.pt.y, 0x115DE1F1);

    // Not an accelerator: the ordinary handling answers, and no dialog key takes it.
    player.AcceleratorAnswer = S_FALSE;
    // The key is still offered to the player (count 2) before the ordinary handling answers 0.
    EXPECT_EQ(SendMessageA(host->Handle(), CN_KEYDOWN, 'Y', 0x150001), 0);
    EXPECT_EQ(player.OfferedKeys.size(), 2u);

    // Other reflected messages reach the player's window in its own range.
    SendMessageA(host->Handle(), CN_COMMAND, 7, 0);
    EXPECT_TRUE(player.WindowGot(OCM_COMMAND_, 7));
    EXPECT_FALSE(player.WindowGot(CN_COMMAND, 7));
    delete host;
}

TEST_F(FlashHostLife, DialogKeysOfThePlayersAcceleratorTableAreItsMnemonics)
{
    TFakePlayer player(11);
    // A one-entry virtual-key table for 'K': 'K' is in the player's table, 'J' is not.
    ACCEL accelerator{FVIRTKEY, 'K', 1};
    player.Accelerators = CreateAcceleratorTableA(&accelerator, 1);
    player.AcceleratorCount = 1;
    TFlashHostControl* host = Place(player);
    ASSERT_TRUE(host->CanFocus());
    // A dialog key found in the table answers 1 and is handed to the player as a mnemonic. A key
    // outside it answers 0, and no mnemonic is recorded.
    EXPECT_EQ(host->Perform(CM_DIALOGKEY, 'K', 0x250001), 1);
    EXPECT_EQ(player.Mnemonics, std::vector<WPARAM>{'K'});
    EXPECT_EQ(host->Perform(CM_DIALOGKEY, 'J', 0x240001), 0) << "the ordinary dialog-key path";
    EXPECT_EQ(player.Mnemonics, std::vector<WPARAM>{'K'});
    delete host;
    // The test created the table, so it destroys it, and only after the host that could reach it
    // is gone.
    DestroyAcceleratorTable(player.Accelerators);
}

// The ambient font, read as the player reads it: name, size and boldness.
std::string AmbientFont(IDispatch* site)
{
    // A property get with no arguments. A non-S_OK answer or a result that is not a dispatch
    // pointer gives "no font".
    DISPPARAMS none{};
    VARIANT result;
    VariantInit(&result);
    if (site->Invoke(DISPID_AMBIENT_FONT, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr) != S_OK ||
        result.vt != VT_DISPATCH)
        return "no font";
    IFont* font = nullptr;
    std::string text = "not a font";
    // The dispatch result must also answer IFont; otherwise the text stays "not a font".
    if (SUCCEEDED(result.pdispVal->QueryInterface(IID_IFont, reinterpret_cast<void**>(&font)))) {
        BSTR name = nullptr;
        CY size{};
        BOOL bold = FALSE;
        font->get_Name(&name);
        font->get_Size(&size);
        font->get_Bold(&bold);
        // CY holds the size in ten-thousandths, so dividing by 10000 gives whole points: 14 pt is
        // 140000, which gives "14". A 9.75 pt size truncates to "9". A null name becomes an empty
        // string.
        text = WideToAnsi(name ? name : L"") + " " + std::to_string(size.int64 / 10000) + (bold ? " bold" : "");
        SysFreeString(name);
        font->Release();
    }
    // Clearing the variant releases the dispatch pointer that Invoke returned.
    VariantClear(&result);
    return text;
}

TEST_F(FlashHostLife, TheAmbientFontIsTheParentsOrTheControlsOwn)
{
    // A provider with no player: only the control's own site answers are exercised.
    TFakeProvider nothing(nullptr);
    TFlashHostControl host(nullptr, nothing);
    form->Font()->SetName("DejaVu Serif");
    form->Font()->SetSize(14);
    form->Font()->SetStyle(fsBold);
    host.SetParent(form);
    host.SetParentFont(true);
    EXPECT_EQ(AmbientFont(&host), "DejaVu Serif 14 bold");
    host.Font()->SetName("Liberation Sans");
    host.Font()->SetSize(9);
    host.Font()->SetStyle(0);
    // Setting the control's own font turns ParentFont off, so the control's font is what the
    // ambient property reports next.
    ASSERT_FALSE(host.ParentFont());
    EXPECT_EQ(AmbientFont(&host), "Liberation Sans 9");

    // Without a parent: its own font whatever ParentFont says, and no window.
    host.SetParent(nullptr);
    host.SetParentFont(true);
    EXPECT_EQ(AmbientFont(&host), "Liberation Sans 9");
    // A non-null sentinel, so the expectation below proves GetWindow wrote null into it.
    HWND window = reinterpret_cast<HWND>(1);
    EXPECT_EQ(static_cast<IOleInPlaceSite*>(&host)->GetWindow(&window), E_FAIL);
    EXPECT_EQ(window, nullptr);
}

// The player's callback reads the ambient value back from the host while it is being notified. The
// heard values therefore show the host had already taken the new font and colour before telling
// the player.
TEST_F(FlashHostLife, ThePlayerHearsOfAmbientChangesOnceTheControlHasTakenThem)
{
    TFakePlayer player(11);
    TFlashHostControl* host = Place(player);
    host->SetParentFont(true);
    host->SetParentColor(true);
    std::vector<std::string> heard;
    player.AmbientChanged = [&](DISPID id) {
        if (id == DISPID_AMBIENT_FONT) heard.push_back(AmbientFont(host));
        // Only the back colour is read as a colour. Every other id, the font included, ends here.
        if (id != DISPID_AMBIENT_BACKCOLOR) return;
        DISPPARAMS none{};
        VARIANT colour;
        VariantInit(&colour);
        static_cast<IDispatch*>(host)->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &colour, nullptr, nullptr);
        heard.push_back("colour " + std::to_string(colour.lVal));
    };
    form->Font()->SetName("DejaVu Serif");
    form->SetColor(0x123456);
    EXPECT_EQ(heard.size(), 2u);
    // Only the name is checked, as a prefix; the size and boldness that follow are whatever the
    // form's font has.
    EXPECT_EQ(heard.at(0).rfind("DejaVu Serif", 0), 0u) << heard.at(0);
    EXPECT_EQ(heard.at(1), "colour " + std::to_string(0x123456));
    delete host;
}

// A parent that cannot make its window: the site's answers that need it.
class TWindowlessParent : public TWinControl {
public:
    using TWinControl::TWinControl;

protected:
    // Any attempt to create this parent's window raises. A child site that needs the parent's
    // window therefore meets an EInvalidOperation.
    void CreateWnd() override { throw EInvalidOperation("no window here"); }
};

TEST(FlashHostSite, SiteCallsAnswerFailuresInsteadOfRaisingIntoThePlayer)
{
    // Every site failure is expected twice over: as E_FAIL to the caller and as a message to the
    // application.
    TReportedExceptions reports;
    TFakeProvider nothing(nullptr);
    TWindowlessParent parent(nullptr);
    TFlashHostControl host(nullptr, nothing);
    host.SetParent(&parent);
    IOleInPlaceSite* site = &host;
    // Non-null sentinels (this one and the frame below) show that the failing calls still null
    // their out parameters.
    HWND window = reinterpret_cast<HWND>(1);
    EXPECT_EQ(site->GetWindow(&window), E_FAIL);
    EXPECT_EQ(window, nullptr);
    IOleInPlaceFrame* frame = reinterpret_cast<IOleInPlaceFrame*>(1);
    IOleInPlaceUIWindow* document = nullptr;
    RECT position, clip;
    OLEINPLACEFRAMEINFO info{};
    info.cb = sizeof(info);
    // GetWindowContext fails on the same missing parent window, which accounts for the second "no
    // window here".
    EXPECT_EQ(site->GetWindowContext(&frame, &document, &position, &clip, &info), E_FAIL);
    EXPECT_EQ(frame, nullptr) << "nothing handed out";

    IFlashHostControlBase* base = nullptr;
    // The base interface comes from QueryInterface and is released below.
    ASSERT_EQ(host.QueryInterface(IID_IFlashHostControlBase, reinterpret_cast<void**>(&base)), S_OK);
    host.OnLoadExternalResource = [](TObject*, const std::string&, TStream*) { throw EReadError("unreadable"); };
    host.OnLoadExternalResourceEx = [](TObject*, const std::string&, TStream*, bool&) {
        throw std::runtime_error("not handled");
    };
    bool handled = false;
    // Each handler throws a different kind of exception: a class-library one and a standard one.
    // Both become E_FAIL, and both messages are reported.
    EXPECT_EQ(base->CallOnLoadExternalResource("a.swf", nullptr), E_FAIL);
    EXPECT_EQ(base->CallOnLoadExternalResourceEx("a.swf", nullptr, handled), E_FAIL);
    base->Release();
    host.SetParent(nullptr);
    // The player only hears E_FAIL; the user hears what failed.
    EXPECT_EQ(reports.Messages, (std::vector<std::string>{"no window here", "no window here", "unreadable", "not handled"}));
}

// The player asks for a layout: the control takes the player's extent as
// its size. A failure of the control's own there (a resize handler of a
// control without a window yet, whose window procedure would report it) is
// reported when the player asks, and raised with its own message when the
// control lays itself out on connecting.
class TConnectableHost : public TFlashHostControl {
public:
    using TFlashHostControl::TFlashHostControl;
    using TFlashHostControl::ConnectPlayerInterfaces;
};

TEST_F(FlashHostLife, ALayoutTheControlCannotTakeFailsWithItsOwnError)
{
    // The control is never given a parent or a handle, so the resize handler's exception has no
    // window procedure to be reported through.
    TReportedExceptions reports;
    TFakePlayer player(11);
    player.InPlace = true;
    TFakeProvider provider(&player);
    TConnectableHost host(nullptr, provider);
    host.SetBounds(10, 10, 200, 150);
    host.OnResize = [](TObject*) { throw EInvalidOperation("no room"); };
    const int pixelsPerInch = Screen->PixelsPerInch();
    // The extent is in hundredths of a millimetre. At 96 pixels per inch, 120 px is MulDiv(120,
    // 2540, 96) = 3175.
    player.Extent = SIZEL{MulDiv(120, 2540, pixelsPerInch), MulDiv(90, 2540, pixelsPerInch)};
    // Taking that extent resizes the control, which fires OnResize. The site answers E_FAIL and
    // reports "no room".
    EXPECT_EQ(player.Site()->RequestNewObjectLayout(), E_FAIL);
    EXPECT_EQ(reports.Messages, std::vector<std::string>{"no room"});

    player.Extent = SIZEL{MulDiv(60, 2540, pixelsPerInch), MulDiv(45, 2540, pixelsPerInch)};
    // Connecting lays the control out from the player's extent, and this time the handler's error
    // is raised with its own message.
    EXPECT_EQ(tvmtest::MessageOf<Exception>([&] { host.ConnectPlayerInterfaces(); }), "no room");
    host.OnResize = nullptr;
    // Without the handler, connecting converts the extent back to pixels. At 96 ppi, 60 px becomes
    // 1588 and converts back to 60.
    host.ConnectPlayerInterfaces();
    EXPECT_EQ(host.Width(), 60);
    EXPECT_EQ(host.Height(), 45);
}

// Default handling passes messages to the player's own procedure, which
// may reach the control again: nothing it raises comes out, of whatever
// kind, and a failed activation for a new size leaves the next one free.
TEST_F(FlashHostLife, DefaultHandlingLetsNoExceptionOut)
{
    TReportedExceptions reports;
    TFakePlayer player(11);
    TFlashHostControl* host = Place(player);
    // The fake raises a standard exception, not a class-library one, from inside the activation
    // that default handling causes.
    player.VerbAsked = [](LONG) { throw std::runtime_error("activation broke"); };
    player.Verbs.clear();
    SendMessageA(host->Handle(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(200, 150));
    player.VerbAsked = nullptr;
    // The same size again still activates, so the failed first activation left nothing blocking
    // the next.
    SendMessageA(host->Handle(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(200, 150));
    EXPECT_EQ(player.Verbs, (std::vector<LONG>{OLEIVERB_INPLACEACTIVATE, OLEIVERB_INPLACEACTIVATE}));
    EXPECT_TRUE(reports.Messages.empty()) << "dropped there, as the class library's own are";
    delete host;
}

}

namespace {

// The player's menus leave the shared menu item by item; a menu that has no
// items to give, or is no menu, ends the removal at once.
TEST(FlashHostFrame, RemoveMenusEmptiesTheSharedMenu)
{
    // No player is needed: RemoveMenus works only on the menu it is given.
    TFakeProvider nothing(nullptr);
    TFlashHostControl host(nullptr, nothing);
    IOleInPlaceFrame* frame = nullptr;
    // The frame interface comes from QueryInterface and is released at the end.
    ASSERT_EQ(host.QueryInterface(IID_IOleInPlaceFrame, reinterpret_cast<void**>(&frame)), S_OK);
    HMENU shared = CreateMenu();
    for (UINT id = 1; id <= 3; ++id) AppendMenuA(shared, MF_STRING, id, "item");
    EXPECT_EQ(frame->RemoveMenus(shared), S_OK);
    EXPECT_EQ(GetMenuItemCount(shared), 0);
    DestroyMenu(shared);
    // The handle no longer names a menu, yet the call still answers S_OK.
    EXPECT_EQ(frame->RemoveMenus(shared), S_OK) << "a menu gone";
    frame->Release();
}

}
