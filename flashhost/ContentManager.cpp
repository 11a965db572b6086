/*
 * Lets a Flash player load movies and resources from memory by giving each loaded movie a made-up
 * path: a marker folder, then a number that stands for the place (control, with or without a
 * layer) the movie went into. CreateMovieStream registers a content provider under that path, and
 * the number under the control, before it tells the player to load. When the player binds the
 * path, BindToStorage hands it the provider once. Later binds under the same number are offered to
 * the control's resource events or bound from its base folder, and CreateFile redirects file opens
 * the same way. The provider, control and in-use lists and the counter are shared across threads
 * under one lock, and a control is called only from the thread that registered it.
 */
#include "ContentManager.h"

#include <algorithm>
#include <charconv>

#include "Exceptions.h"
#include "MyMoniker.h"
#include "OleStreams.h"
#include "SysUtils.h"

using Microsoft::WRL::ComPtr;

namespace {

// ParseVirtualPath looks for this marker; MarkerLength leaves out the terminating null.
constexpr char Marker[] = "46A10F369771449587DE913EFC0A258C";
constexpr size_t MarkerLength = sizeof(Marker) - 1;

std::string VirtualPath(int number)
{
    // ParseVirtualPath reads the number back from the folder that follows the marker.
    return Format("Z:\\FromMemory\\%s\\%d\\%s", Marker, number, "E4ED7C01D28A43418DBF2CB92CC35E56.swf");
}

std::string Replaced(std::string text, char from, char to)
{
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

// Only digits, and a number an int holds: the player's thread must never
// meet an exception for a path it made up.
bool ParseNumber(const std::string& text, int& number)
{
    // A sign or a space fails the digit test, and a number too big for an int, such as 9999999999,
    // fails from_chars as out of range.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

// The control's Base folder, or the current folder when it has none.
std::string BaseFolder(IFlashHostControlBase* control)
{
    std::wstring base;
    if (control->GetBase(base) == S_OK && !base.empty())
        return WideToAnsi(base);
    char folder[MAX_PATH] = {};
    // GetCurrentDirectoryA answers 0 on failure, and the needed size when the buffer is too small;
    // both give an empty string.
    DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
    return length > 0 && length < MAX_PATH ? std::string(folder, length) : std::string();
}

// The system's own binding of the URL, answering what the system answers.
HRESULT BindThroughSystem(const std::wstring& url, IMoniker* context, IBindCtx* bindContext, IMoniker* left,
                          REFIID iid, void** object)
{
    ComPtr<IMoniker> moniker;
    // CreateURLMoniker resolves a relative URL against Context.
    HRESULT result = ::CreateURLMoniker(context, url.c_str(), &moniker);
    if (FAILED(result))
        return result;
    return moniker->BindToStorage(bindContext, left, iid, object);
}

}

std::string TContentManager::NewVirtualPath()
{
    TCriticalSectionGuard guard(lock_);
    // The counter is taken under the lock, so concurrent callers get different numbers.
    return VirtualPath(counter_++);
}

bool TContentManager::ParseVirtualPath(const std::string& path, int& number, std::string& rest)
{
    std::string slashed = Replaced(path, '\\', '/');
    size_t marker = slashed.find(Marker);
    // For ".../<marker>/7/a.swf" the number is 7 and Rest is "a.swf". A path with no slash after
    // the number, or no number there, is not virtual.
    if (marker == std::string::npos || marker + MarkerLength + 1 >= slashed.size())
        return false;
    std::string after = slashed.substr(marker + MarkerLength + 1);
    size_t slash = after.find('/');
    if (slash == std::string::npos || !ParseNumber(after.substr(0, slash), number))
        return false;
    rest = after.substr(slash + 1);
    return true;
}

bool TContentManager::SameVirtualPath(const std::string& a, const std::string& b)
{
    int numberA = 0;
    int numberB = 0;
    std::string restA;
    std::string restB;
    bool virtualA = ParseVirtualPath(a, numberA, restA);
    bool virtualB = ParseVirtualPath(b, numberB, restB);
    // Two virtual paths match on number and rest alone, so the slash direction and what comes
    // before the marker do not count. A virtual path never equals a plain one.
    if (virtualA && virtualB)
        return numberA == numberB && restA == restB;
    return !virtualA && !virtualB && a == b;
}

ComPtr<IContentProvider> TContentManager::TakeProvider(const std::string& path)
{
    TCriticalSectionGuard guard(lock_);
    auto found = std::find_if(providers_.begin(), providers_.end(),
                              [&](const TProviderEntry& entry) { return SameVirtualPath(entry.Path, path); });
    if (found == providers_.end())
        return nullptr;
    // Moved out and erased, so each provider is handed out at most once.
    ComPtr<IContentProvider> provider = std::move(found->Provider);
    providers_.erase(found);
    return provider;
}

TContentManager::TControlUse::TControlUse(TContentManager& manager, int number) : manager_(manager), number_(number)
{
    TCriticalSectionGuard guard(manager_.lock_);
    for (const TControlEntry& entry : manager_.controls_) {
        if (entry.Number == number) {
            control_ = entry.Place.Control;
            // Pushed even when the control is already there, so each nested use holds it; the
            // destructor removes one entry.
            manager_.uses_.push_back(control_);
            return;
        }
    }
}

TContentManager::TControlUse::~TControlUse()
{
    if (!control_)
        return;
    TCriticalSectionGuard guard(manager_.lock_);
    auto use = std::find(manager_.uses_.begin(), manager_.uses_.end(), control_);
    if (use != manager_.uses_.end())
        manager_.uses_.erase(use);
}

IFlashHostControlBase* TContentManager::TControlUse::Control() const
{
    TCriticalSectionGuard guard(manager_.lock_);
    // Checked on every call: since the use began, the control may have been unregistered, or its
    // entry dropped by a newer movie loaded into the same place.
    bool registered = std::any_of(manager_.controls_.begin(), manager_.controls_.end(), [&](const TControlEntry& entry) {
        return entry.Number == number_ && entry.Place.Control == control_;
    });
    return registered ? control_ : nullptr;
}

void TContentManager::CallControl(int number, const std::function<void(TControlUse&)>& call)
{
    auto run = [&] {
        TControlUse use(*this, number);
        if (use.Control())
            call(use);
    };
    DWORD thread = 0;
    {
        TCriticalSectionGuard guard(lock_);
        auto found = std::find_if(controls_.begin(), controls_.end(),
                                  [&](const TControlEntry& entry) { return entry.Number == number; });
        if (found == controls_.end())
            return;
        // The thread that registered the number. An unknown number calls nothing, and so does a
        // control owned by a third thread.
        thread = found->Thread;
    }
    if (thread == GetCurrentThreadId())
        run();
    // Only the GUI thread serves other threads' calls; a control living on
    // a thread of its own is out of their reach.
    else if (thread == MainThreadID)
        TThread::Synchronize(run);
}

bool TContentManager::InUse(IFlashHostControlBase* control)
{
    TCriticalSectionGuard guard(lock_);
    return std::find(uses_.begin(), uses_.end(), control) != uses_.end();
}

void TContentManager::UnregisterControl(IFlashHostControlBase* control)
{
    DWORD owner = 0;
    {
        TCriticalSectionGuard guard(lock_);
        // With no entry left for the control (owner 0), there is no wait.
        for (const TControlEntry& entry : controls_)
            if (entry.Place.Control == control)
                owner = entry.Thread;
    }
    // Forgotten first, so that no new TControlUse finds the control by its number. The wait then
    // lasts until every use already under way has ended.
    Forget(control);
    // On a thread that calls the control, the GUI thread or the control's
    // own, a call under way is lower on this very stack: it finds the
    // control gone when it comes back.
    DWORD self = GetCurrentThreadId();
    if (owner != 0 && self != MainThreadID && self != owner)
        WaitServingOthers([&] { return !InUse(control); });
}

void TContentManager::Forget(IFlashHostControlBase* control)
{
    // Released once the lock is left.
    std::vector<TProviderEntry> providers;
    TCriticalSectionGuard guard(lock_);
    std::erase_if(controls_, [&](const TControlEntry& entry) { return entry.Place.Control == control; });
    // Movies its player never bound go with it.
    auto unbound = std::stable_partition(providers_.begin(), providers_.end(),
                                         [&](const TProviderEntry& entry) { return entry.Place.Control != control; });
    providers.assign(std::make_move_iterator(unbound), std::make_move_iterator(providers_.end()));
    providers_.erase(unbound, providers_.end());
}

std::unique_ptr<TStream> TContentManager::CreateMovieStream(IFlashHostControlBase* control, bool useLayer,
                                                            int layer)
{
    ComPtr<IContentProvider> provider = TContentProvider::Create();
    auto stream = std::make_unique<TOleStream>(TContentProviderStream::Create(provider));
    const TPlace place{control, useLayer, layer};
    int number = 0;
    std::string path;
    // Released once the lock is left.
    std::vector<TProviderEntry> replaced;
    {
        TCriticalSectionGuard guard(lock_);
        // Each call takes a fresh number. Entries for the same place are dropped, so an older
        // movie's path there no longer finds a provider or a control.
        number = counter_++;
        path = VirtualPath(number);
        auto samePlace = std::stable_partition(providers_.begin(), providers_.end(),
                                               [&](const TProviderEntry& entry) { return !entry.Place.Same(place); });
        replaced.assign(std::make_move_iterator(samePlace), std::make_move_iterator(providers_.end()));
        providers_.erase(samePlace, providers_.end());
        std::erase_if(controls_, [&](const TControlEntry& entry) { return entry.Place.Same(place); });
        // Registered before the player is told to load, so a bind it makes while loading already
        // finds the provider.
        providers_.push_back({path, provider, place});
        controls_.push_back({number, place, GetCurrentThreadId()});
    }
    // No file answers the marker, which a player may well refuse: only
    // whether it takes the movie's own path counts.
    std::wstring url = AnsiToWide(path);
    HRESULT result;
    if (useLayer) {
        control->LoadMovie(layer, UnloadMarker);
        result = control->LoadMovie(layer, url);
    } else {
        control->SetMovie(UnloadMarker);
        result = control->SetMovie(url);
    }
    if (FAILED(result)) {
        // Withdraw takes the provider and the number back out; OleCheck then raises the failure
        // with its message prefixed.
        Withdraw(path, number);
        try {
            OleCheck(result);
        } catch (EOleSysError& e) {
            e.SetMessage("The player did not load the movie from memory: " + e.Message());
            throw;
        }
    }
    // The caller writes the movie into this stream, which feeds the registered provider.
    return stream;
}

void TContentManager::Withdraw(const std::string& path, int number)
{
    // Released once the lock is left.
    ComPtr<IContentProvider> provider = TakeProvider(path);
    TCriticalSectionGuard guard(lock_);
    std::erase_if(controls_, [&](const TControlEntry& entry) { return entry.Number == number; });
}

void TContentManager::LoadMovieFromStream(IFlashHostControlBase* control, bool useLayer, TStream& source,
                                          int layer)
{
    TMemoryStream movie;
    // The source is read whole before anything is registered, so a failing read leaves no entry
    // behind; the movie is copied in only once the player has taken the path.
    movie.LoadFromStream(source);
    std::unique_ptr<TStream> stream = CreateMovieStream(control, useLayer, layer);
    stream->CopyFrom(movie, 0);
}

HRESULT TContentManager::CreateMoniker(IMoniker* context, LPCWSTR url, IMoniker** moniker)
{
    if (!moniker)
        return E_POINTER;
    *moniker = nullptr;
    if (!url)
        return E_INVALIDARG;
    try {
        *moniker = TMyMoniker::Create(context, url).Detach();
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT TContentManager::BindToStorage(IBindCtx* bindContext, IMoniker* left, REFIID iid, IMoniker* context,
                                       IBindStatusCallback* callback, const std::wstring& url, void** object)
{
    if (object)
        *object = nullptr;
    try {
        std::string path = WideToAnsi(url);
        int number = 0;
        std::string rest;
        if (!ParseVirtualPath(path, number, rest))
            return BindThroughSystem(url, context, bindContext, left, iid, object);
        // Memory serves only through the player's callback.
        if (!callback)
            return E_INVALIDARG;
        // MK_S_ASYNCHRONOUS: the data arrives through the callback. A second bind of the same path
        // finds no provider and falls to the resource handling below.
        if (ComPtr<IContentProvider> provider = TakeProvider(path)) {
            provider->SetCallback(callback);
            return MK_S_ASYNCHRONOUS;
        }
        // One leading slash goes, so "/img/a.png" becomes "img/a.png".
        if (rest.starts_with('/'))
            rest.erase(0, 1);
        ComPtr<IContentProvider> served;
        std::string underBase;
        // CallControl returns only after this has run, on the GUI thread if it must, so capturing
        // locals by reference holds.
        CallControl(number, [&](TControlUse& use) {
            served = OfferToEvents(use, rest);
            if (!served)
                if (IFlashHostControlBase* control = use.Control())
                    underBase = BaseFolder(control) + "/" + rest;
        });
        if (served) {
            served->SetCallback(callback);
            return MK_S_ASYNCHRONOUS;
        }
        // No control, or one that went away while its events were asked.
        if (underBase.empty())
            return E_FAIL;
        return BindThroughSystem(AnsiToWide(underBase), context, bindContext, left, iid, object);
    } catch (...) {
        return E_FAIL;
    }
}

// OnLoadExternalResourceEx is asked first; a handler that takes the name keeps the stream and
// writes at its own pace. Otherwise OnLoadExternalResource may fill a memory stream, which is
// copied in. The provider is answered only if something was written.
ComPtr<IContentProvider> TContentManager::OfferToEvents(TControlUse& use, const std::string& name)
{
    // The player's callback comes only once the resource is known to be
    // served: a resource nobody serves must not end the player's download.
    ComPtr<IContentProvider> provider = TContentProvider::Create();
    auto stream = std::make_unique<TOleStream>(TContentProviderStream::Create(provider));
    bool handled = false;
    IFlashHostControlBase* control = use.Control();
    if (control && control->CallOnLoadExternalResourceEx(name, stream.get(), handled) == S_OK && handled) {
        // The handler keeps the stream; freeing it ends the download.
        stream.release();
        return provider;
    }
    // The first handler may have let the control go.
    control = use.Control();
    TMemoryStream resource;
    if (control && control->CallOnLoadExternalResource(name, &resource) == S_OK && resource.GetSize() > 0)
        stream->CopyFrom(resource, 0);
    // Nothing written counts as not served, and BindToStorage then falls back to the base folder.
    if (provider->DataWritten() != S_OK)
        return nullptr;
    return provider;
}

HANDLE TContentManager::CreateFile(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                   DWORD disposition, DWORD flags, HANDLE templateFile)
{
    try {
        int number = 0;
        std::string rest;
        if (name && ParseVirtualPath(name, number, rest)) {
            std::string base;
            CallControl(number, [&](TControlUse& use) {
                if (IFlashHostControlBase* control = use.Control())
                    base = BaseFolder(control);
            });
            if (!base.empty()) {
                // Base "C:\Movies" and rest "img/a.png" give "C:\Movies\img\a.png".
                std::string redirected = Replaced(base + "\\" + rest, '/', '\\');
                HANDLE file = ::CreateFileA(redirected.c_str(), access, share, security, disposition, flags,
                                            templateFile);
                if (file != INVALID_HANDLE_VALUE)
                    return file;
            }
        }
    } catch (...) {
        // Opened as given below.
    }
    // A plain name, no base folder, a failed redirect or an exception all open Name as given.
    return ::CreateFileA(name, access, share, security, disposition, flags, templateFile);
}

TContentManager& ContentManager()
{
    // Never freed: the player's threads may bind while statics are torn down.
    static TContentManager* manager = new TContentManager;
    return *manager;
}
