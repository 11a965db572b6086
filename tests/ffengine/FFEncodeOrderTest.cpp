// The order in which the packets of encoders running on threads of their
// own are written: job by job, as they were handed over, whichever stream
// asks.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "FFEncodeWorker.h"

namespace {

// Each completion is recorded as one letter in a shared log, so the order of CompleteOldest calls
// across streams can be compared as a string.
class TRecordingStream : public TEncodeOrder::TStream {
public:
    TRecordingStream(std::string& log, char name) : log_(log), name_(name) {}
    void CompleteOldest() override { log_ += name_; }

private:
    std::string& log_;
    char name_;
};

TEST(EncodeOrder, CompletesTheJobsHandedOverBeforeAStreamsOldestFirst)
{
    std::string log;
    TRecordingStream video(log, 'v'), audio(log, 'a');
    TEncodeOrder order;
    // Jobs are pushed in the order v, a, a, v, a.
    for (TEncodeOrder::TStream* stream : {&video, &audio, &audio, &video, &audio}) order.Push(stream);
    // Video's second job waits behind audio's two.
    order.CompleteThrough(&video);
    EXPECT_EQ(log, "v");
    // Video's second job comes after audio's two, so all three complete, giving "vaav".
    order.CompleteThrough(&video);
    EXPECT_EQ(log, "vaav");
    order.CompleteAll();
    EXPECT_EQ(log, "vaava");
    // Every job has already completed once, so this call adds nothing.
    order.CompleteAll();
    EXPECT_EQ(log, "vaava");
}

TEST(EncodeOrder, AStreamGoneLeavesTheOthersJobsInOrder)
{
    std::string log;
    TRecordingStream video(log, 'v'), audio(log, 'a');
    TEncodeOrder order;
    for (TEncodeOrder::TStream* stream : {&video, &audio, &video, &audio}) order.Push(stream);
    order.Forget(&video);
    // Video's jobs were dropped, yet asking through the forgotten video still completes audio's
    // two.
    order.CompleteThrough(&video);
    EXPECT_EQ(log, "aa");
}

class TThrowingStream : public TEncodeOrder::TStream {
public:
    void CompleteOldest() override { throw std::runtime_error("encoding failed"); }
};

TEST(EncodeOrder, AFailedJobLeavesTheOrderWritable)
{
    std::string log;
    TThrowingStream failing;
    TRecordingStream audio(log, 'a');
    TEncodeOrder order;
    order.Push(&failing);
    order.Push(&audio);
    EXPECT_THROW(order.CompleteAll(), std::runtime_error);
    // The exception propagates out of CompleteAll, yet Completing is false again afterwards, so
    // the later CompleteAll still reaches audio's job.
    EXPECT_FALSE(order.Completing());
    order.CompleteAll();
    EXPECT_EQ(log, "a");
}

}
