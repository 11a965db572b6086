#pragma once
// A small stay-on-top window that shows the pictures being encoded, dragged
// by its picture. Closing it ends previewing; the encoding goes on.
#include "Forms.h"
#include "Graphics.h"

#include <atomic>
#include <cstdint>
#include <memory>

class TPreviewer {
public:
    TPreviewer() = default;
    // The window goes on the GUI thread.
    ~TPreviewer();
    TPreviewer(const TPreviewer&) = delete;
    TPreviewer& operator=(const TPreviewer&) = delete;

    // Shows Bitmap (copied) with Time (microseconds) in the caption, on the
    // GUI thread; False once the window was closed: previews end.
    bool Show(const TBitmap& bitmap, int frameNumber, int64_t time);
    bool Closed() const { return closed_; }
    HWND Handle() const { return handle_; }

private:
    // The previewer's place among the application's message handlers: each
    // handler put in place passes on what it does not handle to the one it
    // replaced. A previewer that goes while a later handler still passes
    // messages to it leaves its place behind, passing them on in its turn.
    struct TMessageLink {
        HWND Handle = nullptr;  // null once its previewer has gone
        TMessageEvent Previous;
    };
    struct TMessageHandler {
        std::shared_ptr<TMessageLink> Link;
        void operator()(MSG& message, bool& handled) const;
    };
    void Paint();

    std::unique_ptr<TForm> form_;
    std::shared_ptr<TMessageLink> link_;
    HWND handle_ = nullptr;
    // Set on the GUI thread, read by the engine's.
    std::atomic<bool> closed_ = false;
    TBitmap bitmap_;
    int frameNumber_ = 0;
    int64_t time_ = 0;
};
