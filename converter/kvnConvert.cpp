// The converter's Convert: a working copy of the task, the source movie's
// version byte patched for the run when the task asks (and kept on record
// meanwhile), and the back end its format and codecs choose.
#include "Exceptions.h"
#include "SysUtils.h"
#include "kvnBackEndChoice.h"
#include "kvnBackEnds.h"
#include "kvnConverterFlags.h"
#include "kvnTavelomatic.h"
#include "kvnVersionPatches.h"

namespace {

// Plays the source movie as version 10 when the task asks for the newest
// player, and puts back the byte the movie held however the run ends. The
// movie goes on record before its byte is written and off once its own is
// back, so that a crash or a kill in between leaves the next start what it
// needs to put it back; a movie whose byte cannot be written back stays on
// record, and PutBackError says why. A movie it did not patch is left
// alone: the task's record of the version may be older than the file.
class TSourceVersionPatch {
public:
    TSourceVersionPatch(const TkvnTavelomaticSettings& settings, std::string& putBackError)
        : recordFile_(VersionPatchesFileName()), putBackError_(putBackError)
    {
        if (settings.FlashInterpreter < 1) return;
        patch_.FileName = settings.FileInfo.FileName;
        patch_.Patched = kNewestPlayerVersion;
        patched_ = PatchSWFVersion(patch_.FileName, patch_.Patched, [this](uint8_t own) {
            patch_.Version = own;
            patch_.Size = FileSize(patch_.FileName);
            try {
                RecordVersionPatch(recordFile_, patch_);
            } catch (const Exception& e) {
                recordError_ = e.Message();
                return false;
            }
            recorded_ = true;
            return true;
        });
        if (recorded_ && !patched_) Forget();
    }
    ~TSourceVersionPatch()
    {
        if (patched_ && PutBackVersion(patch_, putBackError_)) Forget();
    }
    TSourceVersionPatch(const TSourceVersionPatch&) = delete;
    TSourceVersionPatch& operator=(const TSourceVersionPatch&) = delete;

    // Why the movie could not be put on record, or empty; it is not patched then.
    const std::string& RecordError() const { return recordError_; }

private:
    static constexpr uint8_t kNewestPlayerVersion = 10;

    void Forget()
    {
        try {
            ForgetVersionPatch(recordFile_, patch_.FileName);
        } catch (const Exception&) {
            // A record left behind does no harm: its movie does not hold the
            // patched byte, and the next start drops it.
        }
    }

    std::string recordFile_;
    std::string& putBackError_;
    std::string recordError_;
    TVersionPatch patch_;
    bool recorded_ = false;
    bool patched_ = false;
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
    VersionPutBackError.clear();
    TkvnTavelomaticSettings working;
    CopyTavelomaticSettings(working, settings);
    StopAtSourceEnd(working);
    int result = 0;
    try {
        TSourceVersionPatch patch(working, VersionPutBackError);
        if (patch.RecordError().empty()) {
            result = RunBackEnd(working);
        } else {
            // Patched without a record, a crash could leave the movie changed for good.
            ConverterFlags().LastStateCode = kStateTargetNotWritten;
            LastErrorText = "The movie's own version could not be put on record: " + patch.RecordError();
        }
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
