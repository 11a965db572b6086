// The engine writes each target's files from the program-fed inputs: a
// moving pattern and a 440 Hz tone. The files are judged afterwards on the
// Linux side by Debian's ffprobe and ffmpeg (check-encoded), from the list
// this test writes.
#include "FFEncode.h"
#include "FFEncodeWorker.h"
#include "FFTestSupport.h"
#include "MyUtils.h"
#include "PatternSource.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <cstdio>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

namespace {

struct TTargetCase {
    const char* File;
    int Target;  // 0: none, else the VCD/SVCD/DVD preset
    const char* Format;
    const char* VideoCodec;
    const char* VideoTag;
    const char* AudioCodec;
    int AudioRate, AudioChannels, AudioBitrate;
    // What ffprobe must find.
    const char* ProbeVideo;
    const char* ProbeAudio;
    int Width, Height;
    const char* ProbeRate;
    int ProbeAudioRate;
    bool Lossless;
};

// One row per code-table target and codec choice.
const TTargetCase Targets[] = {
    // 0 AVI
    {"t0-raw.avi", 0, "avi", "rawvideo", "", "pcm_s16le", 44100, 2, 0, "rawvideo", "pcm_s16le", 320, 240, "25/1", 44100, true},
    {"t0-xvid.avi", 0, "avi", "libxvid", "", "libmp3lame", 44100, 2, 128000, "mpeg4", "mp3", 320, 240, "25/1", 44100, false},
    {"t0-divx.avi", 0, "avi", "mpeg4", "DIVX", "mp2", 44100, 2, 192000, "mpeg4", "mp2", 320, 240, "25/1", 44100, false},
    {"t0-x264.avi", 0, "avi", "libx264", "", "ac3", 48000, 2, 192000, "h264", "ac3", 320, 240, "25/1", 48000, false},
    {"t0-msmpeg4v2.avi", 0, "avi", "msmpeg4v2", "", "flac", 44100, 2, 0, "msmpeg4v2", "flac", 320, 240, "25/1", 44100, false},
    {"t0-yuvhuff.avi", 0, "avi", "huffyuv", "", "pcm_s16le", 44100, 2, 0, "huffyuv", "pcm_s16le", 320, 240, "25/1", 44100, true},
    {"t0-ffvhuff.avi", 0, "avi", "ffvhuff", "", "mp2", 44100, 2, 192000, "ffvhuff", "mp2", 320, 240, "25/1", 44100, true},
    {"t0-ffv1.avi", 0, "avi", "ffv1", "", "libmp3lame", 44100, 2, 128000, "ffv1", "mp3", 320, 240, "25/1", 44100, true},
    // 1 VCD, 2 SVCD and DVD: the presets choose everything
    {"t1-vcd.mpg", 1, "", "", "", "", 0, 0, 0, "mpeg1video", "mp2", 352, 288, "25/1", 44100, false},
    {"t2-svcd.mpg", 2, "", "", "", "", 0, 0, 0, "mpeg2video", "mp2", 480, 576, "25/1", 44100, false},
    {"t2-dvd.vob", 3, "", "", "", "", 0, 0, 0, "mpeg2video", "ac3", 720, 576, "25/1", 48000, false},
    // 3 MPEG4
    {"t3-mpeg4.mp4", 0, "mp4", "mpeg4", "", "libfaac", 44100, 2, 128000, "mpeg4", "aac", 320, 240, "25/1", 44100, false},
    {"t3-x264.mp4", 0, "mp4", "libx264", "", "libmp3lame", 44100, 2, 128000, "h264", "mp3", 320, 240, "25/1", 44100, false},
    // 4 WMV
    {"t4-wmv.wmv", 0, "asf", "wmv2", "", "wmav2", 44100, 2, 128000, "wmv2", "wmav2", 320, 240, "25/1", 44100, false},
    // 5 OGV
    {"t5-theora.ogv", 0, "ogg", "libtheora", "", "libvorbis", 44100, 2, 128000, "theora", "vorbis", 320, 240, "25/1", 44100, false},
    // 6 FLV
    {"t6-h263.flv", 0, "flv", "flv", "", "libmp3lame", 44100, 2, 128000, "flv1", "mp3", 320, 240, "25/1", 44100, false},
    {"t6-x264.flv", 0, "flv", "libx264", "", "libmp3lame", 44100, 2, 128000, "h264", "mp3", 320, 240, "25/1", 44100, false},
    // 7 MOV
    {"t7-mpeg4.mov", 0, "mov", "libxvid", "", "aac", 44100, 2, 128000, "mpeg4", "aac", 320, 240, "25/1", 44100, false},
    {"t7-x264.mov", 0, "mov", "libx264", "", "libmp3lame", 44100, 2, 128000, "h264", "mp3", 320, 240, "25/1", 44100, false},
    // 8 3GP, 9 3G2
    {"t8-mpeg4.3gp", 0, "3gp", "mpeg4", "", "libopencore_amrnb", 8000, 1, 12200, "mpeg4", "amr_nb", 320, 240, "25/1", 8000, false},
    {"t9-x264.3g2", 0, "3g2", "libx264", "", "aac", 44100, 2, 96000, "h264", "aac", 320, 240, "25/1", 44100, false},
};

constexpr int Width = 320, Height = 240, Rate = 25;
constexpr double Seconds = 3.0;

std::string Output(const std::string& name)
{
    return tvmtest::OutputDir() + name;
}

class FFEncodeTest : public tvmtest::FFLoaderTest {
protected:
    void SetUp() override
    {
        FFLoaderTest::SetUp();
        ASSERT_TRUE(encoder.LoadLibraries(AnsiToWide(tvmtest::LibavDir()))) << encoder.LastErrorText();
        encoder.OnTerminate = [this](TObject*, const TTerminateInfo& info) { terminated.push_back(info); };
        encoder.OnProgress = [this](TObject*, const TProgressInfo& info) { progress.push_back(info); };
    }

    // The tasks go before the libraries do.
    void TearDown() override
    {
        while (encoder.TaskCount()) encoder.RemoveTask(0);
        FFLoaderTest::TearDown();
    }

    // Gives the task an MPEG-4 AVI output; its full name.
    std::wstring SetMpeg4Output(int task, const char* file)
    {
        TOutputOptions options;
        options.FileFormat = "avi";
        options.VideoCodec = "mpeg4";
        std::wstring name = AnsiToWide(Output(file));
        EXPECT_TRUE(encoder.SetOutputFile(task, name, &options)) << encoder.LastErrorText();
        return name;
    }

    static TOutputOptions OptionsOf(const TTargetCase& row)
    {
        TOutputOptions options;
        InitOutputOptions(options);
        options.Target = row.Target;
        options.TVNorm = 1;
        options.FileFormat = row.Format;
        options.VideoCodec = row.VideoCodec;
        options.VideoTag = row.VideoTag;
        options.AudioCodec = row.AudioCodec;
        options.AudioSampleRate = row.AudioRate;
        options.AudioChannels = row.AudioChannels;
        options.AudioBitrate = row.AudioBitrate;
        if (!row.Target) options.VideoBitrate = 1500000;
        return options;
    }

    TFFEncoder encoder{nullptr};
    tvmtest::TPatternSource source{Width, Height, Rate, 1, Seconds};
    std::vector<TTerminateInfo> terminated;
    std::vector<TProgressInfo> progress;
};

TEST_F(FFEncodeTest, EveryTargetWritesItsFile)
{
    std::ofstream list(Output("encoded-targets.txt"), std::ios::binary);
    std::string reference = Format("pattern-%dx%d.bgr", Width, Height);
    source.WriteReference(Output(reference));
    for (const TTargetCase& row : Targets) {
        SCOPED_TRACE(row.File);
        tvmtest::TPatternSource rowSource(Width, Height, Rate, 1, Seconds);
        TFFEncoder rowEncoder(nullptr);
        int task = tvmtest::AddPatternTask(rowEncoder, rowSource);
        ASSERT_GE(task, 0);
        TOutputOptions options = OptionsOf(row);
        DeleteFileA(Output(row.File).c_str());
        ASSERT_TRUE(rowEncoder.SetOutputFile(task, AnsiToWide(Output(row.File)), &options)) << rowEncoder.LastErrorText();
        std::vector<TTerminateInfo> ends;
        rowEncoder.OnTerminate = [&](TObject*, const TTerminateInfo& info) { ends.push_back(info); };
        rowEncoder.StartTask(0);
        ASSERT_EQ(ends.size(), 2u);
        EXPECT_TRUE(ends[0].Finished) << ends[0].ErrorText;
        EXPECT_FALSE(ends[0].Failed) << ends[0].ErrorText;
        EXPECT_EQ(ends[1].TaskIndex, -1);
        list << row.File << ' ' << row.ProbeVideo << ' ' << row.ProbeAudio << ' ' << row.Width << ' ' << row.Height
             << ' ' << row.ProbeRate << ' ' << row.ProbeAudioRate << ' ' << rowSource.FrameCount() << ' ' << reference
             << ' ' << (row.Lossless ? 1 : 0) << ' ' << Width << 'x' << Height << '\n';
    }
}

// An encoder FFmpeg 5.1 does not have is refused by name when the output is set.
TEST_F(FFEncodeTest, MissingEncoderIsRefused)
{
    int task = tvmtest::AddPatternTask(encoder, source);
    TOutputOptions options;
    options.FileFormat = "avi";
    options.VideoCodec = "msmpeg4v1";
    EXPECT_FALSE(encoder.SetOutputFile(task, AnsiToWide(Output("refused.avi")), &options));
    EXPECT_EQ(encoder.LastErrorText(), "new_video_stream fail: Unknown encoder 'msmpeg4v1'");
    EXPECT_FALSE(WideFileExists(AnsiToWide(Output("refused.avi"))));
}

// The last report agrees with the file written: frames, size, time, and
// the bit rate that Debian's ffprobe finds in it (check-probed). Pictures
// alone: the padding of encoded sound would make the file's time longer
// than what the report counts.
TEST_F(FFEncodeTest, ProgressAgreesWithTheFile)
{
    std::wstring name = SetMpeg4Output(tvmtest::AddPatternTask(encoder, source, false), "progress.avi");
    encoder.SetProgressInterval(0);
    encoder.StartTask(0);
    ASSERT_FALSE(progress.empty());
    const TProgressInfo& last = progress.back();
    EXPECT_EQ(last.FileIndex, -1);
    EXPECT_EQ(last.FrameNumber, source.FrameCount());
    EXPECT_EQ(last.CurrentSize, WideFileSize(name));
    // Up to the end of the last picture.
    EXPECT_NEAR(last.CurrentDuration, 3000000, 1000);
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].CurrentSize, progress[i - 1].CurrentSize);
    const double bitsPerSecond = last.BitRate * 1000.0;
    std::ofstream(Output("encode-probed.txt"), std::ios::binary)
        << "progress.avi\t-show_entries format=bit_rate\t" << std::llround(bitsPerSecond) << '~'
        << std::llround(bitsPerSecond / 100) << '\n';
}

// A task refuses to start without an output, and an output is refused
// without an input; either way the end is told. The file limit is 1 to 512.
TEST_F(FFEncodeTest, EngineWithoutFilesDoesNotStart)
{
    EXPECT_THROW(TFFmpeg(0), EAssertionFailed);
    EXPECT_THROW(TFFmpeg(513), EAssertionFailed);
    EXPECT_NO_THROW(TFFmpeg(512));

    TFFmpeg bare(4);
    EXPECT_LT(bare.OpenOutputFile(AnsiToWide(Output("no-input.avi"))), 0);
    EXPECT_EQ(bare.ErrorText(), "At least one input file must be specified");

    TFFmpeg engine(4);
    ASSERT_TRUE(engine.OpenInputFile(source.FrameInputName(), "frameinput")) << engine.ErrorText();
    int finished = 0;
    engine.OnFinish = [&](TCustomFFmpeg*) { ++finished; };
    EXPECT_EQ(engine.Start(false), nullptr);
    EXPECT_TRUE(engine.Failed());
    EXPECT_TRUE(engine.Finished());
    EXPECT_EQ(engine.ErrorText(), "At least one output file must be specified");
    EXPECT_EQ(finished, 1);
    // A finished engine is not started again.
    EXPECT_EQ(engine.Start(false), nullptr);
    EXPECT_EQ(finished, 1);
}

// While tasks run, the encoder's tasks and files stay as they are; the
// progress interval is at least a tenth of a second.
TEST_F(FFEncodeTest, RunningEncoderRefusesChanges)
{
    encoder.SetProgressInterval(50);
    EXPECT_EQ(encoder.ProgressInterval(), 100);
    int task = tvmtest::AddPatternTask(encoder, source);
    SetMpeg4Output(task, "busy.avi");
    auto refusal = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const Exception& e) {
            return e.Message();
        }
        return std::string("none");
    };
    std::vector<std::string> refusals;
    source.OnFrame = [&](int index) {
        if (index != 5) return;
        EXPECT_EQ(encoder.Task(task)->ProgressInterval, 100000);
        const std::wstring name = AnsiToWide(Output("busy-more.avi"));
        refusals = {refusal([&] { encoder.AddTask(source.FrameInputName()); }),
                    refusal([&] { encoder.AddInputFile(task, source.WaveInputName()); }),
                    refusal([&] { encoder.SetOutputFile(task, name); }),
                    refusal([&] { encoder.RemoveTask(task); }),
                    refusal([&] { encoder.StartTask(0); })};
    };
    encoder.StartTask(0);
    EXPECT_EQ(refusals, (std::vector<std::string>{"Cannot AddTask while working.", "Cannot AddInputFile while working.",
                                                  "Cannot SetOutputFile while working.", "Cannot RemoveTask while working.",
                                                  "Cannot StartTask while working."}));
    ASSERT_FALSE(terminated.empty());
    EXPECT_TRUE(terminated[0].Finished) << terminated[0].ErrorText;
}

// A stop mid-way ends the file so that it plays, and the task is never
// reported as finished.
TEST_F(FFEncodeTest, CancelledRunIsNotReportedFinished)
{
    std::wstring name = SetMpeg4Output(tvmtest::AddPatternTask(encoder, source), "cancelled.avi");
    source.OnFrame = [this](int index) {
        if (index == 30) encoder.Stop(false);
    };
    encoder.StartTask(0);
    ASSERT_EQ(terminated.size(), 2u);
    EXPECT_FALSE(terminated[0].Finished);
    EXPECT_FALSE(terminated[0].Failed) << terminated[0].ErrorText;
    EXPECT_LT(source.FramesRead(), source.FrameCount());
    EXPECT_GT(WideFileSize(name), 0);
}

// What an input refused before the run said is no failure of a run that
// then succeeds.
TEST_F(FFEncodeTest, InputRefusedBeforeTheRunLeavesItNoErrorText)
{
    int task = tvmtest::AddPatternTask(encoder, source, false);
    EXPECT_FALSE(encoder.AddInputFile(task, AnsiToWide(Output("no-such-input.wav"))));
    EXPECT_FALSE(encoder.Task(task)->ErrorText().empty());
    SetMpeg4Output(task, "after-refused-input.avi");
    encoder.StartTask(0);
    ASSERT_EQ(terminated.size(), 2u);
    EXPECT_TRUE(terminated[0].Finished);
    EXPECT_EQ(terminated[0].ErrorText, "");
}

// Output names in Cyrillic and CJK are written under their own names.
TEST_F(FFEncodeTest, UnicodeOutputNames)
{
    for (const wchar_t* file : {L"\x0432\x0438\x0434\x0435\x043e.avi", L"\x5f71\x7247.mp4"}) {
        tvmtest::TPatternSource rowSource(Width, Height, Rate, 1, 0.5);
        TFFEncoder rowEncoder(nullptr);
        int task = tvmtest::AddPatternTask(rowEncoder, rowSource, false);
        ASSERT_GE(task, 0);
        std::wstring name = AnsiToWide(tvmtest::OutputDir()) + file;
        DeleteFileW(name.c_str());
        TOutputOptions options;
        options.VideoCodec = "mpeg4";
        ASSERT_TRUE(rowEncoder.SetOutputFile(task, name, &options)) << rowEncoder.LastErrorText();
        rowEncoder.StartTask(0);
        TWideSearchRec found;
        ASSERT_EQ(WideFindFirst(name, found), 0);
        WideFindClose(found);
        EXPECT_EQ(found.Name, file);
        EXPECT_GT(found.Size, 0);
    }
}

// A worker that prepares frames prepares each on its own thread before the
// encoder takes it, in the order handed over; a frame handed over without a
// preparation is encoded as it is, and a preparation that fails fails its
// job alone.
TEST_F(FFEncodeTest, WorkerPreparesEachFrameBeforeItIsEncoded)
{
    const AVCodec* codec = ff::avcodec_find_encoder_by_name("rawvideo");
    ASSERT_NE(codec, nullptr);
    AVCodecContext* context = ff::avcodec_alloc_context3(codec);
    context->width = 16, context->height = 4, context->pix_fmt = AV_PIX_FMT_GRAY8, context->time_base = {1, 25};
    ASSERT_EQ(ff::avcodec_open2(context, codec, nullptr), 0);
    std::vector<int> preparedOrder;
    {
        TEncodeWorker worker(context, true);
        constexpr int Jobs = 6, Unprepared = 2, Failing = 4;
        for (int job = 0; job < Jobs; ++job) {
            AVFrame* frame = ff::av_frame_alloc();
            frame->format = AV_PIX_FMT_GRAY8, frame->width = 16, frame->height = 4, frame->pts = job;
            ASSERT_EQ(ff::av_frame_get_buffer(frame, 0), 0);
            std::memset(frame->data[0], 0, static_cast<size_t>(frame->linesize[0]) * 4);
            TFramePreparation prepare = [job, &preparedOrder](AVFrame* picture) {
                preparedOrder.push_back(job);
                if (job == Failing) return AVERROR(EINVAL);
                std::memset(picture->data[0], 10 * (job + 1), static_cast<size_t>(picture->linesize[0]) * 4);
                return 0;
            };
            worker.Submit(frame, job == Unprepared ? TFramePreparation() : prepare);
        }
        worker.Submit(nullptr);
        for (int job = 0; job < Jobs; ++job) {
            SCOPED_TRACE(job);
            TEncodeResult result = worker.TakeOldest();
            if (job == Failing) {
                EXPECT_TRUE(result.Preparing);
                EXPECT_EQ(result.Error, AVERROR(EINVAL));
                EXPECT_TRUE(result.Packets.empty());
                continue;
            }
            EXPECT_EQ(result.Error, 0);
            ASSERT_EQ(result.Packets.size(), 1u);
            EXPECT_EQ(result.Packets[0].Packet->data[0], job == Unprepared ? 0 : 10 * (job + 1));
        }
        TEncodeResult end = worker.TakeOldest();
        EXPECT_EQ(end.Error, 0);
        EXPECT_FALSE(end.Preparing);
    }
    ff::avcodec_free_context(&context);
    EXPECT_EQ(preparedOrder, (std::vector<int>{0, 1, 3, 4, 5}));
}

}
