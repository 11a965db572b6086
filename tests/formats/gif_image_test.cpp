/*
 * Tests of the GIF image class covering writing, staged writing, reading, damaged or truncated
 * files, size limits, colour reduction into DIBs, progress aborts and the clipboard. Each test
 * builds its input in one of two ways: bitmaps from MakeBitmap handed to AddFrame, or hand-made
 * files from GifBuilder read with LoadGif. It then checks either the saved bytes, searched with
 * Find, or the loaded properties and pixels. ErrorOf turns an expected exception into its message,
 * so success compares as an empty string. The global GIFLoadCorrupted and the system clipboard are
 * shared state; LoadCorruptedScope restores the global, and the clipboard test clears the
 * clipboard between its halves.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <string>

#include "Canvas.h"
#include "Clipbrd.h"
#include "ColorQuant.h"
#include "Exceptions.h"
#include "GifCodec.h"
#include "GifTestSupport.h"
#include "Picture.h"
#include "TestSupport.h"

using namespace giftest;

namespace {

// Four colours in bands; C = RGB(0x10, 0x20, 0x30) is one of them.
constexpr TColor C = RGB(0x10, 0x20, 0x30);
// The colour depends only on x mod 4 and ignores y, so every frame drawn with it holds at most
// four colours. For example, x = 5 gives RGB(200, 0, 0).
TColor Bands(int x, int)
{
    static constexpr TColor colours[] = {C, RGB(200, 0, 0), RGB(0, 200, 0), RGB(255, 255, 255)};
    return colours[x % 4];
}

// Writes the whole image to memory and returns the bytes. Tests also call it only for its side
// effect of encoding the frames.
Bytes Saved(TGIFImage& image)
{
    TMemoryStream stream;
    image.SaveToStream(stream);
    return StreamBytes(stream);
}

// Returns the offset of the first match at or after from, or npos when there is none. A needle
// built from a plain literal stops at its first zero byte, so needles holding zeros pass an
// explicit length.
size_t Find(const Bytes& haystack, const std::string& needle, size_t from = 0)
{
    const Bytes bytes(needle.begin(), needle.end());
    auto at = std::search(haystack.begin() + static_cast<std::ptrdiff_t>(from), haystack.end(), bytes.begin(), bytes.end());
    return at == haystack.end() ? std::string::npos : static_cast<size_t>(at - haystack.begin());
}

// Only exceptions of type E are caught; any other type propagates and fails the test. When fn
// returns normally the result is empty, which the callers treat as "no error".
template <typename E>
std::string ErrorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const E& e) {
        return e.Message();
    }
    return "";
}

// Builds a two-frame looping image with a delay, an over-large repeat count and a 300-character
// comment, then checks the bytes written for each of them.
TEST(GifImage, WriterDetails)
{
    TGIFImage image;
    auto bitmap = MakeBitmap(8, 6, Bands);
    image.AddFrame(bitmap.get());
    image.GetFrame(0).SetDelayTime(125);
    image.AddFrame(bitmap.get());
    image.SetLooping(true);
    // 40000 is above the largest count kept; the next check shows it clamped to 30000.
    image.SetRepeatCount(40000);
    image.Data().Comment = {std::string(300, 'c')};
    const Bytes file = Saved(image);

    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a");
    EXPECT_EQ(image.RepeatCount(), 30000);
    // A NETSCAPE application block whose loop count is the little-endian pair 0x30 0x75, that is
    // 30000. The length of 19 is needed because the block's terminator is a zero byte.
    EXPECT_NE(Find(file, std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x30\x75\x00", 19)), std::string::npos);
    // In a graphic control extension the packed flags sit at offset +3, the delay in hundredths at
    // +4 and +5 (low byte first), and the transparent index at +6.
    const size_t control = Find(file, "\x21\xF9\x04");
    ASSERT_NE(control, std::string::npos);
    EXPECT_EQ(file[control + 4], 12) << "125 ms is 12 hundredths";
    EXPECT_EQ(file[control + 5], 0);
    // The 300 characters go whole, in sub-blocks of 255 and 45.
    const size_t comment = Find(file, "\x21\xFE");
    ASSERT_NE(comment, std::string::npos);
    // Offsets: +2 holds 255, then 255 data bytes, then 45 at +258, then 45 bytes, then the zero
    // terminator at +304. The trailer ';' follows at +305, so the comment is the last block
    // written.
    EXPECT_EQ(file[comment + 2], 255);
    EXPECT_EQ(file[comment + 3 + 255], 45);
    EXPECT_EQ(file[comment + 4 + 300], 0);
    EXPECT_EQ(file.back(), ';');
    EXPECT_EQ(file.size(), comment + 4 + 300 + 2);

    // Stage 2 without frames appends nothing.
    TGIFImage empty;
    TMemoryStream stream;
    stream.WriteBuffer("abc", 3);
    // The stream already holds three bytes; the refused stage must leave them untouched, which the
    // size check confirms.
    EXPECT_EQ(ErrorOf<EInvalidGraphicOperation>([&] { empty.SaveToFileStreamStage(stream, 2); }), "No GIF Data to write");
    EXPECT_EQ(stream.GetSize(), 3);
    EXPECT_EQ(ErrorOf<EInvalidGraphicOperation>([&] { empty.SetWidth(3); }), "Cannot change the Size of a GIF image");
}

// Running stages 0, 1 and 2 in order into one stream builds a complete file, just as SaveToStream
// does; the difference is that a single looping frame gets its loop block only on the staged path.
TEST(GifImage, OneLoopingFrameHasTheLoopOnlyInTheStagedFile)
{
    TGIFImage image;
    auto bitmap = MakeBitmap(4, 4, Bands);
    image.AddFrame(bitmap.get());
    image.SetLooping(true);
    TMemoryStream staged;
    for (int stage : {0, 1, 2}) image.SaveToFileStreamStage(staged, stage);
    const Bytes stagedBytes = StreamBytes(staged);
    const Bytes whole = Saved(image);
    EXPECT_NE(Find(stagedBytes, "NETSCAPE2.0"), std::string::npos);
    // The size difference of 19 equals the NETSCAPE block checked in WriterDetails, so nothing
    // else differs between the two files.
    EXPECT_EQ(Find(whole, "NETSCAPE2.0"), std::string::npos);
    // Otherwise the same file, and no graphic control for a plain frame.
    EXPECT_EQ(stagedBytes.size(), whole.size() + 19);
    EXPECT_EQ(Find(whole, "\x21\xF9"), std::string::npos);
    EXPECT_EQ(std::string(whole.begin(), whole.begin() + 6), "GIF89a");
}

// RGB(0x30, 0x20, 0x10) is C with red and blue exchanged, so it matches a Bands colour. RGB(1, 2,
// 3) exchanged is RGB(3, 2, 1), which Bands never draws.
TEST(GifImage, TransparentColourIsLookedUpWithRedAndBlueExchanged)
{
    struct Case {
        TColor given;
        bool flagged;
    };
    // The converter hands the colour with red and blue exchanged; a colour
    // that is not in the picture leaves the flag clear.
    const Case cases[] = {{RGB(0x30, 0x20, 0x10), true}, {RGB(1, 2, 3), false}};
    for (const Case& c : cases) {
        TGIFImage image;
        auto bitmap = MakeBitmap(8, 2, Bands);
        image.AddFrame(bitmap.get());
        image.GetFrame(0).SetTransparentColor(c.given);
        const Bytes file = Saved(image);
        const size_t control = Find(file, "\x21\xF9\x04");
        ASSERT_NE(control, std::string::npos);
        // Bit 0 of the packed byte is the transparency flag.
        EXPECT_EQ((file[control + 3] & 1) != 0, c.flagged);
        if (!c.flagged) continue;
        TGIFFrame& frame = image.GetFrame(0);
        EXPECT_EQ(frame.TransparentColor(), C);
        // The index written at +6 must name C in the frame's own colour map, so the flag and the
        // index agree.
        EXPECT_EQ(frame.Item().ColorMap.Color(file[control + 6]), C);
    }
}

// A round trip through a file on disk and TPicture, which must produce a TGIFImage, and whose
// filter list must name GIF files.
TEST(GifImage, PictureSavesAndLoadsGifFiles)
{
    StartUpGifCodec();
    const std::string name = tvmtest::OutputDir() + "gif_picture_round_trip.gif";
    auto first = MakeBitmap(12, 7, Bands);
    auto second = MakeBitmap(12, 7, [](int x, int y) { return Bands(x + y, y); });
    {
        TGIFImage image;
        image.AddFrame(first.get());
        image.AddFrame(second.get());
        image.GetFrame(1).SetDelayTime(340);
        image.GetFrame(1).SetDisposal(2);
        image.SetLooping(true);
        image.SetRepeatCount(10000);
        image.Data().Comment = {"made here"};
        image.SaveToFile(name);
    }
    TPicture picture;
    picture.LoadFromFile(name);
    auto* image = dynamic_cast<TGIFImage*>(picture.Graphic());
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->FrameCount(), 2);
    EXPECT_EQ(picture.Width(), 12);
    EXPECT_TRUE(image->Looping());
    EXPECT_EQ(image->RepeatCount(), 10000);
    EXPECT_EQ(image->Data().Comment, std::vector<std::string>{"made here"});
    EXPECT_EQ(image->GetFrame(1).DelayTime(), 340);
    EXPECT_EQ(image->GetFrame(1).Disposal(), 2);
    // Exact pixel equality is expected because each frame holds only the four Bands colours.
    EXPECT_EQ(PixelsOf(*image->GetFrame(0).Bitmap()), PixelsOf(*first));
    EXPECT_EQ(PixelsOf(*image->GetFrame(1).Bitmap()), PixelsOf(*second));
    EXPECT_NE(TPicture::GraphicFilter().find("CompuServe GIF Image (*.gif)"), std::string::npos);
}

TEST(GifImage, ReaderDetails)
{
    const Bytes pixels = {0, 1, 2, 3};
    struct Case {
        const char* what;
        Bytes file;
        bool looping;
        int repeat;
        int delay;
        TColor transparent;
        int disposal;
        std::vector<std::string> comment;
    };
    // Every case is a 2 x 2, 2-bit image with pixel indices 0 to 3. The signature check ignores
    // case. ANIMEXTS1.0 is accepted as a loop block like NETSCAPE2.0, and 65535 is clamped to
    // 30000. With two controls, 50 and 20 hundredths give the larger, 500 ms. Flags 0x09 give
    // transparency with index 2, and (0x09 >> 2) & 7 gives disposal 2, both taken from the later
    // control. Files without a loop report a repeat of 1. The literal is split after \x0B because
    // the A that follows is a hex digit and would otherwise extend the escape.
    const Case cases[] = {
        {"lower-case signature, upper-case version",
         GifBuilder().Screen("gif89A", 2, 2, 2).Image(0, 0, 2, 2, 2, pixels).Trailer().Get(), false, 1, 0, clNone, 0, {}},
        {"loop of 10000",
         GifBuilder().Screen("GIF89a", 2, 2, 2).Raw("\x21\xFF\x0BNETSCAPE2.0").Blocks({std::string("\x01\x10\x27", 3)}).Image(0, 0, 2, 2, 2, pixels).Trailer().Get(),
         true, 10000, 0, clNone, 0, {}},
        {"loop of 65535 kept at 30000",
         GifBuilder().Screen("GIF89a", 2, 2, 2).Raw("\x21\xFF\x0B" "ANIMEXTS1.0").Blocks({"\x01\xFF\xFF"}).Image(0, 0, 2, 2, 2, pixels).Trailer().Get(),
         true, 30000, 0, clNone, 0, {}},
        {"an 8-byte application block is no loop",
         GifBuilder().Screen("GIF89a", 2, 2, 2).Raw("\x21\xFF\x08NETSCAPE").Blocks({"2.0", std::string("\x01\x05\x00", 3)}).Image(0, 0, 2, 2, 2, pixels).Trailer().Get(),
         false, 1, 0, clNone, 0, {}},
        {"two graphic controls: larger delay, later transparency and disposal",
         GifBuilder().Screen("GIF89a", 2, 2, 2).Control(0x04, 50, 0).Control(0x09, 20, 2).Image(0, 0, 2, 2, 2, pixels).Trailer().Get(),
         false, 1, 500, RGB(170, 170, 170), 2, {}},
        {"trailing comment",
         GifBuilder().Screen("GIF87a", 2, 2, 2).Image(0, 0, 2, 2, 2, pixels).Raw("\x21\xFE").Blocks({"one", "two"}).Trailer().Get(),
         false, 1, 0, clNone, 0, {"one", "two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TGIFImage image;
        LoadGif(image, c.file);
        ASSERT_EQ(image.FrameCount(), 1);
        EXPECT_EQ(image.Looping(), c.looping);
        EXPECT_EQ(image.RepeatCount(), c.repeat);
        TGIFFrame& frame = image.GetFrame(0);
        EXPECT_EQ(frame.DelayTime(), c.delay);
        EXPECT_EQ(frame.TransparentColor(), c.transparent);
        EXPECT_EQ(frame.Disposal(), c.disposal);
        EXPECT_EQ(image.Data().Comment, c.comment);
        // Indices 0 to 3 decode to these four greys in every case, so the colour table is read the
        // same way regardless of the extensions around it.
        EXPECT_EQ(PixelsOf(*frame.Bitmap()), (std::vector<TColor>{RGB(0, 0, 0), RGB(85, 85, 85), RGB(170, 170, 170), RGB(255, 255, 255)}));
    }
}

// Sets GIFLoadCorrupted for one scope, whatever way the scope is left.
class LoadCorruptedScope {
public:
    // Saves the global before setting it; the destructor puts the saved value back even when a
    // failed assertion or an exception leaves the scope. Copying is deleted so the restore happens
    // exactly once.
    explicit LoadCorruptedScope(bool value) : saved_(GIFLoadCorrupted) { GIFLoadCorrupted = value; }
    ~LoadCorruptedScope() { GIFLoadCorrupted = saved_; }
    LoadCorruptedScope(const LoadCorruptedScope&) = delete;
    LoadCorruptedScope& operator=(const LoadCorruptedScope&) = delete;

private:
    bool saved_;
};

// Loads every prefix of a two-frame file, from zero bytes up to the whole file. Each outcome is
// predicted from the byte offsets recorded while the file was built.
TEST(GifImage, EveryCutOfAFileReadsItsWholeFramesAndMarksTheCutOne)
{
    std::vector<uint8_t> noise(40 * 30);
    // i * 7919 % 251 gives values 0 to 250, all valid 8-bit indices, in a pattern that does not
    // compress much, so the image data spans many bytes.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7919 % 251);
    GifBuilder builder;
    // The graphic control comes before the first image, so firstImage is the offset just after it.
    builder.Screen("GIF89a", 40, 30, 8).Control(0, 10, 0);
    const size_t firstImage = builder.Get().size();
    builder.Image(0, 0, 40, 30, 8, noise);
    const size_t secondImage = builder.Get().size();
    builder.Image(5, 5, 40, 30, 8, noise);
    const size_t imagesEnd = builder.Get().size();
    const Bytes file = builder.Trailer().Get();
    constexpr size_t Descriptor = 10;  // "," and the 9 bytes after it
    const size_t starts[] = {firstImage, secondImage};
    const size_t ends[] = {secondImage, imagesEnd};

    for (size_t length = 0; length <= file.size(); ++length) {
        SCOPED_TRACE(testing::Message() << "cut at " << length << " of " << file.size());
        // What a cut there leaves: the images whose descriptor is whole, the
        // last of them damaged when its data are cut.
        int frames = 0;
        bool cutInsideDescriptor = false;
        bool cutInsideData = false;
        for (int i = 0; i < 2; ++i) {
            // A frame counts as soon as its 10-byte descriptor is whole, even when none of its
            // data follows.
            if (length >= starts[i] + Descriptor) ++frames;
            // The separator after an image is read as the image ends: a cut
            // right after it is a file that ends there.
            const size_t firstCut = starts[i] + (i == 0 ? 1 : 2);
            // For the first image, a cut at firstImage + 1 keeps only the "," and is already an
            // error. For the second image, secondImage + 1 is still a clean end, because that
            // separator was read when the first image ended.
            cutInsideDescriptor = cutInsideDescriptor || (length >= firstCut && length < starts[i] + Descriptor);
            cutInsideData = cutInsideData || (length >= starts[i] + Descriptor && length < ends[i]);
        }
        // Cut inside the screen, the colours or the graphic control; a cut
        // right after the colours or the extension's introducer is a file
        // that simply ends there.
        const size_t coloursEnd = 13 + 768;
        // 13 bytes of header and screen descriptor, then 768 = 256 x 3 bytes of colours for an
        // 8-bit table. A cut at coloursEnd + 1 keeps only the extension's "!" and is a clean end.
        // Length 0 is excluded, so an empty stream is expected to load with no frames and no
        // error.
        const bool cutInsideHeader =
            (length > 0 && length < coloursEnd) || (length > coloursEnd + 1 && length < firstImage);
        TGIFImage image;
        std::string error;
        try {
            LoadGif(image, Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)));
        } catch (const EReadError& e) {
            error = e.Message();
        }
        // A cut in the header or in a descriptor must throw the read error; nothing else about the
        // image is checked.
        if (cutInsideHeader || cutInsideDescriptor) {
            EXPECT_EQ(error, "Stream read error");
            continue;
        }
        ASSERT_EQ(error, "");
        ASSERT_EQ(image.FrameCount(), frames);
        EXPECT_EQ(image.Corrupted(), cutInsideData);
        for (int i = 0; i < frames; ++i) {
            const bool cutHere = cutInsideData && i == frames - 1;
            EXPECT_EQ(image.GetFrame(i).Corrupted, cutHere) << "frame " << i;
            // A frame cut before its first data byte has no picture at all.
            const bool anyData = !cutHere || length > starts[i] + Descriptor;
            // Example: a cut at exactly starts[i] + 10 counts the frame and marks it corrupt, but
            // no data byte follows, so its width is 0.
            EXPECT_EQ(image.GetFrame(i).Width(), anyData ? 40 : 0) << "frame " << i;
        }
    }
}

// The same two-frame file as the cut test. Dropping the last 300 bytes removes the one-byte
// trailer and cuts into the second image's data.
TEST(GifImage, DamagedFilesGiveCorruptFramesOrErrors)
{
    std::vector<uint8_t> noise(40 * 30);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7919 % 251);
    const Bytes file = GifBuilder().Screen("GIF89a", 40, 30, 8).Control(0, 10, 0).Image(0, 0, 40, 30, 8, noise).Image(5, 5, 40, 30, 8, noise).Trailer().Get();

    // A cut inside the last image: that frame is corrupt, or the read fails.
    const Bytes cut(file.begin(), file.end() - 300);
    // By default the cut frame is kept and marked. Inside the strict scope below, the same bytes
    // make LoadGif throw instead.
    TGIFImage image;
    LoadGif(image, cut);
    ASSERT_EQ(image.FrameCount(), 2);
    EXPECT_TRUE(image.GetFrame(1).Corrupted);
    EXPECT_TRUE(image.Corrupted());
    {
        LoadCorruptedScope strict(false);
        EXPECT_EQ(ErrorOf<EReadError>([&] { LoadGif(image, cut); }), "Stream read error");
    }

    struct Case {
        const char* what;
        Bytes file;
        const char* error;  // empty: the frame reads, marked corrupt
    };
    // Each case expects either a message, or an empty string meaning the single frame loads and is
    // flagged corrupt. Both of the "too large" cases are refused by their claimed size before any
    // pixels are decoded.
    const Case cases[] = {
        {"no clear code and a code beyond the table",
         GifBuilder().Screen("GIF89a", 4, 1, 2).Raw(",").Word(0).Word(0).Word(4).Word(1).Byte(0).Raw(std::string("\x02\x02\xCC\x01\x00", 5)).Trailer().Get(), ""},
        {"an image far bigger than the screen",
         GifBuilder().Screen("GIF89a", 2, 2, 8).Raw(",").Word(0).Word(0).Word(65535).Word(65535).Byte(0).Raw(std::string("\x08\x02\x00\x01\x00", 5)).Trailer().Get(),
         "GIF frame too large"},
        // Two colours, no data: a bitmap of 46000 x 46000 would take 264 MB.
        {"a 46000 x 46000 frame in 32 bytes",
         GifBuilder().Raw("GIF89a").Word(2).Word(2).Byte(0).Byte(0).Byte(0).Raw(",").Word(0).Word(0).Word(46000).Word(46000).Byte(0x80).Raw(std::string(6, '\0')).Raw(std::string("\x02\x00", 2)).Trailer().Get(),
         "GIF frame too large"},
        {"a frame of no pixels on a screen of none",
         GifBuilder().Screen("GIF89a", 0, 0, 2).Raw(",").Word(0).Word(0).Word(0).Word(0).Byte(0).Raw(std::string("\x02\x02\x4C\x01\x00", 5)).Trailer().Get(),
         "Bitmap image is not valid"},
        {"an unknown extension", GifBuilder().Screen("GIF89a", 2, 2, 2).Raw("\x21\x42").Trailer().Get(), "Unrecognized extension block: 42"},
        {"an unknown version", GifBuilder().Screen("GIF88a", 2, 2, 2).Trailer().Get(), "Unknown GIF version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TGIFImage damaged;
        std::string error;
        try {
            LoadGif(damaged, c.file);
        } catch (const Exception& e) {
            // Catching the base Exception lets every case compare its message, whatever type
            // carried it.
            error = e.Message();
        }
        EXPECT_EQ(error, c.error);
        if (*c.error == 0) {
            ASSERT_EQ(damaged.FrameCount(), 1);
            EXPECT_TRUE(damaged.GetFrame(0).Corrupted);
        }
    }
}

TEST(GifImage, ReductionRefusesWhatItCannotMake)
{
    TBitmap none;
    TColor transparent = clNone;
    // An empty bitmap is refused as invalid. Asking for a 16-bit target is refused as not
    // implemented.
    EXPECT_EQ(ErrorOf<EInvalidGraphic>([&] { BitmapToDIBStream(none, pf8bit, crHistogram, transparent); }), "Bitmap image is not valid");
    auto bitmap = MakeBitmap(4, 4, Bands);
    EXPECT_EQ(ErrorOf<EInvalidGraphicOperation>([&] { BitmapToDIBStream(*bitmap, pf16bit, crHistogram, transparent); }),
              "Function not yet implemented");
    // Median cut counts its boxes into the header.
    auto stream = BitmapToDIBStream(*bitmap, pf8bit, crMedianCut, transparent);
    // The stream holds a BMP file, so the info header follows the file header.
    const auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(static_cast<const uint8_t*>(stream->Memory()) + sizeof(BITMAPFILEHEADER));
    EXPECT_EQ(info->biBitCount, 8);
    // Bands has four colours, so median cut makes four boxes and writes 4 as the count of
    // important colours.
    EXPECT_EQ(info->biClrImportant, 4u);
}

// The most memory the process ever had in use.
SIZE_T PeakMemory()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    // The peak working set only ever grows, so a difference of two readings shows only growth
    // beyond the earlier peak.
    return counters.PeakWorkingSetSize;
}

// Lengths are fields of the data: a stream that holds less than one claims
// is a read error before anything is taken for it.
TEST(GifImage, ALengthBeyondTheDataIsAReadError)
{
    // The blob is an int32 length of nearly 2 GB followed by just 10 bytes, 14 bytes in total.
    // ReadData must fail on the short stream instead of allocating what the length claims.
    TGIFImage image;
    TMemoryStream blob;
    const int32_t claimed = 0x7FFFFFF0;
    blob.WriteBuffer(&claimed, sizeof(claimed));
    blob.WriteBuffer("GIF89a\0\0\0\0", 10);
    blob.SetPosition(0);
    const SIZE_T peak = PeakMemory();
    EXPECT_EQ(ErrorOf<EReadError>([&] { image.ReadData(blob); }), "Stream read error");
    EXPECT_EQ(image.FrameCount(), 0);
    // The 64 MB bound is far below the 2 GB claimed, so any buffer sized from the length would
    // exceed it.
    EXPECT_LT(PeakMemory() - peak, SIZE_T{64} << 20) << "14 bytes asked for 2 GB";
}

// The file keeps a frame's place and the screen that covers it in 16 bits:
// a frame they cannot hold is refused, whether its origin, its bitmap or its
// encoding tells first, never written cut off or beyond the screen.
TEST(GifImage, FramesTheScreenCannotCoverAreRefusedNotCut)
{
    // Worked ends: origin 65535 plus width 2 reaches column 65536, and row 65535 plus height 1
    // reaches row 65536, so both are refused. Origin (65533, 65534) with a 2 x 1 frame ends at
    // exactly 65535 in both directions, and the screen grows to 65535 x 65535.
    struct Case {
        const char* what;
        int width;
        TPoint origin;
        bool written;
    };
    const Case cases[] = {
        {"left of the screen", 2, {-1, 0}, false},
        {"below 65535", 2, {0, 65536}, false},
        {"wider than 65535", 65536, {0, 0}, false},
        {"reaching past the screen's last column", 2, {65535, 0}, false},
        {"reaching past the screen's last row", 2, {0, 65535}, false},
        {"ending at the screen's last column and row", 2, {65533, 65534}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TGIFImage image;
        TMemoryStream stream;
        // The bitmap is made and added inside the lambda, so a refusal from AddFrame, as for width
        // 65536, is caught and compared like one from SetOrigin or the save.
        const std::string error = ErrorOf<EInvalidGraphicOperation>([&] {
            auto bitmap = MakeBitmap(c.width, 1, Bands);
            image.AddFrame(bitmap.get());
            image.GetFrame(0).SetOrigin(c.origin);
            image.SaveToStream(stream);
        });
        EXPECT_EQ(error, c.written ? "" : "GIF frame size or position out of range 0 to 65535");
        EXPECT_EQ(stream.GetSize() > 0, c.written) << "nothing written when refused";
        if (!c.written) continue;
        EXPECT_EQ(image.ScreenWidth(), 65535);
        EXPECT_EQ(image.ScreenHeight(), 65535);
    }

    // Refused at once where the frame's size is known: nothing is kept.
    TGIFImage image;
    // AddFrame refuses a 65536-wide bitmap at once and keeps no frame.
    auto wide = MakeBitmap(65536, 1, Bands);
    EXPECT_THROW(image.AddFrame(wide.get()), EInvalidGraphicOperation);
    EXPECT_EQ(image.FrameCount(), 0);
    auto bitmap = MakeBitmap(2, 1, Bands);
    image.AddFrame(bitmap.get());
    Saved(image);
    // Width 2 at x = 65534 would end at 65536. The throw must leave the earlier origin of 0 in
    // place.
    EXPECT_THROW(image.GetFrame(0).SetOrigin({65534, 0}), EInvalidGraphicOperation);
    EXPECT_EQ(image.GetFrame(0).Origin().x, 0) << "the origin refused is not kept";
}

// The frame-size limit guards against files that claim what they do not
// hold: a frame the program makes itself is as large as its bitmap, also
// when the staged write decodes it back.
TEST(GifImage, TheProgramsOwnFramesAreNotBoundByTheReadersLimit)
{
    // One pixel more than 32 megapixels.
    const int width = 8193, height = 4096;
    // The frame is above the size the reader accepts from files (see the final check) but is made
    // by the program itself, so the staged write must still succeed.
    TGIFImage image;
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    bitmap.Canvas().Brush().SetColor(C);
    bitmap.Canvas().FillRect(Rect(0, 0, width, height));
    // A single fill colour keeps the encoded file small despite the frame having over 33 million
    // pixels.
    image.AddFrame(&bitmap);
    TMemoryStream file;
    image.SaveToFileStreamStage(file, 0);
    image.SaveToFileStreamStage(file, 1);
    image.SaveToFileStreamStage(file, 2);
    EXPECT_GT(file.GetSize(), 0);
    ASSERT_NE(image.GetFrame(0).Bitmap(), nullptr);
    EXPECT_EQ(image.GetFrame(0).Width(), width);

    // Reading those same bytes back is refused, so the limit does apply to files.
    TGIFImage read;
    file.SetPosition(0);
    EXPECT_EQ(ErrorOf<EInvalidGraphicOperation>([&] { read.LoadFromStream(file); }), "GIF frame too large")
        << "a file's frame of that size is refused";
}

// Assigning from a frame the image itself owns must keep that frame's pixels, even though the
// image's frames are replaced.
TEST(GifImage, AnImageAssignedFromItsOwnFrameKeepsThatFrame)
{
    const Bytes first = {0, 1, 2, 3};
    const Bytes second = {3, 3, 0, 0};
    TGIFImage image;
    LoadGif(image, GifBuilder().Screen("GIF89a", 2, 2, 2).Image(0, 0, 2, 2, 2, first).Image(0, 0, 2, 2, 2, second).Trailer().Get());
    ASSERT_EQ(image.FrameCount(), 2);
    const std::vector<TColor> expected = PixelsOf(*image.GetFrame(1).Bitmap());
    image.Assign(&image.GetFrame(1));
    ASSERT_EQ(image.FrameCount(), 1);
    // The global table has four entries because the builder wrote a 2-bit screen.
    EXPECT_EQ(image.Data().ColorMap.Count, 4u) << "the global colours the frame speaks of";
    EXPECT_EQ(PixelsOf(*image.GetFrame(0).Bitmap()), expected);
    // A save and reload confirms the frame is still encoded against the colours it kept.
    TGIFImage back;
    LoadGif(back, Saved(image));
    ASSERT_EQ(back.FrameCount(), 1);
    EXPECT_EQ(PixelsOf(*back.GetFrame(0).Bitmap()), expected);
}

// A progress handler that aborts (the windows' way to stop) ends the write
// with that abort and leaves the frame it stopped in without encoded data.
TEST(GifImage, AnAbortFromTheProgressHandlerEndsTheWrite)
{
    // The handler throws on the running stage, and in the second pass also on the ending stage.
    // Either way exactly one EAbort must escape.
    for (bool abortsAtTheEnd : {false, true}) {
        SCOPED_TRACE(abortsAtTheEnd ? "aborting at the end too" : "aborting once");
        TGIFImage image;
        auto bitmap = MakeBitmap(16, 16, Bands);
        image.AddFrame(bitmap.get());
        image.OnProgress = [&](TGifProgressStage stage, int, const std::string&) {
            if (stage == gpsRunning || (stage == gpsEnding && abortsAtTheEnd)) throw EAbort();
        };
        TMemoryStream stream;
        EXPECT_THROW(image.SaveToStream(stream), EAbort);
        // The abort leaves the stream empty and the frame without encoded data.
        EXPECT_EQ(stream.GetSize(), 0);
        EXPECT_TRUE(image.GetFrame(0).Item().ImageData.empty());
    }
}

// First through the shared clipboard, then through a separate TClipboard object. Each time the
// pasted picture must be a two-frame TGIFImage, not a still bitmap.
TEST(GifImage, AnAnimationCopiedToTheClipboardComesBackWhole)
{
    StartUpGifCodec();
    TGIFImage image;
    auto first = MakeBitmap(6, 4, Bands);
    auto second = MakeBitmap(6, 4, [](int x, int y) { return Bands(x + y, y); });
    image.AddFrame(first.get());
    image.AddFrame(second.get());
    // Only an image whose frames are encoded, as a written one's are, goes
    // as a GIF.
    Saved(image);
    // Both the GIF format and a plain bitmap are offered; the paste below must choose the GIF.
    Clipboard()->Assign(&image);
    EXPECT_TRUE(Clipboard()->HasFormat(GIFClipboardFormat()));
    EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));

    TPicture picture;
    picture.Assign(Clipboard());
    auto* pasted = dynamic_cast<TGIFImage*>(picture.Graphic());
    ASSERT_NE(pasted, nullptr) << "not a still bitmap";
    ASSERT_EQ(pasted->FrameCount(), 2);
    EXPECT_EQ(PixelsOf(*pasted->GetFrame(1).Bitmap()), PixelsOf(*second));

    // Through a clipboard object of its own, which holds the clipboard
    // open while the image comes and goes: the animation stays whole.
    Clipboard()->Clear();
    // The shared clipboard was cleared just above, so this object's formats come only from its own
    // Assign.
    TClipboard own;
    own.Assign(&image);
    EXPECT_TRUE(own.HasFormat(GIFClipboardFormat()));
    EXPECT_TRUE(own.HasFormat(CF_BITMAP));
    TPicture again;
    again.Assign(&own);
    pasted = dynamic_cast<TGIFImage*>(again.Graphic());
    ASSERT_NE(pasted, nullptr) << "not a still bitmap";
    ASSERT_EQ(pasted->FrameCount(), 2);
    EXPECT_EQ(PixelsOf(*pasted->GetFrame(1).Bitmap()), PixelsOf(*second));
}

}  // namespace
