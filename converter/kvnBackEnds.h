#pragma once
// The converter's back ends. Each checks the task (the result goes into the
// last state code), runs one conversion of the working copy of the settings
// through the converter's context and capture step, and answers 1 when the
// target was written, else 0.
#include <functional>
#include <string>

#include "kvnMclUserData.h"
#include "kvnTavelomaticType.h"

class TkvnTavelomatic;

int ConvertWithFFmpeg(TkvnTavelomatic& converter, const std::string& container, const std::string& videoCodec,
                      const std::string& videoTag, const std::string& audioCodec, TkvnTavelomaticSettings& settings);
// Defined with the media-library back end.
int ConvertWithMcl(TkvnTavelomatic& converter, TkvnTavelomaticSettings& settings);
// Defined with the animated-GIF and image-sequence back ends.
int ConvertToAnimatedGif(TkvnTavelomatic& converter, TkvnTavelomaticSettings& settings);
int ConvertToImageSequence(TkvnTavelomatic& converter, TkvnTavelomaticSettings& settings);

// What every back end does around its own work: the task check, the
// running flag, the context and the end of the run.
class TkvnConversionRun {
public:
    // Checks Settings into the last state code; when the task is accepted,
    // raises the running flag and builds the context. A side audio file that
    // cannot be made, a watermark picture that cannot be read or a watermark
    // text that cannot be drawn refuses the run with kStateTargetNotWritten
    // and the converter's error text.
    TkvnConversionRun(TkvnTavelomatic& converter, TkvnTavelomaticSettings& settings);
    // Frees the context and clears the running flag, also when an exception
    // passes; a run that an exception ended leaves none of its files.
    ~TkvnConversionRun();
    TkvnConversionRun(const TkvnConversionRun&) = delete;
    TkvnConversionRun& operator=(const TkvnConversionRun&) = delete;

    bool Accepted() const { return context_ != nullptr; }
    PMclUserData Context() const { return context_; }

    // Removes what the run wrote in place of the target file, which is what
    // a failed run removes otherwise.
    void RemoveOutputWith(std::function<void()> remove) { removeOutput_ = std::move(remove); }

    // The back end could not start the movie: State and Reason become the
    // last state code and the error text, no event fires, and nothing the
    // run wrote stays. Answers 0.
    int Refused(int state, const std::string& reason);
    // The movie ran and the back end ended with State (0: its target is
    // finished) and Reason. The side audio file is finished; a capture
    // that could not go on, a side file that could not be finished or a run
    // that kept no frame fail the run too, each with its own state. A failed
    // run leaves no file that looks finished. OnConvertingEnd fires with the
    // state. Answers 1 for a finished target, else 0.
    int Ended(int state, const std::string& reason);

private:
    void RemoveOutput();

    PMclUserData context_ = nullptr;
    std::function<void()> removeOutput_;
    bool ended_ = false;
};
