/*
 * Builds one FFmpeg encoder task whose picture and sound inputs are filled from the converter's
 * own queues, and runs it to its end inside ConvertWithFFmpeg. The call loads the libraries, adds
 * the frame input, adds sound from the replacing file or the wave input, sets the output options
 * and runs StartTask. While StartTask runs, the engine calls ReadFrameHook and ReadWaveHook. Each
 * hook takes a capture step through feed_, then hands on a frame or PCM bytes, or answers
 * TryAgain. After the run stops, both hooks drain what is queued, and EndOfInput ends each side;
 * terminateInfo_, filled by OnTerminate, decides the result.
 */
#include "kvnFFmpegBackEnd.h"

#include "Canvas.h"
#include "FFLoad.h"
#include "FFLog.h"
#include "MyUtils.h"
#include "SysUtils.h"
#include "kvnFramePacing.h"
#include "kvnOutputSize.h"


namespace {

constexpr int TryAgain = -11;  // AVERROR(EAGAIN)
constexpr int EndOfStream = -1;

// Rounds up to a multiple of 4: 318 gives 321 / 4 = 80, times 4 = 320, while 320 stays 320.
int RoundUp4(int value)
{
    return (value + 3) / 4 * 4;
}

std::wstring SystemFolder()
{
    wchar_t folder[MAX_PATH];
    // The answered length, not MAX_PATH, bounds the string, so only the characters written form
    // the folder.
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return IncludeTrailingBackslash(std::wstring(folder, length));
}

// The encoders the converter names that this FFmpeg build cannot have, and
// the nearest one it has.
const struct {
    const char* Named;
    const char* Nearest;
} kNearestEncoders[] = {{"libfaac", "aac"}, {"libxvid", "mpeg4"}, {"msmpeg4v1", "msmpeg4v2"}};

}

bool ReplacesMovieSound(const TkvnAudioSettings& audio)
{
    return audio.IsAudioReplaced && FileExists(audio.ReplacedAudioFileName);
}

// An empty name goes back unchecked. An unknown name that FFmpeg lacks also goes back unchanged,
// so the encoder's own output setup fails on it.
std::string TkvnFFmpegBackEnd::EncoderFFmpegHas(const std::string& name)
{
    if (name.empty() || ff::avcodec_find_encoder_by_name(name.c_str())) return name;
    for (const auto& pair : kNearestEncoders)
        if (name == pair.Named) {
            FFLogger().Log(nullptr, llWarning,
                           Format("Encoder %s is not available; %s is used instead", pair.Named, pair.Nearest));
            return pair.Nearest;
        }
    return name;
}

TkvnFFmpegBackEnd::TkvnFFmpegBackEnd(TkvnCaptureFeed& feed, const std::wstring& programFolder)
    : feed_(feed), programFolder_(programFolder)
{
}

bool TkvnFFmpegBackEnd::LoadLibraries(TFFEncoder& encoder) const
{
    // Folders are tried in this order and the first that loads wins. When none loads,
    // ConvertWithFFmpeg reports the encoder's LastErrorText.
    for (const std::wstring& folder : {programFolder_ + L"libav", programFolder_, SystemFolder()})
        if (encoder.LoadLibraries(folder)) return true;
    return false;
}

TOutputOptions TkvnFFmpegBackEnd::OutputOptionsOf(const std::string& container, const std::string& videoCodec,
                                                  const std::string& videoTag, const std::string& audioCodec,
                                                  const TkvnTavelomaticSettings& settings)
{
    TOutputOptions options;
    InitOutputOptions(options);
    static const struct {
        const char* Name;
        int Target, Norm;
    } Presets[] = {{"vcd_ntsc", 1, 2}, {"vcd_pal", 1, 1},  {"svcd_ntsc", 2, 2},
                   {"svcd_pal", 2, 1}, {"dvd_ntsc", 3, 2}, {"dvd_pal", 3, 1}};
    bool preset = false;
    // A preset container fills only Target and TVNorm; every other field keeps what
    // InitOutputOptions gave it, and only the aspect ratio below still applies.
    for (const auto& p : Presets)
        if (container == p.Name) {
            options.Target = p.Target;
            options.TVNorm = p.Norm;
            preset = true;
        }
    const TkvnVideoSettings& video = settings.VideoSettings;
    const TkvnAudioSettings& audio = settings.AudioSettings;
    if (!preset) {
        options.FileFormat = container;
        options.VideoDisable = !video.IsVideoIncluded;
        options.VideoCodec = EncoderFFmpegHas(videoCodec);
        options.VideoTag = videoTag;
        // XviD's stand-in writes XviD's tag into an AVI file.
        if (videoCodec == "libxvid" && options.VideoCodec != videoCodec && container == "avi")
            options.VideoTag = "XVID";
        const TkvnFrameSize size = OutputFrameSize(video);
        // The output size is rounded up to multiples of 4: an output of 318x239 is written as
        // 320x240.
        options.FrameSize = Format("%dx%d", RoundUp4(size.Width), RoundUp4(size.Height));
        const TkvnFrameRate rate = GrabbedFrameRate(video.FPS, settings.CaptureMode);
        options.FrameRate = Format("%d/%d", rate.Num, rate.Den);
        options.VideoBitrate = video.Bitrate;
        options.VideoMaxRate = video.MaxBitrate;
        options.VideoMinRate = video.MinBitrate;
        options.AudioDisable = !audio.IsAudioIncluded;
        options.AudioCodec = EncoderFFmpegHas(audioCodec);
        options.AudioChannels = audio.Channels;
        options.AudioSampleRate = audio.SampleRate;
        options.AudioBitrate = audio.BitRate;
    }
    // Modes 0 and above 5 keep the default aspect. Mode 5 takes the source movie's own size, so a
    // 550x400 movie gives "550:400".
    switch (video.AspectRatioMode) {
    case 1: options.AspectRatio = "1:1"; break;
    case 2: options.AspectRatio = "4:3"; break;
    case 3: options.AspectRatio = "16:9"; break;
    case 4: options.AspectRatio = "221:100"; break;
    case 5: options.AspectRatio = Format("%d:%d", settings.FileInfo.Width, settings.FileInfo.Height); break;
    default: break;
    }
    return options;
}

int TkvnFFmpegBackEnd::ConvertWithFFmpeg(const std::string& container, const std::string& videoCodec,
                                         const std::string& videoTag, const std::string& audioCodec,
                                         const TkvnTavelomaticSettings& settings)
{
    TFFEncoder encoder(nullptr);
    // Reset on every call, so an earlier run's failure cannot decide this one. The handler keeps
    // only reports that carry a task index of 0 or more.
    terminateInfo_ = TTerminateInfo();
    began_ = false;
    encoder.OnTerminate = [this](TObject*, const TTerminateInfo& info) {
        if (info.TaskIndex >= 0) terminateInfo_ = info;
    };
    if (!LoadLibraries(encoder)) {
        lastErrorText_ = encoder.LastErrorText();
        return 0;
    }
    // Each adapter's address goes into its input's name below. Both live on this stack only while
    // StartTask runs, and their hooks are cleared before return.
    TFrameInputAdapter frames(nullptr);
    TWaveInputAdapter wave(nullptr);
    frames.OnReadFrameCanvas = [this](TObject* s, TCanvas* c, TInputFrameInfo* i) { return ReadFrameHook(s, c, i); };
    wave.OnReadWaveData = [this](TObject* s, void* d, TInputWaveInfo* i) { return ReadWaveHook(s, d, i); };

    const TkvnVideoSettings& video = settings.VideoSettings;
    // The frames come at the rate the encoder writes: none is grabbed only to be dropped.
    const TkvnFrameRate rate = GrabbedFrameRate(video.FPS, settings.CaptureMode);
    const TkvnFrameSize grabbed = CapturedFrameSize(video);
    TInputOptions input;
    InitInputOptions(input);
    input.FileFormat = "frameinput";
    // The frame input takes the captured size, which may differ from the rounded output size, at
    // the same rate as the output.
    std::string frameName = Format("a=%d;r=%d/%d;s=%d*%d;bpp=%d;t=%s;pf=yuv420p", frames.Address(), rate.Num, rate.Den,
                                   grabbed.Width, grabbed.Height, 24, "canvas");
    int task = encoder.AddTask(AnsiToWide(frameName), &input);
    int result = 0;
    if (task >= 0) {
        const TkvnAudioSettings& audio = settings.AudioSettings;
        // Without sound no input waits for any: nothing would ever end it.
        bool added = true;
        soundFromFile_ = audio.IsAudioIncluded && ReplacesMovieSound(audio);
        if (soundFromFile_) {
            added = encoder.AddInputFile(task, AnsiToWide(audio.ReplacedAudioFileName));
        } else if (audio.IsAudioIncluded) {
            InitInputOptions(input);
            input.FileFormat = "waveinput";
            // The PCM queue is read as 44100 Hz, 2 channels, 16 bits, whatever the task's output
            // sound settings are.
            added = encoder.AddInputFile(task, AnsiToWide(Format("a=%d;r=44100;c=2;f=16", wave.Address())), &input);
        }
        TOutputOptions options = OutputOptionsOf(container, videoCodec, videoTag, audioCodec, settings);
        std::wstring target = AnsiToWide(settings.TargetFilePath + settings.TargetFileName);
        // When a sound input could not be added, added is false and the task is removed without
        // running.
        if (added && encoder.SetOutputFile(task, target, &options)) {
            began_ = true;
            feed_.BeginMovie();
            // Set only around StartTask, which returns once the task has ended, so EndOfInput can
            // stop the encoder only while the hooks are being called.
            encoder_ = &encoder;
            encoder.StartTask(0);
            encoder_ = nullptr;
            // A task that failed is no conversion, whatever ran before it.
            result = terminateInfo_.Failed ? 0 : 1;
            if (terminateInfo_.Failed) lastErrorText_ = terminateInfo_.ErrorText;
        } else {
            lastErrorText_ = encoder.LastErrorText();
            encoder.RemoveTask(task);
        }
    } else {
        lastErrorText_ = encoder.LastErrorText();
    }
    frames.OnReadFrameCanvas = nullptr;
    wave.OnReadWaveData = nullptr;
    encoder.OnTerminate = nullptr;
    return result;
}

int TkvnFFmpegBackEnd::EndOfInput(TkvnFeedSide side, bool otherSideHasData)
{
    // For example, when the pictures end while PCM is still queued, the engine asks again and the
    // sound side drains first; the side that finds both queues empty gets EndOfStream.
    if (otherSideHasData) return TryAgain;
    // A replacing sound longer than the pictures is cut where they end: the
    // task ends, and still closes its file.
    if (side == TkvnFeedSide::Frames && soundFromFile_ && encoder_) encoder_->Stop(false);
    feed_.SetCommand(side, -1);
    feed_.Progress(-1);
    return EndOfStream;
}

int TkvnFFmpegBackEnd::ReadFrameHook(TObject*, TCanvas* canvas, TInputFrameInfo* info)
{
    // The step first tops the queue up to kFramesInHand frames. Progress then reports -2 while
    // paused and -3 when the step kept nothing.
    const double clock = feed_.CaptureStep(TkvnFeedSide::Frames, kFramesInHand);
    auto drawOldest = [&] {
        TBitmap& oldest = *feed_.OldestFrame();
        if (!info || !FillFrameFromBitmap(*info, oldest)) canvas->Draw(0, 0, oldest);
        feed_.DeleteOldestFrame();
    };
    if (feed_.Running()) {
        if (feed_.Paused()) {
            feed_.Progress(-2);
            return TryAgain;
        }
        if (clock < 0) {
            feed_.Progress(-3);
            return TryAgain;
        }
        // Not the next frame behind it yet: the engine asks again rather
        // than take a blank one, or wait for the one it hands on.
        if (feed_.FrameCount() < kFramesInHand) return TryAgain;
        drawOldest();
        feed_.Progress(0);
        return 0;
    }
    // Once the run has stopped, every queued frame goes out, the last one included, with progress
    // 2.
    if (feed_.FrameCount() > 0) {
        drawOldest();
        feed_.Progress(2);
        return 0;
    }
    return EndOfInput(TkvnFeedSide::Frames, feed_.PcmHasData());
}

int TkvnFFmpegBackEnd::ReadWaveHook(TObject*, void* data, TInputWaveInfo* info)
{
    const int wanted = info->PacketSize;
    // Each step brings frames as well as sound: a sound side that has run
    // ahead lets the picture side take them before it steps again.
    const bool mayStep = feed_.FrameCount() < kMostQueuedFrames;
    const double clock = mayStep ? feed_.CaptureStep(TkvnFeedSide::Sound, wanted) : 0;
    if (feed_.Running()) {
        if (feed_.Paused()) {
            feed_.Progress(-2);
            return TryAgain;
        }
        // A clock below 0 means the step kept nothing, so nothing is read and progress reports -4.
        int got = clock >= 0 ? feed_.ReadPcm(data, wanted) : 0;
        if (got <= 0) {
            feed_.Progress(-4);
            return TryAgain;
        }
        // The piece as long as it really is: no bytes beyond it go on.
        feed_.Progress(got);
        return got;
    }
    // After the run, queued sound drains in PacketSize pieces; an empty queue ends the sound side
    // only when no frame is left either.
    int got = feed_.ReadPcm(data, wanted);
    if (got > 0) return got;
    return EndOfInput(TkvnFeedSide::Sound, feed_.FrameCount() > 0);
}
