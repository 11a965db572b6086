/*
 * Maps the stage onto the surface, names render qualities, and composites premultiplied ARGB
 * pixels row by row. The row blends pick the widest vector path the processor has: AVX-512, then
 * AVX2, then SSE2, then one pixel at a time. Every path computes the same result, `d * (255 -
 * alpha) / 255 + s` per byte, with the same rounding, so the path chosen changes no pixel.
 * CompositeOver clips an offset surface against the target and blends each row. Fill and
 * Premultiply convert straight colours to the premultiplied form the rows hold, and Unpremultiply
 * converts back.
 */
#include "Surface.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "PixelMath.h"
#include "Simd.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tvmplayer {

StageTransform FitStage(int stageWidth, int stageHeight, int surfaceWidth, int surfaceHeight, ScaleMode mode)
{
    StageTransform transform;
    // A stage with no area leaves the transform as default-constructed.
    if (stageWidth <= 0 || stageHeight <= 0)
        return transform;
    // Each axis scales on its own, stretching the stage to fill the surface; only ShowAll keeps
    // the aspect ratio. Example: a 550×400 stage on 1100×600 gives 2 and 1.5; ShowAll takes 1.5
    // for both, with OffsetX (1100 - 825) / 2 = 137.5 and OffsetY 0.
    transform.ScaleX = static_cast<double>(surfaceWidth) / stageWidth;
    transform.ScaleY = static_cast<double>(surfaceHeight) / stageHeight;
    if (mode == ScaleMode::ShowAll) {
        double scale = std::min(transform.ScaleX, transform.ScaleY);
        transform.ScaleX = transform.ScaleY = scale;
        transform.OffsetX = (surfaceWidth - stageWidth * scale) / 2;
        transform.OffsetY = (surfaceHeight - stageHeight * scale) / 2;
    }
    return transform;
}

namespace {

std::string Lower(std::string_view name)
{
    std::string lower;
    // Each byte passes through unsigned char first, because tolower on a negative char is
    // undefined.
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}

// Case is ignored. The auto names map onto Low and High, and IsAutoLow alone tells autolow apart
// from low; any other name gives nullopt.
std::optional<RenderQuality> QualityNamed(std::string_view name)
{
    std::string lower = Lower(name);
    if (lower == "low" || lower == "autolow")
        return RenderQuality::Low;
    if (lower == "medium")
        return RenderQuality::Medium;
    if (lower == "high" || lower == "autohigh")
        return RenderQuality::High;
    if (lower == "best")
        return RenderQuality::Best;
    return std::nullopt;
}

bool IsAutoLow(std::string_view name)
{
    return Lower(name) == "autolow";
}

const char* QualityName(RenderQuality quality)
{
    switch (quality) {
    case RenderQuality::Low: return "LOW";
    case RenderQuality::Medium: return "MEDIUM";
    case RenderQuality::Best: return "BEST";
    // Any value other than Low, Medium and Best, High included, is named "HIGH".
    default: return "HIGH";
    }
}

uint32_t Premultiply(Colour colour)
{
    uint32_t alpha = colour >> 24;
    // Each channel becomes `channel * alpha / 255`, rounded to nearest by the +127. Example: alpha
    // 128 with red 255 gives (32640 + 127) / 255 = 128.
    auto channel = [&](int shift) { return ((colour >> shift & 0xFF) * alpha + 127) / 255 << shift; };
    return alpha << 24 | channel(16) | channel(8) | channel(0);
}

namespace {

#ifdef __SSE2__
// Four pixels at a time, the same arithmetic in 16-bit lanes.
class Wide {
public:
    // Lays s over the four pixels at to.
    void Over(__m128i s, uint32_t* to) const
    {
        // Four zero pixels are wholly transparent and change nothing.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero_)) == 0xFFFF)
            return;
        auto* at = reinterpret_cast<__m128i*>(to);
        // Four whole alphas hide the destination, so the source is stored as it is.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphas_), alphas_)) == 0xFFFF) {
            _mm_storeu_si128(at, s);
            return;
        }
        __m128i d = _mm_loadu_si128(at);
        // The two low and the two high pixels are widened to 16-bit lanes, so each product of two
        // bytes fits.
        __m128i low = Mul(_mm_unpacklo_epi8(d, zero_), Inverse(_mm_unpacklo_epi8(s, zero_)));
        __m128i high = Mul(_mm_unpackhi_epi8(d, zero_), Inverse(_mm_unpackhi_epi8(s, zero_)));
        _mm_storeu_si128(at, _mm_adds_epu8(s, _mm_packus_epi16(low, high)));
    }
    // Each of four pixels times its coverage.
    __m128i Covered(__m128i s, uint32_t coverage) const
    {
        // Unpacking the four coverage bytes with themselves twice puts each pixel's coverage byte
        // into all four of its bytes.
        __m128i c = _mm_cvtsi32_si128(static_cast<int>(coverage));
        c = _mm_unpacklo_epi8(c, c);
        c = _mm_unpacklo_epi16(c, c);
        __m128i low = Mul(_mm_unpacklo_epi8(s, zero_), _mm_unpacklo_epi8(c, zero_));
        __m128i high = Mul(_mm_unpackhi_epi8(s, zero_), _mm_unpackhi_epi8(c, zero_));
        return _mm_packus_epi16(low, high);
    }

private:
    // x * y / 255 per lane, rounded as MulPixel rounds.
    __m128i Mul(__m128i x, __m128i y) const
    {
        // Adding 0x80 and keeping the high half of the product by 0x101 divides by 255, rounded to
        // nearest. The largest sum, 255 * 255 + 128 = 65153, still fits 16 bits. Example: 128 *
        // 128 gives 64.
        return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(x, y), round_), spread_);
    }
    // 255 less each pixel's alpha, in all its lanes.
    __m128i Inverse(__m128i s) const
    {
        // Shuffle pattern 0xFF copies lane 3, the pixel's alpha, into its four lanes; xor with
        // 0xFF then gives 255 - alpha.
        return _mm_xor_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF), low_);
    }

    const __m128i zero_ = _mm_setzero_si128(), round_ = _mm_set1_epi16(0x80), spread_ = _mm_set1_epi16(0x101),
                  low_ = _mm_set1_epi16(0xFF), alphas_ = _mm_set1_epi32(static_cast<int>(0xFF000000));
};
#endif

#ifdef TVM_AVX2
// Eight pixels at a time on processors that have AVX2, the same sums again.
TVM_AVX2 __m256i MulEight(__m256i x, __m256i y)
{
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(x, y), _mm256_set1_epi16(0x80)),
                              _mm256_set1_epi16(0x101));
}

// Eight pixels times their eight coverage bytes.
TVM_AVX2 __m256i CoveredEight(__m256i s, uint64_t eight)
{
    // A half's four coverage bytes, each into all four bytes of its pixel.
    // A shuffle keeps to its half: the coverage of pixels 4 to 7 goes to
    // the upper half first.
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,  //
                                            0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    // An AVX2 byte shuffle reads only within its own 128-bit half, so coverage bytes 4 to 7 are
    // shifted down and placed in the upper half.
    const __m128i bytes = _mm_cvtsi64_si128(static_cast<long long>(eight));
    const __m256i halves = _mm256_inserti128_si256(_mm256_castsi128_si256(bytes), _mm_srli_si128(bytes, 4), 1);
    const __m256i c = _mm256_shuffle_epi8(halves, spread);
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(MulEight(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(c, zero)),
                               MulEight(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(c, zero)));
}

// s laid over d.
TVM_AVX2 __m256i OverEight(__m256i s, __m256i d)
{
    // Each pixel's alpha into its four bytes, 255 less it.
    const __m256i alphas = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15,  //
                                            3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    // Indices 3, 7, 11 and 15 pick each pixel's alpha byte; xor with all ones turns it into 255 -
    // alpha.
    const __m256i inverse = _mm256_xor_si256(_mm256_shuffle_epi8(s, alphas), _mm256_set1_epi8(-1));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = MulEight(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(inverse, zero));
    const __m256i high = MulEight(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(inverse, zero));
    // The saturating add keeps a channel that overshoots from wrapping round to a dark value.
    return _mm256_adds_epu8(s, _mm256_packus_epi16(low, high));
}

// As OverRowCovered, eight pixels at a time. The last few, short of an
// eight, are read and written through a mask: the pixels beyond them may be
// another band's, which its own thread is drawing.
TVM_AVX2 void OverRowCoveredEights(const uint32_t* from, const uint8_t* coverage, uint32_t* to, int count)
{
    const __m256i alphas = _mm256_set1_epi32(static_cast<int>(0xFF000000));
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        uint64_t eight;
        std::memcpy(&eight, coverage + x, sizeof eight);
        if (eight == 0)
            continue;
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + x));
        if (eight != ~uint64_t{0})
            s = CoveredEight(s, eight);
        // A source covered down to zero changes nothing.
        if (_mm256_testz_si256(s, s))
            continue;
        auto* at = reinterpret_cast<__m256i*>(to + x);
        // Every alpha whole: nothing shows through.
        if (_mm256_testc_si256(s, alphas)) {
            _mm256_storeu_si256(at, s);
            continue;
        }
        _mm256_storeu_si256(at, OverEight(s, _mm256_loadu_si256(at)));
    }
    // The tail holds 0 to 7 pixels. Coverage bytes past it stay zero, so with no tail, or an
    // uncovered one, the function returns here.
    const int left = count - x;
    uint64_t eight = 0;
    if (left > 0)
        std::memcpy(&eight, coverage + x, static_cast<size_t>(left));
    if (eight == 0)
        return;
    // The masked lanes of the load read as zero, and the masked store writes only the tail's
    // pixels.
    const __m256i lanes = FirstLanes(left);
    auto* pixels = reinterpret_cast<int*>(to + x);
    const __m256i s = CoveredEight(_mm256_maskload_epi32(reinterpret_cast<const int*>(from + x), lanes), eight);
    _mm256_maskstore_epi32(pixels, lanes, OverEight(s, _mm256_maskload_epi32(pixels, lanes)));
}
#endif

#ifdef TVM_AVX512
// Sixteen pixels at a time on processors that have AVX-512, the same sums
// as the eights'.
TVM_AVX512 __m512i MulSixteen(__m512i x, __m512i y)
{
    return _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_mullo_epi16(x, y), _mm512_set1_epi16(0x80)),
                              _mm512_set1_epi16(0x101));
}

// Sixteen pixels times their sixteen coverage bytes. A shuffle keeps to
// its quarter: each quarter takes its four bytes from a copy of all sixteen.
TVM_AVX512 __m512i CoveredSixteen(__m512i s, __m128i sixteen)
{
    const __m512i spread = _mm512_set_epi32(0x0F0F0F0F, 0x0E0E0E0E, 0x0D0D0D0D, 0x0C0C0C0C,  //
                                            0x0B0B0B0B, 0x0A0A0A0A, 0x09090909, 0x08080808,  //
                                            0x07070707, 0x06060606, 0x05050505, 0x04040404,  //
                                            0x03030303, 0x02020202, 0x01010101, 0x00000000);
    // Each 128-bit quarter gets a copy of all sixteen coverage bytes, and `spread` gives pixel i
    // byte i in all four of its bytes.
    const __m512i c = _mm512_shuffle_epi8(_mm512_maskz_broadcast_i32x4(__mmask16(0xFFFF), sixteen), spread);
    const __m512i zero = _mm512_setzero_si512();
    return _mm512_packus_epi16(MulSixteen(_mm512_unpacklo_epi8(s, zero), _mm512_unpacklo_epi8(c, zero)),
                               MulSixteen(_mm512_unpackhi_epi8(s, zero), _mm512_unpackhi_epi8(c, zero)));
}

// s laid over d.
TVM_AVX512 __m512i OverSixteen(__m512i s, __m512i d)
{
    // The pattern repeats in each quarter: bytes 3, 7, 11 and 15 are the alphas.
    const __m512i alphas = _mm512_set4_epi32(0x0F0F0F0F, 0x0B0B0B0B, 0x07070707, 0x03030303);
    const __m512i inverse = _mm512_xor_si512(_mm512_shuffle_epi8(s, alphas), _mm512_set1_epi8(-1));
    const __m512i zero = _mm512_setzero_si512();
    const __m512i low = MulSixteen(_mm512_unpacklo_epi8(d, zero), _mm512_unpacklo_epi8(inverse, zero));
    const __m512i high = MulSixteen(_mm512_unpackhi_epi8(d, zero), _mm512_unpackhi_epi8(inverse, zero));
    return _mm512_adds_epu8(s, _mm512_packus_epi16(low, high));
}

// As OverRowCovered, sixteen pixels at a time. The last few, short of
// sixteen, are read and written through a mask: the pixels beyond them may
// be another band's, which its own thread is drawing.
TVM_AVX512 void OverRowCoveredSixteens(const uint32_t* from, const uint8_t* coverage, uint32_t* to, int count)
{
    const __m512i whole = _mm512_set1_epi32(static_cast<int>(0xFF000000));
    for (int x = 0; x < count; x += 16) {
        // The mask has one bit per pixel still left. Example: 5 pixels give 0x1F.
        const __mmask16 lanes = count - x >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (count - x)) - 1);
        const __m128i sixteen = _mm_maskz_loadu_epi8(lanes, coverage + x);
        // The masked load zeroes the bytes past the tail, so a tail with no coverage is skipped.
        if (!_mm_test_epi8_mask(sixteen, sixteen))
            continue;
        __m512i s = _mm512_maskz_loadu_epi32(lanes, from + x);
        // A tail is never all 255, so its lanes go through the multiply; lanes past the tail
        // become zero and are not stored.
        if (_mm_cmpeq_epi8_mask(sixteen, _mm_set1_epi8(-1)) != 0xFFFF)
            s = CoveredSixteen(s, sixteen);
        if (!_mm512_test_epi32_mask(s, s))
            continue;
        uint32_t* at = to + x;
        // Every alpha whole: nothing shows through.
        if (_mm512_cmpeq_epi32_mask(_mm512_and_si512(s, whole), whole) == lanes) {
            _mm512_mask_storeu_epi32(at, lanes, s);
            continue;
        }
        _mm512_mask_storeu_epi32(at, lanes, OverSixteen(s, _mm512_maskz_loadu_epi32(lanes, at)));
    }
}
#endif

void OverRow(const uint32_t* from, uint32_t* to, int count)
{
    int x = 0;
#ifdef __SSE2__
    // SSE2 handles groups of four; the scalar loop takes the rest.
    const Wide wide;
    for (; x + 4 <= count; x += 4) wide.Over(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x)), to + x);
#endif
    for (; x < count; ++x) to[x] = OverPixel(from[x], to[x]);
}

}

void CompositeOver(const Surface& source, const Surface& target, int dx, int dy)
{
    // The source's top-left lands at (dx, dy) in the target. Example: a source 100 wide on a
    // target 80 wide at dx = -10 gives x0 = 10 and x1 = 90, which fill target columns 0 to 79.
    int x0 = std::max(0, -dx), y0 = std::max(0, -dy);
    int x1 = std::min(source.Width, target.Width - dx), y1 = std::min(source.Height, target.Height - dy);
    // Without overlap the row loop never runs; a negative row count runs neither of OverRow's
    // loops.
    for (int y = y0; y < y1; ++y)
        OverRow(source.Pixels + static_cast<ptrdiff_t>(y) * source.Stride + x0,
                target.Pixels + static_cast<ptrdiff_t>(y + dy) * target.Stride + x0 + dx, x1 - x0);
}

void OverRowCovered(const uint32_t* from, const uint8_t* coverage, uint32_t* to, int count)
{
    int x = 0;
#ifdef TVM_AVX512
    // The widest path takes the whole row, tail included, and returns.
    if (HasAvx512())
        return OverRowCoveredSixteens(from, coverage, to, count);
#endif
#ifdef TVM_AVX2
    if (HasAvx2())
        return OverRowCoveredEights(from, coverage, to, count);
#endif
#ifdef __SSE2__
    const Wide wide;
    for (; x + 4 <= count; x += 4) {
        uint32_t four;
        // Four coverage bytes are read as one word: 0 skips the four pixels, and all ones skips
        // the multiply.
        std::memcpy(&four, coverage + x, sizeof four);
        if (four == 0)
            continue;
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        wide.Over(four == 0xFFFFFFFF ? s : wide.Covered(s, four), to + x);
    }
#endif
    for (; x < count; ++x) {
        uint32_t c = coverage[x];
        if (c != 0)
            to[x] = OverPixel(c == 255 ? from[x] : MulPixel(from[x], c), to[x]);
    }
}

void OverAlphaCovered(const uint8_t* coverage, uint8_t* to, int count)
{
    // An alpha channel on its own gets the over rule: the coverage plus the old alpha scaled by
    // 255 - coverage.
    for (int x = 0; x < count; ++x)
        to[x] = static_cast<uint8_t>(coverage[x] + (MulPixel(to[x], 255u - coverage[x]) & 0xFF));
}

Colour Unpremultiply(uint32_t pixel)
{
    uint32_t alpha = pixel >> 24;
    Colour straight = alpha << 24;
    if (alpha != 0)
        for (int shift = 0; shift < 24; shift += 8)
            straight |= std::min(255u, ((pixel >> shift & 0xFF) * 255 + alpha / 2) / alpha) << shift;
    return straight;
}

void Fill(const Surface& surface, Colour colour)
{
    // The colour is premultiplied once, and only Width pixels of each row are written, so anything
    // beyond Width within the Stride is left alone.
    uint32_t pixel = Premultiply(colour);
    for (int y = 0; y < surface.Height; ++y) {
        uint32_t* row = surface.Pixels + static_cast<ptrdiff_t>(y) * surface.Stride;
        std::fill(row, row + surface.Width, pixel);
    }
}

}
