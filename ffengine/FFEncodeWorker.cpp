/*
 * Runs each encoder on a thread of its own, with an optional second thread that prepares frames
 * ahead of it. Jobs wait in one deque under one mutex. The preparing thread, the encoding thread
 * and TakeOldest each move through the deque by index (preparing_, begun_) or by the front job's
 * Done flag, and wake one another through three condition variables. RunEncoder sends one frame
 * and gathers its packets into a TEncodeResult, which owns and frees them. TEncodeOrder keeps the
 * order of every stream's jobs, so writing one job first writes all earlier ones.
 */
#include "FFEncodeWorker.h"

#include "AVUtilStubs.h"

#include <algorithm>
#include <new>
#include <utility>

TEncodeResult::TEncodeResult(TEncodeResult&& other) noexcept
    : Packets(std::move(other.Packets)), Error(other.Error), Preparing(other.Preparing), Sending(other.Sending)
{
    // Cleared so that the moved-from result's destructor frees none of the packets this one now
    // owns.
    other.Packets.clear();
}

TEncodeResult& TEncodeResult::operator=(TEncodeResult&& other) noexcept
{
    if (this != &other) {
        // This result owns its packets, so the old ones are freed before the new ones replace
        // them.
        for (TEncodedPacket& packet : Packets) ff::av_packet_free(&packet.Packet);
        Packets = std::move(other.Packets);
        other.Packets.clear();
        Error = other.Error;
        Preparing = other.Preparing;
        Sending = other.Sending;
    }
    return *this;
}

TEncodeResult::~TEncodeResult()
{
    for (TEncodedPacket& packet : Packets) ff::av_packet_free(&packet.Packet);
}

TEncodeResult RunEncoder(AVCodecContext* encoder, const AVFrame* frame)
{
    TEncodeResult result;
    int code = ff::avcodec_send_frame(encoder, frame);
    // An encoder already drained takes no more, and gives nothing more.
    if (code == AVERROR_EOF) return result;
    if (code < 0) {
        result.Error = code;
        result.Sending = true;
        return result;
    }
    for (;;) {
        AVPacket* packet = ff::av_packet_alloc();
        if (!packet) {
            result.Error = AVERROR(ENOMEM);
            return result;
        }
        code = ff::avcodec_receive_packet(encoder, packet);
        if (code < 0) {
            ff::av_packet_free(&packet);
            // EAGAIN (the encoder wants more input) and EOF (drained after a null frame) end the
            // loop without being a failure.
            if (code != AVERROR(EAGAIN) && code != AVERROR_EOF) result.Error = code;
            return result;
        }
        TEncodedPacket encoded;
        encoded.Packet = packet;
        // The encoder's error sums keep growing, so each packet keeps a copy of them as they stood
        // when it came.
        std::copy(encoder->error, encoder->error + 3, encoded.TotalError);
        // On an encoder's own thread nothing may throw: a failure is answered.
        try {
            if (encoder->stats_out) encoded.Stats = encoder->stats_out;
            result.Packets.push_back(std::move(encoded));
        } catch (const std::bad_alloc&) {
            // This packet never reached the vector, so it is freed here. Packets already gathered
            // stay in the result and are freed with it.
            ff::av_packet_free(&packet);
            result.Error = AVERROR(ENOMEM);
            return result;
        }
    }
}

// The members the thread reads are declared before thread_, so they exist before Run starts.
TEncodeWorker::TEncodeWorker(AVCodecContext* encoder, bool prepares) : encoder_(encoder), thread_([this] { Run(); })
{
    if (!prepares) return;
    try {
        preparer_ = std::thread([this] { Prepare(); });
    } catch (...) {
        // A joinable std::thread that is destroyed ends the program, so the encoding thread is
        // stopped and joined before the exception goes on.
        Stop();
        thread_.join();
        throw;
    }
}

void TEncodeWorker::Stop()
{
    {
        // Set under the lock, so a thread between testing its predicate and waiting cannot miss
        // the wakeup.
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    toPrepare_.notify_all();
    toEncode_.notify_all();
    encoded_.notify_all();
}

TEncodeWorker::~TEncodeWorker()
{
    Stop();
    thread_.join();
    if (preparer_.joinable()) preparer_.join();
    // Jobs never begun still hold their frames. Frames already encoded were freed and nulled by
    // Run, and freeing a null frame does nothing.
    for (auto& job : jobs_) ff::av_frame_free(&job->Frame);
}

void TEncodeWorker::Submit(AVFrame* frame, TFramePreparation prepare)
{
    bool prepared;
    try {
        auto job = std::make_unique<TJob>();
        job->Frame = frame;
        // A job with no preparation, or the end-of-stream null, goes straight to the encoding
        // thread.
        job->Prepared = prepared = !prepare || !frame;
        job->Prepare = std::move(prepare);
        std::lock_guard guard(lock_);
        jobs_.push_back(std::move(job));
    } catch (...) {
        // Submit owns the frame in every case, so it is freed when queuing fails.
        ff::av_frame_free(&frame);
        throw;
    }
    (prepared ? toEncode_ : toPrepare_).notify_one();
}

TEncodeResult TEncodeWorker::TakeOldest()
{
    std::unique_lock guard(lock_);
    encoded_.wait(guard, [this] { return !jobs_.empty() && jobs_.front()->Done; });
    TEncodeResult result = std::move(jobs_.front()->Result);
    jobs_.pop_front();
    // The indices count from the front, so popping shifts them. For example, with [A done, B
    // begun, C] and begun_ 2, begun_ becomes 1, which is C.
    --begun_;
    if (preparing_ > 0) --preparing_;
    return result;
}

size_t TEncodeWorker::Pending() const
{
    std::lock_guard guard(lock_);
    return jobs_.size();
}

void TEncodeWorker::Prepare()
{
    std::unique_lock guard(lock_);
    for (;;) {
        // The job is used after the unlock because the unique_ptr keeps it in place, and it cannot
        // be popped before Run marks it Done.
        toPrepare_.wait(guard, [this] { return stopping_ || preparing_ < jobs_.size(); });
        if (stopping_) return;
        TJob& job = *jobs_[preparing_++];
        if (job.Prepared) continue;
        guard.unlock();
        const int code = job.Prepare(job.Frame);
        guard.lock();
        if (code < 0) {
            job.Result.Error = code;
            job.Result.Preparing = true;
        }
        job.Prepared = true;
        toEncode_.notify_one();
    }
}

void TEncodeWorker::Run()
{
    std::unique_lock guard(lock_);
    for (;;) {
        // Only the next job in order may start: a later job that is already prepared waits behind
        // it.
        toEncode_.wait(guard, [this] { return stopping_ || (begun_ < jobs_.size() && jobs_[begun_]->Prepared); });
        if (stopping_) return;
        TJob& job = *jobs_[begun_++];
        guard.unlock();
        // A failed preparation skips the encoder, but the job still ends Done, so TakeOldest
        // returns its error in order.
        if (!job.Result.Preparing) job.Result = RunEncoder(encoder_, job.Frame);
        ff::av_frame_free(&job.Frame);
        guard.lock();
        job.Done = true;
        encoded_.notify_one();
    }
}

void TEncodeOrder::CompleteThrough(TStream* stream)
{
    // With order [A, B, A], CompleteThrough(B) writes A, then B, and leaves [A]. A stream that is
    // not listed empties the whole order.
    while (!order_.empty()) {
        TStream* front = order_.front();
        CompleteFront();
        if (front == stream) return;
    }
}

void TEncodeOrder::CompleteAll()
{
    while (!order_.empty()) CompleteFront();
}

void TEncodeOrder::Forget(TStream* stream)
{
    order_.erase(std::remove(order_.begin(), order_.end(), stream), order_.end());
}

void TEncodeOrder::CompleteFront()
{
    TStream* front = order_.front();
    // Popped before writing, so an exception does not leave the stream at the front. completing_
    // is reset on both paths.
    order_.pop_front();
    completing_ = true;
    try {
        front->CompleteOldest();
    } catch (...) {
        completing_ = false;
        throw;
    }
    completing_ = false;
}
