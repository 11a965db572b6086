/*
 * Builds the host control around one player instance and ties the player's life to the control's.
 * The constructor makes the player from a code provider, sets this object as its client site,
 * takes the player's extent as the control's size and advises the event sink. CreateWnd connects
 * the control interfaces, activates the player in place and adopts the player's window as the
 * control's handle. Movie-from-memory calls go to the process's content manager, with hostBase_
 * standing for this control there. The destructor undoes the setup in reverse, unregistering from
 * the manager first.
 */
#include "FlashHostControl.h"

#include "ContentManager.h"

#include "Exceptions.h"
#include "FlashHostParts.h"
#include "Forms.h"

using Microsoft::WRL::ComPtr;

namespace {

// Himetric units are hundredths of a millimetre. Example: 16933 himetric at 96 pixels per inch is
// MulDiv(16933, 96, 2540) = 640 pixels.
constexpr int HimetricPerInch = 2540;

ComPtr<IConnectionPoint> FindConnectionPoint(IUnknown* source, REFIID iid)
{
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> point;
    // Null when there is no source, it is no connection-point container, or it lacks a point for
    // that interface.
    if (!source || FAILED(source->QueryInterface(IID_PPV_ARGS(&container)))) return nullptr;
    if (FAILED(container->FindConnectionPoint(iid, &point))) return nullptr;
    return point;
}

}

void AdviseOnPlayer(IUnknown* source, REFIID iid, IUnknown* sink, DWORD& cookie)
{
    // The cookie is cleared first, so every failing path leaves it 0.
    cookie = 0;
    if (ComPtr<IConnectionPoint> point = FindConnectionPoint(source, iid))
        if (FAILED(point->Advise(sink, &cookie))) cookie = 0;
}

void UnadviseOnPlayer(IUnknown* source, REFIID iid, DWORD& cookie)
{
    // A failing unadvise keeps the cookie.
    if (!cookie) return;
    if (ComPtr<IConnectionPoint> point = FindConnectionPoint(source, iid))
        if (SUCCEEDED(point->Unadvise(cookie))) cookie = 0;
}

// ---- Life cycle

TFlashHostControl::TFlashHostControl(TComponent* owner) : TFlashHostControl(owner, PlayerCodeProvider())
{
}

TFlashHostControl::TFlashHostControl(TComponent* owner, TPlayerCodeProvider& provider)
    : TWinControl(owner), frame_(std::make_unique<TInPlaceFrame>(*this)), hostBase_(std::make_unique<THostBase>(*this))
{
    // The default size is set while player_ is still null, so no extent is sent; CreatePlayer may
    // then replace it with the player's own extent.
    SetBounds(left_, top_, 640, 480);
    // A left press and release inside the control is a click, as for any control.
    SetControlStyle(csDoubleClicks | csNoStdEvents | csClickEvents);
    SetTabStop(true);
    CreatePlayer(provider);
}

void TFlashHostControl::CreatePlayer(TPlayerCodeProvider& provider)
{
    void* instance = nullptr;
    // Without an instance the control stays playerless: HasPlayer is false and CreateWnd makes an
    // ordinary window.
    if (FAILED(provider.CreateInstance(IID_IOleObject, &instance)) || !instance) return;
    // The pointer takes the one reference CreateInstance handed out (the
    // toolchain's ComPtr::Attach would add a second that nothing releases).
    *player_.ReleaseAndGetAddressOf() = static_cast<IOleObject*>(instance);
    try {
        OleCheck(player_->SetClientSite(this));
        OleCheck(TakePlayerExtent());
    } catch (...) {
        player_->SetClientSite(nullptr);
        player_.Reset();
        throw;
    }
    // Without a view object the player is kept, but no event sink is advised.
    if (FAILED(player_.As(&viewObject_))) return;
    eventPoint_ = FindConnectionPoint(player_.Get(), IID_IShockwaveFlashEvents);
    // Only S_OK counts as advised; the destructor unadvises only then.
    if (eventPoint_ && eventPoint_->Advise(static_cast<IDispatch*>(this), &eventCookie_) == S_OK)
        EventSinkAdvised = true;
}

TFlashHostControl::~TFlashHostControl()
{
    // Unregistering first stops the manager from routing bindings to hostBase_ while the rest is
    // torn down.
    ContentManager().UnregisterControl(hostBase_.get());
    // The window goes while this object can still answer its messages.
    DestroyHandle();
    // A null sink ends the player's view advise on this control.
    if (viewObject_) viewObject_->SetAdvise(DVASPECT_CONTENT, 0, nullptr);
    viewObject_.Reset();
    if (EventSinkAdvised) eventPoint_->Unadvise(eventCookie_);
    eventPoint_.Reset();
    MarkUIActive(false);
    if (!player_) return;
    // The player is closed before its interfaces are let go, and the client site is cleared last.
    player_->Close(OLECLOSE_NOSAVE);
    DisconnectPlayerInterfaces();
    player_->SetClientSite(nullptr);
    player_.Reset();
}

void TFlashHostControl::LoadMovieFromStream(int layer, TStream& source)
{
    // Layer overloads pass true with the layer; main-movie overloads pass false, and their 0 layer
    // is ignored.
    ContentManager().LoadMovieFromStream(hostBase_.get(), true, source, layer);
}

void TFlashHostControl::LoadMovieFromStream(TStream& source)
{
    ContentManager().LoadMovieFromStream(hostBase_.get(), false, source, 0);
}

std::unique_ptr<TStream> TFlashHostControl::CreateMovieStream(int layer)
{
    return ContentManager().CreateMovieStream(hostBase_.get(), true, layer);
}

std::unique_ptr<TStream> TFlashHostControl::CreateMovieStream()
{
    return ContentManager().CreateMovieStream(hostBase_.get(), false, 0);
}

int TFlashHostControl::GetFlashMajorVersion()
{
    if (!player_) return -1;
    return (FlashVersion() >> 16) & 0xFF;
}

int TFlashHostControl::GetFlashLayoutVersion()
{
    int major = GetFlashMajorVersion();
    // Example: 32 gives 11, 9 stays 9, and -1 without a player stays -1.
    return major > 10 ? 11 : major;
}

HRESULT TFlashHostControl::RequestNewObjectLayout()
{
    if (!player_) return E_UNEXPECTED;
    return ControlEntry(this, [&] { return TakePlayerExtent(); });
}

HRESULT TFlashHostControl::TakePlayerExtent()
{
    SIZEL extent{};
    // The player's failure is answered as it is, and the bounds stay unchanged.
    HRESULT result = player_->GetExtent(DVASPECT_CONTENT, &extent);
    if (FAILED(result)) return result;
    int pixelsPerInch = Screen->PixelsPerInch();
    // This goes through the class's own SetBounds, which sends an extent back to the player when
    // the size changed.
    SetBounds(left_, top_, MulDiv(extent.cx, pixelsPerInch, HimetricPerInch),
              MulDiv(extent.cy, pixelsPerInch, HimetricPerInch));
    return S_OK;
}

void TFlashHostControl::EnsureClientSite()
{
    ComPtr<IOleClientSite> site;
    HRESULT result = E_FAIL;
    try {
        result = player_->GetClientSite(&site);
    } catch (...) {
        result = E_FAIL;
    }
    if (FAILED(result) || !site) OleCheck(player_->SetClientSite(this));
}

void TFlashHostControl::ConnectPlayerInterfaces()
{
    // A set playerControl_ marks the interfaces as connected.
    if (playerControl_) return;
    try {
        EnsureClientSite();
        OleCheck(player_.As(&playerControl_));
        OleCheck(player_.As(&playerDispatch_));
        // Property browsing and property-change notification are optional; their failures are
        // ignored.
        player_.As(&propertyBrowsing_);
        AdviseOnPlayer(player_.Get(), IID_IPropertyNotifySink, static_cast<IPropertyNotifySink*>(this),
                       propertyNotifyCookie_);
        // DISPID_UNKNOWN asks the player to read every ambient property again.
        playerControl_->OnAmbientPropertyChange(DISPID_UNKNOWN);
        TakePlayerExtent();
    } catch (...) {
        // Everything is undone, including playerControl_, so a later call connects from the start.
        DisconnectPlayerInterfaces();
        throw;
    }
}

void TFlashHostControl::DisconnectPlayerInterfaces()
{
    if (!player_) return;
    UnadviseOnPlayer(player_.Get(), IID_IPropertyNotifySink, propertyNotifyCookie_);
    propertyBrowsing_.Reset();
    playerDispatch_.Reset();
    playerControl_.Reset();
}

// ---- The window

HWND TFlashHostControl::ParentWindow() const
{
    TWinControl* parent = Parent();
    // Null when there is no parent or the parent has no window yet.
    return parent && parent->HandleAllocated() ? parent->Handle() : nullptr;
}

RECT TFlashHostControl::PlayerPlace()
{
    // While the window moves, its rectangle is ahead of the bounds fields.
    if (!HandleAllocated()) return BoundsRect();
    RECT place;
    GetWindowRect(Handle(), &place);
    // Two points convert the whole rectangle from screen to parent-client coordinates.
    MapWindowPoints(HWND_DESKTOP, GetParent(Handle()), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

void TFlashHostControl::ActivateInPlace(LONG verb)
{
    RECT place = PlayerPlace();
    player_->DoVerb(verb, nullptr, this, 0, ParentWindow(), &place);
}

void TFlashHostControl::CreateWnd()
{
    if (!player_) {
        TWinControl::CreateWnd();
        return;
    }
    ConnectPlayerInterfaces();
    RECT place = BoundsRect();
    HWND parent = Parent() ? Parent()->Handle() : nullptr;
    // Activation counts as done only if inPlaceObject_ is set by the time DoVerb returns;
    // otherwise an error is raised.
    player_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, parent, &place);
    if (!inPlaceObject_) throw EOleError("OLE control activation failed");
    AdoptPlayerWindow();
    // The player's window may come up visible; it is hidden to match a control that is not
    // Visible.
    if (!Visible() && IsWindowVisible(Handle())) ShowWindow(Handle(), SW_HIDE);
}

void TFlashHostControl::AdoptPlayerWindow()
{
    // Nothing happens without an in-place object or once a handle is already adopted.
    if (!inPlaceObject_ || HandleAllocated()) return;
    HWND window = nullptr;
    if (FAILED(inPlaceObject_->GetWindow(&window)) || !window)
        throw EOleError("Could not obtain OLE control window handle");
    AdoptHandle(window);
    SendMessageA(window, WM_NULL, 0, 0);
}

void TFlashHostControl::DestroyWindowHandle()
{
    // The player's window stays the player's: it is given back, not destroyed.
    TWinControl::DestroyWindowHandle();
    // The player is closed after the base class drops the handle; its control interfaces stay
    // connected.
    if (player_) player_->Close(OLECLOSE_NOSAVE);
}

void TFlashHostControl::SetParent(TWinControl* parent)
{
    TWinControl::SetParent(parent);
    if (!parent || !player_) return;
    EnsureClientSite();
    // A new parent can change the ambient properties, so the player is asked to read them again.
    if (playerControl_) playerControl_->OnAmbientPropertyChange(DISPID_UNKNOWN);
}

void TFlashHostControl::SetBounds(int left, int top, int width, int height)
{
    // An extent is sent only when a known positive size changes; the first sizing, with width_ 0,
    // sends none. Example: 640 to 800 at 96 pixels per inch sends MulDiv(800, 2540, 96) = 21167
    // himetric. Any answer but S_OK, S_FALSE included, keeps the old size while the position still
    // moves.
    if (player_ && ((width != width_ && width_ > 0) || (height != height_ && height_ > 0))) {
        int pixelsPerInch = Screen->PixelsPerInch();
        SIZEL extent{MulDiv(width, HimetricPerInch, pixelsPerInch), MulDiv(height, HimetricPerInch, pixelsPerInch)};
        if (player_->SetExtent(DVASPECT_CONTENT, &extent) != S_OK) {
            width = width_;
            height = height_;
        }
    }
    TWinControl::SetBounds(left, top, width, height);
}

// ---- IUnknown

HRESULT TFlashHostControl::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    // IUnknown is answered as IOleClientSite, so every query for it gives one identity. Parts'
    // interfaces still take their reference on this control.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite))
        *object = static_cast<IOleClientSite*>(this);
    else if (IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IShockwaveFlashEvents))
        *object = static_cast<IDispatch*>(this);
    else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceSite))
        *object = static_cast<IOleInPlaceSite*>(this);
    else if (IsEqualIID(iid, IID_IFlashHostControlBase))
        *object = static_cast<IFlashHostControlBase*>(hostBase_.get());
    else if (IsEqualIID(iid, IID_ISimpleFrameSite))
        *object = static_cast<ISimpleFrameSite*>(this);
    else if (IsEqualIID(iid, IID_IPropertyNotifySink))
        *object = static_cast<IPropertyNotifySink*>(this);
    else if (IsEqualIID(iid, IID_IOleInPlaceFrame))
        *object = static_cast<IOleInPlaceFrame*>(frame_.get());
    else if (IsEqualIID(iid, IID_IOleControlSite))
        *object = static_cast<IOleControlSite*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG TFlashHostControl::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&refCount_));
}

ULONG TFlashHostControl::Release()
{
    // Reaching 0 frees nothing: the owner frees the control.
    return static_cast<ULONG>(InterlockedDecrement(&refCount_));
}
