#include "FillShading.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "Simd.h"
#include "Surface.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tvmplayer {
namespace {

// The gradient square's half side, in the fill's space.
constexpr double GradientHalf = 16384;

// Places are stepped in 16.16 fixed point, as the rasterizer steps bitmap
// coordinates, so that a row lands on the same texels wherever it starts.
constexpr int FixedBits = 16;
constexpr int64_t FixedOne = int64_t{1} << FixedBits;
// Beyond these, a place only needs to be far outside the bitmap or the
// ramp, and a step far longer than either: the clamps keep the fixed-point
// sums of a row of up to 2^22 pixels from overflowing.
constexpr double MaxPlace = double(int64_t{1} << 32), MaxStep = double(int64_t{1} << 24);

// Smoothing weighs the four texels around a point by 7 bits of its place
// between them.
constexpr int WeightBits = 7;

// A gradient's place along its ramp, t (0 at its start, 1 at its end) in
// 16.16 fixed point, is kept within the first of these, and its step a
// pixel within the second: far enough that pad, repeat and reflect all see
// it as far away, near enough for the sums of a run to stay within 32 bits.
constexpr double MaxRampPlace = 1 << 14, MaxRampStep = 1 << 5;

// Colours are worked out this many at a time before they are laid down.
constexpr int RunLength = 256;

int64_t ToFixed(double value, double limit)
{
    // Rounded inline: a library call here, once a run, cost more than the run's arithmetic.
    const double fixed = std::clamp(value, -limit, limit) * FixedOne;
    return static_cast<int64_t>(fixed < 0 ? fixed - 0.5 : fixed + 0.5);
}

// A movie's gradients are few and drawn again every frame; the ramps of
// this many stay, beyond which they are built anew.
constexpr size_t MostKeptRamps = 512;

double ToLinear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double FromLinear(double c)
{
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

// The straight colour t of the way from one stop's to the next's, its
// colour channels blended in linear light when linear asks for it.
Colour Mix(Colour from, Colour to, double t, bool linear)
{
    Colour mixed = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        double a = ChannelLevel(from, shift), b = ChannelLevel(to, shift);
        bool light = linear && shift < 24;
        double c = light ? FromLinear(ToLinear(a) + (ToLinear(b) - ToLinear(a)) * t) : a + (b - a) * t;
        mixed |= static_cast<Colour>(std::clamp(c, 0.0, 1.0) * 255 + 0.5) << shift;
    }
    return mixed;
}

// The ramp's entry for a place along it, t in 16.16 fixed point, spread
// beyond 0..1 as TSpread has it: entry i is the table's colour at t = i / 255.
template <Spread TSpread>
int Entry(int32_t place)
{
    constexpr int32_t One = 1 << FixedBits;
    int32_t t;
    if constexpr (TSpread == Spread::Repeat) {
        t = place & (One - 1);
    } else if constexpr (TSpread == Spread::Reflect) {
        int32_t folded = place & (2 * One - 1);
        t = folded <= One ? folded : 2 * One - folded;
    } else {
        t = std::clamp(place, 0, One);
    }
    return (t * 255 + One / 2) >> FixedBits;
}

#ifdef TVM_AVX2
// Eight entries at a time, as Entry has them.
template <Spread TSpread>
TVM_AVX2 __m256i EntryEight(__m256i place)
{
    const __m256i one = _mm256_set1_epi32(1 << FixedBits);
    __m256i t;
    if constexpr (TSpread == Spread::Repeat) {
        t = _mm256_and_si256(place, _mm256_sub_epi32(one, _mm256_set1_epi32(1)));
    } else if constexpr (TSpread == Spread::Reflect) {
        const __m256i two = _mm256_add_epi32(one, one);
        const __m256i folded = _mm256_and_si256(place, _mm256_sub_epi32(two, _mm256_set1_epi32(1)));
        t = _mm256_min_epi32(folded, _mm256_sub_epi32(two, folded));
    } else {
        t = _mm256_min_epi32(_mm256_max_epi32(place, _mm256_setzero_si256()), one);
    }
    return _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(t, _mm256_set1_epi32(255)), _mm256_set1_epi32(1 << (FixedBits - 1))),
        FixedBits);
}

template <Spread TSpread>
TVM_AVX2 int RampEights(const uint32_t* ramp, const int32_t* places, uint32_t* colours, int run)
{
    int k = 0;
    for (; k + 8 <= run; k += 8) {
        const __m256i entries = EntryEight<TSpread>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(places + k)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(colours + k),
                            _mm256_i32gather_epi32(reinterpret_cast<const int*>(ramp), entries, 4));
    }
    return k;
}
#endif

// Run colours from the ramp, the kth at places[k] along it.
template <Spread TSpread>
void RampRun(const std::array<uint32_t, 256>& ramp, const int32_t* places, uint32_t* colours, int run)
{
    int k = 0;
#ifdef TVM_AVX2
    if (HasAvx2())
        k = RampEights<TSpread>(ramp.data(), places, colours, run);
#endif
    for (; k < run; ++k) colours[k] = ramp[Entry<TSpread>(places[k])];
}

void RampRun(const std::array<uint32_t, 256>& ramp, Spread spread, const int32_t* places, uint32_t* colours, int run)
{
    switch (spread) {
    case Spread::Repeat: return RampRun<Spread::Repeat>(ramp, places, colours, run);
    case Spread::Reflect: return RampRun<Spread::Reflect>(ramp, places, colours, run);
    case Spread::Pad: return RampRun<Spread::Pad>(ramp, places, colours, run);
    }
}

// A radial gradient's sums at points (dx, dy) from its focal point, f its
// focal place, rim 1 - f²: t = (along + root(square)) / rim. For one point
// and for lanes of four or eight alike: the compiler's vector types take +
// and *, and a plain float as every lane's.
struct RadialTerms {
    float F, Rim;

    // By reference: a wide vector passed by value would be passed as this
    // function's own target passes it, not as its caller's.
    template <typename T>
    [[gnu::always_inline]] void AlongAndSquare(const T& dx, const T& dy, T& along, T& square) const
    {
        along = dx * F;
        square = along * along + Rim * (dx * dx + dy * dy);
    }
};

#ifdef TVM_AVX2
// As RadialPlaces, eight at a time, the same sums; answers how many it did.
TVM_AVX2 int RadialEights(float dx0, float dy0, float stepX, float stepY, RadialTerms terms, float perRim, float most,
                          int count, int32_t* places)
{
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m256 ks =
            _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(k), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
        __m256 along, square;
        terms.AlongAndSquare<__m256>(dx0 + stepX * ks, dy0 + stepY * ks, along, square);
        const __m256 t = (along + _mm256_sqrt_ps(square)) * perRim;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(places + k),
                            _mm256_cvttps_epi32(_mm256_min_ps(t, _mm256_set1_ps(most))));
    }
    return k;
}
#endif

// How far along a radial gradient each of count pixels lies, from (x, y)
// in the gradient square stepping by (stepX, stepY): t of the way out where
// it lies on the circle of radius t about a centre moving from the focal
// point (t = 0) to the middle (t = 1), the larger root of
// (1 - f²) t² - 2 (d · F) t - |d|² = 0 with d the point less F; never
// below 0, and so truncated to 16.16 fixed point.
void RadialPlaces(double x, double y, double stepX, double stepY, double focal, int count, int32_t* places)
{
    const float f = static_cast<float>(focal), rim = 1 - f * f, perRim = FixedOne / rim;
    const float most = static_cast<float>(MaxRampPlace * FixedOne);
    const RadialTerms terms{f, rim};
    int k = 0;
#ifdef __SSE2__
    const float dx0 = static_cast<float>(x - focal), dy0 = static_cast<float>(y);
    const float sx = static_cast<float>(stepX), sy = static_cast<float>(stepY);
#ifdef TVM_AVX2
    if (HasAvx2())
        k = RadialEights(dx0, dy0, sx, sy, terms, perRim, most, count, places);
#endif
    for (; k + 4 <= count; k += 4) {
        const __m128 ks = _mm_cvtepi32_ps(_mm_setr_epi32(k, k + 1, k + 2, k + 3));
        __m128 along, square;
        terms.AlongAndSquare<__m128>(dx0 + sx * ks, dy0 + sy * ks, along, square);
        const __m128 t = (along + _mm_sqrt_ps(square)) * perRim;
        // min takes its second operand for a NaN: the ramp's far end.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(places + k), _mm_cvttps_epi32(_mm_min_ps(t, _mm_set1_ps(most))));
    }
#endif
    for (; k < count; ++k) {
        float along, square;
        const float dx = static_cast<float>(x - focal + stepX * k), dy = static_cast<float>(y + stepY * k);
        terms.AlongAndSquare(dx, dy, along, square);
        const float t = (along + std::sqrt(square)) * perRim;
        places[k] = static_cast<int32_t>(t < most ? t : most);
    }
}

// The pixel between columns x0 and x1 of the rows top and bottom, x and y
// 7-bit weights of the way from the first column and row to the second:
// each channel blended down the columns, then across, each time truncated.
uint32_t Smoothed(const uint32_t* top, const uint32_t* bottom, int x0, int x1, uint32_t x, uint32_t y)
{
    constexpr int Scale = 8 - WeightBits;
    x <<= Scale;
    y <<= Scale;
#ifdef __SSE2__
    // Each row's two texels, the second beside the first in memory unless
    // the bitmap wraps or ends there.
    auto texels = [&](const uint32_t* row) {
        if (x1 == x0 + 1)
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x0));
        return _mm_set_epi32(0, 0, static_cast<int>(row[x1]), static_cast<int>(row[x0]));
    };
    const __m128i zero = _mm_setzero_si128();
    // Channel by channel, the top texel's beside the bottom one's: one
    // multiply-add weighs them down each column.
    __m128i pairs = _mm_unpacklo_epi8(texels(top), texels(bottom));
    const __m128i down = _mm_set1_epi32(static_cast<int>(y << 16 | (256 - y)));
    __m128i left = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(pairs, zero), down), 8);
    __m128i right = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi8(pairs, zero), down), 8);
    const __m128i across = _mm_set1_epi32(static_cast<int>(x << 16 | (256 - x)));
    __m128i blended = _mm_srli_epi32(_mm_madd_epi16(_mm_or_si128(left, _mm_slli_epi32(right, 16)), across), 8);
    blended = _mm_packs_epi32(blended, blended);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(blended, blended)));
#else
    auto blend = [](uint32_t first, uint32_t second, uint32_t weight) {
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= ((first >> shift & 0xFF) * (256 - weight) + (second >> shift & 0xFF) * weight) >> 8 << shift;
        return out;
    };
    return blend(blend(top[x0], bottom[x0], y), blend(top[x1], bottom[x1], y), x);
#endif
}

// A texel coordinate along one axis of a bitmap, stepped in fixed point:
// kept within one period when the bitmap repeats, so that a wrap is one
// subtraction, and clamped to the edge texels when it does not.
template <bool TRepeat>
struct Axis {
    int64_t At;
    int64_t Step;
    int64_t Period;  // the bitmap's side in fixed point
    int Last;        // its last texel

    Axis(double start, double step, int size)
        : At(ToFixed(start, MaxPlace)), Step(ToFixed(step, MaxStep)), Period(size * FixedOne), Last(size - 1)
    {
        if (TRepeat) {
            At = (At % Period + Period) % Period;
            Step = (Step % Period + Period) % Period;
        }
    }
    void Advance()
    {
        At += Step;
        if (TRepeat && At >= Period)
            At -= Period;
    }
    void Advance(int times)
    {
        At = TRepeat ? (At + Step * times) % Period : At + Step * times;
    }
    // The places of the next TCount pixels, and the step over as many.
    template <int TCount>
    void Lanes(int32_t (&places)[TCount], int32_t& step) const
    {
        Axis axis = *this;
        for (int32_t& place : places) {
            place = static_cast<int32_t>(axis.At);
            axis.Advance();
        }
        axis.At = 0;
        axis.Advance(TCount);
        step = static_cast<int32_t>(axis.At);
    }
    // The texel the place falls in; a place on an edge between two goes to
    // the first, as the rasterizer has it.
    int Texel() const
    {
        int64_t texel = (At - 1) >> FixedBits;
        if (TRepeat)
            return texel < 0 ? Last : static_cast<int>(texel);
        return static_cast<int>(std::clamp<int64_t>(texel, 0, Last));
    }
    // The texels at and after the place, for smoothing, and its weight
    // towards the second.
    void Between(int& first, int& second, uint32_t& weight) const
    {
        int64_t texel = At >> FixedBits;
        weight = static_cast<uint32_t>(At >> (FixedBits - WeightBits) & ((1 << WeightBits) - 1));
        if (TRepeat) {
            first = static_cast<int>(texel);
            second = first == Last ? 0 : first + 1;
        } else {
            first = static_cast<int>(std::clamp<int64_t>(texel, 0, Last));
            second = static_cast<int>(std::clamp<int64_t>(texel + 1, 0, Last));
        }
    }
};

#ifdef __SSE2__
// Four places along one axis at once, in 32-bit lanes, for bitmaps no
// wider or taller than this: their places then fit the lanes, and a row's
// start (row times width) a 16-bit multiply.
constexpr int MostLaneSide = (1 << 14) - 1;

template <bool TRepeat>
class AxisLanes {
public:
    // Whether the places of count pixels from the axis's own, and one more
    // step, fit the lanes.
    static bool Fit(const Axis<TRepeat>& axis, int count)
    {
        if (axis.Last >= MostLaneSide)
            return false;
        if (TRepeat)
            return true;  // kept within one period
        constexpr int64_t Most = int64_t{1} << 29;
        const int64_t end = axis.At + axis.Step * count;
        return std::max(axis.At, end) < Most && std::min(axis.At, end) > -Most;
    }

    explicit AxisLanes(const Axis<TRepeat>& axis)
        : period_(_mm_set1_epi32(static_cast<int>(axis.Period))), last_(_mm_set1_epi32(axis.Last))
    {
        alignas(16) int32_t places[4];
        int32_t step;
        axis.Lanes(places, step);
        at_ = _mm_load_si128(reinterpret_cast<const __m128i*>(places));
        step_ = _mm_set1_epi32(step);
    }

    void Advance()
    {
        at_ = _mm_add_epi32(at_, step_);
        if (TRepeat)
            at_ = _mm_sub_epi32(at_, _mm_andnot_si128(_mm_cmpgt_epi32(period_, at_), period_));
    }

    // As Axis::Texel has it: the texel each place falls in.
    __m128i Texel() const
    {
        const __m128i texel = _mm_srai_epi32(_mm_sub_epi32(at_, _mm_set1_epi32(1)), FixedBits);
        if (TRepeat) {
            const __m128i before = _mm_srai_epi32(texel, 31);
            return _mm_or_si128(_mm_and_si128(before, last_), _mm_andnot_si128(before, texel));
        }
        return Clamped(texel);
    }

    // As Axis::Between has them: the texels at and after each place, and
    // each place's weight towards the second, doubled to 0..254.
    void Between(__m128i& first, __m128i& second, __m128i& weight) const
    {
        const __m128i texel = _mm_srai_epi32(at_, FixedBits);
        weight = _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(at_, FixedBits - WeightBits),
                                              _mm_set1_epi32((1 << WeightBits) - 1)),
                                8 - WeightBits);
        const __m128i next = _mm_add_epi32(texel, _mm_set1_epi32(1));
        if (TRepeat) {
            first = texel;
            second = _mm_andnot_si128(_mm_cmpeq_epi32(texel, last_), next);
        } else {
            first = Clamped(texel);
            second = Clamped(next);
        }
    }

private:
    __m128i Clamped(__m128i texel) const
    {
        texel = _mm_andnot_si128(_mm_srai_epi32(texel, 31), texel);
        const __m128i beyond = _mm_cmpgt_epi32(texel, last_);
        return _mm_or_si128(_mm_and_si128(beyond, last_), _mm_andnot_si128(beyond, texel));
    }

    __m128i at_, step_, period_, last_;
};

// Each pixel's weight (32-bit lanes) in the four 16-bit lanes of its
// channels: the first two pixels' in low, the last two's in high.
void ChannelWeights(__m128i weights, __m128i& low, __m128i& high)
{
    __m128i pairs = _mm_packs_epi32(weights, weights);
    pairs = _mm_unpacklo_epi16(pairs, pairs);
    low = _mm_unpacklo_epi32(pairs, pairs);
    high = _mm_unpackhi_epi32(pairs, pairs);
}

// first * (256 - weight) + second * weight, over 256, per 16-bit channel:
// at most 255 * 256, so the sum stays within the lanes.
__m128i Between(__m128i first, __m128i second, __m128i weight)
{
    const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(256), weight);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(first, inverse), _mm_mullo_epi16(second, weight)), 8);
}

// Four pixels' texels: where in the bitmap's pixels each lies.
struct FourPlaces {
    alignas(16) int32_t At[4];
};

FourPlaces Places(__m128i rowStarts, __m128i columns)
{
    FourPlaces places;
    _mm_store_si128(reinterpret_cast<__m128i*>(places.At), _mm_add_epi32(rowStarts, columns));
    return places;
}

// Four smoothed colours, the same sums as Smoothed's.
template <bool TRepeat>
__m128i SmoothedFour(const Bitmap& image, const AxisLanes<TRepeat>& across, const AxisLanes<TRepeat>& down)
{
    __m128i x0, x1, wx, y0, y1, wy;
    across.Between(x0, x1, wx);
    down.Between(y0, y1, wy);
    const __m128i width = _mm_set1_epi32(image.Width), zero = _mm_setzero_si128();
    const __m128i top = _mm_madd_epi16(y0, width), bottom = _mm_madd_epi16(y1, width);
    const FourPlaces topLeft = Places(top, x0), topRight = Places(top, x1), bottomLeft = Places(bottom, x0),
                     bottomRight = Places(bottom, x1);
    const uint32_t* pixels = image.Pixels.data();
    // Pixels k and k + 1's texels, a channel a 16-bit lane.
    auto two = [&](const FourPlaces& places, int k) {
        __m128i both = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(pixels[places.At[k]])),
                                          _mm_cvtsi32_si128(static_cast<int>(pixels[places.At[k + 1]])));
        return _mm_unpacklo_epi8(both, zero);
    };
    __m128i acrossLow, acrossHigh, downLow, downHigh;
    ChannelWeights(wx, acrossLow, acrossHigh);
    ChannelWeights(wy, downLow, downHigh);
    auto blend = [&](int k, __m128i acrossWeight, __m128i downWeight) {
        __m128i left = Between(two(topLeft, k), two(bottomLeft, k), downWeight);
        __m128i right = Between(two(topRight, k), two(bottomRight, k), downWeight);
        return Between(left, right, acrossWeight);
    };
    return _mm_packus_epi16(blend(0, acrossLow, downLow), blend(2, acrossHigh, downHigh));
}

// Four colours of the texels the pixels fall in.
template <bool TRepeat>
__m128i NearestFour(const Bitmap& image, const AxisLanes<TRepeat>& across, const AxisLanes<TRepeat>& down)
{
    const FourPlaces places = Places(_mm_madd_epi16(down.Texel(), _mm_set1_epi32(image.Width)), across.Texel());
    const uint32_t* pixels = image.Pixels.data();
    return _mm_setr_epi32(static_cast<int>(pixels[places.At[0]]), static_cast<int>(pixels[places.At[1]]),
                          static_cast<int>(pixels[places.At[2]]), static_cast<int>(pixels[places.At[3]]));
}

// Colours four pixels at a time, for as many fours of the run as the
// places fit the lanes; u and v move on by the pixels done, which are
// returned.
template <bool TRepeat, bool TSmooth>
int BitmapFours(const Bitmap& image, Axis<TRepeat>& u, Axis<TRepeat>& v, uint32_t* colours, int run)
{
    const int fours = run & ~3;
    if (fours == 0 || !AxisLanes<TRepeat>::Fit(u, fours) || !AxisLanes<TRepeat>::Fit(v, fours))
        return 0;
    AxisLanes<TRepeat> across(u), down(v);
    for (int k = 0; k < fours; k += 4) {
        const __m128i four = TSmooth ? SmoothedFour(image, across, down) : NearestFour(image, across, down);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(colours + k), four);
        across.Advance();
        down.Advance();
    }
    u.Advance(fours);
    v.Advance(fours);
    return fours;
}

#ifdef TVM_AVX2
// Eight places along one axis at once, as AxisLanes has four.
template <bool TRepeat>
class AxisEights {
public:
    TVM_AVX2 explicit AxisEights(const Axis<TRepeat>& axis)
        : period_(_mm256_set1_epi32(static_cast<int>(axis.Period))), last_(_mm256_set1_epi32(axis.Last))
    {
        int32_t places[8];
        int32_t step;
        axis.Lanes(places, step);
        at_ = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(places));
        step_ = _mm256_set1_epi32(step);
    }

    TVM_AVX2 void Advance()
    {
        at_ = _mm256_add_epi32(at_, step_);
        if (TRepeat)
            at_ = _mm256_sub_epi32(at_, _mm256_andnot_si256(_mm256_cmpgt_epi32(period_, at_), period_));
    }

    // As Axis::Texel has it: the texel each place falls in.
    TVM_AVX2 __m256i Texel() const
    {
        const __m256i texel = _mm256_srai_epi32(_mm256_sub_epi32(at_, _mm256_set1_epi32(1)), FixedBits);
        if (TRepeat) {
            const __m256i before = _mm256_srai_epi32(texel, 31);
            return _mm256_or_si256(_mm256_and_si256(before, last_), _mm256_andnot_si256(before, texel));
        }
        return _mm256_min_epi32(_mm256_max_epi32(texel, _mm256_setzero_si256()), last_);
    }

    TVM_AVX2 void Between(__m256i& first, __m256i& second, __m256i& weight) const
    {
        const __m256i texel = _mm256_srai_epi32(at_, FixedBits);
        weight = _mm256_slli_epi32(_mm256_and_si256(_mm256_srli_epi32(at_, FixedBits - WeightBits),
                                                    _mm256_set1_epi32((1 << WeightBits) - 1)),
                                   8 - WeightBits);
        const __m256i next = _mm256_add_epi32(texel, _mm256_set1_epi32(1));
        if (TRepeat) {
            first = texel;
            second = _mm256_andnot_si256(_mm256_cmpeq_epi32(texel, last_), next);
        } else {
            first = _mm256_min_epi32(_mm256_max_epi32(texel, _mm256_setzero_si256()), last_);
            second = _mm256_min_epi32(_mm256_max_epi32(next, _mm256_setzero_si256()), last_);
        }
    }

private:
    __m256i at_, step_, period_, last_;
};

TVM_AVX2 __m256i BetweenEight(__m256i first, __m256i second, __m256i weight)
{
    const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(256), weight);
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(first, inverse), _mm256_mullo_epi16(second, weight)), 8);
}

// Each of eight pixels' weight in the 16-bit lanes of its channels, as
// unpacking the low (or high) bytes of each 128-bit half lays them out.
TVM_AVX2 __m256i EightWeights(__m256i each, bool high)
{
    __m256i pairs = _mm256_packs_epi32(each, each);
    pairs = _mm256_unpacklo_epi16(pairs, pairs);
    return high ? _mm256_unpackhi_epi32(pairs, pairs) : _mm256_unpacklo_epi32(pairs, pairs);
}

TVM_AVX2 __m256i EightChannels(__m256i pixels, bool high)
{
    return high ? _mm256_unpackhi_epi8(pixels, _mm256_setzero_si256())
                : _mm256_unpacklo_epi8(pixels, _mm256_setzero_si256());
}

// The texels at eight places and the ones beside them, to their right in
// the same row: each pair in one 64-bit read, half the reads of taking the
// sixteen one by one. Places 0, 1, 4 and 5 are read first, 2, 3, 6 and 7
// second, so that the even and the odd values of each half of the two
// come out in the places' order.
TVM_AVX2 void TexelPairs(const int* pixels, __m256i places, __m256i& first, __m256i& second)
{
    const __m256i sorted = _mm256_permutevar8x32_epi32(places, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
    const auto* base = reinterpret_cast<const long long*>(pixels);
    const __m256 low = _mm256_castsi256_ps(_mm256_i32gather_epi64(base, _mm256_castsi256_si128(sorted), 4));
    const __m256 high = _mm256_castsi256_ps(_mm256_i32gather_epi64(base, _mm256_extracti128_si256(sorted, 1), 4));
    first = _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
    second = _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
}

// Eight smoothed colours, the same sums as Smoothed's.
template <bool TRepeat>
TVM_AVX2 __m256i SmoothedEight(const Bitmap& image, const AxisEights<TRepeat>& across,
                               const AxisEights<TRepeat>& down)
{
    __m256i x0, x1, wx, y0, y1, wy;
    across.Between(x0, x1, wx);
    down.Between(y0, y1, wy);
    const __m256i width = _mm256_set1_epi32(image.Width);
    const __m256i top = _mm256_mullo_epi32(y0, width), bottom = _mm256_mullo_epi32(y1, width);
    const int* pixels = reinterpret_cast<const int*>(image.Pixels.data());
    __m256i texels[4];
    const __m256i beside = _mm256_cmpeq_epi32(x1, _mm256_add_epi32(x0, _mm256_set1_epi32(1)));
    if (_mm256_movemask_epi8(beside) == -1) {
        TexelPairs(pixels, _mm256_add_epi32(top, x0), texels[0], texels[1]);
        TexelPairs(pixels, _mm256_add_epi32(bottom, x0), texels[2], texels[3]);
    } else {
        texels[0] = _mm256_i32gather_epi32(pixels, _mm256_add_epi32(top, x0), 4);
        texels[1] = _mm256_i32gather_epi32(pixels, _mm256_add_epi32(top, x1), 4);
        texels[2] = _mm256_i32gather_epi32(pixels, _mm256_add_epi32(bottom, x0), 4);
        texels[3] = _mm256_i32gather_epi32(pixels, _mm256_add_epi32(bottom, x1), 4);
    }
    __m256i halves[2];
    for (bool high : {false, true}) {
        const __m256i downWeight = EightWeights(wy, high);
        const __m256i left =
            BetweenEight(EightChannels(texels[0], high), EightChannels(texels[2], high), downWeight);
        const __m256i right =
            BetweenEight(EightChannels(texels[1], high), EightChannels(texels[3], high), downWeight);
        halves[high] = BetweenEight(left, right, EightWeights(wx, high));
    }
    return _mm256_packus_epi16(halves[0], halves[1]);
}

// Eight colours of the texels the pixels fall in.
template <bool TRepeat>
TVM_AVX2 __m256i NearestEight(const Bitmap& image, const AxisEights<TRepeat>& across,
                              const AxisEights<TRepeat>& down)
{
    const __m256i places =
        _mm256_add_epi32(_mm256_mullo_epi32(down.Texel(), _mm256_set1_epi32(image.Width)), across.Texel());
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(image.Pixels.data()), places, 4);
}

// As BitmapFours, eight pixels at a time, the whole run: a last eight that
// runs past its end is worked out whole, its lanes' places clamped or
// wrapped into the bitmap like any other, and only the run's are kept.
template <bool TRepeat, bool TSmooth>
TVM_AVX2 int BitmapEights(const Bitmap& image, Axis<TRepeat>& u, Axis<TRepeat>& v, uint32_t* colours, int run)
{
    const int lanes = (run + 7) & ~7;
    if (run == 0 || !AxisLanes<TRepeat>::Fit(u, lanes) || !AxisLanes<TRepeat>::Fit(v, lanes))
        return 0;
    AxisEights<TRepeat> across(u), down(v);
    for (int k = 0; k < run; k += 8) {
        const __m256i eight = TSmooth ? SmoothedEight(image, across, down) : NearestEight(image, across, down);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(colours + k), FirstLanes(run - k), eight);
        across.Advance();
        down.Advance();
    }
    u.Advance(run);
    v.Advance(run);
    return run;
}
#endif
#endif

// Run colours of the bitmap from (x, y) in its pixels, stepping by
// (stepX, stepY) a pixel; smoothed pixels lie between the texels whose
// centres surround them.
template <bool TRepeat, bool TSmooth>
void BitmapRun(const Bitmap& image, double x, double y, double stepX, double stepY, uint32_t* colours, int run)
{
    const double half = TSmooth ? 0.5 : 0;
    Axis<TRepeat> u(x - half, stepX, image.Width), v(y - half, stepY, image.Height);
    const uint32_t* pixels = image.Pixels.data();
    const size_t width = static_cast<size_t>(image.Width);
    int k = 0;
#ifdef __SSE2__
#ifdef TVM_AVX2
    if (HasAvx2())
        k = BitmapEights<TRepeat, TSmooth>(image, u, v, colours, run);
#endif
    k += BitmapFours<TRepeat, TSmooth>(image, u, v, colours + k, run - k);
#endif
    for (; k < run; ++k) {
        if constexpr (TSmooth) {
            int x0, x1, y0, y1;
            uint32_t wx, wy;
            u.Between(x0, x1, wx);
            v.Between(y0, y1, wy);
            colours[k] = Smoothed(pixels + y0 * width, pixels + y1 * width, x0, x1, wx, wy);
        } else {
            colours[k] = pixels[v.Texel() * width + u.Texel()];
        }
        u.Advance();
        v.Advance();
    }
}

}

FillShading::FillShading(const FillStyle& fill, const Bitmap* image, const Matrix& fillToPixels, bool smooth)
{
    if (fill.Kind == FillKind::Solid) {
        kind_ = Kind::Solid;
        colour_ = Premultiply(fill.Argb);
        return;
    }
    bool bitmap = fill.Kind == FillKind::Bitmap;
    Matrix toPixels = bitmap ? fillToPixels : fillToPixels.Then(Matrix::Scale(GradientHalf, GradientHalf));
    double det = toPixels.Determinant();
    bool usable = std::isfinite(det) && det != 0 && std::isfinite(toPixels.Tx) && std::isfinite(toPixels.Ty);
    if (!usable)
        return;
    toFill_ = toPixels.Inverse();
    if (bitmap) {
        if (!image || image->Width <= 0 || image->Height <= 0)
            return;
        image_ = image;
        repeat_ = fill.Repeat;
        kind_ = fill.Smooth && smooth ? Kind::Smooth : Kind::Nearest;
        return;
    }
    kind_ = fill.Kind == FillKind::Linear ? Kind::Linear : Kind::Radial;
    spread_ = fill.SpreadMode;
    // A focal point on the rim or beyond leaves no gradient to speak of.
    focal_ = std::clamp(fill.Kind == FillKind::Radial ? fill.Focal : 0.0, -0.99, 0.99);
    ramp_ = RampOf(fill);
}

std::shared_ptr<const FillShading::Ramp> FillShading::RampOf(const FillStyle& fill)
{
    // Each thread keeps its own: fills are set up where a frame is recorded.
    // The key looked for keeps its memory too: a frame looks for a ramp for
    // every gradient it fills.
    // Radial gradients walk their stops a little differently: the kind counts.
    using Key = std::tuple<bool, bool, std::vector<std::pair<double, Colour>>>;
    thread_local std::map<Key, std::shared_ptr<const Ramp>> kept;
    thread_local Key key;
    auto& [linearRgb, radial, stops] = key;
    linearRgb = fill.LinearRgb;
    radial = fill.Kind == FillKind::Radial;
    stops.clear();
    for (const GradientStop& stop : fill.Stops) stops.emplace_back(stop.Offset, stop.Argb);
    std::shared_ptr<const Ramp>& ramp = kept[key];
    if (!ramp) {
        if (kept.size() > MostKeptRamps) {
            kept.clear();
            return std::make_shared<const Ramp>(BuildRamp(fill));
        }
        ramp = std::make_shared<const Ramp>(BuildRamp(fill));
    }
    return ramp;
}

FillShading::Ramp FillShading::BuildRamp(const FillStyle& fill)
{
    // The movie's 256-entry colour table is walked entry by entry, moving
    // on by one stop at most an entry, in the stops' order in the movie,
    // once the entry reaches the stop's ratio: stops that share a ratio show
    // an entry each, and a stop out of order takes over from the one before
    // it in the movie. Each entry blends from the stop before to the one
    // headed for, and no further. A radial gradient's walk moves on once
    // past the ratio: the thin rings of stops that share one lie an entry
    // further out, and stops in order give the same table either way.
    Ramp ramp{};
    const std::vector<GradientStop>& stops = fill.Stops;
    if (stops.empty())
        return ramp;  // no stops: transparent
    const bool past = fill.Kind == FillKind::Radial;
    size_t next = 0;  // the stop the walk heads for
    for (size_t i = 0; i < ramp.size(); ++i) {
        double t = i / 255.0;
        if (next < stops.size() && (past ? stops[next].Offset < t : stops[next].Offset <= t))
            ++next;
        Colour colour;
        if (next == 0)
            colour = stops.front().Argb;
        else if (next == stops.size())
            colour = stops.back().Argb;
        else {
            const GradientStop &from = stops[next - 1], &to = stops[next];
            const double span = to.Offset - from.Offset;
            const double part = span == 0 ? 0 : std::clamp((t - from.Offset) / span, 0.0, 1.0);
            colour = Mix(from.Argb, to.Argb, part, fill.LinearRgb);
        }
        ramp[i] = Premultiply(colour);
    }
    return ramp;
}

void FillShading::Composite(int x, int y, const uint8_t* coverage, int count, uint32_t* target) const
{
    // Each pixel is taken at its centre; colours are worked out a run at a
    // time, then laid over the target together.
    const Point at = toFill_.Apply({x + 0.5, y + 0.5});
    const double stepX = toFill_.A, stepY = toFill_.B;
    uint32_t colours[RunLength];
    int32_t places[RunLength];
    for (int done = 0; done < count; done += RunLength) {
        const int run = std::min(count - done, RunLength);
        const double runX = at.X + stepX * done, runY = at.Y + stepY * done;
        switch (kind_) {
        case Kind::None: return;
        case Kind::Solid: std::fill_n(colours, run, colour_); break;
        case Kind::Linear: {
            // The gradient square's -1..1 across is the ramp's length.
            // A place keeps 32 bits: stepped in them, the compiler steps
            // many lanes at once, with no multiply.
            auto at = static_cast<uint32_t>(ToFixed((runX + 1) / 2, MaxRampPlace));
            const auto step = static_cast<uint32_t>(ToFixed(stepX / 2, MaxRampStep));
            for (int k = 0; k < run; ++k, at += step) places[k] = static_cast<int32_t>(at);
            RampRun(*ramp_, spread_, places, colours, run);
            break;
        }
        case Kind::Radial:
            RadialPlaces(runX, runY, stepX, stepY, focal_, run, places);
            RampRun(*ramp_, spread_, places, colours, run);
            break;
        case Kind::Nearest:
            (repeat_ ? BitmapRun<true, false> : BitmapRun<false, false>)(*image_, runX, runY, stepX, stepY, colours,
                                                                         run);
            break;
        case Kind::Smooth:
            (repeat_ ? BitmapRun<true, true> : BitmapRun<false, true>)(*image_, runX, runY, stepX, stepY, colours,
                                                                       run);
            break;
        }
        OverRowCovered(colours, coverage + done, target + done, run);
    }
}

}
