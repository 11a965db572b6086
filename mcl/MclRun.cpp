/*
 * Drives one conversion on the calling thread. RunConversion checks the settings and runs a
 * ConversionRun. Its Execute polls the video source for pictures and, after each answer, polls the
 * audio source for as much sound as the video has reached. Pictures pass through TakePicture to
 * WriteFrame, which opens the first output part from the first picture and starts a new part when
 * the next frame could pass the splitting size. Sound collects in one queue shared by every part
 * and is flushed into the current part, capped by AudioLimit when it must follow the video.
 */
#include "MclRun.h"

#include <cmath>
#include <limits>
#include <memory>

#include "MclOutputFile.h"

namespace {

// After the video has ended, how long a sound source that only skips is
// waited for before its sound counts as ended.
constexpr int TrailingSkipLimitMs = 2000;
// Room kept below the splitting size for the next picture and what rides
// with it, besides twice the average picture.
constexpr int64_t SplitReserve = 256 * 1024;

class ConversionRun {
public:
    ConversionRun(MclHandle m, MclConversion& c, const MclTarget& target) : m_(m), c_(c), target_(target) {}
    // The run's picture stays registered for the run's whole life and is removed only here, so the
    // video callback gets a live handle with each picture.
    ~ConversionRun() { Pictures().Remove(callbackPicture_); }

    int32_t Execute();

private:
    // Calls the source and answers what it said.
    MclSourceAnswer::Kind Ask(MclSourceProc source);
    // Tells the error callback; true when the run stops. Fatal errors always
    // stop it, the others when the callback answers action 4.
    bool Stops(int32_t error, bool fatal);
    std::string PartFileName() const;
    int32_t OpenPart();
    int32_t TakePicture();
    int32_t WriteFrame(const MclPicture& picture);
    int32_t SplitIfFull();
    // Pulls sound while it lags the video (to the end once the video ended).
    int32_t PullAudio(bool videoEnded);
    int32_t TakeSound();
    // What the current part's sound may reach: the video's length when sound
    // follows it, else everything.
    int64_t AudioLimit() const;
    int32_t ClosePart();

    MclHandle m_;
    MclConversion& c_;
    MclTarget target_;
    std::unique_ptr<MclOutputFile> output_;
    MclAudioQueue queue_;
    int part_ = 0;
    // Execute sets this and frameRational_ together, so both always hold the same rate.
    double frameRate_ = 25.0;
    AVRational frameRational_{25, 1};
    MclVideoFormat videoFormat_;
    // Seconds of source video received so far, advanced by each picture at the source's rate.
    double sourceTime_ = 0.0;
    // Stays 0 until a source gives a rate.
    double sourceRate_ = 0.0;
    int64_t framesWritten_ = 0;          // all parts
    int64_t framesBeforePart_ = 0;
    int64_t audioBeforePart_ = 0;        // sample frames in earlier parts
    int64_t audioReceived_ = 0;          // sample frames queued so far
    bool audioEnded_ = false;
    MclImage callbackPicture_ = 0;
    bool reported_ = false;  // the error callback has heard of the failure
};

MclSourceAnswer::Kind ConversionRun::Ask(MclSourceProc source)
{
    // The answer is reset before each call, so a source that answers nothing cannot make the run
    // take the previous picture or samples again.
    c_.Answer = MclSourceAnswer{};
    source(m_);
    return c_.Answer.What;
}

bool ConversionRun::Stops(int32_t error, bool fatal)
{
    // Marks the failure as heard, so Execute does not report it to the callback a second time.
    reported_ = true;
    // Without an error callback the action stays 0, so only fatal errors stop the run.
    int32_t action = 0;
    if (c_.Error) c_.Error(m_, error, &action);
    return fatal || action == 4;
}

std::string ConversionRun::PartFileName() const
{
    // A sound-only run names its parts after the audio file. Part 1 keeps the name itself, and
    // part 2 becomes name_2.ext.
    const std::string& name = c_.VideoFileName.empty() ? c_.AudioFileName : c_.VideoFileName;
    return MclSplitPartNames(name).Part(part_);
}

int32_t ConversionRun::OpenPart()
{
    ++part_;
    // SplitIfFull uses this to count only the frames of the current part.
    framesBeforePart_ = framesWritten_;
    output_ = std::make_unique<MclOutputFile>();
    bool withVideo = c_.VideoSource != nullptr;
    int32_t result = output_->Open(PartFileName(), c_, target_, withVideo ? &videoFormat_ : nullptr,
                                   c_.AudioSource != nullptr);
    // The shared queue is configured for the output's sound format only with the first part; later
    // parts take the same queue as it is.
    if (!result && part_ == 1 && output_->HasAudio() && !output_->ConfigureQueue(queue_)) result = MCL_ERR_ENCODER;
    return result;
}

int32_t ConversionRun::ClosePart()
{
    if (!output_) return MCL_OK;
    // This last write is final and capped, so with truncation a part's sound ends where its video
    // ends. A write error is returned ahead of a close error.
    int32_t result = output_->WriteAudio(queue_, AudioLimit(), true);
    audioBeforePart_ += output_->AudioSamples();
    int32_t closed = output_->Close();
    output_.reset();
    return result ? result : closed;
}

int64_t ConversionRun::AudioLimit() const
{
    if (!c_.VideoSource || !c_.TruncateAudioToVideo || !output_) return std::numeric_limits<int64_t>::max();
    // Example: 100 frames at 25 fps are 4 s, or 176400 sample frames at 44100 Hz. The sample
    // frames already in earlier parts are subtracted from that.
    double seconds = static_cast<double>(framesWritten_) / frameRate_;
    return std::llround(seconds * queue_.Rate()) - audioBeforePart_;
}

int32_t ConversionRun::SplitIfFull()
{
    int64_t frames = framesWritten_ - framesBeforePart_;
    // The first frame of a part never splits, and the average below never divides by zero.
    if (c_.SplittingSize <= 0 || frames == 0) return MCL_OK;
    int64_t bytes = output_->BytesWritten();
    // Example: with a limit of 10000000 and 9600000 bytes written over 100 frames, the sum is
    // 9600000 + 192000 + 262144 = 10054144. That passes the limit, so the part closes before the
    // 101st frame.
    if (bytes + 2 * (bytes / frames) + SplitReserve < static_cast<int64_t>(c_.SplittingSize)) return MCL_OK;
    if (int32_t result = ClosePart()) return result;
    return OpenPart();
}

int32_t ConversionRun::WriteFrame(const MclPicture& picture)
{
    if (!output_) {
        // With video, no file exists until the first picture arrives. Its size is used wherever
        // the conversion sets none.
        videoFormat_.Width = c_.Width > 0 ? c_.Width : picture.Width;
        videoFormat_.Height = c_.Height > 0 ? c_.Height : picture.Height;
        videoFormat_.FrameRate = frameRational_;
        if (int32_t result = OpenPart()) return result;
    } else if (int32_t result = SplitIfFull()) {
        return result;
    }
    if (int32_t result = output_->WriteVideo(picture)) return result;
    ++framesWritten_;
    if (c_.Progress) c_.Progress(m_, static_cast<double>(framesWritten_) / frameRate_);
    return MCL_OK;
}

int32_t ConversionRun::TakePicture()
{
    MclSourceAnswer& answer = c_.Answer;
    // A rate given once stays in force for later pictures. Without one, the source is taken to run
    // at the output rate.
    if (answer.FrameRate > 0) sourceRate_ = answer.FrameRate;
    double rate = sourceRate_ > 0 ? sourceRate_ : frameRate_;
    sourceTime_ += 1.0 / rate;
    // Keeping the duration repeats or drops pictures to the output's rate;
    // otherwise every picture is one frame.
    int64_t wanted = c_.KeepDuration ? std::llround(sourceTime_ * frameRate_) : framesWritten_ + 1;
    // Example: a 10 fps source into 25 fps output needs round(2.5) = 3 frames for the first
    // picture and 5 in all after the second. A 50 fps source into 25 fps output drops every other
    // picture here, before the video callback sees it.
    if (wanted <= framesWritten_) return MCL_OK;
    *PictureFromHandle(callbackPicture_) = std::move(answer.Picture);
    if (c_.VideoFunc) c_.VideoFunc(m_, callbackPicture_);
    // Looked up again: the callback may have freed the handle it was lent.
    MclPicture* shown = PictureFromHandle(callbackPicture_);
    if (!shown) return MCL_ERR_INVALID_HANDLE;
    // Each repeat writes the same picture, and WriteFrame may start a new part between repeats.
    while (framesWritten_ < wanted)
        if (int32_t result = WriteFrame(*shown)) return result;
    return MCL_OK;
}

int32_t ConversionRun::TakeSound()
{
    MclSourceAnswer& answer = c_.Answer;
    int64_t before = queue_.Available();
    if (answer.What == MclSourceAnswer::Kind::File) {
        // A sound file that cannot be read is reported as non-fatal. The run goes on without it
        // unless the callback answers action 4.
        if (!queue_.AddFile(answer.FileName) && Stops(MCL_ERR_FILE, false)) return MCL_ERR_FILE;
    } else {
        if (c_.AudioFunc) c_.AudioFunc(m_, answer.Samples.data(), answer.SampleFrames);
        AVChannelLayout layout{};
        ff::av_channel_layout_default(&layout, answer.Channels);
        const uint8_t* planes[1] = {answer.Samples.data()};
        // The samples are one interleaved plane: unsigned 8-bit, otherwise signed 16-bit.
        bool added = queue_.Add(planes, answer.SampleFrames, answer.SampleRate, layout,
                                answer.Bits == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16);
        ff::av_channel_layout_uninit(&layout);
        if (!added) return MCL_ERR_ENCODING;
    }
    // Only what the queue gained counts, and PullAudio compares that total against the video.
    audioReceived_ += queue_.Available() - before;
    return MCL_OK;
}

int32_t ConversionRun::PullAudio(bool videoEnded)
{
    // With a video source, no sound is pulled before the first picture has opened a part.
    if (!c_.AudioSource || audioEnded_ || (!output_ && c_.VideoSource)) return MCL_OK;
    int skippedMs = 0;
    while (!audioEnded_) {
        // Example: 50 frames at 25 fps and 44100 Hz make 88200 sample frames; sound is asked for
        // until that many have arrived.
        int64_t videoSamples = std::llround(static_cast<double>(framesWritten_) / frameRate_ * queue_.Rate());
        bool behindVideo = audioReceived_ < videoSamples;
        // Once the video is covered, sound stops here while the video runs, and also after it ends
        // when sound must follow it. A sound-only run, or trailing sound that is not truncated,
        // reads until the source ends.
        if (c_.VideoSource && !behindVideo && (!videoEnded || c_.TruncateAudioToVideo)) break;
        switch (Ask(c_.AudioSource)) {
        case MclSourceAnswer::Kind::Samples:
        case MclSourceAnswer::Kind::File:
            if (int32_t result = TakeSound()) return result;
            skippedMs = 0;
            break;
        case MclSourceAnswer::Kind::Skip:
            // While the video runs, a skip flushes what is queued and hands control back to the
            // video loop.
            if (c_.VideoSource && !videoEnded) return output_->WriteAudio(queue_, AudioLimit(), false);
            // Each skip sleeps about 1 ms, so after the video ends, some 2000 skips in a row end
            // the sound. A sound-only run keeps waiting.
            if (c_.VideoSource && ++skippedMs > TrailingSkipLimitMs) audioEnded_ = true;
            Sleep(1);
            break;
        default: audioEnded_ = true; break;
        }
        if (!c_.VideoSource && c_.Progress) c_.Progress(m_, static_cast<double>(audioReceived_) / queue_.Rate());
        // These writes are not final, so sound beyond AudioLimit stays queued.
        if (int32_t result = output_->WriteAudio(queue_, AudioLimit(), false)) return result;
    }
    return output_->WriteAudio(queue_, AudioLimit(), false);
}

int32_t ConversionRun::Execute()
{
    frameRate_ = c_.FrameRate > 0 ? c_.FrameRate : 25.0;
    // The rate is rounded to a fraction with terms up to 65535 and read back, so frame counts,
    // progress and sound limits use the rate the output is opened with.
    frameRational_ = ff::av_d2q(frameRate_, 65535);
    frameRate_ = av_q2d(frameRational_);
    callbackPicture_ = Pictures().Add(std::make_unique<MclPicture>());
    int32_t result = MCL_OK;
    // A sound-only run opens its part at once; with video, the first picture does.
    if (!c_.VideoSource) result = OpenPart();
    for (bool videoEnded = !c_.VideoSource; !result && !videoEnded;) {
        switch (Ask(c_.VideoSource)) {
        case MclSourceAnswer::Kind::Picture: result = TakePicture(); break;
        case MclSourceAnswer::Kind::Skip: Sleep(1); break;
        // Any answer other than a picture or a skip ends the video.
        default: videoEnded = true; break;
        }
        if (!result) result = PullAudio(false);
    }
    // A video that ended without one picture leaves no file, and that counts as having no source.
    if (!result && !output_) result = MCL_ERR_NO_SOURCE;
    if (!result) result = PullAudio(true);
    // The part is closed even after an error. A close error is returned only when nothing failed
    // earlier.
    int32_t closed = ClosePart();
    if (!result) result = closed;
    // An error the callback has not yet heard reaches it once, as fatal.
    if (result && !reported_) Stops(result, true);
    return result;
}

}

int32_t RunConversion(MclHandle m, MclConversion& conversion)
{
    if (!conversion.VideoSource && !conversion.AudioSource) return MCL_ERR_NO_SOURCE;
    if (conversion.VideoFileName.empty() && conversion.AudioFileName.empty()) return MCL_ERR_INVALID_ARGUMENT;
    // This refuses a second run on the same conversion while one is going, for example one started
    // from inside its callbacks.
    if (conversion.Converting) return MCL_ERR_INVALID_ARGUMENT;
    MclTarget target;
    if (!ChooseTarget(conversion, target)) return MCL_ERR_NOT_SUPPORTED;
    if (!LoadMclFFmpeg()) return MCL_ERR_LIBRARIES;
    // The flag is set only after every check passes, and it is cleared once the run returns.
    conversion.Converting = true;
    ConversionRun run(m, conversion, target);
    int32_t result = run.Execute();
    conversion.Converting = false;
    return result;
}
