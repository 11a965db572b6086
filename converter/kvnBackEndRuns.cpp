// The runs of the back ends whose loops the converter drives itself: the
// task check, the movie, the loop and the end event around the animated-GIF,
// image-sequence and media-library back ends.
#include <cstring>

#include "MclBackEnd.h"
#include "kvnBackEnds.h"
#include "kvnCaptureStep.h"
#include "kvnConverterFlags.h"
#include "kvnFrameImages.h"
#include "kvnGifBackEnd.h"
#include "kvnImageSequenceBackEnd.h"
#include "kvnTavelomatic.h"

namespace {

// The loops' view of a running conversion: its context and the converter's
// flags.
class TkvnContextLoopFeed : public TkvnLoopFeed {
public:
    TkvnContextLoopFeed(PMclUserData context, TkvnCaptureCall call) : context_(context), call_(std::move(call)) {}
    double Step() override { return CaptureStep(context_, call_); }
    bool Running() const override { return ConverterFlags().Running; }
    bool Paused() const override { return ConverterFlags().Paused; }
    TkvnFramesList& Frames() override { return *context_->Frames; }
    // Reads the command slot of this feed's own loop, which CaptureStep fills and clears, so each
    // loop applies one movie command once.
    int Command() const override { return context_->CommandCodes[call_.Loop]; }
    void Progress(int state) override { ConvertingProgress(context_, state); }
    bool FitToAspect(TBitmap& frame, std::string& error) override { return FitFrameToAspect(frame, Aspect(), error); }
    // Both forms fit the frame to the aspect mode that is read from the video settings at each
    // call.
    bool FitToAspect(MclImage frame, std::string& error) override { return FitFrameToAspect(frame, Aspect(), error); }

private:
    int Aspect() const { return context_->VideoSettings->AspectRatioMode; }

    PMclUserData context_;
    TkvnCaptureCall call_;
};

// What the media library's sound source sees of the run at each call.
TMclAudioSourceState AudioSourceState(PMclUserData context)
{
    // This is built anew for each call of the sound source, so the flags and the replacement state
    // are those of that moment.
    TMclAudioSourceState state;
    state.Running = ConverterFlags().Running;
    state.Paused = ConverterFlags().Paused;
    state.AudioReplaced = context->SoundReplaced;
    state.SoundFileName = &context->SoundFileName;
    state.TakeQueuedPcm = [context] {
        TCriticalSectionGuard guard(ConverterLock());
        std::vector<uint8_t> pcm;
        std::unique_ptr<TMemoryStream> data;
        int64_t size = context->PCMQueue->Size();
        // The whole queue is taken under the converter lock; the bytes are copied out only when
        // Take returned exactly the size asked for, otherwise the answer is empty.
        if (size > 0 && context->PCMQueue->Take(data, size) == size) {
            pcm.resize(static_cast<size_t>(size));
            std::memcpy(pcm.data(), data->Memory(), pcm.size());
        }
        return pcm;
    };
    return state;
}

}

int ConvertToAnimatedGif(TkvnTavelomatic& converter, TkvnTavelomaticSettings& settings)
{
    TkvnConversionRun run(converter, settings);
    // A refused task answers 0, with the state code already set by the run's check.
    if (!run.Accepted()) return 0;
    TkvnGifBackEnd gif(settings);
    if (!gif.Open()) return run.Refused(gif.LastState(), gif.ErrorText());
    StartMovie(run.Context(), true);
    TkvnContextLoopFeed feed(run.Context(), {clGif, 0});
    // Run's own result is not used; the outcome comes from LastState and ErrorText.
    gif.Run(feed);
    return run.Ended(gif.LastState(), gif.ErrorText());
}

int ConvertToImageSequence(TkvnTavelomatic& converter, TkvnTavelomaticSettings& settings)
{
    // Made before the run, which may remove its files however it ends.
    TkvnImageSequenceBackEnd images(settings);
    TkvnConversionRun run(converter, settings);
    if (!run.Accepted()) return 0;
    // This replaces the default removal of the target file with removal of the images this back
    // end wrote.
    run.RemoveOutputWith([&images] { images.RemoveWritten(); });
    if (!images.Open()) return run.Refused(images.LastState(), images.ErrorText());
    StartMovie(run.Context(), true);
    TkvnContextLoopFeed feed(run.Context(), {clImages, 0});
    images.Run(feed);
    return run.Ended(images.LastState(), images.ErrorText());
}

int ConvertWithMcl(TkvnTavelomatic& converter, TkvnTavelomaticSettings& settings)
{
    TkvnConversionRun run(converter, settings);
    if (!run.Accepted()) return 0;
    // Made after the task is accepted but before the movie starts, so it records the part files
    // that existed before anything is written.
    const TMclTargetParts target(settings.TargetFilePath + settings.TargetFileName);
    run.RemoveOutputWith([&target] { target.RemoveWritten(); });
    PMclUserData context = run.Context();
    TkvnContextLoopFeed feed(context, {clMclVideo, 0});
    // Sound is described through a callback so that each call of the sound source sees the current
    // flags.
    TkvnMclBackEnd backEnd(settings, feed, [context] { return AudioSourceState(context); });
    // The movie start goes to Run as a callback so that Run can start it only after the conversion
    // is set up.
    backEnd.Run([context] { StartMovie(context, false); });
    return run.Ended(backEnd.LastState(), backEnd.ErrorText());
}
