// Option lines as a user gives them (the extra options of an input or an
// output), one row each, and what comes of them: the exact error text, or a
// file that Debian's Linux ffprobe judges afterwards (check-probed, from the
// list this test writes).
#include "FFEncode.h"
#include "FFTestSupport.h"
#include "MyUtils.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

namespace {

std::string Output(const std::string& name)
{
    return tvmtest::OutputDir() + name;
}

// 63 coefficients: one short of a matrix.
std::string ShortMatrix()
{
    std::string text = "16";
    for (int i = 1; i < 63; ++i) text += ",16";
    return text;
}

// An MP4 written with "movflags=+faststart" has its index before its data.
bool IndexBeforeData(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> boxes;
    for (int i = 0; i < 3 && in; ++i) {
        unsigned char header[8] = {};
        if (!in.read(reinterpret_cast<char*>(header), 8)) break;
        uint32_t size = uint32_t(header[0]) << 24 | header[1] << 16 | header[2] << 8 | header[3];
        boxes.emplace_back(reinterpret_cast<char*>(header) + 4, 4);
        in.seekg(size - 8, std::ios::cur);
    }
    return boxes.size() >= 2 && boxes[0] == "ftyp" && (boxes[1] == "moov" || (boxes[1] == "free" && boxes.size() > 2 && boxes[2] == "moov"));
}

// The statistics file has a line per encoded picture.
bool StatisticsPerPicture(const std::string&)
{
    std::ifstream in(Output("vstats.log"));
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) lines += line.starts_with("frame=") && line.find("type=") != std::string::npos;
    return lines == 75;
}

// The tone at 16 times its volume: every sample multiplied, the loudest
// clipped to the 16-bit range.
bool SixteenTimesLouder(const std::string& file)
{
    std::vector<int16_t> in = tvmtest::WaveSamples(Output("tone_1s.wav")), out = tvmtest::WaveSamples(file);
    if (in.size() < 1000 || out.size() < in.size()) return false;
    bool clipped = false;
    for (size_t i = 0; i < in.size(); ++i) {
        int expected = std::clamp(in[i] * 16, -32768, 32767);
        if (out[i] != expected) return false;
        clipped |= expected == 32767;
    }
    return clipped;
}

struct TLineCase {
    const char* File;  // the output, named after what the row shows
    const char* Inputs;  // fixtures separated by "|"
    const char* InputLines;  // the first input's extra options
    const char* Lines;  // the output's extra options; "{matrix}" and "{dir}" are filled in
    const char* Format;
    const char* Video;
    const char* Audio;
    const char* Error;  // the exact error text, or null
    const char* Probe = nullptr;  // ffprobe's arguments
    const char* Expected = nullptr;  // what it prints
    bool (*Check)(const std::string& file) = nullptr;
    // Sets the output record's own fields beside the lines.
    void (*Record)(TOutputOptions& options) = nullptr;
};

// A VCD whose record asks for its own sound bit rate, which the target's
// keeps, and its own rate, which wins.
void VcdWithOwnSound(TOutputOptions& options)
{
    options.Target = 1;
    options.TVNorm = 1;
    options.AudioBitrate = 128000;
    options.AudioSampleRate = 48000;
}

// The audio sync method given with the output's record, which ExtOptions cannot give.
void SyncSound(TOutputOptions& options)
{
    options.AudioSyncMethod = 1;
}

// Sound kept in time by stretching it, up to 1000 samples a second.
void CompensateSound(TOutputOptions& options)
{
    options.AudioSyncMethod = 1000;
}

constexpr const char* Pattern = "input_3s.mkv";
constexpr const char* VideoCount = "-count_frames -select_streams v -show_entries stream=nb_read_frames";
constexpr const char* StreamKinds = "-show_entries stream=codec_type";
constexpr const char* VideoGeometry = "-select_streams v -show_entries stream=width,height,display_aspect_ratio,r_frame_rate";

const TLineCase Cases[] = {
    // Stream maps.
    {"map-order.mkv", "input_3s.mkv|tone_1s.wav", "", "map=0:0\nmap=1:0\nmap=0:1\nnewaudio", "matroska", "mpeg4", "mp2",
     nullptr, "-select_streams a -show_entries stream=channels", "1 2"},
    {"map-count.mkv", Pattern, "", "map=0:0", "matroska", "mpeg4", "mp2",
     "Number of stream maps must match number of output streams"},
    {"map-missing.mkv", Pattern, "", "map=0:0\nmap=0:5", "matroska", "mpeg4", "mp2", "Could not find input stream #0.5"},
    // Pictures kept in time with the sound, whose times run twice as fast:
    // each is written twice.
    {"map-sync.avi", Pattern, "itsscale=1:2", "map=0:0:0:1\nan=1", "avi", "mpeg4", "", nullptr, VideoCount, "146~4"},
    {"map-mismatch.mkv", Pattern, "", "map=0:1\nmap=0:1", "matroska", "mpeg4", "mp2",
     "Codec type mismatch for mapping #0.1 (Audio) -> #0.0 (Video)"},
    {"shortest.mkv", "input_3s.mkv|tone_1s.wav", "", "map=0:0\nmap=1:0\nshortest=1", "matroska", "mpeg4", "mp2",
     nullptr, "-show_entries format=duration", "1.0~0.15"},
    {"not-shortest.mkv", "input_3s.mkv|tone_1s.wav", "", "map=0:0\nmap=1:0", "matroska", "mpeg4", "mp2", nullptr,
     "-show_entries format=duration", "3.0~0.15"},
    {"newaudio.mkv", Pattern, "", "newaudio", "matroska", "mpeg4", "mp2", nullptr, StreamKinds, "video audio audio"},
    // A stream added to the output ends with the output's recording time.
    {"newaudio-cut.mp4", Pattern, "", "t=1\nnewaudio", "mp4", "mpeg4", "aac", nullptr,
     "-select_streams a:1 -show_entries stream=duration", "1.0~0.1"},
    {"video-off.mkv", Pattern, "", "vn=1", "matroska", "mpeg4", "mp2", nullptr, StreamKinds, "audio"},
    {"subtitles.mkv", "subtitled.mkv", "", "", "matroska", "mpeg4", "mp2", nullptr,
     "-select_streams s -count_packets -show_entries stream=codec_name,nb_read_packets", "ass 2"},
    {"subtitles-copied.mkv", "subtitled.mkv", "", "scodec=copy", "matroska", "mpeg4", "mp2", nullptr,
     "-select_streams s -count_packets -show_entries stream=codec_name,nb_read_packets", "ass 2"},
    {"subtitles-off.mkv", "subtitled.mkv", "", "sn=1", "matroska", "mpeg4", "mp2", nullptr, StreamKinds, "video audio"},
    {"decoder-unknown.mkv", Pattern, "vcodec=nonesuch", "", "matroska", "mpeg4", "mp2", "Unknown decoder 'nonesuch'"},
    {"video-on.mkv", Pattern, "", "vn=0", "matroska", "mpeg4", "mp2", nullptr, StreamKinds, "video audio"},
    {"video-off-bare.mkv", Pattern, "", "vn", "matroska", "mpeg4", "mp2", nullptr, StreamKinds, "audio"},
    // Metadata and chapters.
    {"metadata.mkv", Pattern, "", "metadata=title=Hello", "matroska", "mpeg4", "mp2", nullptr,
     "-show_entries format_tags=title", "Hello"},
    {"metadata-missing.mkv", Pattern, "", "metadata=Hello", "matroska", "mpeg4", "mp2", "Missing ="},
    {"metadata-copied.mkv", "chaptered.mkv", "", "", "matroska", "mpeg4", "mp2", nullptr,
     "-show_entries format_tags=title", "Source"},
    {"metadata-not-copied.mkv", "chaptered.mkv", "", "map_metadata=0:-1", "matroska", "mpeg4", "mp2", nullptr,
     "-show_entries format_tags=title", ""},
    {"metadata-to-stream.mkv", "chaptered.mkv", "", "map_metadata=0,s:0:0,g", "matroska", "mpeg4", "mp2", nullptr,
     "-select_streams v -show_entries stream_tags=title", "Source"},
    {"metadata-bad-type.mkv", "chaptered.mkv", "", "map_metadata=0,x:0", "matroska", "mpeg4", "mp2",
     "Invalid metadata type x."},
    {"chapters.mkv", "chaptered.mkv", "", "", "matroska", "mpeg4", "mp2", nullptr, "-show_entries chapter=start_time",
     "0.000000 1.000000"},
    {"chapters-cut.mkv", "chaptered.mkv", "", "t=0.5", "matroska", "mpeg4", "mp2", nullptr,
     "-show_entries chapter=start_time", "0.000000"},
    {"chapters-bad-map.mkv", "chaptered.mkv", "", "map_chapters=0:3", "matroska", "mpeg4", "mp2",
     "Invalid input file index 3 in chapter mapping."},
    // A map from no input copies none, nor are the chapters copied by themselves.
    {"chapters-unmapped.mkv", "chaptered.mkv", "", "map_chapters=0:-1", "matroska", "mpeg4", "mp2", nullptr,
     "-show_entries chapter=start_time", ""},
    {"metadata-old-name.mkv", "chaptered.mkv", "", "map_meta_data=0:-1", "matroska", "mpeg4", "mp2", nullptr,
     "-show_entries format_tags=title", ""},
    // Pictures.
    {"aspect.avi", Pattern, "", "aspect=16:9", "avi", "mpeg4", "mp2", nullptr,
     "-select_streams v -show_entries stream=display_aspect_ratio", "16:9"},
    {"aspect-zero.avi", Pattern, "", "aspect=4:0", "avi", "mpeg4", "mp2", "Incorrect aspect ratio specification."},
    {"rate.avi", Pattern, "", "r=fast", "avi", "mpeg4", "mp2", "Incorrect frame rate"},
    {"size.avi", Pattern, "", "s=huge", "avi", "mpeg4", "mp2", "Incorrect frame size"},
    {"matrix.avi", Pattern, "", "intra_matrix={matrix}", "avi", "mpeg4", "mp2",
     "Syntax error in matrix \"{matrix}\" at coeff 62"},
    {"qscale.avi", Pattern, "", "qscale=256", "avi", "mpeg4", "mp2", "qscale must be > 0.0 and <= 255"},
    {"pix-fmt.mkv", Pattern, "", "pix_fmt=yuv444p", "matroska", "ffv1", "flac", nullptr,
     "-select_streams v -show_entries stream=pix_fmt", "yuv444p"},
    // MJPEG writes full-range YUV unless the strictness allows other.
    {"mjpeg.avi", Pattern, "", "", "avi", "mjpeg", "mp2", nullptr, "-select_streams v -show_entries stream=pix_fmt",
     "yuvj420p"},
    {"mjpeg-unofficial.avi", Pattern, "", "strict=-1", "avi", "mjpeg", "mp2", nullptr,
     "-select_streams v -show_entries stream=pix_fmt", "yuv420p"},
    {"pix-fmt-unknown.mkv", Pattern, "", "pix_fmt=nonesuch", "matroska", "ffv1", "flac",
     "Unknown pixel format requested: nonesuch"},
    {"vtag.avi", Pattern, "", "vtag=XVID", "avi", "mpeg4", "mp2", nullptr,
     "-select_streams v -show_entries stream=codec_tag_string", "XVID"},
    {"vtag-short.avi", Pattern, "", "vtag=ABC", "avi", "mpeg4", "mp2", "Invalid value \"ABC\" for option \"vtag\""},
    {"vlang.mkv", Pattern, "", "vlang=ger", "matroska", "mpeg4", "mp2", nullptr,
     "-select_streams v -show_entries stream_tags=language", "ger"},
    {"streamid.ts", Pattern, "", "streamid=0:33", "mpegts", "mpeg2video", "mp2", nullptr,
     "-select_streams v -show_entries stream=id", "0x21 0x21"},
    {"forced-keys.avi", Pattern, "", "force_key_frames=0.5,1.5\ng=250", "avi", "mpeg4", "mp2", nullptr,
     "-skip_frame nokey -count_frames -select_streams v -show_entries stream=nb_read_frames", "3"},
    {"deinterlace.avi", Pattern, "", "deinterlace=1", "avi", "mpeg4", "mp2", nullptr, VideoCount, "75"},
    {"crop.avi", Pattern, "", "croptop=4", "avi", "mpeg4", "mp2", "Removed, use the crop filter instead"},
    // Limits.
    {"vframes.avi", Pattern, "", "vframes=10", "avi", "mpeg4", "mp2", nullptr, VideoCount, "10"},
    // The limit ends the run: the sound is not read on to its end.
    {"vframes-ends.avi", Pattern, "", "vframes=10", "avi", "mpeg4", "mp2", nullptr, "-show_entries format=duration",
     "<=1"},
    {"recording-time.avi", Pattern, "", "t=1", "avi", "mpeg4", "mp2", nullptr, VideoCount, "25"},
    {"file-size.avi", Pattern, "", "fs=20000", "avi", "mpeg4", "mp2", nullptr, "-show_entries format=size", "<=40000"},
    {"aframes.mkv", Pattern, "", "aframes=10", "matroska", "mpeg4", "mp2", nullptr,
     "-select_streams a -count_packets -show_entries stream=nb_read_packets", "10"},
    // Given with an input, they hold for the whole run all the same.
    {"input-recording-time.avi", Pattern, "t=1", "", "avi", "mpeg4", "mp2", nullptr, VideoCount, "25"},
    {"input-vframes.avi", Pattern, "vframes=10", "", "avi", "mpeg4", "mp2", nullptr, VideoCount, "10"},
    {"input-aframes.mkv", Pattern, "aframes=10", "", "matroska", "mpeg4", "mp2", nullptr,
     "-select_streams a -count_packets -show_entries stream=nb_read_packets", "10"},
    {"input-file-size.avi", Pattern, "fs=20000", "", "avi", "mpeg4", "mp2", nullptr, "-show_entries format=size",
     "<=40000"},
    // A packet that cannot be decoded is skipped, unless errors end the run.
    {"decode-error.wav", "tone_odd.raw", "f=s16le\nar=22050\nac=1", "", "wav", "", "pcm_s16le", nullptr,
     "-show_entries format=duration", "1.0~0.01"},
    {"decode-error-ends.wav", "tone_odd.raw", "f=s16le\nar=22050\nac=1", "xerror=1", "wav", "", "pcm_s16le",
     "Error while decoding stream #0.0 (Audio)"},
    {"pass.avi", Pattern, "", "pass=3", "avi", "mpeg4", "mp2", "pass number can be only 1 or 2"},
    // Inputs: a demuxer's own options, an offset.
    {"raw-input.wav", "tone_1s.raw", "f=s16le\nsample_rate=22050\nch_layout=mono", "", "wav", "", "pcm_s16le", nullptr,
     "-show_entries stream=sample_rate,channels", "22050 1"},
    // Raw pictures and sound described by the input's size, rate and layout.
    {"raw-video.avi", "input_3s.bgr", "f=rawvideo\ns=320x240\npix_fmt=bgr24\nr=25", "", "avi", "ffv1", "", nullptr,
     "-count_frames -show_entries stream=width,height,nb_read_frames", "320 240 75"},
    {"raw-sound.wav", "tone_1s.raw", "f=s16le\nar=22050\nac=1", "", "wav", "", "pcm_s16le", nullptr,
     "-show_entries stream=sample_rate,channels", "22050 1"},
    // A decoder's options given with its input: only the key frames are decoded.
    {"decoder-options.mkv", "h264_3s.mp4", "skip_frame=nokey", "", "matroska", "mpeg4", "", nullptr, VideoCount, "3"},
    {"offset.mkv", Pattern, "itsoffset=1", "", "matroska", "mpeg4", "mp2", nullptr, "-show_entries format=start_time",
     "1.0~0.05"},
    // Times that jump more than the threshold (10 s unless given) go on
    // from where they were; a smaller jump is kept, the gap filled.
    {"jump-11.avi", "jump_11.ts", "", "", "avi", "mpeg4", "", nullptr, "-show_entries format=duration", "2.0~0.1"},
    {"jump-9.avi", "jump_9.ts", "", "", "avi", "mpeg4", "", nullptr, "-show_entries format=duration", "10.9~0.1"},
    {"jump-11-kept.avi", "jump_11.ts", "", "dts_delta_threshold=20", "avi", "mpeg4", "", nullptr,
     "-show_entries format=duration", "12.9~0.1"},
    // Sound.
    // Sound whose times run at half speed: audio sync cuts what comes too
    // early, so that it lasts as long as its times say. Times 2 % short are
    // followed by stretching the sound within the drift threshold.
    {"async-cut.wav", Pattern, "itsscale=1:0.5", "", "wav", "", "pcm_s16le", nullptr, "-show_entries format=duration",
     "1.55~0.06", nullptr, SyncSound},
    {"async-stretched.wav", Pattern, "itsscale=1:0.98", "adrift_threshold=10", "wav", "", "pcm_s16le", nullptr,
     "-show_entries format=duration", "2.96~0.01", nullptr, CompensateSound},
    // Sound kept to the clock of an H.264 picture decoded two frames late,
    // which starts 0.08 s back: read first (it is the output's first
    // stream), the sound starts early by more than its first packet (2048
    // samples) and less than the drift threshold. That packet is dropped
    // whole; the next is placed where the picture's clock then is, 0.04 s.
    {"async-early.mov", "tone_1s.wav|h264_3s.mp4", "", "vn=1\nnewvideo\nmap=0:0:1:0\nmap=1:0", "mov", "mpeg4",
     "pcm_s16le", nullptr, "-select_streams a -show_entries stream=duration", "0.994~0.005", nullptr, SyncSound},
    // Four channels that are not the default four keep their places.
    {"quad-kept.wav", "quad_1s.wav", "", "", "wav", "", "pcm_s16le", nullptr, "-show_entries stream=channel_layout",
     "quad"},
    {"sample-fmt.mkv", Pattern, "", "sample_fmt=s32", "matroska", "mpeg4", "flac", nullptr,
     "-select_streams a -show_entries stream=sample_fmt", "s32"},
    {"sample-fmt-unknown.mkv", Pattern, "", "sample_fmt=s23", "matroska", "mpeg4", "flac", "Invalid sample format \"s23\""},
    {"copy-vol.mkv", Pattern, "", "vol=512", "matroska", "mpeg4", "copy",
     "-acodec copy and -vol are incompatible (frames are not decoded)"},
    {"volume.wav", "tone_1s.wav", "", "vol=4096", "wav", "", "pcm_s16le", nullptr, StreamKinds, "audio",
     SixteenTimesLouder},
    // Stream copy starts at a key frame.
    {"copy-from-key.mkv", "h264_3s.mp4", "", "ss=0.5", "matroska", "copy", "", nullptr, VideoCount, "50~1"},
    {"copy-initial.mkv", "h264_3s.mp4", "", "ss=0.5\ncopyinkf=1", "matroska", "copy", "", nullptr,
     "-select_streams v -count_packets -show_entries stream=nb_read_packets", "62~1"},
    // A bitstream filter on what the encoder wrote: its times doubled.
    {"bsf.mkv", Pattern, "", "vbsf=setts=ts=TS*2\nan=1", "matroska", "mpeg4", "", nullptr,
     "-show_entries format=duration", "6.0~0.1"},
    {"bsf-unknown.mkv", Pattern, "", "vbsf=nosuch", "matroska", "mpeg4", "mp2", "Unknown bitstream filter nosuch"},
    // Target presets.
    {"target-pal-dvd.vob", Pattern, "", "target=pal-dvd", "", "", "", nullptr, VideoGeometry, "720 576 16:9 25/1"},
    {"target-ntsc-svcd.mpg", Pattern, "", "target=ntsc-svcd", "", "", "", nullptr, VideoGeometry, "480 480 4:3 30000/1001"},
    {"target-film-dvd.vob", Pattern, "", "target=film-dvd", "", "", "", nullptr, VideoGeometry, "720 480 16:9 24000/1001"},
    // 4:3 by default; MPEG-1 keeps the nearest of its own pixel aspects.
    {"target-auto-vcd.mpg", Pattern, "", "target=vcd", "", "", "", nullptr, VideoGeometry, "352 288 1958:1467 25/1"},
    {"target-dv.dv", Pattern, "", "target=dv", "", "", "", nullptr,
     "-select_streams v -show_entries stream=codec_name,width,height", "dvvideo 720 576"},
    // A DVD's sound is stereo, also from a mono input.
    {"target-dvd-mono.vob", "late_audio.mkv", "", "target=pal-dvd", "", "", "", nullptr,
     "-select_streams a -show_entries stream=codec_name,channels", "ac3 2"},
    {"target-unknown.mpg", Pattern, "", "target=vhs", "", "", "", "Unknown target type"},
    // The norm from the frame rate asked for before the target.
    {"target-auto-ntsc.vob", Pattern, "", "r=30000/1001\ntarget=dvd", "", "", "", nullptr, VideoGeometry,
     "720 480 16:9 30000/1001"},
    {"target-record.mpg", Pattern, "", "", "", "", "", nullptr,
     "-select_streams a -show_entries stream=sample_rate,bit_rate", "48000 224000", nullptr, VcdWithOwnSound},
    // Preset files: codec names and codec options, comments skipped.
    {"preset.mkv", Pattern, "", "fpre={dir}good.ffpreset", "matroska", "", "mp2", nullptr,
     "-select_streams v -show_entries stream=codec_name", "mpeg4"},
    {"preset-bad.mkv", Pattern, "", "fpre={dir}bad.ffpreset", "matroska", "", "mp2",
     "{dir}bad.ffpreset: Invalid syntax: \"novalue\""},
    {"preset-missing.mkv", Pattern, "", "fpre={dir}missing.ffpreset", "matroska", "", "mp2",
     "Preset file \"{dir}missing.ffpreset\" not found"},
    // Format options reach the muxer; the statistics file gets its lines.
    {"faststart.mp4", Pattern, "", "movflags=+faststart", "mp4", "mpeg4", "aac", nullptr, StreamKinds, "video audio",
     IndexBeforeData},
    {"vstats.avi", Pattern, "", "vstats_file={dir}vstats.log\npsnr=1", "avi", "mpeg4", "mp2", nullptr, VideoCount, "75",
     StatisticsPerPicture},
};

std::string Filled(std::string text)
{
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{matrix}", ShortMatrix()},
                                      std::pair<std::string, std::string>{"{dir}", tvmtest::OutputDir()}}) {
        size_t at;
        while ((at = text.find(mark)) != std::string::npos) text.replace(at, mark.size(), value);
    }
    return text;
}

class FFOptionLinesTest : public tvmtest::FFLoaderTest {
protected:
    void SetUp() override
    {
        FFLoaderTest::SetUp();
        LoadFromLibav(EncoderLibraries);
    }
};

// What a row gives: the first error text on its way, or none.
std::string RunRow(const TLineCase& row)
{
    TFFEncoder encoder(nullptr);
    std::vector<TTerminateInfo> ends;
    encoder.OnTerminate = [&](TObject*, const TTerminateInfo& info) { ends.push_back(info); };
    std::stringstream inputs(row.Inputs);
    std::string name;
    int task = -1;
    while (std::getline(inputs, name, '|')) {
        TInputOptions options;
        InitInputOptions(options);
        if (task < 0) options.ExtOptions = row.InputLines;
        std::wstring file = AnsiToWide(Output(name));
        bool added = task < 0 ? (task = encoder.AddTask(file, &options)) >= 0 : encoder.AddInputFile(task, file, &options);
        if (!added) return encoder.LastErrorText();
    }
    TOutputOptions output;
    InitOutputOptions(output);
    output.FileFormat = row.Format;
    output.VideoCodec = row.Video;
    output.AudioCodec = row.Audio;
    output.ExtOptions = Filled(row.Lines);
    if (row.Record) row.Record(output);
    DeleteFileA(Output(row.File).c_str());
    if (!encoder.SetOutputFile(task, AnsiToWide(Output(row.File)), &output)) return encoder.LastErrorText();
    encoder.StartTask(0);
    if (ends.empty()) return "no notification";
    return ends[0].Failed ? ends[0].ErrorText : std::string();
}

}

TEST_F(FFOptionLinesTest, EachLineHasItsOutcome)
{
    std::ofstream(Output("good.ffpreset"), std::ios::binary) << "# an encoder and its key frames\r\nvcodec=mpeg4\r\n\r\ng=12\r\n";
    std::ofstream(Output("bad.ffpreset"), std::ios::binary) << "vcodec=mpeg4\nnovalue\n";
    DeleteFileA(Output("missing.ffpreset").c_str());
    std::ofstream list(Output("option-lines.txt"), std::ios::binary | std::ios::trunc);
    for (const TLineCase& row : Cases) {
        SCOPED_TRACE(row.File);
        std::string error = RunRow(row);
        if (row.Error) {
            EXPECT_EQ(error, Filled(row.Error));
            continue;
        }
        EXPECT_EQ(error, "");
        if (row.Check) {
            EXPECT_TRUE(row.Check(Output(row.File)));
        }
        list << row.File << '\t' << row.Probe << '\t' << row.Expected << '\n';
    }
}

// Encoders run on threads of their own, with a thread ahead of each video
// encoder that converts its pictures, unless a statistics line is written
// per picture; either way the file comes out byte for byte the same:
// scaled, converted, with key frames forced (one on a duplicate) and a fixed
// quantiser, with pictures written twice or dropped.
TEST_F(FFOptionLinesTest, EncodersOnThreadsOfTheirOwnWriteTheSameFile)
{
    const TLineCase targets[] = {
        {"threaded.mp4", Pattern, "", "", "mp4", "mpeg4", "aac", nullptr},
        {"threaded.avi", Pattern, "", "", "avi", "libx264", "libmp3lame", nullptr},
        {"threaded-scaled.avi", Pattern, "", "s=176x144\nforce_key_frames=0.5,1.5\nqscale=4", "avi", "mpeg4",
         "mp2", nullptr},
        {"threaded-converted.avi", Pattern, "", "pix_fmt=yuv444p", "avi", "libx264", "", nullptr},
        {"threaded-doubled.avi", Pattern, "", "r=50\nforce_key_frames=0.54", "avi", "mpeg4", "", nullptr},
        {"threaded-dropped.avi", Pattern, "", "r=10\ns=176x144", "avi", "mpeg4", "", nullptr},
    };
    auto bytes = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const TLineCase& threaded : targets) {
        SCOPED_TRACE(threaded.File);
        ASSERT_EQ(RunRow(threaded), "");
        const std::string once = bytes(Output(threaded.File));
        TLineCase inLine = threaded;
        const std::string lines = std::string(threaded.Lines) + "\nvstats_file={dir}in-line-vstats.log";
        inLine.Lines = lines.c_str();
        ASSERT_EQ(RunRow(inLine), "");
        const std::string again = bytes(Output(threaded.File));
        EXPECT_GT(once.size(), 10000u);
        EXPECT_TRUE(once == again) << once.size() << " bytes threaded, " << again.size() << " in line";
    }
}
