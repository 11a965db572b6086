// The sound side of an output stream: the encoder's settings, the resampler
// that brings the input's sound to the encoder's rate, format and channels,
// the audio sync method, and the FIFO that cuts the sound into the
// encoder's frames.
#include "FFOutput.h"

#include "FFLog.h"
#include "SysUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// FFmpeg's FF_QP2LAMBDA, the scale from a quality value to the lambda units of global_quality:
// AudioQuality 2 gives 236.
constexpr double QP2Lambda = 118.0;

void Check(int code, const std::string& what)
{
    // Negative codes are FFmpeg errors and throw with their text; zero and positive results pass.
    if (code < 0) throw FFmpegException(ErrorText(what, code));
}

void Verbose(const TRunCounters& counters, const std::string& message)
{
    if (counters.Verbose > 2) FFLogger().Log(nullptr, llVerbose, message);
}

const char* SampleFormatName(int format)
{
    const char* name = ff::av_get_sample_fmt_name(static_cast<AVSampleFormat>(format));
    // Unknown formats, AV_SAMPLE_FMT_NONE among them, yield null from libavutil, so a name is
    // always printed.
    return name ? name : "none";
}

// A frame of Samples of silence in the layout of Like.
AVFrame* Silence(const TProgramStreamInfo& like, int samples)
{
    AVFrame* silence = ff::av_frame_alloc();
    if (!silence) throw FFmpegException("Could not alloc buffer.");
    silence->format = like.SampleFormat;
    silence->sample_rate = like.SampleRate;
    silence->nb_samples = samples;
    SetChannelLayout(silence->ch_layout, like.Channels, like.ChannelMask);
    int result = ff::av_frame_get_buffer(silence, 0);
    if (result < 0) {
        // The frame is freed before Check throws, so a failed buffer leaks nothing.
        ff::av_frame_free(&silence);
        Check(result, "Audio silence");
    }
    // Unsigned 8-bit silence is the middle value, 128.
    ff::av_samples_set_silence(silence->extended_data, 0, samples, like.Channels, like.SampleFormat);
    // With no timestamp, the silence stays out of SyncAudio and FollowInputTime when it is fed
    // through ResampleAudio, which only syncs frames that carry a pts.
    silence->pts = AV_NOPTS_VALUE;
    return silence;
}

// Keeps Layout when the encoder lists no layouts or lists it; else takes
// the first it lists of as many channels, when it lists one.
void FitChannelLayout(const AVCodec* codec, AVChannelLayout& layout)
{
    if (!codec->ch_layouts) return;
    const AVChannelLayout* alike = nullptr;
    // The list ends at an entry with no channels. For a stereo layout whose mask the encoder
    // lacks, the first listed two-channel layout is copied over it; if no listed layout has that
    // count, the layout is kept.
    for (const AVChannelLayout* listed = codec->ch_layouts; listed->nb_channels; ++listed) {
        if (listed->nb_channels != layout.nb_channels) continue;
        if (ChannelMaskOf(*listed) == ChannelMaskOf(layout)) return;
        if (!alike) alike = listed;
    }
    if (alike) ff::av_channel_layout_copy(&layout, alike);
}

}

void TOutputStream::SetUpAudio(const TInputStream& input)
{
    AVSampleFormat wanted = options_.SampleFormat != AV_SAMPLE_FMT_NONE ? options_.SampleFormat : input.Info.SampleFormat;
    encoder_->sample_fmt = wanted;
    if (codec_->sample_fmts) {
        bool listed = false;
        for (const AVSampleFormat* f = codec_->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) listed |= *f == wanted;
        if (!listed) {
            // The first listed format is the fallback. For a lossless codec, an error is logged
            // when it stores fewer bytes per sample, as s16 (2) under s32 (4).
            encoder_->sample_fmt = codec_->sample_fmts[0];
            const AVCodecDescriptor* descriptor = ff::avcodec_descriptor_get(codec_->id);
            if (descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS) &&
                ff::av_get_bytes_per_sample(encoder_->sample_fmt) < ff::av_get_bytes_per_sample(wanted))
                FFLogger().Log(nullptr, llError, "Convertion will not be lossless");
            FFLogger().Log(nullptr, llWarning,
                           Format("Incompatible sample format \"%s\" for codec \"%s\", auto-selecting format \"%s\"",
                                  SampleFormatName(wanted), codec_->name, SampleFormatName(encoder_->sample_fmt)));
        }
    }
    int rate = options_.AudioSampleRate > 0 ? options_.AudioSampleRate : input.Info.SampleRate;
    if (codec_->supported_samplerates) {
        // Picks the listed rate nearest the wanted one, the earlier on a tie: 22050 against 8000,
        // 16000, 24000 and 48000 gives 24000, 1950 away rather than 6050.
        int best = codec_->supported_samplerates[0];
        for (const int* r = codec_->supported_samplerates; *r; ++r)
            if (std::abs(*r - rate) < std::abs(best - rate)) best = *r;
        if (best != rate)
            FFLogger().Log(nullptr, llWarning, Format("Requested sampling rate unsupported using closest supported (%d)", best));
        rate = best;
    }
    encoder_->sample_rate = rate;
    // A time base of one over the rate makes every pts a sample count, which nextAudioPts_ relies
    // on.
    encoder_->time_base = {1, rate};
    // As many channels as the input's keep their places; another count takes its default layout.
    const int channels = options_.AudioChannels > 0 ? options_.AudioChannels : input.Info.Channels;
    SetChannelLayout(encoder_->ch_layout, channels, channels == input.Info.Channels ? input.Info.ChannelMask : 0);
    FitChannelLayout(codec_, encoder_->ch_layout);
    // Values at or below -99999 leave the quality unset; any other turns on fixed-quality mode.
    if (options_.AudioQuality > -99999) {
        encoder_->flags |= AV_CODEC_FLAG_QSCALE;
        encoder_->global_quality = static_cast<int>(QP2Lambda * options_.AudioQuality);
    }
    // The resampler converts into the encoder's format, rate and layout, so it is built only once
    // all three are settled; the FIFO then holds samples in that same format.
    CreateResampler();
    // Capacity starts at one sample, and av_audio_fifo_write grows it as sound arrives.
    fifo_ = ff::av_audio_fifo_alloc(encoder_->sample_fmt, encoder_->ch_layout.nb_channels, 1);
    if (!fifo_) throw FFmpegException("av_fifo_alloc fail");
}

void TOutputStream::CreateResampler()
{
    AVChannelLayout inputLayout{};
    SetChannelLayout(inputLayout, input_.Channels, input_.ChannelMask);
    Check(ff::swr_alloc_set_opts2(&resampler_, &encoder_->ch_layout, encoder_->sample_fmt, encoder_->sample_rate,
                                  &inputLayout, input_.SampleFormat, input_.SampleRate, 0, nullptr),
          Format("Can not resample %d channels @ %d Hz to %d channels @ %d Hz", input_.Channels, input_.SampleRate,
                 encoder_->ch_layout.nb_channels, encoder_->sample_rate));
    // 256 is unity volume, so 128 halves it to 0.5; the conversion then runs internally in planar
    // float.
    if (options_.AudioVolume != 256) {
        // The resampler's matrix carries the volume.
        ff::av_opt_set_double(resampler_, "rematrix_volume", options_.AudioVolume / 256.0, 0);
        ff::av_opt_set_int(resampler_, "internal_sample_fmt", AV_SAMPLE_FMT_FLTP, 0);
    }
    Check(ff::swr_init(resampler_), Format("Can not resample %d channels @ %d Hz to %d channels @ %d Hz", input_.Channels,
                                           input_.SampleRate, encoder_->ch_layout.nb_channels, encoder_->sample_rate));
}

void TOutputStream::CheckSoundLayout(const AVFrame* frame)
{
    int channels = frame->ch_layout.nb_channels;
    uint64_t mask = ChannelMaskOf(frame->ch_layout);
    if (frame->sample_rate == input_.SampleRate && frame->format == input_.SampleFormat && channels == input_.Channels &&
        mask == input_.ChannelMask)
        return;
    FFLogger().Log(nullptr, llInfo,
                   Format("Input stream #%d.%d frame changed from rate:%d fmt:%s ch:%d to rate:%d fmt:%s ch:%d",
                          SourceFile, SourceStream, input_.SampleRate, SampleFormatName(input_.SampleFormat),
                          input_.Channels, frame->sample_rate, SampleFormatName(frame->format), channels));
    // Samples still inside the old resampler are drained into the FIFO first; with a null frame,
    // this call does not come back here.
    ResampleAudio(nullptr, false);
    ff::swr_free(&resampler_);
    input_.SampleRate = frame->sample_rate;
    input_.SampleFormat = static_cast<AVSampleFormat>(frame->format);
    input_.Channels = channels;
    input_.ChannelMask = mask;
    CreateResampler();
}

bool TOutputStream::SyncAudio(AVFrame*& frame, AVFrame*& owned)
{
    const int rate = encoder_->sample_rate;
    // Where the frame's time asks the sound to be, against where it is.
    int64_t placed = nextAudioPts_ + ff::av_audio_fifo_size(fifo_) + ff::swr_get_delay(resampler_, rate);
    // Placed counts encoder-rate samples that already have times, those waiting in the FIFO and
    // those still inside the resampler. SyncTime is taken as microseconds: at 44100 Hz, a time of
    // 1000000 asks for sample 44100, and 44000 placed gives a delta of 100, beyond the 50
    // tolerated.
    double delta = SyncTime(frame->pts) / 1e6 * rate - placed;
    if (std::fabs(delta) <= 50) return true;
    int method = options_.AudioSyncMethod;
    // At the start, or past the drift threshold in seconds (0.1 at 48000 Hz is 4800 samples),
    // samples are dropped or silence is added. Smaller drift is only compensated, and only with a
    // method above 1.
    if (isStart_ || std::fabs(delta) > options_.AudioDriftThreshold * rate) {
        // The delta is turned into input-rate samples, since the frame cut or padded is still at
        // input rate: -4410 at 44100 becomes -2205 for a 22050 input.
        int64_t samples = std::llround(delta * input_.SampleRate / rate);
        if (samples < 0) {
            Verbose(counters_, Format("discarding %d audio samples", int(-delta)));
            int64_t dropped = -samples;
            // A frame dropped whole leaves the start to the next one.
            if (dropped >= frame->nb_samples) return false;
            isStart_ = false;
            AVFrame* rest = ff::av_frame_alloc();
            if (!rest) throw FFmpegException("Could not alloc buffer.");
            rest->format = frame->format;
            rest->sample_rate = frame->sample_rate;
            rest->nb_samples = frame->nb_samples - static_cast<int>(dropped);
            int result = ff::av_channel_layout_copy(&rest->ch_layout, &frame->ch_layout);
            if (result >= 0) result = ff::av_frame_get_buffer(rest, 0);
            if (result < 0) {
                ff::av_frame_free(&rest);
                Check(result, "Audio sync");
            }
            ff::av_samples_copy(rest->extended_data, frame->extended_data, 0, static_cast<int>(dropped), rest->nb_samples,
                                input_.Channels, input_.SampleFormat);
            rest->pts = frame->pts;
            // Owned takes the new frame so that ResampleAudio frees it; the caller's frame is left
            // as it was.
            frame = owned = rest;
        } else if (samples > 0) {
            isStart_ = false;
            Verbose(counters_, Format("adding %d audio samples of silence", int(delta)));
            // Silence is capped at INT_MAX / 64 samples. It is resampled before the frame itself
            // continues in ResampleAudio, so it lands in the FIFO ahead of it.
            AVFrame* silence = Silence(input_, static_cast<int>(std::min<int64_t>(samples, INT_MAX / 64)));
            int saved = options_.AudioSyncMethod;
            // The sync method is off while the silence passes and is restored on every path,
            // exceptions included.
            options_.AudioSyncMethod = 0;
            try {
                ResampleAudio(silence, false);
            } catch (...) {
                options_.AudioSyncMethod = saved;
                ff::av_frame_free(&silence);
                throw;
            }
            options_.AudioSyncMethod = saved;
            ff::av_frame_free(&silence);
        }
    } else if (method > 1) {
        // The method caps the samples corrected at once: method 10 with delta 37 gives 10, spread
        // over one second of encoder samples.
        int compensation = std::clamp(static_cast<int>(delta), -method, method);
        Verbose(counters_, Format("compensating audio timestamp drift:%f compensation:%d in:%d", delta, compensation, rate));
        Check(ff::swr_set_compensation(resampler_, compensation, rate), "Audio resampler");
    }
    return true;
}

void TOutputStream::FollowInputTime(const AVFrame* frame)
{
    // Without a sync method the sound's times follow the input's over a gap;
    // sound that overlaps what was written goes on after it, as a muxer takes
    // no times that go back, and a few samples are the rounding of the times.
    const int rate = encoder_->sample_rate;
    int64_t wanted = std::llround(SyncTime(frame->pts) / 1e6 * rate) - ff::av_audio_fifo_size(fifo_) - ff::swr_get_delay(resampler_, rate);
    // Times only move forward, and only by more than 50 samples. With nextAudioPts_ at 1000, a
    // wanted 1200 jumps there and leaves a gap, while 1030 is ignored.
    if (wanted - nextAudioPts_ > 50) nextAudioPts_ = wanted;
}

void TOutputStream::ResampleAudio(AVFrame* frame, bool flush)
{
    AVFrame* owned = nullptr;
    if (frame) {
        CheckSoundLayout(frame);
        if (frame->pts != AV_NOPTS_VALUE) {
            // The frame's end: 1024 samples at 48000 Hz add 21333, rounded from 21333.3.
            fedUntil_ = frame->pts + ff::av_rescale(frame->nb_samples, 1000000, frame->sample_rate);
            if (options_.AudioSyncMethod && !SyncAudio(frame, owned)) return;
            if (!options_.AudioSyncMethod) FollowInputTime(frame);
        }
    }
    int inSamples = frame ? frame->nb_samples : 0;
    // Room for everything the resampler may hand out, at encoder rate, plus 32 spare: 1024 samples
    // going from 44100 to 48000 with nothing held give 1115 + 32 = 1147.
    int room = static_cast<int>(ff::av_rescale(ff::swr_get_delay(resampler_, input_.SampleRate) + inSamples,
                                               encoder_->sample_rate, input_.SampleRate)) + 32;
    AVFrame* converted = ff::av_frame_alloc();
    if (!converted) {
        ff::av_frame_free(&owned);
        throw FFmpegException("Could not alloc buffer.");
    }
    converted->format = encoder_->sample_fmt;
    converted->nb_samples = room;
    ff::av_channel_layout_copy(&converted->ch_layout, &encoder_->ch_layout);
    int result = ff::av_frame_get_buffer(converted, 0);
    if (result >= 0) {
        result = ff::swr_convert(resampler_, converted->extended_data, room,
                                 frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inSamples);
        if (result > 0) result = ff::av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted->extended_data), result);
    }
    ff::av_frame_free(&converted);
    ff::av_frame_free(&owned);
    Check(result, "Audio resampling");
    EncodeFifo(flush);
    if (flush) Encode(nullptr);
}

void TOutputStream::EncodeFifo(bool flush)
{
    bool variable = encoder_->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
    int frameSize = encoder_->frame_size > 0 && !variable ? encoder_->frame_size : 1024;
    bool smallLast = variable || (encoder_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    while (ff::av_audio_fifo_size(fifo_) >= frameSize || (flush && ff::av_audio_fifo_size(fifo_) > 0)) {
        // At the audio frame limit, the rest stays in the FIFO unencoded.
        if (frameNumber_ >= options_.FrameLimits[AVMEDIA_TYPE_AUDIO]) return;
        int samples = std::min(frameSize, ff::av_audio_fifo_size(fifo_));
        AVFrame* frame = ff::av_frame_alloc();
        if (!frame) throw FFmpegException("Could not alloc buffer.");
        frame->format = encoder_->sample_fmt;
        frame->sample_rate = encoder_->sample_rate;
        // A short last frame is padded with silence unless the codec accepts it short: 300 samples
        // left for a 1152-sample frame get 852 of silence.
        frame->nb_samples = samples < frameSize && !smallLast ? frameSize : samples;
        ff::av_channel_layout_copy(&frame->ch_layout, &encoder_->ch_layout);
        int result = ff::av_frame_get_buffer(frame, 0);
        if (result >= 0) result = ff::av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame->extended_data), samples);
        if (result >= 0 && frame->nb_samples > samples)
            ff::av_samples_set_silence(frame->extended_data, samples, frame->nb_samples - samples,
                                       encoder_->ch_layout.nb_channels, encoder_->sample_fmt);
        frame->pts = nextAudioPts_;
        nextAudioPts_ += samples;
        syncOpts_ = nextAudioPts_;
        ++frameNumber_;
        // The frame is freed on both paths, and a buffer or FIFO error is thrown only after the
        // free; the pts above advanced by the samples read, not the padded size.
        try {
            if (result >= 0) Encode(frame);
        } catch (...) {
            ff::av_frame_free(&frame);
            throw;
        }
        ff::av_frame_free(&frame);
        Check(result, "Audio FIFO");
    }
}
