/*
 * Opens a file or named pipe through an FFmpeg demuxer and reports its streams, duration and start
 * time. Open begins with ReadClose and ends, on any failure, in Fail, which closes again, so every
 * open starts from nothing and a failure leaves nothing open. After opening it applies the chosen
 * program, video discard and start position. A successful seek moves startTime_, which StartOffset
 * turns into the shift that makes the file's timestamps begin at zero.
 */
#include "FileInput.h"

#include "FFLoad.h"
#include "FFLog.h"
#include "FFUtils.h"
#include "PipeReader.h"
#include "SysUtils.h"
#include "UnicodeProtocol.h"

#include <span>

// Returns Code so a caller can answer with one statement, after closing whatever the failed open
// had already set up.
int TFileInput::Fail(int code, const std::string& message)
{
    errorText_ = message;
    ReadClose();
    return code;
}

int TFileInput::Open(const std::wstring& fileName, const TChoice& choice, const TBeforeStreamInfo& before)
{
    ReadClose();
    std::string name = WideToAnsi(fileName);
    const AVInputFormat* inputFormat = nullptr;
    // An empty Format leaves the format to probing; a named but unknown one fails before anything
    // is allocated.
    if (!choice.Format.empty() && !(inputFormat = ff::av_find_input_format(choice.Format.c_str())))
        return Fail(AVERROR(EINVAL), Format("Unknown input format: \"%s\"", choice.Format));
    context_ = ff::avformat_alloc_context();
    if (!context_) return Fail(AVERROR(ENOMEM), "avformat_alloc_context failed");
    // Set before opening so that avformat_open_input's own blocking reads already go through the
    // interrupt check.
    context_->interrupt_callback = choice.Interrupt;
    context_->flags |= AVFMT_FLAG_NONBLOCK;
    // With AVFMT_FLAG_CUSTOM_IO, avformat_close_input leaves pb alone; ReadClose closes the pipe
    // itself.
    if (IsPipeName(fileName)) {
        if (!(pipe_ = OpenPipeReader(fileName, choice.Interrupt, errorText_))) return Fail(AVERROR(EIO), errorText_);
        context_->pb = pipe_;
        context_->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    AVDictionary* options = nullptr;
    // avformat_open_input takes the entries it uses and leaves the rest, so it gets a copy, which
    // is freed right after.
    ff::av_dict_copy(&options, choice.Options, 0);
    const AVClass* general = ff::avformat_get_class();
    // A demuxer option is added only when Options does not already give it and it is not a general
    // AVFormatContext option, so only options private to a demuxer pass this way.
    for (const auto& [key, value] : choice.DemuxerOptions)
        if (!ff::av_dict_get(options, key.c_str(), nullptr, 0) &&
            !ff::av_opt_find(&general, key.c_str(), nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ))
            ff::av_dict_set(&options, key.c_str(), value.c_str(), 0);
    std::string url = WideToUTF8Name(fileName);
    int result = ff::avformat_open_input(&context_, url.c_str(), inputFormat, &options);
    ff::av_dict_free(&options);
    // A failed avformat_open_input frees the context and nulls context_, so ReadClose finds
    // nothing to close.
    if (result < 0) return Fail(result, ::ErrorText(name, result));
    if (choice.ProgramID >= 0 && (result = KeepProgram(choice.ProgramID)) < 0)
        return Fail(result, "Specified program id not found");
    // Runs after opening and before the parameters are read, so it can still adjust how streams
    // are probed.
    if (before) before(context_);
    if (ff::avformat_find_stream_info(context_, nullptr) < 0) {
        std::string message = Format("%s: could not find codec parameters", name);
        FFLogger().Log(nullptr, llVerbose, message);
        return Fail(AVERROR_INVALIDDATA, message);
    }
    for (AVStream* stream : std::span(context_->streams, context_->nb_streams)) {
        AVMediaType type = stream->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && choice.VideoDiscard) stream->discard = static_cast<AVDiscard>(choice.VideoDiscard);
        if (type == AVMEDIA_TYPE_VIDEO && stream->r_frame_rate.num && stream->avg_frame_rate.num &&
            av_cmp_q(stream->r_frame_rate, stream->avg_frame_rate) != 0)
            FFLogger().Log(nullptr, llInfo,
                           Format("Seems stream %d codec frame rate differs from container frame rate: %2.2f (%d/%d) -> %2.2f (%d/%d)",
                                  stream->index, av_q2d(stream->avg_frame_rate), stream->avg_frame_rate.num,
                                  stream->avg_frame_rate.den, av_q2d(stream->r_frame_rate), stream->r_frame_rate.num,
                                  stream->r_frame_rate.den));
    }
    // Left at 0 when the container's start is unknown.
    if (context_->start_time != AV_NOPTS_VALUE) startTime_ = context_->start_time;
    if (choice.StartTime != AV_NOPTS_VALUE) SeekTo(name, choice.StartTime);
    return 0;
}

int TFileInput::KeepProgram(int programId)
{
    const AVProgram* kept = nullptr;
    // When several programs share the id, the last one is kept.
    for (const AVProgram* program : std::span(context_->programs, context_->nb_programs))
        if (program->id == programId) kept = program;
    if (!kept) return AVERROR_STREAM_NOT_FOUND;
    for (AVStream* stream : std::span(context_->streams, context_->nb_streams)) stream->discard = AVDISCARD_ALL;
    for (unsigned index : std::span(kept->stream_index, kept->nb_stream_indexes))
        context_->streams[index]->discard = AVDISCARD_DEFAULT;
    return 0;
}

void TFileInput::SeekTo(const std::string& name, int64_t position)
{
    // Stream -1 takes AV_TIME_BASE units relative to the file's start: start 1.4 s and position 10
    // s seek to 11.4 s. A failed seek only warns, leaving startTime_ and seeked_ as they were.
    if (ff::avformat_seek_file(context_, -1, INT64_MIN, startTime_ + position, INT64_MAX, 0) < 0) {
        ff::av_log(nullptr, AV_LOG_WARNING, "%s: could not seek to position %0.3f\n", name.c_str(), position / 1e6);
        return;
    }
    startTime_ += position;
    seeked_ = true;
}

int64_t TFileInput::StartOffset(bool copyTimestamps) const
{
    // With startTime_ at 11.4 s the offset is -11.4 s, so reading begins at 0.
    return copyTimestamps ? 0 : -startTime_;
}

std::vector<TProgramStreamInfo> TFileInput::Streams() const
{
    std::vector<TProgramStreamInfo> infos;
    if (!context_) return infos;
    for (const AVStream* stream : std::span(context_->streams, context_->nb_streams)) {
        const AVCodecParameters* p = stream->codecpar;
        TProgramStreamInfo info;
        info.Type = p->codec_type;
        info.Width = p->width;
        info.Height = p->height;
        // Format holds a pixel or a sample format depending on Type; it is stored as both, and
        // only the one matching Type means anything.
        info.PixelFormat = static_cast<AVPixelFormat>(p->format);
        // The average rate is preferred, then the real base rate, then 25/1 when neither is
        // positive.
        info.FrameRate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        if (info.FrameRate.num <= 0) info.FrameRate = {25, 1};
        info.SampleAspect = stream->sample_aspect_ratio.num ? stream->sample_aspect_ratio : p->sample_aspect_ratio;
        info.SampleRate = p->sample_rate;
        info.Channels = p->ch_layout.nb_channels;
        info.ChannelMask = ChannelMaskOf(p->ch_layout);
        info.SampleFormat = static_cast<AVSampleFormat>(p->format);
        infos.push_back(info);
    }
    return infos;
}

int64_t TFileInput::Duration() const
{
    // 0 stands for unknown as well as for no open file.
    return context_ && context_->duration > 0 ? context_->duration : 0;
}

void TFileInput::ReadClose()
{
    if (context_) ff::avformat_close_input(&context_);
    context_ = nullptr;
    // Runs even when no context was opened, so a pipe opened before a failure is closed too.
    ClosePipeReader(pipe_);
    startTime_ = 0;
    seeked_ = false;
}
