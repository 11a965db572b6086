/*
 * Opens an input stream's decoder and runs packets through it or past it, keeping the stream's
 * clock in microseconds. OpenDecoder must run before DecodePacket, which uses stream.Decoder; the
 * destructor frees it. DecodePacket and SkipPacket keep the clock by the same rule: NextPts starts
 * from Pts when unset, a packet's dts resets both, and each frame or packet moves NextPts forward
 * by its length. Subtitles are decoded in a single call; video and audio go through send and
 * receive, and each frame is handed to a callback and then unreferenced.
 */
#include "FFInputStream.h"

#include "FFLog.h"
#include "FFOptions.h"
#include "FFUtils.h"
#include "SysUtils.h"

namespace {

// The clock's time base: rescaling a stream time into it gives microseconds.
constexpr AVRational Microseconds = {1, 1000000};

std::string StreamName(const TInputStream& stream)
{
    // For file 0, stream 1 this gives "input stream #0.1" followed by the media type name in
    // parentheses.
    return Format("input stream #%d.%d (%s)", stream.File, stream.Index, MediaTypeName(stream.Info.Type));
}

// How long a picture of the stream lasts, in microseconds.
int64_t PictureLength(const TInputStream& stream, const AVFrame* frame)
{
    // A stream with no known frame rate is taken as 25 frames per second.
    AVRational rate = stream.Info.FrameRate.num > 0 ? stream.Info.FrameRate : AVRational{25, 1};
    // One picture lasts den/num seconds times (1 + repeat_pict). For example, 30000/1001 with
    // repeat_pict 1 gives 1000000*2002/30000 = 66733, and 25/1 with no frame gives 40000.
    return ff::av_rescale(1000000, int64_t(rate.den) * (frame ? 1 + frame->repeat_pict : 1), rate.num);
}

}

TInputStream::~TInputStream()
{
    // Releases the context that OpenDecoder allocated.
    ff::avcodec_free_context(&Decoder);
}

void OpenDecoder(TInputStream& stream, const std::string& forcedName, const TOptionContext* codecs)
{
    const AVCodecParameters* parameters = stream.Stream->codecpar;
    // A forced decoder name wins over the codec id that the container reports.
    const AVCodec* codec = forcedName.empty() ? ff::avcodec_find_decoder(parameters->codec_id)
                                              : ff::avcodec_find_decoder_by_name(forcedName.c_str());
    if (!codec) {
        std::string message = Format("Decoder (codec id %d) not found for %s", int(parameters->codec_id), StreamName(stream));
        FFLogger().Log(nullptr, llError, message);
        throw FFmpegException(message);
    }
    stream.Decoder = ff::avcodec_alloc_context3(codec);
    if (!stream.Decoder) throw FFmpegException("Could not alloc buffer.");
    // This result is checked only after the options are applied. A failure here skips
    // avcodec_open2 and reaches the error below.
    int result = ff::avcodec_parameters_to_context(stream.Decoder, parameters);
    // The decoder works in the packets' time base; DecodePacket rescales its timestamps from that
    // same base.
    stream.Decoder->pkt_timebase = stream.Stream->time_base;
    AVDictionary* options = nullptr;
    const AVMediaType type = stream.Info.Type;
    // Only these three types get codec options; any other stream opens with an empty dictionary.
    if (codecs && (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_SUBTITLE)) {
        int kind = type == AVMEDIA_TYPE_VIDEO   ? AV_OPT_FLAG_VIDEO_PARAM
                   : type == AVMEDIA_TYPE_AUDIO ? AV_OPT_FLAG_AUDIO_PARAM
                                                : AV_OPT_FLAG_SUBTITLE_PARAM;
        // Options set on the context for this media type are applied, limited to decoding options
        // of that kind.
        codecs->ApplyOptions(stream.Decoder, codecs->CodecContext(type), AV_OPT_FLAG_DECODING_PARAM | kind, codec);
        // This is a copy, because avcodec_open2 removes from the dictionary the entries that it
        // uses.
        ff::av_dict_copy(&options,
                         type == AVMEDIA_TYPE_VIDEO   ? codecs->VideoOptions()
                         : type == AVMEDIA_TYPE_AUDIO ? codecs->AudioOptions()
                                                      : codecs->SubtitleOptions(),
                         0);
    }
    if (result >= 0) result = ff::avcodec_open2(stream.Decoder, codec, &options);
    // The dictionary is freed on success too. Any entries left in it are options the decoder did
    // not take, and they are dropped without a message.
    ff::av_dict_free(&options);
    if (result < 0) {
        std::string message = "Error while opening decoder for " + StreamName(stream);
        FFLogger().Log(nullptr, llError, message);
        throw FFmpegException(message);
    }
}

int DecodePacket(TInputStream& stream, const AVPacket* packet, AVFrame* work, const TDecodedFrame& frame,
                 const TDecodedSubtitle& subtitle, int verbose)
{
    // On the first call, NextPts is seeded from Pts, which starts at 0.
    if (stream.NextPts == AV_NOPTS_VALUE) stream.NextPts = stream.Pts;
    const AVRational base = stream.Stream->time_base;
    // A dts resets both times. For example, dts 90000 with base 1/90000 gives 1000000. A null
    // (draining) packet leaves them unchanged.
    if (packet && packet->dts != AV_NOPTS_VALUE) stream.Pts = stream.NextPts = ff::av_rescale_q(packet->dts, base, Microseconds);
    AVCodecContext* decoder = stream.Decoder;
    if (stream.Info.Type == AVMEDIA_TYPE_SUBTITLE) {
        // Subtitles have nothing to drain.
        if (!packet) return 0;
        AVSubtitle decoded = {};
        int got = 0;
        if (ff::avcodec_decode_subtitle2(decoder, &decoded, &got, const_cast<AVPacket*>(packet)) < 0) return -1;
        if (got) {
            // The subtitle's time is the packet pts when it has one; otherwise it is the clock set
            // from the dts above.
            int64_t pts = packet->pts != AV_NOPTS_VALUE ? ff::av_rescale_q(packet->pts, base, Microseconds) : stream.Pts;
            // The subtitle is freed on both paths, so a callback that throws does not leak it.
            try {
                subtitle(&decoded, pts);
            } catch (...) {
                ff::avsubtitle_free(&decoded);
                throw;
            }
            ff::avsubtitle_free(&decoded);
        }
        return 0;
    }
    if (stream.Info.Type != AVMEDIA_TYPE_VIDEO && stream.Info.Type != AVMEDIA_TYPE_AUDIO) return -1;
    // A null packet starts draining. AVERROR_EOF means draining was already under way, and frames
    // can still be received below.
    int result = ff::avcodec_send_packet(decoder, packet);
    if (result < 0 && result != AVERROR_EOF) return -1;
    // Takes every frame that is ready. EAGAIN (more input needed) or EOF (fully drained) ends the
    // call with 0.
    for (int decoded = 0;; ++decoded) {
        result = ff::avcodec_receive_frame(decoder, work);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
        if (result < 0) return -1;
        // decoded == 1 means this is the second frame from a real packet. Draining is never
        // reported.
        if (packet && decoded == 1 && ((!stream.MultiPacketWarned && verbose > 0) || verbose > 1)) {
            FFLogger().Log(nullptr, llError, Format("Multiple frames in a packet from stream %d", packet->stream_index));
            stream.MultiPacketWarned = true;
        }
        int64_t pts = work->best_effort_timestamp;
        // Without a best-effort timestamp, the frame is taken to start at the predicted time.
        stream.Pts = pts != AV_NOPTS_VALUE ? ff::av_rescale_q(pts, base, Microseconds) : stream.NextPts;
        // Audio advances by the samples' length: 1024 samples at 44100 Hz give 23220 microseconds.
        // A zero sample rate adds nothing.
        if (stream.Info.Type == AVMEDIA_TYPE_AUDIO)
            stream.NextPts = stream.Pts + (work->sample_rate ? ff::av_rescale(work->nb_samples, 1000000, work->sample_rate) : 0);
        else
            stream.NextPts = stream.Pts + PictureLength(stream, work);
        // The callback sees pts in microseconds, not in the stream time base.
        work->pts = stream.Pts;
        frame(work);
        // The work frame is emptied so it can take the next result. The callback must take its own
        // reference to keep the data.
        ff::av_frame_unref(work);
    }
}

void SkipPacket(TInputStream& stream, const AVPacket* packet)
{
    // Same seeding as in DecodePacket, so decoded and skipped streams keep one kind of clock.
    if (stream.NextPts == AV_NOPTS_VALUE) stream.NextPts = stream.Pts;
    const AVRational base = stream.Stream->time_base;
    // Without a dts, the packet is taken to start at the predicted time.
    if (packet->dts != AV_NOPTS_VALUE) stream.Pts = stream.NextPts = ff::av_rescale_q(packet->dts, base, Microseconds);
    else stream.Pts = stream.NextPts;
    // The packet's own duration is used first. Otherwise audio advances by the codec frame size at
    // the sample rate and video by one picture; other types keep NextPts.
    if (packet->duration > 0)
        stream.NextPts += ff::av_rescale_q(packet->duration, base, Microseconds);
    else if (stream.Info.Type == AVMEDIA_TYPE_AUDIO && stream.Info.SampleRate > 0)
        stream.NextPts += ff::av_rescale(stream.Stream->codecpar->frame_size, 1000000, stream.Info.SampleRate);
    else if (stream.Info.Type == AVMEDIA_TYPE_VIDEO)
        stream.NextPts += PictureLength(stream, nullptr);
}
