// Options the engine does not know itself go to FFmpeg's codecs, formats
// and scaler, checked against default contexts and filed for later.
#include "Exceptions.h"
#include "FFLog.h"
#include "FFTestSupport.h"
#include "FFmpeg.h"
#include "FFUtils.h"
#include "GuiTestSupport.h"

#include <memory>
#include <string>

namespace {

// Fixture in which each test gets the encoder libraries loaded and a fresh option context made
// with SWS_BICUBIC, torn down before the libraries are unloaded.
class FFOptionsTest : public tvmtest::FFLoaderTest {
protected:
    void SetUp() override
    {
        FFLoaderTest::SetUp();
        // The libraries are loaded before the option context is made, because its constructor
        // already builds FFmpeg contexts, as the scaler test further down shows.
        LoadFromLibav(EncoderLibraries);
        options = std::make_unique<TOptionContext>(SWS_BICUBIC);
    }
    void TearDown() override
    {
        // The option context and its FFmpeg contexts are freed first, while the libraries are
        // still loaded; the base then unloads them.
        options.reset();
        FFLoaderTest::TearDown();
    }

    std::string Stored(AVDictionary* dictionary, const char* key) { return MetadataValue(dictionary, key, "<none>"); }

    std::unique_ptr<TOptionContext> options;
};

}

TEST_F(FFOptionsTest, CodecFormatAndScalerOptionsAreFiledByKind)
{
    // "1000k" parses to 1000000 and is set in both the video and the audio default contexts; the
    // raw text is kept in each media dictionary but not in the format one.
    ASSERT_TRUE(options->SetDefaultOption("b", "1000k")) << LastOptionError();
    EXPECT_EQ(options->CodecContext(AVMEDIA_TYPE_VIDEO)->bit_rate, 1000000);
    EXPECT_EQ(options->CodecContext(AVMEDIA_TYPE_AUDIO)->bit_rate, 1000000);
    EXPECT_EQ(Stored(options->VideoOptions(), "b"), "1000k");
    EXPECT_EQ(Stored(options->AudioOptions(), "b"), "1000k");
    EXPECT_EQ(Stored(options->FormatOptions(), "b"), "<none>");

    // probesize is a format option, so it is filed in the format dictionary only.
    ASSERT_TRUE(options->SetDefaultOption("probesize", "5000")) << LastOptionError();
    EXPECT_EQ(Stored(options->FormatOptions(), "probesize"), "5000");

    // Flags add up.
    ASSERT_TRUE(options->SetDefaultOption("flags", "+global_header"));
    // "+global_header" then "+bitexact" are joined into one stored string, as the next line
    // checks.
    ASSERT_TRUE(options->SetDefaultOption("flags", "+bitexact"));
    EXPECT_EQ(Stored(options->VideoOptions(), "flags"), "+global_header+bitexact");

    // "neighbor" is read back from the scale context as the integer SWS_POINT.
    ASSERT_TRUE(options->SetDefaultOption("sws_flags", "neighbor")) << LastOptionError();
    int64_t flags = 0;
    ff::av_opt_get_int(options->ScaleContext(), "sws_flags", 0, &flags);
    EXPECT_EQ(flags, SWS_POINT);

    // Every accepted call is recorded in order, repeats included: b, probesize, flags, flags and
    // sws_flags make 5.
    EXPECT_EQ(options->Options().size(), 5u);
    EXPECT_EQ(options->Options().front(), std::make_pair(std::string("b"), std::string("1000k")));
}

TEST_F(FFOptionsTest, LetterOfAMediaTypeLeadsACodecOption)
{
    // The leading "v" selects the video type and "bufsize" is the codec option, so the audio
    // context keeps 0 and the value is stored under "bufsize".
    ASSERT_TRUE(options->SetDefaultOption("vbufsize", "2000000")) << LastOptionError();
    EXPECT_EQ(options->CodecContext(AVMEDIA_TYPE_VIDEO)->rc_buffer_size, 2000000);
    EXPECT_EQ(options->CodecContext(AVMEDIA_TYPE_AUDIO)->rc_buffer_size, 0);
    EXPECT_EQ(Stored(options->VideoOptions(), "bufsize"), "2000000");
}

TEST_F(FFOptionsTest, UnknownNamesAndRefusedValuesAreReported)
{
    // With events kept on the calling thread, lastLine is set before SetDefaultOption returns.
    TFFLogger logger(nullptr);
    logger.TriggerEventInMainThread = false;
    std::string lastLine;
    logger.OnLog = [&](TObject*, DWORD, TLogLevel, const std::string& line) { lastLine = line; };

    EXPECT_FALSE(options->SetDefaultOption("nonsense", "1"));
    EXPECT_EQ(LastOptionError(), "Unrecognized option \"nonsense\"");
    // The refusal is also logged, with the same text that LastOptionError returns.
    EXPECT_EQ(lastLine, LastOptionError());
    EXPECT_FALSE(options->SetDefaultOption("b", "lots"));
    EXPECT_EQ(LastOptionError(), "Invalid value \"lots\" for option \"b\"");
    EXPECT_FALSE(options->SetDefaultOption(" ", "1"));
    // No call in this test succeeded, so nothing was recorded.
    EXPECT_TRUE(options->Options().empty());

    // A debugging option turns the logger up to debug.
    ASSERT_TRUE(options->SetDefaultOption("debug", "pict"));
    EXPECT_EQ(logger.LogLevel(), llDebug);
}

TEST_F(FFOptionsTest, NewCodecTakesItsOwnAndTheCommonOptions)
{
    ASSERT_TRUE(options->SetDefaultOption("b", "800k"));
    ASSERT_TRUE(options->SetDefaultOption("crf", "23")) << LastOptionError();
    EXPECT_EQ(Stored(options->VideoOptions(), "crf"), "23");

    const AVCodec* x264 = ff::avcodec_find_encoder_by_name("libx264");
    ASSERT_NE(x264, nullptr);
    AVCodecContext* codec = ff::avcodec_alloc_context3(x264);
    // The codec takes the common options from the video default context and crf from its own
    // private options, matched by the video and encoding flags.
    options->ApplyOptions(codec, options->CodecContext(AVMEDIA_TYPE_VIDEO),
                          AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_ENCODING_PARAM, x264);

    EXPECT_EQ(codec->bit_rate, 800000);
    double crf = 0;
    ff::av_opt_get_double(codec->priv_data, "crf", 0, &crf);
    EXPECT_EQ(crf, 23.0);
    // The test owns the allocated context and frees it here.
    ff::avcodec_free_context(&codec);
}

TEST_F(FFOptionsTest, ContextsFFmpegCannotMakeAreReported)
{
    // Two scaling algorithms at once: FFmpeg makes no scaling context.
    EXPECT_EQ(tvmtest::MessageOf<Exception>([] { TOptionContext twoScalers(SWS_BICUBIC | SWS_POINT); }),
              "Cannot initialize the options' scaling context");
}

// The engine's own names match exactly: another spelling goes to FFmpeg's
// options, refused by a strict engine and only logged by another.
TEST_F(FFOptionsTest, EngineNamesMatchExactly)
{
    // "Croptop" throws until StrictOptions is cleared below, so this engine starts out strict.
    TCustomFFmpeg engine(1);
    auto refusal = [&](const char* name) {
        return tvmtest::MessageOf<FFmpegException>([&] { engine.SetOption(name, "4"); });
    };
    // The exact engine name is known and refused with its removal message, not passed on to
    // FFmpeg.
    EXPECT_EQ(refusal("croptop"), "Removed, use the crop filter instead");
    EXPECT_EQ(refusal("Croptop"), "Unrecognized option \"Croptop\"");
    engine.StrictOptions = false;
    // Once StrictOptions is false, the unknown name is only logged.
    EXPECT_NO_THROW(engine.SetOption("Croptop", "4"));
}
