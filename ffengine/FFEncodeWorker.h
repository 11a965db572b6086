#pragma once
// Encoding beside the run's own thread. An encoder takes its pictures or
// sound on a thread of its own, so that reading what comes next goes on
// meanwhile, and a picture's conversion may run on a second thread ahead of
// it; what the encoder gives back is written by the run's thread,
// job by job, in the very order the jobs were handed over, so that every
// file comes out as if each job had been written at once.
#include "AVCodecStubs.h"
#include "SlimLocks.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// One packet an encoder gave, with its error sums (Y, U, V) of all pictures
// so far and its first pass's statistics as they stood when it came.
struct TEncodedPacket {
    AVPacket* Packet = nullptr;
    uint64_t TotalError[3] = {};
    std::string Stats;
};

// What one frame (null: the end) gave: its packets, and the failure that
// ended the job if one did: Preparing tells that the frame's preparation
// failed and nothing was encoded, Sending whether the encoder refused the
// frame or failed while giving packets.
struct TEncodeResult {
    std::vector<TEncodedPacket> Packets;
    int Error = 0;
    bool Preparing = false;
    bool Sending = false;

    TEncodeResult() = default;
    TEncodeResult(TEncodeResult&& other) noexcept;
    TEncodeResult& operator=(TEncodeResult&& other) noexcept;
    ~TEncodeResult();
};

// Hands Frame to Encoder and takes every packet it gives.
TEncodeResult RunEncoder(AVCodecContext* encoder, const AVFrame* frame);

// What a job does to its frame, in place, before the encoder takes it: work
// on the picture that goes on beside both the run's thread and the
// encoder. A negative code fails the job.
using TFramePreparation = std::function<int(AVFrame* frame)>;

// One encoder's thread: the jobs it is given run in order. A worker that
// prepares frames has a second thread that prepares each job's frame, in
// the same order, while the encoder takes the one before.
class TEncodeWorker {
public:
    TEncodeWorker(AVCodecContext* encoder, bool prepares);
    // Waits for the jobs running, drops those not begun.
    ~TEncodeWorker();
    TEncodeWorker(const TEncodeWorker&) = delete;
    TEncodeWorker& operator=(const TEncodeWorker&) = delete;

    // Takes Frame (null: the end of the stream), which the worker frees,
    // and prepares it with Prepare when one is given (only to a worker
    // that prepares frames).
    void Submit(AVFrame* frame, TFramePreparation prepare = {});
    // Waits for the oldest job handed over and answers what it gave.
    TEncodeResult TakeOldest();
    size_t Pending() const;
    bool Prepares() const { return preparer_.joinable(); }

private:
    struct TJob {
        AVFrame* Frame = nullptr;
        TFramePreparation Prepare;
        bool Prepared = false;
        bool Done = false;
        TEncodeResult Result;
    };
    void Run();
    void Prepare();
    // Tells the threads to end.
    void Stop();

    AVCodecContext* encoder_;
    mutable SlimMutex lock_;
    // Each thread is woken only for what it waits on.
    SlimCondition toPrepare_, toEncode_, encoded_;
    std::deque<std::unique_ptr<TJob>> jobs_;  // oldest first
    size_t begun_ = 0;  // jobs at the front the encoding thread has taken
    size_t preparing_ = 0;  // jobs at the front the preparing thread has taken
    bool stopping_ = false;
    std::thread thread_, preparer_;
};

// The order jobs were handed over in, over all the streams of a run. A
// stream whose jobs are finished writes their packets; before any other
// packet is written, every job handed over earlier is.
class TEncodeOrder {
public:
    class TStream {
    public:
        virtual ~TStream() = default;
        // Writes what its oldest job gave.
        virtual void CompleteOldest() = 0;
    };

    void Push(TStream* stream) { order_.push_back(stream); }
    // Completes the jobs handed over before Stream's oldest, and that one.
    void CompleteThrough(TStream* stream);
    void CompleteAll();
    // Whether a job's packets are being written now.
    bool Completing() const { return completing_; }
    // A stream going away forgets its jobs.
    void Forget(TStream* stream);

private:
    void CompleteFront();

    std::deque<TStream*> order_;
    bool completing_ = false;
};
