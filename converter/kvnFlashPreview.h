#pragma once
// The player control of the main window's preview and of the crop window: an
// SWF file played directly or an FLV file through the FLV-player movie, with
// play, pause, resume, stop and mute through the process-wide sound control,
// and snapshots of the current frame (with alpha for a transparent stage).
// It installs no sound handlers: the player's sound is heard as it plays.
#include <windows.h>
#include <mmsystem.h>

#include <functional>
#include <memory>
#include <string>

#include "kvnFlashMovieControl.h"

// Frame is the SWF's frame number, counted from 0, and Time -1.0 after the
// player's own timer or frame step; Frame is -1 and Time the FLV's position
// in seconds when the FLV-player movie reports it. The FLV-player movie's
// own frame says nothing of the video and is not told.
using TCustomOnTimerEvent = std::function<void(TObject* sender, int frame, double time)>;

class TkvnFlashPreview : public TkvnFlashMovieControl {
public:
    // In window mode.
    explicit TkvnFlashPreview(TComponent* owner);

    std::string ClassName() const override { return "TkvnFlashPreview"; }

    using TFlashHostControl::LoadMovie;
    // Unloads, then loads as the capture control does (".swf", ".flv",
    // "silence"), with the ready and FSCommand handlers of the preview and
    // without sound handlers.
    void LoadMovie(const std::string& fileName, const std::string& parameters, double speed,
                   const std::string& wmode);
    // Ready and complete flags False, no movie.
    void Unload();
    // Unmutes, resumes the sound and plays.
    void Play() override;
    // Mutes, resumes the sound and unloads.
    void Stop() override;
    // These three act on every player of the process.
    MMRESULT Pause();
    MMRESULT Resume();
    void SetMute(bool mute);

    // Goes to frame Number of an SWF, counted from 1 as the windows show
    // frames, and plays on from there.
    void PlayFromFrame(int number);
    // Sends the FLV-player movie to Seconds of its video; it plays on from
    // there.
    void SeekTime(double seconds);

    // The current frame: the copy of the player's last blit in "direct"
    // mode once the movie loaded has blitted into this control, else drawn
    // into a new 24-bit bitmap. False when it fails.
    bool Snapshot(std::unique_ptr<TBitmap>& bitmap);
    // A snapshot, or with IsTransparent a 32-bit frame with the stage's
    // alpha; nullptr when it fails. The caller owns it. An FLV is taken
    // once it shows, as a load waits for an SWF; a handler run meanwhile
    // that frees the control leaves nullptr.
    std::unique_ptr<TBitmap> GetFrameBitmap();

    // The file loaded, lower-cased.
    std::string FlashFileName;
    bool IsTransparent = false;
    TCustomOnTimerEvent OnTimer;
    // The FLV-player movie has played the video to its end.
    TNotifyEvent OnFLVComplete;

protected:
    void WndProc(TMessage& message) override;
    void PrepareFileLoad() override;

private:
    void HandleFSCommand(const std::wstring& command, const std::wstring& args);
    // The last blit is the picture of this control's movie.
    bool ShowsOwnBlit();

    // The player's blits before the movie was loaded.
    uint64_t blitsBeforeLoad_ = 0;
};
