// The picture side of an output stream: the encoder's settings, the filter
// graph that scales and converts the input's pictures, and the video sync
// method that writes each picture as often as the output's frame rate asks.
#include "FFOutput.h"

#include "FFHooks.h"
#include "FFLog.h"
#include "SysUtils.h"
#include "vf_rotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Microseconds is the time base of every picture time fed to the filter graph (the buffer source
// is built with time_base=1/1000000), of forced key frame times before SetUpVideo rescales them,
// and of fedUntil_.
constexpr AVRational Microseconds = {1, 1000000};
// Multiplies a quantiser into the lambda units of global_quality: QScale 3 gives 354.
constexpr double QP2Lambda = 118.0;

// Turns a negative library result into an exception with a readable text; zero and positive
// results pass.
void Check(int code, const std::string& what)
{
    if (code < 0) throw FFmpegException(ErrorText(what, code));
}

// The format an encoder gets pictures of format Input in. A lossy encoder
// takes the first it lists, the 4:2:0 one that every player decodes: the
// nearest to RGB would be 4:4:4, which H.264 writes only in a profile few
// players know and Theora players seldom show. A lossless one takes the
// format that loses least, so that its pictures stay exact.
AVPixelFormat ChoosePixelFormat(const AVCodec* codec, const AVPixelFormat* formats, AVPixelFormat input)
{
    // An encoder that lists no formats gets the input's format unchanged.
    if (!formats) return input;
    // If the encoder lists the wanted format, it is used as is and nothing needs converting.
    for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == input) return input;
    const AVCodecDescriptor* descriptor = ff::avcodec_descriptor_get(codec->id);
    if (descriptor && !(descriptor->props & AV_CODEC_PROP_LOSSY))
        return ff::avcodec_find_best_pix_fmt_of_list(formats, input, 0, nullptr);
    return formats[0];
}

// The formats an encoder takes at a strictness. The JPEG encoders list YUV
// of limited range too, but take it only when the strictness is unofficial
// or below: else they refuse to open.
const AVPixelFormat* PixelFormatsOf(const AVCodec* codec, int strictness)
{
    static const AVPixelFormat mjpeg[] = {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_NONE};
    static const AVPixelFormat mjpegUnofficial[] = {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV420P,
                                                    AV_PIX_FMT_YUV422P, AV_PIX_FMT_NONE};
    static const AVPixelFormat ljpeg[] = {AV_PIX_FMT_BGR24,    AV_PIX_FMT_BGRA,     AV_PIX_FMT_BGR0,
                                          AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUVJ422P,
                                          AV_PIX_FMT_NONE};
    static const AVPixelFormat ljpegUnofficial[] = {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUVJ444P,
                                                    AV_PIX_FMT_YUV420P,  AV_PIX_FMT_YUV422P,  AV_PIX_FMT_YUV444P,
                                                    AV_PIX_FMT_BGRA,     AV_PIX_FMT_NONE};
    // Lower compliance values are less strict, so unofficial and experimental levels both get the
    // wider lists.
    const bool unofficial = strictness <= FF_COMPLIANCE_UNOFFICIAL;
    if (codec->id == AV_CODEC_ID_MJPEG) return unofficial ? mjpegUnofficial : mjpeg;
    if (codec->id == AV_CODEC_ID_LJPEG) return unofficial ? ljpegUnofficial : ljpeg;
    // Every other codec uses its own list, which may be null; ChoosePixelFormat then keeps the
    // input's format.
    return codec->pix_fmts;
}

// "start,end,q/start,end,q...": q above 0 a quantiser, else a quality factor of -q/100.
void ParseRcOverride(AVCodecContext* encoder, const std::string& text)
{
    std::vector<RcOverride> entries;
    std::string rest = text;
    // Each pass takes one slash-separated entry until nothing is left.
    while (!rest.empty()) {
        std::string entry = SplitAt(rest, '/');
        int start = 0, end = 0, q = 0;
        // One malformed entry fails the whole string. For example, "0,100,-50" gives qscale 0 with
        // quality factor 0.5, and "10,20,4" gives qscale 4 with factor 1.
        if (std::sscanf(entry.c_str(), "%d,%d,%d", &start, &end, &q) != 3) throw FFmpegException("error parsing rc_override");
        RcOverride o = {};
        o.start_frame = start;
        o.end_frame = end;
        o.qscale = q > 0 ? q : 0;
        o.quality_factor = q > 0 ? 1.0f : -q / 100.0f;
        entries.push_back(o);
    }
    // An empty text leaves the encoder without overrides.
    if (entries.empty()) return;
    // The entries are copied into library memory, so the encoder holds them after the local vector
    // is gone.
    encoder->rc_override = static_cast<RcOverride*>(ff::av_malloc(entries.size() * sizeof(RcOverride)));
    if (!encoder->rc_override) throw FFmpegException("Could not alloc buffer.");
    std::memcpy(encoder->rc_override, entries.data(), entries.size() * sizeof(RcOverride));
    encoder->rc_override_count = static_cast<int>(entries.size());
}

// An empty matrix gives null, which leaves the encoder's default matrix in place.
uint16_t* CopyMatrix(const std::vector<uint16_t>& matrix)
{
    if (matrix.empty()) return nullptr;
    // The buffer is sized for a full 8x8 matrix of 64 entries, whatever the vector's length.
    auto* copy = static_cast<uint16_t*>(ff::av_malloc(64 * sizeof(uint16_t)));
    if (!copy) throw FFmpegException("Could not alloc buffer.");
    std::copy(matrix.begin(), matrix.end(), copy);
    return copy;
}

// Used in log lines and in the graph's format filter; an unknown format prints as "none".
const char* PixelFormatName(int format)
{
    const char* name = ff::av_get_pix_fmt_name(static_cast<AVPixelFormat>(format));
    return name ? name : "none";
}

}

// The pixel format must be chosen before ConfigureVideoFilters, whose last filter converts to
// encoder_->pix_fmt. The graph's first build sets the encoder's size, which the final check
// compares with the input.
void TOutputStream::SetUpVideo(const TInputStream& input)
{
    AVPixelFormat wanted = options_.PixelFormat != AV_PIX_FMT_NONE ? options_.PixelFormat : input.Info.PixelFormat;
    encoder_->pix_fmt = ChoosePixelFormat(codec_, PixelFormatsOf(codec_, encoder_->strict_std_compliance), wanted);
    if (encoder_->pix_fmt != wanted && wanted != AV_PIX_FMT_NONE && encoder_->pix_fmt != AV_PIX_FMT_NONE)
        FFLogger().Log(nullptr, llWarning,
                       Format("Incompatible pixel format \"%s\" for codec \"%s\", auto-selecting format \"%s\"",
                              PixelFormatName(wanted), codec_->name, PixelFormatName(encoder_->pix_fmt)));
    if (encoder_->pix_fmt == AV_PIX_FMT_NONE) throw FFmpegException("Video pixel format is unknown, stream cannot be encoded");
    // Falls back from the option, to the input's rate, to 25 frames per second.
    AVRational rate = options_.FrameRate.num > 0 ? options_.FrameRate
                      : input.Info.FrameRate.num > 0 ? input.Info.FrameRate
                                                     : AVRational{25, 1};
    if (codec_->supported_framerates && !options_.ForceFps)
        rate = codec_->supported_framerates[ff::av_find_nearest_q_idx(rate, codec_->supported_framerates)];
    // The time base is one frame, so output positions count frames: 30000/1001 gives 1001/30000.
    encoder_->time_base = {rate.den, rate.num};
    encoder_->framerate = rate;
    bool variable = output_->oformat->flags & AVFMT_VARIABLE_FPS;
    int sync = options_.VideoSyncMethod;
    // A time base under a millisecond means above 1000 fps. The warning is given only for
    // constant-rate sync, either asked for as method 1 or chosen automatically for a muxer without
    // variable frame rates.
    if (av_q2d(encoder_->time_base) < 0.001 && (sync == 1 || (sync < 0 && !variable)))
        ff::av_log(output_, AV_LOG_WARNING, "Frame rate very high for a muxer not effciciently supporting it.\n"
                                            "Please consider specifiying a lower framerate, a different muxer or -vsync 2\n");
    if (options_.Intra) encoder_->gop_size = 0;
    if (options_.QScale > 0) {
        encoder_->flags |= AV_CODEC_FLAG_QSCALE;
        encoder_->global_quality = static_cast<int>(QP2Lambda * options_.QScale);
    }
    if (options_.Psnr) encoder_->flags |= AV_CODEC_FLAG_PSNR;
    // The encoder counts DC precision above 8 bits, so 8 becomes 0 and 10 becomes 2.
    if (options_.DCPrecision > 0) encoder_->intra_dc_precision = options_.DCPrecision - 8;
    if (options_.BitsPerRawSample > 0) encoder_->bits_per_raw_sample = options_.BitsPerRawSample;
    if (!options_.RcOverride.empty()) ParseRcOverride(encoder_, options_.RcOverride);
    encoder_->intra_matrix = CopyMatrix(options_.IntraMatrix);
    encoder_->inter_matrix = CopyMatrix(options_.InterMatrix);
    if (encoder_->rc_buffer_size && !encoder_->rc_initial_buffer_occupancy)
        encoder_->rc_initial_buffer_occupancy = encoder_->rc_buffer_size * 3 / 4;
    // Forced key times become frame positions, so ForcedKeyAt can compare them with syncOpts_.
    for (int64_t& time : forcedKeyFrames_) time = ff::av_rescale_q(time, Microseconds, encoder_->time_base);
    ConfigureVideoFilters();
    // Pictures passed on unscaled and unconverted keep their depth and chroma siting.
    if (input.Stream && encoder_->width == input.Info.Width && encoder_->height == input.Info.Height &&
        encoder_->pix_fmt == input.Info.PixelFormat) {
        encoder_->chroma_sample_location = input.Stream->codecpar->chroma_location;
        if (options_.BitsPerRawSample <= 0) encoder_->bits_per_raw_sample = input.Stream->codecpar->bits_per_raw_sample;
    }
}

void TOutputStream::ConfigureVideoFilters()
{
    // Each call builds a new graph; CheckPictureLayout and ChangeSource free the old one first.
    graph_ = ff::avfilter_graph_alloc();
    if (!graph_) throw FFmpegException("Could not alloc filter graph");
    // One thread: the graph's own pool (a thread per processor) waited on
    // its threads for every picture, costing more than the conversion it
    // shared out and swinging with the machine's load; the encoder has threads.
    graph_->nb_threads = 1;
    // The scaler flags reach every scale filter the graph makes, including ones it inserts itself
    // to convert formats.
    graph_->scale_sws_opts = ff::av_strdup(Format("flags=0x%X", scaleFlags_).c_str());
    AVRational aspect = input_.SampleAspect.num > 0 ? input_.SampleAspect : AVRational{1, 1};
    // Picture times must be fed in microseconds. A missing sample aspect is given as 1/1.
    std::string sourceArgs = Format("video_size=%dx%d:pix_fmt=%d:time_base=1/1000000:pixel_aspect=%d/%d", input_.Width,
                                    input_.Height, int(input_.PixelFormat), aspect.num, aspect.den);
    Check(ff::avfilter_graph_create_filter(&source_, ff::avfilter_get_by_name("buffer"), "src", sourceArgs.c_str(),
                                           nullptr, graph_),
          "Video source");
    Check(ff::avfilter_graph_create_filter(&sink_, ff::avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                           graph_),
          "Video sink");
    std::vector<std::string> chain;
    if (options_.Deinterlace) chain.push_back("yadif");
    // A graph made again for other pictures keeps the encoder's size.
    bool again = encoder_->width > 0;
    int width = again ? encoder_->width : options_.FrameWidth > 0 ? options_.FrameWidth : input_.Width;
    int height = again ? encoder_->height : options_.FrameHeight > 0 ? options_.FrameHeight : input_.Height;
    // On the first build a scale filter is added only when the size changes. For example, 640x480
    // to 320x240 gives "scale=320:240" ahead of the user's filters.
    if (!again && (width != input_.Width || height != input_.Height))
        chain.push_back(Format("scale=%d:%d", width, height));
    if (!options_.VideoFilters.empty()) chain.push_back(TranslateRotateFilter(options_.VideoFilters));
    // On a rebuild the scale comes after the user's filters, so a new 1280x720 input still reaches
    // the encoder at 320x240.
    if (again) chain.push_back(Format("scale=%d:%d", width, height));
    // The format filter is always last, so the sink gives exactly the encoder's format.
    chain.push_back(std::string("format=pix_fmts=") + PixelFormatName(encoder_->pix_fmt));
    std::string description;
    // For example, this yields "yadif,scale=320:240,format=pix_fmts=yuv420p".
    for (const std::string& part : chain) description += (description.empty() ? "" : ",") + part;

    AVFilterInOut* outputs = ff::avfilter_inout_alloc();
    AVFilterInOut* inputs = ff::avfilter_inout_alloc();
    if (!outputs || !inputs) {
        ff::avfilter_inout_free(&outputs);
        ff::avfilter_inout_free(&inputs);
        throw FFmpegException("Could not alloc filter graph");
    }
    // The description's open input "in" is bound to the source, and its open output "out" to the
    // sink.
    outputs->name = ff::av_strdup("in");
    outputs->filter_ctx = source_;
    inputs->name = ff::av_strdup("out");
    inputs->filter_ctx = sink_;
    int result = ff::avfilter_graph_parse_ptr(graph_, description.c_str(), &inputs, &outputs, nullptr);
    // Both lists are freed whether or not parsing succeeded; configuring runs only after a
    // successful parse.
    ff::avfilter_inout_free(&outputs);
    ff::avfilter_inout_free(&inputs);
    if (result >= 0) result = ff::avfilter_graph_config(graph_, nullptr);
    if (result < 0) {
        // Drops the first two characters of the text made for an empty name, keeping only the
        // error's own wording.
        std::string text = ErrorText("", result).substr(2);
        throw FFmpegException(text.empty() ? "Error opening filters!" : "Error opening filters: " + text);
    }
    // A rebuild keeps the encoder's size and aspect, which an opened encoder cannot change.
    if (again) return;
    encoder_->width = ff::av_buffersink_get_w(sink_);
    encoder_->height = ff::av_buffersink_get_h(sink_);
    // AspectRatio is a display aspect; the sample aspect is that times height over width. For
    // example, 16/9 at 720x576 gives 1.4222, which becomes 64/45.
    AVRational sampleAspect = options_.AspectRatio > 0
                                  ? ff::av_d2q(options_.AspectRatio * encoder_->height / encoder_->width, 255)
                                  : ff::av_buffersink_get_sample_aspect_ratio(sink_);
    encoder_->sample_aspect_ratio = stream_->sample_aspect_ratio = sampleAspect;
}

void TOutputStream::CheckPictureLayout(const AVFrame* frame)
{
    // Only a change of size or format rebuilds the graph; other frame changes pass through.
    if (frame->width == input_.Width && frame->height == input_.Height && frame->format == input_.PixelFormat) return;
    FFLogger().Log(nullptr, llInfo,
                   Format("Input stream #%d.%d frame changed from size:%dx%d fmt:%s to size:%dx%d fmt:%s", SourceFile,
                          SourceStream, input_.Width, input_.Height, PixelFormatName(input_.PixelFormat), frame->width,
                          frame->height, PixelFormatName(frame->format)));
    // Closing the source flushes the old graph's pictures into the encoder before the graph goes,
    // without ending the encoder.
    DrainFilters(true, false);
    ff::avfilter_graph_free(&graph_);
    input_.Width = frame->width;
    input_.Height = frame->height;
    input_.PixelFormat = static_cast<AVPixelFormat>(frame->format);
    ConfigureVideoFilters();
}

void TOutputStream::ChangeSource(int source, int sourceFile, int sourceStream, const TProgramStreamInfo& input)
{
    // A new source drops the old sync clock.
    Source = SyncSource = source;
    SyncClock = nullptr;
    SourceFile = sourceFile;
    SourceStream = sourceStream;
    bool sameLayout = type_ == AVMEDIA_TYPE_VIDEO
                          ? input.Width == input_.Width && input.Height == input_.Height &&
                                input.PixelFormat == input_.PixelFormat
                          : input.SampleRate == input_.SampleRate && input.Channels == input_.Channels &&
                                input.ChannelMask == input_.ChannelMask && input.SampleFormat == input_.SampleFormat;
    // Only an opened stream that is transcoding and not yet ended rebuilds its graph or resampler,
    // and only when the layout differs.
    if (sameLayout || ended_ || copy_ || !opened_) return;
    if (type_ == AVMEDIA_TYPE_VIDEO) {
        DrainFilters(true, false);
        ff::avfilter_graph_free(&graph_);
        // The whole info is replaced, frame rate included, which DrainFilters later uses for the
        // closing time.
        input_ = input;
        ConfigureVideoFilters();
    } else {
        // What the old resampler still holds goes out at the old rate first.
        ResampleAudio(nullptr, false);
        ff::swr_free(&resampler_);
        input_ = input;
        CreateResampler();
    }
}

bool TOutputStream::GraphOnlyConverts() const
{
    // True when the graph holds no deinterlacer and no user filters, only scaling and format
    // conversion.
    return !options_.Deinterlace && options_.VideoFilters.empty();
}

void TOutputStream::FilterVideo(AVFrame* frame)
{
    CheckPictureLayout(frame);
    // Kept so that closing the source can give an end time one frame after the last picture.
    lastInputPts_ = frame->pts;
    // Pictures without their own sample aspect take the input's.
    if (frame->sample_aspect_ratio.num == 0) frame->sample_aspect_ratio = input_.SampleAspect;
    // The conversion to the encoder's format is most of a picture's cost
    // after its reading: on a thread of the encoder's it goes on while the
    // next picture is read and the last encoded. The hooks see the
    // converted picture on this thread.
    if (worker_ && worker_->Prepares() && !HooksWantPictures()) {
        // On this path the picture's own time goes to FrameRepeats, while the graph path rescales
        // the sink's time.
        EncodePicture(frame, FrameRepeats(frame->pts), false);
        return;
    }
    SettleGraph();
    // KEEP_REF lets the caller's frame keep its data after the graph takes a reference.
    Check(ff::av_buffersrc_add_frame_flags(source_, frame, AV_BUFFERSRC_FLAG_KEEP_REF), "Video filters");
    // Only finished pictures are taken; the encoder is not ended.
    DrainFilters(false, true);
}

// The picture a preparation made, which the later copies of a picture
// written more than once take rather than convert it again.
struct TOutputStream::TConversion {
    // A clone of the first conversion's result; the destructor frees it.
    AVFrame* Picture = nullptr;
    // The first conversion's result code, which every later copy repeats.
    int Code = 0;
    // Set once, by whichever copy converts first.
    bool Done = false;
    ~TConversion() { ff::av_frame_free(&Picture); }
};

// shared is non-null only for a picture written more than once. The first call feeds the graph and
// takes one picture; later calls reuse it without feeding the graph again.
int TOutputStream::ConvertOnWorker(AVFrame* frame, int64_t pts, bool key, TConversion* shared)
{
    int code;
    if (shared && shared->Done) {
        ff::av_frame_unref(frame);
        // Once the first conversion has failed, every copy returns the same error without touching
        // the graph.
        code = shared->Code < 0 ? shared->Code : ff::av_frame_ref(frame, shared->Picture);
    } else {
        // The graph keeps every picture's time and gives one for each it takes.
        code = ff::av_buffersrc_add_frame_flags(source_, frame, 0);
        if (code >= 0) code = ff::av_buffersink_get_frame(sink_, frame);
        if (shared) {
            shared->Done = true;
            shared->Picture = code >= 0 ? ff::av_frame_clone(frame) : nullptr;
            // A failed clone is reported as ENOMEM, so later copies fail instead of using a null
            // picture.
            shared->Code = code >= 0 && !shared->Picture ? AVERROR(ENOMEM) : code;
        }
    }
    // The output place overwrites whatever time the graph gave.
    if (code >= 0) StampPicture(frame, pts, key);
    return code;
}

void TOutputStream::DrainFilters(bool close, bool endEncoder)
{
    SettleGraph();
    if (close) {
        // The end time is one frame after the last picture, in microseconds. For example, a last
        // time of 1000000 at 25/1 gives 1040000; with no picture fed yet, it is 0.
        int64_t end = lastInputPts_ == AV_NOPTS_VALUE
                          ? 0
                          : lastInputPts_ + ff::av_rescale(1000000, input_.FrameRate.den, input_.FrameRate.num);
        Check(ff::av_buffersrc_close(source_, end, 0), "Video filters");
    }
    // Sink times are rescaled to microseconds, the unit FrameRepeats expects.
    AVRational sinkBase = ff::av_buffersink_get_time_base(sink_);
    for (;;) {
        int result = ff::av_buffersink_get_frame(sink_, work_);
        // EAGAIN means the graph needs more input, so draining stops.
        if (result == AVERROR(EAGAIN)) return;
        // EOF comes only after the source was closed; only then may the encoder be flushed with a
        // null frame.
        if (result == AVERROR_EOF) {
            if (endEncoder) Encode(nullptr);
            return;
        }
        Check(result, "Video filters");
        int repeats = FrameRepeats(ff::av_rescale_q(work_->pts, sinkBase, Microseconds));
        EncodePicture(work_, repeats, true);
        // work_ is unreferenced so the next pass can reuse it.
        ff::av_frame_unref(work_);
    }
}

// sync is the frame position a picture's time asks for, and syncOpts is the next output position.
// The result is how many times the picture is written; 0 drops it.
int VideoSyncRepeats(double sync, int64_t& syncOpts, int method, bool variableFps)
{
    if (method == 0) {
        // Method 0 follows the picture's time: the position jumps to it and the picture is written
        // once.
        syncOpts = std::llrint(sync);
        return 1;
    }
    double delta = sync - syncOpts;
    // Every method other than 0 drops a picture that lags by more than 1.1 frames.
    if (delta < -1.1) return 0;
    if (method == 2 || (method < 0 && variableFps)) {
        // For example, with syncOpts 10, sync 10.8 moves the position to 11 and writes once, while
        // 9.3 drops the picture.
        if (delta <= -0.6) return 0;
        if (delta > 0.6) syncOpts = std::llrint(sync);
        return 1;
    }
    // Halves round to even, as the processor rounds.
    return delta > 1.1 ? static_cast<int>(std::lrint(delta)) : 1;
}

int TOutputStream::FrameRepeats(int64_t pts)
{
    // The output position, in frames, that the picture's time asks for.
    double sync = SyncTime(pts) / 1e6 / av_q2d(encoder_->time_base);
    int repeats = VideoSyncRepeats(sync, syncOpts_, options_.VideoSyncMethod, output_->oformat->flags & AVFMT_VARIABLE_FPS);
    if (repeats == 0) {
        ++counters_.Dropped;
        counters_.ReportChanged = true;
        if (counters_.Verbose > 2) FFLogger().Log(nullptr, llVerbose, "*** drop!");
    } else if (repeats > 1) {
        counters_.Duplicated += repeats - 1;
        counters_.ReportChanged = true;
        if (counters_.Verbose > 2) FFLogger().Log(nullptr, llVerbose, Format("*** %d dup!", repeats - 1));
    }
    // The count is capped by the frame limit's remainder: with a limit of 100, at frame 99, 3
    // copies become 1.
    return static_cast<int>(std::min<int64_t>(repeats, options_.FrameLimits[AVMEDIA_TYPE_VIDEO] - frameNumber_));
}

bool TOutputStream::HooksWantPictures() const
{
    // Hooks get pictures only when OnEncodeFrame is set and WantsEncodeFrames is absent or agrees.
    return OnEncodeFrame && (!WantsEncodeFrames || WantsEncodeFrames());
}

void TOutputStream::StampPicture(AVFrame* frame, int64_t pts, bool key) const
{
    // pts is an output position in encoder time base units.
    frame->pts = pts;
    frame->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    // The field order is set only for interlaced coding, and only when Top is given.
    if ((encoder_->flags & (AV_CODEC_FLAG_INTERLACED_ME | AV_CODEC_FLAG_INTERLACED_DCT)) && options_.Top >= 0)
        frame->top_field_first = options_.Top;
    if (options_.QScale > 0) frame->quality = encoder_->global_quality;
}

bool TOutputStream::ForcedKeyAt(int64_t pts)
{
    // Times are consumed one per call. With keys at 50 and 100, jumping from 40 to 120 makes 120 a
    // key, and 121 a key again.
    const bool key = forcedKeyIndex_ < forcedKeyFrames_.size() && pts >= forcedKeyFrames_[forcedKeyIndex_];
    if (key) ++forcedKeyIndex_;
    return key;
}

void TOutputStream::PassOutputPlace()
{
    // The frame count and the output position advance together.
    ++frameNumber_;
    ++syncOpts_;
    // The end of the last written picture in microseconds: position 51 at 1/25 gives 2040000.
    fedUntil_ = ff::av_rescale_q(syncOpts_, encoder_->time_base, Microseconds);
}

void TOutputStream::EncodePicture(AVFrame* picture, int repeats, bool converted)
{
    const bool hooked = converted && HooksWantPictures();
    // A shared conversion is needed only for an unconverted picture written more than once.
    const auto conversion = !converted && repeats > 1 ? std::make_shared<TConversion>() : nullptr;
    // A stop ends the duplicates too: a gap of hours would otherwise be filled first.
    for (int i = 0; i < repeats && !(counters_.StopRequested && *counters_.StopRequested); ++i) {
        // Taken before PassOutputPlace advances the position.
        const int64_t pts = syncOpts_;
        const bool key = ForcedKeyAt(pts);
        if (!converted) {
            // The position advances before Encode, and the callback carries its own pts and key
            // flag.
            PassOutputPlace();
            Encode(picture, [this, pts, key, conversion](AVFrame* frame) {
                return ConvertOnWorker(frame, pts, key, conversion.get());
            });
            continue;
        }
        // A picture written more than once is handed to the hooks afresh each time.
        AVFrame* copy = repeats > 1 && hooked ? ff::av_frame_clone(picture) : nullptr;
        AVFrame* frame = copy ? copy : picture;
        StampPicture(frame, pts, key);
        if (hooked && MakeHookWritable(frame))
            OnEncodeFrame(frame, static_cast<int>(frameNumber_ + 1), ff::av_rescale_q(pts, encoder_->time_base, Microseconds));
        PassOutputPlace();
        // The clone is freed whether Encode returns or throws.
        try {
            Encode(frame);
        } catch (...) {
            ff::av_frame_free(&copy);
            throw;
        }
        ff::av_frame_free(&copy);
    }
}
