#pragma once
// The converter's media-library back end: how a task sets up a conversion of
// the media library, what the library's result means as a state code, and
// the answers of the picture and sound source callbacks.
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "MclApi.h"
#include "MclImageHandle.h"
#include "kvnLoopFeed.h"
#include "kvnTavelomaticType.h"

struct TMclSources {
    MclSourceProc Video = nullptr;
    MclSourceProc Audio = nullptr;
};

// Target file, sources, callbacks and format of the task. The task's bit
// rates (bit/s) reach the library in its one unit, kbit/s, for every format.
void SetUpMclConversion(MclHandle m, const TkvnTavelomaticSettings& settings, const TMclSources& sources);
// Whether the library writes the task's target in parts, a new one before
// a file would pass kMclPartSize bytes: "clip.avi", then "clip_2.avi",
// "clip_3.avi", ... (an AVI file).
constexpr double kMclPartSize = 2147483648.0;
bool MclSplitsTarget(const TkvnTavelomaticSettings& settings);

// A media-library target and the parts a split adds beside it. Made before
// the run, it notes the files of the parts' names already there, so that a
// failed run removes what it wrote and no more: a user's own "clip_2.avi"
// that the run never reached stays.
class TMclTargetParts {
public:
    explicit TMclTargetParts(const std::string& target);
    // Deletes the target and the parts the run wrote, each new or changed
    // since the run began.
    void RemoveWritten() const;

private:
    struct TFileState {
        FILETIME Written;
        int64_t Size;
    };

    std::string target_;
    MclPartNames names_;
    // The files of the parts' names there before the run, by number.
    std::map<int, TFileState> before_;
};

// The last state code for the library's result.
int32_t MclStateFromResult(int32_t result);
// The library's error callback: every error stops the conversion.
void WINAPI StopOnMclError(MclHandle m, int32_t errorCode, int32_t* action);

// What the sound source callback sees of the conversion.
struct TMclAudioSourceState {
    bool Running = false;
    bool Paused = false;
    bool AudioReplaced = false;
    // The replacing sound file; emptied once handed over.
    std::string* SoundFileName = nullptr;
    // Reads the whole PCM queue out (44,100 Hz, 16-bit stereo), inside the
    // converter's critical section.
    std::function<std::vector<uint8_t>()> TakeQueuedPcm;
};

// Answers one call of the sound source. Sound still queued when the
// conversion stops is handed over before the source finishes.
void AnswerMclAudioSource(MclHandle m, const TMclAudioSourceState& state);

// One conversion of the media library whose sources are the converter's
// capture: pictures from the frame queue through the loop feed, sound from
// the PCM queue as Audio describes it at each call.
class TkvnMclBackEnd {
public:
    TkvnMclBackEnd(const TkvnTavelomaticSettings& settings, TkvnLoopFeed& video,
                   std::function<TMclAudioSourceState()> audio);

    // Sets the conversion up, starts the movie and runs it to its end;
    // answers the library's result. A frame that cannot be made into a
    // picture, or fitted to the display aspect, ends both sources and fails
    // the run. An exception inside a
    // source callback ends both sources too and is raised again here, once
    // the library has returned: it never unwinds through the library.
    int32_t Run(const std::function<void()>& startMovie);
    // The run's last state code (the library's result as one, unless a
    // frame failed it first) and, for a failed run, why.
    int LastState() const { return lastState_; }
    const std::string& ErrorText() const { return errorText_; }

    // The source callbacks; the conversion's user data is the back end.
    static void WINAPI MclVideoSourceProc(MclHandle m);
    static void WINAPI MclAudioSourceProc(MclHandle m);

private:
    // Runs one answer of a source; once the run has failed, every source
    // finishes instead.
    void Guarded(MclHandle m, const std::function<void()>& answer);
    bool Failed() const { return failure_ || lastState_ != 0; }
    void AnswerVideo(MclHandle m);
    // Hands the oldest queued frame over; False when none is queued, or when
    // it could not be made into a picture, which fails the run.
    bool HandOverOldest(MclHandle m);

    const TkvnTavelomaticSettings& settings_;
    TkvnLoopFeed& video_;
    std::function<TMclAudioSourceState()> audio_;
    TMclImageHandle image_;
    std::exception_ptr failure_;
    int lastState_ = 0;
    std::string errorText_;
};
