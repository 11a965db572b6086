/*
 * Builds and drives one stream of an output file, which either copies an input stream's packets or
 * encodes decoded pictures, sound and subtitles. A stream is made by the constructor, set up
 * against its input by Open, fed through SendFrame, CopyPacket or SendSubtitle, and finished by
 * End. Encoded packets reach Deliver either at once or later from a TEncodeWorker thread, through
 * the encodes_ queue that all streams share. Every packet then goes through WritePacket, which
 * first completes the pending encodes so that packets keep their order, and then through the
 * bitstream filter chain if there is one. fedUntil_ and lastPts_ record, in microseconds, how far
 * the stream has got.
 */
#include "FFOutput.h"

#include "FFLog.h"
#include "SysUtils.h"

#include <climits>
#include <cstring>
#include <system_error>

namespace {

// libavcodec's lambda of one quantiser step.
constexpr double QP2Lambda = 118.0;
// The engine's own clock (AV_TIME_BASE units): start times, subtitle times, input.Pts and
// fedUntil_ are all counted in it.
constexpr AVRational Microseconds = {1, 1000000};
// Upper size of one encoded subtitle; SendSubtitle sizes subtitleBuffer_ to it once and gives it
// to the encoder as the limit.
constexpr int SubtitleBufferSize = 1024 * 1024;
// Jobs an encoder's thread may have waiting before the run waits for it. A
// source that draws its pictures on every processor leaves the encoder
// behind for the while it draws: the jobs in hand see it through that, each
// holding its picture. A stream that waits waits for every job handed over
// before its oldest, and the sound's jobs come about twice as often as the
// pictures': with four, a conversion's reading waited on the encoders for
// 0.5 ms a frame, with eight for 0.08 ms.
constexpr size_t kMostPendingEncodes = 8;

// Negative FFmpeg results become an exception carrying the error text for what failed; zero and
// positive results pass through.
void Check(int code, const std::string& what)
{
    if (code < 0) throw FFmpegException(ErrorText(what, code));
}

void EngineLog(TLogLevel level, const std::string& message)
{
    FFLogger().Log(nullptr, level, message);
}

// The codec FFmpeg's muxer writes by default for a kind of stream.
const AVCodec* DefaultEncoder(AVFormatContext* output, AVMediaType type)
{
    // av_guess_codec judges by the output format and the file's name; AV_CODEC_ID_NONE gives null,
    // which ChooseEncoder reports as having no default encoder.
    AVCodecID id = ff::av_guess_codec(output->oformat, nullptr, output->url, nullptr, type);
    return id == AV_CODEC_ID_NONE ? nullptr : ff::avcodec_find_encoder(id);
}

// An empty name takes the muxer's default. tag is passed through to FindEncoderByName, which may
// set it.
const AVCodec* ChooseEncoder(AVFormatContext* output, AVMediaType type, const std::string& name, uint32_t& tag,
                             int strictness)
{
    const AVCodec* codec = name.empty() ? DefaultEncoder(output, type) : FindEncoderByName(name, tag);
    if (!codec) throw FFmpegException(name.empty() ? "Could not find a default encoder" : "Unknown encoder '" + name + "'");
    if (codec->type != type) throw FFmpegException("Invalid encoder type '" + name + "'");
    // strictness is the default codec context's strict_std_compliance; an experimental encoder
    // passes only at FF_COMPLIANCE_EXPERIMENTAL or below.
    if ((codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) && strictness > FF_COMPLIANCE_EXPERIMENTAL) {
        std::string message = Format("%s '%s' is experimental and might produce bad results.\r\n"
                                     "Add '-strict experimental' if you want to use it.",
                                     "encoder", codec->name);
        // The first encoder registered for the same id may be one that is not experimental, so the
        // message can suggest it.
        const AVCodec* other = ff::avcodec_find_encoder(codec->id);
        if (other && !(other->capabilities & AV_CODEC_CAP_EXPERIMENTAL))
            message += Format("\r\nOr use the non experimental %s '%s'.", "encoder", other->name);
        throw FFmpegException(message);
    }
    return codec;
}

// Video, audio and subtitle read their own field; every other media type reads DataCodec.
const std::string& CodecName(AVMediaType type, const TEngineOptions& options)
{
    switch (type) {
    case AVMEDIA_TYPE_VIDEO:
        return options.VideoCodec;
    case AVMEDIA_TYPE_AUDIO:
        return options.AudioCodec;
    case AVMEDIA_TYPE_SUBTITLE:
        return options.SubtitleCodec;
    default:
        return options.DataCodec;
    }
}

// Types other than video, audio and subtitle get 0, which Create writes to the stream as no forced
// tag.
uint32_t CodecTag(AVMediaType type, const TEngineOptions& options)
{
    return type == AVMEDIA_TYPE_VIDEO ? options.VideoTag : type == AVMEDIA_TYPE_AUDIO ? options.AudioTag
                                                          : type == AVMEDIA_TYPE_SUBTITLE ? options.SubtitleTag
                                                                                          : 0;
}

const std::vector<std::string>& BitstreamFilters(AVMediaType type, const TEngineOptions& options)
{
    // A reference has to be returned for other media types, so an empty static list stands in for
    // them.
    static const std::vector<std::string> none;
    return type == AVMEDIA_TYPE_VIDEO ? options.VideoBitstreamFilters
           : type == AVMEDIA_TYPE_AUDIO ? options.AudioBitstreamFilters
           : type == AVMEDIA_TYPE_SUBTITLE ? options.SubtitleBitstreamFilters
                                           : none;
}

const std::string& Language(AVMediaType type, const TEngineOptions& options)
{
    static const std::string none;
    return type == AVMEDIA_TYPE_VIDEO ? options.VideoLanguage : type == AVMEDIA_TYPE_AUDIO ? options.AudioLanguage
                                                              : type == AVMEDIA_TYPE_SUBTITLE ? options.SubtitleLanguage
                                                                                              : none;
}

}

// libxvid and libfaac, when this build lacks them, fall back to mpeg4 and aac. For libxvid the
// XVID tag is set only if no tag was given. A name that is no encoder's is then tried as a codec's
// name.
const AVCodec* FindEncoderByName(const std::string& name, uint32_t& tag)
{
    std::string lookup = name;
    if (name == "libxvid" && !ff::avcodec_find_encoder_by_name("libxvid")) {
        lookup = "mpeg4";
        if (!tag) tag = MKTAG('X', 'V', 'I', 'D');
        EngineLog(llInfo, "Encoder libxvid not available, using mpeg4 with the XVID tag");
    } else if (name == "libfaac" && !ff::avcodec_find_encoder_by_name("libfaac")) {
        lookup = "aac";
        EngineLog(llInfo, "Encoder libfaac not available, using aac");
    }
    if (const AVCodec* codec = ff::avcodec_find_encoder_by_name(lookup.c_str())) return codec;
    // A codec's name ("h264") finds its first encoder, as ids never do here.
    const AVCodecDescriptor* descriptor = ff::avcodec_descriptor_get_by_name(lookup.c_str());
    return descriptor ? ff::avcodec_find_encoder(descriptor->id) : nullptr;
}

// Free runs on any failure, so whatever Create has made so far is released: a constructor that
// throws never reaches its destructor.
TOutputStream::TOutputStream(AVFormatContext* output, int fileIndex, AVMediaType type, const TEngineOptions& options,
                             const TOptionContext& context, TRunCounters& counters)
    : output_(output), fileIndex_(fileIndex), type_(type), options_(options), counters_(counters)
{
    try {
        Create(context);
    } catch (...) {
        Free();
        throw;
    }
}

void TOutputStream::Create(const TOptionContext& context)
{
    // A working frame and packet, reused for every frame and packet the stream handles.
    work_ = ff::av_frame_alloc();
    packet_ = ff::av_packet_alloc();
    if (!work_ || !packet_) throw FFmpegException("Could not alloc output stream");
    // Only the codec name "copy" selects copying. A data stream must copy, as the check below
    // enforces.
    copy_ = CodecName(type_, options_) == "copy";
    if (type_ == AVMEDIA_TYPE_DATA && !copy_) {
        EngineLog(llError, "Data stream encoding not supported yet (only streamcopy)");
        throw FFmpegException("Data stream encoding not supported yet (only streamcopy)");
    }
    uint32_t tag = CodecTag(type_, options_);
    // tag is passed by reference: choosing libxvid's fallback can set it, and the value reaches
    // the stream below.
    if (!copy_) CreateEncoder(context, tag);
    int64_t flags = SWS_BICUBIC;
    // If the scale context's sws_flags cannot be read, bicubic scaling is kept.
    if (ff::av_opt_get_int(context.ScaleContext(), "sws_flags", 0, &flags) >= 0) scaleFlags_ = static_cast<int>(flags);
    // Each comma-separated time is parsed as a duration: "0,10,20" gives 0, 10000000 and 20000000
    // microseconds.
    if (!options_.ForcedKeyFrames.empty()) {
        std::string rest = options_.ForcedKeyFrames;
        while (!rest.empty()) forcedKeyFrames_.push_back(ParseTimeOrFail("force_key_frames", SplitAt(rest, ','), true));
    }
    // Last: FFmpeg cannot take a stream out of a file again, and one that
    // failed half-made would stay in it.
    stream_ = ff::avformat_new_stream(output_, nullptr);
    if (!stream_) throw FFmpegException("Could not alloc stream");
    // Entries are checked in order, so the last one matching this stream's index gives its id.
    for (const auto& [index, id] : options_.StreamIds)
        if (index == stream_->index) stream_->id = id;
    // SetUpCopy reads this back as the tag the user forced before copying the input's parameters
    // over it.
    stream_->codecpar->codec_tag = tag;
    const std::string& language = Language(type_, options_);
    // The language is written only when it is given for this kind of stream.
    if (!language.empty()) ff::av_dict_set(&stream_->metadata, "language", language.c_str(), 0);
}

TOutputStream::~TOutputStream()
{
    Free();
}

// Every pointer is nulled once it is freed, so a second call does nothing. The stream leaves the
// shared queue and its worker is reset before the encoder context that the worker was given is
// freed.
void TOutputStream::Free()
{
    if (encodes_) encodes_->Forget(this);
    encodes_ = nullptr;
    worker_.reset();
    if (passLog_) std::fclose(passLog_);
    passLog_ = nullptr;
    ff::av_bsf_free(&bitstreamFilter_);
    ff::avfilter_graph_free(&graph_);
    ff::swr_free(&resampler_);
    if (fifo_) ff::av_audio_fifo_free(fifo_);
    fifo_ = nullptr;
    // stats_in holds the pass-2 log buffer from SetUpTwoPass and is freed separately, ahead of the
    // context.
    if (encoder_) ff::av_freep(&encoder_->stats_in);
    ff::avcodec_free_context(&encoder_);
    ff::av_dict_free(&encoderOptions_);
    ff::av_frame_free(&work_);
    ff::av_packet_free(&packet_);
}

void TOutputStream::CreateEncoder(const TOptionContext& context, uint32_t tag)
{
    AVCodecContext* defaults = context.CodecContext(type_);
    codec_ = ChooseEncoder(output_, type_, CodecName(type_, options_), tag, defaults->strict_std_compliance);
    encoder_ = ff::avcodec_alloc_context3(codec_);
    if (!encoder_) throw FFmpegException("Could not alloc output stream");
    // Only options that are marked for encoding and for this stream's media kind are copied from
    // the defaults; data streams never get here.
    int kind = type_ == AVMEDIA_TYPE_VIDEO ? AV_OPT_FLAG_VIDEO_PARAM
               : type_ == AVMEDIA_TYPE_AUDIO ? AV_OPT_FLAG_AUDIO_PARAM
                                             : AV_OPT_FLAG_SUBTITLE_PARAM;
    context.ApplyOptions(encoder_, defaults, AV_OPT_FLAG_ENCODING_PARAM | kind, codec_);
    // The per-kind options are kept in encoderOptions_ until OpenEncoder. "threads" and the video
    // encoder's private options are set on top of them and replace keys of the same name.
    AVDictionary* kindOptions = type_ == AVMEDIA_TYPE_VIDEO ? context.VideoOptions()
                                : type_ == AVMEDIA_TYPE_AUDIO ? context.AudioOptions()
                                                              : context.SubtitleOptions();
    ff::av_dict_copy(&encoderOptions_, kindOptions, 0);
    if (!options_.Threads.empty()) ff::av_dict_set(&encoderOptions_, "threads", options_.Threads.c_str(), 0);
    if (type_ == AVMEDIA_TYPE_VIDEO)
        for (const auto& [key, value] : options_.PrivateVideoOptions)
            ff::av_dict_set(&encoderOptions_, key.c_str(), value.c_str(), 0);
    // The encoder knows its tag before it opens: an MPEG-4 stream tagged
    // XVID is written the way decoders expect of one.
    encoder_->codec_tag = tag;
}

void TOutputStream::Open(const TInputStream& input, const TEngineSettings& settings, int tablePosition,
                         const TCopyRefusals& refusals)
{
    // The input's description is kept for later use.
    input_ = input.Info;
    if (copy_) {
        SetUpCopy(input, settings, refusals);
    } else {
        if (type_ == AVMEDIA_TYPE_VIDEO) SetUpVideo(input);
        if (type_ == AVMEDIA_TYPE_AUDIO) SetUpAudio(input);
        if (type_ == AVMEDIA_TYPE_SUBTITLE) {
            // A microsecond time base, which is the unit of the pts that SendSubtitle gives the
            // encoder.
            encoder_->time_base = Microseconds;
            encoder_->width = input.Info.Width;
            encoder_->height = input.Info.Height;
            if (input.Decoder && input.Decoder->subtitle_header) {
                // One extra zeroed byte leaves the copied header followed by a zero.
                encoder_->subtitle_header = static_cast<uint8_t*>(ff::av_mallocz(input.Decoder->subtitle_header_size + 1));
                if (!encoder_->subtitle_header) throw FFmpegException("av_malloc failed");
                std::memcpy(encoder_->subtitle_header, input.Decoder->subtitle_header, input.Decoder->subtitle_header_size);
                encoder_->subtitle_header_size = input.Decoder->subtitle_header_size;
            }
        }
        // Two-pass flags, stats_in and x264's "stats" option must all be set before avcodec_open2
        // reads them.
        SetUpTwoPass(settings, tablePosition);
        OpenEncoder();
        // Pictures and sound are encoded beside the run's reading. Not where
        // each packet's statistics are written as it comes: they tell the
        // stream's state at that moment.
        if ((type_ == AVMEDIA_TYPE_VIDEO || type_ == AVMEDIA_TYPE_AUDIO) && counters_.Encodes && !passLog_ &&
            !counters_.OnVideoStats) {
            try {
                // encodes_ is set only after the worker exists, so Encode uses the queue only
                // while there is a worker.
                worker_ = std::make_unique<TEncodeWorker>(encoder_, type_ == AVMEDIA_TYPE_VIDEO && GraphOnlyConverts());
                encodes_ = counters_.Encodes;
            } catch (const std::system_error&) {
                // No thread to be had: the stream encodes in line, as it always could.
            }
        }
    }
    // The chain is built from the stream's final codec parameters, whether copied or taken from
    // the opened encoder.
    CreateBitstreamFilters();
    // End drains nothing for a stream that never got this far.
    opened_ = true;
}

void TOutputStream::SetUpCopy(const TInputStream& input, const TEngineSettings& settings, const TCopyRefusals& refusals)
{
    // A copy needs an input stream to take its parameters from.
    if (!input.Stream) throw FFmpegException("invalid codec_type of output stream");
    const AVCodecParameters* source = input.Stream->codecpar;
    if (source->extradata_size > INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)
        throw FFmpegException("icodec.extradata_size is invalid (too large)");
    // The tag Create wrote from the options is saved before the parameter copy overwrites it; 0
    // means none was forced.
    uint32_t tag = stream_->codecpar->codec_tag;
    Check(ff::avcodec_parameters_copy(stream_->codecpar, source), "Codec parameters");
    AVCodecParameters* target = stream_->codecpar;
    // The input's tag stays where the output format has no table of its own
    // or its table agrees; else the muxer chooses one.
    if (!tag) {
        // The input's tag is dropped only when the output's table maps that tag to a different
        // codec and has its own tag for the codec: 0 then lets the muxer pick.
        const AVCodecTag* const* table = output_->oformat->codec_tag;
        if (table && ff::av_codec_get_id(table, source->codec_tag) != source->codec_id &&
            ff::av_codec_get_tag(table, source->codec_id) != 0)
            tag = 0;
        else
            tag = source->codec_tag;
    }
    target->codec_tag = tag;
    EngineLog(llDebug, Format("Stream #%d.%d copies the packets as they are: this FFmpeg has no parser change of "
                              "their headers",
                              fileIndex_, stream_->index));
    // Packets keep the input's time base. For video with a known average frame rate, a base finer
    // than 2 ms (such as 1/90000) becomes the frame interval, e.g. 1/25 at 25 fps, unless
    // CopyTimeBase is set.
    stream_->time_base = input.Stream->time_base;
    if (!settings.CopyTimeBase && input.Info.Type == AVMEDIA_TYPE_VIDEO && input.Stream->avg_frame_rate.num &&
        av_q2d(input.Stream->time_base) < 0.002)
        stream_->time_base = av_inv_q(input.Stream->avg_frame_rate);
    switch (type_) {
    case AVMEDIA_TYPE_AUDIO:
        // 256 is the unchanged volume; any other value needs decoded sound.
        if (options_.AudioVolume != 256) throw FFmpegException("-acodec copy and -vol are incompatible (frames are not decoded)");
        if (refusals.AudioHook)
            throw FFmpegException("-acodec copy and AudioHook are incompatible (frames are not decoded)");
        // block_align is cleared for AC3 and for MP3 whose block_align is 1.
        if ((target->block_align == 1 && target->codec_id == AV_CODEC_ID_MP3) || target->codec_id == AV_CODEC_ID_AC3)
            target->block_align = 0;
        break;
    case AVMEDIA_TYPE_VIDEO:
        if (refusals.VideoHooks)
            throw FFmpegException("-vcodec copy and VideoHook are incompatible (frames are not decoded)");
        if (refusals.FrameHooks)
            throw FFmpegException("-vcodec copy and FrameHook are incompatible (frames are not decoded)");
        if (refusals.Plugins) throw FFmpegException("-vcodec copy and -vhook are incompatible (frames are not decoded)");
        if (refusals.Preview)
            throw FFmpegException("-vcodec copy and PostHooks are incompatible (frames are not decoded)");
        // The stream's own sample aspect ratio is preferred, then the codec parameters', then 0/1
        // for unknown.
        stream_->sample_aspect_ratio = input.Stream->sample_aspect_ratio.num ? input.Stream->sample_aspect_ratio
                                       : source->sample_aspect_ratio.num ? source->sample_aspect_ratio
                                                                         : AVRational{0, 1};
        // The option is the frame's shape; the pixel shape is that times height over width. 16/9
        // at 720x576 gives 1.4222, i.e. 64/45. A missing size counts as 4x3.
        if (options_.AspectRatio > 0) {
            int height = source->height ? source->height : 3, width = source->width ? source->width : 4;
            stream_->sample_aspect_ratio = ff::av_d2q(options_.AspectRatio * height / width, 255);
        }
        target->sample_aspect_ratio = stream_->sample_aspect_ratio;
        break;
    case AVMEDIA_TYPE_SUBTITLE:
    case AVMEDIA_TYPE_DATA:
        break;
    default:
        throw FFmpegException("invalid codec_type of output stream");
    }
}

void TOutputStream::SetUpTwoPass(const TEngineSettings& settings, int tablePosition)
{
    // Two passes are a video encoder's: sound is encoded alike in both.
    if (!options_.Pass || type_ != AVMEDIA_TYPE_VIDEO) return;
    // Pass 1 sets PASS1; any other nonzero pass sets PASS2.
    encoder_->flags |= options_.Pass == 1 ? AV_CODEC_FLAG_PASS1 : AV_CODEC_FLAG_PASS2;
    std::string prefix = settings.PassLogFile.empty() ? "ffmpeg2pass" : settings.PassLogFile;
    // For example "ffmpeg2pass-0.log". The table position keeps streams' logs apart, and the name
    // is cut to 1023 characters.
    passLogName_ = Format("%s-%d.log", prefix, tablePosition).substr(0, 1023);
    if (std::strcmp(codec_->name, "libx264") == 0) {
        // x264 writes and reads its statistics itself, under the name it is given.
        EngineLog(llVerbose, Format("libx264 keeps its two-pass statistics in %s itself", passLogName_));
        ff::av_dict_set(&encoderOptions_, "stats", passLogName_.c_str(), 0);
        return;
    }
    // Pass 1 only writes: Deliver appends each packet's statistics to this file.
    if (options_.Pass == 1) {
        passLog_ = std::fopen(passLogName_.c_str(), "wb");
        if (!passLog_) throw FFmpegException(Format("Cannot write log file %s for pass-1 encoding", passLogName_));
        return;
    }
    // Pass 2 reads the whole log into one buffer, which the encoder reads as stats_in and Free
    // releases.
    uint8_t* buffer = nullptr;
    int size = 0;
    int result = ReadFileToMemory(passLogName_.c_str(), buffer, size);
    if (result == AVERROR(ENOMEM))
        throw FFmpegException(Format("Could not allocate file buffer: Error reading log file \"%s\" for pass-2 encoding",
                                     passLogName_));
    if (result < 0)
        throw FFmpegException(
            Format("Cannot read file: Error reading log file \"%s\" for pass-2 encoding", passLogName_));
    encoder_->stats_in = reinterpret_cast<char*>(buffer);
}

void TOutputStream::OpenEncoder()
{
    // Muxers that want global headers get them from the encoder's extradata rather than in band.
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // avcodec_open2 takes out the entries it uses, so it gets a copy and encoderOptions_ stays
    // whole. Without a "threads" entry the encoder picks its own thread count.
    AVDictionary* copy = nullptr;
    ff::av_dict_copy(&copy, encoderOptions_, 0);
    if (!ff::av_dict_get(copy, "threads", nullptr, 0)) ff::av_dict_set(&copy, "threads", "auto", 0);
    int result = ff::avcodec_open2(encoder_, codec_, &copy);
    ff::av_dict_free(&copy);
    if (result < 0) {
        std::string message = Format("Error while opening encoder for output stream #%d.%d (%s) - maybe incorrect "
                                     "parameters such as bit_rate, rate, width or height. Please check error log "
                                     "message to find out more detail information.",
                                     fileIndex_, stream_->index, MediaTypeName(type_));
        EngineLog(llError, ErrorText(codec_->name, result));
        EngineLog(llError, message);
        throw FFmpegException(message);
    }
    // Parameters are read back only after opening, when the encoder has set extradata and its
    // final time base.
    Check(ff::avcodec_parameters_from_context(stream_->codecpar, encoder_), "Codec parameters");
    stream_->time_base = encoder_->time_base;
    if (type_ == AVMEDIA_TYPE_VIDEO) stream_->avg_frame_rate = encoder_->framerate;
}

void TOutputStream::CreateBitstreamFilters()
{
    const std::vector<std::string>& names = BitstreamFilters(type_, options_);
    if (names.empty()) return;
    std::string chain;
    // The names are joined as "a,b" and parsed as one chain.
    for (const std::string& name : names) chain += (chain.empty() ? "" : ",") + name;
    Check(ff::av_bsf_list_parse_str(chain.c_str(), &bitstreamFilter_), "Bitstream filters " + chain);
    // The input parameters and time base must be set before av_bsf_init. The output parameters are
    // copied back so the muxer sees the filtered stream.
    Check(ff::avcodec_parameters_copy(bitstreamFilter_->par_in, stream_->codecpar), "Bitstream filters " + chain);
    bitstreamFilter_->time_base_in = stream_->time_base;
    Check(ff::av_bsf_init(bitstreamFilter_), "Bitstream filters " + chain);
    Check(ff::avcodec_parameters_copy(stream_->codecpar, bitstreamFilter_->par_out), "Bitstream filters " + chain);
}

int64_t TOutputStream::OutputTime() const
{
    // 0 until the stream has been fed anything.
    return fedUntil_ == AV_NOPTS_VALUE ? 0 : fedUntil_;
}

// A null frame marks the end of the input. Frames arriving after the end, and frames for copies,
// are ignored; subtitle and data streams take no frames here.
void TOutputStream::SendFrame(AVFrame* frame)
{
    if (ended_ || copy_) return;
    if (!frame) {
        End();
        return;
    }
    if (type_ == AVMEDIA_TYPE_VIDEO)
        FilterVideo(frame);
    else if (type_ == AVMEDIA_TYPE_AUDIO)
        ResampleAudio(frame, false);
}

// Runs once. Pictures left in the filters and sound left in the resampler are encoded first, then
// every pending encode is completed, and last a null packet flushes the bitstream filter chain.
void TOutputStream::End()
{
    if (ended_) return;
    ended_ = true;
    if (!opened_) return;
    if (!copy_ && type_ == AVMEDIA_TYPE_VIDEO) DrainFilters(true, true);
    if (!copy_ && type_ == AVMEDIA_TYPE_AUDIO) ResampleAudio(nullptr, true);
    if (encodes_) encodes_->CompleteAll();
    if (bitstreamFilter_) WriteFiltered(nullptr);
}

void TOutputStream::CopyPacket(const AVPacket* packet, const TInputStream& input, int64_t startTime)
{
    if (ended_) return;
    // A copy starts with a key frame: what comes before it cannot be decoded.
    if (frameNumber_ == 0 && !(packet->flags & AV_PKT_FLAG_KEY) && !counters_.CopyInitialNonKey) return;
    AVRational base = stream_->time_base;
    // Inputs joined one after another may count their times in other units.
    const AVRational from = input.Stream->time_base;
    // The start time moves into the output base and is subtracted, so output times count from it.
    // With a start of 2 s and a base of 1/25, start is 50, and an input pts of 270000 in 1/90000
    // (3 s) becomes 75 - 50 = 25.
    int64_t start = ff::av_rescale_q(startTime, Microseconds, base);
    ff::av_packet_unref(packet_);
    Check(ff::av_packet_ref(packet_, packet), "Stream copy");
    packet_->pts = packet->pts != AV_NOPTS_VALUE ? ff::av_rescale_q(packet->pts, from, base) - start : AV_NOPTS_VALUE;
    // A packet without a dts takes the input stream's current time, which is in microseconds.
    packet_->dts = (packet->dts != AV_NOPTS_VALUE ? ff::av_rescale_q(packet->dts, from, base)
                                                  : ff::av_rescale_q(input.Pts, Microseconds, base)) -
                   start;
    packet_->duration = ff::av_rescale_q(packet->duration, from, base);
    packet_->stream_index = stream_->index;
    // The end time uses the pts, or the dts if there is no pts, plus the duration; fedUntil_ keeps
    // the largest end seen.
    int64_t end = ff::av_rescale_q((packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts) + packet_->duration,
                                   base, Microseconds);
    fedUntil_ = fedUntil_ == AV_NOPTS_VALUE ? end : std::max(fedUntil_, end);
    ++frameNumber_;
    ++syncOpts_;
    WritePacket(packet_);
}

void TOutputStream::SendSubtitle(const AVSubtitle* subtitle, int64_t pts)
{
    if (ended_ || copy_) return;
    if (pts == AV_NOPTS_VALUE) {
        if (counters_.ExitOnError) throw FFmpegException("Subtitle packets must have a pts");
        EngineLog(llError, "Subtitle packets must have a pts");
        return;
    }
    // The buffer is allocated on the first subtitle only.
    if (subtitleBuffer_.empty()) subtitleBuffer_.resize(SubtitleBufferSize);
    // DVB subtitles are shown by one packet and cleared by another.
    bool dvb = encoder_->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
    AVSubtitle copy = *subtitle;
    // The display delay in ms is moved into the pts in µs, and the end is kept as a length. With
    // pts 5000000, start 500 and end 3500, this gives pts 5500000, end 3000 and start 0.
    copy.pts = pts + int64_t(copy.start_display_time) * 1000;
    copy.end_display_time -= copy.start_display_time;
    copy.start_display_time = 0;
    for (int pass = 0; pass < (dvb ? 2 : 1); ++pass) {
        // The second DVB packet carries no rectangles and clears the screen.
        if (pass == 1) copy.num_rects = 0;
        int size = ff::avcodec_encode_subtitle(encoder_, subtitleBuffer_.data(), SubtitleBufferSize, &copy);
        if (size < 0) throw FFmpegException("Subtitle encoding failed");
        ff::av_packet_unref(packet_);
        Check(ff::av_new_packet(packet_, size), "Subtitle encoding");
        std::memcpy(packet_->data, subtitleBuffer_.data(), size);
        packet_->stream_index = stream_->index;
        packet_->pts = ff::av_rescale_q(copy.pts, Microseconds, stream_->time_base);
        packet_->duration = ff::av_rescale_q(copy.end_display_time, {1, 1000}, stream_->time_base);
        // start_display_time is 0 here, so the first packet gets no offset and the clearing packet
        // gets 90 times end_display_time.
        if (dvb) packet_->pts += 90 * (pass == 0 ? copy.start_display_time : copy.end_display_time);
        packet_->dts = packet_->pts;
        // This overwrites fedUntil_ with the subtitle's end rather than keeping the largest end.
        fedUntil_ = ff::av_rescale_q(packet_->pts + packet_->duration, stream_->time_base, Microseconds);
        ++frameNumber_;
        WritePacket(packet_);
    }
}

void TOutputStream::Encode(AVFrame* frame, TFramePreparation prepare)
{
    // Without a worker, the frame is encoded in the calling thread and its packets are written at
    // once.
    if (!worker_) {
        Deliver(RunEncoder(encoder_, frame));
        return;
    }
    // At the limit, the shared queue completes jobs until this stream's oldest job has been taken.
    if (worker_->Pending() >= kMostPendingEncodes) encodes_->CompleteThrough(this);
    // The worker holds its own reference to the frame, so the caller's frame may be unreferenced
    // once this returns. A null frame is passed on as the flush.
    AVFrame* copy = frame ? ff::av_frame_clone(frame) : nullptr;
    if (frame && !copy) throw FFmpegException("Could not alloc buffer.");
    // This is read before prepare is moved away. graphJobsThrough_ records the count of jobs
    // handed over up to the latest one that uses the filter graph.
    const bool usesGraph = static_cast<bool>(prepare);
    worker_->Submit(copy, std::move(prepare));
    encodes_->Push(this);
    ++jobsHandedOver_;
    if (usesGraph) graphJobsThrough_ = jobsHandedOver_;
}

void TOutputStream::CompleteOldest()
{
    // The shared queue calls this; jobsTaken_ and jobsHandedOver_ count the same jobs, so their
    // difference is what is still pending.
    ++jobsTaken_;
    Deliver(worker_->TakeOldest());
}

void TOutputStream::SettleGraph()
{
    while (jobsTaken_ < graphJobsThrough_ && worker_->Pending() > 0) encodes_->CompleteThrough(this);
}

void TOutputStream::Deliver(TEncodeResult result)
{
    // Failures are checked in order: preparing, then sending. A failure while receiving is thrown
    // only after the packets already received are written.
    if (result.Preparing) throw FFmpegException(ErrorText("Video filters", result.Error));
    const char* failure = type_ == AVMEDIA_TYPE_VIDEO ? "Video encoding failed" : "Audio encoding failed";
    if (result.Sending) throw FFmpegException(ErrorText(failure, result.Error));
    for (TEncodedPacket& encoded : result.Packets) {
        AVPacket* packet = encoded.Packet;
        size_t sideSize = 0;
        if (const uint8_t* stats = ff::av_packet_get_side_data(packet, AV_PKT_DATA_QUALITY_STATS, &sideSize);
            stats && sideSize >= 8) {
            // Quality is a little-endian 32-bit value in lambda units: 590 gives a quantiser of 5.
            // Byte 4 is the picture type and byte 5 the count of error planes, at most 3 of which
            // are read, 8 bytes each from offset 8. Each plane is read only if its 8 bytes fit.
            quality_ = (stats[0] | stats[1] << 8 | stats[2] << 16 | uint32_t(stats[3]) << 24) / QP2Lambda;
            lastPictureType_ = ff::av_get_picture_type_char(static_cast<AVPictureType>(stats[4]));
            for (int plane = 0; plane < std::min<int>(3, stats[5]) && sideSize >= size_t(16 + 8 * plane); ++plane)
                std::memcpy(&lastError_[plane], stats + 8 + 8 * plane, 8);
        }
        std::copy(encoded.TotalError, encoded.TotalError + 3, totalError_);
        lastFrameSize_ = packet->size;
        if (passLog_ && !encoded.Stats.empty()) std::fprintf(passLog_, "%s", encoded.Stats.c_str());
        if (type_ == AVMEDIA_TYPE_VIDEO && counters_.OnVideoStats) counters_.OnVideoStats(*this, packet->size);
        // Packets come in the encoder's time base and are written in the stream's.
        ff::av_packet_rescale_ts(packet, encoder_->time_base, stream_->time_base);
        packet->stream_index = stream_->index;
        WritePacket(packet);
    }
    if (result.Error < 0) throw FFmpegException(ErrorText(failure, result.Error));
}

void TOutputStream::WritePacket(AVPacket* packet)
{
    // Every packet encoded before this one is written first, as it would
    // have been without the encoders' threads.
    if (counters_.Encodes && !counters_.Encodes->Completing()) counters_.Encodes->CompleteAll();
    // WriteFiltered clears bitstreamFilter_ while it writes each filtered packet, so that call
    // comes back here and writes directly.
    if (bitstreamFilter_) {
        WriteFiltered(packet);
        return;
    }
    bytes_ += packet->size;
    int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (pts != AV_NOPTS_VALUE) {
        // A video encoder leaves its packets' length unset: a picture lasts
        // one tick of its time base.
        int64_t length = packet->duration > 0 || !encoder_ || type_ != AVMEDIA_TYPE_VIDEO
                             ? packet->duration
                             : ff::av_rescale_q(1, encoder_->time_base, stream_->time_base);
        int64_t end = ff::av_rescale_q(pts + length, stream_->time_base, Microseconds);
        if (lastPts_ == AV_NOPTS_VALUE || end > lastPts_) lastPts_ = end;
    }
    // IOStart holds the time the write began, only while the muxer call runs, and INT64_MAX at all
    // other times.
    if (counters_.IOStart) *counters_.IOStart = ff::av_gettime();
    int result = ff::av_interleaved_write_frame(output_, packet);
    if (counters_.IOStart) *counters_.IOStart = INT64_MAX;
    if (result < 0) throw FFmpegException(ErrorText("av_interleaved_write_frame()", result));
}

void TOutputStream::WriteFiltered(AVPacket* packet)
{
    // A null packet flushes the chain.
    int result = ff::av_bsf_send_packet(bitstreamFilter_, packet);
    AVPacket* filtered = ff::av_packet_alloc();
    // Every packet the chain has ready is drained; EAGAIN or EOF ends the loop normally.
    while (result >= 0) {
        result = ff::av_bsf_receive_packet(bitstreamFilter_, filtered);
        if (result < 0) break;
        filtered->stream_index = stream_->index;
        // The chain is detached so that the nested WritePacket writes straight to the muxer. It is
        // put back whether that write succeeds or throws.
        AVBSFContext* chain = bitstreamFilter_;
        bitstreamFilter_ = nullptr;
        try {
            WritePacket(filtered);
        } catch (...) {
            bitstreamFilter_ = chain;
            ff::av_packet_free(&filtered);
            throw;
        }
        bitstreamFilter_ = chain;
        ff::av_packet_unref(filtered);
    }
    ff::av_packet_free(&filtered);
    if (result >= 0 || result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
    std::string message = Format("%s failed for stream %d, codec %s", bitstreamFilter_->filter->name, stream_->index,
                                 encoder_ ? encoder_->codec->name : "copy") +
                          ": " + ErrorText("", result).substr(2);
    // Other filter errors stop the run only with ExitOnError; otherwise they are logged and the
    // packet is lost.
    if (counters_.ExitOnError) throw FFmpegException(message);
    EngineLog(llError, message);
}
