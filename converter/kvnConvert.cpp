// The converter's Convert: a working copy of the task, the source movie's
// version byte patched for the run when the task asks, and the back end
// its format and codecs choose.
#include "kvnBackEndChoice.h"
#include "kvnBackEnds.h"
#include "kvnConverterFlags.h"
#include "kvnTavelomatic.h"

namespace {

// Plays the source movie as version 10 when the task asks for the newest
// player, and puts back the byte the movie held however the run ends. A
// movie it did not patch is left alone: the task's record of the version
// may be older than the file.
class TVersionPatch {
public:
    explicit TVersionPatch(const TkvnTavelomaticSettings& settings) : fileName_(settings.FileInfo.FileName)
    {
        patched_ = settings.FlashInterpreter >= 1 && PatchSWFVersion(fileName_, 10, &previous_);
    }
    ~TVersionPatch()
    {
        if (patched_) PatchSWFVersion(fileName_, previous_);
    }
    TVersionPatch(const TVersionPatch&) = delete;
    TVersionPatch& operator=(const TVersionPatch&) = delete;

private:
    std::string fileName_;
    bool patched_ = false;
    uint8_t previous_ = 0;
};

// A video source converted to its end stops at its own length, to the
// sample as a stop by time does. The FLV player's complete message would
// come only once the last sound has been heard, and a stop takes effect a
// capture step after it: both past the source's end.
void StopAtSourceEnd(TkvnTavelomaticSettings& settings)
{
    if (settings.FileInfo.FileFormat != fmtFLV || settings.IsStopConvertingByDuration ||
        settings.IsStopConvertingByFrameNumber)
        return;
    const double skipped = settings.StartConvertingMode == 1 ? settings.DurationBeforeStartConverting : 0;
    const double left = settings.FileInfo.Duration - skipped;
    if (left <= 0) return;
    settings.IsStopConvertingByDuration = true;
    settings.DurationOfConverting = left;
}

}

int TkvnTavelomatic::Convert(const TkvnTavelomaticSettings& settings)
{
    // A second Convert reached through the message pump leaves the running
    // conversion alone: no flag of it, no movie of it is touched.
    if (ConverterFlags().Running) {
        ConverterFlags().LastStateCode = kStateAlreadyRunning;
        return 0;
    }
    // Neither a pause nor a pause of saving outlasts the conversion it came in.
    ConverterFlags().Paused = false;
    ConverterFlags().SavingPaused = false;
    LastErrorText.clear();
    TkvnTavelomaticSettings working;
    CopyTavelomaticSettings(working, settings);
    StopAtSourceEnd(working);
    int result = 0;
    try {
        TVersionPatch patch(working);
        result = RunBackEnd(working);
    } catch (...) {
        ConverterFlags().Paused = ConverterFlags().SavingPaused = false;
        throw;
    }
    ConverterFlags().Paused = ConverterFlags().SavingPaused = false;
    return result;
}

int TkvnTavelomatic::RunBackEnd(TkvnTavelomaticSettings& settings)
{
    const TkvnBackEndChoice choice = ChooseBackEnd(settings);
    switch (choice.Kind) {
    case bkFFmpeg:
        return ConvertWithFFmpeg(*this, choice.Container, choice.VideoCodec, choice.VideoTag, choice.AudioCodec,
                                 settings);
    case bkMcl: return ConvertWithMcl(*this, settings);
    case bkAnimatedGif: return ConvertToAnimatedGif(*this, settings);
    case bkImageSequence: return ConvertToImageSequence(*this, settings);
    default:
        // Nothing runs, and the state of an earlier run must not stand for it.
        ConverterFlags().LastStateCode = kStateFormatUnknown;
        LastErrorText = "The target format " + std::to_string(settings.TargetFileFormat) + " is none the converter writes";
        return 0;
    }
}
