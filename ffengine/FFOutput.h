#pragma once
// One stream of an output file: either its packets copied from an input
// stream, or its encoder with what brings the input's pictures or sound to
// it (a filter graph and the video sync method for pictures, swresample,
// the audio sync method and a sample FIFO for sound), and the writing of
// its packets through its bitstream filters.
#include "AVCodecStubs.h"
#include "AVFilterStubs.h"
#include "AVFormatStubs.h"
#include "FFEncodeWorker.h"
#include "FFInputStream.h"
#include "FFOptions.h"
#include "FFUtils.h"
#include "SwResampleStubs.h"
#include "SwScaleStubs.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// An encoder by name; "libxvid" and "libfaac", which the program's FFmpeg
// lacks, become "mpeg4" (tagged XVID) and "aac", each logged. Null when none.
const AVCodec* FindEncoderByName(const std::string& name, uint32_t& tag);

// The video sync method: how many times a picture is written whose time
// asks for output position Sync (in frames) while the output is at SyncOpts;
// 0 drops it. Method 0, and a variable frame rate (method 2, or a negative
// one with VariableFps) on a picture well ahead, move SyncOpts to it.
int VideoSyncRepeats(double sync, int64_t& syncOpts, int method, bool variableFps);

// Runs on each picture just before it is encoded: its number (from 1) and
// time in microseconds; the picture may be changed in place.
using TEncodeFrameHook = std::function<void(AVFrame* picture, int frameNumber, int64_t pts)>;

// What the output streams of a run share with its report and its log.
struct TRunCounters {
    int Duplicated = 0, Dropped = 0;
    bool ReportChanged = false;
    int Verbose = 1;
    bool ExitOnError = false;
    int CopyInitialNonKey = 0;
    // Set to the start of a packet write (av_gettime) for the I/O time-out.
    std::atomic<int64_t>* IOStart = nullptr;
    // The run was asked to stop.
    const std::atomic<bool>* StopRequested = nullptr;
    // One line of the video statistics per encoded picture, when asked for.
    std::function<void(const class TOutputStream& stream, int frameSize)> OnVideoStats;
    // The order of the encoders' jobs, when they run on threads of their own.
    TEncodeOrder* Encodes = nullptr;
};

// Why a stream cannot be copied: the frames would never be decoded for them.
struct TCopyRefusals {
    bool AudioHook = false, VideoHooks = false, FrameHooks = false, Plugins = false, Preview = false;
};

class TOutputStream : private TEncodeOrder::TStream {
public:
    // Adds a stream of Type to Output (file number FileIndex) with the
    // options and codec options given for that file. Raises FFmpegException
    // with the encoder lookup's reason.
    TOutputStream(AVFormatContext* output, int fileIndex, AVMediaType type, const TEngineOptions& options,
                  const TOptionContext& context, TRunCounters& counters);
    ~TOutputStream() override;
    TOutputStream(const TOutputStream&) = delete;
    TOutputStream& operator=(const TOutputStream&) = delete;

    // The input streams (indexes in the run's list) that feed it and that it
    // keeps time with; set by the mapping.
    int Source = -1, SyncSource = -1;
    int SourceFile = 0, SourceStream = 0;

    // Takes the copied stream's parameters, or sets the encoder up for
    // Input and opens it. TablePosition names the two-pass log file.
    // Raises FFmpegException.
    void Open(const TInputStream& input, const TEngineSettings& settings, int tablePosition,
              const TCopyRefusals& refusals);
    // Takes one decoded frame (pts in microseconds); null ends the stream.
    void SendFrame(AVFrame* frame);
    void SendSubtitle(const AVSubtitle* subtitle, int64_t pts);
    // Copies a packet of Input, whose times start at StartTime (microseconds).
    void CopyPacket(const AVPacket* packet, const TInputStream& input, int64_t startTime);
    // Ends a stream: the encoder drained, the bitstream filters too.
    void End();
    // Goes on with another input's stream (one input after another in one
    // output); a different picture or sound layout is taken from here on.
    void ChangeSource(int source, int sourceFile, int sourceStream, const TProgramStreamInfo& input);

    AVMediaType Type() const { return type_; }
    bool Copied() const { return copy_; }
    bool Opened() const { return opened_; }
    bool Finished() const { return ended_; }
    int FileIndex() const { return fileIndex_; }
    int Index() const { return stream_->index; }
    // The time, in microseconds from the output's start, of the input
    // stream a map made this stream keep time with; unset: the time of each
    // picture or sound itself.
    std::function<int64_t()> SyncClock;
    TEncodeFrameHook OnEncodeFrame;
    // Whether OnEncodeFrame wants the pictures now (the preview may be
    // switched on during a run); unset: always.
    std::function<bool()> WantsEncodeFrames;
    AVCodecContext* Encoder() const { return encoder_; }
    const AVCodec* Codec() const { return codec_; }
    AVStream* Stream() const { return stream_; }
    const TEngineOptions& Options() const { return options_; }
    // Frames encoded or packets copied.
    int64_t FrameNumber() const { return frameNumber_; }
    // The end of the last packet written, in microseconds.
    int64_t LastPts() const { return lastPts_; }
    // How far the stream has been fed, in microseconds: what the next input
    // to read is chosen by.
    int64_t OutputTime() const;
    int64_t Bytes() const { return bytes_; }
    // The quantiser of the last packet; -1 when unknown.
    double Quality() const { return quality_; }
    // The encoder's error sums of the last picture and of all (Y, U, V).
    const uint64_t* LastError() const { return lastError_; }
    const uint64_t* TotalError() const { return totalError_; }
    // The size of the last packet and the type of its picture.
    int LastFrameSize() const { return lastFrameSize_; }
    char LastPictureType() const { return lastPictureType_; }
    // Encoder time-base units fed so far (frames, samples).
    int64_t SyncOpts() const { return syncOpts_; }
    const std::string& PassLogName() const { return passLogName_; }

private:
    void Create(const TOptionContext& context);
    // What the stream holds of FFmpeg's, also when its making failed half-way.
    void Free();
    void CreateEncoder(const TOptionContext& context, uint32_t tag);
    void SetUpCopy(const TInputStream& input, const TEngineSettings& settings, const TCopyRefusals& refusals);
    void SetUpVideo(const TInputStream& input);
    void SetUpAudio(const TInputStream& input);
    void SetUpTwoPass(const TEngineSettings& settings, int tablePosition);
    void OpenEncoder();
    void CreateBitstreamFilters();

    // Video (FFVideoOut.cpp).
    void ConfigureVideoFilters();
    // Passes the graph's pictures on; with Close, every one the graph still
    // holds, EndEncoder telling whether the encoder ends too.
    void DrainFilters(bool close, bool endEncoder);
    void FilterVideo(AVFrame* frame);
    // Rebuilds the graph when the pictures change size or format.
    void CheckPictureLayout(const AVFrame* frame);
    // The video sync method: how often the picture is written.
    int FrameRepeats(int64_t pts);
    // Converted: the graph has made Picture already; else the graph makes
    // it on the worker's preparing thread, ahead of the encoder, once for
    // all of its copies.
    void EncodePicture(AVFrame* picture, int repeats, bool converted);
    // Whether a key frame is forced at output position Pts; one forced there
    // is taken.
    bool ForcedKeyAt(int64_t pts);
    // A picture takes the output's next position.
    void PassOutputPlace();
    // Whether the frame hooks want the pictures now.
    bool HooksWantPictures() const;
    // Whether the graph only scales and converts the pictures, one picture
    // out of each one in, at its time: then the encoder's worker may have a
    // thread that takes them through it.
    bool GraphOnlyConverts() const;
    struct TConversion;
    // The graph's work on one picture on the worker's preparing thread, the
    // picture then given its place (Pts) and whether it is forced to be a
    // key frame. Shared, when not null, is the conversion of the picture
    // written more than once that the frame is a copy of.
    int ConvertOnWorker(AVFrame* frame, int64_t pts, bool key, TConversion* shared);
    void StampPicture(AVFrame* frame, int64_t pts, bool key) const;
    // Waits until the worker is done with the graph, before the run's
    // thread uses it: every job of every stream handed over before the
    // last that uses it is completed and written.
    void SettleGraph();

    // Audio (FFAudioOut.cpp).
    void CreateResampler();
    void CheckSoundLayout(const AVFrame* frame);
    // The audio sync method: silence in front of, or samples cut from, a
    // frame that is late or early; false when nothing of it is left.
    bool SyncAudio(AVFrame*& frame, AVFrame*& owned);
    void FollowInputTime(const AVFrame* frame);
    // Null drains the resampler; Flush ends the encoder too.
    void ResampleAudio(AVFrame* frame, bool flush);
    void EncodeFifo(bool flush);

    // What the sync methods place by: the sync clock, else Own.
    int64_t SyncTime(int64_t own) const { return SyncClock ? SyncClock() : own; }
    void Encode(AVFrame* frame, TFramePreparation prepare = {});
    void CompleteOldest() override;
    // Writes what the encoder gave for one frame, then raises its failure.
    void Deliver(TEncodeResult result);
    void WritePacket(AVPacket* packet);
    void WriteFiltered(AVPacket* packet);
    void LogStats();

    AVFormatContext* output_;
    int fileIndex_;
    AVMediaType type_;
    TEngineOptions options_;
    TRunCounters& counters_;
    bool copy_ = false, opened_ = false, ended_ = false;
    TProgramStreamInfo input_;
    const AVCodec* codec_ = nullptr;
    AVCodecContext* encoder_ = nullptr;
    AVDictionary* encoderOptions_ = nullptr;
    AVStream* stream_ = nullptr;
    int scaleFlags_ = SWS_BICUBIC;
    AVBSFContext* bitstreamFilter_ = nullptr;
    // Set when the encoder runs on a thread of its own.
    std::unique_ptr<TEncodeWorker> worker_;
    TEncodeOrder* encodes_ = nullptr;
    // Jobs handed to the worker and taken back, and how many had been
    // handed over with the last that uses the graph.
    int64_t jobsHandedOver_ = 0, jobsTaken_ = 0, graphJobsThrough_ = 0;
    std::vector<int64_t> forcedKeyFrames_;  // microseconds, then encoder units
    size_t forcedKeyIndex_ = 0;
    FILE* passLog_ = nullptr;
    std::string passLogName_;

    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    AVFrame* work_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::vector<uint8_t> subtitleBuffer_;
    bool isStart_ = true;  // no sound placed yet
    int64_t nextAudioPts_ = 0;  // samples handed to the encoder
    int64_t syncOpts_ = 0;
    int64_t frameNumber_ = 0;
    int64_t lastPts_ = AV_NOPTS_VALUE;
    int64_t fedUntil_ = AV_NOPTS_VALUE;  // microseconds
    int64_t lastInputPts_ = AV_NOPTS_VALUE;  // microseconds
    int64_t bytes_ = 0;
    double quality_ = -1;
    uint64_t lastError_[3] = {}, totalError_[3] = {};
    int lastFrameSize_ = 0;
    char lastPictureType_ = '?';
};
