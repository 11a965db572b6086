#pragma once
// The transcoding engine: one object per encoding task, holding what the
// command-line transcoder kept in globals, so that several run side by side.
// Its inputs are the program-fed frame and wave inputs and files on disk
// (every stream of them); its outputs files written through FFmpeg's muxers,
// each stream fed by an input stream the mapping chose, copied or encoded.
// In join mode the inputs are written one after another into one output.
#include "AVFormatStubs.h"
#include "Exceptions.h"
#include "FFHooks.h"
#include "FFInputStream.h"
#include "FFLoad.h"
#include "FFLog.h"
#include "FFOptions.h"
#include "FFOutput.h"
#include "FFProgress.h"
#include "FFUtils.h"
#include "FileInput.h"
#include "ProgramInput.h"
#include "Threads.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCustomFFmpeg;

// Runs an engine; its engine waits for it before going.
class TConvertThread : public TThread {
public:
    TConvertThread(TCustomFFmpeg* engine, TThreadPriority priority);
    std::string ClassName() const override { return "TConvertThread"; }
    // The engine goes while this thread still runs its final notification:
    // the thread touches it no more and frees itself.
    void Abandon();

protected:
    void Execute() override;
    // Nothing to hand to the GUI thread: the engine notifies by itself, and
    // a thread whose engine is gone waits for no one.
    void DoTerminate() override {}

private:
    std::atomic<TCustomFFmpeg*> engine_;
};

// The message of the exception being handled, of whatever kind.
std::string CurrentExceptionMessage();

using TEngineNotify = std::function<void(TCustomFFmpeg* engine)>;
using TEngineProgress = std::function<void(TCustomFFmpeg* engine, const TEngineProgressInfo& info)>;

class TCustomFFmpeg : public TObject {
public:
    // MaxFiles: 1..512 input and output files.
    explicit TCustomFFmpeg(int maxFiles);
    // Waits for a run on a thread to end, and for its thread; safe from the
    // run's own final notification too. From a handler of a run going on,
    // or one the GUI thread runs for the run's thread, use Release.
    ~TCustomFFmpeg() override;
    // Frees Engine; but when its run cannot end before the call returns (the
    // caller is a handler of the run, or the GUI thread runs a call the run's
    // thread waits for), the run is told to stop and frees the engine as it ends.
    static void Release(std::unique_ptr<TCustomFFmpeg> engine);

    std::string ClassName() const override { return "TCustomFFmpeg"; }

    // Sets every option back to its default and forgets the files; False
    // (and nothing done) when the encoder's libraries are not loaded.
    bool Reset();

    // ---- Options and files ----
    // Takes one option: the engine's own (the option table), else a codec's,
    // format's or scaler's. An unknown name or refused value raises
    // FFmpegException when StrictOptions, else it is logged.
    void SetOption(const std::string& name, const std::string& value);
    // A codec's, format's or scaler's option, by the same rules.
    void SetGenericOption(const std::string& name, const std::string& value);
    // The same, answering False (logged) instead of raising.
    bool TrySetGenericOption(const std::string& name, const std::string& value);
    // Opens an input: a program-fed format named by Format (or, without
    // one, by the option "f"), the option string as FileName; else the file
    // FileName, as that format when one is named. False with ErrorText.
    bool OpenInputFile(const std::wstring& fileName, const std::string& format);
    // Adds an output with a stream of each kind the inputs have (unless
    // switched off); the file is created when the run starts. Join: the
    // inputs go one after another into this output. The number of outputs,
    // or a negative code with ErrorText.
    int OpenOutputFile(const std::wstring& fileName, bool join = false);
    // "newvideo", "newaudio", ...: one more stream of Type in the last
    // output, with the options given since it was opened.
    void AddStreamToLastOutput(AVMediaType type);
    // Forgets the options given for the next file: a file refused half-way
    // leaves none of them to the file after it.
    void ResetFileOptions();
    int InputCount() const { return static_cast<int>(inputs_.size()); }
    int OutputCount() const { return static_cast<int>(outputs_.size()); }
    // The streams of output File.
    int OutputStreamCount(int file) const { return static_cast<int>(outputs_[file]->Streams.size()); }
    bool JoinMode() const { return joinMode_; }
    // What the opened inputs' streams of Type are, in input order.
    std::vector<TProgramStreamInfo> InputStreams(AVMediaType type) const;
    // Runs between the opening of an input file and the reading of its
    // streams' parameters.
    std::function<void(TCustomFFmpeg* engine, AVFormatContext* context)> OnBeforeFindStreamInfo;
    TEngineOptions& Options() { return options_; }
    TEngineSettings& Settings() { return settings_; }
    // The program's hooks and the preview.
    TEngineHooks& Hooks() { return hooks_; }
    TOptionContext& OptionContext() { return *optionContext_; }

    // ---- Run control ----
    // Synchronous (answers null) or on a suspended conversion thread that
    // the caller resumes; null too when the engine already ran or refused
    // to (then Failed, ErrorText and the finishing callback tell). Raises
    // what making the thread raised (EThread, out of memory): the engine is
    // then as it was, not started, and Refuse ends it with the reason.
    TConvertThread* Start(bool threaded, TThreadPriority priority = tpNormal);
    // Ends a run that cannot start: its files closed, Failed with Reason
    // (logged), the finishing callback told.
    void Refuse(const std::string& reason);
    // Asks the run to end, and a blocking read or open to give up; with
    // Wait, waits for a thread while serving the GUI thread's synchronised
    // calls (whose handlers may free the engine meanwhile), unless the run
    // waits for the caller: it ends once the caller has returned.
    void Stop(bool wait);
    void Execute();
    // Whether the calling thread is the one a run going on runs on: a
    // handler of the run, which the run waits for.
    bool RunsHere() const;
    bool StopRequested(void* owner) const { return owner == this && stopRequested_; }
    // The interrupt check: a cancelled read or open, or a blocking call past IOTimeout.
    bool TimedOut(void* owner);

    // Start would run it: not run before, and given inputs and outputs.
    bool CanRun() const { return !running_ && !finished_ && !inputs_.empty() && !outputs_.empty(); }
    bool Running() const { return running_; }
    bool Completed() const { return completed_; }
    bool Finished() const { return finished_; }
    bool Failed() const { return failed_; }
    const std::string& ErrorText() const { return errorText_; }
    HANDLE DoneEvent() const { return done_->Handle(); }
    // Fails the run with the exception being handled, of whatever kind.
    void FailWithCurrentException();

    int IOTimeout = 10000;  // ms; 0 or less: none
    int64_t ProgressInterval = 500000;  // microseconds
    bool StrictOptions = true;
    int Verbose = 1;
    TEngineNotify OnFinish;
    TEngineProgress OnProgress;

protected:
    // Set-up, main loop and trailer.
    void Transcode();
    void Finish();
    void Fail(const std::string& message);
    void CloseAll();
    void Log(TLogLevel level, const std::string& message);

private:
    friend class TConvertThread;
    // Who frees the engine whose owner lets it go while its run goes on (Release).
    enum TRunHold { rhRunning, rhReleased, rhOver };
    // Runs Execute; frees the engine afterwards when its owner released it meanwhile.
    void Run();
    // Started and not yet past Execute: its final notification included.
    bool RunGoingOn() const;
    // The run cannot end before the caller returns: the caller is its
    // handler, or the GUI thread runs a call its thread waits for.
    bool WaitsForCaller() const;
    // The interrupt check the engine registers for its threads.
    static bool InterruptCheck(void* owner) { return static_cast<TCustomFFmpeg*>(owner)->TimedOut(owner); }
    // While a blocking FFmpeg call runs, its start is kept for the time-out,
    // and a stop ends it when it may be cancelled. The calling thread must be
    // registered with the engine's interrupt check (Registered: by this
    // call; a run registers its thread once).
    class TBlockingCall {
    public:
        TBlockingCall(TCustomFFmpeg* engine, bool cancellable, bool registered = false)
            : engine_(engine), registered_(registered)
        {
            if (registered_) InterruptCB().Add(GetCurrentThreadId(), engine_, InterruptCheck);
            engine_->cancellable_ = cancellable;
            engine_->stopsAtCall_ = engine_->stops_.load();
            engine_->ioStart_ = ff::av_gettime();
        }
        ~TBlockingCall()
        {
            engine_->ioStart_ = INT64_MAX;
            engine_->cancellable_ = false;
            if (registered_) InterruptCB().Remove(GetCurrentThreadId(), engine_, InterruptCheck);
        }
        TBlockingCall(const TBlockingCall&) = delete;
        TBlockingCall& operator=(const TBlockingCall&) = delete;

    private:
        TCustomFFmpeg* engine_;
        bool registered_;
    };

    struct TInputFile {
        std::unique_ptr<TEngineInput> Reader;
        int FirstStream = 0;  // in inputStreams_
        int StreamCount = 0;
        bool EofReached = false;
        bool Seeked = false;
        // Microseconds added to every time of the file: its start, "itsoffset",
        // discontinuities, and in join mode where it starts in the output.
        int64_t TimeOffset = 0;
        std::vector<std::pair<int, double>> TimeScales;
        std::string VideoDecoder, AudioDecoder, SubtitleDecoder;
        std::unique_ptr<TOptionContext> Codecs;  // its decoders' options
        int64_t EndTime = 0;  // join mode: the furthest end read
    };
    struct TOutputFile {
        std::wstring Name;
        int Index = 0;
        AVFormatContext* Context = nullptr;
        TEngineOptions Options;  // as the output was opened with them
        std::unique_ptr<TOptionContext> Codecs;  // its codec and format options
        std::vector<std::unique_ptr<TOutputStream>> Streams;
        bool HeaderWritten = false;
    };

    // Options and files (FFmpeg.cpp).
    void AddStream(TOutputFile& output, AVMediaType type, const TEngineOptions& options, const TOptionContext& codecs);
    void AddDefaultStreams(TOutputFile& output);
    // The options of the next input that its demuxer may take as its own.
    TOptionPairs RawInputOptions() const;
    // What the next file's options are before any is given: the defaults,
    // and the whole run's options given with the inputs opened.
    TEngineOptions FreshOptions() const;

    // Set-up (FFTranscode.cpp).
    void SetUp();
    std::vector<TOutputStream*> StreamTable() const;
    void MapStreams(const std::vector<TOutputStream*>& table);
    int AutomaticSource(const TOutputStream& stream);
    void OpenStreams(const std::vector<TOutputStream*>& table);
    void WriteHeaders();
    void DumpStreamMapping(const std::vector<TOutputStream*>& table);
    void CopyMetadata();
    // Main loop (FFTranscode.cpp).
    void RunLoop();
    // The input to read next: the one whose output is furthest behind; -1
    // when none is left to read.
    int ChooseInput();
    // False when Result, a read's answer, brought nothing.
    bool ReadSucceeded(int file, int result);
    void ReadProgramInput(int file);
    void ReadFileInput(int file);
    void HandlePacket(int file, AVPacket* packet);
    int OutputPacket(TInputStream& stream, int index, const AVPacket* packet);
    void DispatchFrame(TInputStream& stream, int index, AVFrame* frame);
    void DispatchSubtitle(int index, const AVSubtitle* subtitle, int64_t pts);
    void EndOfInput(int file);
    void FlushDecoders(int file);
    void EndRun();
    // File: the input just read (in join mode the one being read); -1 for the last report.
    void ReportProgress(int file);
    void WriteVideoStats(const TOutputStream& stream, int frameSize);

    int maxFiles_;
    TEngineHooks hooks_{this};
    TEngineOptions options_;
    // The options for the whole run given with the inputs (VisitRunOptions).
    TEngineOptions runOptions_;
    TEngineSettings settings_;
    std::unique_ptr<TOptionContext> optionContext_;
    std::vector<TInputFile> inputs_;
    std::vector<std::unique_ptr<TInputStream>> inputStreams_;
    // Before the outputs: their streams forget their jobs when they go.
    TEncodeOrder encodes_;
    std::vector<std::unique_ptr<TOutputFile>> outputs_;
    bool joinMode_ = false;
    int currentInput_ = 0;  // join mode
    int64_t joinDuration_ = -1;  // microseconds; -1 unknown

    // The run's state: every output stream, output file by output file.
    std::vector<TOutputStream*> table_;
    TRunCounters counters_;
    std::vector<bool> noPacket_;
    int noPacketCount_ = 0;
    int64_t runStart_ = 0, lastReport_ = 0;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVFrame* decoded_ = nullptr;
    FILE* vstats_ = nullptr;

    std::atomic<bool> running_ = false, stopRequested_ = false, cancellable_ = false;
    // Stops asked for so far, and as many when the blocking call under way
    // began: a stop since then cancels it.
    std::atomic<unsigned> stops_ = 0, stopsAtCall_ = 0;
    bool completed_ = false, finished_ = false, failed_ = false;
    std::string errorText_;
    std::atomic<TConvertThread*> thread_ = nullptr;
    // Set while no run executes. A stop's wait holds it: a handler served
    // meanwhile may free the engine.
    std::shared_ptr<TEvent> done_ = std::make_shared<TEvent>(true, true);
    // The run's hold (TRunHold), shared with the frame that runs it, which
    // may outlive the engine; null before the first run.
    std::shared_ptr<std::atomic<int>> runHold_;
    DWORD runThread_ = 0;  // of the last run
    std::atomic<int64_t> ioStart_;
};
