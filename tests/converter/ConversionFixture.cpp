/*
 * Builds the tone movie and the conversion tasks that the converter tests share, and drives a
 * converter control on a form. WriteToneMovie assembles the tags and hands them to WriteMovie,
 * which fills in the header and writes the file. ToneMovie writes that movie once per process, and
 * ConversionTask points every task at it. ConverterTest makes a fresh form and converter for each
 * test and records each reported end in endStates_, which ExpectConverted clears before it
 * converts. WritePlayerFrame renders a reference picture through a capture control.
 */
#include "ConversionFixture.h"

#include <memory>

#include "Lame_Enc_Ex.h"
#include "MappedPlayer.h"
#include "Streams.h"
#include "SwfDrawing.h"
#include "SwfFixtures.h"
#include "TestSupport.h"
#include "kvnFlashAVCapture.h"
#include "kvnMP3StreamReader.h"

namespace tvmtest {

std::string WriteToneMovie(const std::string& name, int frames, const std::map<int, std::string>& commands)
{
    SwfTags tags;
    // Sizes are in twips, 20 to the pixel, so the square is 40 x 40 pixels. The stream head
    // declares 44100 / 25 = 1764 samples per frame.
    tags.Background(0x3366CC)
        .Tag(32, RectangleShape(1, SwfRect{0, 0, 40 * 20, 40 * 20}, SolidFill(0xFFFFCC00)))
        .SoundStreamHead(SoundFormatByte(3, 3, true, true), 44100 / kMovieFps);
    for (int frame = 0; frame < frames; ++frame) {
        // Only frame 0 names character 1; later frames carry id 0, so they only move what is
        // already at depth 1.
        SwfPlace place{.depth = 1, .id = static_cast<uint16_t>(frame == 0 ? 1 : 0)};
        // The square moves one pixel right in each frame and sits 40 pixels down.
        place.matrix = SwfMatrix{.tx = frame * 20, .ty = 40 * 20};
        tags.Tag(26, PlaceObject2(place)).SoundStreamBlock(ToneStreamBlock(frame, kMovieFps, kToneAmplitude));
        // A frame without an entry in Commands gets no DoAction tag.
        if (auto command = commands.find(frame); command != commands.end())
            tags.DoAction(SwfActions().GetUrl("FSCommand:" + command->second, "").End().Take());
        tags.ShowFrame();
    }
    return WriteMovie(name, kMovieWidth, kMovieHeight, kMovieFps, frames, tags);
}

std::vector<Bytes> Mp3StreamBlocks(const Bytes& mp3, int frames, int fps)
{
    auto put16 = [](Bytes& bytes, int value) {
        bytes.push_back(static_cast<uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<uint8_t>(value >> 8 & 0xFF));
    };
    TMemoryStream stream;
    stream.WriteBuffer(mp3.data(), static_cast<int32_t>(mp3.size()));
    stream.SetPosition(0);
    TkvnMP3StreamReader reader(stream);
    std::vector<Bytes> blocks;
    const auto& mp3Frames = reader.Frames();
    size_t next = 0;
    int64_t samples = 0;
    for (int frame = 0; frame < frames; ++frame) {
        // The end is the running sample total at this frame's end, which keeps rounding from
        // piling up. At 25 fps with 1152-sample MP3 frames, block 0 takes two frames (2304 ≥ 1764)
        // and block 1 takes two more (4608 ≥ 3528). Block 2 (end 5292) then takes only one.
        const int64_t end = static_cast<int64_t>((frame + 1) * 44100.0 / fps);
        Bytes data;
        int count = 0;
        // Once the MP3 frames run out, every later block has a count of 0 and no data.
        for (; next < mp3Frames.size() && samples < end; ++next) {
            auto piece = reader.GetFrameData(static_cast<int>(next));
            const auto* bytes = static_cast<const uint8_t*>(piece->Memory());
            data.insert(data.end(), bytes, bytes + piece->GetSize());
            count += static_cast<int>(mp3Frames[next].Header.SamplesPerFrame());
            samples += mp3Frames[next].Header.SamplesPerFrame();
        }
        Bytes block;
        // The header is the little-endian sample count followed by a seek of 0 samples.
        put16(block, count);
        put16(block, 0);
        block.insert(block.end(), data.begin(), data.end());
        blocks.push_back(std::move(block));
    }
    return blocks;
}

std::string WriteMovie(const std::string& name, int width, int height, int fps, int frames, SwfTags& tags,
                       uint8_t version)
{
    SwfMovie movie;
    movie.version = version;
    movie.widthTwips = width * 20;
    movie.heightTwips = height * 20;
    movie.rateInteger = static_cast<uint8_t>(fps);
    movie.frameCount = static_cast<uint16_t>(frames);
    movie.tags = tags.End().Take();
    std::string path = OutputDir() + name;
    WriteSharedFile(path, MakeSwf(movie));
    return path;
}

const std::string& ToneMovie()
{
    // The commands are heeded only by tasks that take the movie's commands.
    static const std::string path =
        WriteToneMovie("tone-movie.swf", kMovieFrames,
                       {{kMovieFps, "kvn_cmd_capture_start"}, {kMovieFrames - 1, "kvn_cmd_capture_stop"}});
    return path;
}

void WritePlayerFrame(TWinControl* parent, const std::string& movie, int frame, const std::string& path)
{
    auto* capture = new TkvnFlashAVCapture(parent);
    capture->SetParent(parent);
    capture->SetBounds(0, 0, kMovieWidth, kMovieHeight);
    capture->LoadMovie(movie, "", 0, "");
    capture->StopPlay();
    capture->GotoFrame(frame);
    std::unique_ptr<TBitmap> picture;
    ASSERT_TRUE(capture->CreateFrameBitmap(picture));
    ASSERT_EQ(picture->Width(), kMovieWidth);
    Bytes rgb;
    // The pixels go row by row as R, G, B bytes: 160 x 120 x 3 = 57,600 bytes.
    for (int y = 0; y < picture->Height(); ++y)
        for (int x = 0; x < picture->Width(); ++x) {
            TColor c = picture->Canvas().Pixels(x, y);
            rgb.insert(rgb.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
        }
    WriteFile(path, rgb);
    delete capture;
}

TkvnTavelomaticSettings ConversionTask(int format, int videoCodec, const std::string& target)
{
    TkvnTavelomaticSettings task;
    task.FileInfo.FileName = ToneMovie();
    task.FileInfo.Width = kMovieWidth;
    task.FileInfo.Height = kMovieHeight;
    task.FileInfo.FPS = kMovieFps;
    task.FileInfo.FrameCount = kMovieFrames;
    task.FileInfo.Version = 10;
    task.TargetFilePath = OutputDir();
    task.TargetFileName = target;
    task.TargetFileFormat = static_cast<TkvnTargetFileFormat>(format);
    task.CaptureMode = cmSafe;
    task.SlowSpeedPlayback = 1;
    task.IsStopConvertingByDuration = true;
    task.DurationOfConverting = 2.0;
    TkvnVideoSettings& v = task.VideoSettings;
    v.IsVideoIncluded = true;
    v.StageBackgroundColor = 0x0FFFFFFF;
    v.StageWidth = kMovieWidth;
    v.StageHeight = kMovieHeight;
    v.CodecID = videoCodec;
    v.Width = kMovieWidth;
    v.Height = kMovieHeight;
    // Formats 10 and above run at 12 fps with no audio (see IsAudioIncluded below).
    v.FPS = format >= 10 ? 12 : kMovieFps;
    v.KeyFPS = 12;
    v.Bitrate = 800000;
    v.MinBitrate = -1;
    v.MaxBitrate = -1;
    v.Quality = 85;
    TkvnAudioSettings& a = task.AudioSettings;
    a.IsAudioIncluded = format < 10;
    a.CodecID = 1;  // PCM in the uncompressed AVI
    a.SampleRate = 44100;
    a.Channels = 2;
    a.SampleBits = 16;
    a.BitRate = 128000;
    return task;
}

void ConverterTest::SetUpTestSuite()
{
    MapPlayerFromProgram();
    // The side MP3 file's encoder, shipped beside the program.
    SetLameLibraryFolder(BinDir());
    // Writes the movie before any test, so no single test pays for writing it.
    ToneMovie();
}

void ConverterTest::SetUp()
{
    form_ = TForm::CreateNew(nullptr);
    form_->SetBounds(50, 50, kMovieWidth + 40, kMovieHeight + 60);
    NewConverter();
    form_->Show();
}

void ConverterTest::NewConverter()
{
    converter_ = new TkvnTavelomatic(form_);
    converter_->SetParent(form_);
    converter_->SetBounds(0, 0, kMovieWidth, kMovieHeight);
    // Each conversion's end state is appended here; ExpectConverted then checks that exactly one
    // arrived.
    converter_->OnConvertingEnd = [this](TObject*, TkvnTavelomaticTaskItem*, PMclUserData, int state) {
        endStates_.push_back(state);
    };
}

void ConverterTest::TearDown()
{
    // The converter was created with the form as its owner, so it is freed along with the form.
    delete form_;
}

int ConverterTest::Convert(const TkvnTavelomaticSettings& task)
{
    // Removes any leftover target first, so a file from an earlier run cannot pass as this
    // conversion's output.
    DeleteFileA((task.TargetFilePath + task.TargetFileName).c_str());
    return converter_->Convert(task);
}

void ConverterTest::ExpectConverted(const TkvnTavelomaticSettings& task)
{
    endStates_.clear();
    // Convert answers 1 on success; LastErrorText explains a failure.
    EXPECT_EQ(Convert(task), 1) << task.TargetFileName << ": " << converter_->LastErrorText;
    EXPECT_EQ(endStates_, std::vector<int>{0}) << task.TargetFileName;
}

}
