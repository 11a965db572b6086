// The control's life with a player that records it: construction and
// activation that fail, tear-down, the keyboard's ways to the player, the
// ambient properties it is told of, and site calls that must not raise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "Exceptions.h"
#include "FakePlayer.h"
#include "FlashHostControl.h"
#include "Messages.h"
#include "SysUtils.h"

using tvmtest::TFakePlayer;
using tvmtest::TFakeProvider;

namespace {

// The player's own range of reflected messages.
constexpr UINT OCM_COMMAND_ = 0x2000 + WM_COMMAND;

class FlashHostLife : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        form = new tvmtest::TTestForm(nullptr, 400, 300);
        form->Show();
    }
    void TearDown() override { form->Free(); }

    // A control over Player on the form, in place.
    TFlashHostControl* Place(TFakePlayer& player)
    {
        player.InPlace = true;
        providers.push_back(std::make_unique<TFakeProvider>(&player));
        auto* host = new TFlashHostControl(nullptr, *providers.back());
        host->SetParent(form);
        host->SetBounds(10, 10, 200, 150);
        host->HandleNeeded();
        return host;
    }

    TForm* form = nullptr;
    std::vector<std::unique_ptr<TFakeProvider>> providers;
};

// The count of the control's references, which only counts.
ULONG References(TFlashHostControl& host)
{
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
            TFlashHostControl host(nullptr, provider);
        } catch (const EOleSysError& e) {
            raised = e.ErrorCode;
        }
        EXPECT_EQ(raised, FAILED(c.Site) ? c.Site : c.Extent);
        EXPECT_EQ(player.Site(), nullptr);
        EXPECT_EQ(player.References(), 1u) << "the control holds nothing of the player";
    }
}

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
        ULONG held = player.References();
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
        EXPECT_FALSE(host->HandleAllocated());
        delete host;
        EXPECT_EQ(player.References(), 1u);
        EXPECT_EQ(player.AdvisedSinks(), 0u);
    }
}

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

    player.Log.clear();
    delete host;
    EXPECT_EQ(player.Log, (std::vector<std::string>{"Close(1)", "SetAdvise(null)", "Unadvise(events)", "Close(1)",
                                                    "Unadvise(notify)", "SetClientSite(null)"}));
    EXPECT_EQ(player.Site(), nullptr);
    EXPECT_EQ(player.AdvisedSinks(), 0u);
    EXPECT_EQ(player.References(), 1u);
    EXPECT_TRUE(IsWindow(window)) << "the player's window is the player's to destroy";
    EXPECT_EQ(static_cast<ULONG_PTR>(GetWindowLongPtrA(window, GWLP_WNDPROC)), GetClassLongPtrA(window, GCLP_WNDPROC))
        << "its own procedure is back";
    EXPECT_EQ(TWinControl::FindControl(window), nullptr);
}

TEST_F(FlashHostLife, DestroyingTheHandleClosesThePlayerAndKeepsItsWindow)
{
    TFakePlayer player(11);
    TFlashHostControl* host = Place(player);
    HWND window = host->Handle();
    player.Log.clear();
    host->DestroyHandle();
    EXPECT_EQ(player.Log, std::vector<std::string>{"Close(1)"});
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(TWinControl::FindControl(window), nullptr);
    EXPECT_EQ(static_cast<ULONG_PTR>(GetWindowLongPtrA(window, GWLP_WNDPROC)), GetClassLongPtrA(window, GCLP_WNDPROC));

    player.Verbs.clear();
    EXPECT_EQ(host->Handle(), window) << "the window the player reports again is adopted again";
    EXPECT_EQ(player.Verbs, std::vector<LONG>{OLEIVERB_INPLACEACTIVATE});
    EXPECT_EQ(TWinControl::FindControl(window), host);
    delete host;
}

TEST_F(FlashHostLife, TheContextMenuKeyReachesThePlayerOnlyWithTheStandardMenu)
{
    TFakePlayer player(11);
    TFlashHostControl* host = Place(player);
    host->StandartMenu = false;
    SendMessageA(host->Handle(), WM_KEYDOWN, VK_APPS, 0);
    SendMessageA(host->Handle(), WM_KEYDOWN, 'A', 0);
    EXPECT_FALSE(player.WindowGot(WM_KEYDOWN, VK_APPS));
    EXPECT_TRUE(player.WindowGot(WM_KEYDOWN, 'A')) << "other keys pass";
    host->StandartMenu = true;
    SendMessageA(host->Handle(), WM_KEYDOWN, VK_APPS, 0);
    EXPECT_TRUE(player.WindowGot(WM_KEYDOWN, VK_APPS));
    delete host;
}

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
    ACCEL accelerator{FVIRTKEY, 'K', 1};
    player.Accelerators = CreateAcceleratorTableA(&accelerator, 1);
    player.AcceleratorCount = 1;
    TFlashHostControl* host = Place(player);
    ASSERT_TRUE(host->CanFocus());
    EXPECT_EQ(host->Perform(CM_DIALOGKEY, 'K', 0x250001), 1);
    EXPECT_EQ(player.Mnemonics, std::vector<WPARAM>{'K'});
    EXPECT_EQ(host->Perform(CM_DIALOGKEY, 'J', 0x240001), 0) << "the ordinary dialog-key path";
    EXPECT_EQ(player.Mnemonics, std::vector<WPARAM>{'K'});
    delete host;
    DestroyAcceleratorTable(player.Accelerators);
}

// The ambient font, read as the player reads it: name, size and boldness.
std::string AmbientFont(IDispatch* site)
{
    DISPPARAMS none{};
    VARIANT result;
    VariantInit(&result);
    if (site->Invoke(DISPID_AMBIENT_FONT, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr) != S_OK ||
        result.vt != VT_DISPATCH)
        return "no font";
    IFont* font = nullptr;
    std::string text = "not a font";
    if (SUCCEEDED(result.pdispVal->QueryInterface(IID_IFont, reinterpret_cast<void**>(&font)))) {
        BSTR name = nullptr;
        CY size{};
        BOOL bold = FALSE;
        font->get_Name(&name);
        font->get_Size(&size);
        font->get_Bold(&bold);
        text = WideToAnsi(name ? name : L"") + " " + std::to_string(size.int64 / 10000) + (bold ? " bold" : "");
        SysFreeString(name);
        font->Release();
    }
    VariantClear(&result);
    return text;
}

TEST_F(FlashHostLife, TheAmbientFontIsTheParentsOrTheControlsOwn)
{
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
    ASSERT_FALSE(host.ParentFont());
    EXPECT_EQ(AmbientFont(&host), "Liberation Sans 9");
    host.SetParent(nullptr);
}

TEST_F(FlashHostLife, ThePlayerHearsOfAmbientChangesOnceTheControlHasTakenThem)
{
    TFakePlayer player(11);
    TFlashHostControl* host = Place(player);
    host->SetParentFont(true);
    host->SetParentColor(true);
    std::vector<std::string> heard;
    player.AmbientChanged = [&](DISPID id) {
        if (id == DISPID_AMBIENT_FONT) heard.push_back(AmbientFont(host));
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
    EXPECT_EQ(heard.at(0).rfind("DejaVu Serif", 0), 0u) << heard.at(0);
    EXPECT_EQ(heard.at(1), "colour " + std::to_string(0x123456));
    delete host;
}

// A parent that cannot make its window: the site's answers that need it.
class TWindowlessParent : public TWinControl {
public:
    using TWinControl::TWinControl;

protected:
    void CreateWnd() override { throw EInvalidOperation("no window here"); }
};

TEST(FlashHostSite, SiteCallsAnswerFailuresInsteadOfRaisingIntoThePlayer)
{
    TFakeProvider nothing(nullptr);
    TWindowlessParent parent(nullptr);
    TFlashHostControl host(nullptr, nothing);
    host.SetParent(&parent);
    IOleInPlaceSite* site = &host;
    HWND window = reinterpret_cast<HWND>(1);
    EXPECT_EQ(site->GetWindow(&window), E_FAIL);
    EXPECT_EQ(window, nullptr);
    IOleInPlaceFrame* frame = reinterpret_cast<IOleInPlaceFrame*>(1);
    IOleInPlaceUIWindow* document = nullptr;
    RECT position, clip;
    OLEINPLACEFRAMEINFO info{};
    info.cb = sizeof(info);
    EXPECT_EQ(site->GetWindowContext(&frame, &document, &position, &clip, &info), E_FAIL);
    EXPECT_EQ(frame, nullptr) << "nothing handed out";

    IFlashHostControlBase* base = nullptr;
    ASSERT_EQ(host.QueryInterface(IID_IFlashHostControlBase, reinterpret_cast<void**>(&base)), S_OK);
    host.OnLoadExternalResource = [](TObject*, const std::string&, TStream*) { throw EReadError("unreadable"); };
    host.OnLoadExternalResourceEx = [](TObject*, const std::string&, TStream*, bool&) {
        throw EReadError("unreadable");
    };
    bool handled = false;
    EXPECT_EQ(base->CallOnLoadExternalResource("a.swf", nullptr), E_FAIL);
    EXPECT_EQ(base->CallOnLoadExternalResourceEx("a.swf", nullptr, handled), E_FAIL);
    base->Release();
    host.SetParent(nullptr);
}

}
