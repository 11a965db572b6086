#include "kvnCaptureStep.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "SysUtils.h"
#include "kvnConverterFlags.h"
#include "kvnFlashAVCapture.h"
#include "kvnFrameImages.h"
#include "kvnTavelomatic.h"

namespace {

// The run ends here, with State, and says why; it writes no finished target.
void FailRun(TMclUserData& context, int state, const std::string& why)
{
    context.FailureText = why;
    context.FailureState = state;
    ConverterFlags().Running = false;
}

bool FeedsEncoder(TkvnCaptureLoop loop)
{
    return loop == clFFmpegFrames || loop == clFFmpegWave || loop == clMclVideo;
}

// The PCM bytes of Seconds of sound, in whole samples, none short of it. The
// start and stop by time are kept to these, so that a run starts and ends on
// the very sample (and so the frame) of its moment.
uint64_t SoundBytes(double seconds)
{
    return seconds > 0 ? static_cast<uint64_t>(std::ceil(seconds * 44100)) * 4 : 0;
}

// A start after some seconds of play keeps nothing until they have passed.
// It holds saving on its own, leaving the saving-paused flag to the window
// and the movie: a pause of saving given before or after the start holds
// until its resume.
bool BeforeStartDelay(const TMclUserData& context)
{
    const TkvnTavelomaticSettings& settings = *context.Settings;
    return settings.StartConvertingMode == 1 &&
           context.AudioBytes < SoundBytes(settings.DurationBeforeStartConverting);
}

// Steps keep neither frames nor sound: the player plays on and the sound
// clock runs.
bool KeepsNothing(const TMclUserData& context)
{
    return ConverterFlags().SavingPaused || BeforeStartDelay(context);
}

// A movie that controls its own capture keeps nothing before its first command.
void ApplyStartCondition(const TMclUserData& context, int command)
{
    const TkvnTavelomaticSettings& settings = *context.Settings;
    if ((settings.StartConvertingMode == 0 || settings.StartConvertingMode == 1) && settings.IsFSCommandEnabled &&
        command < 0)
        ConverterFlags().SavingPaused = true;
}

// The movie's capture commands: start, stop, pause, resume, pause saving,
// resume saving.
void ApplyCommand(int& command, TkvnCaptureLoop loop)
{
    TkvnConverterFlags& flags = ConverterFlags();
    switch (command) {
    case 1: flags.Paused = false; flags.SavingPaused = false; break;
    case 2:
        flags.Running = false;
        // The FFmpeg hooks take the stop once; the other loops keep seeing it.
        if (loop == clFFmpegFrames || loop == clFFmpegWave) command = -1;
        return;
    case 3: flags.Paused = true; break;
    case 4: flags.Paused = false; break;
    case 5: flags.SavingPaused = true; break;
    case 6: flags.SavingPaused = false; break;
    default: return;
    }
    command = 0;
}

// A command the movie sent since the last call, during a step or with its
// load, goes to every loop, each to apply once: the FFmpeg back end's two
// hooks step the one capture, and a step by either must not keep frames or
// sound that the command, taken by the other, ruled out. A command already
// applied is not applied again: a pause the window resumed stays resumed.
void TakeNewCommand(TMclUserData& context)
{
    const uint32_t received = context.Capture->CommandsReceived();
    if (received == context.CommandsTaken) return;
    context.CommandsTaken = received;
    std::fill(std::begin(context.CommandCodes), std::end(context.CommandCodes),
              static_cast<int>(context.Capture->CaptureCommand()));
}

bool QueueShort(const TMclUserData& context, const TkvnCaptureCall& call)
{
    if (call.Loop == clFFmpegWave) return context.PCMQueue->Size() < call.PcmWanted;
    return context.Frames->Count() < call.FramesWanted;
}

// Sound the encoder is to take from the movie: without its sound, or with a
// replacing file the encoder reads itself, nothing would ever drain it.
bool QueuesMovieSound(const TMclUserData& context)
{
    return context.AudioSettings->IsAudioIncluded && !context.SoundReplaced;
}

void WriteSideAudio(TkvnAudioEncoder& encoder, TMemoryStream& pcm)
{
    pcm.SetPosition(0);
    if (encoder.Mode() == TkvnAudioEncoder::ModeMP3) {
        double info = 0;
        encoder.WriteData(encoder.EncodeChunk(pcm, info));
    } else if (encoder.Mode() == TkvnAudioEncoder::ModeWAV) {
        encoder.WriteData(&pcm);
    }
}

void KeepSound(TMclUserData& context, TkvnCaptureLoop loop, TMemoryStream& pcm)
{
    const TkvnAudioSettings& audio = *context.AudioSettings;
    if (FeedsEncoder(loop)) {
        if (QueuesMovieSound(context)) context.PCMQueue->Append(&pcm);
        TCriticalSectionGuard guard(ConverterLock());
        if (audio.IsAudioRipped && context.AudioEncoder) WriteSideAudio(*context.AudioEncoder, pcm);
    } else if (audio.IsAudioRipped && context.AudioEncoder) {
        WriteSideAudio(*context.AudioEncoder, pcm);
    }
}

// Crops (when the task asks) and overlays one grabbed bitmap in place. A
// frame whose watermark cannot be drawn is not to be written: False, and
// the run ends with its target not written.
bool Prepare(TMclUserData& context, TBitmap& bitmap)
{
    const TkvnVideoSettings& video = *context.VideoSettings;
    if (video.IsFrameCropped || context.HasOverlay) context.Capture->FinishFrame(bitmap);
    if (video.IsFrameCropped) {
        HDC dc = bitmap.Canvas().Handle();
        BitBlt(dc, 0, 0, video.CropWidth, video.CropHeight, dc, video.CropLeft, video.CropTop, SRCCOPY);
        bitmap.SetSize(video.CropWidth, video.CropHeight);
    }
    if (!context.HasOverlay) return true;
    std::string error;
    if (OverlayFrame(bitmap, context.PictureImage, context.TextImage, context.PictureX, context.PictureY,
                     context.TextX, context.TextY, error))
        return true;
    FailRun(context, kStateTargetNotWritten, error);
    return false;
}

// Queues Frame, which the queue then owns.
void Queue(TMclUserData& context, std::unique_ptr<TBitmap> frame)
{
    if (context.Frames->Add(frame.get(), false))
        frame.release();
    else
        context.Capture->RecycleFrame(std::move(frame));
    PumpMessagesNowAndThen();
}

void KeepFrames(TMclUserData& context, TkvnFramesList& grabbed)
{
    if (context.Settings->IsTransparent) {
        // Each frame was grabbed twice: over black, then over the second background.
        for (int i = 0; i < grabbed.Count() / 2; ++i) {
            TBitmap& overBlack = *grabbed.Get(2 * i);
            TBitmap& overSecond = *grabbed.Get(2 * i + 1);
            if (!Prepare(context, overBlack) || !Prepare(context, overSecond)) return;
            Queue(context, AlphaFromTwoBackgrounds(overBlack, overSecond));
        }
    } else {
        // The grabbed bitmaps themselves move to the queue: no copies. A
        // frame not prepared stays with the rest, freed with the list.
        while (grabbed.Count() > 0 && Prepare(context, *grabbed.Get(0))) Queue(context, grabbed.Extract(0));
    }
}

// The most sound a step may take: no more than reaches the moment saving
// starts after some seconds, nor the duration to convert.
int64_t SoundWanted(const TMclUserData& context)
{
    const TkvnTavelomaticSettings& settings = *context.Settings;
    uint64_t most = std::numeric_limits<int64_t>::max();
    if (BeforeStartDelay(context)) most = SoundBytes(settings.DurationBeforeStartConverting) - context.AudioBytes;
    const uint64_t stop = SoundBytes(settings.DurationOfConverting);
    if (settings.IsStopConvertingByDuration && !KeepsNothing(context) && context.BytesSaved < stop)
        most = std::min(most, stop - context.BytesSaved);
    return static_cast<int64_t>(most);
}

double TakeStep(TMclUserData& context, const TkvnCaptureCall& call)
{
    std::unique_ptr<TkvnFramesList> grabbed;
    std::unique_ptr<TMemoryStream> pcm;
    uint32_t code = 0;
    double clock = CreateCaptureBuffers(context.Capture, grabbed, pcm, code, SoundWanted(context));
    TakeCaptureFailure(context);
    const int64_t pcmSize = pcm ? pcm->GetSize() : 0;
    const bool keepsNothing = KeepsNothing(context);
    if (clock > 0 && !keepsNothing) {
        KeepSound(context, call.Loop, *pcm);
        context.FramesSaved += grabbed->Count();
        KeepFrames(context, *grabbed);
        context.BytesSaved += static_cast<uint64_t>(pcmSize);
        context.SecondsSaved = context.BytesSaved / kPcmByteRate;
    } else if (keepsNothing) {
        clock = -1;
    }
    // Frames not kept are freed with the list: the player must be done with them.
    if (grabbed->Count() > 0) context.Capture->FinishFrames();
    context.LastPCMSize = pcmSize;
    context.AudioBytes += static_cast<uint64_t>(pcmSize);
    context.AudioSeconds = context.AudioBytes / kPcmByteRate;
    return clock;
}

void CheckStopConditions(const TMclUserData& context)
{
    const TkvnTavelomaticSettings& settings = *context.Settings;
    // A duration of 0 is one the task could not know: no stop by time.
    const uint64_t stop = SoundBytes(settings.DurationOfConverting);
    if (settings.IsStopConvertingByDuration && stop > 0 && context.BytesSaved >= stop)
        ConverterFlags().Running = false;
    // The capture holds the stop frame: its steps end there.
    else if (context.Capture->ReachedStopFrame())
        ConverterFlags().Running = false;
    // A video source that has played to its end has nothing more to give,
    // whatever its length was thought to be.
    else if (context.Capture->IsFLVComplete())
        ConverterFlags().Running = false;
}

}

void TakeCaptureFailure(TMclUserData& context)
{
    const std::string failure = context.Capture->CaptureError();
    if (failure.empty()) return;
    // No sound device, a movie that never became ready, frames that cannot
    // be grabbed, a fault in the system under the player: the run ends
    // here, and says why.
    FailRun(context, context.Capture->CaptureFaulted() ? kStateFaulted : kStateCaptureFailed, failure);
}

double CaptureStep(PMclUserData context, const TkvnCaptureCall& call)
{
    TkvnConverterFlags& flags = ConverterFlags();
    const TkvnTavelomaticSettings& settings = *context->Settings;
    TakeNewCommand(*context);
    int& command = context->CommandCodes[call.Loop];
    ApplyStartCondition(*context, command);
    if (settings.IsFSCommandEnabled) ApplyCommand(command, call.Loop);
    double clock = 0;
    if (flags.Running) {
        if (!flags.Paused) {
            if (context->Owner) SetCaptureMute(context->Capture, context->Owner->IsMuteWhileConverting);
            if (QueueShort(*context, call) || KeepsNothing(*context)) clock = TakeStep(*context, call);
            context->ElapsedSeconds = (static_cast<double>(GetTickCount64()) - context->StartTick) / 1000.0;
        }
        CheckStopConditions(*context);
    }
    PumpMessagesNowAndThen();
    return clock;
}
