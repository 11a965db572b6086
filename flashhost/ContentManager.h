#pragma once
// Movies served from memory. The host invents a virtual path for each such
// movie ("Z:\FromMemory\<marker>\<number>\<name>.swf") and tells its player to
// load it; the player's CreateURLMoniker and CreateFileA come here, and the
// bytes the host writes into the movie's stream reach the player's download.
// A virtual path whose resources the movie loads by relative paths goes to
// its control's events, then to the control's Base folder.
//
// One manager serves the whole process. The player binds on its own threads
// while the host loads on its own: the manager's lists are guarded by a lock,
// never held while a control or the player is called. Controls are objects
// of the GUI thread: a binding calls its control only there, handing the
// call over when it runs elsewhere, and the control is looked up again for
// every call, so that one gone meanwhile (even by its own handler) is never
// called.
#include <windows.h>
#include <urlmon.h>
#include <wrl/client.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ContentProvider.h"
#include "FlashHostControlBase.h"
#include "Streams.h"
#include "Threads.h"

// Loaded before every virtual path: no file answers it, so the player lets go
// of the movie it held.
inline constexpr wchar_t UnloadMarker[] = L"file://46A10F369771449587DE913EFC0A258";

class TContentManager {
public:
    // The next virtual path; its number is one more than the last one's.
    std::string NewVirtualPath();
    // The number and the name after it of a virtual path ("\" or "/" alike).
    // False for any other path, or one whose number is no decimal number.
    static bool ParseVirtualPath(const std::string& path, int& number, std::string& rest);
    // Both virtual with the same number and name (case-sensitive), or neither
    // virtual and equal.
    static bool SameVirtualPath(const std::string& a, const std::string& b);

    // The provider waiting for that path, which no longer waits; nullptr when none.
    Microsoft::WRL::ComPtr<IContentProvider> TakeProvider(const std::string& path);
    // The control is going away: every number of it is forgotten, with its
    // movies no player bound. Going away on a thread other than the GUI
    // thread, it first waits for a call of it under way there.
    void UnregisterControl(IFlashHostControlBase* control);

    // Points the control (or one of its layers) at a new virtual path and
    // answers the stream that path's movie is written into. Freeing the
    // stream ends the movie. The movie before it in the same place is
    // forgotten, its number and, when the player never bound it, its bytes:
    // the player has let go of its path. Raises EOleSysError, with nothing
    // of the new path kept, when the control does not take the path.
    std::unique_ptr<TStream> CreateMovieStream(IFlashHostControlBase* control, bool useLayer, int layer);
    // The whole of Source, from its start, as the control's movie.
    void LoadMovieFromStream(IFlashHostControlBase* control, bool useLayer, TStream& source, int layer);

    // The player's CreateURLMoniker: a moniker of the manager's own.
    HRESULT CreateMoniker(IMoniker* context, LPCWSTR url, IMoniker** moniker);
    // The player binds that moniker: MK_S_ASYNCHRONOUS when memory serves the
    // URL, E_FAIL for a virtual URL of no control; everything else is the
    // system's binding and answers what it answers.
    HRESULT BindToStorage(IBindCtx* bindContext, IMoniker* left, REFIID iid, IMoniker* context,
                          IBindStatusCallback* callback, const std::wstring& url, void** object);
    // The player's CreateFileA: a virtual path of a known control opens its
    // name under the control's Base folder; anything else, or a failure
    // there, opens the path as given.
    HANDLE CreateFile(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                      DWORD flags, HANDLE templateFile);

private:
    // Whose movie it is, and where: the main movie or a layer.
    struct TPlace {
        IFlashHostControlBase* Control;
        bool UseLayer;
        int Layer;
        bool Same(const TPlace& other) const
        {
            return Control == other.Control && UseLayer == other.UseLayer && (!UseLayer || Layer == other.Layer);
        }
    };
    struct TProviderEntry {
        std::string Path;
        Microsoft::WRL::ComPtr<IContentProvider> Provider;
        TPlace Place;
    };
    // The number of the movie a place holds: one per place, so the list
    // stays as short as the places in use.
    struct TControlEntry {
        int Number;
        TPlace Place;
        // The thread the control lives on, the one thread that may call it.
        DWORD Thread;
    };
    // The control of a number while its thread calls it.
    class TControlUse {
    public:
        TControlUse(TContentManager& manager, int number);
        ~TControlUse();
        TControlUse(const TControlUse&) = delete;
        TControlUse& operator=(const TControlUse&) = delete;
        // Null when no control has the number, or once it has gone.
        IFlashHostControlBase* Control() const;

    private:
        TContentManager& manager_;
        int number_;
        IFlashHostControlBase* control_ = nullptr;
    };
    // Runs Call with the control of Number on the control's own thread: at
    // once on that thread, through the GUI thread's synchronised calls from
    // another; nothing when no control has the number or none can reach it.
    void CallControl(int number, const std::function<void(TControlUse&)>& call);
    // Whether the control's thread is calling it.
    bool InUse(IFlashHostControlBase* control);
    // Drops the control's numbers and its movies no player bound.
    void Forget(IFlashHostControlBase* control);
    // Drops the path and number of a movie the control did not take.
    void Withdraw(const std::string& path, int number);

    // The provider the control's events wrote Name into; null when none did.
    static Microsoft::WRL::ComPtr<IContentProvider> OfferToEvents(TControlUse& use, const std::string& name);

    TCriticalSection lock_;
    int counter_ = 1;
    std::vector<TProviderEntry> providers_;
    std::vector<TControlEntry> controls_;
    // The controls their threads are calling, once per call under way.
    std::vector<IFlashHostControlBase*> uses_;
};

// The process's manager.
TContentManager& ContentManager();
