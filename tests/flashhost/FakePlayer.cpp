/*
 * Builds the fake player's scripting interface as a hand-made function table. Each entry is a stub
 * generated from its slot's signature: it records the inputs as text, fills each output with a
 * value naming its position, and may be made to fail. The first seven entries send IUnknown to the
 * player and refuse every IDispatch call. The player's OLE parts share one reference count and are
 * handed out through one QueryInterface, gated by InPlace and the Offers flags. DoVerb makes the
 * child window at the first in-place activation and shows it again after Close has hidden it.
 */
#include "FakePlayer.h"

#include <algorithm>

#include "FlashHostControl.h"
#include "ShockwaveFlashSlots.h"

namespace tvmtest {
namespace {

// Every position written below, 73 to 76 included, must be under this count, because table_ holds
// exactly this many entries and those never written stay null.
constexpr int TableSize = 104;
// This position's long output answers Version shifted left by 16, so Version 9 gives 589824;
// CallsButVersion drops calls made here.
constexpr int FlashVersionPosition = 39;

// Same layout as TFakePlayer::TFlash, so the self pointer passed through the table reads as the
// table word followed by the owner.
struct TFlashSelf {
    void** Table;
    TFakePlayer* Owner;
};

// Inputs, as text.
void Describe(std::wstring& text, int, TFakePlayer&, long value) { text += std::to_wstring(value) + L","; }
void Describe(std::wstring& text, int, TFakePlayer&, int value) { text += std::to_wstring(value) + L","; }
void Describe(std::wstring& text, int, TFakePlayer&, short value) { text += std::to_wstring(value) + L","; }
void Describe(std::wstring& text, int, TFakePlayer&, double value) { text += std::to_wstring(value) + L","; }
void Describe(std::wstring& text, int, TFakePlayer&, BSTR value) { text += std::wstring(value ? value : L"<null>") + L","; }
// Interface inputs add nothing, not even a comma, so a call taking only one records an empty text.
void Describe(std::wstring&, int, TFakePlayer&, IUnknown*) {}
// Outputs, named after their position.
void Describe(std::wstring&, int position, TFakePlayer& player, long* value)
{
    *value = position == FlashVersionPosition ? player.Version << 16 : 1000 + position;
}
// An int output at position 50 gets 1050.
void Describe(std::wstring&, int position, TFakePlayer&, int* value) { *value = 1000 + position; }
// Every Boolean output answers VARIANT_TRUE, whatever the position.
void Describe(std::wstring&, int, TFakePlayer&, short* value) { *value = VARIANT_TRUE; }
// Position 50 gets 50.5.
void Describe(std::wstring&, int position, TFakePlayer&, double* value) { *value = position + 0.5; }
// The caller receives the allocated string and the stub keeps no copy; position 12 yields
// "slot12".
void Describe(std::wstring&, int position, TFakePlayer&, BSTR* value)
{
    *value = SysAllocString((L"slot" + std::to_wstring(position)).c_str());
}
// Interface outputs are always null.
void Describe(std::wstring&, int, TFakePlayer&, IUnknown** value) { *value = nullptr; }

template <int Position, class Signature>
struct Stub;
// Unpacking the signature gives Call exactly the slot's parameter list after the self pointer.
template <int Position, class... Parameters>
struct Stub<Position, HRESULT(Parameters...)> {
    static HRESULT STDMETHODCALLTYPE Call(TFlashSelf* self, Parameters... parameters)
    {
        TFakePlayer& player = *self->Owner;
        std::wstring text;
        (Describe(text, Position, player, parameters), ...);
        // Drops the trailing comma, so inputs 3 and 2.5 record "3,2.500000".
        if (!text.empty()) text.pop_back();
        // Recording comes before the answer is chosen, so failing calls are recorded too.
        player.Record(Position, text);
        // The default of -1 matches no position, so every call succeeds until a test sets one.
        return player.FailingPosition == Position ? E_FAIL : S_OK;
    }
};

template <int Position, class Signature>
void* Entry()
{
    // The table is untyped; a caller must use the slot's real signature for this entry.
    return reinterpret_cast<void*>(&Stub<Position, Signature>::Call);
}

// Gives the scripting interface the player's identity and reference count.
HRESULT STDMETHODCALLTYPE FlashQueryInterface(TFlashSelf* self, REFIID iid, void** object)
{
    return self->Owner->QueryInterface(iid, object);
}
ULONG STDMETHODCALLTYPE FlashAddRef(TFlashSelf* self) { return self->Owner->AddRef(); }
ULONG STDMETHODCALLTYPE FlashRelease(TFlashSelf* self) { return self->Owner->Release(); }
HRESULT STDMETHODCALLTYPE GetTypeInfoCount(TFlashSelf*, UINT*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE GetTypeInfo(TFlashSelf*, UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE GetIDsOfNames(TFlashSelf*, REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE Invoke(TFlashSelf*, DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    return E_NOTIMPL;
}

}

// The connection points need their IIDs and names, so they are built in the initializer list;
// table_ starts with TableSize null entries.
TFakePlayer::TFakePlayer(int version)
    : Version(version), table_(TableSize), events_(*this, IID_IShockwaveFlashEvents, "events"),
      notify_(*this, IID_IPropertyNotifySink, "notify")
{
    table_[0] = reinterpret_cast<void*>(&FlashQueryInterface);
    table_[1] = reinterpret_cast<void*>(&FlashAddRef);
    table_[2] = reinterpret_cast<void*>(&FlashRelease);
    table_[3] = reinterpret_cast<void*>(&GetTypeInfoCount);
    table_[4] = reinterpret_cast<void*>(&GetTypeInfo);
    table_[5] = reinterpret_cast<void*>(&GetIDsOfNames);
    table_[6] = reinterpret_cast<void*>(&Invoke);
// Each slot listed becomes an entry whose stub takes that slot's parameters; for versions 4 and 5,
// entries 73 to 76 are then overwritten.
#define TVM_FAKE_SLOT(position, name, parameters) table_[position] = Entry<position, HRESULT parameters>();
    TVM_FLASH_SLOTS(TVM_FAKE_SLOT)
#undef TVM_FAKE_SLOT
    if (version == 4 || version == 5) {
        // SWRemote and Stacking sit where later players have other members.
        table_[73] = Entry<73, HRESULT(BSTR*)>();
        table_[74] = Entry<74, HRESULT(BSTR)>();
        table_[75] = Entry<75, HRESULT(BSTR*)>();
        table_[76] = Entry<76, HRESULT(BSTR)>();
    }
    // flash_ holds table_'s data pointer, so table_ must never be resized after this.
    flash_ = TFlash{table_.data(), this};
}

// Frees the window, the site and every still-advised sink, whatever refs_ says.
TFakePlayer::~TFakePlayer()
{
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    if (site_) site_->Release();
    for (TPoint* point : {&events_, &notify_})
        for (auto& [cookie, sink] : point->Sinks) sink->Release();
}

std::vector<TRecordedCall> TFakePlayer::CallsButVersion() const
{
    std::vector<TRecordedCall> calls;
    for (const TRecordedCall& call : Calls)
        if (call.Position != FlashVersionPosition) calls.push_back(call);
    return calls;
}

// Order matters: IUnknown, IOleObject, IShockwaveFlash and, with OffersView, IViewObject answer
// even without InPlace. IDispatch needs InPlace and OffersDispatch, and everything after the
// InPlace check needs InPlace. A refusal leaves the output null.
HRESULT TFakePlayer::QueryInterface(REFIID iid, void** object)
{
    *object = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleObject))
        *object = static_cast<IOleObject*>(this);
    else if (IsEqualIID(iid, IID_IShockwaveFlash) || (IsEqualIID(iid, IID_IDispatch) && InPlace && OffersDispatch))
        *object = &flash_;
    else if (IsEqualIID(iid, IID_IViewObject) && OffersView)
        *object = static_cast<IViewObject*>(&view_);
    else if (!InPlace)
        return E_NOINTERFACE;
    else if (IsEqualIID(iid, IID_IOleControl) && OffersControl)
        *object = static_cast<IOleControl*>(&control_);
    else if (IsEqualIID(iid, IID_IOleInPlaceObject) || IsEqualIID(iid, IID_IOleWindow))
        *object = static_cast<IOleInPlaceObject*>(&inPlace_);
    else if (IsEqualIID(iid, IID_IOleInPlaceActiveObject))
        *object = static_cast<IOleInPlaceActiveObject*>(&active_);
    else if (IsEqualIID(iid, IID_IConnectionPointContainer) && OffersConnections)
        *object = static_cast<IConnectionPointContainer*>(&connections_);
    else
        return E_NOINTERFACE;
    // Each interface handed out counts on the one shared count.
    AddRef();
    return S_OK;
}

HRESULT TFakePlayer::SetClientSite(IOleClientSite* site)
{
    // Logged before the answer is chosen, so refused sites show in Log too.
    Log.push_back(site ? "SetClientSite(site)" : "SetClientSite(null)");
    // ClientSiteAnswer applies only to a real site; a null site is always accepted and releases
    // the old one.
    if (site && FAILED(ClientSiteAnswer)) return ClientSiteAnswer;
    // AddRef comes before Release so that setting the same site again never drops its last
    // reference.
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
}

HRESULT TFakePlayer::GetClientSite(IOleClientSite** site)
{
    *site = site_;
    // The caller owns the added reference; a missing site still answers S_OK with null.
    if (site_) site_->AddRef();
    return S_OK;
}

IOleInPlaceSite* TFakePlayer::InPlaceSite()
{
    IOleInPlaceSite* site = nullptr;
    // The pointer returned carries a reference that each caller releases.
    if (site_) site_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&site));
    return site;
}

HRESULT TFakePlayer::Close(DWORD option)
{
    Log.push_back("Close(" + std::to_string(option) + ")");
    // Only an active player hides its window and tells the site, so a second Close only logs.
    if (!inPlaceActive_) return S_OK;
    inPlaceActive_ = false;
    // The window stays the player's, hidden until the next activation.
    if (window_) ShowWindow(window_, SW_HIDE);
    if (IOleInPlaceSite* site = InPlaceSite()) {
        site->OnInPlaceDeactivate();
        site->Release();
    }
    return S_OK;
}

HRESULT TFakePlayer::DoVerb(LONG verb, LPMSG, IOleClientSite*, LONG, HWND parent, LPCRECT place)
{
    Verbs.push_back(verb);
    // Runs before any window or activation, so an exception thrown here leaves the player
    // inactive.
    if (VerbAsked) VerbAsked(verb);
    IOleInPlaceSite* site = InPlace && ActivatesInPlace ? InPlaceSite() : nullptr;
    // Without InPlace, ActivatesInPlace or a site with in-place support, nothing activates.
    if (!site) return E_NOTIMPL;
    if (GivesWindow) {
        // The class is registered once, at the first activation that gives a window.
        static const ATOM windowClass = [] {
            WNDCLASSA definition{};
            definition.lpfnWndProc = &WindowProcedure;
            definition.hInstance = GetModuleHandleA(nullptr);
            definition.lpszClassName = "TvmFakePlayerWindow";
            return RegisterClassA(&definition);
        }();
        // A null place gives a window of zero size at the origin.
        RECT at = place ? *place : RECT{0, 0, 0, 0};
        if (!window_ || !IsWindow(window_)) {
            window_ = CreateWindowExA(0, MAKEINTATOM(windowClass), "", WS_CHILD | WS_VISIBLE, at.left, at.top,
                                      at.right - at.left, at.bottom - at.top, parent, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
            // Lets the static window procedure find its player.
            SetPropA(window_, "TvmFakePlayer", this);
        } else {
            SetParent(window_, parent);
            MoveWindow(window_, at.left, at.top, at.right - at.left, at.bottom - at.top, TRUE);
            ShowWindow(window_, SW_SHOW);
        }
    }
    // The site hears OnInPlaceActivate only once until the next Close, while each UI-activate verb
    // raises OnUIActivate again.
    if (!inPlaceActive_) {
        inPlaceActive_ = true;
        site->OnInPlaceActivate();
    }
    if (verb == OLEIVERB_UIACTIVATE) site->OnUIActivate();
    site->Release();
    return S_OK;
}

LRESULT CALLBACK TFakePlayer::WindowProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (auto* player = static_cast<TFakePlayer*>(GetPropA(window, "TvmFakePlayer")))
        player->WindowMessages.push_back(MSG{window, msg, wParam, lParam, 0, POINT{}});
    // The property goes with the last message, so nothing is recorded after it.
    if (msg == WM_NCDESTROY) RemovePropA(window, "TvmFakePlayer");
    return DefWindowProcA(window, msg, wParam, lParam);
}

bool TFakePlayer::WindowGot(UINT msg, WPARAM wParam) const
{
    return std::any_of(WindowMessages.begin(), WindowMessages.end(),
                       [&](const MSG& m) { return m.message == msg && m.wParam == wParam; });
}

HRESULT TFakePlayer::TControl::GetControlInfo(CONTROLINFO* info)
{
    info->hAccel = owner_.Accelerators;
    info->cAccel = owner_.AcceleratorCount;
    info->dwFlags = 0;
    return S_OK;
}

HRESULT TFakePlayer::TControl::OnMnemonic(MSG* message)
{
    owner_.Mnemonics.push_back(message->wParam);
    return S_OK;
}

HRESULT TFakePlayer::TControl::OnAmbientPropertyChange(DISPID id)
{
    owner_.Log.push_back("OnAmbientPropertyChange(" + std::to_string(id) + ")");
    if (owner_.AmbientChanged) owner_.AmbientChanged(id);
    return S_OK;
}

HRESULT TFakePlayer::TInPlace::GetWindow(HWND* window)
{
    *window = owner_.window_;
    // Before the first window, or with GivesWindow off, the output is null and the call fails.
    return owner_.window_ ? S_OK : E_FAIL;
}

HRESULT TFakePlayer::TInPlace::UIDeactivate()
{
    if (IOleInPlaceSite* site = owner_.InPlaceSite()) {
        site->OnUIDeactivate(FALSE);
        site->Release();
    }
    return S_OK;
}

HRESULT TFakePlayer::TInPlace::SetObjectRects(LPCRECT place, LPCRECT)
{
    // Only the position rectangle is used; the clip rectangle is ignored.
    MoveWindow(owner_.window_, place->left, place->top, place->right - place->left, place->bottom - place->top, TRUE);
    return S_OK;
}

HRESULT TFakePlayer::TActive::TranslateAccelerator(LPMSG message)
{
    owner_.OfferedKeys.push_back(*message);
    // AcceleratorAnswer starts as S_FALSE, meaning the key is not taken.
    return owner_.AcceleratorAnswer;
}

HRESULT TFakePlayer::TPoint::GetConnectionInterface(IID* iid)
{
    *iid = iid_;
    return S_OK;
}

HRESULT TFakePlayer::TPoint::GetConnectionPointContainer(IConnectionPointContainer** container)
{
    return owner_.QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container));
}

HRESULT TFakePlayer::TPoint::Advise(IUnknown* sink, DWORD* cookie)
{
    owner_.Log.push_back(std::string("Advise(") + name_ + ")");
    // The point holds its own reference to each sink until Unadvise or the player's destruction.
    sink->AddRef();
    *cookie = next_++;
    Sinks[*cookie] = sink;
    return S_OK;
}

HRESULT TFakePlayer::TPoint::Unadvise(DWORD cookie)
{
    owner_.Log.push_back(std::string("Unadvise(") + name_ + ")");
    auto found = Sinks.find(cookie);
    // An unknown or repeated cookie is logged, then refused.
    if (found == Sinks.end()) return CONNECT_E_NOCONNECTION;
    found->second->Release();
    Sinks.erase(found);
    return S_OK;
}

HRESULT TFakePlayer::TConnections::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    *point = nullptr;
    for (TPoint* candidate : {&owner_.events_, &owner_.notify_}) {
        if (!IsEqualIID(iid, candidate->Iid())) continue;
        *point = candidate;
        candidate->AddRef();
        return S_OK;
    }
    return CONNECT_E_NOCONNECTION;
}

HRESULT TFakePlayer::SetExtent(DWORD, SIZEL* size)
{
    // Refused offers count too.
    ++ExtentOffers;
    if (RefuseExtent) return E_FAIL;
    Extent = *size;
    return S_OK;
}

HRESULT TFakePlayer::GetExtent(DWORD, SIZEL* size)
{
    if (FAILED(ExtentAnswer)) return ExtentAnswer;
    *size = Extent;
    return S_OK;
}

HRESULT TFakeProvider::CreateInstance(REFIID riid, void** obj)
{
    *obj = nullptr;
    // Without a player the output stays null; otherwise the player's QueryInterface adds a
    // reference.
    if (!player_) return E_FAIL;
    return player_->QueryInterface(riid, obj);
}

}
