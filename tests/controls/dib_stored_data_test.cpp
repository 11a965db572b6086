// The stored forms of DIB images: their streamed data, raw and in the
// compression envelope, and RSB files, written and read back, and damaged
// data refused with the units' own exceptions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DIBData.h"
#include "DIBRSBFormat.h"
#include "Filer.h"
#include "gui/GuiTestSupport.h"
#include "Streams.h"
#include "StringLists.h"
#include "cDIB.h"
#include "cDIBCompressor.h"

using tvmtest::MessageOf;

namespace {

using Bytes = std::vector<uint8_t>;

// Pixel (x, y) of the test pictures: every pixel differs, alpha included.
uint32_t Marked(int x, int y)
{
    // Alpha is (x * 37 + y * 11) & 0xFF, red is x * 40, green is y * 50 and blue is x * 7 + y. For
    // example, (1, 0) gives 0x25280007.
    return static_cast<uint32_t>((x * 37 + y * 11) & 0xFF) << 24 | static_cast<uint32_t>(x * 40) << 16 |
           static_cast<uint32_t>(y * 50) << 8 | static_cast<uint32_t>(x * 7 + y);
}

void Paint(TAbstractSuperDIB& dib, int width, int height)
{
    dib.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) dib.GetRow(y)[x] = Marked(x, y);
}

Bytes BytesOf(TMemoryStream& stream)
{
    // Memory exposes the stream's whole buffer, so GetSize bytes are copied whatever the current
    // position.
    const auto* p = static_cast<const uint8_t*>(stream.Memory());
    return Bytes(p, p + stream.GetSize());
}

TMemoryStream StreamOf(const Bytes& bytes)
{
    TMemoryStream stream;
    // WriteBuffer is skipped for empty input. Either way the position returns to 0, so readers
    // start at the first byte.
    if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
    return stream;
}

void ExpectSamePixels(const TAbstractSuperDIB& a, const TAbstractSuperDIB& b)
{
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    for (int y = 0; y < a.Height(); ++y)
        ASSERT_EQ(std::memcmp(a.GetRow(y), b.GetRow(y), static_cast<size_t>(a.Width()) * 4), 0) << "row " << y;
}

// The zlib compressor is the default for the life of a scope.
class TZlibDefault {
public:
    // SaveData envelopes its output with the default compressor. Resetting the default to nullptr
    // on destruction makes later saves write raw data again.
    TZlibDefault() { SetDefaultDIBCompressor(ZlibDIBCompressor()); }
    ~TZlibDefault() { SetDefaultDIBCompressor(nullptr); }
};

bool Enveloped(const Bytes& bytes)
{
    // Only data of at least 6 bytes starting with the ASCII tag "DIBCMP" counts as enveloped.
    return bytes.size() >= 6 && std::memcmp(bytes.data(), "DIBCMP", 6) == 0;
}

Bytes Le16(int value)
{
    // Least significant byte first.
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}

Bytes Le32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes RsbHeader(uint32_t version, uint32_t width, uint32_t height, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    // Seven 32-bit little-endian fields make the 28-byte header: version, width, height, then the
    // bit counts of red, green, blue and alpha.
    return Concat({Le32(version), Le32(width), Le32(height), Le32(r), Le32(g), Le32(b), Le32(a)});
}

}  // namespace

TEST(DIBData, RoundTripsKeepEveryPixelAndItsAlpha)
{
    struct Case {
        const char* what;
        bool compressed;
    };
    for (const Case c : {Case{"raw", false}, Case{"in the zlib envelope", true}}) {
        SCOPED_TRACE(c.what);
        // The unique_ptr holds a TZlibDefault only in the compressed case, so zlib is the default
        // for that iteration alone.
        std::unique_ptr<TZlibDefault> zlib(c.compressed ? new TZlibDefault : nullptr);
        TWinDIB source;
        Paint(source, 37, 23);
        TMemoryStream stored;
        source.SaveData(stored);
        const Bytes bytes = BytesOf(stored);
        EXPECT_EQ(Enveloped(bytes), c.compressed);
        // Raw data is a 4-byte size plus 4 bytes a pixel, 4 + 37 * 23 * 4 = 3408 bytes. Only the
        // envelope comes in under that.
        EXPECT_EQ(bytes.size() < 4 + 37 * 23 * 4, c.compressed);

        TMemoryDIB copy;
        int changes = 0;
        copy.OnChange = [&](TObject*) { ++changes; };
        stored.SetPosition(0);
        copy.LoadData(stored);
        ExpectSamePixels(source, copy);
        // A single LoadData fires OnChange exactly once.
        EXPECT_EQ(changes, 1);
    }
}

TEST(DIBData, MemoryImagesStreamOnlyWhatTheyStore)
{
    TMemoryDIB image;
    Paint(image, 3, 2);
    EXPECT_TRUE(image.DataStored());
    // With StorePixels off, DataStored turns false and SaveData writes no bytes at all.
    image.StorePixels = false;
    EXPECT_FALSE(image.DataStored());
    TMemoryStream stored;
    image.SaveData(stored);
    EXPECT_EQ(stored.GetSize(), 0);
    // An empty stream leaves the image as it was.
    image.LoadData(stored);
    EXPECT_EQ(image.Width(), 3);
    EXPECT_EQ(image.GetPixel(2, 1), Marked(2, 1));
}

namespace {

// Source's defined properties written through the filer and read into Target.
void StreamThrough(TPersistent& source, TPersistent& target)
{
    TMemoryStream stream;
    TWriter(stream).WriteProperties(source);
    stream.SetPosition(0);
    // The writer and reader both cover only defined properties; reading starts from the beginning
    // of the stream.
    TReader(stream).ReadProperties(target);
}

}  // namespace

TEST(DIBData, ImagesStreamThroughTheFormsFiler)
{
    TMemoryDIB source;
    Paint(source, 5, 3);
    source.ImageFilename = "skin\\face.bmp";
    source.MaskFilename = "skin\\mask.bmp";
    TMemoryDIB copy;
    StreamThrough(source, copy);
    ExpectSamePixels(source, copy);
    EXPECT_EQ(copy.ImageFilename, "skin\\face.bmp");
    EXPECT_EQ(copy.MaskFilename, "skin\\mask.bmp");

    // Unstored pixels and empty names write nothing: a reader keeps what it has.
    TMemoryDIB unstored;
    Paint(unstored, 2, 2);
    unstored.StorePixels = false;
    // Unstored also has empty file names, so the face name read earlier survives alongside the
    // 5-pixel width.
    StreamThrough(unstored, copy);
    EXPECT_EQ(copy.Width(), 5);
    EXPECT_EQ(copy.ImageFilename, "skin\\face.bmp");

    // A DIB section's pixels stream the same way.
    TWinDIB section, sectionCopy;
    Paint(section, 4, 2);
    StreamThrough(section, sectionCopy);
    ExpectSamePixels(section, sectionCopy);
}

TEST(DIBData, EnvelopeReaderTakesShortOrUntaggedDataAsItStands)
{
    // 25 bytes that begin with the tag: one short of an envelope.
    Bytes shortOne(25, 7);
    std::memcpy(shortOne.data(), "DIBCMP", 6);
    // ReadDIBEnvelope is given a null first argument. Both the 25 tagged bytes and 3 untagged
    // bytes must come out in dest unchanged.
    for (const Bytes& raw : {shortOne, Bytes{1, 2, 3}}) {
        TMemoryStream source = StreamOf(raw), dest;
        ReadDIBEnvelope(nullptr, source, dest);
        EXPECT_EQ(BytesOf(dest), raw);
    }
}

TEST(DIBData, DamagedDataRaisesTheUnitsOwnErrors)
{
    TMemoryDIB image;
    Paint(image, 4, 3);
    Bytes envelope;
    {
        // A flat 32 x 32 red image compresses to a small envelope that the cases below damage.
        TZlibDefault zlib;
        TMemoryDIB flat(32, 32);
        flat.Clear(clRed);
        TMemoryStream stored;
        flat.SaveData(stored);
        envelope = BytesOf(stored);
    }
    ASSERT_TRUE(Enveloped(envelope));
    const Bytes pixels(4 * 3 * 4, 0x55);
    Bytes unknown = envelope;
    // Each copy alters the envelope at the single byte offset that its case below names.
    unknown[10] ^= 0xFF;
    Bytes corrupt = envelope;
    corrupt[30] ^= 0x5A;
    Bytes longer = envelope;
    longer[22] += 1;  // one byte more than the stream inflates to
    Bytes huge = envelope;
    huge[25] = 0x7F;  // 2 GB claimed for a few bytes of stream
    struct Case {
        const char* what;
        Bytes data;
        std::string message;
    };
    const Case compressed[] = {
        {"an identifier no compressor knows", unknown, "Could not find a suitable decompressor."},
        {"a damaged stream", corrupt, "The compressed image data is damaged."},
        {"a length the stream does not fill", longer, "The compressed image data is damaged."},
        {"a huge length", huge, "The compressed image data is damaged."},
        {"a cut stream", Bytes(envelope.begin(), envelope.end() - 3), "The compressed image data is damaged."},
    };
    for (const Case& c : compressed) {
        SCOPED_TRACE(c.what);
        TMemoryStream source = StreamOf(c.data);
        // Every failure inside the envelope raises EDIBCompressError, with one of two messages.
        EXPECT_EQ(MessageOf<EDIBCompressError>([&] { image.LoadData(source); }), c.message);
    }
    // The first case has only 2 bytes, short of the 4-byte size. The largest size, 65535 x 65535,
    // claims about 17 billion bytes against 48 bytes present.
    const Case raw[] = {
        {"fewer bytes than the size", Bytes{4, 0}, "The image data is too short."},
        {"no width", Concat({Le16(0), Le16(3), pixels}), "The image data has no size."},
        {"pixels missing", Concat({Le16(4), Le16(3), Bytes(pixels.begin(), pixels.end() - 1)}),
         "The image data is too short."},
        {"the largest size with a few bytes", Concat({Le16(0xFFFF), Le16(0xFFFF), pixels}),
         "The image data is too short."},
    };
    for (const Case& c : raw) {
        SCOPED_TRACE(c.what);
        TMemoryStream source = StreamOf(c.data);
        EXPECT_EQ(MessageOf<EDIBError>([&] { image.LoadData(source); }), c.message);
    }
    // Nothing of a refused stream reached the image.
    EXPECT_EQ(image.Width(), 4);
    EXPECT_EQ(image.GetPixel(3, 2), Marked(3, 2));
}

TEST(DIBData, SizesNoImageCanHaveAreRefused)
{
    TMemoryDIB image;
    // A width of 70000 raises EDIBError. A zero width is raised to 1 instead of refused, while the
    // height stays 5.
    EXPECT_EQ(MessageOf<EDIBError>([&] { image.SetSize(70000, 1); }), "The image is too large.");
    image.SetSize(0, 5);
    EXPECT_EQ(image.Width(), 1);
    EXPECT_EQ(image.Height(), 5);
}

TEST(RSBFormat, RoundTripsKeepTheStoredBits)
{
    TMemoryDIB source;
    Paint(source, 9, 4);
    struct Case {
        const char* what;
        bool masked;
        uint32_t keep;  // the bits of each pixel the layout stores
    };
    // In 5-6-5, Masked is off and each pixel keeps the top 5 bits of red (0xF8), 6 of green (0xFC)
    // and 5 of blue, with no alpha. In 4-4-4-4, Masked is on and the top four bits of every byte,
    // alpha included, are kept. At 2 bytes a pixel, the file is 28 + 72 bytes.
    for (const Case c : {Case{"5-6-5", false, 0x00F8FCF8}, Case{"4-4-4-4", true, 0xF0F0F0F0}}) {
        SCOPED_TRACE(c.what);
        source.SetMasked(c.masked);
        TDIBRSBFormat format;
        format.Image = &source;
        TMemoryStream file;
        format.SaveToStream(file);
        EXPECT_EQ(file.GetSize(), 28 + 9 * 4 * 2);

        TMemoryDIB copy;
        std::vector<int> progress;
        format.Image = &copy;
        format.OnProgress = [&](TObject*, int percent) { progress.push_back(percent); };
        file.SetPosition(0);
        format.LoadFromStream(file);
        EXPECT_EQ(copy.Masked(), c.masked);
        ASSERT_EQ(copy.Width(), 9);
        ASSERT_EQ(copy.Height(), 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 9; ++x) {
                const uint32_t stored = copy.GetPixel(x, y), wanted = Marked(x, y) & c.keep;
                ASSERT_EQ(stored & 0xFFFFFF, wanted & 0xFFFFFF) << x << "," << y;
                // Stored alpha spreads over the whole byte: full stays full.
                ASSERT_EQ(stored >> 24, c.masked ? (wanted >> 28) * 17 : 0u) << x << "," << y;
            }
        // Progress is reported once per row: 4 rows give 25, 50, 75 and 100.
        EXPECT_EQ(progress, (std::vector<int>{25, 50, 75, 100}));
    }

    // An image without pixels has nothing a reader would take back.
    TMemoryDIB empty;
    TDIBRSBFormat format;
    format.Image = &empty;
    TMemoryStream file;
    // The empty image is refused before anything is written, so the stream stays at 0 bytes.
    EXPECT_EQ(MessageOf<EDIBFormatError>([&] { format.SaveToStream(file); }), "The image has no pixels to write.");
    EXPECT_EQ(file.GetSize(), 0);
}

TEST(RSBFormat, OneRowReportsItsProgress)
{
    TMemoryDIB image;
    Paint(image, 3, 1);
    TDIBRSBFormat format;
    format.Image = &image;
    TMemoryStream file;
    format.SaveToStream(file);
    int last = -1;
    format.OnProgress = [&](TObject*, int percent) { last = percent; };
    file.SetPosition(0);
    format.LoadFromStream(file);
    // With a single row, the only report is 100.
    EXPECT_EQ(last, 100);
}

TEST(RSBFormat, DamagedFilesRaiseFormatErrors)
{
    const Bytes pixels(2 * 2 * 2, 0x33);
    struct Case {
        const char* what;
        Bytes file;
        std::string message;
    };
    // The cases in order: 20 bytes fall short of the 28-byte header; 70000 passes 65535; 5 + 6 + 5
    // + 1 is 17 bits a pixel; 7 bytes are one short of the 8 a 2 x 2 image needs at 2 bytes a
    // pixel.
    const Case cases[] = {
        {"version 2", Concat({RsbHeader(2, 2, 2, 5, 6, 5, 0), pixels}), "Only RSB version 1 is supported."},
        {"a header cut short", Bytes(20, 1), "The RSB file is truncated."},
        {"no width", Concat({RsbHeader(1, 0, 2, 5, 6, 5, 0), pixels}), "The RSB file has no valid size."},
        {"a width beyond 65535", Concat({RsbHeader(1, 70000, 2, 5, 6, 5, 0), pixels}),
         "The RSB file has no valid size."},
        {"a channel of 9 bits", Concat({RsbHeader(1, 2, 2, 9, 2, 5, 0), pixels}),
         "The RSB file has no valid pixel format."},
        {"17 bits a pixel", Concat({RsbHeader(1, 2, 2, 5, 6, 5, 1), pixels}),
         "The RSB file has no valid pixel format."},
        {"pixels missing", Concat({RsbHeader(1, 2, 2, 5, 6, 5, 0), Bytes(7, 0)}), "The RSB file is truncated."},
        {"the largest size with a few pixels", Concat({RsbHeader(1, 65535, 65535, 5, 6, 5, 0), pixels}),
         "The RSB file is truncated."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryDIB image;
        TDIBRSBFormat format;
        format.Image = &image;
        TMemoryStream file = StreamOf(c.file);
        EXPECT_EQ(MessageOf<EDIBFormatError>([&] { format.LoadFromStream(file); }), c.message);
    }
}

TEST(RSBFormat, NamesItsFilesAndIsRegisteredOnceFromTheStart)
{
    TDIBRSBFormat format;
    EXPECT_EQ(format.GetDescription(), "Rogue spear bitmap");
    EXPECT_TRUE(format.IsLoadExtension(".rsb"));
    // Extension checks ignore case, so ".RSB" matches.
    EXPECT_TRUE(format.IsSaveExtension(".RSB"));
    EXPECT_FALSE(format.IsLoadExtension(".bmp"));
    EXPECT_EQ(format.ShortName(), "RSB");
    EXPECT_EQ(format.DefaultExtension(), ".rsb");
    TStringList filters;
    format.AddLoadFilter(filters);
    format.AddSaveFilter(filters);
    // Each filter line is the description with "(*.rsb)", a bar, then the pattern, ended by CRLF.
    EXPECT_EQ(filters.GetText(), "Rogue spear bitmap (*.rsb)|*.rsb\r\nRogue spear bitmap (*.rsb)|*.rsb\r\n");
    int registered = 0;
    // The format registry holds exactly one RSB format instance.
    for (const auto& f : DIBFormats()) registered += dynamic_cast<TDIBRSBFormat*>(f.get()) != nullptr;
    EXPECT_EQ(registered, 1);
}
