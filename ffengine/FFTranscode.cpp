// One run of the engine: the set-up (stream mapping, codecs, metadata and
// chapters, headers), the packet loop that reads the input furthest behind,
// and the end (decoders and encoders drained, trailers, last report).
#include "FFmpeg.h"

#include "FFLoad.h"
#include "FFMaps.h"
#include "MyUtils.h"
#include "SysUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The microsecond time base in which the engine keeps its stream clocks (Pts, NextPts,
// RecordingLimit, TimeOffset, EndTime). Packet times are rescaled between it and each stream's own
// base; for example, a dts of 900 in a 1/90000 base is 10000 microseconds.
constexpr AVRational Microseconds = {1, 1000000};

// The run's thread answers the engine's interrupt check from set-up to end.
class TRunRegistration {
public:
    // Adds the current thread, engine and check to the list from InterruptCB. The destructor
    // removes the same triple, so the registration ends however Transcode leaves, including when
    // SetUp, RunLoop or EndRun throws.
    TRunRegistration(TCustomFFmpeg* engine, TInterruptCheck check) : engine_(engine), check_(check)
    {
        InterruptCB().Add(GetCurrentThreadId(), engine_, check_);
    }
    ~TRunRegistration() { InterruptCB().Remove(GetCurrentThreadId(), engine_, check_); }
    // Copying is deleted, so one Add is never matched by two Removes.
    TRunRegistration(const TRunRegistration&) = delete;
    TRunRegistration& operator=(const TRunRegistration&) = delete;

private:
    TCustomFFmpeg* engine_;
    TInterruptCheck check_;
};

// The factor "itsscale" gives the times of a stream; 0 none.
double TimeScale(const std::vector<std::pair<int, double>>& scales, int stream)
{
    // 0 stands for an unscaled stream. The loop does not stop at a match, so when a stream is
    // listed twice the last entry wins: {(0, 2.0), (0, 3.0)} gives 3.0 for stream 0.
    double factor = 0;
    for (const auto& [scaled, scale] : scales)
        if (scaled == stream) factor = scale;
    return factor;
}

int64_t Scaled(int64_t time, double scale)
{
    // A missing time stays missing and a zero factor leaves the time as it is. Otherwise the
    // product is rounded to the nearest integer, halves away from zero: 1001 with factor 0.5 gives
    // 501.
    return time == AV_NOPTS_VALUE || scale == 0 ? time : std::llround(time * scale);
}

[[noreturn]] void Raise(const std::string& message)
{
    // Every failure in this file reaches the caller through here as FFmpegException. Being
    // noreturn lets callers raise inside a branch without a return after it.
    throw FFmpegException(message);
}

}

// Lists the output streams file by file, each file in its own stream order. A stream's position in
// this list is the n that MapStreams pairs with settings_.StreamMaps[n] and that OpenStreams hands
// to Open.
std::vector<TOutputStream*> TCustomFFmpeg::StreamTable() const
{
    std::vector<TOutputStream*> table;
    for (const auto& output : outputs_)
        for (const auto& stream : output->Streams) table.push_back(stream.get());
    return table;
}

void TCustomFFmpeg::Transcode()
{
    // The registration spans all three phases. SetUp must come first: it allocates packet_, frame_
    // and decoded_ and fills table_. If SetUp or RunLoop throws, EndRun is not reached and
    // completed_ is left unchanged.
    TRunRegistration registration(this, InterruptCheck);
    SetUp();
    RunLoop();
    EndRun();
    // Complete once the trailers are written.
    completed_ = !stopRequested_;
}

void TCustomFFmpeg::SetUp()
{
    // The counters are rebuilt for each run. They carry pointers to members (ioStart_,
    // stopRequested_, encodes_), so the streams read the engine's live stop flag and share one
    // encode order.
    counters_ = TRunCounters();
    counters_.Verbose = Verbose;
    counters_.ExitOnError = settings_.ExitOnError;
    counters_.CopyInitialNonKey = settings_.CopyInitialNonKey;
    counters_.IOStart = &ioStart_;
    counters_.StopRequested = &stopRequested_;
    // encodes_ is reset before its address is handed out, so no pending encode from an earlier run
    // is completed in this one.
    encodes_ = TEncodeOrder();
    counters_.Encodes = &encodes_;
    // The video-statistics callback is set only when a file is named. WriteVideoStats opens that
    // file on the first picture it reports.
    if (!settings_.VstatsFile.empty())
        counters_.OnVideoStats = [this](const TOutputStream& stream, int size) { WriteVideoStats(stream, size); };
    packet_ = ff::av_packet_alloc();
    frame_ = ff::av_frame_alloc();
    decoded_ = ff::av_frame_alloc();
    // Any of the three failed allocations aborts set-up before any stream is touched.
    if (!packet_ || !frame_ || !decoded_) Raise("Could not alloc buffer.");
    // One flag per input file. A file's flag is set when it answers EAGAIN, and ChooseInput skips
    // a flagged file until the flags are cleared.
    noPacket_.assign(inputs_.size(), false);
    noPacketCount_ = 0;
    // For real-time reading, each stream's wall clock starts here, and OutputPacket sleeps against
    // it.
    if (settings_.RealTime)
        for (auto& stream : inputStreams_) stream->RealTimeStart = ff::av_gettime();
    // Kept as table_ for the loop: ChooseInput, OutputPacket, DispatchFrame and EndRun all walk
    // this same list.
    table_ = StreamTable();
    const std::vector<TOutputStream*>& table = table_;
    MapStreams(table);
    OpenStreams(table);
    // Pictures decoded later than read start as many frames before 0.
    for (auto& input : inputStreams_)
        if (input->Stream && input->Stream->avg_frame_rate.num)
            input->Pts = -std::llround(input->Stream->codecpar->video_delay * 1e6 / av_q2d(input->Stream->avg_frame_rate));
    // Metadata, dispositions and chapters have to be in place before WriteHeaders, because
    // avformat_write_header writes them into each output's header.
    CopyMetadata();
    WriteHeaders();
    DumpStreamMapping(table);
    // Both clocks start once set-up is over, so opening and header writing count neither towards
    // the elapsed time nor towards the first report's interval.
    runStart_ = lastReport_ = ff::av_gettime();
}

void TCustomFFmpeg::MapStreams(const std::vector<TOutputStream*>& table)
{
    const auto& maps = settings_.StreamMaps;
    // All maps are checked before any is applied, so a bad map raises before any input stream is
    // marked as read.
    if (!maps.empty()) {
        // Maps pair one-to-one with output streams: map n feeds table[n].
        if (maps.size() != table.size()) Raise("Number of stream maps must match number of output streams");
        for (const TStreamMap& map : maps) {
            // Map numbers are per input file; they are checked against InputCount and against that
            // file's StreamCount.
            if (map.File < 0 || map.File >= InputCount() || map.Stream < 0 || map.Stream >= inputs_[map.File].StreamCount)
                Raise(Format("Could not find input stream #%d.%d", map.File, map.Stream));
            if (map.SyncFile < 0 || map.SyncFile >= InputCount() || map.SyncStream < 0 ||
                map.SyncStream >= inputs_[map.SyncFile].StreamCount)
                Raise(Format("Could not find sync stream #%d.%d", map.SyncFile, map.SyncStream));
        }
    }
    for (size_t n = 0; n < table.size(); ++n) {
        TOutputStream& stream = *table[n];
        int source = -1, sync = -1;
        if (!maps.empty()) {
            // The index into inputStreams_ is the file's FirstStream plus the stream's number in
            // the file; for example, map #1.2 with input 1 starting at 3 gives 5.
            source = inputs_[maps[n].File].FirstStream + maps[n].Stream;
            sync = inputs_[maps[n].SyncFile].FirstStream + maps[n].SyncStream;
            AVMediaType type = inputStreams_[source]->Info.Type;
            // A source must be of the output's media type. The output format is dumped first, so
            // the log shows the streams the error refers to.
            if (type != stream.Type()) {
                ff::av_dump_format(outputs_[stream.FileIndex()]->Context, stream.FileIndex(),
                                   outputs_[stream.FileIndex()]->Context->url, 1);
                Raise(Format("Codec type mismatch for mapping #%d.%d (%s) -> #%d.%d (%s)", maps[n].File, maps[n].Stream,
                             MediaTypeName(type), stream.FileIndex(), stream.Index(), MediaTypeName(stream.Type())));
            }
        } else {
            // Without maps, an output keeps time with its own source.
            source = sync = AutomaticSource(stream);
        }
        // Maps are validated above, so only AutomaticSource can leave -1 here.
        if (source < 0) {
            ff::av_dump_format(outputs_[stream.FileIndex()]->Context, stream.FileIndex(),
                               outputs_[stream.FileIndex()]->Context->url, 1);
            Raise(Format("Could not find input stream matching output stream #%d.%d (%s)", stream.FileIndex(),
                         stream.Index(), MediaTypeName(stream.Type())));
        }
        TInputStream& input = *inputStreams_[source];
        // Clearing Discard is also how AutomaticSource's first pass knows the stream is taken, so
        // the next output of this kind gets another stream while one is left.
        input.Discard = false;
        // The stream kept time with is read for its clock, even when nothing takes its data.
        inputStreams_[sync]->Discard = false;
        // Source and SyncSource index inputStreams_; SourceFile and SourceStream are the same
        // source as a file number and a stream number within the file.
        stream.Source = source;
        stream.SyncSource = sync;
        stream.SourceFile = input.File;
        stream.SourceStream = input.Index;
    }
    // One input after another: each input's stream of a kind takes its turn.
    if (joinMode_)
        for (int file = 1; file < InputCount(); ++file)
            for (TOutputStream* stream : table)
                for (int i = 0; i < inputs_[file].StreamCount; ++i) {
                    // In join mode, every later input gives each output the first stream of the
                    // output's kind that is still discarded. Skipping streams already enabled
                    // keeps two outputs of one kind on two different streams of that input.
                    TInputStream& input = *inputStreams_[inputs_[file].FirstStream + i];
                    if (input.Info.Type != stream->Type() || !input.Discard) continue;
                    input.Discard = false;
                    break;
                }
    // Reading a stream ends where every output it feeds ends.
    for (size_t i = 0; i < inputStreams_.size(); ++i) {
        TInputStream& input = *inputStreams_[i];
        // fed turns true when any output takes this stream; limited stays true only while every
        // such output has a recording time. Example: outputs with start 5 s and recording 10 s,
        // and with start 0 and recording 20 s, give max(15 s, 20 s) = 20 s. If one such output has
        // no recording time, or the stream feeds nothing (a sync stream only), the limit is
        // INT64_MAX.
        bool fed = false, limited = true;
        int64_t limit = 0;
        for (TOutputStream* stream : table) {
            // In join mode a stream counts as feeding every output of its kind, since later inputs
            // take over those outputs.
            if (stream->Source != int(i) && !(joinMode_ && stream->Type() == input.Info.Type)) continue;
            fed = true;
            const TEngineOptions& o = stream->Options();
            if (o.RecordingTime == AV_NOPTS_VALUE) limited = false;
            else limit = std::max(limit, o.RecordingTime + (o.StartTime == AV_NOPTS_VALUE ? 0 : o.StartTime));
        }
        input.RecordingLimit = fed && limited ? limit : INT64_MAX;
    }
}

int TCustomFFmpeg::AutomaticSource(const TOutputStream& stream)
{
    // Nearest to the analysed frame counts FFmpeg no longer shows: each
    // input's best stream of the kind first, then the others in order.
    auto usable = [](const TInputStream& input) { return !input.Stream || input.Stream->discard != AVDISCARD_ALL; };
    // There are two passes. The first takes only streams no earlier output has claimed, file by
    // file. If none is left, the second reuses the last usable stream of the kind, so two outputs
    // then share one source.
    for (int file = 0; file < InputCount(); ++file) {
        std::vector<int> order;
        AVFormatContext* context = inputs_[file].Reader->Context();
        // A program input has no format context, so it has no best stream and its streams are
        // tried in plain order.
        int best = context ? ff::av_find_best_stream(context, stream.Type(), -1, -1, nullptr, 0) : -1;
        if (best >= 0) order.push_back(best);
        if (best >= 0 && Verbose > 1)
            Log(llVerbose, Format("Stream #%d.%d is the best %s stream of its input: this FFmpeg does not show how "
                                  "many frames it analysed of each",
                                  file, best, MediaTypeName(stream.Type())));
        for (int i = 0; i < inputs_[file].StreamCount; ++i)
            if (i != best) order.push_back(i);
        for (int i : order) {
            int index = inputs_[file].FirstStream + i;
            const TInputStream& input = *inputStreams_[index];
            // Only streams still marked Discard, that is, not yet claimed by an earlier output,
            // qualify in this pass.
            if (input.Info.Type == stream.Type() && input.Discard && usable(input)) return index;
        }
    }
    // (Reached with several outputs of a kind and too few inputs of it.)
    for (int index = static_cast<int>(inputStreams_.size()) - 1; index >= 0; --index)
        if (inputStreams_[index]->Info.Type == stream.Type() && usable(*inputStreams_[index])) return index;
    // -1 means no input has a usable stream of this kind; MapStreams then raises.
    return -1;
}

void TCustomFFmpeg::OpenStreams(const std::vector<TOutputStream*>& table)
{
    // Gathers which hooks, plugins and preview are set, so that each output stream's Open receives
    // them.
    TCopyRefusals refusals;
    refusals.AudioHook = bool(hooks_.OnAudioHook);
    refusals.VideoHooks = hooks_.OnVideoInputHook || hooks_.OnVideoOutputHook;
    refusals.FrameHooks = hooks_.OnFrameInputHook || hooks_.OnFrameOutputHook;
    refusals.Plugins = !hooks_.Plugins.empty();
    refusals.Preview = hooks_.Preview != 0;
    try {
        // For each output that is not a copy, its source needs decoding; in join mode, so does
        // every enabled stream of the output's kind. Streams without an AVStream are left out:
        // program inputs hand over frames that need no decoder.
        for (TOutputStream* stream : table)
            if (!stream->Copied()) {
                for (auto& input : inputStreams_)
                    if (!input->Discard && input->Stream &&
                        (inputStreams_[stream->Source].get() == input.get() ||
                         (joinMode_ && input->Info.Type == stream->Type())))
                        input->DecodingNeeded = true;
            }
        for (auto& input : inputStreams_) {
            if (!input->DecodingNeeded) continue;
            const TInputFile& file = inputs_[input->File];
            // Each file may force a decoder per kind; any kind other than video or audio takes the
            // subtitle decoder's name.
            const std::string& forced = input->Info.Type == AVMEDIA_TYPE_VIDEO   ? file.VideoDecoder
                                        : input->Info.Type == AVMEDIA_TYPE_AUDIO ? file.AudioDecoder
                                                                                 : file.SubtitleDecoder;
            // "copy" as a decoder name means no forced decoder, the same as an empty name.
            OpenDecoder(*input, forced == "copy" ? std::string() : forced, file.Codecs.get());
        }
        for (size_t n = 0; n < table.size(); ++n) {
            TOutputStream& stream = *table[n];
            // n is the stream's place in the table, the same number MapStreams paired with a map.
            stream.Open(*inputStreams_[stream.Source], settings_, static_cast<int>(n), refusals);
            // When the sync stream differs, SyncClock holds a pointer to that input, so each call
            // reads its latest Pts, less the output's start. Example: with start 2 s and the sync
            // stream at 5 s, it gives 3000000.
            if (stream.SyncSource != stream.Source) {
                const TInputStream* sync = inputStreams_[stream.SyncSource].get();
                int64_t start = stream.Options().StartTime == AV_NOPTS_VALUE ? 0 : stream.Options().StartTime;
                stream.SyncClock = [sync, start] { return sync->Pts - start; };
            }
            // Only video that is encoded offers its pictures to the output-side hooks; copied
            // streams never reach an encoder.
            if (stream.Type() == AVMEDIA_TYPE_VIDEO && !stream.Copied()) {
                stream.WantsEncodeFrames = [this] { return hooks_.OutputSideActive(); };
                stream.OnEncodeFrame = [this](AVFrame* picture, int number, int64_t pts) {
                    hooks_.VideoOut(picture, number, pts);
                };
            }
        }
    } catch (const Exception&) {
        // The mapping is dumped so the log shows which streams failed to open; then the same
        // exception is rethrown. Only Exception is caught here.
        DumpStreamMapping(table);
        throw;
    }
}

void TCustomFFmpeg::CopyMetadata()
{
    TMetadataFiles files;
    for (const auto& output : outputs_) {
        files.Outputs.push_back(output->Context);
        for (const auto& stream : output->Streams) {
            const TInputStream& input = *inputStreams_[stream->Source];
            // Program inputs have no AVStream, so there is no metadata or disposition to copy.
            if (!input.Stream) continue;
            if (settings_.CopyStreamMetadata)
                ff::av_dict_copy(&stream->Stream()->metadata, input.Stream->metadata, AV_DICT_DONT_OVERWRITE);
            // The disposition is copied even when stream metadata is not.
            stream->Stream()->disposition = input.Stream->disposition;
        }
    }
    for (const TInputFile& input : inputs_) {
        files.Inputs.push_back(input.Reader->Context());
        // Offsets line up with Inputs by index.
        files.InputOffsets.push_back(input.TimeOffset);
    }
    // Start and recording time come from the first output's options only; front() needs at least
    // one output.
    const TEngineOptions& first = outputs_.front()->Options;
    files.StartTime = first.StartTime == AV_NOPTS_VALUE ? 0 : first.StartTime;
    files.RecordingTime = first.RecordingTime;
    files.DumpMapping = [this] { DumpStreamMapping(StreamTable()); };
    CopyMetadataAndChapters(files, settings_);
}

void TCustomFFmpeg::WriteHeaders()
{
    for (auto& output : outputs_) {
        AVFormatContext* context = output->Context;
        const TEngineOptions& options = output->Options;
        // MuxDelay is in seconds and max_delay is in microseconds: 0.7 becomes 700000.
        context->max_delay = static_cast<int>(options.MuxDelay * AV_TIME_BASE);
        // AVI counts audio in samples, not times: an audio encoder's priming
        // before 0 needs no shift there, and shifting every stream by it moved
        // the video after its first picture by a frame.
        if (strcmp(context->oformat->name, "avi") == 0) context->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
        // avformat_write_header takes the options it uses out of the dictionary it is given.
        // Handing it a copy leaves the file's own FormatOptions as they were.
        AVDictionary* dictionary = nullptr;
        ff::av_dict_copy(&dictionary, output->Codecs->FormatOptions(), 0);
        // Seconds become microseconds. Preload is set only when positive and loop only when not
        // negative; otherwise the muxer's default stands.
        if (options.MuxPreload > 0) ff::av_dict_set_int(&dictionary, "preload", int64_t(options.MuxPreload * AV_TIME_BASE), 0);
        if (options.LoopOutput >= 0) ff::av_dict_set_int(&dictionary, "loop", options.LoopOutput, 0);
        int result;
        {
            // The TBlockingCall covers exactly the header write, as it covers the demuxer read in
            // ReadFileInput.
            TBlockingCall call(this, true);
            result = ff::avformat_write_header(context, &dictionary);
        }
        // The dictionary is freed on both paths, before any raise.
        ff::av_dict_free(&dictionary);
        if (result < 0) {
            DumpStreamMapping(StreamTable());
            std::string message =
                Format("Could not write header for output file #%d (incorrect codec parameters ?)", output->Index);
            // The library's reason ("No space left on device") tells the user more.
            message = ::ErrorText(message, result);
            Log(llError, message);
            Raise(message);
        }
        // EndRun writes a trailer only where this is set, and clears it.
        output->HeaderWritten = true;
    }
    // The SDP is printed only when every output is RTP; a single other format suppresses it.
    bool rtp = !outputs_.empty();
    for (const auto& output : outputs_) rtp &= strcmp(output->Context->oformat->name, "rtp") == 0;
    if (rtp) {
        std::vector<AVFormatContext*> contexts;
        for (const auto& output : outputs_) contexts.push_back(output->Context);
        // The buffer is zeroed, so Trim always sees terminated text.
        char sdp[2048] = {};
        ff::av_sdp_create(contexts.data(), static_cast<int>(contexts.size()), sdp, sizeof sdp);
        Log(llInfo, std::string("SDP:\r\n") + Trim(sdp));
    }
}

// av_dump_format runs for every output regardless of Verbose; the mapping lines need Verbose of 0
// or more.
void TCustomFFmpeg::DumpStreamMapping(const std::vector<TOutputStream*>& table)
{
    for (const auto& output : outputs_)
        ff::av_dump_format(output->Context, output->Index, WideToAnsi(output->Name).c_str(), 1);
    if (Verbose < 0) return;
    Log(llVerbose, "Stream mapping:");
    for (const TOutputStream* stream : table) {
        // An output not yet given a source is left out.
        if (stream->Source < 0) continue;
        const TInputStream& source = *inputStreams_[stream->Source];
        Log(llVerbose, Format("  Stream #%d.%d -> #%d.%d (%s)", source.File, source.Index, stream->FileIndex(),
                              stream->Index(), MediaTypeName(stream->Type())));
        if (stream->SyncSource >= 0 && stream->SyncSource != stream->Source) {
            const TInputStream& sync = *inputStreams_[stream->SyncSource];
            Log(llVerbose, Format(" [sync #%d.%d (%s)]", sync.File, sync.Index, MediaTypeName(sync.Info.Type)));
        }
    }
}

int TCustomFFmpeg::ChooseInput()
{
    double minInput = 1e100, minOutput = 1e100;
    int chosen = -1;
    for (TOutputStream* stream : table_) {
        if (stream->Finished()) continue;
        // An output stream that has all its frames ends the run.
        if (stream->FrameNumber() >= stream->Options().FrameLimits[stream->Type()]) return -1;
        if (joinMode_) continue;
        const TInputStream& input = *inputStreams_[stream->Source];
        // An input that is past its recording time, waiting after EAGAIN or at its end is not a
        // candidate. If every output's input is skipped, chosen stays -1.
        if (input.PastRecordingTime || noPacket_[input.File] || inputs_[input.File].EofReached) continue;
        double inputTime = input.Pts / 1e6, outputTime = stream->OutputTime() / 1e6;
        if (inputTime < minInput) {
            minInput = inputTime;
            if (settings_.InputSync) chosen = input.File;
        }
        if (outputTime < minOutput) {
            minOutput = outputTime;
            if (!settings_.InputSync) chosen = input.File;
        }
    }
    // Join mode ignores times and reads the current input to its end. EndOfInput moves
    // currentInput_ on, so -1 comes only once the last input ends.
    if (joinMode_) return inputs_[currentInput_].EofReached ? -1 : currentInput_;
    return chosen;
}

void TCustomFFmpeg::RunLoop()
{
    while (!stopRequested_) {
        int file = ChooseInput();
        if (file < 0) {
            // -1 ends the loop in join mode, or when no input answered EAGAIN. Otherwise the
            // waiting flags are cleared and, after a 10 ms pause, every input is tried again.
            if (joinMode_ || noPacketCount_ == 0) break;
            std::fill(noPacket_.begin(), noPacket_.end(), false);
            noPacketCount_ = 0;
            // Messages are pumped only on the main thread, so a caller's window stays responsive
            // while inputs wait.
            if (GetCurrentThreadId() == MainThreadID) ProcessMessages();
            Sleep(10);
            continue;
        }
        // An output that reached its size ends its streams.
        for (auto& output : outputs_) {
            // A limit of 0 or less means none; an output without pb has no position to measure.
            int64_t limit = output->Options.FileSizeLimit;
            if (limit <= 0 || !output->Context->pb) continue;
            // The size counts every packet encoded so far.
            encodes_.CompleteAll();
            // At or past the limit, all of that output's streams are ended. The check runs once
            // per loop turn, before reading, so a file can pass its limit by what one turn writes.
            if (IOTell(output->Context->pb) < limit) continue;
            for (auto& stream : output->Streams) stream->End();
        }
        // Inputs with a format context are demuxed packet by packet; the others yield decoded
        // frames straight from their reader.
        if (inputs_[file].Reader->Context())
            ReadFileInput(file);
        else
            ReadProgramInput(file);
        // With Shortest, the first input to end stops the run; in join mode an input's end only
        // hands over to the next.
        if (inputs_[file].EofReached && settings_.Shortest && !joinMode_) break;
        int64_t now = ff::av_gettime();
        // Reports come at most once per ProgressInterval microseconds; in join mode they name the
        // current input.
        if (now - lastReport_ > ProgressInterval) {
            lastReport_ = now;
            ReportProgress(joinMode_ ? currentInput_ : file);
        }
    }
}

bool TCustomFFmpeg::ReadSucceeded(int file, int result)
{
    // An input with nothing yet waits until every other input has nothing either.
    if (result == AVERROR(EAGAIN)) {
        noPacket_[file] = true;
        ++noPacketCount_;
        return false;
    }
    // Any error other than EAGAIN, AVERROR_EOF included, is taken as the end of that input: its
    // decoders are drained and, in join mode, the next input takes over.
    if (result < 0) {
        EndOfInput(file);
        return false;
    }
    // Data arrived, so inputs skipped after EAGAIN become candidates again.
    std::fill(noPacket_.begin(), noPacket_.end(), false);
    noPacketCount_ = 0;
    return true;
}

void TCustomFFmpeg::ReadProgramInput(int file)
{
    TInputFile& input = inputs_[file];
    int stream = 0;
    // stream receives the frame's stream number within its file.
    if (!ReadSucceeded(file, input.Reader->ReadNextFrame(frame_, stream))) return;
    int index = input.FirstStream + stream;
    TInputStream& source = *inputStreams_[index];
    if (!source.Discard) {
        if (frame_->pts != AV_NOPTS_VALUE) {
            // The code adds the microsecond TimeOffset directly and compares the result with
            // RecordingLimit, so program frame times are in microseconds. Then the stream's
            // itsscale factor applies: pts 2000000 with offset 1000000 and scale 0.5 gives
            // 1500000, which becomes the input clock.
            frame_->pts = Scaled(frame_->pts + input.TimeOffset, TimeScale(input.TimeScales, stream));
            source.Pts = frame_->pts;
        }
        // A frame at or past the limit is dropped and marks the stream, so ChooseInput stops
        // picking this input for it.
        if (frame_->pts != AV_NOPTS_VALUE && frame_->pts >= source.RecordingLimit)
            source.PastRecordingTime = true;
        else
            DispatchFrame(source, index, frame_);
    }
    // frame_ is reused by the next read, so it is released each time, including for discarded
    // streams.
    ff::av_frame_unref(frame_);
}

void TCustomFFmpeg::ReadFileInput(int file)
{
    int result;
    {
        TBlockingCall call(this, true);
        result = ff::av_read_frame(inputs_[file].Reader->Context(), packet_);
    }
    if (!ReadSucceeded(file, result)) return;
    // The packet is released on an exception too, then rethrown, so packet_ holds no data into the
    // next read.
    try {
        HandlePacket(file, packet_);
    } catch (...) {
        ff::av_packet_unref(packet_);
        throw;
    }
    ff::av_packet_unref(packet_);
}

void TCustomFFmpeg::HandlePacket(int file, AVPacket* packet)
{
    TInputFile& input = inputs_[file];
    AVFormatContext* context = input.Reader->Context();
    // Dumping happens before any filtering, so discarded streams appear too.
    if (settings_.Dump)
        ff::av_pkt_dump_log2(nullptr, AV_LOG_DEBUG, packet, settings_.HexDump, context->streams[packet->stream_index]);
    // Streams numbered beyond the file's StreamCount have no TInputStream and are dropped.
    if (packet->stream_index >= input.StreamCount) return;
    int index = input.FirstStream + packet->stream_index;
    TInputStream& stream = *inputStreams_[index];
    if (stream.Discard) return;
    const AVRational base = stream.Stream->time_base;
    // The microsecond offset is moved into the stream's base: 2 s in a 1/1000 base adds 2000 to
    // dts and pts.
    int64_t offset = ff::av_rescale_q(input.TimeOffset, Microseconds, base);
    if (packet->dts != AV_NOPTS_VALUE) packet->dts += offset;
    if (packet->pts != AV_NOPTS_VALUE) packet->pts += offset;
    // The scale is looked up by the stream's number within its file, as in ReadProgramInput.
    const double scale = TimeScale(input.TimeScales, packet->stream_index);
    packet->pts = Scaled(packet->pts, scale);
    packet->dts = Scaled(packet->dts, scale);
    // Applies only to formats flagged AVFMT_TS_DISCONT, when timestamps are not copied and an
    // expected next time exists. A jump larger than DtsDeltaThreshold seconds, or a step back of
    // more than 1 µs behind Pts, moves TimeOffset by -delta for later packets and shifts this one
    // too. Example: expected 10 s, dts 40 s, threshold 10: delta 30 s, so the packet lands at 10
    // s.
    if (packet->dts != AV_NOPTS_VALUE && stream.NextPts != AV_NOPTS_VALUE && (context->iformat->flags & AVFMT_TS_DISCONT) &&
        !settings_.CopyTimestamps) {
        int64_t dts = ff::av_rescale_q(packet->dts, base, Microseconds);
        int64_t delta = dts - stream.NextPts;
        if (std::llabs(delta) > int64_t(settings_.DtsDeltaThreshold * 1000000) || dts + 1 < stream.Pts) {
            input.TimeOffset -= delta;
            if (Verbose > 2)
                Log(llVerbose, Format("timestamp discontinuity %d, new offset= %d", delta, input.TimeOffset));
            int64_t shift = ff::av_rescale_q(delta, Microseconds, base);
            packet->dts -= shift;
            if (packet->pts != AV_NOPTS_VALUE) packet->pts -= shift;
        }
    }
    // Only a stream some output limits is checked; pts is preferred to dts.
    if (stream.RecordingLimit != INT64_MAX) {
        int64_t time = packet->pts != AV_NOPTS_VALUE   ? ff::av_rescale_q(packet->pts, base, Microseconds)
                       : packet->dts != AV_NOPTS_VALUE ? ff::av_rescale_q(packet->dts, base, Microseconds)
                                                       : AV_NOPTS_VALUE;
        if (time == AV_NOPTS_VALUE)
            Log(llDebug, "no timestamp information to check whether recording time exhausted or not.");
        else if (time >= stream.RecordingLimit) {
            stream.PastRecordingTime = true;
            return;
        }
    }
    if (joinMode_) {
        // Where the packet ends is where the next input goes on, also when it is copied.
        int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        // A packet without a duration lasts one frame for video, for example 40000 µs at 25/1, and
        // nothing for other kinds. EndTime already includes this input's offset, and EndOfInput
        // adds it to the next input's offset.
        int64_t length = packet->duration > 0 ? ff::av_rescale_q(packet->duration, base, Microseconds)
                         : stream.Info.Type == AVMEDIA_TYPE_VIDEO
                             ? ff::av_rescale(1000000, stream.Info.FrameRate.den, stream.Info.FrameRate.num)
                             : 0;
        if (time != AV_NOPTS_VALUE) input.EndTime = std::max(input.EndTime, ff::av_rescale_q(time, base, Microseconds) + length);
    }
    // A decoding failure raises with ExitOnError; otherwise it is logged when Verbose is 0 or
    // more, and reading goes on.
    if (OutputPacket(stream, index, packet) < 0) {
        std::string message = Format("Error while decoding stream #%d.%d (%s)", file, packet->stream_index,
                                     MediaTypeName(stream.Info.Type));
        if (settings_.ExitOnError) Raise(message);
        if (Verbose >= 0) Log(llVerbose, message);
    }
}

// A null packet drains the decoder, as FlushDecoders does; only decoding happens then. Decoded
// pictures and sound go to DispatchFrame and subtitles to DispatchSubtitle. Streams that are not
// decoded hand their packets to SkipPacket.
int TCustomFFmpeg::OutputPacket(TInputStream& stream, int index, const AVPacket* packet)
{
    int result = 0;
    if (stream.DecodingNeeded)
        result = DecodePacket(
            stream, packet, decoded_, [&](AVFrame* frame) { DispatchFrame(stream, index, frame); },
            [&](AVSubtitle* subtitle, int64_t pts) { DispatchSubtitle(index, subtitle, pts); }, Verbose);
    else if (packet)
        SkipPacket(stream, packet);
    if (!packet) return result;
    if (settings_.RealTime) {
        // Example: Pts at 5.3 s with 5.0 s elapsed is 300000 µs ahead, so the thread sleeps 300
        // ms. Nothing happens within 1 ms.
        int64_t ahead = stream.Pts - (ff::av_gettime() - stream.RealTimeStart);
        if (ahead > 1000) Sleep(static_cast<DWORD>(ahead / 1000));
    }
    // A packet is placed by when it is shown: with B-frames the first ones
    // are decoded before their time.
    const int64_t shown = packet->pts != AV_NOPTS_VALUE ? ff::av_rescale_q(packet->pts, stream.Stream->time_base, Microseconds)
                                                        : stream.Pts;
    // After a seek, packets shown before 0 have still been decoded above, but they are not copied.
    if (inputs_[stream.File].Seeked && shown < 0) return result;
    // Each copy output of this source skips packets before its start and ends at start plus its
    // recording time. Example: start 10 s and recording 5 s: 9 s is skipped, 12 s is copied, and
    // 15 s ends the output.
    for (TOutputStream* output : table_) {
        if (output->Source != index || !output->Copied() || output->Finished()) continue;
        const TEngineOptions& o = output->Options();
        int64_t start = o.StartTime == AV_NOPTS_VALUE ? 0 : o.StartTime;
        if (o.StartTime != AV_NOPTS_VALUE && shown < start) continue;
        if (o.RecordingTime != AV_NOPTS_VALUE && shown - start >= o.RecordingTime) {
            output->End();
            continue;
        }
        output->CopyPacket(packet, stream, start);
    }
    return result;
}

void TCustomFFmpeg::DispatchFrame(TInputStream& stream, int index, AVFrame* frame)
{
    TInputFile& file = inputs_[stream.File];
    const bool timed = frame->pts != AV_NOPTS_VALUE;
    // What a seek landed before the start belongs to the part skipped.
    if (file.Seeked && timed && frame->pts < 0) return;
    bool video = stream.Info.Type == AVMEDIA_TYPE_VIDEO;
    if (joinMode_ && timed) {
        int64_t length = video ? ff::av_rescale(1000000, stream.Info.FrameRate.den, stream.Info.FrameRate.num)
                               : ff::av_rescale(frame->nb_samples, 1000000, frame->sample_rate);
        file.EndTime = std::max(file.EndTime, frame->pts + length);
    }
    // The hooks may change what was read in place: a decoder's picture it
    // still refers to is copied first. Without room for the copy the
    // hooks miss this picture or sound, which goes on unchanged.
    if (video) {
        // Every video frame reaching here is counted, even when no hook sees it; the count is the
        // number VideoIn receives.
        int count = ++stream.FrameCount;
        if (hooks_.InputSideActive() && MakeHookWritable(frame)) hooks_.VideoIn(frame, count);
    } else if (hooks_.OnAudioHook && MakeHookWritable(frame)) {
        hooks_.AudioIn(frame);
    }
    // pts and nb_samples are changed per output and restored after each SendFrame, so every output
    // receives the frame as it was read.
    const int64_t readTime = frame->pts;
    const int samples = frame->nb_samples;
    for (TOutputStream* output : table_) {
        if (output->Source != index || output->Copied() || output->Finished()) continue;
        const TEngineOptions& o = output->Options();
        int64_t time = readTime;
        if (timed) {
            // An output's start time skips what comes before it, and its
            // times count from there; its recording time ends it.
            time -= o.StartTime == AV_NOPTS_VALUE ? 0 : o.StartTime;
            if (time < 0) continue;
            if (o.RecordingTime != AV_NOPTS_VALUE) {
                if (time >= o.RecordingTime) {
                    output->End();
                    continue;
                }
                // The last audio frame is cut at the recording end, keeping at least one sample.
                // Example: recording 10 s, time 9.99 s, 48000 Hz: 480 of 1024 samples are kept.
                if (!video && frame->sample_rate > 0)
                    frame->nb_samples = static_cast<int>(std::min<int64_t>(
                        samples, std::max<int64_t>(1, ff::av_rescale(o.RecordingTime - time, frame->sample_rate, 1000000))));
            }
        }
        // A frame without a time passes to every output unchanged, with no start or end check.
        frame->pts = time;
        output->SendFrame(frame);
        frame->pts = readTime;
        frame->nb_samples = samples;
    }
}

// Subtitles before an output's start are dropped; their times count from that start, and no
// recording end is applied here.
void TCustomFFmpeg::DispatchSubtitle(int index, const AVSubtitle* subtitle, int64_t pts)
{
    for (TOutputStream* output : table_) {
        if (output->Source != index || output->Copied() || output->Finished()) continue;
        const TEngineOptions& o = output->Options();
        int64_t time = pts;
        if (time != AV_NOPTS_VALUE) time -= o.StartTime == AV_NOPTS_VALUE ? 0 : o.StartTime;
        if (time != AV_NOPTS_VALUE && time < 0) continue;
        output->SendSubtitle(subtitle, time);
    }
}

// A null packet is passed to each stream of the file that decodes, so its decoder gives up the
// frames it still holds.
void TCustomFFmpeg::FlushDecoders(int file)
{
    const TInputFile& input = inputs_[file];
    for (int i = 0; i < input.StreamCount; ++i) {
        TInputStream& stream = *inputStreams_[input.FirstStream + i];
        if (stream.DecodingNeeded) OutputPacket(stream, input.FirstStream + i, nullptr);
    }
}

void TCustomFFmpeg::EndOfInput(int file)
{
    TInputFile& input = inputs_[file];
    input.EofReached = true;
    FlushDecoders(file);
    // Outside join mode, or at the last input, nothing more happens.
    if (!joinMode_ || file + 1 >= InputCount()) return;
    // The next input goes on where this one ended.
    TInputFile& next = inputs_[file + 1];
    // Example: input 0 ends at 60 s, so the next input's packets at 0 land at 60 s.
    next.TimeOffset += input.EndTime;
    currentInput_ = file + 1;
    // Each output moves to the next input's first enabled stream of its kind; an output for which
    // that input has none keeps its old source.
    for (TOutputStream* output : table_)
        for (int i = 0; i < next.StreamCount; ++i) {
            int index = next.FirstStream + i;
            const TInputStream& source = *inputStreams_[index];
            if (source.Info.Type != output->Type() || source.Discard) continue;
            output->ChangeSource(index, file + 1, i, source.Info);
            break;
        }
}

void TCustomFFmpeg::EndRun()
{
    // A stopped run still ends its streams and files, so that what was written plays.
    for (int file = 0; file < InputCount(); ++file)
        if (!inputs_[file].EofReached) FlushDecoders(file);
    // Every output stream is ended, including on a stopped run, before the trailers are written.
    for (TOutputStream* output : table_) output->End();
    for (auto& output : outputs_) {
        if (!output->HeaderWritten) continue;
        int result;
        {
            TBlockingCall call(this, false);
            result = ff::av_write_trailer(output->Context);
        }
        // The flag is cleared whatever the result, so this output's trailer is not written again.
        output->HeaderWritten = false;
        if (result < 0) Raise(::ErrorText("av_write_trailer()", result));
    }
    // File -1 marks the last report: total PSNR errors and the closing statistics.
    ReportProgress(-1);
}

void TCustomFFmpeg::WriteVideoStats(const TOutputStream& stream, int frameSize)
{
    if (!vstats_) {
        // The file is opened once, on the first picture, with "w", which empties an existing file;
        // failure raises.
        vstats_ = std::fopen(settings_.VstatsFile.c_str(), "w");
        if (!vstats_) Raise("fopen fail: " + settings_.VstatsFile);
    }
    const AVCodecContext* encoder = stream.Encoder();
    TVideoStatsInput input;
    input.FrameNumber = static_cast<int>(stream.FrameNumber());
    input.Quality = stream.Quality();
    input.Psnr = encoder->flags & AV_CODEC_FLAG_PSNR;
    // Only plane Y's error is reported.
    input.Error = stream.LastError()[0];
    input.Width = encoder->width;
    input.Height = encoder->height;
    input.FrameSize = frameSize;
    input.TimeBase = av_q2d(encoder->time_base);
    // Encoder ticks times the seconds of one tick: 250 ticks at 1/25 give 10.0 s.
    input.Seconds = stream.SyncOpts() * input.TimeBase;
    // The picture being reported is added to the stream's byte count.
    input.TotalBytes = stream.Bytes() + frameSize;
    input.PictureType = stream.LastPictureType();
    std::fputs(VideoStatsLine(input).c_str(), vstats_);
}

void TCustomFFmpeg::ReportProgress(int file)
{
    const bool last = file < 0;
    // The figures of every packet encoded so far.
    encodes_.CompleteAll();
    TReportInput input;
    input.ElapsedSeconds = (ff::av_gettime() - runStart_) / 1000000.0;
    // Time takes the least LastPts over streams that have one; with none it falls back to 0.
    input.Time = INT64_MAX;
    input.QpHistogram = settings_.QpHistogram;
    int64_t video = 0, audio = 0, extra = 0;
    // The pictures, times and totals are those of every output; the size is the first output's.
    TOutputFile& output = *outputs_.front();
    for (TOutputStream* stream : table_) {
        // The first video stream supplies the frame count, the quality (-1 when copied) and PSNR;
        // later video streams add only their quality.
        if (stream->Type() == AVMEDIA_TYPE_VIDEO && input.HasVideo) input.OtherQualities.push_back(stream->Quality());
        if (stream->Type() == AVMEDIA_TYPE_VIDEO && !input.HasVideo) {
            input.HasVideo = true;
            input.FrameNumber = stream->FrameNumber();
            input.Quality = stream->Copied() ? -1 : stream->Quality();
            if (const AVCodecContext* encoder = stream->Encoder(); encoder && (encoder->flags & AV_CODEC_FLAG_PSNR)) {
                input.Psnr = true;
                // The last report uses the run's total errors, the others the last picture's.
                const uint64_t* errors = last ? stream->TotalError() : stream->LastError();
                std::copy(errors, errors + 3, input.Errors);
                input.Width = encoder->width;
                input.Height = encoder->height;
            }
        }
        if (stream->LastPts() != AV_NOPTS_VALUE) input.Time = std::min(input.Time, stream->LastPts());
        if (stream->Type() == AVMEDIA_TYPE_VIDEO) video += stream->Bytes();
        if (stream->Type() == AVMEDIA_TYPE_AUDIO) audio += stream->Bytes();
        // Every encoder's extradata adds to the global headers figure.
        if (stream->Encoder()) extra += stream->Encoder()->extradata_size;
    }
    if (input.Time == INT64_MAX) input.Time = 0;
    // Nothing encoded yet: no report at all.
    if (input.HasVideo && input.FrameNumber < 1) return;
    if (output.Context->pb) {
        // When avio_size gives a negative value, the current position stands for the size.
        input.Size = ff::avio_size(output.Context->pb);
        if (input.Size < 0) input.Size = IOTell(output.Context->pb);
    }
    input.Duplicated = counters_.Duplicated;
    input.Dropped = counters_.Dropped;
    TEngineProgressInfo info;
    info.FileIndex = file;
    // The total is the joined inputs' duration in join mode, or else the first output's recording
    // time; -1 means unknown.
    info.TotalDuration = joinMode_ ? joinDuration_
                         : output.Options.RecordingTime != AV_NOPTS_VALUE ? output.Options.RecordingTime
                                                                          : -1;
    std::string line = BuildReport(input, last, info);
    // With OnProgress, the line is also logged once after ReportChanged. Without it, the line is
    // logged when Verbose is 0 or more and either Verbose > 0 or this is the last report: with
    // Verbose 0 only the last report appears.
    if (OnProgress || Verbose > 0 || last) {
        if (counters_.ReportChanged && Verbose >= 0 && OnProgress) {
            counters_.ReportChanged = false;
            Log(llVerbose, line);
        }
        if (OnProgress)
            OnProgress(this, info);
        else if (Verbose >= 0)
            Log(llVerbose, line);
    }
    // The closing statistics follow the last report only.
    if (last && Verbose >= 0) Log(llVerbose, BuildStatistics(video, audio, extra, input.Size));
}
