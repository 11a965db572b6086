#include "kvnWriterLoop.h"

#include <windows.h>

namespace {

bool WriteOldest(TkvnLoopFeed& feed, const std::function<bool(TBitmap&)>& write)
{
    if (!write(*feed.Frames().Get(0))) return false;
    feed.Frames().Delete(0);
    feed.Progress(feed.Command());
    return true;
}

// A paused run takes no step: the loop waits for the window's next message
// (a resume, say), or a moment, rather than ask again at once.
void WaitWhilePaused()
{
    constexpr DWORD kPausedWaitMs = 10;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kPausedWaitMs, QS_ALLINPUT);
}

}

bool RunWriterLoop(TkvnLoopFeed& feed, const std::function<bool(TBitmap&)>& write)
{
    while (feed.Running()) {
        double clock = feed.Step();
        if (!feed.Running()) break;
        if (feed.Paused()) {
            feed.Progress(-2);
            WaitWhilePaused();
        } else if (clock < 0) {
            feed.Progress(-3);
        } else if (feed.Frames().Count() > 0 && !WriteOldest(feed, write)) {
            return false;
        }
    }
    while (feed.Frames().Count() > 0)
        if (!WriteOldest(feed, write)) return false;
    return true;
}
