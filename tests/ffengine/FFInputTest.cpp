// The program-fed inputs read their option strings, are named by an
// input's options too, refuse what names no live adapter, never hand the
// engine an empty piece of sound, raise when they have no buffer to read
// into, hand a YUV handler the frame itself and take a frame's bitmap as the
// canvas would; the option parsers take only whole values.
#include "Canvas.h"
#include "FFEncode.h"
#include "FFLog.h"
#include "FFOptions.h"
#include "FFTestSupport.h"
#include "FlagScope.h"
#include "FrameInput.h"
#include "SysUtils.h"
#include "WaveInput.h"

#include <vector>

namespace {

class FFInputTest : public tvmtest::FFLoaderTest {
protected:
    void SetUp() override
    {
        FFLoaderTest::SetUp();
        LoadFromLibav(EncoderLibraries);
    }

    std::string Named(const char* rest) const { return Format("a=%d;%s", frames.Address(), rest); }

    TFrameInputAdapter frames{nullptr};
    TWaveInputAdapter wave{nullptr};
};

TEST_F(FFInputTest, FrameOptionStrings)
{
    const struct {
        const char* Rest;
        int Result;
        int PixelFormat;
        int64_t FrameSize;
    } cases[] = {
        {"r=25/1;s=320x240;bpp=24;t=canvas;pf=yuv420p", 0, AV_PIX_FMT_BGR24, 320 * 240 * 3},
        {"r=25:1;s=322*241;bpp=24;t=bmp", 0, AV_PIX_FMT_BGR24, 968 * 241},
        {"r=25/1;s=320x240", 0, AV_PIX_FMT_YUV420P, 320 * 240 * 3 / 2},
        {"r=25/1;s=320X240;bpp=24;t=canvas", AVERROR(EINVAL), 0, 0},
        {"r=25;s=320x240;bpp=24;t=canvas", AVERROR(EINVAL), 0, 0},
        {"r=25/1;s=320x240;bpp=12;t=dc", AVERROR(EINVAL), 0, 0},
        {"r=25/1;s=320x240;pf=nonsense", AVERROR(EINVAL), 0, 0},
        // A later item overrides an earlier one, whatever that held.
        {"r=0/1;s=abc;r=25/1;s=320x240", 0, AV_PIX_FMT_YUV420P, 320 * 240 * 3 / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rest);
        TFrameInputReader reader;
        ASSERT_EQ(reader.ReadHeader(Named(c.Rest)), c.Result);
        if (c.Result < 0) continue;
        EXPECT_EQ(reader.Info().PixelFormat, c.PixelFormat);
        EXPECT_EQ(reader.Info().FrameSize, c.FrameSize);
        EXPECT_EQ(frames.FrameInfo, &reader.Info());
    }
}

// The values are judged once the whole string is read, in a fixed order:
// the adapter, the frame rate, the frame size, the bits per pixel.
TEST_F(FFInputTest, FrameOptionsAreJudgedInTheirOrder)
{
    TFFLogger logger(nullptr);
    logger.TriggerEventInMainThread = false;
    std::string refusal;
    logger.OnLog = [&](TObject*, DWORD, TLogLevel, const std::string& line) { refusal = line; };
    // The logger tells no repeat of the line before: that one may be any test's.
    ff::av_log(nullptr, AV_LOG_QUIET, "%s", "");
    const struct {
        std::string Options;
        const char* Refusal;
    } cases[] = {
        {"r=0/25;s=0x0;bpp=7;t=dc", "Invalid FrameInputAdapter"},
        {Named("s=0x0;r=0/25;bpp=7;t=dc"), "Invalid frame rate"},
        {Named("bpp=7;s=0x0;r=25/1;t=dc"), "Invalid frame size"},
        {Named("t=dc;bpp=7;s=16x16;r=25/1"), "Invalid BitsPerPixel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options);
        TFrameInputReader reader;
        EXPECT_EQ(reader.ReadHeader(c.Options), AVERROR(EINVAL));
        EXPECT_EQ(refusal, c.Refusal);
    }
}

// An address that is no live adapter is refused, never followed.
TEST_F(FFInputTest, AdapterAddressMustBeLive)
{
    int64_t gone;
    {
        TFrameInputAdapter dead(nullptr);
        gone = dead.Address();
    }
    TFrameInputReader frameReader;
    EXPECT_EQ(frameReader.ReadHeader(Format("a=%d;r=25/1;s=16x16", gone)), AVERROR(EINVAL));
    TWaveInputReader waveReader;
    EXPECT_EQ(waveReader.ReadHeader(Format("a=%d", frames.Address())), AVERROR(EINVAL));
}

// A piece of no whole sample is "try again"; a piece that is not whole
// samples delivers only the whole ones, with times that follow them.
TEST_F(FFInputTest, WavePiecesBecomeWholeFrames)
{
    std::vector<int> answers = {0, 6, -1};
    size_t next = 0;
    wave.OnReadWaveData = [&](TObject*, void* data, TInputWaveInfo*) {
        memset(data, 1, 8);
        return answers[next++];
    };
    TWaveInputReader reader;
    ASSERT_EQ(reader.ReadHeader(Format("a=%d;r=x", wave.Address())), 0);
    EXPECT_EQ(reader.Info().SampleRate, 44100);
    EXPECT_EQ(reader.Info().PacketSize, 4096);
    AVFrame* frame = ff::av_frame_alloc();
    EXPECT_EQ(reader.ReadFrame(frame), AVERROR(EAGAIN));
    ASSERT_EQ(reader.ReadFrame(frame), 0);
    EXPECT_EQ(frame->nb_samples, 1);
    EXPECT_EQ(frame->pts, 0);
    EXPECT_EQ(reader.Info().TotalBytes, 4);
    ff::av_frame_unref(frame);
    EXPECT_EQ(reader.ReadFrame(frame), -1);
    ff::av_frame_free(&frame);
}

// A frame or a piece of sound that no buffer can be had for fails the read:
// it raises with its reason instead of answering a code that the run would
// take for the input's end.
TEST_F(FFInputTest, AReadWithoutABufferRaisesItsReason)
{
    frames.OnReadFrameYUV = [](TObject*, void*, TInputFrameInfo*) { return 0; };
    wave.OnReadWaveData = [](TObject*, void*, TInputWaveInfo* info) { return info->PacketSize; };
    TFrameInputReader frameReader;
    ASSERT_EQ(frameReader.ReadHeader(Named("r=25/1;s=16x8")), 0);
    TWaveInputReader waveReader;
    ASSERT_EQ(waveReader.ReadHeader(Format("a=%d", wave.Address())), 0);
    AVFrame* frame = ff::av_frame_alloc();
    auto failure = [&](TProgramInput& reader) {
        try {
            reader.ReadFrame(frame);
        } catch (const FFmpegException& e) {
            EXPECT_EQ(frame->buf[0], nullptr) << "the frame is left empty";
            return e.Message();
        }
        return std::string("no failure");
    };
    std::string message;
    {
        TValueScope pool(ff::av_buffer_pool_get, +[](AVBufferPool*) -> AVBufferRef* { return nullptr; });
        message = failure(frameReader);
    }
    EXPECT_NE(message.find("Frame 1 of the frame input could not be read: no buffer for a 16x8 picture"),
              std::string::npos) << message;
    {
        TValueScope buffer(ff::av_frame_get_buffer, +[](AVFrame*, int) { return AVERROR(ENOMEM); });
        message = failure(waveReader);
    }
    EXPECT_NE(message.find("no buffer for 1024 samples"), std::string::npos) << message;
    ff::av_frame_free(&frame);
}

// A bitmap copied into the frame straight gives the frame that drawing it
// on the canvas gives, and stays shared with the bitmap it was assigned
// from; a bitmap of another size or depth, or a transparent one, is left to
// the canvas.
TEST_F(FFInputTest, ABitmapFillsTheFrameAsTheCanvasWould)
{
    constexpr int Width = 37, Height = 5;
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(Width, Height);
    for (int row = 0; row < Height; ++row) {
        auto* bytes = static_cast<uint8_t*>(picture.ScanLine(row));
        for (int i = 0; i < Width * 3; ++i) bytes[i] = static_cast<uint8_t>(row * 53 + i * 7);
    }
    TBitmap wider, deeper, transparent, shared;
    wider.SetPixelFormat(pf24bit);
    wider.SetSize(Width + 1, Height);
    deeper.SetPixelFormat(pf32bit);
    deeper.SetSize(Width, Height);
    transparent.Assign(&picture);
    transparent.SetTransparent(true);
    shared.Assign(&picture);
    TBitmap* given = nullptr;
    bool filled = false;
    frames.OnReadFrameCanvas = [&](TObject*, TCanvas* canvas, TInputFrameInfo* info) {
        filled = FillFrameFromBitmap(*info, *given);
        if (!filled) canvas->Draw(0, 0, *given);
        return 0;
    };
    frames.TriggerEventInMainThread = false;
    TFrameInputReader reader;
    ASSERT_EQ(reader.ReadHeader(Named(Format("r=25/1;s=%dx%d;bpp=24;t=canvas", Width, Height).c_str())), 0);
    auto read = [&](TBitmap& bitmap) {
        given = &bitmap;
        AVFrame* frame = ff::av_frame_alloc();
        EXPECT_EQ(reader.ReadFrame(frame), 0);
        std::vector<uint8_t> rows;
        for (int row = 0; row < Height; ++row)
            rows.insert(rows.end(), frame->data[0] + row * frame->linesize[0],
                        frame->data[0] + row * frame->linesize[0] + Width * 3);
        ff::av_frame_free(&frame);
        return rows;
    };
    const std::vector<uint8_t> straight = read(shared);
    EXPECT_TRUE(filled);
    EXPECT_EQ(shared.Handle(), picture.Handle()) << "still one picture";
    frames.OnReadFrameCanvas = [&](TObject*, TCanvas* canvas, TInputFrameInfo*) {
        canvas->Draw(0, 0, *given);
        return 0;
    };
    EXPECT_EQ(read(picture), straight);
    frames.OnReadFrameCanvas = [&](TObject*, TCanvas*, TInputFrameInfo* info) {
        filled = FillFrameFromBitmap(*info, *given);
        return 0;
    };
    for (TBitmap* other : {&wider, &deeper, &transparent}) {
        read(*other);
        EXPECT_FALSE(filled);
    }
}

// A YUV handler writes the frame, packed rows, into the frame the engine
// takes: no copy of a whole picture per frame.
TEST_F(FFInputTest, YuvHandlerWritesIntoTheFrame)
{
    constexpr int Width = 33, Height = 17;
    void* written = nullptr;
    frames.OnReadFrameYUV = [&](TObject*, void* data, TInputFrameInfo* info) {
        written = data;
        auto* bytes = static_cast<uint8_t*>(data);
        for (int64_t i = 0; i < info->FrameSize; ++i) bytes[i] = static_cast<uint8_t>(i % 251);
        return 0;
    };
    TFrameInputReader reader;
    ASSERT_EQ(reader.ReadHeader(Named(Format("r=25/1;s=%dx%d", Width, Height).c_str())), 0);
    AVFrame* frame = ff::av_frame_alloc();
    ASSERT_EQ(reader.ReadFrame(frame), 0);
    EXPECT_EQ(written, frame->data[0]);
    // The planes follow one another, each of its rows packed.
    const int chromaWidth = (Width + 1) / 2;
    EXPECT_EQ(frame->linesize[0], Width);
    EXPECT_EQ(frame->linesize[1], chromaWidth);
    EXPECT_EQ(frame->data[1], frame->data[0] + Width * Height);
    EXPECT_EQ(frame->data[2][1], static_cast<uint8_t>((Width * Height + chromaWidth * ((Height + 1) / 2) + 1) % 251));
    ff::av_frame_free(&frame);
}

// The program-fed formats are named with the input's options as well.
TEST_F(FFInputTest, ProgramFedFormatNamedByTheInputsOptions)
{
    TFFEncoder encoder(nullptr);
    TInputOptions options;
    InitInputOptions(options);
    options.ExtOptions = "f=frameinput";
    EXPECT_GE(encoder.AddTask(AnsiToWide(Named("r=25/1;s=16x16")), &options), 0) << encoder.LastErrorText();
    options.ExtOptions = "f=waveinput";
    EXPECT_TRUE(encoder.AddInputFile(0, AnsiToWide(Format("a=%d", wave.Address())), &options)) << encoder.LastErrorText();
    EXPECT_EQ(encoder.Task(0)->InputCount(), 2);
}

TEST_F(FFInputTest, OptionValues)
{
    std::string ones = "1";
    for (int i = 1; i < 64; ++i) ones += ",1";
    std::vector<uint16_t> matrix;
    EXPECT_EQ(ParseMatrix(ones, matrix), -1);
    EXPECT_EQ(matrix.size(), 64u);
    // The comma missing after the 63rd number is the one reported.
    EXPECT_EQ(ParseMatrix(ones.substr(2), matrix), 62);
    EXPECT_EQ(ParseMatrix("1", matrix), 0);
    uint32_t tag = 0;
    EXPECT_TRUE(ParseCodecTag("XVID", tag));
    EXPECT_EQ(tag, MKTAG('X', 'V', 'I', 'D'));
    EXPECT_TRUE(ParseCodecTag("0x20", tag));
    EXPECT_EQ(tag, 0x20u);
    EXPECT_FALSE(ParseCodecTag("ABC", tag));
    EXPECT_EQ(ParseBitrate("1150k"), 1150000);
    EXPECT_EQ(ParseBitrate("2M"), 2000000);
    EXPECT_EQ(ParseBitrate("fast"), -1);
    EXPECT_DOUBLE_EQ(ParseAspectRatio("16:9"), 16.0 / 9);
    EXPECT_EQ(ParseAspectRatio("wide"), 0);
    EXPECT_EQ(ParseAspectRatio("4:0"), 0);
}

}
