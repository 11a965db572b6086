/*
 * Open deletes the files numbered from 1 that an earlier run left. Run then loads each captured
 * frame into one media image, fits it to the aspect and writes it as the next numbered file.
 */
#include "kvnImageSequenceBackEnd.h"

#include "kvnWriterLoop.h"

TkvnImageSequenceBackEnd::TkvnImageSequenceBackEnd(const TkvnTavelomaticSettings& settings)
    : writer_(settings.TargetFilePath + settings.TargetFileName, settings.VideoSettings.CodecID,
              settings.VideoSettings.Quality)
{
}

bool TkvnImageSequenceBackEnd::Open()
{
    if (!writer_.RemoveEarlier()) {
        lastState_ = kStateTargetNotDeletable;
        errorText_ = writer_.ErrorText();
        return false;
    }
    return true;
}

bool TkvnImageSequenceBackEnd::Run(TkvnLoopFeed& feed)
{
    bool written = RunWriterLoop(feed, [&](TBitmap& frame) {
        // Any false return stops the loop with errorText_ already set.
        if (!image_.TakeFrame(frame, errorText_) || !feed.FitToAspect(image_, errorText_)) return false;
        if (writer_.Write(image_)) return true;
        errorText_ = writer_.ErrorText();
        return false;
    });
    if (!written) lastState_ = kStateTargetNotWritten;
    return written;
}
