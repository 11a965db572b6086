#include "MclBackEnd.h"

#include <cmath>
#include <utility>

#include "Forms.h"
#include "SysUtils.h"
#include "kvnConverterFlags.h"
#include "kvnFramePacing.h"
#include "kvnOutputSize.h"

namespace {

constexpr int32_t AudioCodecMP3 = 85;
constexpr int32_t AudioCodecPCM = 1;

void WINAPI IgnoreVideo(MclHandle, MclImage) {}
void WINAPI IgnoreAudio(MclHandle, void*, int32_t) {}
void WINAPI IgnoreProgress(MclHandle, double) {}

int32_t RoundUpTo4(int32_t value)
{
    return (value + 3) & ~3;
}

// Bit/s to kbit/s; a rate below 1 means none and stays as it is.
int32_t Kbps(int32_t bitsPerSecond)
{
    return bitsPerSecond >= 1 ? bitsPerSecond / 1000 : bitsPerSecond;
}

// The rate the file is written at, which its frames are grabbed at: one
// picture, one frame; a task without a rate of its own takes the capture's.
double FileFrameRate(const TkvnTavelomaticSettings& settings)
{
    return GrabbedFrameRate(settings.VideoSettings.FPS, settings.CaptureMode).Value();
}

void SetVideoRates(MclHandle m, const TkvnTavelomaticSettings& settings)
{
    const TkvnVideoSettings& video = settings.VideoSettings;
    MclVideoSetFrameRate(m, FileFrameRate(settings));
    MclVideoSetKeyFrameRate(m, static_cast<int32_t>(std::lround(video.KeyFPS)));
    MclVideoSetBitRate(m, Kbps(video.Bitrate), Kbps(video.MinBitrate), Kbps(video.MaxBitrate));
    MclVideoSetQuality(m, video.Quality);
}

void SetAudioFormat(MclHandle m, const TkvnAudioSettings& audio)
{
    MclAudioSetFormat(m, audio.SampleRate, audio.Channels, audio.SampleBits);
    MclAudioSetBitRate(m, Kbps(audio.BitRate));
}

}

void SetUpMclConversion(MclHandle m, const TkvnTavelomaticSettings& settings, const TMclSources& sources)
{
    std::string target = settings.TargetFilePath + settings.TargetFileName;
    const TkvnVideoSettings& video = settings.VideoSettings;
    const TkvnAudioSettings& audio = settings.AudioSettings;
    const TkvnFrameSize size = OutputFrameSize(video);
    if (video.IsVideoIncluded) {
        MclAssignVideoSource(m, sources.Video);
        MclAssignVideoFunc(m, IgnoreVideo);
        MclVideoSetFileName(m, target.c_str());
        MclVideoSetKeepDuration(m, -1);
    }
    if (audio.IsAudioIncluded) {
        MclAssignAudioSource(m, sources.Audio);
        MclAssignAudioFunc(m, IgnoreAudio);
        MclAudioSetFileName(m, target.c_str());
        MclAudioSetTruncateToVideo(m, -1);
    }
    MclAssignProgress(m, IgnoreProgress);
    MclAssignError(m, StopOnMclError);
    switch (settings.TargetFileFormat) {
    case 0:
        MclVideoSetFileFormat(m, MCL_FILE_FORMAT_AVI);
        MclVideoSetCodec(m, MCL_FOURCC_DIB);
        MclVideoSetFormat(m, size.Width, size.Height, 32);
        SetVideoRates(m, settings);
        MclAudioSetCodec(m, audio.CodecID == 0 ? AudioCodecMP3 : AudioCodecPCM);
        SetAudioFormat(m, audio);
        break;
    case 3:
        MclSetFormatPreset(m, MCL_PRESET_MPEG4, 1);
        MclVideoSetFormat(m, size.Width, size.Height, 24);
        SetVideoRates(m, settings);
        SetAudioFormat(m, audio);
        break;
    case 4:
    case 5:
        if (settings.TargetFileFormat == 4)
            MclSetFormatPreset(m, MCL_PRESET_WMV, 1);
        else
            MclVideoSetFileFormat(m, MCL_FILE_FORMAT_OGV);
        MclVideoSetFormat(m, RoundUpTo4(size.Width), RoundUpTo4(size.Height), 24);
        SetVideoRates(m, settings);
        SetAudioFormat(m, audio);
        break;
    default: break;
    }
    if (MclSplitsTarget(settings)) MclSetSplitting(m, 0, kMclPartSize);
}

bool MclSplitsTarget(const TkvnTavelomaticSettings& settings)
{
    return settings.TargetFileFormat == 0;
}

TMclTargetParts::TMclTargetParts(const std::string& target) : target_(target), names_(MclSplitPartNames(target))
{
    // Every file of a part's name, whatever its number: the one after the
    // last part a run writes may be there and not the ones before it.
    const std::string prefix = names_.Stem.substr(names_.Stem.find_last_of("\\/:") + 1) + "_";
    TSearchRec found;
    for (int more = FindFirst(names_.Stem + "_*" + names_.Extension, faAnyFile & ~faDirectory, found); more == 0;
         more = FindNext(found)) {
        const std::string& name = found.Name;
        if (name.size() <= prefix.size() + names_.Extension.size()) continue;
        const int number =
            StrToIntDef(name.substr(prefix.size(), name.size() - prefix.size() - names_.Extension.size()), 0);
        // The pattern also takes short names and longer extensions: only a
        // part's own name counts.
        if (number >= 2 && AnsiSameText(name, prefix + std::to_string(number) + names_.Extension))
            before_[number] = {found.LastWriteTime, found.Size};
    }
}

void TMclTargetParts::RemoveWritten() const
{
    DeleteFile(target_);
    // The library writes its parts one after the other: the first one it
    // did not reach ends them, missing or as it was before the run.
    for (int part = 2;; ++part) {
        const std::string name = names_.Part(part);
        WIN32_FILE_ATTRIBUTE_DATA now;
        if (!GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &now)) return;
        const auto before = before_.find(part);
        if (before != before_.end() && CompareFileTime(&before->second.Written, &now.ftLastWriteTime) == 0 &&
            before->second.Size == (int64_t{now.nFileSizeHigh} << 32 | now.nFileSizeLow))
            return;
        DeleteFile(name);
    }
}

int32_t MclStateFromResult(int32_t result)
{
    switch (result) {
    case MCL_ERR_LIBRARIES:
    case MCL_ERR_ENCODER:
    case MCL_ERR_ENCODING: return 99;
    default: return result;
    }
}

void WINAPI StopOnMclError(MclHandle, int32_t, int32_t* action)
{
    if (action) *action = 4;
}

void AnswerMclAudioSource(MclHandle m, const TMclAudioSourceState& state)
{
    // Hands the whole PCM queue over; false when it is empty.
    auto handOverQueued = [&] {
        std::vector<uint8_t> pcm = state.TakeQueuedPcm ? state.TakeQueuedPcm() : std::vector<uint8_t>{};
        if (pcm.size() < 4) return false;
        MclSourceSetSamples(m, pcm.data(), static_cast<int32_t>(pcm.size() / 4), 44100, 2, 16);
        return true;
    };
    if (!state.Running) {
        // The sound of the last captured frames is still queued: it belongs
        // in the file, so the source ends only once the queue is empty.
        if (!handOverQueued()) MclSourceFinished(m);
        return;
    }
    if (state.AudioReplaced) {
        const std::string* name = state.SoundFileName;
        DWORD attributes = name && !name->empty() ? GetFileAttributesA(name->c_str()) : INVALID_FILE_ATTRIBUTES;
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            MclSourceFinished(m);
            return;
        }
        MclSourceSetFile(m, name->c_str());
        state.SoundFileName->clear();
        return;
    }
    if (state.Paused || !handOverQueued()) MclSourceSkip(m);
}

TkvnMclBackEnd::TkvnMclBackEnd(const TkvnTavelomaticSettings& settings, TkvnLoopFeed& video,
                               std::function<TMclAudioSourceState()> audio)
    : settings_(settings), video_(video), audio_(std::move(audio))
{
}

int32_t TkvnMclBackEnd::Run(const std::function<void()>& startMovie)
{
    struct Conversion {
        MclHandle M = MclCreate();
        ~Conversion() { MclFree(M); }
    } conversion;
    MclSetUserData(conversion.M, this);
    SetUpMclConversion(conversion.M, settings_, {MclVideoSourceProc, MclAudioSourceProc});
    failure_ = nullptr;
    lastState_ = 0;
    errorText_.clear();
    startMovie();
    const int32_t result = MclConvert(conversion.M);
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    // A frame that failed the run ended its sources: the file the library
    // finished lacks that frame and all after it.
    if (lastState_ == 0 && result != MCL_OK) {
        lastState_ = MclStateFromResult(result);
        errorText_ = Format("The media library could not convert (error %d)", result);
    }
    return result;
}

void TkvnMclBackEnd::Guarded(MclHandle m, const std::function<void()>& answer)
{
    if (!Failed()) {
        try {
            answer();
        } catch (...) {
            failure_ = std::current_exception();
        }
        if (!Failed()) return;
    }
    MclSourceFinished(m);
}

void WINAPI TkvnMclBackEnd::MclVideoSourceProc(MclHandle m)
{
    auto* self = static_cast<TkvnMclBackEnd*>(MclGetUserData(m));
    self->Guarded(m, [self, m] { self->AnswerVideo(m); });
}

void WINAPI TkvnMclBackEnd::MclAudioSourceProc(MclHandle m)
{
    auto* self = static_cast<TkvnMclBackEnd*>(MclGetUserData(m));
    self->Guarded(m, [self, m] {
        AnswerMclAudioSource(m, self->audio_());
        Application->ProcessMessages();
    });
}

void TkvnMclBackEnd::AnswerVideo(MclHandle m)
{
    double clock = video_.Step();
    if (!video_.Running()) {
        // Frames captured before the stop still belong in the file.
        if (HandOverOldest(m)) {
            video_.Progress(2);
        } else {
            MclSourceFinished(m);
            video_.Progress(-1);
        }
    } else if (video_.Paused()) {
        MclSourceSkip(m);
        video_.Progress(-2);
    } else if (clock < 0) {
        MclSourceSkip(m);
        video_.Progress(-3);
    } else if (HandOverOldest(m)) {
        video_.Progress(video_.Command());
    } else {
        MclSourceSkip(m);
    }
}

bool TkvnMclBackEnd::HandOverOldest(MclHandle m)
{
    TBitmap* frame = video_.Frames().Get(0);
    if (!frame) return false;
    if (!image_.TakeFrame(*frame, errorText_) || !video_.FitToAspect(image_, errorText_)) {
        lastState_ = kStateTargetNotWritten;
        return false;
    }
    MclSourceSetImage(m, image_);
    // Grabbed at the rate the file is written at: one picture, one frame.
    MclSourceSetFrameRate(m, FileFrameRate(settings_));
    video_.Frames().Delete(0);
    return true;
}
