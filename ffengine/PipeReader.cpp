/*
 * Reads a named pipe through an FFmpeg I/O context: OpenPipeReader opens the pipe and wraps it in
 * a read-only, non-seekable context. The pipe handle and interrupt callback live in a state object
 * behind the context's opaque pointer. ReadPipe polls the pipe rather than blocking, so reading
 * can be interrupted. ClosePipeReader closes the handle and frees the state, the buffer and the
 * context.
 */
#include "PipeReader.h"

#include "Exceptions.h"
#include "SysUtils.h"

#include <windows.h>

#include <algorithm>

namespace {

constexpr int BufferSize = 32768;

struct TPipeState {
    HANDLE Handle;
    AVIOInterruptCB Interrupt;
};

int ReadPipe(void* opaque, uint8_t* buffer, int size)
{
    auto* state = static_cast<TPipeState*>(opaque);
    for (;;) {
        DWORD available = 0;
        // A pipe whose writer has gone is at its end.
        if (!PeekNamedPipe(state->Handle, nullptr, 0, nullptr, &available, nullptr)) return AVERROR_EOF;
        if (available) {
            DWORD read = 0;
            // This never asks for more than is waiting, so ReadFile returns without blocking.
            if (!ReadFile(state->Handle, buffer, std::min<DWORD>(available, size), &read, nullptr)) return AVERROR_EOF;
            return static_cast<int>(read);
        }
        if (state->Interrupt.callback && state->Interrupt.callback(state->Interrupt.opaque)) return AVERROR_EXIT;
        // When nothing is waiting, the loop polls the pipe every 5 ms until data, the pipe's end
        // or an interrupt.
        Sleep(5);
    }
}

}

bool IsPipeName(const std::wstring& fileName)
{
    // The 9-character prefix must be followed by at least one character naming the pipe.
    return fileName.size() > 9 && _wcsnicmp(fileName.c_str(), L"\\\\.\\pipe\\", 9) == 0;
}

AVIOContext* OpenPipeReader(const std::wstring& fileName, const AVIOInterruptCB& interrupt, std::string& error)
{
    HANDLE handle = CreateFileW(fileName.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = WideToAnsi(fileName) + ": " + SysErrorMessage(GetLastError());
        return nullptr;
    }
    auto* buffer = static_cast<uint8_t*>(ff::av_malloc(BufferSize));
    auto* state = new TPipeState{handle, interrupt};
    AVIOContext* reader = buffer ? ff::avio_alloc_context(buffer, BufferSize, 0, state, ReadPipe, nullptr, nullptr) : nullptr;
    if (!reader) {
        ff::av_free(buffer);
        CloseHandle(handle);
        delete state;
        error = "Could not alloc buffer.";
        return nullptr;
    }
    // Without a seek callback, the context is marked as unable to seek.
    reader->seekable = 0;
    return reader;
}

void ClosePipeReader(AVIOContext*& reader)
{
    if (!reader) return;
    // The state is taken from the context before the context is freed.
    auto* state = static_cast<TPipeState*>(reader->opaque);
    CloseHandle(state->Handle);
    delete state;
    // The buffer is freed through the context's own pointer, since the context may have replaced
    // the buffer it was given.
    ff::av_freep(&reader->buffer);
    ff::avio_context_free(&reader);
}
