#include "FFmpeg.h"

#include "FFLoad.h"
#include "MyUtils.h"
#include "SysUtils.h"
#include "UnicodeProtocol.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

constexpr int64_t NoBlockingCall = INT64_MAX;

constexpr auto CopyOption = [](auto& to, const auto& from) { to = from; };

}

TConvertThread::TConvertThread(TCustomFFmpeg* engine, TThreadPriority priority) : engine_(engine)
{
    SetPriority(priority);
}

void TConvertThread::Abandon()
{
    engine_ = nullptr;
    FreeOnTerminate = true;
}

void TConvertThread::Execute()
{
    if (TCustomFFmpeg* engine = engine_) engine->Run();
}

TCustomFFmpeg::TCustomFFmpeg(int maxFiles) : maxFiles_(maxFiles), ioStart_(NoBlockingCall)
{
    if (maxFiles < 1 || maxFiles > 512) throw EAssertionFailed("MaxFiles out of range 1..512");
    Reset();
}

TCustomFFmpeg::~TCustomFFmpeg()
{
    Stop(true);
    if (TConvertThread* thread = thread_.exchange(nullptr)) {
        // Freed from its own thread's final notification, the thread cannot
        // be waited for: it ends by itself without touching the engine.
        // Otherwise the thread may still be telling the run's end: it goes
        // once it has ended, and the wait runs nothing but what it waits for.
        if (GetCurrentThreadId() == thread->ThreadID()) {
            thread->Abandon();
        } else {
            thread->WaitFor();
            delete thread;
        }
    }
    CloseAll();
}

void TCustomFFmpeg::Release(std::unique_ptr<TCustomFFmpeg> engine)
{
    if (!engine->WaitsForCaller()) return;
    engine->Stop(false);
    // The hold tells, once, whether the run is still going on to free it.
    int running = rhRunning;
    if (engine->runHold_->compare_exchange_strong(running, rhReleased)) engine.release();
}

bool TCustomFFmpeg::RunGoingOn() const
{
    return runHold_ && *runHold_ == rhRunning;
}

bool TCustomFFmpeg::RunsHere() const
{
    return RunGoingOn() && runThread_ == GetCurrentThreadId();
}

bool TCustomFFmpeg::WaitsForCaller() const
{
    return RunsHere() || (RunGoingOn() && RunningCallOf(runThread_));
}

void TCustomFFmpeg::Run()
{
    // The engine may be gone once Execute has told the run's end; its hold is not.
    std::shared_ptr<std::atomic<int>> hold = runHold_;
    Execute();
    if (hold->exchange(rhOver) == rhReleased) delete this;
}

bool TCustomFFmpeg::Reset()
{
    if (!FFLoader().AllLoaded(EncoderLibraries)) return false;
    CloseAll();
    options_ = runOptions_ = TEngineOptions();
    settings_ = TEngineSettings();
    optionContext_ = std::make_unique<TOptionContext>(SWS_BICUBIC);
    return true;
}

void TCustomFFmpeg::Log(TLogLevel level, const std::string& message)
{
    FFLogger().Log(this, level, message);
}

void TCustomFFmpeg::SetOption(const std::string& name, const std::string& value)
{
    std::string key = name.starts_with("-") ? name.substr(1) : name;
    if (const TOptionDef* def = FindOption(key))
        def->Handler(*this, key, value);
    else
        SetGenericOption(key, value);
}

bool TCustomFFmpeg::TrySetGenericOption(const std::string& name, const std::string& value)
{
    if (!optionContext_) throw FFmpegException("FFmpeg libraries not loaded");
    return optionContext_->SetDefaultOption(name, value);
}

void TCustomFFmpeg::SetGenericOption(const std::string& name, const std::string& value)
{
    if (TrySetGenericOption(name, value)) return;
    std::string message = LastOptionError().empty() ? Format("Unrecognized option '%s'", name) : LastOptionError();
    if (StrictOptions) throw FFmpegException(message);
    Log(llWarning, message);
}

TEngineOptions TCustomFFmpeg::FreshOptions() const
{
    TEngineOptions options;
    VisitRunOptions(CopyOption, options, runOptions_);
    return options;
}

void TCustomFFmpeg::ResetFileOptions()
{
    options_ = FreshOptions();
    optionContext_ = std::make_unique<TOptionContext>(SWS_BICUBIC);
}

std::vector<TProgramStreamInfo> TCustomFFmpeg::InputStreams(AVMediaType type) const
{
    std::vector<TProgramStreamInfo> streams;
    for (const auto& stream : inputStreams_)
        if (stream->Info.Type == type) streams.push_back(stream->Info);
    return streams;
}

TOptionPairs TCustomFFmpeg::RawInputOptions() const
{
    TOptionPairs pairs = optionContext_->Options();
    // Raw pictures and sound are described to their demuxers by the input's size, rate and layout.
    if (options_.FrameWidth > 0)
        pairs.emplace_back("video_size", Format("%dx%d", options_.FrameWidth, options_.FrameHeight));
    if (options_.FrameRate.num > 0)
        pairs.emplace_back("framerate", Format("%d/%d", options_.FrameRate.num, options_.FrameRate.den));
    if (const char* name = ff::av_get_pix_fmt_name(options_.PixelFormat)) pairs.emplace_back("pixel_format", name);
    if (options_.AudioSampleRate > 0) pairs.emplace_back("sample_rate", std::to_string(options_.AudioSampleRate));
    if (options_.AudioChannels > 0) {
        AVChannelLayout layout;
        ff::av_channel_layout_default(&layout, options_.AudioChannels);
        char name[64] = {};
        if (ff::av_channel_layout_describe(&layout, name, sizeof name) > 0) pairs.emplace_back("ch_layout", name);
    }
    if (options_.LoopInput) pairs.emplace_back("loop", "1");
    return pairs;
}

bool TCustomFFmpeg::OpenInputFile(const std::wstring& fileName, const std::string& format)
{
    if (InputCount() >= maxFiles_) {
        errorText_ = Format("max input files %d reached", maxFiles_);
        return false;
    }
    TInputFile input;
    std::string name = WideToAnsi(fileName);
    // A format named with the input's options ("f") counts as one named here.
    const std::string forced = format.empty() ? options_.FormatName : format;
    if (IsProgramFedFormat(forced)) {
        std::unique_ptr<TProgramInput> reader(NewProgramInput(forced));
        // The option string arrived in a 1024-byte name buffer.
        std::string optionString = name.substr(0, 1023);
        int result = reader->ReadHeader(optionString);
        if (result < 0) {
            errorText_ = ::ErrorText(optionString, result);
            ResetFileOptions();
            return false;
        }
        input.Reader = std::move(reader);
    } else {
        // The decoders named for the input's kinds must exist.
        for (const auto& [name, type] : {std::pair{options_.VideoCodec, AVMEDIA_TYPE_VIDEO},
                                         std::pair{options_.AudioCodec, AVMEDIA_TYPE_AUDIO},
                                         std::pair{options_.SubtitleCodec, AVMEDIA_TYPE_SUBTITLE}}) {
            if (name.empty() || name == "copy") continue;
            const AVCodec* codec = ff::avcodec_find_decoder_by_name(name.c_str());
            errorText_ = !codec ? Format("Unknown decoder '%s'", name)
                         : codec->type != type ? Format("Invalid decoder type '%s'", name)
                                               : std::string();
            if (errorText_.empty()) continue;
            Log(llError, errorText_);
            ResetFileOptions();
            return false;
        }
        auto reader = std::make_unique<TFileInput>();
        TFileInput::TChoice choice;
        choice.Format = forced;
        choice.Options = optionContext_->FormatOptions();
        choice.DemuxerOptions = RawInputOptions();
        choice.StartTime = options_.StartTime;
        choice.ProgramID = options_.ProgramID;
        choice.VideoDiscard = options_.VideoDiscard;
        choice.Interrupt = {InterruptCallback, this};
        auto before = [this](AVFormatContext* context) {
            if (OnBeforeFindStreamInfo) OnBeforeFindStreamInfo(this, context);
        };
        int result;
        {
            TBlockingCall call(this, true, true);
            result = reader->Open(fileName, choice, before);
        }
        if (result < 0) {
            errorText_ = reader->ErrorText();
            Log(llError, errorText_);
            ResetFileOptions();
            return false;
        }
        input.Seeked = reader->Seeked();
        input.TimeOffset = reader->StartOffset(settings_.CopyTimestamps);
        if (Verbose >= 0) ff::av_dump_format(reader->Context(), InputCount(), name.c_str(), 0);
        input.Reader = std::move(reader);
    }
    input.TimeOffset += options_.InputTimeOffset;
    input.TimeScales = options_.TimeScales;
    input.VideoDecoder = options_.VideoCodec;
    input.AudioDecoder = options_.AudioCodec;
    input.SubtitleDecoder = options_.SubtitleCodec;
    input.FirstStream = static_cast<int>(inputStreams_.size());
    std::vector<TProgramStreamInfo> streams = input.Reader->Streams();
    input.StreamCount = static_cast<int>(streams.size());
    AVFormatContext* context = input.Reader->Context();
    // An input refused here leaves none of its streams behind.
    std::vector<std::unique_ptr<TInputStream>> added;
    for (int i = 0; i < input.StreamCount; ++i) {
        auto stream = std::make_unique<TInputStream>();
        stream->File = InputCount();
        stream->Index = i;
        stream->Info = streams[i];
        stream->Stream = context ? context->streams[i] : nullptr;
        if (stream->Info.Type < AVMEDIA_TYPE_VIDEO || stream->Info.Type > AVMEDIA_TYPE_ATTACHMENT) {
            ResetFileOptions();
            throw FFmpegException("invalid codec_type");
        }
        added.push_back(std::move(stream));
    }
    for (auto& stream : added) inputStreams_.push_back(std::move(stream));
    input.Codecs = std::move(optionContext_);
    inputs_.push_back(std::move(input));
    // Given with an input, they hold for every output opened after it.
    VisitRunOptions(CopyOption, runOptions_, options_);
    ResetFileOptions();
    return true;
}

void TCustomFFmpeg::AddStream(TOutputFile& output, AVMediaType type, const TEngineOptions& options,
                              const TOptionContext& codecs)
{
    output.Streams.push_back(std::make_unique<TOutputStream>(output.Context, output.Index, type, options, codecs, counters_));
}

void TCustomFFmpeg::AddDefaultStreams(TOutputFile& output)
{
    bool used[AVMEDIA_TYPE_NB] = {};
    for (const auto& stream : inputStreams_)
        if (stream->Info.Type >= 0 && stream->Info.Type < AVMEDIA_TYPE_NB) used[stream->Info.Type] = true;
    const AVOutputFormat* format = output.Context->oformat;
    auto wanted = [&](AVMediaType type, bool disabled, const std::string& codec, AVCodecID defaultCodec) {
        return used[type] && !disabled && (!codec.empty() || defaultCodec != AV_CODEC_ID_NONE);
    };
    AVCodecID defaultSubtitle = ff::av_guess_codec(format, nullptr, output.Context->url, nullptr, AVMEDIA_TYPE_SUBTITLE);
    const struct {
        AVMediaType Type;
        bool Wanted;
        const char* Name;
    } kinds[] = {
        {AVMEDIA_TYPE_VIDEO, wanted(AVMEDIA_TYPE_VIDEO, options_.VideoDisable, options_.VideoCodec, format->video_codec), "video"},
        {AVMEDIA_TYPE_AUDIO, wanted(AVMEDIA_TYPE_AUDIO, options_.AudioDisable, options_.AudioCodec, format->audio_codec), "audio"},
        {AVMEDIA_TYPE_SUBTITLE, wanted(AVMEDIA_TYPE_SUBTITLE, options_.SubtitleDisable, options_.SubtitleCodec, defaultSubtitle),
         "subtitle"},
        // A data stream can only be copied: it is added when a data codec is named.
        {AVMEDIA_TYPE_DATA, used[AVMEDIA_TYPE_DATA] && !options_.DataCodec.empty(), "data"},
    };
    for (const auto& kind : kinds) {
        if (!kind.Wanted) continue;
        try {
            AddStream(output, kind.Type, options_, *optionContext_);
        } catch (const Exception& e) {
            throw FFmpegException(Format("new_%s_stream fail: %s", kind.Name, e.Message()));
        }
    }
}

int TCustomFFmpeg::OpenOutputFile(const std::wstring& fileName, bool join)
{
    auto output = std::make_unique<TOutputFile>();
    try {
        if (joinMode_) throw FFmpegException("Cannot join more than one output file.");
        if (OutputCount() >= maxFiles_) throw FFmpegException("Too many output files.");
        if (inputs_.empty()) throw FFmpegException("At least one input file must be specified");
        std::string url = WideToUTF8Name(fileName);
        const char* format = options_.FormatName.empty() ? nullptr : options_.FormatName.c_str();
        int result = ff::avformat_alloc_output_context2(&output->Context, nullptr, format, url.c_str());
        if (result < 0 || !output->Context)
            throw FFmpegException(Format("Unable to find a suitable output format for '%s'", WideToAnsi(fileName)));
        output->Name = fileName;
        output->Index = OutputCount();
        output->Options = options_;
        for (const auto& [key, value] : options_.Metadata)
            ff::av_dict_set(&output->Context->metadata, key.c_str(), value.c_str(), 0);
        AddDefaultStreams(*output);
        if (output->Streams.empty() && !(output->Context->oformat->flags & AVFMT_NOSTREAMS)) {
            ff::av_dump_format(output->Context, OutputCount(), url.c_str(), 1);
            throw FFmpegException(Format("Output file #%d does not contain any stream", OutputCount()));
        }
        // The file is made now: one that cannot be written refuses the output at once.
        AVFormatContext* context = output->Context;
        context->interrupt_callback = {InterruptCallback, this};
        if (!(context->oformat->flags & AVFMT_NOFILE)) {
            {
                TBlockingCall call(this, true, true);
                result = ff::avio_open2(&context->pb, url.c_str(), AVIO_FLAG_WRITE, &context->interrupt_callback, nullptr);
            }
            if (result < 0) throw FFmpegException(::ErrorText(WideToAnsi(fileName), result));
        }
    } catch (const Exception& e) {
        errorText_ = e.Message();
        Log(llError, errorText_);
        output->Streams.clear();
        if (output->Context) ff::avformat_free_context(output->Context);
        ResetFileOptions();
        return AVERROR(EINVAL);
    }
    output->Codecs = std::move(optionContext_);
    outputs_.push_back(std::move(output));
    ResetFileOptions();
    if (join && InputCount() > 1) {
        joinMode_ = true;
        // The whole length is known only when every input's is.
        joinDuration_ = 0;
        for (const TInputFile& input : inputs_) {
            int64_t duration = input.Reader->Duration();
            joinDuration_ = duration > 0 && joinDuration_ >= 0 ? joinDuration_ + duration : -1;
        }
    }
    return OutputCount();
}

void TCustomFFmpeg::AddStreamToLastOutput(AVMediaType type)
{
    if (outputs_.empty()) throw FFmpegException("At least one output file must be specified");
    TOutputFile& output = *outputs_.back();
    // The options given since the output opened, with the ids its streams were given.
    TEngineOptions options = options_;
    const TEngineOptions& file = output.Options;
    options.StreamIds.insert(options.StreamIds.begin(), file.StreamIds.begin(), file.StreamIds.end());
    // What holds for the whole file, its times, limits and sync methods,
    // holds for the new stream too unless given again.
    const TEngineOptions defaults = FreshOptions();
    auto inherit = [](auto& value, const auto& fileValue, const auto& defaultValue) {
        if (value == defaultValue) value = fileValue;
    };
    inherit(options.StartTime, file.StartTime, defaults.StartTime);
    VisitRunOptions(inherit, options, file, defaults);
    try {
        AddStream(output, type, options, *optionContext_);
    } catch (...) {
        ResetFileOptions();
        throw;
    }
    ResetFileOptions();
}

TConvertThread* TCustomFFmpeg::Start(bool threaded, TThreadPriority priority)
{
    if (running_ || finished_) return nullptr;
    const char* refusal = outputs_.empty() ? "At least one output file must be specified"
                          : inputs_.empty() ? "At least one input file must be specified"
                                            : nullptr;
    if (refusal) {
        Refuse(refusal);
        return nullptr;
    }
    // Made first: a thread that cannot be made leaves the engine as it was.
    std::unique_ptr<TConvertThread> thread(threaded ? new TConvertThread(this, priority) : nullptr);
    running_ = true;
    stopRequested_ = false;
    completed_ = false;
    finished_ = false;
    // What an input or output refused before the run said is no failure of the run.
    errorText_.clear();
    done_->ResetEvent();
    runHold_ = std::make_shared<std::atomic<int>>(rhRunning);
    runThread_ = thread ? thread->ThreadID() : GetCurrentThreadId();
    if (!thread) {
        Run();
        return nullptr;
    }
    thread_ = thread.release();
    return thread_;
}

void TCustomFFmpeg::Refuse(const std::string& reason)
{
    CloseAll();
    FFLogger().Log(this, llQuiet, reason);
    failed_ = true;
    errorText_ = reason;
    Finish();
}

void TCustomFFmpeg::Stop(bool wait)
{
    stopRequested_ = true;
    // A read or open waiting for its data gives up, also one that adds a
    // file before any run; a run then still ends its files.
    ++stops_;
    TConvertThread* thread = thread_;
    if (!thread) return;
    thread->Resume();
    if (!wait || WaitsForCaller()) return;
    // Only what the thread may wait for is served: anything else, a notice
    // queued as the run ends among them, could free this engine meanwhile.
    // A synchronised handler may still free it: the wait keeps to the event.
    WaitServingOthers([done = done_] { return done->WaitFor(0) == wrSignaled; });
}

bool TCustomFFmpeg::TimedOut(void* owner)
{
    if (owner != this) return false;
    if (cancellable_ && (stops_ != stopsAtCall_ || (running_ && stopRequested_))) {
        Log(llInfo, "connecting/reading/writing canceled");
        return true;
    }
    int64_t start = ioStart_;
    if (IOTimeout <= 0 || start == NoBlockingCall || ff::av_gettime() - start <= int64_t(IOTimeout) * 1000) return false;
    Log(llInfo, "connecting/reading/writing timeout");
    return true;
}

void TCustomFFmpeg::Fail(const std::string& message)
{
    failed_ = true;
    errorText_ = message;
    Log(llError, message);
}

std::string CurrentExceptionMessage()
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "Out of memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown exception";
    }
}

void TCustomFFmpeg::FailWithCurrentException()
{
    Fail(CurrentExceptionMessage());
}

void TCustomFFmpeg::Execute()
{
    completed_ = false;
    // Whatever ends the run, its files are closed and its end is told.
    try {
        Transcode();
    } catch (...) {
        FailWithCurrentException();
    }
    try {
        CloseAll();
    } catch (...) {
        FailWithCurrentException();
    }
    // Lets the logger deliver a pending "Last message repeated" notice.
    ff::av_log(nullptr, AV_LOG_QUIET, "%s", "");
    // The run is over; whoever waits may go on. Finish comes last: its
    // notification may free the engine.
    done_->SetEvent();
    Finish();
}

void TCustomFFmpeg::Finish()
{
    running_ = false;
    finished_ = true;
    if (!OnFinish) return;
    TEngineNotify notify = OnFinish;
    // A failing callback fails the run instead of leaving it: the caller of
    // Start or the run's thread goes on. A callback that may free the engine
    // must not raise.
    try {
        notify(this);
    } catch (...) {
        FailWithCurrentException();
    }
}

void TCustomFFmpeg::CloseAll()
{
    table_.clear();
    for (auto& output : outputs_) {
        output->Streams.clear();
        AVFormatContext* context = output->Context;
        if (context->pb && !(context->oformat->flags & AVFMT_NOFILE)) {
            ff::avio_closep(&context->pb);
            // A run that failed before writing anything leaves no empty file behind.
            if (WideFileExists(output->Name) && WideFileSize(output->Name) == 0) DeleteFileW(output->Name.c_str());
        }
        ff::avformat_free_context(context);
    }
    outputs_.clear();
    inputStreams_.clear();
    for (TInputFile& input : inputs_) input.Reader->ReadClose();
    inputs_.clear();
    if (vstats_) std::fclose(vstats_);
    vstats_ = nullptr;
    ff::av_packet_free(&packet_);
    ff::av_frame_free(&frame_);
    ff::av_frame_free(&decoded_);
    hooks_.Clear();
    joinMode_ = false;
    currentInput_ = 0;
    joinDuration_ = -1;
}
