#pragma once
// A player of any version for the host control: an IOleObject whose
// scripting interface has the 104 entries of the player's function table,
// each recording its position and arguments. Getters hand out a value that
// names their position: 1000 + position for numbers, "slot<position>" for
// strings, True for Booleans. FlashVersion answers Version in bits 16-23.
//
// With InPlace it also lives as a control does: it answers IOleControl,
// activates in place in a window of its own that records what reaches it,
// tells its site when it becomes UI-active, and offers the connection points
// of its events and of property changes. Each step can be made to fail.
#include <windows.h>
#include <ocidl.h>
#include <ole2.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "PlayerLoader.h"

namespace tvmtest {

struct TRecordedCall {
    int Position;
    std::wstring Arguments;  // the inputs, comma-separated
};

class TFakePlayer final : public IOleObject {
public:
    explicit TFakePlayer(int version);
    ~TFakePlayer();
    TFakePlayer(const TFakePlayer&) = delete;
    TFakePlayer& operator=(const TFakePlayer&) = delete;

    int Version;
    // A call at this position answers E_FAIL.
    int FailingPosition = -1;
    std::vector<TRecordedCall> Calls;
    // The calls but FlashVersion's, which the host makes to learn the layout.
    std::vector<TRecordedCall> CallsButVersion() const;
    // The scripting interface's entry points: built for Version's layout.
    void** Table() { return table_.data(); }
    void Record(int position, std::wstring arguments) { Calls.push_back({position, std::move(arguments)}); }

    // ---- Its life as a control. Log holds, in order: "SetClientSite(site)",
    // "SetClientSite(null)", "Close(<option>)", "Advise(<events|notify>)",
    // "Unadvise(<events|notify>)", "SetAdvise(<sink|null>)" and
    // "OnAmbientPropertyChange(<dispid>)"; Verbs the verbs asked of it.
    std::vector<std::string> Log;
    std::vector<LONG> Verbs;
    // Called by DoVerb once the verb is recorded; it may raise, as a
    // player's frames never would, to stand for a failure of the host's own.
    std::function<void(LONG)> VerbAsked;
    HRESULT ClientSiteAnswer = S_OK;
    HRESULT ExtentAnswer = S_OK;
    // Set before the control is made; the flags after it take something away.
    bool InPlace = false;
    bool OffersControl = true;    // IOleControl
    bool OffersDispatch = true;   // IDispatch
    bool OffersConnections = true;
    // In-place activation tells the site; without it the site hears nothing.
    bool ActivatesInPlace = true;
    // The in-place object's window, made at the first activation; without
    // it GetWindow fails.
    bool GivesWindow = true;
    HWND Window() const { return window_; }
    // What reached the window's own procedure.
    std::vector<MSG> WindowMessages;
    bool WindowGot(UINT msg, WPARAM wParam) const;
    // GetControlInfo's accelerators, and the keys OnMnemonic was handed.
    HACCEL Accelerators = nullptr;
    USHORT AcceleratorCount = 0;
    std::vector<WPARAM> Mnemonics;
    // Called by OnAmbientPropertyChange after it is logged.
    std::function<void(DISPID)> AmbientChanged;
    // The in-place active object's answer to TranslateAccelerator, and what it was offered.
    HRESULT AcceleratorAnswer = S_FALSE;
    std::vector<MSG> OfferedKeys;
    ULONG References() const { return refs_; }
    IOleClientSite* Site() const { return site_; }
    // Sinks advised and not yet unadvised, on either connection point.
    size_t AdvisedSinks() const { return events_.Sinks.size() + notify_.Sinks.size(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override;
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override;
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD option) override;
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT place) override;
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL* size) override;
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL* size) override;
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // With OffersView (set before the control is made) the player has a view
    // object whose Draw answers DrawResult.
    bool OffersView = false;
    HRESULT DrawResult = E_FAIL;

    // The extent in HIMETRIC; SetExtent keeps what it is offered unless RefuseExtent.
    SIZEL Extent{};
    bool RefuseExtent = false;
    int ExtentOffers = 0;

private:
    // A part of the player: its IUnknown is its owner's.
    template <class Interface>
    class TPart : public Interface {
    public:
        explicit TPart(TFakePlayer& owner) : owner_(owner) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
        {
            return owner_.QueryInterface(iid, object);
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return owner_.AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return owner_.Release(); }

    protected:
        TFakePlayer& owner_;
    };

    class TView final : public TPart<IViewObject> {
    public:
        using TPart::TPart;
        HRESULT STDMETHODCALLTYPE Draw(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC, LPCRECTL, LPCRECTL,
                                       BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override
        {
            return owner_.DrawResult;
        }
        HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE SetAdvise(DWORD, DWORD, IAdviseSink* sink) override
        {
            owner_.Log.push_back(sink ? "SetAdvise(sink)" : "SetAdvise(null)");
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE GetAdvise(DWORD*, DWORD*, IAdviseSink**) override { return E_NOTIMPL; }
    };

    class TControl final : public TPart<IOleControl> {
    public:
        using TPart::TPart;
        HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) override;
        HRESULT STDMETHODCALLTYPE OnMnemonic(MSG* message) override;
        HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID id) override;
        HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL) override { return S_OK; }
    };

    class TInPlace final : public TPart<IOleInPlaceObject> {
    public:
        using TPart::TPart;
        HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
        HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override { return S_OK; }
        HRESULT STDMETHODCALLTYPE UIDeactivate() override;
        HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT place, LPCRECT) override;
        HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }
    };

    class TActive final : public TPart<IOleInPlaceActiveObject> {
    public:
        using TPart::TPart;
        HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override { return owner_.inPlace_.GetWindow(window); }
        HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG message) override;
        HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    };

    // One connection point: the sinks it holds by cookie.
    class TPoint final : public TPart<IConnectionPoint> {
    public:
        TPoint(TFakePlayer& owner, const IID& iid, const char* name) : TPart(owner), iid_(iid), name_(name) {}
        HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
        HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override;
        HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
        HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
        HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }
        const IID& Iid() const { return iid_; }
        std::map<DWORD, IUnknown*> Sinks;

    private:
        const IID& iid_;
        const char* name_;
        DWORD next_ = 1;
    };

    class TConnections final : public TPart<IConnectionPointContainer> {
    public:
        using TPart::TPart;
        HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;
    };

    static LRESULT CALLBACK WindowProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    // The site's in-place interface; null when the site has none.
    IOleInPlaceSite* InPlaceSite();

    // The scripting interface: its first word is the table.
    struct TFlash {
        void** Table;
        TFakePlayer* Owner;
    };
    ULONG refs_ = 1;
    IOleClientSite* site_ = nullptr;
    std::vector<void*> table_;
    TFlash flash_{};
    TView view_{*this};
    TControl control_{*this};
    TInPlace inPlace_{*this};
    TActive active_{*this};
    TPoint events_;
    TPoint notify_;
    TConnections connections_{*this};
    HWND window_ = nullptr;
    bool inPlaceActive_ = false;
};

// Hands out one fake player, or nothing when none is given.
class TFakeProvider : public TPlayerCodeProvider {
public:
    explicit TFakeProvider(TFakePlayer* player) : player_(player) {}
    HRESULT CreateInstance(REFIID riid, void** obj) override;

private:
    TFakePlayer* player_;
};

}
