#pragma once
// The player control: one COM object whose interfaces are parts kept as its
// members (ComPart). A new interface is a new part, answered in QueryInterface;
// state that several parts need lives here.
#include <windows.h>
#include <ole2.h>
#include <wrl/client.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ActiveObject.h"
#include "ComObject.h"
#include "ConnectionPoints.h"
#include "FFmpegMediaSources.h"
#include "FFmpegVideoDecoders.h"
#include "ControlProperties.h"
#include "FrameTarget.h"
#include "InPlaceObject.h"
#include "MovieDownload.h"
#include "MovieFile.h"
#include "MoviePlayer.h"
#include "OleObject.h"
#include "ShockwaveFlash.h"
#include "SoundMixer.h"
#include "StageWindows.h"
#include "ViewObject.h"
#include "SlimLocks.h"
#include "SystemClock.h"
#include "WorkerThreads.h"

inline constexpr CLSID CLSID_PlayerControl = {
    0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

class PlayerControl final : public ComObject<PlayerControl, IUnknown>,
                            private StageWindowOwner,
                            private tvmplayer::ScriptEvents {
    // First, so that they are there for the engine.
    SystemClock clock_;
    FFmpegVideoDecoders videoDecoders_;
    FFmpegMediaSources mediaSources_;
    FileMovieLoader movieLoader_;
    // A frame's drawing is shared among them, by bands of rows.
    tvmplayer::BasicWorkerThreads<SlimMutex, SlimCondition> drawingThreads_;

public:
    PlayerControl();
    ~PlayerControl();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    EventPoint& Events() { return points_.Events(); }

    // In-place activation through the client site: the window is created
    // under the site's window, or moved, to position (the site's own when
    // null). Called again on every resize.
    HRESULT ActivateInPlace(const RECT* position);
    void DeactivateInPlace();
    HWND Window() const { return window_; }

    // Unloads what plays and loads url: a path, with "?name=value&..." for
    // root variables after it. A blank url only unloads; one that cannot be
    // read leaves the control empty and working. Either way the load ends
    // complete, and the host hears so. What CreateFileA cannot open comes
    // through a URL moniker, usually after this returns.
    void LoadMovie(const std::wstring& url);
    // Hands the engine what the properties say of its drawing.
    void ApplyProperties();
    // The drawing quality by the name Quality2 takes; others change nothing.
    void SetQuality(const std::wstring& name);
    // The current frame, scaled into area of dc. A frame drawn for the host
    // (forHost) while it allows late drawing may still be drawn after this
    // returns, until FinishFrame, when its rows go straight into a picture.
    void PaintFrame(HDC dc, const RECT& area, bool forHost = false);
    // The frame under way drawn. A failure is kept until the host asks for
    // it with its word on late drawing, whoever finished the frame: a step
    // or a property finishes it first too.
    void FinishFrame() noexcept;
    // The frame to show next, keeping the play state; its actions run.
    void GotoFrame(long frame);
    // Texts between the host and the movie: UTF-8 from version 6 on, the
    // system's code page before.
    std::string ToMovie(const std::wstring& text) const;
    std::wstring FromMovie(const std::string& text) const;

    Microsoft::WRL::ComPtr<IOleClientSite> ClientSite;
    // The control's size in HIMETRIC units (0.01 mm), as its container sees it.
    SIZEL Extent;
    ControlProperties Properties;
    long ReadyState = 4;
    // What the host answers to a FlashCall while it handles the event.
    std::optional<std::wstring> ReturnValue;
    // The engine, once the frame under way is drawn: whatever may change
    // the movie waits for it.
    tvmplayer::MoviePlayer& Engine()
    {
        FinishFrame();
        return engine_;
    }
    // What a drawing under way leaves alone: the movie's header, the
    // timeline's place and play state.
    const tvmplayer::MoviePlayer& ReadEngine() const { return engine_; }

private:
    void Trace(const std::string& line) override;
    void FsCommand(const std::string& command, const std::string& args) override;
    std::string ExternalCall(const std::string& request) override;
    LRESULT OnStageMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    // The end of a load, with the movie's bytes or without any.
    void FinishLoad(std::optional<std::vector<uint8_t>> bytes);
    // Shows the current frame: in "direct" mode now, by one full-frame BitBlt
    // to the window; otherwise through the window's next paint.
    void Present();
    // Frames advance on a timer at the movie's rate while there is a window.
    void RestartTimer();

    tvmplayer::MoviePlayer engine_{clock_};
    HWND window_ = nullptr;
    Microsoft::WRL::ComPtr<MovieDownload> download_;
    // The "?name=value" part of the url being loaded.
    std::wstring pendingQuery_;
    // Held while a movie is loaded.
    std::unique_ptr<SoundUse> sound_;
    // The pixels of the last paint, kept: a conversion paints every frame,
    // and fresh memory for each cost more than drawing the frame.
    std::vector<uint32_t> paintPixels_;
    // Where the last paint's rows go straight, if they can.
    std::optional<FrameTarget> paintTarget_;
    // The host allows late drawing (kLateDrawingMessage).
    bool lateDrawing_ = false;
    // A late drawing failed, and the host has not heard yet.
    bool lateDrawingFailed_ = false;
    OleObject oleObject_;
    ShockwaveFlash flash_;
    ViewObject view_;
    ConnectionPoints points_;
    InPlaceObject inPlace_;
    ActiveObject active_;
    OleControl oleControl_;
};
