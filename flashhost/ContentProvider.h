#pragma once
// The bytes of one movie served from memory, on their way from the host's
// stream to the player's bind-status callback. What the host writes before
// the player binds is kept and handed over in one piece when the callback
// comes; what it writes afterwards goes on piece by piece. The download ends
// (OnStopBinding) once the host's stream is freed and a callback is there,
// whether or not any byte came: with S_OK when the host let the stream go,
// with E_ABORT when an exception took it away before the movie was whole.
//
// The player binds on its own threads while the host writes on its own.
// Every operation holds the provider's lock, but the player is never called
// under it: its calls wait in order in a queue, and the thread that finds
// nobody delivering delivers them all, the lock left for each call. No
// exception leaves an operation: each answers a failure instead.
#include <windows.h>
#include <urlmon.h>
#include <wrl/client.h>

#include <deque>
#include <mutex>

#include "Interfaced.h"

// {58245B0F-C1F8-4D38-B411-F4EBE2A76590}
inline constexpr IID IID_IContentProvider = {
    0x58245B0F, 0xC1F8, 0x4D38, {0xB4, 0x11, 0xF4, 0xEB, 0xE2, 0xA7, 0x65, 0x90}};

struct IContentProvider : IUnknown {
    // The player's callback: what was kept so far reaches it now.
    virtual HRESULT STDMETHODCALLTYPE SetCallback(IBindStatusCallback* callback) = 0;
    // S_OK once any byte was written, else S_FALSE.
    virtual HRESULT STDMETHODCALLTYPE DataWritten() = 0;
    // The host has written everything.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    // Written is 0 when the player refused the bytes, or when they come from
    // inside the player's own callback, which must answer first. Bytes that
    // another thread is delivering pieces for wait their turn after that
    // delivery's own, and for the player's answer.
    virtual HRESULT STDMETHODCALLTYPE Write(const void* data, ULONG count, ULONG* written) = 0;
    // The host gave up before the movie was whole: the download ends with a
    // failure, and nothing kept so far reaches the player.
    virtual HRESULT STDMETHODCALLTYPE Fail() = 0;
};

class TContentProvider final : public TInterfacedObject<IContentProvider> {
public:
    static Microsoft::WRL::ComPtr<IContentProvider> Create();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE SetCallback(IBindStatusCallback* callback) override;
    HRESULT STDMETHODCALLTYPE DataWritten() override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE Write(const void* data, ULONG count, ULONG* written) override;
    HRESULT STDMETHODCALLTYPE Fail() override;

private:
    using TLock = std::unique_lock<std::mutex>;
    // The player's answer to one piece, once it is given.
    struct TReply {
        HRESULT Answer = S_OK;
        bool Done = false;
    };

    // One call of the player's callback.
    struct TNotice {
        enum TKind { StartBinding, DataAvailable, StopBinding } Kind;
        Microsoft::WRL::ComPtr<IBindStatusCallback> Callback;
        // DataAvailable: the bytes; StopBinding: the result in Status.
        Microsoft::WRL::ComPtr<IStream> Data;
        ULONG Count = 0;
        HRESULT Status = S_OK;
        // Where the writer that queued it waits for the player's answer.
        TReply* Reply = nullptr;
    };

    TContentProvider() = default;
    // OnStartBinding, once; the callback must be there.
    void QueueStart();
    // Bytes to the callback in one OnDataAvailable, as first and last notification.
    void QueueData(Microsoft::WRL::ComPtr<IStream> data, ULONG count, TReply* reply);
    // Written bytes before the player binds: kept. Answers how many.
    ULONG Keep(const void* data, ULONG count);
    // Written bytes once it has bound: handed to it. Answers how many it took.
    ULONG Hand(const void* data, ULONG count, TLock& lock);
    // OnStopBinding, once; the callback is let go.
    void QueueStop(HRESULT status);
    // Delivers the queue unless another delivery is under way, which then
    // takes what was queued.
    void Deliver(TLock& lock);
    static HRESULT Send(const TNotice& notice);

    std::mutex lock_;
    std::deque<TNotice> notices_;
    bool delivering_ = false;
    DWORD deliverer_ = 0;
    // Bytes written before the player bound.
    Microsoft::WRL::ComPtr<IStream> buffer_;
    ULONG bufferBytes_ = 0;
    Microsoft::WRL::ComPtr<IBindStatusCallback> callback_;
    bool written_ = false;
    bool started_ = false;
    bool closed_ = false;
    bool failed_ = false;
    bool stopped_ = false;
};

// The host's end of a provider: Write passes to the provider; every other
// call answers E_NOTIMPL. Releasing the last reference closes the provider,
// or fails it when an exception that was not under way at the stream's
// creation is unwinding then: the writer did not finish.
class TContentProviderStream final : public TInterfacedObject<IStream> {
public:
    static Microsoft::WRL::ComPtr<IStream> Create(Microsoft::WRL::ComPtr<IContentProvider> provider);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) override;
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override;

private:
    explicit TContentProviderStream(Microsoft::WRL::ComPtr<IContentProvider> provider);
    // Ends the download; raises nothing, as a destructor must not.
    ~TContentProviderStream() noexcept override;

    Microsoft::WRL::ComPtr<IContentProvider> provider_;
    int exceptionsAtCreation_;
};
