#include "kvnFlashPreview.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "Exceptions.h"
#include "PlayerBindings.h"
#include "SysUtils.h"
#include "kvnFlashAVCapture.h"

TkvnFlashPreview::TkvnFlashPreview(TComponent* owner) : TkvnFlashMovieControl(owner) {}

void TkvnFlashPreview::LoadMovie(const std::string& fileName, const std::string& parameters, double speed,
                                 const std::string& wmode)
{
    Unload();
    blitsBeforeLoad_ = LastBlitMark().Count;
    std::string name = PlayMovie(fileName, parameters, speed, wmode, L" ");
    if (FlashFileFormat() != fmtInvalid) FlashFileName = name;
}

void TkvnFlashPreview::PrepareFileLoad()
{
    OnFSCommand = [this](TObject*, const std::wstring& command, const std::wstring& args) {
        HandleFSCommand(command, args);
    };
    OnReadyStateChange = [this](TObject*, int state) { ReadyStateChanged(state); };
}

void TkvnFlashPreview::Unload()
{
    // The player reports the empty movie ready: the flags are cleared after it.
    SetMovie(L"");
    ClearMovieState();
}

void TkvnFlashPreview::Play()
{
    SetMute(false);
    Resume();
    TkvnFlashMovieControl::Play();
}

void TkvnFlashPreview::Stop()
{
    SetMute(true);
    Resume();
    Unload();
}

MMRESULT TkvnFlashPreview::Pause()
{
    return SetAudioPaused(true);
}

MMRESULT TkvnFlashPreview::Resume()
{
    return SetAudioPaused(false);
}

void TkvnFlashPreview::SetMute(bool mute)
{
    SetAudioEnabled(!mute);
}

void TkvnFlashPreview::PlayFromFrame(int number)
{
    // The player counts frames from 0.
    GotoFrame(std::max(number, 1) - 1);
    TkvnFlashMovieControl::Play();
}

void TkvnFlashPreview::SeekTime(double seconds)
{
    // The movie reads a number with a decimal point, whatever the system's
    // separator: with another it would read no number at all. The shortest
    // text that reads back as Seconds fits any double.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, seconds).ptr;
    SetVariable(L"time", AnsiToWide(std::string(text, end)));
    SetVariable(L"cmdw", L"kvn_cmd_seektime");
}

bool TkvnFlashPreview::Snapshot(std::unique_ptr<TBitmap>& bitmap)
{
    // Every player of the process blits into the one last picture, and a
    // movie just loaded has blitted nothing yet: until it has, the picture
    // there is another movie's, and this one's frame is drawn as in any
    // other mode, at least its stage's colour.
    if (LowerWMode() != "direct" || !ShowsOwnBlit()) return CreateFrameBitmap(bitmap);
    try {
        bitmap = CopyLastBlitBitmap();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool TkvnFlashPreview::ShowsOwnBlit()
{
    const TBlitMark last = LastBlitMark();
    return last.Count != blitsBeforeLoad_ && HandleAllocated() && last.Window == Handle();
}

std::unique_ptr<TBitmap> TkvnFlashPreview::GetFrameBitmap()
{
    if (!WaitForFLVReady()) return nullptr;
    std::unique_ptr<TBitmap> frame;
    if (!IsTransparent) return Snapshot(frame) ? std::move(frame) : nullptr;
    std::unique_ptr<TBitmap> overWhite;
    try {
        if (!CreateFrameBitmapsForAlpha(frame, overWhite)) return nullptr;
        return AlphaFromTwoBackgrounds(*frame, *overWhite);
    } catch (const Exception&) {
        return nullptr;
    }
}

void TkvnFlashPreview::WndProc(TMessage& message)
{
    if (message.Msg != WM_TIMER && message.Msg != kFrameStepMessage) {
        TkvnFlashMovieControl::WndProc(message);
        return;
    }
    DefaultHandler(message);
    if (OnTimer && FlashFileFormat() != fmtFLV) OnTimer(this, GetFrameNum(), -1.0);
}

void TkvnFlashPreview::HandleFSCommand(const std::wstring& command, const std::wstring& args)
{
    std::string name = LowerCase(WideToAnsi(command));
    if (NoteFLVMessage(name)) {
        if (name == kFLVMessageComplete && OnFLVComplete) OnFLVComplete(this);
        return;
    }
    if (name != kFLVMessagePlayheadUpdate || !OnTimer) return;
    // The FLV player writes its position with a point; anything else is no position.
    std::string text = WideToAnsi(args);
    char* end = nullptr;
    double seconds = std::strtod(text.c_str(), &end);
    if (!text.empty() && end == text.c_str() + text.size()) OnTimer(this, -1, seconds);
}
