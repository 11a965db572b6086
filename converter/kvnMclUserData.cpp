#include "kvnMclUserData.h"

#include <cmath>

#include "SysUtils.h"
#include "kvnConverterFlags.h"
#include "kvnFFmpegBackEnd.h"
#include "kvnFlashAVCapture.h"
#include "kvnFramePacing.h"
#include "kvnFrameImages.h"
#include "kvnOutputSize.h"
#include "kvnTavelomatic.h"

namespace {

// The stage colour that lets the movie use its own.
constexpr int32_t kMovieBackground = 0x0FFFFFFF;

// Where Image, an overlay, goes in the frame: the crop rectangle or the stage.
void PlaceOverlay(const TkvnVideoSettings& video, MclImage image, int position, int x, int y, int& left, int& top)
{
    const TkvnFrameSize frame = CapturedFrameSize(video);
    int32_t imageWidth = 0, imageHeight = 0;
    MclImgGetInfo(image, &imageWidth, &imageHeight, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    GetOverlayPosition(position, 0, frame.Width, frame.Height, imageWidth, imageHeight, x, y, left, top);
}

// An overlay the task asks for is in every frame or the run does not start:
// a picture that cannot be read or a text that cannot be drawn refuses it.
void PrepareOverlays(TMclUserData& context)
{
    const TkvnVideoSettings& video = *context.VideoSettings;
    context.HasOverlay = false;
    std::string error;
    if (!video.WaterMarkImageFileName.empty()) {
        if (!ReadOverlayPicture(video.WaterMarkImageFileName, context.PictureImage, error))
            throw EkvnContextError(error);
        PlaceOverlay(video, context.PictureImage, video.WaterMarkImagePosition, video.WaterMarkImageLeft,
                     video.WaterMarkImageTop, context.PictureX, context.PictureY);
        context.HasOverlay = true;
    }
    if (!video.WaterMarkText.empty()) {
        if (!MakeTextImage(video.WaterMarkText, video.WaterMarkTextFontName, video.WaterMarkTextFontSize,
                           video.WaterMarkTextFontStyle, video.WaterMarkTextFontColor, context.TextImage, error))
            throw EkvnContextError(error);
        PlaceOverlay(video, context.TextImage, video.WaterMarkTextPosition, video.WaterMarkTextLeft,
                     video.WaterMarkTextTop, context.TextX, context.TextY);
        context.HasOverlay = true;
    }
}

std::unique_ptr<TkvnAudioEncoder> NewSideAudioFile(const TkvnAudioSettings& audio)
{
    try {
        return std::make_unique<TkvnAudioEncoder>(audio.RippedAudioFileName,
                                                  static_cast<int>(std::lround(audio.BitRate / 1000.0)));
    } catch (const EStreamError& e) {
        throw EkvnContextError("The side audio file could not be made: " + e.Message());
    }
}

TkvnFlashAVCapture* NewVisibleCapture(TkvnTavelomatic& owner, const TkvnTavelomaticSettings& settings)
{
    auto* capture = new TkvnFlashAVCapture(&owner);
    TCustomControl* panel = owner.InnerPanel();
    capture->SetParent(panel);
    capture->SetEnabled(true);
    capture->SetVisible(true);
    // The player fills the panel, where the user watches the conversion; its
    // frames are drawn at the stage size whatever the panel's, the size the
    // encoder takes and the crop and the overlays count in.
    capture->SetAlign(alClient);
    capture->SetBounds(0, 0, panel->Width(), panel->Height());
    const TkvnVideoSettings& video = settings.VideoSettings;
    if (video.StageWidth > 0 && video.StageHeight > 0) capture->SetFrameSize(video.StageWidth, video.StageHeight);
    capture->SetLoop(false);
    capture->SetScale(L"exactFit");
    const int32_t background = video.StageBackgroundColor;
    capture->SetBackgroundColor(background == kMovieBackground ? -1 : background);
    capture->SequenceMode = static_cast<TkvnSequenceMode>(settings.SequenceMode);
    capture->DurationOfWaitingForward = settings.DurationOfWaitingForward;
    capture->FSCommand_Capture_Start = settings.FSCommand_Capture_Start;
    capture->FSCommand_Capture_Stop = settings.FSCommand_Capture_Stop;
    capture->FSCommand_Capture_Pause = settings.FSCommand_Capture_Pause;
    capture->FSCommand_Capture_Resume = settings.FSCommand_Capture_Resume;
    capture->FSCommand_Capture_PauseSaving = settings.FSCommand_Capture_PauseSaving;
    capture->FSCommand_Capture_ResumeSaving = settings.FSCommand_Capture_ResumeSaving;
    capture->IsTransparent = settings.IsTransparent;
    capture->CaptureMode = static_cast<TkvnCaptureMode>(settings.CaptureMode);
    capture->MovieFrameRate = settings.FileInfo.FPS;
    capture->GrabFrameRate = GrabbedFrameRate(video.FPS, settings.CaptureMode).Value();
    if (settings.IsStopConvertingByFrameNumber && settings.FrameNumberOfStopConverting > 0)
        capture->StopFrameNumber = settings.FrameNumberOfStopConverting;
    capture->PacesPlayer = true;
    return capture;
}

TkvnFlashAVCapture* NewSilentCapture(TkvnTavelomatic& owner)
{
    auto* capture = new TkvnFlashAVCapture(&owner);
    capture->SetParent(&owner);
    capture->SetEnabled(true);
    capture->SetVisible(false);
    capture->SetLoop(true);
    capture->SequenceMode = smAlwaysForward;
    return capture;
}

// One member's release; a failure there stops none of the others.
template <class Release>
void Quietly(Release release)
{
    try {
        release();
    } catch (...) {
    }
}

// A length the task could not know, as the movie's header counts no frames:
// the movie's own, as the player counts its frames once it has it. The stop
// frame is its last; the time to convert is its frames' time, so that a
// movie that stops itself short of its last frame ends as a counted one
// does, rather than never.
void TakeMovieLength(TMclUserData& context)
{
    TkvnTavelomaticSettings& settings = *context.Settings;
    if (context.Capture->FlashFileFormat() != fmtFWS) return;
    const bool stopFrameUnknown = settings.IsStopConvertingByFrameNumber && settings.FrameNumberOfStopConverting <= 0;
    const bool durationUnknown = settings.IsStopConvertingByDuration && settings.DurationOfConverting <= 0;
    if (!stopFrameUnknown && !durationUnknown) return;
    const int total = context.Capture->GetTotalFrames();
    if (total <= 0) return;
    if (stopFrameUnknown) context.Capture->StopFrameNumber = total;
    if (durationUnknown && settings.FileInfo.FPS > 0) settings.DurationOfConverting = total / double(settings.FileInfo.FPS);
}

}

PMclUserData NewMclUserData(TkvnTavelomatic* owner, TkvnTavelomaticSettings* settings)
{
    auto context = std::make_unique<TMclUserData>();
    context->Owner = owner;
    context->TaskItem = &owner->TaskItem();
    context->Settings = settings;
    context->FileInfo = &settings->FileInfo;
    context->AudioSettings = &settings->AudioSettings;
    context->VideoSettings = &settings->VideoSettings;
    context->Image = MclImgCreate();
    context->PictureImage = MclImgCreate();
    context->TextImage = MclImgCreate();
    context->Frames = std::make_unique<TkvnFramesList>();
    context->PCMQueue = std::make_unique<TkvnWaveStream>();
    context->SoundFileName = settings->AudioSettings.ReplacedAudioFileName;
    context->SoundReplaced = ReplacesMovieSound(settings->AudioSettings);
    PMclUserData result = context.release();
    owner->CurrentContext = result;
    try {
        if (settings->VideoSettings.IsWaterMarkIncluded) PrepareOverlays(*result);
        result->Capture = NewVisibleCapture(*owner, *settings);
        result->SilentCapture = NewSilentCapture(*owner);
        const TkvnAudioSettings& audio = settings->AudioSettings;
        if (audio.IsAudioRipped) result->AudioEncoder = NewSideAudioFile(audio);
    } catch (...) {
        FreeMclUserData(result);
        throw;
    }
    return result;
}

void FreeMclUserData(PMclUserData context)
{
    if (!context) return;
    Quietly([&] { MclImgFree(context->TextImage); });
    Quietly([&] { MclImgFree(context->PictureImage); });
    Quietly([&] { MclImgFree(context->Image); });
    Quietly([&] { if (context->Capture) context->Capture->Free(); });
    Quietly([&] { if (context->SilentCapture) context->SilentCapture->Free(); });
    Quietly([&] { context->AudioEncoder.reset(); });
    Quietly([&] { context->Frames.reset(); });
    Quietly([&] { context->PCMQueue.reset(); });
    if (context->Owner && context->Owner->CurrentContext == context) context->Owner->CurrentContext = nullptr;
    delete context;
}

void StartMovie(PMclUserData context, bool playAfterGoto)
{
    const TkvnTavelomaticSettings& settings = *context->Settings;
    context->SilentCapture->LoadMovie("silence", "", settings.SlowSpeedPlayback, "");
    context->Capture->LoadMovie(context->FileInfo->FileName, context->FileInfo->FileVars,
                                settings.SlowSpeedPlayback, settings.WMode);
    TakeMovieLength(*context);
    if (settings.FrameNumberOfStartConverting >= 2) {
        // The player counts frames from 0, the task from 1, as the stop
        // condition does.
        context->Capture->GotoFrame(settings.FrameNumberOfStartConverting - 1);
        if (playAfterGoto) context->Capture->Play();
        context->Capture->RestartCapturedSound();
    }
    // The load waited for the movie with the window's messages flowing: the
    // converter may be gone.
    if (!context->Owner) return;
    context->Owner->IsMuteWhileConverting = context->AudioSettings->IsMuteWhileConverting;
    SetCaptureMute(context->Capture, context->Owner->IsMuteWhileConverting);
    context->StartTick = static_cast<double>(GetTickCount64());
    context->Owner->ConvertingBegin(0);
}

void ConvertingProgress(PMclUserData context, int state)
{
    if (context->Owner) context->Owner->ConvertingProgress(state);
}

void DetachContext(PMclUserData context)
{
    ConverterFlags().Running = false;
    // The run may be inside a step of its capture controls: they stay until
    // the run frees them, out of the converter's hands.
    for (TkvnFlashAVCapture* capture : {context->Capture, context->SilentCapture}) {
        if (!capture) continue;
        capture->SetParent(nullptr);
        if (TComponent* owner = capture->Owner()) owner->RemoveComponent(capture);
    }
    context->Owner = nullptr;
    context->TaskItem = nullptr;
}
