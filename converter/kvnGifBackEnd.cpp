#include "kvnGifBackEnd.h"

#include "Exceptions.h"
#include "kvnFramePacing.h"
#include "kvnTools.h"
#include "kvnWriterLoop.h"

TkvnGifBackEnd::TkvnGifBackEnd(const TkvnTavelomaticSettings& settings)
    : settings_(settings),
      background_(static_cast<TColor>(BGRToColor(static_cast<uint32_t>(settings.VideoSettings.StageBackgroundColor))))
{
}

TkvnGifBackEnd::~TkvnGifBackEnd() = default;

bool TkvnGifBackEnd::Open()
{
    try {
        writer_ = std::make_unique<TkvnGifWriter>(
            std::make_unique<TFileStream>(settings_.TargetFilePath + settings_.TargetFileName, fmCreate), background_,
            settings_.IsTransparent);
    } catch (const Exception& e) {
        lastState_ = kStateTargetNotWritten;
        errorText_ = e.what();
        return false;
    }
    return true;
}

bool TkvnGifBackEnd::Run(TkvnLoopFeed& feed)
{
    TkvnGifDelays delays(GrabbedFrameRate(settings_.VideoSettings.FPS, settings_.CaptureMode).Value());
    try {
        const bool written = RunWriterLoop(feed, [&](TBitmap& frame) {
            // A stage that shows through comes as frames with alpha, which
            // a GIF has not: they are flattened onto the stage's colour.
            if (settings_.IsTransparent && !PrepareGifFrame(frame, background_, errorText_)) return false;
            if (!feed.FitToAspect(frame, errorText_)) return false;
            writer_->WriteFrame(frame, delays.Next());
            return true;
        });
        if (!written) {
            lastState_ = kStateTargetNotWritten;
        } else if (writer_->Written() > 0) {
            // A GIF without a frame has no header to end.
            writer_->Finish();
        } else {
            lastState_ = kStateNothingCaptured;
            errorText_ = "No frame was kept, so no GIF was written";
        }
    } catch (const EStreamError& e) {
        // A frame or the trailer that did not reach the file: the GIF is
        // incomplete, which the run must not report as converted.
        lastState_ = kStateTargetNotWritten;
        errorText_ = e.what();
    }
    // Closed: finished, or for the run's end to remove.
    writer_.reset();
    return lastState_ == 0;
}
