// Benchmark: one of two 60 s, 24 fps movies with MP3 stream sound, at a
// given stage size, converted by the converter control to the MPEG-4
// target, and in the same run the same frames and sound encoded with the
// same FFmpeg libraries called directly with the same settings. Prints the
// conversion's time, the direct encode's, their ratio, the conversion's
// speed against the movie's own length, and the program's peak memory.
// The player plays in the window mode given, "window" by default; "direct"
// is the one that movies of version 13 and later play in.
//   converter_bench rectangles|scene WIDTHxHEIGHT TONE.mp3 TONE.pcm [window|direct]
//   (scripts/bench.sh makes the tone in MP3, and decoded to 44,100 Hz
//   16-bit stereo)
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "BenchMovies.h"
#include "ConversionFixture.h"
#include "FFEncode.h"
#include "FFLoad.h"
#include "MyUtils.h"
#include "ProcessorTime.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "MappedPlayer.h"
#include "kvnFlashAVCapture.h"

namespace {

using benchmovies::Frames;
using benchmovies::Rate;
using benchmovies::Seconds;
constexpr int VideoBitrate = 800000, AudioBitrate = 128000;

struct TFrameSize {
    int Width = 0, Height = 0;
};

// The movie's first 24 frames as the player draws them, bottom-up BGR rows
// turned top-down.
std::vector<std::vector<uint8_t>> PlayerPictures(TForm& form, const std::string& movie, TFrameSize size)
{
    const auto [Width, Height] = size;
    auto* capture = new TkvnFlashAVCapture(&form);
    capture->SetParent(&form);
    capture->SetBounds(0, 0, Width, Height);
    capture->LoadMovie(movie, "", 0, "");
    capture->StopPlay();
    std::vector<std::vector<uint8_t>> pictures;
    for (int frame = 0; frame < Rate; ++frame) {
        capture->GotoFrame(frame);
        std::unique_ptr<TBitmap> picture;
        if (!capture->CreateFrameBitmap(picture)) break;
        std::vector<uint8_t> bgr(size_t(Width) * Height * 3);
        for (int y = 0; y < Height; ++y)
            std::memcpy(&bgr[size_t(y) * Width * 3], picture->ScanLine(y), size_t(Width) * 3);
        pictures.push_back(std::move(bgr));
    }
    delete capture;
    return pictures;
}

struct TDirectEncode {
    AVFormatContext* Output = nullptr;
    AVStream* Streams[2] = {};
    AVCodecContext* Encoders[2] = {};
    AVPacket* Packet = ff::av_packet_alloc();

    ~TDirectEncode()
    {
        for (AVCodecContext*& encoder : Encoders) ff::avcodec_free_context(&encoder);
        if (Output) ff::avio_closep(&Output->pb);
        ff::avformat_free_context(Output);
        ff::av_packet_free(&Packet);
    }
    AVCodecContext* Open(int index, const char* name, const std::function<void(AVCodecContext&)>& set)
    {
        const AVCodec* codec = ff::avcodec_find_encoder_by_name(name);
        Streams[index] = ff::avformat_new_stream(Output, nullptr);
        AVCodecContext* encoder = Encoders[index] = ff::avcodec_alloc_context3(codec);
        set(*encoder);
        if (Output->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        ff::av_dict_set(&options, "threads", "auto", 0);
        int opened = ff::avcodec_open2(encoder, codec, &options);
        ff::av_dict_free(&options);
        if (opened < 0) return nullptr;
        ff::avcodec_parameters_from_context(Streams[index]->codecpar, encoder);
        Streams[index]->time_base = encoder->time_base;
        return encoder;
    }
    void Send(int index, AVFrame* frame)
    {
        ff::avcodec_send_frame(Encoders[index], frame);
        while (ff::avcodec_receive_packet(Encoders[index], Packet) == 0) {
            ff::av_packet_rescale_ts(Packet, Encoders[index]->time_base, Streams[index]->time_base);
            Packet->stream_index = index;
            ff::av_interleaved_write_frame(Output, Packet);
        }
    }
};

// The same pictures and sound to MPEG-4 video and AAC sound in MP4, with
// the libraries called directly; sound and pictures take turns by time.
bool EncodeDirectly(const std::vector<std::vector<uint8_t>>& pictures, const std::vector<int16_t>& pcm,
                    const std::string& file, TFrameSize size)
{
    const auto [Width, Height] = size;
    TDirectEncode run;
    ff::avformat_alloc_output_context2(&run.Output, nullptr, "mp4", file.c_str());
    AVCodecContext* video = run.Open(0, "mpeg4", [&](AVCodecContext& c) {
        c.width = Width, c.height = Height, c.pix_fmt = AV_PIX_FMT_YUV420P;
        c.time_base = {1, Rate}, c.framerate = {Rate, 1}, c.bit_rate = VideoBitrate;
    });
    AVCodecContext* audio = run.Open(1, "aac", [](AVCodecContext& c) {
        c.sample_rate = 44100, c.sample_fmt = AV_SAMPLE_FMT_FLTP, c.bit_rate = AudioBitrate;
        ff::av_channel_layout_default(&c.ch_layout, 2);
        c.time_base = {1, 44100};
    });
    if (!video || !audio || ff::avio_open2(&run.Output->pb, file.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr) < 0 ||
        ff::avformat_write_header(run.Output, nullptr) < 0)
        return false;
    SwsContext* scaler = ff::sws_getContext(Width, Height, AV_PIX_FMT_BGR24, Width, Height, AV_PIX_FMT_YUV420P,
                                            SWS_BICUBIC, nullptr, nullptr, nullptr);
    SwrContext* resampler = nullptr;
    ff::swr_alloc_set_opts2(&resampler, &audio->ch_layout, AV_SAMPLE_FMT_FLTP, 44100, &audio->ch_layout,
                            AV_SAMPLE_FMT_S16, 44100, 0, nullptr);
    ff::swr_init(resampler);
    AVBufferPool* pool = ff::av_buffer_pool_init(
        static_cast<size_t>(ff::av_image_get_buffer_size(AV_PIX_FMT_YUV420P, Width, Height, 32)), nullptr);
    AVFrame* frame = ff::av_frame_alloc();
    const int64_t samples = static_cast<int64_t>(pcm.size() / 2);
    int64_t soundAt = 0;
    for (int picture = 0; picture < Frames; ++picture) {
        // The sound up to this picture's time first, in the encoder's own frame size.
        for (; soundAt < samples && soundAt * Rate < int64_t(picture) * 44100; soundAt += audio->frame_size) {
            int count = static_cast<int>(std::min<int64_t>(audio->frame_size, samples - soundAt));
            frame->format = AV_SAMPLE_FMT_FLTP;
            frame->nb_samples = audio->frame_size;
            ff::av_channel_layout_copy(&frame->ch_layout, &audio->ch_layout);
            frame->sample_rate = 44100;
            ff::av_frame_get_buffer(frame, 0);
            const uint8_t* source[1] = {reinterpret_cast<const uint8_t*>(&pcm[size_t(soundAt) * 2])};
            ff::swr_convert(resampler, frame->data, count, source, count);
            frame->pts = soundAt;
            run.Send(1, frame);
            ff::av_frame_unref(frame);
        }
        // Pictures from a pool, as any encoding program keeps them: memory
        // fresh for every picture would cost more than converting it.
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = Width;
        frame->height = Height;
        frame->buf[0] = ff::av_buffer_pool_get(pool);
        ff::av_image_fill_arrays(frame->data, frame->linesize, frame->buf[0]->data, AV_PIX_FMT_YUV420P, Width, Height,
                                 32);
        const uint8_t* source[1] = {pictures[picture % pictures.size()].data()};
        int stride[1] = {Width * 3};
        ff::sws_scale(scaler, source, stride, 0, Height, frame->data, frame->linesize);
        frame->pts = picture;
        run.Send(0, frame);
        ff::av_frame_unref(frame);
    }
    run.Send(0, nullptr);
    run.Send(1, nullptr);
    ff::av_write_trailer(run.Output);
    ff::av_frame_free(&frame);
    ff::av_buffer_pool_uninit(&pool);
    ff::swr_free(&resampler);
    ff::sws_freeContext(scaler);
    return true;
}

double PeakMegabytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// Wall-clock seconds of Run, below 0 when it failed; Processor gets its processor seconds.
template <typename TRun>
double WallSeconds(TRun run, double& processor)
{
    auto start = std::chrono::steady_clock::now();
    const double cpu = ProcessorSeconds();
    if (!run()) return -1;
    processor = ProcessorSeconds() - cpu;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}

int main(int argc, char** argv)
{
    TFrameSize size;
    const std::string kind = argc == 5 || argc == 6 ? argv[1] : "";
    const std::string mode = argc == 6 ? argv[5] : "window";
    if ((kind != "rectangles" && kind != "scene") || std::sscanf(argv[2], "%dx%d", &size.Width, &size.Height) != 2 ||
        size.Width < 16 || size.Height < 16 || (mode != "window" && mode != "direct")) {
        std::fprintf(stderr, "usage: converter_bench rectangles|scene WIDTHxHEIGHT TONE.mp3 TONE.pcm [window|direct]\n");
        return 2;
    }
    const auto [Width, Height] = size;
    Application->Initialize();
    tvmtest::MapPlayerFromProgram();
    // The libraries beside the program, which the player and the conversion
    // load too, as in the program itself: one copy of each in the process.
    FFLoader().SetLibraryPath(AnsiToWide(tvmtest::TestsDir() + "libav"));
    if (!FFLoader().LoadLibraries(EncoderLibraries)) {
        std::printf("%s\n", FFLoader().LastErrorMessage().c_str());
        return 1;
    }
    const tvmtest::Bytes mp3 = tvmtest::ReadFile(argv[3]);
    const std::string movie = kind == "scene" ? benchmovies::SceneMovie(Width, Height, mp3)
                                              : benchmovies::RectanglesMovie(Width, Height, mp3);

    TForm* form = TForm::CreateNew(nullptr);
    form->SetBounds(20, 20, Width + 40, Height + 60);
    form->Show();
    auto* converter = new TkvnTavelomatic(form);
    converter->SetParent(form);
    converter->SetBounds(0, 0, Width, Height);
    TkvnTavelomaticSettings task = tvmtest::ConversionTask(3, 1, "bench-conversion-" + mode + ".mp4");
    task.FileInfo.FileName = movie;
    task.FileInfo.Width = task.VideoSettings.StageWidth = task.VideoSettings.Width = Width;
    task.FileInfo.Height = task.VideoSettings.StageHeight = task.VideoSettings.Height = Height;
    task.FileInfo.FPS = task.VideoSettings.FPS = Rate;
    task.FileInfo.FrameCount = Frames;
    task.WMode = mode;
    task.DurationOfConverting = Seconds;
    task.VideoSettings.Bitrate = VideoBitrate;
    task.AudioSettings.CodecID = 0;
    task.AudioSettings.BitRate = AudioBitrate;
    double conversionCpu = 0, directCpu = 0;
    const double conversion = WallSeconds([&] { return converter->Convert(task) == 1; }, conversionCpu);
    const double conversionPeak = PeakMegabytes();
    if (conversion < 0) {
        std::printf("conversion failed: %s\n", converter->LastErrorText.c_str());
        return 1;
    }
    // The direct encode's sound, read only now: the conversion's peak memory
    // is the conversion's own.
    const tvmtest::Bytes raw = tvmtest::ReadFile(argv[4]);
    std::vector<int16_t> pcm(raw.size() / 2);
    std::memcpy(pcm.data(), raw.data(), pcm.size() * 2);
    const auto pictures = PlayerPictures(*form, movie, size);
    delete form;
    if (pictures.size() != Rate) {
        std::printf("the player's frames could not be drawn\n");
        return 1;
    }
    const double direct = WallSeconds(
        [&] { return EncodeDirectly(pictures, pcm, tvmtest::OutputDir() + "bench-direct.mp4", size); }, directCpu);
    if (direct < 0) {
        std::printf("the direct encode failed\n");
        return 1;
    }
    std::printf("%s movie: %d s, %dx%d, %d fps, MP3 stream sound, window mode \"%s\"; target MPEG-4 (mpeg4 + aac in MP4)\n",
                kind.c_str(), Seconds, Width, Height, Rate, mode.c_str());
    std::printf("conversion %.2f s (processor %.2f s), direct encode %.2f s (processor %.2f s), "
                "conversion/direct %.2f\n",
                conversion, conversionCpu, direct, directCpu, conversion / direct);
    std::printf("conversion speed %.2fx the movie's duration\n", Seconds / conversion);
    std::printf("peak memory %.0f MB after the conversion, %.0f MB in all\n", conversionPeak, PeakMegabytes());
    return 0;
}
