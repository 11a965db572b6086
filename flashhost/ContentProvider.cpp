/*
 * Carries the bytes of one memory-served movie to the player's bind-status callback, and gives the
 * host a write-only stream over them. Until SetCallback brings a callback, each Write appends to
 * one memory buffer. SetCallback then queues a start, the whole buffer as a single piece and, if
 * the host already closed, the stop. After that, each Write becomes a piece of its own. Every
 * player call is queued in notices_ and sent by Deliver, which drops the lock around each call.
 * The stream's destructor ends the download with Close or Fail, depending on whether an exception
 * is unwinding.
 */
#include "ContentProvider.h"

#include <exception>

#include "ComEntry.h"
#include "Threads.h"

using Microsoft::WRL::ComPtr;

namespace {

// Every piece goes as the first and the last notification of its own.
constexpr DWORD WholePiece = BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION;

// A growable memory stream that frees its memory with its last reference; null when it cannot be
// made, which callers count as no bytes taken.
ComPtr<IStream> NewMemoryStream()
{
    ComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)))
        return nullptr;
    return stream;
}

// Each piece is written and then read by the player from its start; a failing seek is not checked.
void Rewind(IStream* stream)
{
    LARGE_INTEGER start = {};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
}

}

ComPtr<IContentProvider> TContentProvider::Create()
{
    ComPtr<IContentProvider> provider(new TContentProvider);
    return provider;
}

HRESULT TContentProvider::QueryInterface(REFIID iid, void** object)
{
    return Answer(iid, object, {{IID_IContentProvider, this}});
}

HRESULT TContentProvider::SetCallback(IBindStatusCallback* callback)
{
    return ComEntry([&] {
        TLock lock(lock_);
        callback_ = callback;
        if (!callback_)
            return S_OK;
        // Kept bytes go only if something was written, a buffer exists and the provider has not
        // failed. Example: three writes of 100 bytes before binding reach the player as one
        // OnDataAvailable of 300. Moving buffer_ out leaves it null.
        if (written_ && buffer_ && !failed_) {
            QueueStart();
            Rewind(buffer_.Get());
            QueueData(std::move(buffer_), bufferBytes_, nullptr);
            bufferBytes_ = 0;
        }
        // An already closed movie queues its stop behind the data, so the player sees start, data
        // and stop in that order.
        if (closed_)
            QueueStop(failed_ ? E_ABORT : S_OK);
        Deliver(lock);
        return S_OK;
    });
}

HRESULT TContentProvider::DataWritten()
{
    return ComEntry([&] {
        TLock lock(lock_);
        // written_ is set by any non-empty Write, even one whose bytes were refused or could not
        // be kept.
        return written_ ? S_OK : S_FALSE;
    });
}

HRESULT TContentProvider::Close()
{
    return ComEntry([&] {
        TLock lock(lock_);
        closed_ = true;
        // An empty movie ends its download too: the player waits for the end.
        if (callback_)
            QueueStop(S_OK);
        Deliver(lock);
        return S_OK;
    });
}

HRESULT TContentProvider::Fail()
{
    return ComEntry([&] {
        TLock lock(lock_);
        closed_ = true;
        failed_ = true;
        buffer_.Reset();
        bufferBytes_ = 0;
        if (callback_)
            QueueStop(E_ABORT);
        Deliver(lock);
        return S_OK;
    });
}

HRESULT TContentProvider::Write(const void* data, ULONG count, ULONG* written)
{
    if (written)
        *written = 0;
    // A zero count answers S_OK with 0 written and changes no state, so DataWritten stays S_FALSE.
    if (count > 0 && !data)
        return STG_E_INVALIDPOINTER;
    if (count == 0)
        return S_OK;
    return ComEntry([&] {
        TLock lock(lock_);
        written_ = true;
        // The choice is made under the lock, so a write that races SetCallback either lands wholly
        // in the buffer that SetCallback hands over or goes wholly as a new piece.
        ULONG moved = callback_ ? Hand(data, count, lock) : Keep(data, count);
        if (written)
            *written = moved;
        return S_OK;
    });
}

ULONG TContentProvider::Keep(const void* data, ULONG count)
{
    // The buffer is made on first need; if that fails, the bytes are counted as not taken.
    if (!buffer_)
        buffer_ = NewMemoryStream();
    ULONG moved = 0;
    if (buffer_ && SUCCEEDED(buffer_->Write(data, count, &moved)))
        bufferBytes_ += moved;
    return moved;
}

ULONG TContentProvider::Hand(const void* data, ULONG count, TLock& lock)
{
    // Inside the player's own callback on this thread: the piece could only
    // reach the player after the call it came from, when its answer can no
    // longer be told. It is refused.
    if (delivering_ && deliverer_ == GetCurrentThreadId())
        return 0;
    // Each piece gets a stream of its own, because the player may still hold an earlier one.
    ComPtr<IStream> piece = NewMemoryStream();
    ULONG moved = 0;
    if (!piece || FAILED(piece->Write(data, count, &moved)))
        return 0;
    Rewind(piece.Get());
    TReply reply;
    QueueStart();
    QueueData(std::move(piece), moved, &reply);
    Deliver(lock);
    // Done is already set when this thread delivered the piece itself.
    if (!reply.Done) {
        // Another thread delivers: the piece goes after its own, and the
        // player's answer is waited for, never taken for granted.
        lock.unlock();
        // Reply lives on this frame; the wait checks Done under the lock and returns only once the
        // delivering thread has filled it in.
        WaitServingOthers([&] {
            TLock check(lock_);
            return reply.Done;
        });
        lock.lock();
    }
    // A failing answer to OnDataAvailable reports 0 bytes written.
    return FAILED(reply.Answer) ? 0 : moved;
}

void TContentProvider::QueueStart()
{
    if (started_)
        return;
    started_ = true;
    notices_.push_back({TNotice::StartBinding, callback_, nullptr, 0, S_OK, nullptr});
}

void TContentProvider::QueueData(ComPtr<IStream> data, ULONG count, TReply* reply)
{
    notices_.push_back({TNotice::DataAvailable, callback_, std::move(data), count, S_OK, reply});
}

void TContentProvider::QueueStop(HRESULT status)
{
    if (stopped_)
        return;
    QueueStart();
    stopped_ = true;
    // Moving the callback into the notice means the provider drops its own reference once the stop
    // is sent.
    notices_.push_back({TNotice::StopBinding, std::move(callback_), nullptr, 0, status, nullptr});
}

void TContentProvider::Deliver(TLock& lock)
{
    // A second Deliver returns at once. The running loop re-checks notices_ after every call, so
    // it also sends what others queued meanwhile.
    if (delivering_)
        return;
    delivering_ = true;
    deliverer_ = GetCurrentThreadId();
    while (!notices_.empty()) {
        TNotice notice = std::move(notices_.front());
        notices_.pop_front();
        lock.unlock();
        // The lock is off during the call, so the player may call back into the provider without
        // deadlock.
        HRESULT answer = Send(notice);
        // The player's references go outside the lock too.
        notice.Callback.Reset();
        notice.Data.Reset();
        lock.lock();
        // The reply is written under the lock, which is also the lock the waiting writer reads it
        // under.
        if (notice.Reply)
            *notice.Reply = {answer, true};
    }
    delivering_ = false;
}

HRESULT TContentProvider::Send(const TNotice& notice)
{
    switch (notice.Kind) {
    case TNotice::StartBinding:
        return notice.Callback->OnStartBinding(0, nullptr);
    case TNotice::DataAvailable: {
        // The format is 0, with no target device, the whole content and a stream medium; the piece
        // stays owned by the notice.
        FORMATETC format = {0, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
        STGMEDIUM medium = {};
        medium.tymed = TYMED_ISTREAM;
        medium.pstm = notice.Data.Get();
        return notice.Callback->OnDataAvailable(WholePiece, notice.Count, &format, &medium);
    }
    case TNotice::StopBinding:
        return notice.Callback->OnStopBinding(notice.Status, nullptr);
    }
    return E_UNEXPECTED;
}

ComPtr<IStream> TContentProviderStream::Create(ComPtr<IContentProvider> provider)
{
    ComPtr<IStream> stream(new TContentProviderStream(std::move(provider)));
    return stream;
}

TContentProviderStream::TContentProviderStream(ComPtr<IContentProvider> provider)
    : provider_(std::move(provider)), exceptionsAtCreation_(std::uncaught_exceptions())
{
}

// Example: a stream made with no exception active (count 0) and freed during unwinding (count 1)
// fails the provider. A stream made and freed inside the same unwinding closes it.
TContentProviderStream::~TContentProviderStream() noexcept
{
    // Neither raises: both are the provider's COM entries.
    if (std::uncaught_exceptions() > exceptionsAtCreation_)
        provider_->Fail();
    else
        provider_->Close();
}

HRESULT TContentProviderStream::QueryInterface(REFIID iid, void** object)
{
    return Answer(iid, object, {{IID_IStream, this}, {IID_ISequentialStream, this}});
}

HRESULT TContentProviderStream::Write(const void* buffer, ULONG count, ULONG* written)
{
    return provider_->Write(buffer, count, written);
}

// Only Write is served; Clone also nulls its out-pointer.
HRESULT TContentProviderStream::Read(void*, ULONG, ULONG*)
{
    return E_NOTIMPL;
}

HRESULT TContentProviderStream::Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*)
{
    return E_NOTIMPL;
}

HRESULT TContentProviderStream::SetSize(ULARGE_INTEGER)
{
    return E_NOTIMPL;
}

HRESULT TContentProviderStream::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*)
{
    return E_NOTIMPL;
}

HRESULT TContentProviderStream::Commit(DWORD)
{
    return E_NOTIMPL;
}

HRESULT TContentProviderStream::Revert()
{
    return E_NOTIMPL;
}

HRESULT TContentProviderStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return E_NOTIMPL;
}

HRESULT TContentProviderStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return E_NOTIMPL;
}

HRESULT TContentProviderStream::Stat(STATSTG*, DWORD)
{
    return E_NOTIMPL;
}

HRESULT TContentProviderStream::Clone(IStream** clone)
{
    if (clone)
        *clone = nullptr;
    return E_NOTIMPL;
}
