/*
 * Tests the GIF LZW encoder and decoder. Generated pixels are round-tripped across depths, sizes
 * and interlacing, and small code streams and their sub-block framing are checked byte for byte.
 * Further tests cover the interlaced row order, damaged streams in tolerant and strict modes, and
 * what the progress handler is told while running and at the end. Pixels builds packed bottom-up
 * rows. Decode wraps DecodeGIFImage so a test can compare the error text instead of catching
 * EGifFormatError.
 */
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "GifLzw.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A bottom-up DIB of random pixels (or few values, so that strings repeat).
Bytes Pixels(const TGifBitmapInfo& info, int values, unsigned seed)
{
    // The vector starts zero-filled, which the OR at the end of the inner loop relies on; padding
    // bytes past Width stay zero.
    Bytes bits(static_cast<size_t>(GifImageSize(info)));
    std::mt19937 random(seed);
    // Pixels per byte: 8 at 1 bit, 2 at 4 bits, 1 at 8 bits.
    const int perByte = 8 / info.BitsPerPixel;
    for (int32_t row = 0; row < info.Height; ++row) {
        uint8_t* line = bits.data() + row * GifRowStride(info);
        for (int32_t x = 0; x < info.Width; ++x) {
            // values caps the range, so with 3 at 4 bits only 0 to 2 appear and LZW strings
            // repeat.
            const int value = static_cast<int>(random() % static_cast<unsigned>(values));
            // The leftmost pixel takes the highest bits: at 4 bits x=0 shifts by 4 and x=1 by 0;
            // at 1 bit x=0 shifts by 7.
            const int shift = (perByte - 1 - x % perByte) * info.BitsPerPixel;
            line[x / perByte] = static_cast<uint8_t>(line[x / perByte] | value << shift);
        }
    }
    return bits;
}

struct DecodeResult {
    Bytes Bits;
    bool Corrupted = false;
    std::string Error;
};

// Only EGifFormatError is caught, so Error stays empty on success and any other exception reaches
// the test.
DecodeResult Decode(const Bytes& data, const TGifBitmapInfo& info, bool interlaced, bool tolerant, int frameBits = 8)
{
    DecodeResult result;
    // Zero-filled so that a decode that stops early leaves zeros, which the damaged-data cases
    // expect in their first rows.
    result.Bits.assign(static_cast<size_t>(GifImageSize(info)), 0);
    try {
        DecodeGIFImage(data.data(), data.size(), info, interlaced, {}, result.Corrupted, result.Bits.data(), frameBits,
                       tolerant);
    } catch (const EGifFormatError& e) {
        result.Error = e.what();
    }
    return result;
}

TEST(GifLzw, RoundTripsEveryDepthSizeAndOrder)
{
    struct Case {
        int32_t width, height, bits, values;
    };
    // Noise of 256 values runs the table past code 4094 several times over.
    const Case cases[] = {{1, 1, 8, 256}, {3, 3, 1, 2}, {37, 19, 4, 16}, {37, 19, 4, 3},
                          {200, 150, 8, 256}, {200, 150, 8, 5}, {129, 64, 1, 2}, {640, 480, 8, 256}};
    for (const Case& c : cases) {
        for (bool interlaced : {false, true}) {
            const TGifBitmapInfo info{c.width, c.height, c.bits};
            // The seed comes from the size, so each case has its own repeatable noise; 37 x 19
            // gives seed 1166.
            const Bytes bits = Pixels(info, c.values, static_cast<unsigned>(c.width * 31 + c.height));
            Bytes encoded;
            EncodeGIFImage(encoded, info, interlaced, {}, bits.data());
            // The frame depth passed is the case's own bits per pixel, matching the encoder's code
            // size.
            const DecodeResult decoded = Decode(encoded, info, interlaced, false, c.bits);
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bits << " interlaced " << interlaced);
            EXPECT_EQ(decoded.Error, "");
            EXPECT_FALSE(decoded.Corrupted);
            EXPECT_EQ(decoded.Bits, bits);
        }
    }
}

TEST(GifLzw, WritesTheStandardCodeStream)
{
    // 1 x 1 at 8 bits: clear (256), the pixel, end (257), 9 bits each.
    const TGifBitmapInfo one{1, 1, 8};
    // Four bytes hold the one padded DIB row of a single pixel.
    const Bytes pixel = {0x2A, 0, 0, 0};
    Bytes encoded;
    EncodeGIFImage(encoded, one, false, {}, pixel.data());
    // Three 9-bit codes packed from the lowest bit fill 27 bits, so 4 data bytes; the stream is
    // code size 8, block length 4, those bytes, then the zero block.
    const uint32_t codes = 256 | 0x2A << 9 | 257u << 18;
    EXPECT_EQ(encoded, (Bytes{8, 4, static_cast<uint8_t>(codes), static_cast<uint8_t>(codes >> 8),
                              static_cast<uint8_t>(codes >> 16), static_cast<uint8_t>(codes >> 24), 0}));

    // 1 bit per pixel: minimum code size 2, the first code (clear = 4) in 3 bits.
    const TGifBitmapInfo mono{8, 1, 1};
    const Bytes bits = {0xA5, 0, 0, 0};
    encoded.clear();
    EncodeGIFImage(encoded, mono, false, {}, bits.data());
    // Byte 0 is the minimum code size, byte 1 the first block's length, and the low 3 bits of byte
    // 2 hold the first code.
    EXPECT_EQ(encoded[0], 2);
    EXPECT_EQ(encoded[2] & 7, 4);

    // Sub-blocks hold at most 255 bytes and the data end with a zero block.
    const TGifBitmapInfo noise{300, 200, 8};
    const Bytes noisy = Pixels(noise, 256, 7);
    encoded.clear();
    EncodeGIFImage(encoded, noise, false, {}, noisy.data());
    // Start past the code-size byte; each sub-block is a length byte plus that many bytes, and the
    // walk stops at the first zero length, which must be the final byte.
    size_t at = 1;
    while (encoded[at] != 0) at += encoded[at] + 1u;
    EXPECT_EQ(at + 1, encoded.size());
}

TEST(GifLzw, InterlaceVisitsRowsInFourPasses)
{
    struct Case {
        int32_t height;
        std::vector<int32_t> rows;
    };
    // Height 10 runs pass 1 as 0, 8; pass 2 as 4; pass 3 as 2, 6; pass 4 as 1, 3, 5, 7, 9.
    const Case cases[] = {{1, {0}}, {3, {0, 2, 1}}, {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}}};
    for (const Case& c : cases) {
        std::vector<int32_t> rows;
        // pass is state that GIFInterlaceStep carries from call to call and must start at 0; the
        // loop ends once a returned row reaches the height.
        int pass = 0;
        for (int32_t row = 0; row < c.height; row = GIFInterlaceStep(row, c.height, pass)) rows.push_back(row);
        EXPECT_EQ(rows, c.rows) << "height " << c.height;
    }
}

TEST(GifLzw, DamagedDataStopsAtTheDamage)
{
    // 3-bit codes of a 2-bit frame, packed from the lowest bit: clear 4,
    // end 5, first table code 6. 0x51 0x01 = codes 1, 2, 5; 46 = 6, 5;
    // 0xCC 0x01 = 4, 1, 7; 28 = 4, 3.
    struct Case {
        const char* what;
        Bytes data;
        TGifBitmapInfo info;
        bool corrupt;
        const char* error;  // with GIFLoadCorrupted clear
        Bytes firstRow;     // what a tolerant decode keeps (bottom row in memory is the last)
    };
    // In the truncated cases, codes 4 and 3 give the pixel 3 and nothing more; block length 200
    // promises more bytes than follow. The first case shows that a stream lacking a leading clear
    // code is not an error.
    const Case cases[] = {
        {"no clear code first", {2, 2, 0x51, 0x01, 0}, {2, 1, 8}, false, "", {1, 2}},
        {"a string code with nothing before it", {2, 1, 46, 0}, {2, 1, 8}, true, "GIF encoded data is corrupt", {0, 0}},
        {"a code beyond the table", {2, 2, 0xCC, 0x01, 0}, {2, 1, 8}, true, "GIF encoded data is corrupt", {1, 0}},
        {"data ending before the image", {2, 1, 28}, {3, 3, 8}, true, "GIF encoded data is corrupt", {3, 0, 0}},
        {"a block longer than the data", {2, 200, 28}, {3, 1, 8}, true, "GIF encoded data is corrupt", {3, 0, 0}},
        {"nothing at all", {}, {1, 1, 8}, true, "GIF code size not in range 2 to 9", {0}},
        {"code size 11", {11, 2, 0x00, 0x02, 0}, {2, 1, 8}, true, "GIF code size not in range 2 to 9", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The tolerant decode must report no error, only the Corrupted flag, and keep what it
        // decoded before the damage.
        const DecodeResult tolerant = Decode(c.data, c.info, false, true, 2);
        EXPECT_EQ(tolerant.Error, "");
        EXPECT_EQ(tolerant.Corrupted, c.corrupt);
        // The last stride in memory is the image's top row, because the bitmap is bottom-up; only
        // its first Width bytes are compared.
        EXPECT_EQ(Bytes(tolerant.Bits.end() - GifRowStride(c.info), tolerant.Bits.end() - GifRowStride(c.info) + c.info.Width),
                  c.firstRow);
        EXPECT_EQ(Decode(c.data, c.info, false, false, 2).Error, c.error);
    }
}

TEST(GifLzw, ReportsProgressToTheEndEvenOnFailure)
{
    const TGifBitmapInfo info{16, 16, 8};
    const Bytes bits = Pixels(info, 256, 3);
    Bytes encoded;
    std::vector<int> seen;
    std::string message;
    // Ending percents are stored negated, so one vector keeps the order of both kinds of report,
    // and message keeps the ending text.
    auto progress = [&](TGifProgressStage stage, int percent, const std::string& text) {
        if (stage == gpsEnding) seen.push_back(-percent), message = text;
        else if (stage == gpsRunning) seen.push_back(percent);
    };
    EncodeGIFImage(encoded, info, false, progress, bits.data());
    // The encoder's last running report is 100, followed by an ending report with 100.
    EXPECT_EQ(seen.back(), -100);
    EXPECT_EQ(seen[seen.size() - 2], 100);

    seen.clear();
    Bytes out(static_cast<size_t>(GifImageSize(info)));
    bool corrupted = false;
    // Twenty bytes cut the stream short, so the strict decode throws.
    const Bytes cut(encoded.begin(), encoded.begin() + 20);
    EXPECT_THROW(DecodeGIFImage(cut.data(), cut.size(), info, false, progress, corrupted, out.data(), 8, false),
                 EGifFormatError);
    // On failure the ending report carries 0 and the exception's message.
    EXPECT_EQ(seen.back(), 0);
    EXPECT_EQ(message, "GIF encoded data is corrupt");
}

// A handler that raises (the windows' abort) ends the pass with its own
// exception, and is still told the end with that exception's message.
TEST(GifLzw, AHandlerThatRaisesEndsThePassWithItsOwnException)
{
    const TGifBitmapInfo info{16, 16, 8};
    const Bytes bits = Pixels(info, 256, 5);
    Bytes encoded;
    EncodeGIFImage(encoded, info, false, {}, bits.data());
    struct Case {
        const char* what;
        bool decode;
        bool raisesAtTheEnd;
    };
    const Case cases[] = {
        {"encoding", false, false},
        {"decoding", true, false},
        {"encoding, raising at the end too", false, true},
        {"decoding, raising at the end too", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> ends;
        auto progress = [&](TGifProgressStage stage, int percent, const std::string& text) {
            if (stage == gpsEnding) {
                ends.push_back(std::to_string(percent) + " " + text);
                // A second exception thrown from the ending report must not replace the first,
                // since only runtime_error is caught below.
                if (c.raisesAtTheEnd) throw std::logic_error("raised again");
            }
            // The first running report at or past 50 percent aborts the pass.
            if (stage == gpsRunning && percent >= 50) throw std::runtime_error("aborted at " + std::to_string(percent));
        };
        std::string error;
        try {
            if (c.decode) {
                Bytes out(static_cast<size_t>(GifImageSize(info)));
                bool corrupted = false;
                DecodeGIFImage(encoded.data(), encoded.size(), info, false, progress, corrupted, out.data(), 8, false);
            } else {
                Bytes out;
                EncodeGIFImage(out, info, false, progress, bits.data());
            }
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        ASSERT_EQ(error.rfind("aborted at ", 0), 0u) << error;
        // Exactly one ending report, at 0 percent, carrying the abort's message, in all four
        // cases.
        EXPECT_EQ(ends, std::vector<std::string>{"0 " + error});
    }
}

}  // namespace
